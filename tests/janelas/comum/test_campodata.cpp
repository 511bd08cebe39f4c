// The date field on a real window: typed keys, clicks, Tab and the calendar
// popup; messages recorded through the interaction.

#include "testsupport.h"

#include "janelas/comum/campodata.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kelvo;

namespace {
// A window with the field and another box to move to.
struct Janela
{
    QWidget janela;
    CampoData *campo;
    QLineEdit *outro;
    Janela()
    {
        auto *l = new QVBoxLayout(&janela);
        campo = new CampoData(QDate(2026, 3, 10), &janela);
        outro = new QLineEdit(&janela);
        l->addWidget(campo);
        l->addWidget(outro);
        janela.show();
    }
    QLineEdit *texto() const { return campo->edTexto; }
    // A click over the year: the whole date is selected for typing anew.
    void clica() const
    {
        QTest::mouseClick(texto(), Qt::LeftButton, {}, QPoint(texto()->width() - 8, texto()->height() / 2));
    }
};

// The calendar's cell that shows `dia` of the month on display.
QPoint celula(QCalendarWidget *c, int dia)
{
    auto *v = c->findChild<QTableView *>();
    for (int r = 1; r < v->model()->rowCount(); ++r)
        for (int col = 0; col < v->model()->columnCount(); ++col) {
            const QModelIndex i = v->model()->index(r, col);
            if (i.data().toInt() == dia && (r > 1 || dia < 8) && (r < 5 || dia > 20))
                return v->visualRect(i).center();
        }
    return {};
}
} // namespace

class TesteCampoData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void digitado_data();
    void digitado();
    void segundoCliqueCorrigeUmDigito();
    void valorInicialEProgramado();
    void botaoDoCalendario();
    void calendarioPeloTeclado();

private:
    InteracaoGravada m_g;
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
};

void TesteCampoData::init()
{
    m_g.mensagens.clear();
    m_escopo = std::make_unique<InteracaoNoEscopo>(&m_g);
}

void TesteCampoData::cleanup()
{
    m_escopo.reset();
}

void TesteCampoData::digitado_data()
{
    QTest::addColumn<QString>("teclas");   // typed after a click on the field
    QTest::addColumn<QString>("mostrado"); // what the field shows: as typed
    QTest::addColumn<QDate>("data");       // invalid: refused
    QTest::addColumn<QString>("mensagem");
    const QString informe = QStringLiteral(" Informe uma data existente no formato dd/mm/aaaa.");
    QTest::newRow("31/02") << "31022026"
                           << "31/02/2026" << QDate()
                           << "Data inválida: 31/02/2026. Em fevereiro de 2026 o dia vai de 01 a 28." +
                                  informe;
    QTest::newRow("29/02 de ano comum")
        << "29022025"
        << "29/02/2025" << QDate()
        << "Data inválida: 29/02/2025. Em fevereiro de 2025 o dia vai de 01 a 28." + informe;
    QTest::newRow("29/02 de ano bissexto") << "29022024"
                                           << "29/02/2024" << QDate(2024, 2, 29) << "";
    QTest::newRow("31/04") << "31042026"
                           << "31/04/2026" << QDate()
                           << "Data inválida: 31/04/2026. Em abril de 2026 o dia vai de 01 a 30." + informe;
    QTest::newRow("dia 00") << "00052026"
                            << "00/05/2026" << QDate()
                            << "Data inválida: 00/05/2026. Em maio de 2026 o dia vai de 01 a 31." + informe;
    QTest::newRow("mês 13") << "00132026"
                            << "00/13/2026" << QDate()
                            << "Data inválida: 00/13/2026. O mês vai de 01 a 12." + informe;
    QTest::newRow("mês 00") << "15002026"
                            << "15/00/2026" << QDate()
                            << "Data inválida: 15/00/2026. O mês vai de 01 a 12." + informe;
    QTest::newRow("ano de dois dígitos")
        << "150326"
        << "15/03/26__" << QDate()
        << "Data incompleta: 15/03/26__. Informe o dia e o mês com dois dígitos e o ano com quatro, no "
           "formato dd/mm/aaaa.";
    QTest::newRow("só o dia")
        << "7"
        << "7_/__/____" << QDate()
        << "Data incompleta: 7_/__/____. Informe o dia e o mês com dois dígitos e o ano "
           "com quatro, no formato dd/mm/aaaa.";
    QTest::newRow("ano antigo") << "01010999"
                                << "01/01/0999" << QDate()
                                << "Data inválida: 01/01/0999. O ano vai de 1900 a 9999." + informe;
    QTest::newRow("apagada") << "\b"
                             << "__/__/____" << QDate()
                             << "Data não informada. Informe a data no formato dd/mm/aaaa.";
    QTest::newRow("31/12") << "31122026"
                           << "31/12/2026" << QDate(2026, 12, 31) << "";
    QTest::newRow("com as barras") << "15/03/2026"
                                   << "15/03/2026" << QDate(2026, 3, 15) << "";
    QTest::newRow("letras ignoradas") << "1a5-03x2026"
                                      << "15/03/2026" << QDate(2026, 3, 15) << "";
    QTest::newRow("1900") << "01011900"
                          << "01/01/1900" << QDate(1900, 1, 1) << "";
}

