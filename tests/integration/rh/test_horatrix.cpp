// HR-product integration against real Horatrix RH databases on the test
// server: connections, start-up detection and employee import, AFD analysis
// notes and punch import.
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/regrascolaborador.h"
#include "data/sistema.h"
#include "device/common/afd.h"
#include "horatrixteste.h"
#include "integration/rh/horatrixafd.h"
#include "integration/rh/horatrixconexao.h"
#include "integration/rh/horatrixdetecta.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::teste;

namespace {

// Gives the note texts in the order the analysis produced them, dropping colour and style.
QStringList textos(const ImportacaoAFD &imp)
{
    QStringList r;
    for (const NotaImportacao &n : imp.notas())
        r << n.texto;
    return r;
}

// A note matches only when text, colour, bold and size are all equal.
bool temNota(const ImportacaoAFD &imp, const QString &texto, CorNota cor, bool negrito, int tamanho)
{
    for (const NotaImportacao &n : imp.notas())
        if (n.texto == texto && n.cor == cor && n.negrito == negrito && n.tamanho == tamanho)
            return true;
    return false;
}

// Short waits and three lines per batch, so a ten-record file runs through several batches
// quickly.
TemposImportacao temposCurtos()
{
    TemposImportacao t;
    t.esperaConsultaMs = 20;
    t.esperaInsercaoMs = 10;
    t.linhasPorVez = 3;
    return t;
}

// Runs the import to its end (the test's own loop stands for the window's).
bool importa(ImportacaoAFD &imp)
{
    // The spy exists before the start, so a completion signal emitted inside ImportaPontos is
    // still counted.
    QSignalSpy fim(&imp, &ImportacaoAFD::importacaoConcluida);
    if (!imp.ImportaPontos())
        return false;
    // count() > 0 covers a completion already signalled; otherwise it waits up to 60 seconds. It
    // returns false when the start is refused or the wait times out.
    return fim.count() > 0 || fim.wait(60000);
}

} // namespace

// Stops the test function when the databases could not be made (or the
// server is missing and the test was skipped).
#define PREPARA(...)                                                                                         \
    do {                                                                                                     \
        preparaBancos(__VA_ARGS__);                                                                          \
        if (QTest::currentTestFailed() || !m_dm)                                                             \
            return;                                                                                          \
    } while (0)

// Each test function rebuilds both databases through PREPARA. Messages and questions are recorded
// and answered by m_gravada.
class TestHoratrix : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TdmDados> m_dm;
    std::unique_ptr<HoratrixTeste> m_hr;
    // Holds the recorded messages and the scripted answers. m_escopo puts it in place for the
    // whole test case.
    InteracaoGravada m_gravada;
    std::unique_ptr<InteracaoNoEscopo> m_escopo;

    QSqlDatabase proprio() { return m_dm->ConexaoBD(); }
    QString pastaArquivo(const QString &n) { return m_pasta->arquivo(n); }

    // A fresh program database and HR databases for each test.
    void preparaBancos(bool comHoratrix = true, bool comDados = true)
    {
        // Program connection and HR connections close before m_hr's destructor drops the HR
        // databases, then the program database goes.
        m_dm.reset();
        ConexoesHoratrix::fechaTudo();
        m_hr.reset();
        m_banco.reset();
        // Comes after the resets, so a skipped test leaves m_dm null, which PREPARA checks before
        // going on.
        KELVO_EXIGE_SERVIDOR();
        m_pasta = std::make_unique<PastaTeste>();
        m_banco = std::make_unique<BancoTeste>();
        QString erro;
        QVERIFY2(criaBancoDoPrograma(*m_banco, &m_dm, &erro), qPrintable(erro));
        m_hr = std::make_unique<HoratrixTeste>();
        // Without comHoratrix, the HR databases stay absent because HoratrixTeste's constructor
        // already dropped them.
        if (comHoratrix) {
            QVERIFY2(comDados ? m_hr->cria(&erro) : m_hr->criaVazio(&erro), qPrintable(erro));
        }
        // Clears previous messages and scripted answers so each test sees only its own.
        m_gravada.limpa();
        m_gravada.respostas.clear();
        m_gravada.respostaPadrao = false;
    }

    void defineNivel(int nivel, bool exibir = false)
    {
        // Writes the INTEGRA settings that the level cases vary: NIVEL and EXIBIR.
        ArquivoConfig().escreveInteiro(QStringLiteral("INTEGRA"), QStringLiteral("NIVEL"), nivel);
        ArquivoConfig().escreveBooleano(QStringLiteral("INTEGRA"), QStringLiteral("EXIBIR"), exibir);
    }

    ResultadoDeteccao detecta(int *janelas = nullptr)
    {
        // marca lives for the whole detection call.
        MarcaColaboradorNoEscopo marca(*m_dm);
        // The callback counts windows shown; with a null janelas nothing is counted.
        return DetectaIntegracao([janelas] {
            if (janelas)
                ++*janelas;
        });
    }

    // Company 1 known locally by its 14 digits.
    void criaEmpresaLocal()
    {
        // The CNPJ is stored as 14 plain digits with an empty CEI, so company 1 should match by
        // document.
        executa(proprio(), QStringLiteral("insert into tbempresa (razaosocial, tipopessoafj, cpfcnpj, cei, "
                                          "localtrabalho) values ('Padaria Pão Dourado Ltda', 'J', '%1', '', "
                                          "'Rua das Flores, 100')")
                               .arg(cnpjHoratrix1()));
    }

    // The analysis with the question answered Yes.
    std::unique_ptr<ImportacaoAFD> analisa(const QString &arquivo)
    {
        // Scripts one Yes for the analysis question.
        m_gravada.respostas = {true};
        auto imp = AnalisaAFDIntegracao(arquivo);
        // Timings are set only when the analysis returned an object; it returns null for a missing
        // file or database.
        if (imp)
            imp->defineTempos(temposCurtos());
        return imp;
    }

