// "Coletar AFD" end to end on a new-generation REP: the flow, the REP2 engine,
// the simulated device on a pseudo-terminal and the database created by the
// program's own creation code.

#include "ambientecoleta.h"
#include "temposteste.h"
#include "testsupport.h"

#include "data/arquivoini.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/sistema.h"
#include "device/common/retorno.h"
#include "device/gen2/motorrep2.h"
#include "gen2/simulador2.h"
#include "operations/coletaafd.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace kelvo;
using namespace kelvo::teste;
using kelvo::sim::SimuladorRep2;

namespace {
// The collector row inserted in init carries this code; outroRepNaLinha gives the simulator a
// different one so that the two no longer match.
const QString kSerie = QStringLiteral("00004000200054321");

// A TCP relay to the test database server that can freeze: once a client
// sends a statement containing `gatilho`, nothing more is relayed either way
// and no connection is closed, as a server that stops answering.
class ServidorCongelavel : public QObject
{
public:
    // Listens on a local port and opens one upstream socket to the real server for each accepted
    // client. The freeze flag is a single member shared by every connection, so once any client
    // sends the trigger, all relaying stops in both directions for all of them.
    ServidorCongelavel(const QString &host, quint16 porta, const QByteArray &gatilho)
        : m_host(host), m_porta(porta), m_gatilho(gatilho)
    {
        // Port 0 lets the system pick a free port; porta() reports the one it chose, which the
        // tests write into the settings file.
        m_escuta.listen(QHostAddress::LocalHost, 0);
        connect(&m_escuta, &QTcpServer::newConnection, this, [this] {
            // A single newConnection signal can stand for several waiting clients, so the loop
            // drains them all.
            while (QTcpSocket *cliente = m_escuta.nextPendingConnection()) {
                // The upstream socket is a child of the client socket, so it is destroyed together
                // with it.
                auto *servidor = new QTcpSocket(cliente);
                servidor->connectToHost(m_host, m_porta);
                connect(cliente, &QTcpSocket::readyRead, this, [this, cliente, servidor] {
                    const QByteArray d = cliente->readAll();
                    // The trigger is checked before the write, so the chunk that holds it is never
                    // forwarded and the server never receives that statement. The check is per
                    // readAll chunk, so it only fires when the trigger arrives within a single
                    // read.
                    if (d.contains(m_gatilho))
                        m_congelado = true;
                    if (!m_congelado)
                        servidor->write(d);
                });
                // Server answers go back to the client only while the relay is not frozen; after
                // the freeze they are read and dropped, and the sockets stay open.
                connect(servidor, &QTcpSocket::readyRead, this, [this, cliente, servidor] {
                    const QByteArray d = servidor->readAll();
                    if (!m_congelado)
                        cliente->write(d);
                });
            }
        });
    }
    quint16 porta() const { return m_escuta.serverPort(); }
    bool congelado() const { return m_congelado; }

private:
    QTcpServer m_escuta;
    QString m_host;
    quint16 m_porta;
    QByteArray m_gatilho;
    bool m_congelado = false;
};
} // namespace

// Each test starts from a fresh collector row and a fresh simulator built in init, and they are
// torn down again in cleanup.
class TesteColetaRep2 : public QObject, protected AmbienteColeta
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase once, then init and cleanup around each test slot below, and
    // cleanupTestCase at the end.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void coletaDuasVezes();
    void outroRepNaLinha();
    void linhaCaiEProximaRecupera();
    void paginaSempreComErro();
    void kelvoRepCollect();
    void servidorCongeladoTermina();

private:
    ResultadoColetaAFD coleta(const QString &arquivo);
    void pontos(int quantos, const QDate &dia);

    std::unique_ptr<SimuladorRep2> m_sim;
    int m_rep = 0;
    // Minute offset of the next punch, reset in init, so that punches from successive pontos calls
    // within one test never share a time.
    int m_minuto = 0;
};

