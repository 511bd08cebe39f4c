// kelvo-rep collect --all against simulated REPs (four over TCP, two on
// pseudo-terminals) and the database made by the program's own creation code.
// The tool runs as a scheduled task runs it: its own settings file, the account
// on the command line; the simulators answer on this test's event loop.

#include "testsupport.h"

#include "data/arquivoini.h"
#include "gen2/simulador2.h"
#include "simulador1.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace kelvo;
using namespace kelvo::teste;
using kelvo::sim::SimuladorRep1;
using kelvo::sim::SimuladorRep2;

namespace {
// Healthy first-generation REPs: three over TCP, one on COM7.
const QStringList kSaudaveis{"00004000100000001", "00004000100000002", "00004000100000003",
                             "00004000100000005"};
// Registered as "REP MUDO"; its simulator is set to give no answers at all.
const QString kSilencioso = QStringLiteral("00004000100000004");
// Registered as a REP2 on COM8, while the REP2 simulator behind COM8 reports kOutroNumero, so its
// collect fails with the mismatch message.
const QString kTrocado = QStringLiteral("00004000200000006"); // registered; COM8 answers another number
const QString kOutroNumero = QStringLiteral("00004000200099999");
} // namespace

// The database is created once for the case with the program's own creation code; init empties its
// tables and writes a fresh settings file for each test. Simulators are owned by m_sims and m_sim2
// and answer on this process's event loop, so the tool is awaited with a signal spy that keeps
// that loop running. cleanup destroys the simulators after each test.
class TesteColetaTodos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void coletaTodosDuasVezes();
    void cadastroComDefeitos();
    void coletaQueNaoTerminaEInterrompida();
    void bancoSomeNoMeio();
    void usoErrado_data();
    void usoErrado();

private:
    // Returns -1 if kelvo-rep does not start, -2 if it has not finished within five minutes, -3 on
    // a crash, and otherwise its exit code. An empty environment means the child inherits the
    // test's own.
    int rodaTodos(const QStringList &extras, QString *saida, const QProcessEnvironment &ambiente = {});
    // Reads the first column of the first row of sql as an int, on the test connection.
    int conta(const QString &sql) const { return valor(m_banco->conexao(false), sql).toInt(); }
    // Adds one tbcoletor row and returns its id. With comEmpresa false, idempresa is a typed null,
    // which the collect reports as a REP without a company.
    int insereRep(const QString &descricao, const QString &codigo, const QString &modelo, const QString &tipo,
                  const QVariant &ip, const QVariant &portaip, const QVariant &portaserial,
                  bool comEmpresa = true);
    // Returns null if the simulator cannot listen. The pointer stays owned by m_sims and is valid
    // until cleanup.
    SimuladorRep1 *simuladorTcp(const QString &serie, int marcacoes);
    // Returns the line starting "REP <codigo> ", an empty string if there is none, and "<duas
    // linhas>" if there are several, so a REP reported twice fails the comparison.
    QString linhaDe(const QString &saida, const QString &codigo) const;

    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    QString m_ini;
    QString m_afd;
    std::vector<std::unique_ptr<SimuladorRep1>> m_sims;
    std::unique_ptr<SimuladorRep2> m_sim2;
};

void TesteColetaTodos::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    m_pasta = std::make_unique<PastaTeste>();
    m_banco = std::make_unique<BancoTeste>();
    QString erro;
    QVERIFY2(criaBancoDoPrograma(*m_banco, &erro), qPrintable(erro));
}

