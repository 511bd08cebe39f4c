#pragma once
// The exchange window of the new protocol: a thin modal dialog that mirrors the
// engine's texts (heading, command, status line) and closes itself when the
// engine has finished.  Callers keep the usual pattern:
//
//     TfREP2 w(parent);
//     w.Status(parametros);
//     w.exec();
//     ... RetornoComunicacao ...

#include "device/gen2/motorrep2.h"
#include "device/janela/janelacomunicacao.h"

namespace kelvo {

// The exchange window over its own MotorREP2.
class TfREP2 : public JanelaComunicacao
{
    Q_OBJECT
public:
    explicit TfREP2(QWidget *parent = nullptr);
    TfREP2(const TemposREP2 &tempos, QWidget *parent = nullptr);
    ~TfREP2() override;

    static const QString &titulo(); // "Comunicação REP - protocolo novo"

    MotorREP2 &motor() { return *m_motor; }

    // The operations: those of JanelaComunicacao, on this engine.

private:
    MotorREP2 *m_motor;
};

} // namespace kelvo
