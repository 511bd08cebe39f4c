#pragma once
// The proximity-card reader: a device that sends each card number as ASCII
// text followed by a carriage return over a serial line at 9600 bit/s, 8 data
// bits, no parity, one stop bit, no flow control, with DTR and RTS off.

#include <QByteArray>
#include <QString>

class QSerialPort;

namespace kelvo::plataforma {

// Opens `dispositivo` (a device path) on `porta` with the reader's settings.
// False, with the system's reason in *erro, when it cannot be opened.
bool abrePortaLeitorCartao(QSerialPort &porta, const QString &dispositivo, QString *erro);

// The reader's byte rule: "0" to "F" in ASCII order (0x30 to 0x46) are kept, a
// carriage return hands over the last six kept characters and starts again,
// every other byte is dropped.
class RecepcaoCartao
{
public:
    // Takes the received bytes; true when at least one carriage return came,
    // with the number of the last complete card in *cartao.
    bool recebe(const QByteArray &bytes, QString *cartao);
    QByteArray pendente() const { return m_buffer; }

private:
    // Only the last six characters can ever be shown, so no more are kept: a
    // reader that never sends a carriage return cannot fill the memory.
    QByteArray m_buffer;
};

} // namespace kelvo::plataforma