void TesteColetaTodos::init()
{
    QSqlDatabase db = m_banco->conexao(false);
    // Empties every table the collection reads or writes, so each test's counts start from zero.
    for (const char *t : {"tbmemoriarep", "tbafd", "tblogcoleta", "tbbackupafd", "tbcoletor", "tbempresa"})
        executa(db, QStringLiteral("delete from %1").arg(QLatin1String(t)));
    // The single company row; insereRep links REPs to it through max(idempresa).
    executa(db, "insert into tbempresa (razaosocial, tipopessoafj, cpfcnpj, cei) "
                "values ('EMPRESA TESTE', 'J', '12345678000199', '')");
    // The folder is named after the running test and cleared first, so AFD files left by an
    // earlier run cannot be counted.
    const QString pasta = m_pasta->arquivo(QString::fromLatin1(QTest::currentTestFunction()));
    QDir(pasta).removeRecursively();
    QVERIFY(QDir().mkpath(pasta));
    m_ini = pasta + "/sistema.INI";
    m_afd = pasta + "/afd";
    const Servidor s = servidor();
    // The settings point the tool at the test server and at this test's database, as a scheduled
    // task's own file would.
    ArquivoIni cfg(m_ini);
    cfg.escreveTexto("BDADOS", "HostName", s.host);
    cfg.escreveTexto("BDADOS", "Database", m_banco->nome());
    cfg.escreveInteiro("BDADOS", "PORTA", s.porta);
    cfg.escreveInteiro("BANCO", "qualbanco", 0);
}

void TesteColetaTodos::cleanup()
{
    m_sims.clear();
    m_sim2.reset();
}

void TesteColetaTodos::cleanupTestCase()
{
    m_banco.reset();
    m_pasta.reset();
}

int TesteColetaTodos::insereRep(const QString &descricao, const QString &codigo, const QString &modelo,
                                const QString &tipo, const QVariant &ip, const QVariant &portaip,
                                const QVariant &portaserial, bool comEmpresa)
{
    QSqlQuery q(m_banco->conexao(false));
    q.prepare(
        "insert into tbcoletor (descricao, codigocoletor, idempresa, modelocoletor, tipocomunicacao, ip, "
        "portaip, portaserial) values (:d, :c, :e, :m, :t, :ip, :pip, :ps)");
    q.bindValue(":d", descricao);
    q.bindValue(":c", codigo);
    // Links the REP to the newest company, which is the one init inserted.
    q.bindValue(":e", comEmpresa ? valor(m_banco->conexao(false), "select max(idempresa) from tbempresa")
                                 : QVariant(QMetaType(QMetaType::Int)));
    q.bindValue(":m", modelo);
    q.bindValue(":t", tipo);
    q.bindValue(":ip", ip);
    q.bindValue(":pip", portaip);
    q.bindValue(":ps", portaserial);
    if (!q.exec())
        qWarning() << q.lastError().text();
    return q.lastInsertId().toInt();
}

SimuladorRep1 *TesteColetaTodos::simuladorTcp(const QString &serie, int marcacoes)
{
    auto sim = std::make_unique<SimuladorRep1>();
    if (!sim->escutaTCP())
        return nullptr;
    sim->estado().serial = serie;
    // Employer type, padded name and CNPJ match the company row inserted by init.
    sim->estado().tipoEmpregador = '1';
    sim->estado().nomeEmpregador = QStringLiteral("EMPRESA TESTE").leftJustified(150);
    sim->estado().cpfCnpj = QStringLiteral("12345678000199");
    // Fills the memory with the given number of punches, starting at 07:00 on 2 March 2026.
    sim->estado().geraMarcacoes(marcacoes, QDateTime(QDate(2026, 3, 2), QTime(7, 0)));
    m_sims.push_back(std::move(sim));
    return m_sims.back().get();
}