// Typed after a click, then Tab: a date the field refuses gives its message,
// keeps the text as typed and keeps the focus; a good one lets the focus go.
void TesteCampoData::digitado()
{
    QFETCH(QString, teclas);
    QFETCH(QString, mostrado);
    QFETCH(QDate, data);
    QFETCH(QString, mensagem);
    Janela j;
    QVERIFY(QTest::qWaitForWindowActive(&j.janela));
    j.clica();
    QVERIFY(j.texto()->hasFocus());
    QCOMPARE(j.texto()->selectedText(), QStringLiteral("10/03/2026"));
    if (teclas == QLatin1String("\b"))
        QTest::keyClick(j.texto(), Qt::Key_Backspace);
    else
        QTest::keyClicks(j.texto(), teclas);
    QCOMPARE(j.texto()->displayText(), mostrado);
    QCOMPARE(j.campo->data(), data);
    QCOMPARE(CampoData::problema(mostrado), mensagem);

    QTest::keyClick(j.texto(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    if (mensagem.isEmpty()) {
        QVERIFY(j.outro->hasFocus());
        QCOMPARE(m_g.textos(), QStringList());
        QVERIFY(j.campo->valida());
        return;
    }
    QCOMPARE(m_g.textos(), QStringList{mensagem});
    QCOMPARE(m_g.mensagens.constFirst().icone, Icone::Aviso);
    QVERIFY(j.texto()->hasFocus());
    QCOMPARE(j.texto()->displayText(), mostrado);
    QCOMPARE(j.texto()->selectedText(), mostrado);
    // Leaving again without a fix is refused again, once each time.
    j.outro->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    QCOMPARE(m_g.textos(), (QStringList{mensagem, mensagem}));
    QVERIFY(j.texto()->hasFocus());
    // The window's own check says the same.
    m_g.limpa();
    QVERIFY(!j.campo->valida());
    QCOMPARE(m_g.textos(), QStringList{mensagem});
    // Not checked while the field is off (the window does not use it then).
    m_g.limpa();
    j.outro->setFocus(Qt::TabFocusReason);
    j.campo->setEnabled(false);
    QCoreApplication::processEvents();
    QCOMPARE(m_g.textos(), QStringList());
}

// The window opens with the focus in the field: keys typed at once go over
// the day.  After the first click, a click places the cursor, so one digit
// can be fixed.
void TesteCampoData::segundoCliqueCorrigeUmDigito()
{
    Janela j;
    QVERIFY(QTest::qWaitForWindowActive(&j.janela));
    QVERIFY(j.texto()->hasFocus());
    QTest::keyClicks(j.texto(), "11");
    QCOMPARE(j.campo->data(), QDate(2026, 3, 11));
    j.outro->setFocus(Qt::MouseFocusReason);
    j.clica();
    QVERIFY(j.texto()->hasSelectedText());
    QTest::mouseClick(j.texto(), Qt::LeftButton, {}, QPoint(j.texto()->width() - 8, j.texto()->height() / 2));
    QVERIFY(!j.texto()->hasSelectedText());
    QTest::keyClick(j.texto(), Qt::Key_Home);
    QTest::keyClick(j.texto(), Qt::Key_2);
    QCOMPARE(j.campo->data(), QDate(2026, 3, 21));
    // Tab into the field selects the whole date, as a click does.
    j.outro->setFocus();
    QTest::keyClick(j.outro, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(j.texto()->hasFocus());
    QCOMPARE(j.texto()->selectedText(), QStringLiteral("21/03/2026"));
    QTest::keyClicks(j.texto(), "01022026");
    QCOMPARE(j.campo->data(), QDate(2026, 2, 1));
    QCoreApplication::processEvents();
    QCOMPARE(m_g.textos(), QStringList());
}

void TesteCampoData::valorInicialEProgramado()
{
    CampoData hoje;
    QCOMPARE(hoje.data(), QDate::currentDate());
    CampoData campo(QDate(2026, 1, 5));
    QCOMPARE(campo.edTexto->text(), QStringLiteral("05/01/2026"));
    campo.defineData(QDate(2024, 2, 29));
    QCOMPARE(campo.data(), QDate(2024, 2, 29));
    campo.defineData(QDate());
    QCOMPARE(campo.edTexto->displayText(), QStringLiteral("__/__/____"));
    QVERIFY(!campo.data().isValid());
    campo.defineNome(QStringLiteral("Data final"));
    QVERIFY(!campo.valida());
    QCOMPARE(m_g.textos(),
             QStringList{QStringLiteral("Data final não informada. Informe a data no formato dd/mm/aaaa.")});
}

// The button opens the calendar on the typed date (or today when the text is
// no date) without the field being left; a click on a day fills the field.
void TesteCampoData::botaoDoCalendario()
{
    Janela j;
    QVERIFY(QTest::qWaitForWindowActive(&j.janela));
    j.clica();
    QTest::mouseClick(j.campo->btCalendario, Qt::LeftButton);
    QCalendarWidget *c = j.campo->calendario();
    QVERIFY(c);
    QTRY_VERIFY(c->isVisible());
    QCOMPARE(c->selectedDate(), QDate(2026, 3, 10));
    auto *vista = c->findChild<QTableView *>();
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, celula(c, 15));
    QTRY_VERIFY(!c->isVisible());
    QCOMPARE(j.campo->data(), QDate(2026, 3, 15));
    QTRY_VERIFY(j.texto()->hasFocus());

    // Over an impossible date: the calendar shows today, the choice replaces it.
    QTest::keyClicks(j.texto(), "31022026");
    QTest::mouseClick(j.campo->btCalendario, Qt::LeftButton);
    QTRY_VERIFY(c->isVisible());
    QCOMPARE(c->selectedDate(), QDate::currentDate());
    QCOMPARE(m_g.textos(), QStringList()); // opening it is not leaving the field
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, celula(c, 12));
    QTRY_VERIFY(!c->isVisible());
    QCOMPARE(j.campo->data(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 12));
    QCoreApplication::processEvents();
    QCOMPARE(m_g.textos(), QStringList());
}

// F4 and Alt+Seta para baixo open the calendar; the arrows move the day,
// Enter takes it, Esc closes it and leaves the field as it was.
void TesteCampoData::calendarioPeloTeclado()
{
    Janela j;
    QVERIFY(QTest::qWaitForWindowActive(&j.janela));
    j.texto()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(j.texto(), Qt::Key_F4);
    QCalendarWidget *c = j.campo->calendario();
    QVERIFY(c);
    QTRY_VERIFY(c->isVisible());
    QWidget *foco = QApplication::focusWidget();
    QVERIFY(foco && c->isAncestorOf(foco));
    QTest::keyClick(foco, Qt::Key_Right);
    QTest::keyClick(foco, Qt::Key_Down);
    QTest::keyClick(foco, Qt::Key_Return);
    QTRY_VERIFY(!c->isVisible());
    QCOMPARE(j.campo->data(), QDate(2026, 3, 18));
    QTRY_VERIFY(j.texto()->hasFocus());

    QTest::keyClick(j.texto(), Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(c->isVisible());
    foco = QApplication::focusWidget();
    QTest::keyClick(foco, Qt::Key_Left);
    QTest::keyClick(foco, Qt::Key_Escape);
    QTRY_VERIFY(!c->isVisible());
    QCOMPARE(j.campo->data(), QDate(2026, 3, 18));
    QTRY_VERIFY(j.texto()->hasFocus());
    QCoreApplication::processEvents();
    QCOMPARE(m_g.textos(), QStringList());
}

QTEST_MAIN(TesteCampoData)
#include "test_campodata.moc"
