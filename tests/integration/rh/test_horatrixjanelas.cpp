// The integration window, the notes window driven as an operator would, and
// the kelvo-rep commands of the HR integration.
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "device/common/afd.h"
#include "horatrixteste.h"
#include "integration/rh/horatrixconexao.h"
#include "integration/rh/janelas/tfintegracao.h"
#include "integration/rh/janelas/tfnotasimportacao.h"
#include "testsupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QListView>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::teste;

namespace {

// An AFD of `n` punches of one active HR employee on company 1.
QByteArray afdDe(int n, const QString &cnpj = cnpjHoratrix1())
{
    // Builds `n` punches for the same PIS, one minute apart from 08:00. For example, afdDe(60)
    // gives 08:01 through 09:00.
    Afd afd;
    afd.cnpj = cnpj;
    const QDateTime inicio(QDate(2026, 11, 2), QTime(8, 0));
    for (int i = 1; i <= n; ++i)
        afd.registros << ponto(i, inicio.addSecs(60 * i), QLatin1Char('0') + pis::bruno());
    return afd.bytes();
}

} // namespace

class TestHoratrixJanelas : public QObject
{
    Q_OBJECT

    std::unique_ptr<PastaTeste> m_pasta;
    // Teardown order matters: m_dm is reset before the HR connections are closed and before m_hr
    // and m_banco go.
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TdmDados> m_dm;
    std::unique_ptr<HoratrixTeste> m_hr;
    // m_gravada records every message shown and supplies the queued answers to any questions
    // asked.
    InteracaoGravada m_gravada;
    // m_escopo is created once in initTestCase and lives for the whole run, so every test's
    // interaction goes to m_gravada.
    std::unique_ptr<InteracaoNoEscopo> m_escopo;

    // Rebuilds everything for one test. The data module, the HR connections, the HR copy and the
    // database are released in that order before new ones are made. Each test then starts on an
    // empty folder, a fresh program database and a fresh HR copy. On any failure it logs the error
    // and returns false, which the callers turn into a failed QVERIFY.
    bool prepara()
    {
        m_dm.reset();
        ConexoesHoratrix::fechaTudo();
        m_hr.reset();
        m_banco.reset();
        m_pasta = std::make_unique<PastaTeste>();
        m_banco = std::make_unique<BancoTeste>();
        QString erro;
        if (!criaBancoDoPrograma(*m_banco, &m_dm, &erro)) {
            qWarning() << erro;
            return false;
        }
        m_hr = std::make_unique<HoratrixTeste>();
        if (!m_hr->cria(&erro)) {
            qWarning() << erro;
            return false;
        }
        m_gravada.limpa();
        return true;
    }

    std::unique_ptr<ImportacaoAFD> analisa(const QByteArray &afd)
    {
        // Queues a single yes answer, so a question raised while the AFD is analysed is answered
        // without a user.
        m_gravada.respostas = {true};
        auto imp = AnalisaAFDIntegracao(grava(m_pasta->arquivo("afd.txt"), afd));
        if (imp) {
            TemposImportacao t;
            // Lines are processed seven at a time, so 60 punches take several passes before the
            // import concludes.
            t.linhasPorVez = 7;
            imp->defineTempos(t);
        }
        return imp;
    }

