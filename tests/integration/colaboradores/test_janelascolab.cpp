// The employee windows driven as an operator would, on the real test server
// and a simulated first-generation REP on a loopback socket.  With
// KELVO_CAPTURAS set to a folder, each step also leaves a picture there to look
// at (the README's pictures come from a real session instead).

#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "device/janela/janelacomunicacao.h"
#include "integration/colaboradores/codifica.h"
#include "integration/colaboradores/janelas/listamarcada.h"
#include "integration/colaboradores/janelas/tfenviarecebecolaborador.h"
#include "integration/colaboradores/janelas/tfmimportacolab.h"
#include "integration/colaboradores/janelas/tfmlayoutimportacao.h"
#include "simulador1.h"
#include "temposteste.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <memory>

using namespace kelvo;
using namespace kelvo::teste;

namespace {
// One serial serves as the simulator's serial, as codigocoletor in tbcoletor and tbcolabrep, and
// in the return-file header, so the windows match the device only while all these uses agree.
const QString kSerial = QStringLiteral("00004000000000101");

// Motor factory handed to each window: only the model "REP", the one the tbcoletor row in init
// declares, gets a MotorV1 with the fast test timings, parented to pai so Qt deletes it. Any other
// model yields nullptr.
MotorREP *motorRapido(const QString &modelo, QObject *pai)
{
    return modelo == QLatin1String("REP") ? new MotorV1(temposRapidosV1(), pai) : nullptr;
}

// Records, with each message, whether the window's waiting panel was showing.
class InteracaoComPainel : public InteracaoGravada
{
public:
    // Visibility is sampled before the base class records the message, so each recorded message
    // has one entry in painelVisivel giving the panel's state at that moment; a null or destroyed
    // panel counts as not visible.
    void mensagem(const QString &texto, Icone icone, const QString &titulo) override
    {
        painelVisivel << (painel && painel->isVisible());
        InteracaoGravada::mensagem(texto, icone, titulo);
    }
    // QPointer reads as null once the watched widget is destroyed, so a closed window never leaves
    // a dangling pointer here; init resets it so only tests that set it record anything
    // meaningful.
    QPointer<QWidget> painel;
    QList<bool> painelVisivel;
};

// Does nothing unless KELVO_CAPTURAS names a folder; mkpath creates it if needed, and
// processEvents flushes pending paints and layouts so the grab shows the widget's current state
// rather than a stale frame.
void captura(QWidget &w, const char *nome)
{
    const QString pasta = qEnvironmentVariable("KELVO_CAPTURAS");
    if (pasta.isEmpty())
        return;
    QDir().mkpath(pasta);
    QApplication::processEvents();
    w.grab().save(pasta + QLatin1Char('/') + QLatin1String(nome) + QStringLiteral(".png"));
}
} // namespace

class TestJanelasColab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void transferenciaEnviaEMarca();
    void selecaoEFiltros();
    void exportacao();
    void layoutEImportacao();
    void repSemEmpresa();
    void arquivosRemotos();

private:
    // The connection belongs to m_dm, so this is only usable between initTestCase and
    // cleanupTestCase.
    QSqlDatabase db() { return m_dm->ConexaoBD(); }
    // Every column except nome and idempresa is derived from the PIS: for "012000010379" matricula
    // is "0379", codigo "379" and proximidade 1000 + 79 = "1079". QVERIFY here returns only from
    // this helper, so the calling test carries on after a failed insert.
    void insere(const QString &nome, const QString &pis, const QString &demitido = "N")
    {
        QSqlQuery q(db());
        q.prepare(
            QStringLiteral("insert into tbcolaborador (matricula, codigo, nome, pis, idempresa, demitido, "
                           "proximidade) values (?, ?, ?, ?, ?, ?, ?)"));
        q.addBindValue(pis.right(4));
        q.addBindValue(pis.right(3));
        q.addBindValue(nome);
        q.addBindValue(pis);
        q.addBindValue(m_idempresa);
        q.addBindValue(demitido);
        q.addBindValue(QString::number(1000 + pis.right(2).toInt()));
        QVERIFY(q.exec());
    }
    // Column 4 holds each row's pending action ("Inclusão", "Edição", "Exclusão"); reading it in
    // row order lets a test compare the whole list in one QCOMPARE.
    QStringList acoes(const TfEnviaRecebeColaborador &w) const
    {
        QStringList r;
        for (int k = 0; k < w.lvFuncs->topLevelItemCount(); ++k)
            r << w.lvFuncs->topLevelItem(k)->text(4);
        return r;
    }

    // Created in this order in initTestCase and released in reverse in cleanupTestCase, since the
    // database lives in the folder and m_dm uses the database.
    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TdmDados> m_dm;
    // Declared before m_escopo, so member destruction tears down m_escopo first while m_g still
    // exists.
    InteracaoComPainel m_g;
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
    // Rebuilt in init for every test, so each test starts with an empty device state, empty
    // request log and a newly chosen port.
    std::unique_ptr<sim::SimuladorRep1> m_sim;
    // Id of the company inserted by init; insere and the window constructors use it.
    int m_idempresa = 0;
};