void TesteColetaRep2::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    QString erro;
    // The database stays open for the whole case; erro carries the reason if opening fails.
    QVERIFY2(abreBanco(&erro), qPrintable(erro));
}

// Clears the data left by earlier collections for the CNPJ and registers a serial-line REP whose
// code matches the simulator's. The row's serial port 7 goes with the COM7 entry pointed at the
// simulator's path.
void TesteColetaRep2::init()
{
    gravaMensagens();
    limpaColeta(QStringLiteral("12345678000199"));
    QSqlDatabase db = m_banco->conexao(false);
    executa(db,
            QStringLiteral("insert into tbcoletor (descricao, codigocoletor, idempresa, modelocoletor, "
                           "tipocomunicacao, portaserial) select 'REP DA PORTARIA', '%1', max(idempresa), "
                           "'rep2', 'S', 7 from tbempresa")
                .arg(kSerie));
    // max(idcoletor) picks the row that was just inserted.
    m_rep = valor(db, "select max(idcoletor) from tbcoletor").toInt();
    m_sim = std::make_unique<SimuladorRep2>();
    QVERIFY(m_sim->abre());
    QVERIFY(ArquivoConfig().escreveTexto("PORTAS", "COM7", m_sim->caminho()));
    m_sim->aplicaOpcao("serial", kSerie);
    m_sim->aplicaOpcao("empregador-tipo", "1");
    m_sim->aplicaOpcao("empregador-nome", "EMPRESA TESTE");
    m_sim->aplicaOpcao("empregador-cpfcnpj", "12345678000199");
    m_sim->aplicaOpcao("empregador-cei", "000000000000");
    m_sim->aplicaOpcao("empregador-local", "SEDE");
    m_minuto = 0;
}

void TesteColetaRep2::cleanup()
{
    // The simulator is released before the scope.
    m_sim.reset();
    m_escopo.reset();
}

void TesteColetaRep2::cleanupTestCase()
{
    fechaBanco();
}

void TesteColetaRep2::pontos(int quantos, const QDate &dia)
{
    // Punches are one minute apart from 06:00; 600 of them run from 06:00 to 15:59.
    for (int i = 0; i < quantos; ++i, ++m_minuto)
        m_sim->registraPonto(QDateTime(dia, QTime(6, 0).addSecs(60 * m_minuto)), "012345678901");
}

ResultadoColetaAFD TesteColetaRep2::coleta(const QString &arquivo)
{
    FluxoColetaAFD fluxo;
    // The model match ignores case, so the row's 'rep2' gets a MotorREP2 with the short test
    // timings; any other model gets nullptr.
    fluxo.defineFabrica([](const QString &modelo, QObject *parent) -> MotorREP * {
        return modelo.toUpper() == QLatin1String("REP2") ? new MotorREP2(temposRapidosRep2(), parent)
                                                         : nullptr;
    });
    if (!fluxo.carregaColetor(m_rep))
        return fluxo.resultado();
    QSignalSpy fim(&fluxo, &FluxoColetaAFD::concluida);
    // The spy exists before inicia, so a concluida emitted during inicia itself is caught and the
    // wait is skipped.
    if (fluxo.inicia(arquivo, false, QDate(), QDate()) && fim.isEmpty())
        fim.wait(30000);
    return fluxo.resultado();
}

