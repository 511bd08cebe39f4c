// kelvo-rep's employee commands on the real test server and a simulated
// first-generation REP on a loopback socket: the same flows as the windows,
// one line per item, a closing line, exit status 0 only when all succeeded.

#include "cli/colaboradores.h"
#include "cli/dispositivo.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "integration/colaboradores/codifica.h"
#include "simulador1.h"
#include "temposteste.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using namespace kelvo;
using namespace kelvo::teste;

namespace {
// Serial of the simulated REP. init sets it on the simulator and on the tbcoletor row, and every
// --code below passes it, so all three must stay equal.
const QString kSerial = QStringLiteral("00004000100012345");

// Engine factory handed to the commands. Only the model "REP" gets a first-generation engine with
// the fast test timings; any other model gets nullptr. The tbcoletor row made by init has
// modelocoletor 'REP', so the commands here take the first branch.
MotorREP *motorRapido(const QString &modelo, QObject *pai)
{
    return modelo == QLatin1String("REP") ? new MotorV1(temposRapidosV1(), pai) : nullptr;
}
} // namespace

// Runs the employee commands in-process against freshly emptied tables and a new simulator for
// each test function. semWidgets instead inspects the built library.
class TestKelvoRepColab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void erroDeUso_data();
    void erroDeUso();
    void listaEnviaRecebe();
    void arquivosRemotos();
    void exportaEImporta();
    void semWidgets();

private:
    // Helper that calls the command layer directly, so no --ini is needed, unlike erroDeUso which
    // goes through the whole tool.
    int roda(const QString &comando, const QStringList &args, QStringList *linhas = nullptr);
    QSqlDatabase db() { return m_dm->ConexaoBD(); }
    // Adds an active employee ('N' in demitido) to the given company. The matricula is the PIS's
    // last five characters, so "012345678901" gives "78901". The codigo and proximidade values are
    // fixed for every row.
    void insere(const QString &nome, const QString &pis, int idempresa)
    {
        QSqlQuery q(db());
        q.prepare(
            QStringLiteral("insert into tbcolaborador (matricula, codigo, nome, pis, idempresa, demitido, "
                           "proximidade) values (?, '12', ?, ?, ?, 'N', '555')"));
        q.addBindValue(pis.right(5));
        q.addBindValue(nome);
        q.addBindValue(pis);
        q.addBindValue(idempresa);
        QVERIFY(q.exec());
    }

    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TdmDados> m_dm;
    std::unique_ptr<sim::SimuladorRep1> m_sim;
    // Id of the one company init creates. Tests use it as the owner of the employees, and plus 100
    // as an id that no tbempresa row has.
    int m_idempresa = 0;
};

void TestKelvoRepColab::initTestCase()
{
    // Skips the whole test case when no test server is configured, leaving every member null.
    KELVO_EXIGE_SERVIDOR();
    m_pasta = std::make_unique<PastaTeste>();
    m_banco = std::make_unique<BancoTeste>(QStringLiteral("kelvo_clicolab"));
    QString erro;
    // On failure, erro carries the reason into the test log.
    QVERIFY2(criaBancoDoPrograma(*m_banco, &m_dm, &erro), qPrintable(erro));
}

void TestKelvoRepColab::cleanupTestCase()
{
    if (m_dm)
        m_dm->desconecta();
    m_dm.reset();
    m_banco.reset();
    m_pasta.reset();
}