// The display name is set before any window is created, and the error text from
// criaBancoDoPrograma becomes the failure message if the schema cannot be built.
void TestJanelasColab::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    QApplication::setApplicationDisplayName(QStringLiteral("Configurador Kelvo"));
    m_pasta = std::make_unique<PastaTeste>();
    m_banco = std::make_unique<BancoTeste>(QStringLiteral("kelvo_jcolab"));
    QString erro;
    QVERIFY2(criaBancoDoPrograma(*m_banco, &m_dm, &erro), qPrintable(erro));
    m_escopo = std::make_unique<InteracaoNoEscopo>(&m_g);
}

// m_dm is checked because initTestCase can fail before it is assigned; it is disconnected before
// its bank and folder are released.
void TestJanelasColab::cleanupTestCase()
{
    m_escopo.reset();
    if (m_dm)
        m_dm->desconecta();
    m_dm.reset();
    m_banco.reset();
    m_pasta.reset();
}

// Each test starts with empty tables, a cleared message log and no answers queued. The simulator
// must be listening before its port is written into the tbcoletor row, and max(idempresa) is the
// company just inserted because the table was emptied a moment before.
void TestJanelasColab::init()
{
    for (const char *t :
         {"tbcolabrep", "tbcolaborador", "tbcoletor", "tbempresa", "tbimportacolab", "tbdepto"})
        executa(db(), QStringLiteral("delete from ") + QLatin1String(t));
    m_g.mensagens.clear();
    m_g.respostas.clear();
    m_g.painel = nullptr;
    m_g.painelVisivel.clear();
    m_sim = std::make_unique<sim::SimuladorRep1>();
    QVERIFY(m_sim->escutaTCP());
    m_sim->estado().serial = kSerial;
    executa(db(),
            QStringLiteral("insert into tbempresa (razaosocial, tipopessoafj, cpfcnpj) values ('Padaria Pão "
                           "Dourado Ltda', 'J', '11222333000181')"));
    m_idempresa = valor(db(), QStringLiteral("select max(idempresa) from tbempresa")).toInt();
    executa(db(), QStringLiteral(
                      "insert into tbcoletor (descricao, codigocoletor, modelocoletor, tipocomunicacao, ip, "
                      "portaip, idempresa) values ('REP da portaria', '%1', 'REP', 'T', '127.0.0.1', %2, %3)")
                      .arg(kSerial)
                      .arg(m_sim->portaTCP())
                      .arg(m_idempresa));
}

