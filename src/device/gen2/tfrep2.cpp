/*
 * An exchange window that creates its own MotorREP2 with the given timings as a child, follows its
 * texts, and closes when the engine emits terminou.
 */
#include "device/gen2/tfrep2.h"

namespace kelvo {

TfREP2::TfREP2(QWidget *parent) : TfREP2(TemposREP2(), parent) {}

TfREP2::TfREP2(const TemposREP2 &tempos, QWidget *parent)
    : JanelaComunicacao(parent), m_motor(new MotorREP2(tempos, this))
{
    setWindowTitle(titulo());
    acompanha(m_motor);
    connect(m_motor, &MotorREP::terminou, this, &JanelaComunicacao::encerra);
}

TfREP2::~TfREP2() = default;

const QString &TfREP2::titulo()
{
    static const QString t = QStringLiteral("Comunicação REP - protocolo novo");
    return t;
}

} // namespace kelvo
