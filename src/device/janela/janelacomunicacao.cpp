/*
 * Builds the frameless modal exchange dialog and keeps its labels and progress bar in step with
 * the followed engine's signals. acompanha wires up an engine, and exec shows the dialog only
 * while a conversation runs. While one runs, done and closeEvent refuse to close, and encerra
 * closes through the base class once the end is reported. Whether a conversation runs comes from
 * the function given to defineEmAndamento, or else from the engine's emConversa.
 */
#include "device/janela/janelacomunicacao.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// Text and background set together: a theme can change neither alone.
void pinta(QWidget *w, const QColor &texto, const QColor &fundo)
{
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::WindowText, texto);
        p.setColor(g, QPalette::Text, texto);
        p.setColor(g, QPalette::Window, fundo);
        p.setColor(g, QPalette::Base, fundo);
    }
    w->setPalette(p);
    // Without auto-fill the Window colour would not be painted behind the widget.
    w->setAutoFillBackground(true);
}

} // namespace

JanelaComunicacao::JanelaComunicacao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("JanelaComunicacao"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setModal(true);
    // Frameless, so there is no title bar; the dialog closes only through done, encerra or a close
    // event.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    auto *painel = new QFrame(this);
    painel->setFrameShape(QFrame::Box);
    pinta(painel, QColor(0x10, 0x10, 0x10), QColor(0xf4, 0xf6, 0xfa));

    m_legenda = new QLabel(painel);
    m_legenda->setObjectName(QStringLiteral("lbLegenda"));
    m_legenda->setContentsMargins(8, 4, 8, 4);
    pinta(m_legenda, Qt::white, QColor(0x1f, 0x3f, 0x73));
    QFont fl = m_legenda->font();
    fl.setBold(true);
    m_legenda->setFont(fl);

    m_comando = new QLabel(painel);
    m_comando->setObjectName(QStringLiteral("lbComando"));
    m_comando->setAlignment(Qt::AlignCenter);
    m_comando->setContentsMargins(8, 4, 8, 4);
    pinta(m_comando, QColor(0x10, 0x20, 0x90), Qt::white);
    QFont fc = m_comando->font();
    fc.setBold(true);
    fc.setPointSize(fc.pointSize() + 4);
    m_comando->setFont(fc);

    m_status = new QLabel(painel);
    m_status->setObjectName(QStringLiteral("lbStatus"));
    m_status->setContentsMargins(8, 2, 8, 2);
    m_status->setWordWrap(true);
    pinta(m_status, QColor(0x10, 0x10, 0x10), QColor(0xf4, 0xf6, 0xfa));

    m_progresso = new QProgressBar(painel);
    // Stays hidden until the engine emits progressoVisivel.
    m_progresso->setVisible(false);

    auto *l = new QVBoxLayout(painel);
    l->setContentsMargins(0, 0, 0, 6);
    l->setSpacing(4);
    l->addWidget(m_legenda);
    l->addWidget(m_comando);
    l->addWidget(m_status);
    l->addWidget(m_progresso);
    auto *externo = new QVBoxLayout(this);
    externo->setContentsMargins(0, 0, 0, 0);
    externo->addWidget(painel);
    setMinimumWidth(380);
}

JanelaComunicacao::~JanelaComunicacao() = default;

void JanelaComunicacao::acompanha(MotorREP *motor)
{
    // m_motor is a QPointer, so an engine destroyed in the meantime reads as null here.
    if (m_motor)
        m_motor->disconnect(this);
    m_motor = motor;
    if (!motor)
        return;
    connect(motor, &MotorREP::legendaAlterada, m_legenda, &QLabel::setText);
    connect(motor, &MotorREP::tituloAlterado, m_comando, &QLabel::setText);
    connect(motor, &MotorREP::situacaoAlterada, this, [this](const QString &t) {
        // In a multi-step flow, a step's end message would suggest that everything is over. While
        // the flow still runs, a neutral text is shown instead.
        if (m_emAndamento && m_emAndamento() && t.startsWith(QStringLiteral("Fim da comunicação")))
            m_status->setText(QStringLiteral("Comunicando com o REP..."));
        else
            m_status->setText(t);
    });
    connect(motor, &MotorREP::progressoVisivel, m_progresso, &QWidget::setVisible);
    connect(motor, &MotorREP::progressoAlterado, this, [this](int valor, int maximo) {
        // A non-positive maximum keeps the previous one and only moves the value.
        if (maximo > 0)
            m_progresso->setMaximum(maximo);
        m_progresso->setValue(valor);
    });
    // A conversation already under way has set its texts before this window
    // began to follow it.
    if (!motor->legendaAtual().isEmpty())
        m_legenda->setText(motor->legendaAtual());
    if (!motor->tituloAtual().isEmpty())
        m_comando->setText(motor->tituloAtual());
}

void JanelaComunicacao::defineEmAndamento(std::function<bool()> emAndamento)
{
    m_emAndamento = std::move(emAndamento);
}

bool JanelaComunicacao::emAndamento() const
{
    if (m_emAndamento)
        return m_emAndamento();
    // With no function set and no engine, or an engine already destroyed, nothing counts as
    // running.
    return m_motor && m_motor->emConversa();
}

void JanelaComunicacao::encerra()
{
    // Calls the base done directly, so the refusal in the override does not apply; a hidden window
    // is left alone.
    if (isVisible())
        QDialog::done(QDialog::Accepted);
}

int JanelaComunicacao::exec()
{
    // With nothing running, nothing would ever close the dialog, so it returns at once.
    if (!emAndamento())
        return QDialog::Accepted;
    // The size is settled before centring, so that rect() matches the final size.
    adjustSize();
    if (const QScreen *tela = QGuiApplication::primaryScreen()) {
        const QRect r = tela->availableGeometry();
        move(r.center() - rect().center());
    }
    return QDialog::exec();
}

// Esc, accept and reject all come through here, and each is ignored while emAndamento is true.
void JanelaComunicacao::done(int r)
{
    // Refused mid-conversation: the engine ends it within its bounds.
    if (emAndamento())
        return;
    QDialog::done(r);
}

void JanelaComunicacao::closeEvent(QCloseEvent *e)
{
    // The event is ignored rather than accepted, so the window stays open.
    if (emAndamento()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

QString JanelaComunicacao::textoLegenda() const
{
    return m_legenda->text();
}

QString JanelaComunicacao::textoComando() const
{
    return m_comando->text();
}

QString JanelaComunicacao::textoStatus() const
{
    return m_status->text();
}

} // namespace kelvo