// Four employees are inserted but Daniel is dismissed and not on the REP, so the list starts with
// three rows, all "Inclusão".
void TestJanelasColab::transferenciaEnviaEMarca()
{
    insere(QStringLiteral("Ana Paula Souza"), QStringLiteral("012000010000"));
    insere(QStringLiteral("Bruno Henrique Lima"), QStringLiteral("012000010379"));
    insere(QStringLiteral("Carla Ferreira"), QStringLiteral("012000010743"));
    insere(QStringLiteral("Daniel Oliveira"), QStringLiteral("012000011111"),
           QStringLiteral("S")); // not listed
    TfEnviaRecebeColaborador w(m_idempresa, kSerial, QStringLiteral("REP: REP da portaria"), nullptr,
                               motorRapido);
    w.resize(1000, 560);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.lvFuncs->topLevelItemCount(), 3);
    QCOMPARE(w.lvFuncs->quantidadeMarcada(), 3); // every row checked on show
    QCOMPARE(w.lvFuncs->topLevelItem(0)->background(0).color(), ListaMarcada::corMarcada());
    QCOMPARE(acoes(w), QStringList(3, QStringLiteral("Inclusão")));
    QVERIFY(!w.actReceber->isEnabled());
    captura(w, "transferencia-inclusao");

    // "No" to the confirmation: nothing happens.
    m_g.respostas = {false};
    w.enviar();
    QVERIFY(!w.emConversa());
    QVERIFY(m_sim->pedidos().isEmpty());

    m_g.respostas = {true};
    // With row 2 unchecked, two employees go out: the progress maximum is 2, rows 0 and 1 get
    // image 2 and become "Edição", and row 2 keeps image 0 and "Inclusão".
    w.lvFuncs->defineMarcada(2, false);
    // While the device talks: the exchange window over the transfer window,
    // the waiting panel counting, and Esc refused by both.
    bool durante = false, aguarde = false, ficou = false, listaLegivel = false;
    int maximo = 0;
    // A zero timer runs from inside the event loop that keeps enviar from returning, so these
    // checks see the window mid-exchange; pressing Esc on the JanelaComunicacao there tests that
    // it refuses to close.
    QTimer::singleShot(0, &w, [&] {
        durante = w.emConversa();
        listaLegivel = w.lvFuncs->isEnabled() && !w.barra->isEnabled();
        aguarde = w.pnAguarde->isVisible();
        maximo = w.pbProgresso->maximum();
        if (auto *j = w.findChild<JanelaComunicacao *>(); j && j->isVisible()) {
            QTest::keyClick(j, Qt::Key_Escape);
            ficou = j->isVisible();
        }
    });
    w.enviar(); // returns when the exchange window has closed
    // Polls for up to 30 s in case the exchange finishes after enviar returns.
    QTRY_VERIFY_WITH_TIMEOUT(!w.emConversa(), 30000);
    QVERIFY(durante);
    QVERIFY(listaLegivel); // under the modal exchange window the list keeps its colours
    QVERIFY(aguarde);
    QCOMPARE(maximo, 2);
    QVERIFY(ficou);
    QVERIFY(w.isVisible());
    QVERIFY(!w.pnAguarde->isVisible());
    QCOMPARE(w.lvFuncs->imagem(0), 2);
    QCOMPARE(w.lvFuncs->imagem(1), 2);
    QCOMPARE(w.lvFuncs->imagem(2), 0);
    QCOMPARE(acoes(w),
             QStringList({QStringLiteral("Edição"), QStringLiteral("Edição"), QStringLiteral("Inclusão")}));
    QCOMPARE(m_g.ultima(), QStringLiteral("Envio concluído: 2 colaborador(es) enviado(s) ao REP."));
    captura(w, "transferencia-enviados");
    QCOMPARE(m_sim->estado().funcionarios.size(), 2);

    // Dismissed and sent: the exclusion.
    executa(db(), QStringLiteral("update tbcolaborador set demitido = 'S' where pis = '012000010000'"));
    w.preencheLista();
    QCOMPARE(acoes(w),
             QStringList({QStringLiteral("Exclusão"), QStringLiteral("Edição"), QStringLiteral("Inclusão")}));
    w.lvFuncs->desmarcaTodos();
    w.lvFuncs->defineMarcada(0, true);
    captura(w, "transferencia-exclusao");
    m_g.respostas = {true};
    w.enviar();
    QTRY_VERIFY_WITH_TIMEOUT(!w.emConversa(), 30000);
    QCOMPARE(w.lvFuncs->imagem(0), 2);
    QCOMPARE(m_sim->estado().funcionarios.size(), 1);

    // Ctrl+Shift+F2 enables "Receber"; the REP's list comes back as the roster.
    QTest::keyClick(w.lvFuncs, Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.actReceber->isEnabled());
    // An employee the database lacks is added directly on the device; the trailing ";" in the name
    // is expected to be gone from the row's name column later.
    m_sim->estado().funcionarios.append({QStringLiteral("000077"), QStringLiteral("00000077"),
                                         QStringLiteral("012000077777"), QStringLiteral("Zilda Monteiro;")});
    // After the device part, the panel counts the employees checked into the
    // roster while Esc leaves the window open.
    QStringList contagem;
    bool painel = true, ficouAberta = false;
    // The connection is made from inside receber's running loop, on the flow object of that run.
    // Each verificando(n, total) checks that the label, bar and disabled list follow the count,
    // and at n == 1 a later Esc tests that the window stays open and still talking.
    QTimer::singleShot(0, &w, [&] {
        connect(w.fluxo(), &FluxoColaboradores::verificando, &w, [&](int n, int total) {
            contagem << w.lbAguarde->text();
            painel = painel && w.pnAguarde->isVisible() && w.pbProgresso->maximum() == total &&
                     w.pbProgresso->value() == n && !w.lvFuncs->isEnabled();
            if (n == 1)
                QTimer::singleShot(0, &w, [&] {
                    QTest::keyClick(&w, Qt::Key_Escape);
                    ficouAberta = w.isVisible() && w.emConversa();
                });
        });
    });
    w.receber();
    QTRY_VERIFY_WITH_TIMEOUT(!w.emConversa(), 30000);
    // The device now holds Bruno and Zilda, hence exactly two steps, "1/2" and "2/2".
    QCOMPARE(contagem, QStringList({QStringLiteral("Verificando 1/2"), QStringLiteral("Verificando 2/2")}));
    QVERIFY(painel);
    QVERIFY(ficouAberta);
    QVERIFY(!w.pnAguarde->isVisible());
    QVERIFY2(w.fluxo()->resultado().sucesso,
             qPrintable(m_g.textos().join(" / ") + QStringLiteral(" | ") + w.fluxo()->resultado().retorno));
    // Rows are in name order: Ana, dismissed and no longer on the REP, drops out; Bruno and Zilda
    // are on the REP ("Edição") and Carla is not ("Inclusão").
    QCOMPARE(acoes(w),
             QStringList({QStringLiteral("Edição"), QStringLiteral("Inclusão"), QStringLiteral("Edição")}));
    QCOMPARE(w.lvFuncs->topLevelItem(2)->text(0), QStringLiteral("Zilda Monteiro"));
    captura(w, "transferencia-recebido");
    // Three confirmations, two closing words of the sends and one of the reception.
    QVERIFY2(m_g.mensagens.size() == 6, qPrintable(m_g.textos().join(" / ")));
    QCOMPARE(m_g.ultima(),
             QStringLiteral("Lista do REP recebida: 2 colaborador(es), 1 novo(s) no cadastro."));
    w.close();
}

