/*
 * Paints the header of the register windows: a title label at the left, a stretch, then any
 * widgets added at the right. All of it sits over a flat colour with a gradient strip along the
 * bottom. tituloAplicacao falls back to a fixed name when the application sets no display name.
 */
#include "registers/cabecalho.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace kelvo {

QString tituloAplicacao()
{
    const QString t = QGuiApplication::applicationDisplayName();
    return t.isEmpty() ? QStringLiteral("Configurador Kelvo") : t;
}

CabecalhoCadastro::CabecalhoCadastro(const QString &titulo, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnCabecalho"));
    setMinimumHeight(56);
    m_layout = new QHBoxLayout(this);
    // The 12-pixel bottom margin keeps the widgets clear of the 6-pixel strip.
    m_layout->setContentsMargins(12, 6, 12, 12);
    m_titulo = new QLabel(titulo, this);
    m_titulo->setObjectName(QStringLiteral("Label1"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(18);
    f.setBold(true);
    m_titulo->setFont(f);
    QPalette p = m_titulo->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    m_titulo->setPalette(p);
    m_layout->addWidget(m_titulo);
    m_layout->addStretch();
}

void CabecalhoCadastro::adicionaADireita(QWidget *w)
{
    m_layout->addWidget(w, 0, Qt::AlignVCenter);
}

void CabecalhoCadastro::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.fillRect(rect(), cor());
    const int faixa = 6;
    QLinearGradient grad(0, 0, width(), 0);
    grad.setColorAt(0, Qt::white);
    grad.setColorAt(1, cor());
    // With a 56-pixel height the strip covers rows 50 to 55, white at the left fading to the
    // header colour at the right.
    g.fillRect(QRect(0, height() - faixa, width(), faixa), grad);
}

} // namespace kelvo
