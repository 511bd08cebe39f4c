#pragma once
// The proximity-card reader window: shows the number of the last card the
// reader on the serial line sent.

#include "platform/leitorcartao.h"
#include "registers/leitores/janelaleitor.h"

#include <QSerialPort>

namespace kelvo {

class TfLeitorSerial : public JanelaLeitor
{
    Q_OBJECT
public:
    explicit TfLeitorSerial(QWidget *parent = nullptr);
    ~TfLeitorSerial() override;

    QSerialPort ComPort1;

    // Opens "COM" + numero through the port numbering; false with the reason.
    bool abrePorta(int numero, QString *erro);
    // The employee window's rule: the port of COM/PORTAPROX, or COM1 when that
    // value is not a number or its port does not open.  False, with the reason
    // for both, when neither opens.
    bool abrePortaDoLeitor(const QString &portaConfigurada, QString *erro);

    QString cartao() const { return textoLido(); }

protected:
    void aoOk() override;
    void done(int r) override;

private:
    void recebe();
    void falhaDaPorta(QSerialPort::SerialPortError e);

    plataforma::RecepcaoCartao m_recepcao;
};

} // namespace kelvo