// The PIS values run 012000010000 to 012000010005, so "Colaborador 1" (row 1) is the one the
// tbcolabrep row places on the REP; D'Ávila's quote and "%" exercise the name filter's handling of
// SQL-like characters.
void TestJanelasColab::selecaoEFiltros()
{
    for (int k = 0; k < 6; ++k)
        insere(QStringLiteral("Colaborador %1").arg(k), QStringLiteral("01200001000%1").arg(k));
    insere(QStringLiteral("D'Ávila 100%"), QStringLiteral("012000010099"));
    executa(db(), QStringLiteral("insert into tbcolabrep (pis, codigocoletor) values ('012000010001', '%1')")
                      .arg(kSerial));
    TfEnviaRecebeColaborador w(m_idempresa, kSerial, QStringLiteral("REP: REP da portaria"), nullptr,
                               motorRapido);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.lvFuncs->topLevelItemCount(), 7);
    QCOMPARE(w.lbContagem->text(), QStringLiteral("7 colaborador(es) na lista, 7 marcado(s)"));
    w.lvFuncs->desmarcaTodos();
    QCOMPARE(w.lbContagem->text(), QStringLiteral("7 colaborador(es) na lista, 0 marcado(s)"));
    // Nothing checked: Enviar says so without asking first, and talks to no device.
    w.enviar();
    QCOMPARE(m_g.mensagens.size(), 1);
    QVERIFY(!m_g.mensagens.first().pergunta);
    QCOMPARE(m_g.ultima(), QStringLiteral("Nenhum colaborador marcado para enviar."));
    QVERIFY(m_sim->pedidos().isEmpty());
    // Shift-click from row 1 to row 4 inverts the four.
    w.lvFuncs->clique(1, false);
    w.lvFuncs->clique(4, true);
    QCOMPARE(w.lvFuncs->linhasMarcadas(), QList<int>({1, 2, 3, 4}));
    QCOMPARE(w.lbContagem->text(), QStringLiteral("7 colaborador(es) na lista, 4 marcado(s)"));
    QCOMPARE(w.lvFuncs->topLevelItem(2)->background(0).color(), ListaMarcada::corMarcada());
    QCOMPARE(w.lvFuncs->topLevelItem(5)->background(0).color(), QColor(Qt::white));
    // Inverting {1, 2, 3, 4} among seven rows leaves {0, 5, 6}.
    w.lvFuncs->inverteSelecao();
    QCOMPARE(w.lvFuncs->linhasMarcadas(), QList<int>({0, 5, 6}));
    // The action menu: "Exclusão" on a row not on the REP stays "Inclusão";
    // on a row on the REP it becomes "Exclusão".
    w.lvFuncs->setCurrentItem(w.lvFuncs->topLevelItem(0));
    w.aplicaAcao(2, false);
    QCOMPARE(w.lvFuncs->topLevelItem(0)->text(4), QStringLiteral("Inclusão"));
    w.lvFuncs->setCurrentItem(w.lvFuncs->topLevelItem(1));
    w.aplicaAcao(2, false);
    QCOMPARE(w.lvFuncs->topLevelItem(1)->text(4), QStringLiteral("Exclusão"));
    // The name filter waits 500 ms after typing; a quote and "%" are plain text.
    QTest::keyClicks(w.edPesquisa, QStringLiteral("'Ávila 100%"));
    // The filter has not run yet right after typing; QTRY_COMPARE then polls until the delayed
    // refill leaves only D'Ávila.
    QCOMPARE(w.lvFuncs->topLevelItemCount(), 7);
    QTRY_COMPARE(w.lvFuncs->topLevelItemCount(), 1);
    QCOMPARE(w.lbContagem->text(), QStringLiteral("1 colaborador(es) na lista, 0 marcado(s)"));
    // The extra "x" matches nobody, and an empty list switches the label to its "Nenhum" wording.
    QTest::keyClicks(w.edPesquisa, QStringLiteral("x"));
    QTRY_COMPARE(w.lvFuncs->topLevelItemCount(), 0);
    QCOMPARE(w.lbContagem->text(), QStringLiteral("Nenhum colaborador na lista"));
    w.edPesquisa->clear();
    // Refilling directly after clearing avoids waiting for the delayed filter.
    w.preencheLista();
    QCOMPARE(w.lvFuncs->quantidadeMarcada(), 0); // later refills leave rows unchecked
    // The "Edição" box hides the employee already on the REP.
    w.ckEdicao->click();
    QCOMPARE(w.lvFuncs->topLevelItemCount(), 6);
    w.ckEdicao->click();
    // A department filter, cleared by Delete.
    executa(db(), QStringLiteral("insert into tbdepto (nomedepto) values ('Produção')"));
    const int depto = valor(db(), QStringLiteral("select max(iddepto) from tbdepto")).toInt();
    executa(db(),
            QStringLiteral("update tbcolaborador set iddepto = %1 where pis = '012000010003'").arg(depto));
    // Only Colaborador 3 is in the department, so the filter leaves one row, and Delete on the
    // field clears both the text and the filter.
    w.defineDepartamento(depto, QStringLiteral("Produção"));
    QCOMPARE(w.lvFuncs->topLevelItemCount(), 1);
    w.edDepartamento->setFocus();
    QTest::keyClick(w.edDepartamento, Qt::Key_Delete);
    QCOMPARE(w.lvFuncs->topLevelItemCount(), 7);
    QVERIFY(w.edDepartamento->text().isEmpty());
    w.close();
}

