// The report windows on the offscreen platform: the preview fills while the
// report is built and offers printing, PDF and e-mail only when it is whole;
// "Enviar email" without cfgmail.cfg opens the settings window and writes no
// PDF, with it writes relatorio.pdf and opens the composition window; a send
// keeps the window usable and its buttons off until the outcome; the filter of
// the collections report.

#include "testsupport.h"

#include "data/sistema.h"
#include "janelas/comum/campodata.h"
#include "reports/janelas/filtros.h"
#include "reports/janelas/janelasemail.h"
#include "reports/janelas/preview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>

using namespace kelvo;
using namespace kelvo::teste;
using namespace kelvo::relatorios;

namespace {

// Yields n rows numbered 1 to n, each with empty group keys and two cells. After that it reports
// the end.
class FonteContada : public FonteLinhas
{
public:
    explicit FonteContada(int n) : m_n(n) {}
    bool proxima(Linha *l) override
    {
        if (m_i >= m_n)
            return false;
        ++m_i;
        *l = Linha{{}, {}, {QString::number(m_i), QStringLiteral("Pessoa Número %1").arg(m_i)}};
        return true;
    }

private:
    int m_n;
    int m_i = 0;
};

// A report with the title on every page and two columns, 30 and 160 wide, fed by n counted rows.
std::unique_ptr<ConstrutorRelatorio> relatorio(int linhas)
{
    Definicao d;
    d.titulo = QStringLiteral("Listagem de pontos");
    d.titulos = Definicao::Titulos::CadaPagina;
    d.colunas = {{QStringLiteral("Nº"), 30}, {QStringLiteral("Nome"), 160}};
    return std::make_unique<ConstrutorRelatorio>(d, std::make_unique<FonteContada>(linhas));
}

// Runs `acao` on the next modal window of type T once it shows.
template <typename T> void quandoAbrir(std::function<void(T *)> acao)
{
    // Opening a modal window blocks the caller inside exec(). So the action must be set up
    // beforehand and run from a timer that fires inside the modal's own loop. The timer stops and
    // is scheduled for deletion before acting, so an action that closes the window or opens
    // another cannot trigger it twice.
    auto *t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [t, acao] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            t->stop();
            t->deleteLater();
            acao(w);
        }
    });
    t->start();
}

} // namespace

class TesteJanelasRelatorio : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void previewCresceEnquantoGera();
    void enviarEmailSemConfiguracao();
    void enviarEmailComConfiguracao();
    void envioNaoTravaEReabilita();
    void filtroColetas();
    void filtrosColaboradoresEPontos();
    void datasDigitadasNosFiltros();

private:
    std::unique_ptr<PastaTeste> m_pasta;
    // One recorder for the whole class, installed through m_escopo. Tests call limpa() before the
    // steps whose messages they check.
    InteracaoGravada m_g;
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
};

void TesteJanelasRelatorio::initTestCase()
{
    m_pasta = std::make_unique<PastaTeste>();
    definirPastaPrograma(m_pasta->caminho());
    m_escopo = std::make_unique<InteracaoNoEscopo>(&m_g);
}

