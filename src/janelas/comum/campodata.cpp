#include "janelas/comum/campodata.h"

#include "data/interacao.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace kelvo {

namespace {
// A refusal's message is on screen: the field left for it is not checked
// again, nor is the one the focus is taken from when it comes back.
bool s_avisando = false;
bool s_devolvendoFoco = false;

const QString &formato()
{
    static const QString f = QStringLiteral("dd/MM/yyyy");
    return f;
}

// A small calendar drawn in the button's text colour, readable in a light
// and in a dark theme (the styles bring no calendar icon of their own).
QIcon iconeCalendario(const QColor &cor)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(cor);
    g.drawRect(1, 2, 13, 12);
    g.fillRect(1, 2, 14, 3, cor);
    g.fillRect(4, 0, 2, 4, cor);
    g.fillRect(10, 0, 2, 4, cor);
    for (int y : {7, 10})
        for (int x : {3, 6, 9, 12})
            g.fillRect(x, y, 2, 2, cor);
    return QIcon(p);
}
} // namespace

// The typed text: the first click after it gets the focus selects the whole
// date (unless a range is dragged over), so the operator types a new one from
// the day wherever the click landed; later clicks place the cursor to fix one
// digit.  F4 and Alt+Seta para baixo open the calendar; leaving the field
// checks what was typed.
class EditorData : public QLineEdit
{
public:
    EditorData(CampoData *campo) : QLineEdit(campo), m_campo(campo) {}

protected:
    void focusInEvent(QFocusEvent *e) override
    {
        QLineEdit::focusInEvent(e);
        switch (e->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            selectAll();
            break;
        default: // a click (the release selects), back from another window
            break;
        }
        // Back from the calendar the operator goes on where he was.
        m_primeiroClique = e->reason() != Qt::PopupFocusReason;
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QLineEdit::mouseReleaseEvent(e);
        if (m_primeiroClique && e->button() == Qt::LeftButton) {
            m_primeiroClique = false;
            if (!hasSelectedText())
                selectAll();
        }
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QLineEdit::focusOutEvent(e);
        // Only the field with the focus shows a selection, also when the
        // focus went to a message box and from there to another field.
        if (e->reason() != Qt::PopupFocusReason)
            deselect();
        switch (e->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            // After the focus has settled: a message box opened inside the
            // focus change would leave it half done.
            if (!s_devolvendoFoco)
                QTimer::singleShot(0, m_campo, [c = m_campo] { c->saiu(); });
            break;
        default: // the calendar, a menu or another window: the operator comes back
            break;
        }
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        m_primeiroClique = false;
        const Qt::KeyboardModifiers m = e->modifiers() & ~Qt::KeypadModifier;
        if ((e->key() == Qt::Key_F4 && m == Qt::NoModifier) ||
            (e->key() == Qt::Key_Down && m == Qt::AltModifier)) {
            m_campo->abreCalendario();
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    CampoData *m_campo;
    bool m_primeiroClique = false;
};

CampoData::CampoData(const QDate &data, QWidget *parent) : QWidget(parent)
{
    edTexto = new EditorData(this);
    edTexto->setInputMask(QStringLiteral("99/99/9999;_"));
    const QFontMetrics fm(edTexto->font());
    edTexto->setFixedWidth(fm.horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    edTexto->setToolTip(QStringLiteral("Digite a data no formato dd/mm/aaaa ou abra o calendário com F4"));
    btCalendario = new QToolButton(this);
    btCalendario->setIcon(iconeCalendario(btCalendario->palette().color(QPalette::ButtonText)));
    btCalendario->setToolTip(QStringLiteral("Abrir o calendário (F4)"));
    btCalendario->setAccessibleName(QStringLiteral("Calendário"));
    // A click on the button keeps the focus in the text, so it does not
    // count as leaving the field.
    btCalendario->setFocusPolicy(Qt::NoFocus);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(edTexto);
    l->addWidget(btCalendario);
    setFocusProxy(edTexto);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(btCalendario, &QToolButton::clicked, this, &CampoData::abreCalendario);
    defineData(data);
}

QDate CampoData::data() const
{
    const QString t = edTexto->displayText();
    if (!problema(t).isEmpty())
        return {};
    return QDate::fromString(t, formato());
}

void CampoData::defineData(const QDate &data)
{
    edTexto->setText(data.isValid() ? data.toString(formato()) : QString());
    // Keys typed before any click go over the day, the month, then the year.
    edTexto->setCursorPosition(0);
}

void CampoData::defineNome(const QString &nome)
{
    m_nome = nome;
}

QString CampoData::problema(const QString &texto, const QString &nome)
{
    const QString informe = QStringLiteral(" Informe uma data existente no formato dd/mm/aaaa.");
    const QString invalida = nome + QStringLiteral(" inválida: ") + texto + QStringLiteral(". ");
    static const int posicoes[] = {0, 1, 3, 4, 6, 7, 8, 9};
    if (texto.size() != 10 || texto.at(2) != QLatin1Char('/') || texto.at(5) != QLatin1Char('/'))
        return invalida.trimmed() + informe;
    int digitos = 0;
    for (int p : posicoes)
        digitos += texto.at(p).isDigit() ? 1 : 0;
    if (digitos == 0)
        return nome + QStringLiteral(" não informada. Informe a data no formato dd/mm/aaaa.");
    if (digitos < 8)
        return nome + QStringLiteral(" incompleta: ") + texto +
               QStringLiteral(". Informe o dia e o mês com dois dígitos e o ano com quatro, no formato "
                              "dd/mm/aaaa.");
    const int dia = QStringView(texto).mid(0, 2).toInt();
    const int mes = QStringView(texto).mid(3, 2).toInt();
    const int ano = QStringView(texto).mid(6, 4).toInt();
    if (mes < 1 || mes > 12)
        return invalida + QStringLiteral("O mês vai de 01 a 12.") + informe;
    if (ano < anoMinimo || ano > anoMaximo)
        return invalida + QStringLiteral("O ano vai de %1 a %2.").arg(anoMinimo).arg(anoMaximo) + informe;
    const int dias = QDate(ano, mes, 1).daysInMonth();
    if (dia < 1 || dia > dias)
        return invalida +
               QStringLiteral("Em %1 de %2 o dia vai de 01 a %3.")
                   .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).monthName(mes))
                   .arg(ano)
                   .arg(dias) +
               informe;
    return {};
}

bool CampoData::valida()
{
    const QString p = problema(edTexto->displayText(), m_nome);
    if (p.isEmpty())
        return true;
    s_avisando = true;
    avisa(p);
    s_avisando = false;
    s_devolvendoFoco = true;
    edTexto->setFocus(Qt::OtherFocusReason);
    s_devolvendoFoco = false;
    edTexto->selectAll();
    return false;
}

void CampoData::saiu()
{
    // Not when the field is gone or off, when the operator is already back in
    // it, or while another message or window is in front of its own.
    if (s_avisando || !isVisible() || !isEnabled() || edTexto->hasFocus())
        return;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window())
        return;
    valida();
}