void TestJanelasColab::exportacao()
{
    insere(QStringLiteral("Ana Paula Souza"), QStringLiteral("012000010000"));
    insere(QStringLiteral("Bruno Henrique Lima"), QStringLiteral("012000010379"));
    // No company, serial or title: in export mode the window needs no device, and its actions and
    // filters are hidden.
    TfEnviaRecebeColaborador w(0, QString(), QString(), nullptr, motorRapido);
    w.defineModoExportacao(true);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.actEnviar->isVisible());
    QVERIFY(w.actExportar->isVisible());
    QVERIFY(!w.ckInclusao->isVisible());
    QVERIFY(!w.edPesquisa->isVisible()); // no name filter in the export
    QVERIFY(!w.sepArquivos->isVisible());
    QCOMPARE(w.lbContagem->text(), QStringLiteral("2 colaborador(es) na lista, 2 marcado(s)"));
    QCOMPARE(w.lvFuncs->headerItem()->text(4), QString());
    QCOMPARE(w.lvFuncs->quantidadeMarcada(), 2);
    captura(w, "exportacao");
    const QString arq = m_pasta->arquivo(QStringLiteral("exportados"));
    // exportar appends ".txt" to the name given and writes one CRLF-terminated line per checked
    // employee, two here; with none checked it refuses with a message.
    w.exportar(arq);
    QCOMPARE(m_g.ultima(), QStringLiteral("Colaboradores exportados com sucesso !!"));
    QCOMPARE(lido(arq + QStringLiteral(".txt")).count("\r\n"), 2);
    w.lvFuncs->desmarcaTodos();
    w.exportar(arq);
    QCOMPARE(m_g.ultima(), QStringLiteral("Selecione ao menos um colaborador !!"));
    w.close();
}

