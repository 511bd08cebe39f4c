/*
 * Opens the card reader's serial port with fixed line settings and turns the raw bytes it sends
 * into card numbers. RecepcaoCartao keeps the partial number between calls to recebe, so one
 * object must see all bytes of a port in arrival order. recebe returns true whenever a carriage
 * return ends a number.
 */
#include "platform/leitorcartao.h"

#include <QSerialPort>

namespace kelvo::plataforma {

bool abrePortaLeitorCartao(QSerialPort &porta, const QString &dispositivo, QString *erro)
{
    if (porta.isOpen())
        porta.close();
    porta.setPortName(dispositivo);
    porta.setBaudRate(QSerialPort::Baud9600);
    porta.setDataBits(QSerialPort::Data8);
    porta.setParity(QSerialPort::NoParity);
    porta.setStopBits(QSerialPort::OneStop);
    porta.setFlowControl(QSerialPort::NoFlowControl);
    if (!porta.open(QIODevice::ReadOnly)) {
        if (erro)
            *erro = porta.errorString();
        return false;
    }
    // Not every line carries the modem signals (a pseudo-terminal does not).
    porta.setDataTerminalReady(false);
    porta.setRequestToSend(false);
    porta.clearError();
    return true;
}

bool RecepcaoCartao::recebe(const QByteArray &bytes, QString *cartao)
{
    bool completo = false;
    for (const char c : bytes) {
        const auto b = quint8(c);
        // Example: the bytes "12345678" followed by 0x0D leave the buffer at "345678", and that is
        // what *cartao receives.
        if (b >= 0x30 && b <= 0x46) {
            m_buffer.append(c);
            if (m_buffer.size() > 6)
                m_buffer.remove(0, m_buffer.size() - 6);
        } else if (b == 0x0D) {
            if (cartao)
                *cartao = QString::fromLatin1(m_buffer);
            m_buffer.clear();
            completo = true;
        }
    }
    return completo;
}

} // namespace kelvo::plataforma