void CampoData::abreCalendario()
{
    if (!isEnabled())
        return;
    if (!m_calendario) {
        m_calendario = new QCalendarWidget(this);
        m_calendario->setWindowFlags(Qt::Popup);
        m_calendario->setGridVisible(true);
        m_calendario->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendario->setMinimumDate(QDate(anoMinimo, 1, 1));
        m_calendario->setMaximumDate(QDate(anoMaximo, 12, 31));
        // A click on a day, or Enter on the day reached with the arrows.
        connect(m_calendario, &QCalendarWidget::clicked, this, &CampoData::escolhida);
        connect(m_calendario, &QCalendarWidget::activated, this, &CampoData::escolhida);
    }
    const QDate atual = data();
    m_calendario->setSelectedDate(atual.isValid() ? atual : QDate::currentDate());
    // Under the field, or over it when the screen ends below; never past its sides.
    const QSize tamanho = m_calendario->sizeHint();
    QPoint p = mapToGlobal(QPoint(0, height()));
    if (const QScreen *tela = screen()) {
        const QRect area = tela->availableGeometry();
        if (p.y() + tamanho.height() > area.bottom())
            p.setY(mapToGlobal(QPoint(0, 0)).y() - tamanho.height());
        p.setX(qBound(area.left(), p.x(), qMax(area.left(), area.right() - tamanho.width())));
        p.setY(qMax(p.y(), area.top()));
    }
    m_calendario->setGeometry(QRect(p, tamanho));
    m_calendario->show();
    m_calendario->setFocus(Qt::PopupFocusReason);
}

void CampoData::escolhida(const QDate &data)
{
    defineData(data);
    m_calendario->hide();
    edTexto->setFocus(Qt::PopupFocusReason);
    edTexto->selectAll();
}

} // namespace kelvo