// Each dialog lives in its own block, so it is destroyed before the database is inspected.
void TestJanelasColab::layoutEImportacao()
{
    {
        TFmLayoutImportacao l;
        QVERIFY(l.carregado());
        QCOMPARE(l.PosPIS->value(), 1); // a new row starts with every value 1
        // Layout: name in columns 1 to 40, matricula 41 to 48, PIS 49 to 60 and iButton 61 to 66,
        // so each data line below is 40 + 8 + 12 + 6 = 66 characters.
        l.PosNome->setValue(1);
        l.QtdNome->setValue(40);
        l.PosMatricula->setValue(41);
        l.QtdMatricula->setValue(8);
        l.PosPIS->setValue(49);
        l.QtdPIS->setValue(12);
        l.PosIButton->setValue(61);
        l.QtdIbutton->setValue(6);
        l.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l));
        captura(l, "layout-importacao");
        QVERIFY(l.grava());
    }
    QCOMPARE(valor(db(), QStringLiteral("select count(*) from tbimportacolab")).toInt(), 1);
    QCOMPARE(valor(db(), QStringLiteral("select PosPIS from tbimportacolab")).toInt(), 49);
    {
        // A second dialog loads the stored row instead of a new one, so the count stays 1 after
        // saving.
        TFmLayoutImportacao l; // edits the same row
        QCOMPARE(l.PosPIS->value(), 49);
        l.QtdPIS->setValue(11);
        QTest::keyClick(&l, Qt::Key_Return); // Enter saves as "OK" does
        QVERIFY(!l.isVisible());
    }
    QCOMPARE(valor(db(), QStringLiteral("select count(*) from tbimportacolab")).toInt(), 1);
    QCOMPARE(valor(db(), QStringLiteral("select QtdPIS from tbimportacolab")).toInt(), 11);
    // Puts the PIS width back to 12 so the file's PIS fields, such as "012000010000" at columns 49
    // to 60, are read whole.
    executa(db(), QStringLiteral("update tbimportacolab set QtdPIS = 12"));
    const QString arq = m_pasta->arquivo(QStringLiteral("colaboradores.txt"));
    {
        QFile f(arq);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Ana Paula Souza                         00001000012000010000001000\r\n");
        f.write("\r\n");
        // The name is written as a Latin-1 byte, and the row is expected to read back as "João
        // Victor Ribeiro".
        f.write("Jo\xE3o Victor Ribeiro                     00001009012000013331010000\r\n");
    }
    // Ana is made to exist already so her line is refused; the blank line is refused too, leaving
    // only João imported (image 2) and tbcolaborador with two rows.
    insere(QStringLiteral("Ana Paula Souza"), QStringLiteral("012000010000"));
    TFmImportaColab w(m_idempresa);
    w.resize(1000, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.lbSituacao->text().contains(QStringLiteral("Padaria Pão Dourado Ltda")));
    w.abrirArquivo(arq);
    // The blank line still gets its own row, so three lines give three rows.
    QCOMPARE(w.lvFuncs->topLevelItemCount(), 3);
    QVERIFY2(w.lbSituacao->text().contains(QStringLiteral("3 linha(s) em colaboradores.txt")),
             qPrintable(w.lbSituacao->text()));
    QCOMPARE(w.lvFuncs->topLevelItem(2)->text(0).trimmed(), QStringLiteral("João Victor Ribeiro"));
    w.lvFuncs->selecionaTodos();
    w.importar();
    QCOMPARE(m_g.ultima(), QStringLiteral("Colaboradores Importados !!"));
    QCOMPARE(w.lvFuncs->imagem(0), 3);
    QCOMPARE(w.lvFuncs->topLevelItem(0)->text(4), QStringLiteral("Já existente no cadastro!"));
    QCOMPARE(w.lvFuncs->imagem(1), 3);
    QCOMPARE(w.lvFuncs->imagem(2), 2);
    QVERIFY2(w.lbSituacao->text().contains(
                 QStringLiteral("1 colaborador(es) importado(s), 2 linha(s) recusada(s)")),
             qPrintable(w.lbSituacao->text()));
    captura(w, "importacao");
    QCOMPARE(valor(db(), QStringLiteral("select count(*) from tbcolaborador")).toInt(), 2);
}