void TesteColetaRep2::coletaDuasVezes()
{
    pontos(40, QDate(2026, 3, 2)); // two full pages and a cache; records cut at both boundaries
    const QString a1 = m_pasta->arquivo("AFD1.txt");
    ResultadoColetaAFD r = coleta(a1);
    QVERIFY2(r.situacao == ResultadoColetaAFD::Situacao::ComRegistros,
             qPrintable(m_gravada.textos().join(" | ")));
    QCOMPARE(r.retorno, QStringLiteral("0;AFD gerado com sucesso"));
    // The simulator's employer CNPJ fails its check digit: the checker's warning follows.
    QVERIFY(m_gravada.textos().contains(QStringLiteral("Coleta realizada com sucesso!")));
    // 42 line ends: the 40 records plus two other lines.
    QCOMPARE(lido(a1).count("\r\n"), 42);
    QCOMPARE(conta("select count(*) from tbafd"), 40);
    // 40 × 36 = 1440 bytes: two full 512-byte pages are stored, and the remaining 416 bytes are
    // not stored as a page.
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 2);
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'S' and datahorafim is not null"), 1);
    // The backup row holds the generated file byte for byte.
    QCOMPARE(valor(m_banco->conexao(false), "select Arquivo from tbbackupafd").toByteArray(), lido(a1));

    // m_minuto goes on from 40, so the new punches fall at 06:40 and later on the next day.
    pontos(30, QDate(2026, 3, 3));
    const QString a2 = m_pasta->arquivo("AFD2.txt");
    r = coleta(a2);
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    // 72 = 70 + 2: the second file holds every record, the first 40 as well as the 30 new ones,
    // while tbafd gains no duplicate NSR.
    QCOMPARE(lido(a2).count("\r\n"), 72);
    QCOMPARE(conta("select count(*) from tbafd"), 70);
    QCOMPARE(conta("select count(distinct nsr) from tbafd"), 70);
    // One backup row is expected for each collection.
    QCOMPARE(conta("select count(*) from tbbackupafd"), 2);
}

void TesteColetaRep2::outroRepNaLinha()
{
    m_sim->aplicaOpcao("serial", "00004000200099999");
    pontos(40, QDate(2026, 3, 2));
    const ResultadoColetaAFD r = coleta(m_pasta->arquivo("AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    QCOMPARE(m_gravada.ultima(),
             QStringLiteral(
                 "O coletor selecionado é diferente do que está ligado.\rCódigo do REP: 00004000200099999"));
    // The mismatch must stop the flow before any page read (#MRP) or UPA is sent.
    for (const QByteArray &q : m_sim->requisicoes())
        QVERIFY2(!q.startsWith("#MRP") && !q.startsWith("#UPA"), q.constData());
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 0);
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'N'"), 1);
}

void TesteColetaRep2::linhaCaiEProximaRecupera()
{
    // 600 × 36 = 21600 bytes, which is 42 full pages (21504 bytes) plus 96 bytes. With the line
    // dropped after 25 pages, only the first group of 20 is committed.
    pontos(40 * 15, QDate(2026, 3, 2)); // 42 full pages: two groups of 20 stored while reading
    m_sim->aplicaOpcao("derruba-apos", "25");
    ResultadoColetaAFD r = coleta(m_pasta->arquivo("AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Não houve resposta do terminal"));
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 20); // the first group stays stored
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'N'"), 1);
    QCOMPARE(conta("select count(*) from tbafd"), 0);

    // The device answers again: the next collection starts at the highest stored page.
    m_sim.reset();
    // A new simulator opens a new pseudo-terminal, so COM7 must be written again with its path.
    m_sim = std::make_unique<SimuladorRep2>();
    QVERIFY(m_sim->abre());
    QVERIFY(ArquivoConfig().escreveTexto("PORTAS", "COM7", m_sim->caminho()));
    m_sim->aplicaOpcao("serial", kSerie);
    m_sim->aplicaOpcao("empregador-tipo", "1");
    m_sim->aplicaOpcao("empregador-nome", "EMPRESA TESTE");
    m_sim->aplicaOpcao("empregador-cpfcnpj", "12345678000199");
    // Replaying the same 600 punches from 06:00 rebuilds the same memory, so the pages stored by
    // the failed run still match the device.
    m_minuto = 0;
    pontos(40 * 15, QDate(2026, 3, 2));
    r = coleta(m_pasta->arquivo("AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QByteArray primeiro;
    for (const QByteArray &q : m_sim->requisicoes())
        if (q.startsWith("#MRP")) {
            // The bytes after "#MRP" are the page address, shown as hex for the comparison.
            primeiro = q.mid(4).toHex().toUpper();
            break;
        }
    QCOMPARE(primeiro, QByteArray("00002600")); // page 19 (0x2600), the highest stored, read again
    // 21600 / 512 gives 42 in integer division: every full page ends up stored.
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 40 * 15 * 36 / 512);
    QCOMPARE(conta("select count(*) from tbafd"), 600);
    QCOMPARE(conta("select count(distinct nsr) from tbafd"), 600);
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'S'"), 1);
}

