// "Coletar AFD" end to end on a first-generation REP: the flow, the V1 engine,
// the simulated device over TCP/IP (and once over a pseudo-terminal) and the
// database created by the program's own creation code.

#include "ambientecoleta.h"
#include "temposteste.h"
#include "testsupport.h"

#include "data/cp1252.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/sistema.h"
#include "device/common/paginas.h"
#include "device/common/retorno.h"
#include "device/gen1/motorv1.h"
#include "operations/coletaafd.h"
#include "simulador1.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using namespace kelvo;
using namespace kelvo::teste;
using kelvo::sim::SimuladorRep1;

namespace {
const QString kSerie = QStringLiteral("00004000100012345");
} // namespace

class TesteColetaRep1 : public QObject, protected AmbienteColeta
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void coletaDuasVezes();
    void ponteiroZeroLeSoOCache();
    void semEmpregador();
    void somaErradaUmaVezESempre();
    void linhaCaiEProximaRecupera();
    void despertaMasNaoRespondeTermina_data();
    void despertaMasNaoRespondeTermina();
    void portaSerial();

private:
    // The response tick is the program's own unless given: a busy machine may
    // pause the test longer than a short tick, and a page then asked again
    // would change the requests the cases check one by one.  The cases that
    // wait for silent ticks give the short one.
    ResultadoColetaAFD coleta(const QString &arquivo, int tick = TemporizacaoV1().tmTimeout);
    QList<QByteArray> paginasPedidas() const;
    void novoSimulador();

    std::unique_ptr<SimuladorRep1> m_sim;
    int m_rep = 0;
};

void TesteColetaRep1::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    QString erro;
    QVERIFY2(abreBanco(&erro), qPrintable(erro));
}

void TesteColetaRep1::novoSimulador()
{
    m_sim = std::make_unique<SimuladorRep1>();
    QVERIFY(m_sim->escutaTCP());
    m_sim->estado().serial = kSerie;
    m_sim->estado().tipoEmpregador = '1';
    m_sim->estado().nomeEmpregador = QStringLiteral("EMPRESA TESTE").leftJustified(150);
    m_sim->estado().cpfCnpj = QStringLiteral("12345678000199");
    m_sim->estado().cei = QStringLiteral("000000000000");
    QSqlDatabase db = m_banco->conexao(false);
    QSqlQuery q(db);
    q.prepare("update tbcoletor set portaip = :p where idcoletor = :id");
    q.bindValue(":p", int(m_sim->portaTCP()));
    q.bindValue(":id", m_rep);
    QVERIFY(q.exec());
}

void TesteColetaRep1::init()
{
    gravaMensagens();
    QSqlDatabase db = m_banco->conexao(false);
    executa(db, "drop trigger if exists lento");
    limpaColeta(QStringLiteral("12345678000199"));
    executa(db, QStringLiteral("insert into tbcoletor (descricao, codigocoletor, idempresa, modelocoletor, "
                               "tipocomunicacao, ip, portaip, portaserial) select 'REP DO GALPAO', '%1', "
                               "max(idempresa), 'REP', 'T', '127.0.0.1', null, 7 from tbempresa")
                    .arg(kSerie));
    m_rep = valor(db, "select max(idcoletor) from tbcoletor").toInt();
    novoSimulador();
    ArquivoConfig().escreveBooleano("CONFIG", "DEBUG", false);
}

void TesteColetaRep1::cleanup()
{
    m_sim.reset();
    m_escopo.reset();
}

void TesteColetaRep1::cleanupTestCase()
{
    fechaBanco();
}

ResultadoColetaAFD TesteColetaRep1::coleta(const QString &arquivo, int tick)
{
    FluxoColetaAFD fluxo;
    TemporizacaoV1 tempos = temposRapidosV1();
    tempos.tmTimeout = tick;
    fluxo.defineFabrica([tempos](const QString &modelo, QObject *parent) -> MotorREP * {
        return modelo.toUpper() == QLatin1String("REP") ? new MotorV1(tempos, parent) : nullptr;
    });
    if (!fluxo.carregaColetor(m_rep))
        return fluxo.resultado();
    QSignalSpy fim(&fluxo, &FluxoColetaAFD::concluida);
    if (fluxo.inicia(arquivo, false, QDate(), QDate()) && fim.isEmpty())
        fim.wait(60000);
    return fluxo.resultado();
}