// A collector with company 0 must stop abreEnviaRecebeColaborador with an informational message
// before any window or device traffic.
void TestJanelasColab::repSemEmpresa()
{
    executa(db(), QStringLiteral("update tbcoletor set idempresa = 0"));
    const int id = valor(db(), QStringLiteral("select max(idcoletor) from tbcoletor")).toInt();
    abreEnviaRecebeColaborador(nullptr, id); // returns at once: no window opens
    QCOMPARE(m_g.ultima(), QStringLiteral("Receba a empresa deste coletor, antes de continuar"));
    QCOMPARE(m_g.mensagens.last().icone, Icone::Informacao);
    QVERIFY(m_sim->pedidos().isEmpty());
}

// Pointing painel at the waiting panel makes every message record whether the panel was still up;
// the final check expects all three not visible.
void TestJanelasColab::arquivosRemotos()
{
    insere(QStringLiteral("Ana Paula Souza"), QStringLiteral("012000010000"));
    insere(QStringLiteral("Bruno Henrique Lima"), QStringLiteral("012000010379"));
    TfEnviaRecebeColaborador w(m_idempresa, kSerial, QStringLiteral("REP: REP da portaria"), nullptr,
                               motorRapido);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    m_g.painel = w.pnAguarde;
    // Each closing word comes after the waiting panel is gone.
    const QString envio = m_pasta->arquivo(QStringLiteral("portaria"));
    // enviarArquivo appends ".envkelvo" to the name given.
    w.enviarArquivo(envio);
    QCOMPARE(m_g.ultima(), QStringLiteral("Arquivo gerado com sucesso!"));
    QVERIFY(QFile::exists(envio + QStringLiteral(".envkelvo")));
    // A send file is no return file: nothing changes.
    w.receberArquivo(envio + QStringLiteral(".envkelvo"));
    QCOMPARE(m_g.ultima(), QStringLiteral("Arquivo não contém informações válidas!"));
    QCOMPARE(acoes(w), QStringList(2, QStringLiteral("Inclusão")));
    // The remote side included Bruno: his row becomes an edit.
    const QString retorno = m_pasta->arquivo(QStringLiteral("portaria.retkelvo"));
    {
        QFile f(retorno);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Codifica(QStringLiteral("RETORNO NUMEROREP: ") + kSerial).toLatin1() + "\r\n");
        f.write(Codifica(QStringLiteral("379@@@@@@@@1079@@@@@@@@012000010379@@@@@@@@Bruno Henrique "
                                        "Lima@@@@@@@@0"))
                    .toLatin1() +
                "\r\n");
    }
    w.receberArquivo(retorno);
    QCOMPARE(m_g.ultima(), QStringLiteral("Arquivo importado com sucesso!"));
    // Only Bruno is in the return file, so only his row becomes "Edição"; Ana stays "Inclusão".
    QCOMPARE(acoes(w), QStringList({QStringLiteral("Inclusão"), QStringLiteral("Edição")}));
    QCOMPARE(m_g.painelVisivel, QList<bool>({false, false, false}));
    QVERIFY(!w.pnAguarde->isVisible());
    w.close();
}

// The moc include is needed because a Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestJanelasColab)
#include "test_janelascolab.moc"