private Q_SLOTS:
    // The recording interaction is installed once for the whole test case and removed last in
    // cleanupTestCase.
    void initTestCase() { m_escopo = std::make_unique<InteracaoNoEscopo>(&m_gravada); }
    void cleanupTestCase()
    {
        // Same teardown order as preparaBancos.
        m_dm.reset();
        ConexoesHoratrix::fechaTudo();
        m_hr.reset();
        m_banco.reset();
        m_escopo.reset();
    }

    void conexoesEDocumentos()
    {
        // Codes are zero-padded to at least three digits; 1234 keeps its four.
        QCOMPARE(codigoEmpresaHoratrix(1), QStringLiteral("001"));
        QCOMPARE(codigoEmpresaHoratrix(25), QStringLiteral("025"));
        QCOMPARE(bancoEmpresaHoratrix(1234), QStringLiteral("emp1234"));
        ParametrosConexao p;
        p.dialeto = Dialeto::SQLServer;
        p.host = QStringLiteral("srv");
        p.database =
            QStringLiteral("Provider=SQLNCLI.1;Persist Security Info=True;Initial Catalog=kelvo;Data "
                           "Source=srvsql\\RH;adLockOptimistic");
        // For an ADO string the provider SQLNCLI.1 becomes SQLOLEDB.1 and Initial Catalog becomes
        // the HR database. The other keys, including Data Source, are kept.
        const ParametrosConexao hr = parametrosHoratrix(p, QStringLiteral("emp025"));
        QCOMPARE(hr.database, QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;Initial "
                                             "Catalog=emp025;Data Source=srvsql\\RH;adLockOptimistic"));
        QVERIFY(
            conexaoOdbcDeAdo(hr.database, QStringLiteral("u"), QStringLiteral("s"), QStringLiteral("FreeTDS"))
                .contains(QStringLiteral("DATABASE=emp025")));
        // For MySQL the database field is simply replaced by the HR database name.
        p.dialeto = Dialeto::MySQL;
        p.database = QStringLiteral("kelvo");
        QCOMPARE(parametrosHoratrix(p, QStringLiteral("horatrixport")).database,
                 QStringLiteral("horatrixport"));
        // Documents keep their letters (alphanumeric CNPJ) and lose punctuation.
        QCOMPARE(DocumentoComZeros(QStringLiteral("12.ABC.345/01de-35"), 14),
                 QStringLiteral("12ABC34501DE35"));
        // After punctuation is removed, 12 characters remain and are left-padded to 14:
        // "00345678000195".
        QCOMPARE(DocumentoComZeros(QStringLiteral("345.678/0001-95"), 14), QStringLiteral("00345678000195"));
    }

    void deteccaoImportaEmpresasEColaboradores()
    {
        PREPARA();
        criaEmpresaLocal();
        // Level 0 with exibir on: integrate without asking, and show the result window.
        defineNivel(0, true);
        int janelas = 0;
        const ResultadoDeteccao r = detecta(&janelas);
        // One window and no question, since level 0 never asks.
        QCOMPARE(janelas, 1);
        QVERIFY(r.integrou);
        QVERIFY2(r.falhas.isEmpty(), qPrintable(r.falhas.join('\n')));
        // One company matched, companies 2 and 7 created, and one of them (7) has no database to
        // read employees from.
        QCOMPARE(r.empresasEncontradas, 1);
        QCOMPARE(r.empresasNovas, 2);
        QCOMPARE(r.empresasSemBanco, 1);

        // Matched by 14 digits: no second company with that CNPJ.
        QCOMPARE(
            valor(proprio(),
                  QStringLiteral("select count(*) from tbempresa where cpfcnpj = '%1'").arg(cnpjHoratrix1()))
                .toInt(),
            1);
        // The punctuated document keeps its last 14 characters: a new company.
        QSqlQuery q(proprio());
        // "12.345.678/0001-95" keeps its last 14 characters "45.678/0001-95". Its digits
        // "45678000195" are padded to "00045678000195".
        QVERIFY(q.exec("select razaosocial, tipopessoafj, cpfcnpj, cei, localtrabalho from tbempresa where "
                       "cpfcnpj = '00045678000195'"));
        QVERIFY(q.next());
        // Companies created from Horatrix get placeholder texts for the name and the workplace.
        QCOMPARE(q.value(0).toString(), QStringLiteral("Favor informar o nome da empresa"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("J"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("123456789012"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("Favor informar o local de trabalho"));

        // Id of company 1, to check that Ana's row belongs to it.
        const int id1 =
            valor(proprio(),
                  QStringLiteral("select idempresa from tbempresa where cpfcnpj = '%1'").arg(cnpjHoratrix1()))
                .toInt();
        QSqlQuery c(proprio());
        QVERIFY(c.exec("select pis, matricula, nome, codigo, idempresa from tbcolaborador order by pis"));
        QMap<QString, QStringList> colab;
        while (c.next())
            colab[c.value(0).toString()] = {c.value(1).toString(), c.value(2).toString(),
                                            c.value(3).toString(), c.value(4).toString()};
        // Active, not dismissed, PIS not zero; punctuated PIS padded to 12 digits.
        QCOMPARE(colab.keys(), (QStringList{"010000000016", "012345678900", "014000000043", "015000000050",
                                            "016000000066"}));
        // des_docto '1000' becomes the 8-digit matricula "00001000", and memoria "000101" becomes
        // the codigo.
        QCOMPARE(colab["012345678900"],
                 (QStringList{"00001000", "Ana Paula Souza", "000101", QString::number(id1)}));
        // Two active registrations of one person: one employee, the latest registration.
        QCOMPARE(colab["014000000043"].at(0), QStringLiteral("00002004"));
        // Long values cut to the columns.
        QCOMPARE(colab["015000000050"].at(1).size(), 50);
        // memoria "12345678" is cut to its first six characters.
        QCOMPARE(colab["015000000050"].at(2), QStringLiteral("123456"));
        // Without failures no log file is written.
        QVERIFY(!QFile::exists(pastaArquivo("logintegra.txt")));

        // A second start-up adds nobody twice and no company again.
        const ResultadoDeteccao r2 = detecta();
        QCOMPARE(r2.empresasNovas, 0);
        // Three found now, because the first run created companies 2 and 7.
        QCOMPARE(r2.empresasEncontradas, 3);
        QCOMPARE(r2.colaboradoresAdicionados, 0);
        QCOMPARE(valor(proprio(), "select count(*) from tbcolaborador").toInt(), 5);
        QCOMPARE(valor(proprio(), "select count(*) from tbempresa").toInt(), 3);
    }

    void deteccaoPorNivel_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::addColumn<bool>("exibir");
        QTest::addColumn<QList<bool>>("respostas");
        QTest::addColumn<int>("janelas");
        QTest::addColumn<bool>("perguntou");
        QTest::addColumn<bool>("integrou");
        // Level 2 only shows a window when exibir is on, without integrating; level 1 asks first;
        // level 0 integrates silently.
        QTest::newRow("nunca") << 2 << true << QList<bool>{} << 1 << false << false;
        QTest::newRow("pergunta, não") << 1 << false << QList<bool>{false} << 0 << true << false;
        QTest::newRow("pergunta, sim") << 1 << false << QList<bool>{true} << 0 << true << true;
        QTest::newRow("sempre, sem janela") << 0 << false << QList<bool>{} << 0 << false << true;
    }
    void deteccaoPorNivel()
    {
        QFETCH(int, nivel);
        QFETCH(bool, exibir);
        QFETCH(QList<bool>, respostas);
        QFETCH(int, janelas);
        QFETCH(bool, perguntou);
        QFETCH(bool, integrou);
        PREPARA();
        defineNivel(nivel, exibir);
        // One scripted answer per expected question; the rows with no question pass none.
        m_gravada.respostas = respostas;
        int vistas = 0;
        const ResultadoDeteccao r = detecta(&vistas);
        QCOMPARE(vistas, janelas);
        QCOMPARE(r.integrou, integrou);
        bool pergunta = false;
        // Counts only a question with exactly this text, not any message.
        for (const auto &m : m_gravada.mensagens)
            pergunta =
                pergunta || (m.pergunta && m.texto == QStringLiteral("Banco de dados do Horatrix RH foi "
                                                                     "encontrado. Deseja importar "
                                                                     "colaboradores do Horatrix?"));
        QCOMPARE(pergunta, perguntou);
        // Integration is judged by whether any employee was written.
        QCOMPARE(valor(proprio(), "select count(*) from tbcolaborador").toInt() > 0, integrou);
    }

    void deteccaoComFalhas()
    {
        // No HR database: nothing shown, nothing written.
        PREPARA(false);
        defineNivel(0, true);
        int janelas = 0;
        ResultadoDeteccao r = detecta(&janelas);
        // Without HR databases nothing is found, and not even the window is shown.
        QVERIFY(!r.encontrado);
        QCOMPARE(janelas, 0);
        QVERIFY(m_gravada.mensagens.isEmpty());

        // The company list is missing: its message, the program's data untouched.
        PREPARA();
        defineNivel(0);
        // With the company list gone, detection stops before writing any company.
        executa(m_hr->principal(), "drop table controleempresa");
        r = detecta();
        QVERIFY(!r.integrou);
        QVERIFY2(
            m_gravada.ultima().startsWith(QStringLiteral("Não foi possível abrir o cadastro de empresas do "
                                                         "Horatrix. Favor entrar em contato com o suporte "
                                                         "técnico. Mensagem")),
            qPrintable(m_gravada.ultima()));
        QCOMPARE(valor(proprio(), "select count(*) from tbempresa").toInt(), 0);

        // A company database without the employee columns: logintegra.txt,
        // and the next company still comes in.
        PREPARA();
        defineNivel(0);
        // Dropping memoria makes the employee query fail for company 1 only.
        executa(m_hr->empresa(1), "alter table arquivo drop column memoria");
        r = detecta();
        // Exactly one failure: company 1's. Company 2 is unaffected.
        QCOMPARE(r.falhas.size(), 1);
        const QString log = QString::fromLatin1(lido(pastaArquivo("logintegra.txt")));
        // Each log line starts with a dd/MM/yyyy HH:mm:ss stamp and carries the server's message,
        // which names the missing column.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d - Falha ao integrar "
                                    "com Horatrix\\. Mensagem: .*memoria"))
                     .match(log)
                     .hasMatch(),
                 qPrintable(log));
        // Gabriela, of company 2, is still imported after company 1 failed.
        QCOMPARE(valor(proprio(), "select count(*) from tbcolaborador where pis = '016000000066'").toInt(),
                 1);
    }

    void analise_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("importavel");
        QTest::addColumn<QStringList>("esperadas");
        // Each row gives a case name, whether the file stays importable and note texts that must
        // appear.
        QTest::newRow("completo") << "completo" << true
                                  << QStringList{"Registros tipo 2: 0", "Registros tipo 3: 2",
                                                 "Registros tipo 5: 1",
                                                 "ATUALIZAÇÃO DOS DADOS DO COLABORADOR", "Ação: INCLUSÃO"};
        QTest::newRow("sem trailer") << "semtrailer" << false
                                     << QStringList{"DIVERGÊNCIA NO ARQUIVO AFD",
                                                    "Não consta trailer no arquivo. "};
        QTest::newRow("contagem divergente")
            << "contagem" << false
            << QStringList{"DIVERGÊNCIA entre número de registros tipo 3",
                           "Quantidade informada no AFD: 000000005", "Quantidade de registros calculados: 2"};
        QTest::newRow("sem cabeçalho")
            << "semcabecalho" << false << QStringList{"Não consta o cabeçalho no arquivo. "};
        QTest::newRow("CNPJ desconhecido")
            << "cnpj" << false
            << QStringList{
                   "EMPRESA NÃO ENCONTRADA COM CNPJ: 98765432000199",
                   "Não será possível importar o AFD, pois o não existe empresa cadastrada no Horatrix com o "
                   "CNPJ cadastrado no REP."};
        QTest::newRow("sem pontos") << "sempontos" << false
                                    << QStringList{"Não consta registros de ponto no arquivo. "};
        // An invalid line and a CEI divergence are reported but still allow the import.
        QTest::newRow("linha inválida") << "invalida" << true
                                        << QStringList{"CONTEÚDO INVÁLIDO", "Linha 3 com conteúdo inválido.",
                                                       "Conteúdo da linha: 00000000X lixo"};
        QTest::newRow("CEI divergente")
            << "cei" << true
            << QStringList{"DIVERGÊNCIA entre CEI", "CEI cadastrado no REP: 111111111111",
                           "CEI cadastrado no Horatrix: "};
    }
    void analise()
    {
        QFETCH(QString, caso);
        QFETCH(bool, importavel);
        QFETCH(QStringList, esperadas);
        PREPARA();
        Afd afd;
        const QDateTime t(QDate(2026, 11, 2), QTime(8, 0));
        // Two punches of Bruno and Ana; the 11-digit PIS gets a leading "0" to fill 12 digits.
        afd.registros << ponto(1, t, "0" + pis::bruno()) << ponto(2, t.addSecs(3600), "0" + pis::ana());
        // This record has '5' at index 9, so Afd::bytes counts it as type 5: the "Registros tipo
        // 5: 1" note.
        afd.registros << QStringLiteral("000000003512112026") + QStringLiteral("0800") +
                             QStringLiteral("I ") + pis::bruno() +
                             QStringLiteral("Bruno Henrique Lima").leftJustified(52);
        // Each case changes exactly one thing in an otherwise complete file.
        if (caso == "semtrailer")
            afd.trailer = false;
        else if (caso == "contagem")
            afd.tipo3Informado = 5;
        else if (caso == "semcabecalho")
            afd.cabecalho = false;
        else if (caso == "cnpj")
            afd.cnpj = "98765432000199";
        else if (caso == "sempontos")
            afd.registros = afd.registros.mid(2);
        else if (caso == "invalida")
            afd.registros.insert(1, "00000000X lixo");
        else if (caso == "cei")
            afd.cei = "111111111111";
        auto imp = analisa(grava(pastaArquivo("afd.txt"), afd.bytes()));
        QVERIFY(imp);
        QCOMPARE(imp->importavel(), importavel);
        const QStringList t2 = textos(*imp);
        for (const QString &e : esperadas)
            QVERIFY2(t2.contains(e), qPrintable(e + " // " + t2.join(" | ")));
        // Every analysis opens with the file name as a black bold heading of size 12.
        QVERIFY(temNota(*imp, "Arquivo AFD: " + pastaArquivo("afd.txt"), CorNota::Preto, true, 12));
        if (caso == "semtrailer")
            QVERIFY(temNota(*imp, "DIVERGÊNCIA NO ARQUIVO AFD", CorNota::Vermelho, true, 12));
        if (caso == "completo") {
            QVERIFY(temNota(*imp, "Registros tipo 3: 2", CorNota::Verde, false, 10));
            QVERIFY(temNota(*imp, "ATUALIZAÇÃO DOS DADOS DO COLABORADOR", CorNota::Azul, true, 10));
            // Company 1 is found by the AFD's CNPJ, and emp001 becomes the current company
            // database.
            QCOMPARE(imp->empresa().codigoempresa, 1);
            QCOMPARE(ConexoesHoratrix::bancoEmpresaAtual(), QStringLiteral("emp001"));
        }
        // ImportaPontos starts only when the analysis judged the file importable.
        QCOMPARE(imp->ImportaPontos(), importavel);
    }

    void analiseSemBanco()
    {
        PREPARA(false);
        Afd afd;
        afd.registros << ponto(1, QDateTime(QDate(2026, 11, 2), QTime(8, 0)), "0" + pis::bruno());
        // Without an HR database the analysis returns null without any message.
        QVERIFY(!analisa(grava(pastaArquivo("afd.txt"), afd.bytes())));
        QVERIFY(m_gravada.mensagens.isEmpty());
        // No file: nothing either.
        QVERIFY(!analisa(pastaArquivo("nao-existe.txt")));
        // The main HR database without its company list.
        PREPARA();
        executa(m_hr->principal(), "drop table controleempresa");
        // With the database present but its company list dropped, it returns null with its own
        // message.
        QVERIFY(!analisa(grava(pastaArquivo("afd.txt"), afd.bytes())));
        QCOMPARE(m_gravada.ultima(),
                 QStringLiteral("Banco de dados existe, mas não foi encontrado o cadastro de empresas"));
    }

    void importacao()
    {
        PREPARA();
        const QDate dia(2026, 11, 2); // a Monday
        Afd afd;
        int nsr = 0;
        // Ana's PIS is stored punctuated in the HR database, and the import must still find her.
        afd.registros << ponto(++nsr, QDateTime(dia, QTime(8, 1)), "0" + pis::ana()) // punctuated in the HR
                      << ponto(++nsr, QDateTime(dia, QTime(8, 2)), "0" + pis::bruno())
                      << ponto(++nsr, QDateTime(dia, QTime(7, 35)), "0" + pis::eduarda())  // day shift: 1004
                      << ponto(++nsr, QDateTime(dia, QTime(22, 15)), "0" + pis::eduarda()) // evening: 2004
                      << ponto(++nsr, QDateTime(dia, QTime(3, 0)), "0" + pis::eduarda())   // no shift
                      << ponto(++nsr, QDateTime(dia, QTime(8, 5)), "0" + pis::desconhecido())
                      << ponto(++nsr, QDateTime(dia, QTime(8, 6)), "0" + pis::daniel())
                      << ponto(++nsr, QDateTime(dia, QTime(8, 7)), "0" + pis::carla()) // dismissed before
                      // A hostile PIS field: quotes and SQL text.
                      << QStringLiteral("%1").arg(++nsr, 9, 10, QLatin1Char('0')) +
                             QStringLiteral("3021120260800") + QStringLiteral("9' or '1'='1")
                      << QStringLiteral("%1").arg(++nsr, 9, 10, QLatin1Char('0')) +
                             QStringLiteral("3021120260801") + QStringLiteral("0');drop t--");
        auto imp = analisa(grava(pastaArquivo("afd.txt"), afd.bytes()));
        QVERIFY(imp);
        QVERIFY(imp->importavel());
        QVERIFY(importa(*imp));
        // Once an import has run, ImportaPontos refuses another start on the same object.
        QVERIFY(!imp->ImportaPontos()); // a second start is refused
        QCOMPARE(imp->mensagemFinal(), QStringLiteral("Arquivo importado!"));
        // Four recorded: Ana, Bruno, and Eduarda at 07:35 and 22:15.
        QVERIFY2(imp->resumo().gravados == 4, qPrintable(textos(*imp).join(" | ")));
        // Five without an employee: Eduarda at 03:00 outside both shifts, the unknown PIS, Carla,
        // and the two hostile fields.
        QCOMPARE(imp->resumo().semColaborador, 5);
        // Daniel, stored with ativo 1, is the one inactive employee.
        QCOMPARE(imp->resumo().inativos, 1);

        QSqlQuery q(m_hr->empresa(1));
        QVERIFY(
            q.exec("select nsr, matricula, dia, horabatida, controle, origemcontrole, ccusttrab, rep from "
                   "pontos order by nsr"));
        QStringList linhas;
        while (q.next())
            linhas << QStringList{q.value(0).toString(),
                                  q.value(1).toString(),
                                  q.value(2).toDate().toString("dd/MM/yyyy"),
                                  q.value(3).toString(),
                                  q.value(4).toString(),
                                  q.value(5).toString(),
                                  q.value(6).toString(),
                                  q.value(7).toString()}
                          .join(';');
        // matricula comes from des_docto. Eduarda's punches go to 1004 and 2004 by shift, and rep
        // holds the Afd's default series.
        QCOMPARE(linhas, (QStringList{"1;1000;02/11/2026;08:01;O;O;;00004000000000101",
                                      "2;1001;02/11/2026;08:02;O;O;;00004000000000101",
                                      "3;1004;02/11/2026;07:35;O;O;;00004000000000101",
                                      "4;2004;02/11/2026;22:15;O;O;;00004000000000101"}));
        QVERIFY(temNota(*imp, "COLABORADOR NÃO ENCONTRADO", CorNota::Vermelho, true, 10));
        QVERIFY(temNota(*imp, "Não foi encontrado colaborador com PIS: 0" + pis::desconhecido(),
                        CorNota::Vermelho, false, 10));
        // The hostile field is reported as plain text inside the note.
        QVERIFY(temNota(*imp, "Não foi encontrado colaborador com PIS: 9' or '1'='1", CorNota::Vermelho,
                        false, 10));
        QVERIFY(temNota(*imp, "COLABORADOR INATIVO", CorNota::Vermelho, true, 10));
        QVERIFY(temNota(
            *imp,
            "Registro de ponto não foi importado porque o colaborador está INATIVO no Horatrix. PIS: 0" +
                pis::daniel(),
            CorNota::Vermelho, false, 10));
        // arquivo still holds its eight fixture rows after the hostile fields.
        QCOMPARE(valor(m_hr->empresa(1), "select count(*) from arquivo").toInt(), 8);

        // The same file again: every punch already there, nothing twice.
        auto imp2 = analisa(pastaArquivo("afd.txt"));
        QVERIFY(imp2 && importa(*imp2));
        // Every punch recorded the first time counts as existing.
        QCOMPARE(imp2->resumo().existentes, 4);
        QCOMPARE(imp2->resumo().gravados, 0);
        // One "already existing" heading is written per repeated punch.
        QCOMPARE(textos(*imp2).count("REGISTRO JÁ EXISTENTE NO HORATRIX"), 4);
        QVERIFY(textos(*imp2).contains(
            "O registro de ponto não foi importado porque já existe no sistema: 02/11/26 "
            "08:01 "));
        // pontos still has only the four rows from the first run.
        QCOMPARE(valor(m_hr->empresa(1), "select count(*) from pontos").toInt(), 4);
    }

    void importacaoComFalhaDeGravacao()
    {
        PREPARA();
        // The HR database refuses punch 2 always, and punch 3 on its first two tries.
        executa(m_hr->empresa(1), "create table falhas (n int) engine=MyISAM");
        executa(m_hr->empresa(1), "insert into falhas values (2)");
        // Punch 2 always fails, and punch 3 fails while falhas.n is above zero. With n starting at
        // 2, it succeeds on the third try.
        executa(
            m_hr->empresa(1),
            "create trigger tr_pontos before insert on pontos for each row begin "
            "if new.nsr = 2 then signal sqlstate '45000' set message_text = 'recusado pelo teste'; end if; "
            "if new.nsr = 3 and (select n from falhas) > 0 then update falhas set n = n - 1; "
            "signal sqlstate '45000' set message_text = 'falha passageira'; end if; end");
        const QDate dia(2026, 11, 2);
        Afd afd;
        // Four punches of Bruno at 08:01 to 08:04 with NSR 1 to 4.
        for (int i = 1; i <= 4; ++i)
            afd.registros << ponto(i, QDateTime(dia, QTime(8, i)), "0" + pis::bruno());
        auto imp = analisa(grava(pastaArquivo("afd.txt"), afd.bytes()));
        QVERIFY(imp && imp->importavel());
        QVERIFY(importa(*imp));
        // Three recorded: 1, 3 after its retries, and 4. Only 2 is not recorded.
        QCOMPARE(imp->resumo().gravados, 3);
        QCOMPARE(imp->resumo().naoGravados, 1);
        // A single unrecorded punch makes the import unsuccessful and changes the final message.
        QVERIFY(!imp->sucesso());
        QCOMPARE(imp->mensagemFinal(),
                 QStringLiteral("Arquivo importado com falhas: 3 registro(s) de ponto "
                                "gravado(s) e 1 não gravado(s). Veja as notas de importação."));
        QVERIFY(textos(*imp).contains("REGISTRO DE PONTO NÃO IMPORTADO"));
        QCOMPARE(valor(m_hr->empresa(1), "select group_concat(nsr order by nsr) from pontos").toString(),
                 QStringLiteral("1,3,4"));
    }

    void arquivosRuins_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("nota");
        QByteArray binario;
        // 5000 bytes cycling through byte values, with no line structure.
        for (int i = 0; i < 5000; ++i)
            binario += char((i * 37) % 256);
        Afd bom;
        bom.registros << ponto(1, QDateTime(QDate(2026, 11, 2), QTime(8, 0)), "0" + pis::bruno());
        const QByteArray inteiro = bom.bytes();
        QTest::newRow("vazio") << QByteArray() << "Não consta o cabeçalho no arquivo. ";
        QTest::newRow("binário") << binario << "CONTEÚDO INVÁLIDO";
        // The header line, its CRLF and then only 20 bytes of the first record.
        QTest::newRow("cortado no meio da linha")
            << inteiro.left(inteiro.indexOf("\r\n") + 2 + 20) << "Não consta trailer no arquivo. ";
        // A single 3 MiB line with no line break at all.
        QTest::newRow("linha enorme") << QByteArray(3 * 1024 * 1024, '7') << "CONTEÚDO INVÁLIDO";
    }
    void arquivosRuins()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, nota);
        // Rows share the databases. Only the first row, or one after a skip, rebuilds them; the
        // others just clear the messages.
        if (!m_hr || !m_dm)
            PREPARA();
        else
            m_gravada.limpa();
        auto imp = analisa(grava(pastaArquivo("ruim.txt"), conteudo));
        QVERIFY(imp);
        QVERIFY(!imp->importavel());
        QVERIFY2(textos(*imp).contains(nota), qPrintable(textos(*imp).join(" | ").left(2000)));
        // Notes stay under 1000 characters even for the 3 MiB line.
        for (const NotaImportacao &n : imp->notas())
            QVERIFY(n.texto.size() < 1000);
        // None of these files can be imported.
        QVERIFY(!imp->ImportaPontos());
    }

    void entregaPorNivel_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::addColumn<QList<bool>>("respostas");
        QTest::addColumn<bool>("entregue");
        QTest::addColumn<int>("perguntas");
        // Level 0 asks only the analysis question. Level 1 first asks whether to deliver, so Yes
        // adds the analysis question while No stops there. Level 2 asks nothing.
        QTest::newRow("0: sem pergunta de nível") << 0 << QList<bool>{false} << true << 1;
        QTest::newRow("1: sim") << 1 << QList<bool>{true, false} << true << 2;
        QTest::newRow("1: não") << 1 << QList<bool>{false} << false << 1;
        QTest::newRow("2: nada") << 2 << QList<bool>{} << false << 0;
    }
    void entregaPorNivel()
    {
        QFETCH(int, nivel);
        QFETCH(QList<bool>, respostas);
        QFETCH(bool, entregue);
        QFETCH(int, perguntas);
        if (!m_hr || !m_dm)
            PREPARA();
        m_gravada.limpa();
        defineNivel(nivel);
        Afd afd;
        afd.registros << ponto(1, QDateTime(QDate(2026, 11, 2), QTime(8, 0)), "0" + pis::bruno());
        m_gravada.respostas = respostas;
        int apresentadas = 0;
        // Replaces the notes presentation with a counter.
        definirApresentacaoNotas([&apresentadas](std::unique_ptr<ImportacaoAFD>) { ++apresentadas; });
        QCOMPARE(EntregaAFDIntegracao(grava(pastaArquivo("afd.txt"), afd.bytes())), entregue);
        // Restored to empty so no later call reaches the lambda, which holds a local variable by
        // reference.
        definirApresentacaoNotas({});
        int n = 0;
        // Counts questions only, not plain messages.
        for (const auto &m : m_gravada.mensagens)
            n += m.pergunta;
        QCOMPARE(n, perguntas);
        QCOMPARE(apresentadas, 0); // every analysis question was answered No
    }
};

QTEST_GUILESS_MAIN(TestHoratrix)
#include "test_horatrix.moc"