    // Writes an INI pointing at the test server and database, then runs the command-line binary
    // with its credentials and the given arguments. It returns stdout and stderr joined in
    // `saida`.
    int kelvoRep(const QStringList &args, QString *saida)
    {
        const Servidor s = servidor();
        ArquivoIni ini(m_pasta->arquivo("cli.INI"));
        ini.escreveTexto("BDADOS", "HostName", s.host);
        ini.escreveInteiro("BDADOS", "PORTA", s.porta);
        ini.escreveTexto("BDADOS", "Database", m_banco->nome());
        ini.escreveInteiro("BANCO", "qualbanco", 0);
        ini.escreveInteiro("INTEGRA", "NIVEL", 0);
        QProcess p;
        p.start(
            QStringLiteral(KELVO_BIN_DIR "/kelvo-rep"),
            QStringList{"--ini", m_pasta->arquivo("cli.INI"), "--user", s.usuario, "--password", s.senha} +
                args);
        // Waits up to 120 seconds for the process to end.
        p.waitForFinished(120000);
        *saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        // A crash becomes -1, so it can't be mistaken for the exit codes 0, 1 and 2 that the tests
        // expect.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private Q_SLOTS:
    void initTestCase() { m_escopo = std::make_unique<InteracaoNoEscopo>(&m_gravada); }
    void cleanupTestCase()
    {
        m_dm.reset();
        ConexoesHoratrix::fechaTudo();
        m_hr.reset();
        m_banco.reset();
        m_escopo.reset();
    }

    void janelaIntegracao()
    {
        PastaTeste pasta;
        // Stored values start as level 1 with EXIBIR off, so the checks below can tell read values
        // from defaults.
        ArquivoConfig().escreveInteiro("INTEGRA", "NIVEL", 1);
        ArquivoConfig().escreveBooleano("INTEGRA", "EXIBIR", false);
        {
            TfIntegracao j;
            QCOMPARE(j.windowTitle(), QStringLiteral("Integração com Horatrix RH"));
            QCOMPARE(j.nivel(), 1);
            QVERIFY(!j.cbExibir()->isChecked());
            j.findChild<QRadioButton *>("rbNivel0")->click();
            j.cbExibir()->setChecked(true);
            j.reject(); // Cancelar / Esc: nothing written
        }
        // After reject, the stored values are unchanged even though the controls were altered.
        QCOMPARE(ArquivoConfig().leInteiro("INTEGRA", "NIVEL", -1), 1);
        QCOMPARE(ArquivoConfig().leBooleano("INTEGRA", "EXIBIR", true), false);
        {
            TfIntegracao j;
            j.findChild<QRadioButton *>("rbNivel0")->click();
            j.cbExibir()->setChecked(true);
            j.show();
            QVERIFY(QTest::qWaitForWindowExposed(&j));
            QTest::keyClick(&j, Qt::Key_Return); // OK is the default button
            QCOMPARE(j.result(), int(QDialog::Accepted));
        }
        // Accepting writes both controls back: level 0 and EXIBIR on.
        QCOMPARE(ArquivoConfig().leInteiro("INTEGRA", "NIVEL", -1), 0);
        QCOMPARE(ArquivoConfig().leBooleano("INTEGRA", "EXIBIR", false), true);
        // Defaults: "Nunca integrar", shown at start-up.
        PastaTeste nova;
        TfIntegracao j;
        // With no stored values the window shows level 2 with the box checked.
        QCOMPARE(j.nivel(), 2);
        QVERIFY(j.cbExibir()->isChecked());
    }

    void janelaNotasImporta()
    {
        KELVO_EXIGE_SERVIDOR();
        QVERIFY(prepara());
        auto imp = analisa(afdDe(60));
        QVERIFY(imp && imp->importavel());
        TfNotasImportacao j(std::move(imp));
        j.show();
        QCOMPARE(j.windowTitle(), QStringLiteral("Importação de AFD"));
        QVERIFY(j.btImportar()->isEnabled());
        QCOMPARE(j.progresso()->maximum(), 62);
        const int antes = j.modelo()->rowCount();
        QCOMPARE(antes, j.importacao().notas().size());
        // The spy is attached before the click so the single conclusion signal can't be missed.
        QSignalSpy fim(&j.importacao(), &ImportacaoAFD::importacaoConcluida);
        j.btImportar()->click();
        QVERIFY(!j.btImportar()->isEnabled());
        QVERIFY(!j.btFechar()->isEnabled());
        // A second click on the disabled button must not start a second import.
        j.btImportar()->click(); // disabled: nothing
        // ImportaPontos is started through the import object's meta-object, leaving the event loop
        // free for the reject and the wait below.
        QMetaObject::invokeMethod(&j.importacao(), [&j] { j.importacao().ImportaPontos(); });
        j.reject(); // Esc while importing: the window stays
        QVERIFY(j.isVisible());
        // Waits up to 60 seconds and expects exactly one importacaoConcluida.
        QVERIFY(fim.wait(60000));
        QCOMPARE(fim.count(), 1);
        QVERIFY(j.btFechar()->isEnabled());
        QCOMPARE(m_gravada.ultima(), QStringLiteral("Arquivo importado!"));
        // All 60 generated punches must be in company 1's pontos table.
        QCOMPARE(valor(m_hr->empresa(1), "select count(*) from pontos").toInt(), 60);
        QCOMPARE(j.modelo()->rowCount(), j.importacao().notas().size());
        QVERIFY(j.modelo()->rowCount() > antes);
        QCOMPARE(j.progresso()->value(), j.progresso()->maximum());
        j.btFechar()->click();
        QVERIFY(!j.isVisible());
    }

    void janelaNotasNaoImportavel()
    {
        KELVO_EXIGE_SERVIDOR();
        QVERIFY(prepara());
        // Uses a CNPJ that matches no company, so the analysis marks the file as not importable.
        auto imp = analisa(afdDe(3, QStringLiteral("98765432000199")));
        QVERIFY(imp && !imp->importavel());
        TfNotasImportacao j(std::move(imp));
        QVERIFY(!j.btImportar()->isEnabled());
        // The first note is expected in bold 12-point type.
        const QModelIndex i = j.modelo()->index(0);
        QCOMPARE(i.data(Qt::FontRole).value<QFont>().pointSize(), 12);
        QVERIFY(i.data(Qt::FontRole).value<QFont>().bold());
        bool vermelho = false;
        // At least one note must be painted pure red.
        for (int r = 0; r < j.modelo()->rowCount(); ++r)
            vermelho = vermelho ||
                       j.modelo()->index(r).data(Qt::ForegroundRole).value<QColor>() == QColor(255, 0, 0);
        QVERIFY(vermelho);
    }

    void comandosKelvoRep()
    {
        KELVO_EXIGE_SERVIDOR();
        QVERIFY(prepara());
        QString saida;
        // The first hr-detect includes 5 collaborators, and a second run includes none.
        QCOMPARE(kelvoRep({"hr-detect"}, &saida), 0);
        QVERIFY2(saida.contains("Colaboradores incluídos: 5"), qPrintable(saida));
        QCOMPARE(kelvoRep({"hr-detect"}, &saida), 0);
        QVERIFY2(saida.contains("Colaboradores incluídos: 0"), qPrintable(saida));

        const QString afd = grava(m_pasta->arquivo("cli.txt"), afdDe(5));
        QCOMPARE(kelvoRep({"hr-import-afd", "--file", afd}, &saida), 0);
        QVERIFY2(saida.contains("Registros tipo 3: 5") && saida.contains("Arquivo importado!"),
                 qPrintable(saida));
        // Importing the same file again reports each of the 5 records as already existing and
        // leaves the count at 5.
        QCOMPARE(kelvoRep({"hr-import-afd", "--file", afd}, &saida), 0);
        QCOMPARE(saida.count("REGISTRO JÁ EXISTENTE NO HORATRIX"), 5);
        QCOMPARE(valor(m_hr->empresa(1), "select count(*) from pontos").toInt(), 5);

        // An unknown CNPJ ends the command with exit code 1.
        QCOMPARE(kelvoRep({"hr-import-afd", "--file",
                           grava(m_pasta->arquivo("x.txt"), afdDe(2, "98765432000199"))},
                          &saida),
                 1);
        QVERIFY(saida.contains("EMPRESA NÃO ENCONTRADA COM CNPJ: 98765432000199"));
        // Omitting --file gives exit code 2, while a file that doesn't exist gives 1.
        QCOMPARE(kelvoRep({"hr-import-afd"}, &saida), 2);
        QCOMPARE(kelvoRep({"hr-import-afd", "--file", m_pasta->arquivo("nada.txt")}, &saida), 1);
    }
};

// Generates main(), which creates the application and runs every private slot in declaration
// order.
QTEST_MAIN(TestHoratrixJanelas)
#include "test_horatrixjanelas.moc"
