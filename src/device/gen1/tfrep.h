#pragma once
// The first-generation exchange window: the exchange window over its own
// MotorV1.  Callers: create, start an operation, exec(), read
// RetornoComunicacao; the same window may run further operations.

#include "device/gen1/motorv1.h"
#include "device/janela/janelacomunicacao.h"

namespace kelvo {

class TfREP : public JanelaComunicacao
{
    Q_OBJECT
public:
    explicit TfREP(QWidget *parent = nullptr);
    explicit TfREP(const TemporizacaoV1 &tempos, QWidget *parent = nullptr);
    ~TfREP() override;

    MotorV1 &motor() { return *m_motor; }

    // The operations: those of JanelaComunicacao, on this engine.

    // Rejected at once when no conversation runs.
    int exec() override;

protected:
    void done(int r) override;

private:
    MotorV1 *m_motor = nullptr;
};

} // namespace kelvo
