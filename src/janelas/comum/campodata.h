#pragma once
// The date field of every window: the operator types dd/mm/aaaa over a mask or
// picks the day in a calendar.  What is typed stays as typed (nothing is moved
// to the nearest existing day behind the operator's back); an impossible or
// incomplete date is refused when the field is left and when the window's
// action asks for it, with a message that says what to fix.

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace kelvo {

class CampoData : public QWidget
{
    Q_OBJECT
public:
    explicit CampoData(const QDate &data = QDate::currentDate(), QWidget *parent = nullptr);

    // The typed date; an invalid QDate while the text is not a date the field
    // accepts.
    QDate data() const;
    void defineData(const QDate &data);
    // How the messages name the field ("Data inicial"); "Data" by default.
    void defineNome(const QString &nome);

    // Accepts the typed date or, when it is not one, shows what to fix, puts
    // the focus back in the field with its text selected and answers false.
    // Windows call it before they use the date.
    bool valida();
    // Empty when `texto` (as the field shows it: "dd/mm/aaaa", blanks as '_')
    // is a date the field accepts, else the message that says what to fix.
    static QString problema(const QString &texto, const QString &nome = QStringLiteral("Data"));

    // The calendar under the field (the button, F4 or Alt+Seta para baixo).
    void abreCalendario();
    QCalendarWidget *calendario() const { return m_calendario; }

    QLineEdit *edTexto;
    QToolButton *btCalendario;

    // Years the field accepts (the databases keep none before).
    static constexpr int anoMinimo = 1900;
    static constexpr int anoMaximo = 9999;

private:
    friend class EditorData;
    void saiu();
    void escolhida(const QDate &data);

    QString m_nome = QStringLiteral("Data");
    QCalendarWidget *m_calendario = nullptr;
};

} // namespace kelvo