void TesteColetaRep2::paginaSempreComErro()
{
    pontos(40, QDate(2026, 3, 2));
    // The test expects this option to make page checks keep failing, so the collection must give
    // up.
    m_sim->aplicaOpcao("check-errado", "-1");
    const ResultadoColetaAFD r = coleta(m_pasta->arquivo("AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    QVERIFY2(m_gravada.ultima().contains("erro de verificação"), qPrintable(m_gravada.ultima()));
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 0);
    // A failed collection leaves no AFD file behind.
    QVERIFY(!QFile::exists(m_pasta->arquivo("AFD.txt")));
}

void TesteColetaRep2::kelvoRepCollect()
{
    // The tool as a scheduled task runs it: its own settings file, the account
    // on the command line, the REP by its code; an existing file is replaced.
    pontos(40, QDate(2026, 3, 2));
    const Servidor s = servidor();
    const QString ini = m_pasta->arquivo("agenda/sistema.INI");
    QVERIFY(QDir().mkpath(m_pasta->arquivo("agenda")));
    {
        ArquivoIni cfg(ini);
        cfg.escreveTexto("BDADOS", "HostName", s.host);
        cfg.escreveTexto("BDADOS", "Database", m_banco->nome());
        cfg.escreveInteiro("BDADOS", "PORTA", s.porta);
        cfg.escreveInteiro("BANCO", "qualbanco", 0);
        cfg.escreveTexto("PORTAS", "COM7", m_sim->caminho());
        cfg.escreveTexto("CONFIG", "AFDFOLDER", m_pasta->arquivo("agenda/afd"));
    }
    const QString arquivo = m_pasta->arquivo("agendado.txt");
    {
        // An existing file with other content: the 42 line ends checked below show it was
        // replaced.
        QFile velho(arquivo);
        QVERIFY(velho.open(QIODevice::WriteOnly));
        velho.write("antigo");
    }
    // Returns -1 if the tool did not start and -2 if it did not finish within 60 s; otherwise it
    // returns the exit code, with stdout followed by stderr in saida.
    auto roda = [&](const QStringList &args, QString *saida) {
        QProcess p;
        QSignalSpy fim(&p, &QProcess::finished);
        p.start(QStringLiteral(KELVO_BIN_DIR) + "/kelvo-rep",
                QStringList{"--ini", ini, "--user", s.usuario, "--password", s.senha, "collect"} + args);
        if (!p.waitForStarted(5000))
            return -1;
        // QSignalSpy::wait runs the event loop, which the in-process simulator needs in order to
        // answer; a blocking waitForFinished would keep it from answering.
        if (fim.isEmpty() && !fim.wait(60000)) // the simulated device answers on this loop
            return -2;
        *saida = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString saida;
    QCOMPARE(roda({"--code", kSerie, "--file", arquivo}, &saida), 0);
    QVERIFY2(saida.contains("Coleta realizada com sucesso!"), qPrintable(saida));
    QVERIFY(saida.contains("AFD: " + arquivo));
    QCOMPARE(lido(arquivo).count("\r\n"), 42);
    QCOMPARE(conta("select count(*) from tbafd"), 40);
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'S'"), 1);

    // Without --file: the default name in CONFIG/AFDFOLDER, the period given.
    QCOMPARE(roda({"--rep", QString::number(m_rep), "--from", "02/03/2026", "--to", "02/03/2026"}, &saida),
             0);
    // The default name is the AFDFOLDER path, then "AFD", the REP code, "_" and today's date as
    // yyMMdd.
    const QString padrao =
        m_pasta->arquivo("agenda/afd/AFD") + kSerie + "_" + QDate::currentDate().toString("yyMMdd") + ".txt";
    QVERIFY2(saida.contains("AFD: " + padrao), qPrintable(saida));
    QCOMPARE(lido(padrao).count("\r\n"), 42);

    // Failures exit non-zero: another REP on the line, an unknown code, a usage error.
    m_sim->aplicaOpcao("serial", "00004000200099999");
    QCOMPARE(roda({"--code", kSerie}, &saida), 1);
    QVERIFY2(saida.contains("O coletor selecionado é diferente do que está ligado."), qPrintable(saida));
    QCOMPARE(roda({"--code", "NAOCADASTRADO"}, &saida), 1);
    // Giving both --rep and --code is a usage error and exits with 2, not 1.
    QCOMPARE(roda({"--rep", "1", "--code", kSerie}, &saida), 2);
    // Only the run with another REP on the line is expected to leave a failed log row; the unknown
    // code and the usage error leave none.
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'N'"), 1);
}

void TesteColetaRep2::servidorCongeladoTermina()
{
    // The database server stops answering in the middle of a statement (the
    // split of the pages into tbafd): the read time-out ends the collection
    // with a failure instead of a wait for ever.
    pontos(40, QDate(2026, 3, 2));
    const Servidor s = servidor();
    // An empty host in the server settings falls back to loopback for the relay.
    ServidorCongelavel congelavel(s.host.isEmpty() ? QStringLiteral("127.0.0.1") : s.host, quint16(s.porta),
                                  QByteArrayLiteral("spTransferemrpafd"));
    const QString ini = m_pasta->arquivo("congela/sistema.INI");
    QVERIFY(QDir().mkpath(m_pasta->arquivo("congela")));
    {
        ArquivoIni cfg(ini);
        cfg.escreveTexto("BDADOS", "HostName", "127.0.0.1");
        cfg.escreveTexto("BDADOS", "Database", m_banco->nome());
        // The tool reaches the database only through the relay, so freezing the relay freezes its
        // server.
        cfg.escreveInteiro("BDADOS", "PORTA", congelavel.porta());
        cfg.escreveInteiro("BANCO", "qualbanco", 0);
        cfg.escreveTexto("PORTAS", "COM7", m_sim->caminho());
    }
    const QString arquivo = m_pasta->arquivo("congela/afd.txt");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable is set in the child's environment only; the test's own connection is
    // unaffected.
    env.insert("KELVO_DB_TIMEOUT", "3");
    p.setProcessEnvironment(env);
    QSignalSpy fim(&p, &QProcess::finished);
    QElapsedTimer relogio;
    relogio.start();
    p.start(QStringLiteral(KELVO_BIN_DIR) + "/kelvo-rep",
            {"--ini", ini, "--user", s.usuario, "--password", s.senha, "collect", "--code", kSerie, "--file",
             arquivo});
    QVERIFY(p.waitForStarted(5000));
    // Bounded: three read time-outs of 3 s at the most, and a reconnection's wait.
    const bool terminou = fim.wait(120000);
    if (!terminou)
        p.kill();
    QVERIFY(terminou);
    // Confirms the trigger was actually seen, so the failure comes from the freeze and not from
    // something earlier.
    QVERIFY(congelavel.congelado());
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(saida.contains("não foi possível transferir as marcações para o banco de dados"),
             qPrintable(saida));
    // Well under the 120 s wait: the time-out, not the kill, ended the run.
    QVERIFY2(relogio.elapsed() < 100000, qPrintable(QString::number(relogio.elapsed())));
    // The pages stay stored for the next collection; the log row says it did not end.
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 2);
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'N'"), 1);
}

QTEST_GUILESS_MAIN(TesteColetaRep2)
#include "test_coletarep2.moc"