int TesteColetaTodos::rodaTodos(const QStringList &extras, QString *saida,
                                const QProcessEnvironment &ambiente)
{
    const Servidor s = servidor();
    QProcess p;
    if (!ambiente.isEmpty())
        p.setProcessEnvironment(ambiente);
    // The spy is attached before start so a quick finish cannot be missed.
    QSignalSpy fim(&p, &QProcess::finished);
    p.start(QStringLiteral(KELVO_BIN_DIR) + "/kelvo-rep",
            QStringList{"--ini", m_ini, "--user", s.usuario, "--password", s.senha, "collect", "--all"} +
                extras);
    if (!p.waitForStarted(5000))
        return -1;
    // The simulators answer on this loop; the silent REP takes the protocol's
    // own time-outs (about a quarter of a minute).
    if (fim.isEmpty() && !fim.wait(300000))
        return -2;
    *saida = QString::fromUtf8(p.readAllStandardOutput());
    const QString erros = QString::fromUtf8(p.readAllStandardError());
    // stderr is only echoed for diagnosis; the tests judge stdout and the exit code.
    if (!erros.isEmpty())
        qInfo().noquote() << "stderr:" << erros;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

QString TesteColetaTodos::linhaDe(const QString &saida, const QString &codigo) const
{
    QString achada;
    for (const QString &l : saida.split('\n'))
        if (l.startsWith("REP " + codigo + " ")) {
            if (!achada.isEmpty())
                return QStringLiteral("<duas linhas>");
            achada = l;
        }
    return achada;
}

void TesteColetaTodos::coletaTodosDuasVezes()
{
    // Memories cut at different places: 45 records = 3 pages and a cache.
    QList<int> marcacoes{45, 20, 30, 31};
    // At 36 bytes a record and 512 a page, the memories hold 45→3, 20→1, 30→2 and 31→2 whole
    // pages.
    QList<int> guardadas{0, 0, 0, 0}; // pages stored before the run
    QList<SimuladorRep1 *> saudaveis;
    for (int i = 0; i < 3; ++i) {
        saudaveis << simuladorTcp(kSaudaveis[i], marcacoes[i]);
        QVERIFY(saudaveis.last());
        insereRep("REP TCP " + QString::number(i + 1), kSaudaveis[i], "REP", "T", "127.0.0.1",
                  saudaveis.last()->portaTCP(), QVariant());
    }
    SimuladorRep1 *silencioso = simuladorTcp(kSilencioso, 10);
    QVERIFY(silencioso);
    silencioso->defeitos().silencioso = true;
    insereRep("REP MUDO", kSilencioso, "REP", "T", "127.0.0.1", silencioso->portaTCP(), QVariant());

    // The fourth healthy REP sits on a pseudo-terminal, registered as serial port 7 and mapped to
    // COM7 below.
    auto serial = std::make_unique<SimuladorRep1>();
    QVERIFY(serial->criaPty());
    serial->estado().serial = kSaudaveis[3];
    serial->estado().cpfCnpj = QStringLiteral("12345678000199");
    serial->estado().geraMarcacoes(marcacoes[3], QDateTime(QDate(2026, 3, 2), QTime(7, 0)));
    m_sims.push_back(std::move(serial));
    saudaveis << m_sims.back().get();
    insereRep("REP SERIAL", kSaudaveis[3], "REP", "S", QVariant(), QVariant(), 7);

    // The REP2 simulator reports kOutroNumero and holds one punch, while the register expects
    // kTrocado on COM8.
    m_sim2 = std::make_unique<SimuladorRep2>();
    QVERIFY(m_sim2->abre());
    m_sim2->aplicaOpcao("serial", kOutroNumero);
    m_sim2->aplicaOpcao("empregador-tipo", "1");
    m_sim2->aplicaOpcao("empregador-cpfcnpj", "12345678000199");
    m_sim2->registraPonto(QDateTime(QDate(2026, 3, 2), QTime(6, 0)), "012345678901");
    insereRep("REP2 DA PORTARIA", kTrocado, "REP2", "S", QVariant(), QVariant(), 8);
    // A REP that never received its company is left out.
    insereRep("REP NOVO", "00004000100000009", "REP", "T", "127.0.0.1", 1, QVariant(), false);
    {
        ArquivoIni cfg(m_ini);
        cfg.escreveTexto("PORTAS", "COM7", saudaveis.last()->caminhoPty());
        cfg.escreveTexto("PORTAS", "COM8", m_sim2->caminho());
    }

    // Pages each simulator had served before the run; only the difference is compared.
    QList<int> servidas;
    for (SimuladorRep1 *s : saudaveis)
        servidas << s->paginasServidas();
    QString saida;
    // The run ends with exit code 1 because some REPs failed, although four were collected.
    QCOMPARE(rodaTodos({"--folder", m_afd}, &saida), 1);
    // The AFD file name carries the day of the run, not the date of the punches.
    const QString hoje = QDate::currentDate().toString("yyMMdd");
    for (int rodada = 1; rodada <= 2; ++rodada) {
        qInfo().noquote() << saida;
        for (int i = 0; i < 4; ++i) {
            const QString codigo = kSaudaveis[i];
            const QString arquivo = m_afd + "/AFD" + codigo + "_" + hoje + ".txt";
            // From the highest stored page on: only what is new, and the page
            // the device may have written on since.
            const int paginas = marcacoes[i] * 36 / 512 - qMax(guardadas[i] - 1, 0);
            QCOMPARE(saudaveis[i]->paginasServidas() - servidas[i], paginas);
            QCOMPARE(
                linhaDe(saida, codigo),
                QStringLiteral("REP %1 - %2: coletado, %3 página(s) lida(s), %4 registro(s) no arquivo %5")
                    .arg(codigo, i < 3 ? "REP TCP " + QString::number(i + 1) : QString("REP SERIAL"))
                    .arg(paginas)
                    .arg(marcacoes[i])
                    .arg(arquivo));
            // The file, the punches, the pages, the log and the kept copy, as one
            // collect of that REP leaves them.
            const QByteArray bytes = lido(arquivo);
            // The file holds one CRLF line per punch plus two more lines.
            QCOMPARE(bytes.count("\r\n"), marcacoes[i] + 2);
            // Rows in tbafd equal the punches, with no NSR stored twice even after the second run.
            QCOMPARE(conta("select count(*) from tbafd where idrep = '" + codigo + "'"), marcacoes[i]);
            QCOMPARE(conta("select count(distinct nsr) from tbafd where idrep = '" + codigo + "'"),
                     marcacoes[i]);
            QCOMPARE(conta("select count(*) from tbmemoriarep where idrep = '" + codigo + "'"),
                     marcacoes[i] * 36 / 512);
            // One successful, finished log row per run, so round 2 expects 2.
            QCOMPARE(conta("select count(*) from tblogcoleta l join tbcoletor c on c.idcoletor = l.idcoletor "
                           "where c.codigocoletor = '" +
                           codigo + "' and l.sucesso = 'S' and l.datahorafim is not null"),
                     rodada);
            // Each run keeps one more copy, and the newest copy must be byte for byte the file on
            // disk.
            QCOMPARE(conta("select count(*) from tbbackupafd where idrep = '" + codigo + "'"), rodada);
            QCOMPARE(valor(m_banco->conexao(false), "select Arquivo from tbbackupafd where idrep = '" +
                                                        codigo + "' order by IdBackupAFD desc limit 1")
                         .toByteArray(),
                     bytes);
        }
        QCOMPARE(linhaDe(saida, kSilencioso),
                 "REP " + kSilencioso + " - REP MUDO: falhou: Não houve resposta do terminal");
        QCOMPARE(linhaDe(saida, kTrocado), "REP " + kTrocado +
                                               " - REP2 DA PORTARIA: falhou: O coletor selecionado é "
                                               "diferente do que está ligado. Código do "
                                               "REP: " +
                                               kOutroNumero);
        QCOMPARE(
            linhaDe(saida, "00004000100000009"),
            QStringLiteral("REP 00004000100000009 - REP NOVO: ignorado, sem empresa (receba a empresa deste "
                           "coletor)."));
        QVERIFY2(saida.endsWith("Coleta de todos os REPs: 4 coletado(s), 2 com falha, 1 sem empresa "
                                "(ignorado(s)).\n"),
                 qPrintable(saida));
        // Each failing REP gains one failed log row per run and leaves no pages and no AFD file.
        for (const QString &codigo : {kSilencioso, kTrocado}) {
            QCOMPARE(conta("select count(*) from tblogcoleta l join tbcoletor c on c.idcoletor = l.idcoletor "
                           "where c.codigocoletor = '" +
                           codigo + "' and l.sucesso = 'N'"),
                     rodada);
            QCOMPARE(conta("select count(*) from tbmemoriarep where idrep = '" + codigo + "'"), 0);
            QVERIFY(!QFile::exists(m_afd + "/AFD" + codigo + "_" + hoje + ".txt"));
        }
        // Only two rounds; the code below prepares the second.
        if (rodada == 2)
            break;

        // The devices write on; the second run completes only what is new.
        for (int i = 0; i < 4; ++i) {
            // Thirty new punches on 3 March, after those already stored.
            saudaveis[i]->estado().geraMarcacoes(30, QDateTime(QDate(2026, 3, 3), QTime(7, 0)));
            // Records what round 1 stored, before marcacoes grows, for the page formula above.
            guardadas[i] = marcacoes[i] * 36 / 512;
            marcacoes[i] += 30;
            servidas[i] = saudaveis[i]->paginasServidas();
        }
        QCOMPARE(rodaTodos({"--folder", m_afd}, &saida), 1);
    }
}

void TesteColetaTodos::cadastroComDefeitos()
{
    SimuladorRep1 *bom = simuladorTcp("00004000100000011", 20);
    QVERIFY(bom);
    insereRep("BOM", "00004000100000011", "REP", "T", "127.0.0.1", bom->portaTCP(), QVariant());
    // Four rows that cannot work: empty IP, an address with an octet above 255, a port above
    // 65535, and communication type "X".
    insereRep("SEM IP", "00004000100000012", "REP", "T", "", 5006, QVariant());
    insereRep("IP RUIM", "00004000100000013", "REP", "T", "300.1.1.1", 5006, QVariant());
    insereRep("PORTA RUIM", "00004000100000014", "REP", "T", "127.0.0.1", 70000, QVariant());
    insereRep("TIPO RUIM", "00004000100000015", "REP", "X", QVariant(), QVariant(), QVariant());
    // Two rows with one code: neither touches the device.
    SimuladorRep1 *repetido = simuladorTcp("00004000100000016", 20);
    QVERIFY(repetido);
    insereRep("REPETIDO A", "00004000100000016", "REP", "T", "127.0.0.1", repetido->portaTCP(), QVariant());
    insereRep("REPETIDO B", "00004000100000016", "REP", "T", "127.0.0.1", repetido->portaTCP(), QVariant());
    // A port whose device does not exist.
    insereRep("PORTA FECHADA", "00004000100000017", "REP", "S", QVariant(), QVariant(), 9);
    // Two numbers on one device: collected one after another, the second
    // finds another REP there (the first one's number).
    auto serial = std::make_unique<SimuladorRep1>();
    QVERIFY(serial->criaPty());
    serial->estado().serial = QStringLiteral("00004000100000018");
    serial->estado().cpfCnpj = QStringLiteral("12345678000199");
    serial->estado().geraMarcacoes(20, QDateTime(QDate(2026, 3, 2), QTime(7, 0)));
    const QString pty = serial->caminhoPty();
    m_sims.push_back(std::move(serial));
    insereRep("NA PORTA 10", "00004000100000018", "REP", "S", QVariant(), QVariant(), 10);
    insereRep("NA PORTA 11", "00004000100000019", "REP", "S", QVariant(), QVariant(), 11);
    {
        ArquivoIni cfg(m_ini);
        // COM9 points into a folder that does not exist, so opening the port fails.
        cfg.escreveTexto("PORTAS", "COM9", m_pasta->arquivo("nao-existe/ttyS99"));
        // COM10 and COM11 name the same pseudo-terminal: the first collect finds its own REP, the
        // second finds REP 18 where it expects 19.
        cfg.escreveTexto("PORTAS", "COM10", pty);
        cfg.escreveTexto("PORTAS", "COM11", pty);
    }

    QString saida;
    // Three REPs collected at a time, so the report must come out right with parallel children.
    QCOMPARE(rodaTodos({"--folder", m_afd, "--jobs", "3"}, &saida), 1);
    qInfo().noquote() << saida;
    // Twenty punches are 720 bytes, one whole page.
    QVERIFY2(linhaDe(saida, "00004000100000011").contains(": coletado, 1 página(s) lida(s), 20 registro(s)"),
             qPrintable(saida));
    QVERIFY2(linhaDe(saida, "00004000100000018").contains(": coletado, 1 página(s) lida(s), 20 registro(s)"),
             qPrintable(saida));
    QCOMPARE(
        linhaDe(saida, "00004000100000012"),
        QStringLiteral("REP 00004000100000012 - SEM IP: falhou: O REP não tem endereço IP no cadastro."));
    QCOMPARE(
        linhaDe(saida, "00004000100000013"),
        QStringLiteral("REP 00004000100000013 - IP RUIM: falhou: Endereço IP inválido no cadastro do REP: "
                       "\"300.1.1.1\"."));
    QCOMPARE(
        linhaDe(saida, "00004000100000014"),
        QStringLiteral(
            "REP 00004000100000014 - PORTA RUIM: falhou: Porta IP inválida no cadastro do REP: \"70000\"."));
    QCOMPARE(linhaDe(saida, "00004000100000015"),
             QStringLiteral("REP 00004000100000015 - TIPO RUIM: falhou: Tipo de comunicação inválido no "
                            "cadastro do REP: \"X\"."));
    int repetidas = 0;
    for (const QString &l : saida.split('\n'))
        if (l.startsWith("REP 00004000100000016 - REPETIDO ")) {
            ++repetidas;
            QVERIFY2(l.contains(": falhou: O código 00004000100000016 está em mais de um REP do cadastro"),
                     qPrintable(l));
        }
    QCOMPARE(repetidas, 2);
    // The simulator was never woken, which shows the duplicated code was refused before any
    // connection.
    QCOMPARE(repetido->despertares(), 0);
    const QString fechada = linhaDe(saida, "00004000100000017");
    // The reason comes from opening the missing device, so only a non-empty reason after the
    // prefix is required.
    QVERIFY2(fechada.startsWith("REP 00004000100000017 - PORTA FECHADA: falhou: ") &&
                 fechada.size() > QString("REP 00004000100000017 - PORTA FECHADA: falhou: ").size(),
             qPrintable(fechada));
    QVERIFY2(linhaDe(saida, "00004000100000019")
                 .endsWith("falhou: O coletor selecionado é diferente do que está ligado. Código do REP: "
                           "00004000100000018"),
             qPrintable(saida));
    // Failures: 12, 13, 14, 15, both 16 rows, 17 and 19, making 8; collected: 11 and 18.
    QVERIFY2(
        saida.endsWith("Coleta de todos os REPs: 2 coletado(s), 8 com falha, 0 sem empresa (ignorado(s)).\n"),
        qPrintable(saida));
    // Only the two healthy REPs left pages, lines and log rows.
    QCOMPARE(conta("select count(distinct idrep) from tbafd"), 2);
    // 2 REPs × 20 punches = 40 rows.
    QCOMPARE(conta("select count(*) from tbafd"), 40);
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'S'"), 2);
    // Rows refused before any conversation leave no log row.
    QCOMPARE(conta("select count(*) from tblogcoleta"), 4);
}

void TesteColetaTodos::coletaQueNaoTerminaEInterrompida()
{
    // A child still running at the bound is killed and reported; its log row
    // stays unfinished, as after a failed collection.
    SimuladorRep1 *mudo = simuladorTcp("00004000100000021", 10);
    QVERIFY(mudo);
    mudo->defeitos().silencioso = true;
    insereRep("MUDO", "00004000100000021", "REP", "T", "127.0.0.1", mudo->portaTCP(), QVariant());
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("KELVO_COLETA_LIMITE", "2"); // the silent device takes the protocol's ~12 s
    QString saida;
    QCOMPARE(rodaTodos({"--folder", m_afd}, &saida, ambiente), 1);
    // The whole of stdout: the interrupted REP's line, then the summary.
    QCOMPARE(saida, QStringLiteral("REP 00004000100000021 - MUDO: falhou: a coleta não terminou em 2 s e foi "
                                   "interrompida; as páginas já gravadas ficam para a próxima coleta.\n"
                                   "Coleta de todos os REPs: 0 coletado(s), 1 com falha, 0 sem empresa "
                                   "(ignorado(s)).\n"));
    // The killed child's row has sucesso 'N' and no end time.
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'N' and datahorafim is null"), 1);
}

void TesteColetaTodos::bancoSomeNoMeio()
{
    // The database goes away while two REPs are reading their pages: each
    // says why it failed, and the run ends.
    BancoTeste outro(QStringLiteral("kelvo_t_some"));
    QString erro;
    QVERIFY2(criaBancoDoPrograma(outro, &erro), qPrintable(erro));
    {
        ArquivoIni cfg(m_ini);
        // Only the database name changes; host and port stay from init.
        cfg.escreveTexto("BDADOS", "Database", outro.nome());
    }
    QSqlDatabase db = outro.conexao(false);
    executa(db, "insert into tbempresa (razaosocial, tipopessoafj, cpfcnpj, cei) "
                "values ('EMPRESA TESTE', 'J', '12345678000199', '')");
    QList<SimuladorRep1 *> sims;
    for (int i = 0; i < 2; ++i) {
        const QString serie = QStringLiteral("0000400010000003%1").arg(i);
        // 10*512/36 + 1 = 143 records; 143*36 = 5148 bytes, ten whole pages and 28 bytes more.
        sims << simuladorTcp(serie, 10 * 512 / 36 + 1); // ten pages and a cache
        QVERIFY(sims.last());
        QSqlQuery q(db);
        q.prepare(
            "insert into tbcoletor (descricao, codigocoletor, idempresa, modelocoletor, tipocomunicacao, "
            "ip, portaip) select :d, :c, max(idempresa), 'REP', 'T', '127.0.0.1', :p from tbempresa");
        q.bindValue(":d", "REP " + QString::number(i));
        q.bindValue(":c", serie);
        // The port goes in as int; the insert takes the company id with max(idempresa) in the same
        // statement.
        q.bindValue(":p", int(sims.last()->portaTCP()));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    // Releases this test's handle on the database before it is dropped.
    db = QSqlDatabase();

    const Servidor s = servidor();
    QProcess p;
    QSignalSpy fim(&p, &QProcess::finished);
    bool derrubado = false;
    QTimer olho;
    // Polled every 20 ms; the drop happens once, only after both simulators have served at least
    // two pages.
    connect(&olho, &QTimer::timeout, this, [&] {
        // Both conversations are past their second page: the database goes.
        if (!derrubado && sims[0]->paginasServidas() >= 2 && sims[1]->paginasServidas() >= 2) {
            derrubado = true;
            QString e;
            if (!outro.executaNoServidor("drop database " + outro.nome(), &e))
                qWarning() << e;
        }
    });
    olho.start(20);
    p.start(QStringLiteral(KELVO_BIN_DIR) + "/kelvo-rep",
            QStringList{"--ini", m_ini, "--user", s.usuario, "--password", s.senha, "collect", "--all"});
    QVERIFY(p.waitForStarted(5000));
    // The spy's event loop also drives the timer and both simulators while the tool runs.
    QVERIFY(fim.wait(300000));
    olho.stop();
    // Confirms the drop really happened during the run and not after it.
    QVERIFY(derrubado);
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    qInfo().noquote() << saida;
    QCOMPARE(p.exitCode(), 1);
    for (int i = 0; i < 2; ++i) {
        const QString l = linhaDe(saida, QStringLiteral("0000400010000003%1").arg(i));
        // The prefix "REP 0000400010000003x - REP x: falhou: " is 39 characters, so a size above
        // 45 requires a reason of at least seven characters.
        QVERIFY2(l.startsWith(QStringLiteral("REP 0000400010000003%1 - REP %1: falhou: ").arg(i)) &&
                     l.size() > 45,
                 qPrintable(saida));
    }
    QVERIFY2(
        saida.endsWith("Coleta de todos os REPs: 0 coletado(s), 2 com falha, 0 sem empresa (ignorado(s)).\n"),
        qPrintable(saida));
}

void TesteColetaTodos::usoErrado_data()
{
    QTest::addColumn<QStringList>("args");
    // Each row must give exit code 2 with no stdout and leave no log row.
    QTest::newRow("jobs zero") << QStringList{"--jobs", "0"};
    QTest::newRow("jobs sem valor") << QStringList{"--jobs"};
    QTest::newRow("com --code") << QStringList{"--code", "1"};
    QTest::newRow("pasta vazia") << QStringList{"--folder", ""};
}

void TesteColetaTodos::usoErrado()
{
    QFETCH(QStringList, args);
    QString saida;
    QCOMPARE(rodaTodos(args, &saida), 2);
    QVERIFY(saida.isEmpty());
    // No log row shows the rejection came before any REP was touched.
    QCOMPARE(conta("select count(*) from tblogcoleta"), 0);
}

// QTEST_GUILESS_MAIN runs the test on a QCoreApplication, whose event loop serves the simulators.
QTEST_GUILESS_MAIN(TesteColetaTodos)
#include "test_coletatodos.moc"
