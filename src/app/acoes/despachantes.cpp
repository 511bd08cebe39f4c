/*
 * Runs REP status queries and clock settings through the exchange window of the device's protocol
 * generation. Each window-backed operation builds a TfREP or TfREP2 with the stored timings over
 * m_janela and starts it. It runs the window modally only when that start succeeds, then returns
 * the shared RetornoComunicacao text. StatusREP either follows the model's generation or, in
 * auto-detection, tries the new protocol and then the first generation. The free functions build a
 * temporary dispatcher with default timings over the active window.
 */
#include "app/acoes/despachantes.h"

#include "device/common/retorno.h"
#include "device/gen1/tfrep.h"
#include "device/gen2/tfrep2.h"

#include <QApplication>

namespace kelvo {

DespachanteREP::DespachanteREP(QWidget *janela, const TemposDespacho &tempos)
    : m_janela(janela), m_tempos(tempos)
{
}

QString DespachanteREP::naoIdentificado()
{
    return QStringLiteral("28;Equipamento não identificado");
}

QString DespachanteREP::statusV1(const TParametrosComunicacao &p)
{
    TfREP w(m_tempos.v1, m_janela);
    if (w.Status(p))
        w.exec();
    return RetornoComunicacao;
}

QString DespachanteREP::statusV2(const TParametrosComunicacao &p)
{
    // The new protocol uses only the serial port of the record.
    TParametrosComunicacao serial;
    // Fresh parameters carrying only the record's serial port, so an address or other settings of
    // the record never reach TfREP2.
    serial.Tipo = TParametrosComunicacao::TipoSerial;
    serial.PortaSerial = p.PortaSerial;
    TfREP2 w(m_tempos.v2, m_janela);
    if (w.Status(serial))
        w.exec();
    return RetornoComunicacao;
}

QString DespachanteREP::StatusREP(const TParametrosComunicacao &registro, bool autoDetecta,
                                  const QString &modelo)
{
    if (autoDetecta) {
        RetornoComunicacao.clear();
        // The new protocol runs over the serial line only: a TCP/IP record is
        // not tried on it, or a device that happens to sit on the serial port
        // would be taken for the one at the address.
        if (registro.Tipo != TParametrosComunicacao::TipoTCP) {
            const QString r2 = statusV2(registro);
            // Only result code 0 counts as identification, and the prefix nests the reply: a reply
            // "0;x;" becomes "0;REP2;0;x;". Any other code falls through to the first generation.
            if (codigoDoRetorno(r2) == 0)
                return QStringLiteral("0;REP2;") + r2;
        }
        const QString r1 = statusV1(registro);
        if (codigoDoRetorno(r1) == 0)
            return QStringLiteral("0;REP;") + r1;
        return naoIdentificado();
    }
    // geracaoDoModelo decides the generation; any value other than 1 or 2 gives the not-identified
    // text without opening a window.
    switch (geracaoDoModelo(modelo)) {
    case 1:
        return statusV1(registro);
    case 2:
        return statusV2(registro);
    default:
        return naoIdentificado();
    }
}

QString DespachanteREP::DataHoraREP(const TParametrosComunicacao &registro, const QString &dia,
                                    const QString &mes, const QString &ano, const QString &hora,
                                    const QString &minuto, const QString &segundo, const QString &modelo)
{
    switch (geracaoDoModelo(modelo)) {
    case 1: {
        TfREP w(m_tempos.v1, m_janela);
        if (w.AcertaDataHora(registro, dia, mes, ano, hora, minuto, segundo))
            w.exec();
        return RetornoComunicacao;
    }
    case 2: {
        TParametrosComunicacao serial;
        // As in statusV2, only the serial port is handed to the new protocol.
        serial.PortaSerial = registro.PortaSerial;
        TfREP2 w(m_tempos.v2, m_janela);
        if (w.AcertaDataHora(serial, dia, mes, ano, hora, minuto, segundo))
            w.exec();
        return RetornoComunicacao;
    }
    default:
        return naoIdentificado();
    }
}

QString StatusREP(const TParametrosComunicacao &registro, bool autoDetecta, const QString &modelo)
{
    // A temporary dispatcher with default timings; activeWindow is null when no application window
    // has focus.
    return DespachanteREP(QApplication::activeWindow()).StatusREP(registro, autoDetecta, modelo);
}

QString DataHoraREP(const TParametrosComunicacao &registro, const QString &dia, const QString &mes,
                    const QString &ano, const QString &hora, const QString &minuto, const QString &segundo,
                    const QString &modelo)
{
    return DespachanteREP(QApplication::activeWindow())
        .DataHoraREP(registro, dia, mes, ano, hora, minuto, segundo, modelo);
}

} // namespace kelvo
