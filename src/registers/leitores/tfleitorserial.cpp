/*
 * Window that reads proximity cards from a serial port. The caller opens the port before showing
 * it. Each chunk of bytes the port delivers goes to the reception object, and any card number it
 * completes is shown. A port failure is reported in the status line, and the port is closed both
 * in done and in the destructor.
 */
#include "registers/leitores/tfleitorserial.h"

#include "device/common/portasserial.h"

#include <QSignalBlocker>

namespace kelvo {

TfLeitorSerial::TfLeitorSerial(QWidget *parent)
    : JanelaLeitor(QStringLiteral("Leitura de cartão"), QStringLiteral("Passe o cartão no leitor"), parent)
{
    setObjectName(QStringLiteral("fLeitorSerial"));
    // Connected in the constructor, before any port is opened, so data and errors from the moment
    // of opening reach the window.
    connect(&ComPort1, &QSerialPort::readyRead, this, &TfLeitorSerial::recebe);
    connect(&ComPort1, &QSerialPort::errorOccurred, this, &TfLeitorSerial::falhaDaPorta);
}

TfLeitorSerial::~TfLeitorSerial()
{
    ComPort1.close();
}

bool TfLeitorSerial::abrePorta(int numero, QString *erro)
{
    const QString nome = QStringLiteral("COM") + QString::number(numero);
    const QString dispositivo = dispositivoDaPorta(numero);
    QString motivo;
    // An empty device name means the number has no port on this machine; for example 7 without a
    // COM7 gives "a porta COM7 não existe neste computador".
    if (dispositivo.isEmpty())
        motivo = QStringLiteral("a porta ") + nome + QStringLiteral(" não existe neste computador");
    else {
        // The modem-signal calls of opening fail on lines without them; that
        // is no fault of the reader.
        const QSignalBlocker quieto(&ComPort1);
        if (plataforma::abrePortaLeitorCartao(ComPort1, dispositivo, &motivo)) {
            mostraSituacao(QStringLiteral("Lendo a porta ") + nome + QStringLiteral(" (") + dispositivo +
                           QStringLiteral(")."));
            return true;
        }
    }
    // The name and device are prefixed only when a device existed, so the missing-port text does
    // not repeat the name.
    if (!dispositivo.isEmpty())
        motivo = nome + QStringLiteral(" (") + dispositivo + QStringLiteral("): ") + motivo;
    if (erro)
        *erro = motivo;
    return false;
}

bool TfLeitorSerial::abrePortaDoLeitor(const QString &portaConfigurada, QString *erro)
{
    bool numero = false;
    const int n = portaConfigurada.trimmed().toInt(&numero);
    QString primeiro;
    // A configured 1, or a non-number, goes straight to the COM1 attempt, so COM1 is never tried
    // twice. For example "3" tries COM3, then COM1, and the error joins both reasons with "; ".
    if (numero && n != 1) {
        if (abrePorta(n, &primeiro))
            return true;
    }
    QString segundo;
    if (abrePorta(1, &segundo))
        return true;
    if (erro) {
        *erro = QStringLiteral("Não foi possível abrir a porta do leitor de cartão: ") +
                (primeiro.isEmpty() ? segundo : primeiro + QStringLiteral("; ") + segundo) + QLatin1Char('.');
    }
    return false;
}

void TfLeitorSerial::recebe()
{
    QString cartao;
    // Bytes may arrive in pieces; the label changes only when the reception object reports a
    // complete card.
    if (m_recepcao.recebe(ComPort1.readAll(), &cartao))
        mostraLido(cartao);
}

void TfLeitorSerial::falhaDaPorta(QSerialPort::SerialPortError e)
{
    // Errors reported once the port is closed are ignored, so the status line keeps the message of
    // the failure that closed it.
    if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError || !ComPort1.isOpen())
        return;
    // A USB reader pulled out, or a line gone bad: nothing more will come
    // from this port until it is opened again.
    mostraSituacao(QStringLiteral("O leitor de cartão foi desconectado ou a porta falhou (") +
                   ComPort1.portName() + QStringLiteral("). Mensagem: ") + ComPort1.errorString());
    ComPort1.close();
}

void TfLeitorSerial::aoOk()
{
    accept();
}

void TfLeitorSerial::done(int r)
{
    ComPort1.close();
    JanelaLeitor::done(r);
}

} // namespace kelvo