void TesteJanelasRelatorio::previewCresceEnquantoGera()
{
    // 5000 rows take long enough to build that the buttons can be seen off right after show. They
    // turn on only once pronto() holds.
    TfPreviewRelatorio p(relatorio(5000));
    p.show();
    QVERIFY(!p.btImprimir->isEnabled());
    QVERIFY(!p.btEnviaEmail->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(p.pronto(), 60000);
    QVERIFY(p.paginas().size() > 50);
    QVERIFY(p.btImprimir->isEnabled() && p.btSalvarPdf->isEnabled() && p.btEnviaEmail->isEnabled());
    QCOMPARE(p.btEnviaEmail->toolTip(), QStringLiteral("Enviar email"));
    QCOMPARE(p.lbPagina->text(), QStringLiteral("Página 1 de %1").arg(p.paginas().size()));
    QTest::keyClick(&p, Qt::Key_PageDown);
    // paginaAtual counts from 0, so PageDown from the first page gives 1, while lbPagina shows
    // pages counted from 1.
    QCOMPARE(p.paginaAtual(), 1);
    QTest::keyClick(&p, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(p.paginaAtual(), int(p.paginas().size()) - 1);
    p.cbZoom->setCurrentText(QStringLiteral("150%"));
    QVERIFY(p.lbSituacao->text().contains(QStringLiteral("5000 linha(s)")));
}

// Without cfgmail.cfg, "Enviar email" opens the settings window first. When that window closes, no
// PDF has been written.
void TesteJanelasRelatorio::enviarEmailSemConfiguracao()
{
    QFile::remove(arquivoConfigEmail());
    QFile::remove(m_pasta->arquivo("relatorio.pdf"));
    TfPreviewRelatorio p(relatorio(10));
    p.show();
    QTRY_VERIFY(p.pronto());
    m_g.limpa();
    bool abriu = false;
    // Set up before the click, because the click does not return until the modal window has
    // closed.
    quandoAbrir<TfConfigMail>([&](TfConfigMail *c) {
        abriu = true;
        QCOMPARE(c->windowTitle(), QStringLiteral("Configurações de envio de email"));
        c->edNome->setText(QStringLiteral("Relógio Ponto"));
        c->edServidor->setText(QStringLiteral("smtp.empresa.com.br"));
        c->ckAutenticacao->setChecked(true);
        c->btOK->click();
    });
    p.btEnviaEmail->click();
    QVERIFY(abriu);
    QCOMPARE(m_g.textos(), QStringList{QStringLiteral("Configurações efetuadas com sucesso!")});
    QVERIFY(!QFile::exists(m_pasta->arquivo("relatorio.pdf")));
    QCOMPARE(leConfigEmail().nome, QStringLiteral("Relógio Ponto"));
    QVERIFY(leConfigEmail().autenticacao);
}

void TesteJanelasRelatorio::enviarEmailComConfiguracao()
{
    // Relies on enviarEmailSemConfiguracao having written the settings earlier in this run.
    QVERIFY(existeConfigEmail());
    TfPreviewRelatorio p(relatorio(10));
    p.show();
    QTRY_VERIFY(p.pronto());
    QString assunto;
    QStringList anexos;
    quandoAbrir<TfEnviaEmailRelatorio>([&](TfEnviaEmailRelatorio *e) {
        assunto = e->edAssunto->text();
        anexos = e->anexos;
        e->btCancelar->click();
    });
    p.btEnviaEmail->click();
    QCOMPARE(assunto, QStringLiteral("Enviando relatório Listagem de pontos"));
    // The PDF is written into the program folder under the fixed name and handed to the
    // composition window as its only attachment.
    QCOMPARE(anexos, QStringList{m_pasta->arquivo("relatorio.pdf")});
    QVERIFY(lido(m_pasta->arquivo("relatorio.pdf")).startsWith("%PDF"));
}

void TesteJanelasRelatorio::envioNaoTravaEReabilita()
{
    // A port that was free a moment ago, so the send fails with the window open.
    QTcpServer livre;
    QVERIFY(livre.listen(QHostAddress::LocalHost));
    ConfigEmail c = leConfigEmail();
    c.servidor = QStringLiteral("127.0.0.1:%1").arg(livre.serverPort());
    livre.close();
    QVERIFY(gravaConfigEmail(c));
    TfEnviaEmailRelatorio e;
    e.show();
    e.edDestinatarios->setText(QStringLiteral("a@b.com"));
    e.defineAnexos({m_pasta->arquivo("relatorio.pdf")});
    m_g.limpa();
    e.btEnviar->click();
    // All three buttons go off at once on the click and stay off until the outcome.
    QVERIFY(!e.btEnviar->isEnabled() && !e.btCancelar->isEnabled() && !e.btConfigurar->isEnabled());
    // Esc while sending keeps the window.
    QTest::keyClick(&e, Qt::Key_Escape);
    QVERIFY(e.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(e.btEnviar->isEnabled(), 60000);
    QCOMPARE(m_g.textos(),
             QStringList{QStringLiteral(
                 "Não foi possível enviar o email! Verifique as configurações com o Administrador")});
    QVERIFY(e.isVisible());
    // After the failure, the window and what was typed are both kept.
    QCOMPARE(e.edDestinatarios->text(), QStringLiteral("a@b.com"));
}

void TesteJanelasRelatorio::filtroColetas()
{
    TfFiltroColetas f;
    // The collections filter opens on the last seven days, up to today.
    QCOMPARE(f.dtInicio->data(), QDate::currentDate().addDays(-7));
    QCOMPARE(f.dtFim->data(), QDate::currentDate());
    QVERIFY(f.rbColetadas->isChecked());
    QVERIFY(f.btImprimir->isDefault());
    f.rbAmbas->setChecked(true);
    QCOMPARE(f.filtros().situacao, Situacao::Ambas);
}

void TesteJanelasRelatorio::filtrosColaboradoresEPontos()
{
    TfFiltroColaboradores c;
    // Both boxes start as "TODAS" and cannot be edited by hand. escolhe sets the text and the id
    // that filtros() returns.
    QCOMPARE(c.cxEmpresa->edTexto->text(), QStringLiteral("TODAS"));
    QCOMPARE(c.cxDepartamento->edTexto->text(), QStringLiteral("TODAS"));
    QVERIFY(c.cxEmpresa->edTexto->isReadOnly());
    c.cxEmpresa->escolhe(QStringLiteral("Padaria"), 7);
    c.cxDepartamento->escolhe(QStringLiteral("Loja"), 3);
    QCOMPARE(c.filtros().idempresa, 7);
    QCOMPARE(c.filtros().iddepto, 3);
    // A double-click clears the choice.
    QTest::mouseDClick(c.cxDepartamento->edTexto, Qt::LeftButton);
    QCOMPARE(c.cxDepartamento->edTexto->text(), QStringLiteral("TODOS"));
    QCOMPARE(c.filtros().iddepto, 0);
    QCOMPARE(c.filtros().idempresa, 7);

    TfFiltroPontos p;
    QCOMPARE(p.dtInicio->data(), QDate::currentDate());
    QCOMPARE(p.dtFim->data(), QDate::currentDate());
    QCOMPARE(p.cxColaborador->edTexto->toolTip(), QStringLiteral("DEL ou duplo clique para limpar o campo"));
    p.cxColaborador->escolhe(QStringLiteral("Ana Souza"), QStringLiteral("012000000011"));
    p.cxRep->escolhe(QStringLiteral("00004000000000101 Portaria"), QStringLiteral("00004000000000101"));
    QCOMPARE(p.filtros().pis, QStringLiteral("012000000011"));
    QCOMPARE(p.filtros().rep, QStringLiteral("00004000000000101"));
    p.show();
    // The Delete key reaches the box only when it has the focus, which needs a shown window.
    p.cxRep->edTexto->setFocus();
    QTest::keyClick(p.cxRep->edTexto, Qt::Key_Delete);
    QVERIFY(p.filtros().rep.isEmpty());
    QVERIFY(p.cxRep->edTexto->text().isEmpty());
    QCOMPARE(p.filtros().pis, QStringLiteral("012000000011"));
    // A period that ends before it starts is refused with a word.
    p.dtInicio->defineData(QDate(2026, 3, 2));
    p.dtFim->defineData(QDate(2026, 3, 1));
    m_g.limpa();
    p.btImprimir->click();
    QCOMPARE(m_g.textos(),
             QStringList{QStringLiteral("Data inicial é maior que a data final. Favor redefinir")});
}

// The period typed in both filter windows: an impossible date is refused
// before any report is made, with the focus back in it; a whole date typed
// after a click is the one the report gets.
void TesteJanelasRelatorio::datasDigitadasNosFiltros()
{
    auto clica = [](CampoData *campo) {
        QLineEdit *t = campo->edTexto;
        // Clicks 8 pixels from the right edge, halfway down.
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() - 8, t->height() / 2));
    };
    TfFiltroColetas c;
    c.show();
    QVERIFY(QTest::qWaitForWindowActive(&c));
    clica(c.dtInicio);
    // Typed into the masked field as 29/02/2025. 2025 is not a leap year, so the day is out of
    // range.
    QTest::keyClicks(c.dtInicio->edTexto, "29022025");
    m_g.limpa();
    QTest::keyClick(c.dtInicio->edTexto, Qt::Key_Return); // "Imprimir" is the default button
    // Lets the queued events from the default button run before the messages are read.
    QCoreApplication::processEvents();
    QCOMPARE(m_g.textos(),
             QStringList{QStringLiteral("Data inicial inválida: 29/02/2025. Em fevereiro de 2025 o "
                                        "dia vai de 01 a 28. Informe uma data existente no formato "
                                        "dd/mm/aaaa.")});
    QVERIFY(c.isVisible());
    QVERIFY(c.btImprimir->isEnabled());
    QVERIFY(c.dtInicio->edTexto->hasFocus());
    // Typed into the field that got the focus back. filtros() now returns this whole date.
    QTest::keyClicks(c.dtInicio->edTexto, "28022025");
    QCOMPARE(c.filtros().de, QDate(2025, 2, 28));
    QCOMPARE(c.filtros().ate, QDate::currentDate());
    // "Retornar" by mouse closes the window over a half-typed date, without a word.
    c.dtInicio->edTexto->selectAll();
    QTest::keyClicks(c.dtInicio->edTexto, "3");
    // A masked field shows unfilled places as underscores, so one digit leaves the date half
    // typed.
    QCOMPARE(c.dtInicio->edTexto->displayText(), QStringLiteral("3_/__/____"));
    m_g.limpa();
    // A person's click: the events queued by the press run before the release.
    QTest::mousePress(c.btRetornar, Qt::LeftButton);
    QCoreApplication::processEvents();
    QTest::mouseRelease(c.btRetornar, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(!c.isVisible());
    QCOMPARE(m_g.textos(), QStringList());

    TfFiltroPontos p;
    p.show();
    QVERIFY(QTest::qWaitForWindowActive(&p));
    clica(p.dtFim);
    // Reads as 00/13/2026. The message names only the month, which is checked first.
    QTest::keyClicks(p.dtFim->edTexto, "00132026");
    m_g.limpa();
    QTest::mouseClick(p.btImprimir, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(m_g.textos(),
             QStringList{QStringLiteral("Data final inválida: 00/13/2026. O mês vai de 01 a 12. "
                                        "Informe uma data existente no formato dd/mm/aaaa.")});
    QVERIFY(p.dtFim->edTexto->hasFocus());
    QVERIFY(p.btImprimir->isEnabled());
    // Esc closes the window with the date still wrong, without a word.
    m_g.limpa();
    // Esc closes the window from inside the date field, and no message about the bad date appears.
    QTest::keyClick(p.dtFim->edTexto, Qt::Key_Escape);
    QVERIFY(!p.isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(m_g.textos(), QStringList());
}

// Widget tests need the full QApplication.
QTEST_MAIN(TesteJanelasRelatorio)
#include "test_janelasrelatorio.moc"