void TestKelvoRepColab::init()
{
    // Empties the five tables before each test function, so counts such as "2 colaborador(es)"
    // depend only on that test's own rows.
    for (const char *t : {"tbcolabrep", "tbcolaborador", "tbcoletor", "tbempresa", "tbimportacolab"})
        executa(db(), QStringLiteral("delete from ") + QLatin1String(t));
    // A new simulator per test function, listening on a TCP port of its own; it reports kSerial as
    // its serial.
    m_sim = std::make_unique<sim::SimuladorRep1>();
    QVERIFY(m_sim->escutaTCP());
    m_sim->estado().serial = kSerial;
    executa(db(),
            QStringLiteral(
                "insert into tbempresa (razaosocial, tipopessoafj, cpfcnpj) values ('Padaria', 'J', '1')"));
    // The table was just emptied and one row inserted, so max(idempresa) is that row's id.
    m_idempresa = valor(db(), QStringLiteral("select max(idempresa) from tbempresa")).toInt();
    executa(db(), QStringLiteral(
                      "insert into tbcoletor (descricao, codigocoletor, modelocoletor, tipocomunicacao, ip, "
                      "portaip, idempresa) values ('REP', '%1', 'REP', 'T', '127.0.0.1', %2, %3)")
                      .arg(kSerial)
                      .arg(m_sim->portaTCP())
                      .arg(m_idempresa));
}

