/*
 * Builds the base dialog for the reader windows. It holds a coloured title band, an instruction, a
 * large centred label for what was read, a wrapping status line, and OK and Cancelar buttons.
 * mostraLido and mostraSituacao write the two labels, and textoLido and situacao read them back.
 * OK is handled by aoOk, while Cancelar rejects the dialog.
 */
#include "registers/leitores/janelaleitor.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

QString tituloDoPrograma()
{
    const QString t = QGuiApplication::applicationDisplayName();
    return t.isEmpty() ? QStringLiteral("Configurador Kelvo") : t;
}

JanelaLeitor::JanelaLeitor(const QString &titulo, const QString &instrucao, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tituloDoPrograma());
    auto *l = new QVBoxLayout(this);
    // There is no margin at the top or sides, so the title band spans the window from edge to
    // edge.
    l->setContentsMargins(0, 0, 0, 8);

    auto *cabecalho = new QLabel(titulo, this);
    cabecalho->setObjectName(QStringLiteral("lbTitulo"));
    QFont fc = cabecalho->font();
    fc.setPointSize(18);
    fc.setBold(true);
    cabecalho->setFont(fc);
    // Auto-fill is needed for the palette's Window colour to be painted behind the label.
    cabecalho->setAutoFillBackground(true);
    QPalette pc = cabecalho->palette();
    pc.setColor(QPalette::Window, QColor(51, 94, 168));
    pc.setColor(QPalette::WindowText, Qt::white);
    cabecalho->setPalette(pc);
    cabecalho->setContentsMargins(12, 8, 12, 8);
    l->addWidget(cabecalho);

    auto *corpo = new QVBoxLayout;
    corpo->setContentsMargins(16, 8, 16, 0);
    auto *texto = new QLabel(instrucao, this);
    texto->setObjectName(QStringLiteral("lbInstrucao"));
    corpo->addWidget(texto);

    m_lido = new QLabel(this);
    m_lido->setObjectName(QStringLiteral("lbLido"));
    QFont fl = m_lido->font();
    fl.setPointSize(28);
    fl.setBold(true);
    m_lido->setFont(fl);
    QPalette pl = m_lido->palette();
    pl.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_lido->setPalette(pl);
    m_lido->setAlignment(Qt::AlignCenter);
    m_lido->setMinimumSize(320, 64);
    // Selectable so that the read number can be copied.
    m_lido->setTextInteractionFlags(Qt::TextSelectableByMouse);
    corpo->addWidget(m_lido);

    m_situacao = new QLabel(this);
    m_situacao->setObjectName(QStringLiteral("lbSituacao"));
    m_situacao->setWordWrap(true);
    // Two lines of the current font's height are reserved, even while the status is empty.
    m_situacao->setMinimumHeight(m_situacao->fontMetrics().height() * 2);
    corpo->addWidget(m_situacao);
    l->addLayout(corpo);

    auto *barra = new QHBoxLayout;
    barra->setContentsMargins(16, 0, 16, 0);
    barra->addStretch();
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("btOk"));
    m_ok->setDefault(true);
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btCancelar"));
    barra->addWidget(m_ok);
    barra->addWidget(m_cancelar);
    l->addLayout(barra);

    connect(m_ok, &QPushButton::clicked, this, [this] { aoOk(); });
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

QString JanelaLeitor::textoLido() const
{
    return m_lido->text();
}

QString JanelaLeitor::situacao() const
{
    return m_situacao->text();
}

void JanelaLeitor::mostraLido(const QString &texto)
{
    m_lido->setText(texto);
}

void JanelaLeitor::mostraSituacao(const QString &texto)
{
    if (m_situacao->text() != texto)
        m_situacao->setText(texto);
}

} // namespace kelvo