QList<QByteArray> TesteColetaRep1::paginasPedidas() const
{
    QList<QByteArray> r;
    for (const QByteArray &p : m_sim->pedidos())
        if (p.startsWith("MRP"))
            r << p.mid(3).toHex().toUpper();
    return r;
}

void TesteColetaRep1::coletaDuasVezes()
{
    // 40 punches of 36 bytes: two full pages and a cache; records cut at both boundaries.
    m_sim->estado().geraMarcacoes(40, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    const QString a1 = m_pasta->arquivo("AFD1.txt");
    ResultadoColetaAFD r = coleta(a1);
    QVERIFY2(r.situacao == ResultadoColetaAFD::Situacao::ComRegistros,
             qPrintable(m_gravada.textos().join(" | ")));
    QCOMPARE(r.retorno, QStringLiteral("0;AFD gerado com sucesso"));
    QCOMPARE(paginasPedidas(), (QList<QByteArray>{"00000000", "00000200"}));
    QCOMPARE(lido(a1).count("\r\n"), 42);
    const QByteArray cab = lido(a1).left(232);
    QCOMPARE(cab.mid(187, 17), kSerie.toLatin1());
    QCOMPARE(cab.mid(10, 15), QByteArray("112345678000199"));
    QCOMPARE(conta("select count(*) from tbafd"), 40);
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 2);
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'S'"), 1);
    QCOMPARE(valor(m_banco->conexao(false), "select Arquivo from tbbackupafd").toByteArray(), lido(a1));

    m_sim->limpaRegistro();
    m_sim->estado().geraMarcacoes(30, QDateTime(QDate(2026, 3, 3), QTime(8, 0)));
    r = coleta(m_pasta->arquivo("AFD2.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QCOMPARE(paginasPedidas(), (QList<QByteArray>{"00000200", "00000400", "00000600"}));
    QCOMPARE(lido(m_pasta->arquivo("AFD2.txt")).count("\r\n"), 72);
    QCOMPARE(conta("select count(*) from tbafd"), 70);
    QCOMPARE(conta("select count(distinct nsr) from tbafd"), 70);
}

void TesteColetaRep1::ponteiroZeroLeSoOCache()
{
    m_sim->estado().geraMarcacoes(5, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    const ResultadoColetaAFD r = coleta(m_pasta->arquivo("AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QVERIFY(paginasPedidas().isEmpty());
    QVERIFY(m_sim->comandos().contains("UPA"));
    QCOMPARE(lido(m_pasta->arquivo("AFD.txt")).count("\r\n"), 7);
    QCOMPARE(conta("select count(*) from tbafd"), 5);
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 0);
}

void TesteColetaRep1::semEmpregador()
{
    m_sim->estado().cpfCnpj = QStringLiteral("00000000000000");
    m_sim->estado().geraMarcacoes(40, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    const ResultadoColetaAFD r = coleta(m_pasta->arquivo("AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Envie o empregador antes de coletar"));
    QVERIFY(paginasPedidas().isEmpty());
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'N'"), 1);
}

void TesteColetaRep1::somaErradaUmaVezESempre()
{
    m_sim->estado().geraMarcacoes(40, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    m_sim->defeitos().paginasSomaErrada = 1;
    ResultadoColetaAFD r = coleta(m_pasta->arquivo("AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QCOMPARE(paginasPedidas(), (QList<QByteArray>{"00000000", "00000000", "00000200"}));
    QCOMPARE(conta("select count(*) from tbafd"), 40);
    // The damaged copy carried the intact page's sum; only the good copy is kept.
    const QByteArray memoria = m_sim->estado().memoria;
    QCOMPARE(coluna("select conteudo from tbmemoriarep order by mrp"),
             (QStringList{deCp1252(memoria.left(512)), deCp1252(memoria.mid(512, 512))}));
    QStringList registros = deCp1252(memoria).split(QStringLiteral("\r\n"));
    QCOMPARE(registros.takeLast(), QString());
    QCOMPARE(registros.size(), 40);
    QCOMPARE(coluna("select conteudo from tbafd order by nsr"), registros);
    QCOMPARE(QString::fromLatin1(lido(m_pasta->arquivo("AFD.txt"))).split(QStringLiteral("\r\n")).mid(1, 40),
             registros);

    executa(m_banco->conexao(false), "delete from tbmemoriarep");
    m_sim->limpaRegistro();
    m_sim->defeitos().paginasSomaErrada = -1;
    r = coleta(m_pasta->arquivo("AFD2.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    QVERIFY2(m_gravada.ultima().contains("erro de verificação"), qPrintable(m_gravada.ultima()));
    QCOMPARE(paginasPedidas().size(), MaxRepeticoesVerificacao);
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 0);
    QVERIFY(!QFile::exists(m_pasta->arquivo("AFD2.txt")));
}

void TesteColetaRep1::linhaCaiEProximaRecupera()
{
    m_sim->estado().geraMarcacoes(600, QDateTime(QDate(2026, 3, 2), QTime(6, 0))); // 42 full pages
    m_sim->defeitos().derrubaAposPaginas = 25;
    ResultadoColetaAFD r = coleta(m_pasta->arquivo("AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Não houve resposta do terminal"));
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 20); // the first group stays stored
    QCOMPARE(conta("select count(*) from tbafd"), 0);
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'N'"), 1);

    const QByteArray memoria = m_sim->estado().memoria;
    const quint32 nsr = m_sim->estado().nsr;
    novoSimulador();
    m_sim->estado().memoria = memoria;
    m_sim->estado().nsr = nsr;
    r = coleta(m_pasta->arquivo("AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QCOMPARE(paginasPedidas().value(0), QByteArray("00002600")); // the highest stored page, read again
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 42);
    QCOMPARE(conta("select count(*) from tbafd"), 600);
    QCOMPARE(conta("select count(distinct nsr) from tbafd"), 600);
}

void TesteColetaRep1::despertaMasNaoRespondeTermina_data()
{
    // A device that keeps answering the wake-up but stops answering the requests
    // after some pages: the repeats are bounded and the collection ends.
    QTest::addColumn<int>("aposPaginas"); // pages served
    QTest::addColumn<int>("gravadas");
    // The request the device falls silent at (its first after a page request).
    QTest::addColumn<QByteArray>("repetido");
    QTest::addColumn<QString>("passo");
    QTest::addColumn<QString>("paginaLenta"); // its insert takes twice the tick (empty: none)
    QTest::newRow("nas páginas") << 25 << 20 << QByteArray("MRP\x00\x00\x32\x00", 7) << "CMD_COLETAMRP"
                                 << QString();
    QTest::newRow("no cache") << 42 << 40 << QByteArray("TCM") << "CMD_COLETACACHESTATUS" << QString();
    // A busy machine: storing a group takes longer than a tick.  Once well
    // before the device falls silent, once just before.
    QTest::newRow("grupo lento antes") << 25 << 20 << QByteArray("MRP\x00\x00\x32\x00", 7) << "CMD_COLETAMRP"
                                       << "00002600";
    QTest::newRow("grupo lento no fim") << 40 << 40 << QByteArray("MRP\x00\x00\x50\x00", 7) << "CMD_COLETAMRP"
                                        << "00004E00";
}

void TesteColetaRep1::despertaMasNaoRespondeTermina()
{
    QFETCH(int, aposPaginas);
    QFETCH(int, gravadas);
    QFETCH(QByteArray, repetido);
    QFETCH(QString, passo);
    QFETCH(QString, paginaLenta);
    if (!paginaLenta.isEmpty())
        executa(m_banco->conexao(false),
                QStringLiteral("create trigger lento before insert on tbmemoriarep for each row begin "
                               "if new.mrp = '%1' then do sleep(%2); end if; end")
                    .arg(paginaLenta)
                    .arg(2 * temposRapidosV1().tmTimeout / 1000.0));
    ArquivoConfig().escreveBooleano("CONFIG", "DEBUG", true);
    m_sim->estado().geraMarcacoes(600, QDateTime(QDate(2026, 3, 2), QTime(6, 0))); // 42 full pages
    // Silent from the request on, not after a count of pages: a page asked
    // twice on a busy machine does not move the point.
    bool houvePagina = false;
    connect(m_sim.get(), &SimuladorRep1::pedidoRecebido, m_sim.get(), [&](const QByteArray &p) {
        houvePagina = houvePagina || p.startsWith("MRP");
        if (houvePagina && p == repetido)
            m_sim->defeitos().ignoraPedidos = true;
    });
    const ResultadoColetaAFD r = coleta(m_pasta->arquivo("AFD.txt"), temposRapidosV1().tmTimeout);
    ArquivoConfig().escreveBooleano("CONFIG", "DEBUG", false);
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    QCOMPARE(r.retorno, QString());
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Não houve resposta do terminal"));
    QVERIFY(!m_sim->comandos().contains("UPA"));
    // The pages of the groups already stored stay stored; no AFD file.
    QCOMPARE(conta("select count(*) from tbmemoriarep"), gravadas);
    QCOMPARE(coluna("select max(mrp) from tbmemoriarep"),
             QStringList{chavePagina(quint32(gravadas - 1) * 512)});
    QCOMPARE(conta("select count(*) from tbafd"), 0);
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'N'"), 1);
    QVERIFY(!QFile::exists(m_pasta->arquivo("AFD.txt")));

    // The bound, counted from the last page read ("ComandoREP 14": read, the
    // next page asked; "ComandoREP 12": read, the cache asked): the request and
    // its five repeats, six ticks in all, then the end.  A tick counts whenever
    // it fires: on a busy machine one may find the engine still waiting for
    // the wake-up's answer (and the repeat is spent there), so ticks are
    // checked by count and step, not by when they came.
    QStringList log;
    {
        QFile f(m_pasta->arquivo("log.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        for (const QString &l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            log << l.mid(12); // without the time
    }
    qsizetype ultimaLida = -1;
    for (qsizetype i = 0; i < log.size(); ++i)
        if (log.at(i).endsWith(QLatin1String("ComandoREP 14")) ||
            log.at(i).endsWith(QLatin1String("ComandoREP 12")))
            ultimaLida = i;
    QVERIFY(ultimaLida >= 0);
    const QString tick = QStringLiteral("  -  TMTIMEOUT  109 -  ");
    QStringList ticks;
    int repeticoes = 0;
    for (const QString &l : log.mid(ultimaLida + 1)) {
        if (l.contains(QLatin1String("TMTIMEOUT")))
            ticks << l;
        repeticoes += l.endsWith(QLatin1String("ComandoREP 24"));
    }
    QCOMPARE(ticks.size(), 6);
    QCOMPARE(repeticoes, 5);
    int naEspera = 0;
    for (const QString &t : std::as_const(ticks)) {
        QVERIFY2(t == tick + passo || t == tick + QLatin1String("CMD_INICIASERIAL"), qPrintable(t));
        naEspera += t == tick + passo;
    }
    // Each tick that found the request written ended one unanswered request:
    // the device saw exactly those after its last page, and every page before.
    QVERIFY(naEspera >= 1);
    const QList<QByteArray> pedidos = m_sim->pedidos();
    qsizetype silencio = 0;
    while (silencio < pedidos.size() && !pedidos.at(silencio).startsWith("MRP"))
        ++silencio;
    while (silencio < pedidos.size() && pedidos.at(silencio) != repetido)
        ++silencio;
    QCOMPARE(pedidos.mid(silencio), QList<QByteArray>(naEspera, repetido));
    QSet<QByteArray> paginas;
    for (const QByteArray &p : pedidos.mid(0, silencio))
        if (p.startsWith("MRP"))
            paginas.insert(p);
    QCOMPARE(paginas.size(), aposPaginas);
    QVERIFY(m_sim->paginasServidas() >= aposPaginas);
    // With a slow group the same holds: each new request gets a full tick
    // of its own, so the storing time is never counted against it.
}

void TesteColetaRep1::portaSerial()
{
    m_sim = std::make_unique<SimuladorRep1>();
    QVERIFY(m_sim->criaPty());
    m_sim->estado().serial = kSerie;
    m_sim->estado().cpfCnpj = QStringLiteral("12345678000199");
    m_sim->estado().geraMarcacoes(20, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    QVERIFY(ArquivoConfig().escreveTexto("PORTAS", "COM7", m_sim->caminhoPty()));
    executa(m_banco->conexao(false), "update tbcoletor set tipocomunicacao = 'S'");
    const ResultadoColetaAFD r = coleta(m_pasta->arquivo("AFD.txt"));
    QVERIFY2(r.situacao == ResultadoColetaAFD::Situacao::ComRegistros,
             qPrintable(m_gravada.textos().join(" | ")));
    QCOMPARE(paginasPedidas(), (QList<QByteArray>{"00000000"}));
    QCOMPARE(conta("select count(*) from tbafd"), 20);
}

QTEST_GUILESS_MAIN(TesteColetaRep1)
#include "test_coletarep1.moc"