int TestKelvoRepColab::roda(const QString &comando, const QStringList &args, QStringList *linhas)
{
    QString s, e;
    QTextStream saida(&s), erros(&e);
    // Standard output is collected in s; the error stream e is discarded after the call.
    const int r = cli::executaColaboradores(comando, args, saida, erros, motorRapido);
    saida.flush();
    if (linhas)
        *linhas = s.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

void TestKelvoRepColab::erroDeUso_data()
{
    // Each row is an argument list the tool must refuse as a usage error: a missing --code, --file
    // or --company, a non-numeric company, or --pis given to employees-receive.
    QTest::addColumn<QStringList>("args");
    QTest::newRow("sem --code") << QStringList{QStringLiteral("employees-list")};
    QTest::newRow("sem --file") << QStringList{QStringLiteral("employees-export")};
    QTest::newRow("sem empresa") << QStringList{QStringLiteral("employees-import"), QStringLiteral("--file"),
                                                QStringLiteral("x.txt")};
    QTest::newRow("empresa não numérica")
        << QStringList{QStringLiteral("employees-import"), QStringLiteral("--file"), QStringLiteral("x.txt"),
                       QStringLiteral("--company"), QStringLiteral("abc")};
    QTest::newRow("--pis fora do lugar")
        << QStringList{QStringLiteral("employees-receive"), QStringLiteral("--code"), kSerial,
                       QStringLiteral("--pis"), QStringLiteral("1")};
}

void TestKelvoRepColab::erroDeUso()
{
    QFETCH(QStringList, args);
    // Through the whole tool: the usage is checked before any connection.
    QString s, e;
    QTextStream saida(&s), erros(&e);
    // Exit status 2 marks a usage error. The --ini points into the test folder, and the status is
    // returned before any device or file is touched.
    QCOMPARE(cli::executaKelvoRep(
                 QStringList{QStringLiteral("--ini"), m_pasta->arquivo(QStringLiteral("sistema.INI"))} + args,
                 saida, erros),
             2);
}

void TestKelvoRepColab::listaEnviaRecebe()
{
    insere(QStringLiteral("ANA"), QStringLiteral("012345678901"), m_idempresa);
    insere(QStringLiteral("BIA"), QStringLiteral("012345678902"), m_idempresa);
    QStringList l;
    // The list prints one line per employee of the REP's company as "PIS;name;action", then a
    // count line.
    QCOMPARE(roda(QStringLiteral("employees-list"), {QStringLiteral("--code"), kSerial}, &l), 0);
    QCOMPARE(l,
             QStringList({QStringLiteral("012345678901;ANA;Inclusão"),
                          QStringLiteral("012345678902;BIA;Inclusão"), QStringLiteral("2 colaborador(es)")}));

    // The 11-digit PIS given to --pis matches the stored 12-digit one and is reported in its
    // 12-digit form.
    QCOMPARE(roda(QStringLiteral("employees-send"),
                  {QStringLiteral("--code"), kSerial, QStringLiteral("--pis"), QStringLiteral("12345678902")},
                  &l),
             0);
    QCOMPARE(l, QStringList({QStringLiteral("012345678902;0;0;Funcionário enviado"),
                             QStringLiteral("Enviados: 1 de 1")}));
    // Without --pis, every listed employee goes: two item lines plus the closing line. BIA,
    // already on the device, now carries action 1.
    QCOMPARE(roda(QStringLiteral("employees-send"), {QStringLiteral("--code"), kSerial}, &l), 0);
    QCOMPARE(l.size(), 3);
    QCOMPARE(l[1], QStringLiteral("012345678902;1;0;Funcionário enviado")); // an edit now
    // After both sends, the simulator holds both employees.
    QCOMPARE(m_sim->estado().funcionarios.size(), 2);

    // A PIS that is not listed for the REP fails the command, the others go.
    QCOMPARE(roda(QStringLiteral("employees-send"),
                  {QStringLiteral("--code"), kSerial, QStringLiteral("--pis"), QStringLiteral("099999999999"),
                   QStringLiteral("--pis"), QStringLiteral("012345678901")},
                  &l),
             1);
    // The unlisted PIS gets an empty action field and is left out of the total. "1 de 1" counts
    // only the listed PIS that was sent.
    QCOMPARE(l.first(), QStringLiteral("099999999999;;Colaborador não listado para este REP"));
    QCOMPARE(l.last(), QStringLiteral("Enviados: 1 de 1"));

    // A device refusal: "PIS;action;result" with the refusal, exit 1.
    m_sim->defeitos().recusa = "!MR";
    QCOMPARE(roda(QStringLiteral("employees-send"), {QStringLiteral("--code"), kSerial}, &l), 1);
    // Only the prefix, PIS and action 1 followed by the device's code, is checked; the message
    // text after it is not.
    QVERIFY(l.first().startsWith(QStringLiteral("012345678901;1;19;")));
    m_sim->defeitos().recusa.clear();

    // Receber: the device's list becomes the roster; a new employee comes with it.
    m_sim->estado().funcionarios.append({QStringLiteral("000003"), QStringLiteral("00000003"),
                                         QStringLiteral("012345678903"), QStringLiteral("CAIO;")});
    QCOMPARE(roda(QStringLiteral("employees-receive"), {QStringLiteral("--code"), kSerial}, &l), 0);
    // Three received: the two already registered are updated and CAIO is new.
    QCOMPARE(l.last(), QStringLiteral("Recebidos: 3 colaborador(es) (1 novo(s), 2 atualizado(s))"));
    QCOMPARE(valor(db(), QStringLiteral("select count(*) from tbcolabrep")).toInt(), 3);

    // A REP that is not registered.
    QCOMPARE(roda(QStringLiteral("employees-list"), {QStringLiteral("--code"), QStringLiteral("X")}, &l), 1);
    QCOMPARE(l, QStringList{QStringLiteral("REP não cadastrado: X")});
}

void TestKelvoRepColab::arquivosRemotos()
{
    insere(QStringLiteral("ANA"), QStringLiteral("012345678901"), m_idempresa);
    QStringList l;
    // Base name only; employees-file-send writes the file with ".envkelvo" appended.
    const QString env = m_pasta->arquivo(QStringLiteral("remoto"));
    QCOMPARE(roda(QStringLiteral("employees-file-send"),
                  {QStringLiteral("--code"), kSerial, QStringLiteral("--file"), env}, &l),
             0);
    QCOMPARE(l,
             QStringList({QStringLiteral("Arquivo gerado com sucesso!"), QStringLiteral("012345678901;0")}));
    // The remote side answers with the same lines under a return header.
    const QList<QByteArray> linhas = lido(env + QStringLiteral(".envkelvo")).split('\n');
    // The return header is passed through Codifica and ended with CRLF, followed by the echoed
    // line.
    QByteArray ret =
        Codifica(QStringLiteral("RETORNO NUMEROREP: ") + kSerial).toLatin1() + "\r\n" + linhas[1] + "\n";
    QFile f(m_pasta->arquivo(QStringLiteral("volta.retkelvo")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ret);
    f.close();
    QCOMPARE(roda(QStringLiteral("employees-file-return"), {QStringLiteral("--file"), f.fileName()}, &l), 0);
    QCOMPARE(l, QStringList{QStringLiteral("Arquivo importado com sucesso!")});
    // A successful return import leaves one tbcolabrep row for the one employee sent.
    QCOMPARE(valor(db(), QStringLiteral("select count(*) from tbcolabrep")).toInt(), 1);
    // Appending an unreadable line makes the same return file fail with exit 1.
    QVERIFY(f.open(QIODevice::Append));
    f.write("lixo\r\n");
    f.close();
    QCOMPARE(roda(QStringLiteral("employees-file-return"), {QStringLiteral("--file"), f.fileName()}, &l), 1);
}

void TestKelvoRepColab::exportaEImporta()
{
    // The accents and apostrophe check that the name survives the export file and the import
    // unchanged.
    insere(QStringLiteral("JOSÉ D'ÁVILA"), QStringLiteral("012345678901"), m_idempresa);
    insere(QStringLiteral("ANA"), QStringLiteral("012345678902"), m_idempresa);
    QStringList l;
    const QString arq = m_pasta->arquivo(QStringLiteral("exportados"));
    QCOMPARE(roda(QStringLiteral("employees-export"), {QStringLiteral("--file"), arq}, &l), 0);
    // The export appends ".txt" to the name it is given and reports the count and the full path.
    QCOMPARE(l.last(), QStringLiteral("Exportados: 2 em ") + arq + QStringLiteral(".txt"));
    // Into another company through a layout on the export's columns.
    executa(db(), QStringLiteral("delete from tbcolaborador"));
    // Fixed positions and widths that must match the export's columns: name 1 for 50, matricula 52
    // for 8, PIS 73 for 12, iButton 86 for 6. Changing the export's layout breaks this import.
    executa(db(), QStringLiteral(
                      "insert into tbimportacolab (PosNome, QtdNome, PosMatricula, QtdMatricula, PosPIS, "
                      "QtdPIS, PosIButton, QtdIbutton) values (1, 50, 52, 8, 73, 12, 86, 6)"));
    // The company id is taken as given; no tbempresa row with m_idempresa + 100 exists.
    QCOMPARE(roda(QStringLiteral("employees-import"),
                  {QStringLiteral("--file"), arq + QStringLiteral(".txt"), QStringLiteral("--company"),
                   QString::number(m_idempresa + 100)},
                  &l),
             0);
    QCOMPARE(l.last(), QStringLiteral("Importados: 2 de 2"));
    QCOMPARE(
        valor(db(), QStringLiteral("select nome from tbcolaborador where pis = '012345678901'")).toString(),
        QStringLiteral("JOSÉ D'ÁVILA"));
    QCOMPARE(valor(db(), QStringLiteral("select distinct idempresa from tbcolaborador")).toInt(),
             m_idempresa + 100);
    // Importing into the original company now fails with exit 1. Both PIS numbers are already in
    // tbcolaborador, even though they belong to another company.
    QCOMPARE(roda(QStringLiteral("employees-import"),
                  {QStringLiteral("--file"), arq + QStringLiteral(".txt"), QStringLiteral("--company"),
                   QString::number(m_idempresa)},
                  &l),
             1);
    QVERIFY(l.contains(QStringLiteral("012345678901;Já existente no cadastro!")));
}

void TestKelvoRepColab::semWidgets()
{
    // The flows themselves must never need Qt Widgets.
    QProcess p;
    // nm lists the library's undefined symbols, and grep -c prints how many lines mention widget
    // classes. grep exits non-zero when it counts zero, so "|| true" keeps the shell's status at 0
    // while the printed count stays "0".
    p.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("nm -C --undefined-only %1 | grep -c -E 'QWidget|QApplication|QMessageBox' || true")
             .arg(QStringLiteral(KELVO_COLAB_LIB))});
    // nm on a large library can be slow, hence the 60-second wait.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.readAllStandardOutput().trimmed(), QByteArray("0"));
}

QTEST_GUILESS_MAIN(TestKelvoRepColab)
#include "test_kelvorepcolab.moc"
