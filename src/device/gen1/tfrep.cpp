/*
 * Binds the exchange window to a MotorV1 it owns as child. The engine's terminou closes the
 * window, exec() refuses to open when no conversation is running, and done() holds back any close
 * while one still runs.
 */
#include "device/gen1/tfrep.h"

namespace kelvo {

TfREP::TfREP(QWidget *parent) : TfREP(TemporizacaoV1(), parent) {}

TfREP::TfREP(const TemporizacaoV1 &tempos, QWidget *parent) : JanelaComunicacao(parent)
{
    setWindowTitle(QStringLiteral("Comunicação com REP - V1.0"));
    m_motor = new MotorV1(tempos, this);
    acompanha(m_motor);
    connect(m_motor, &MotorREP::terminou, this, &JanelaComunicacao::encerra);
}

TfREP::~TfREP() = default;

int TfREP::exec()
{
    if (!emAndamento())
        return QDialog::Rejected;
    return JanelaComunicacao::exec();
}

void TfREP::done(int r)
{
    if (emAndamento())
        return;
    m_motor->rastro().log(QStringLiteral("onclose"));
    JanelaComunicacao::done(r);
}

} // namespace kelvo
