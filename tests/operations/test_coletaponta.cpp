// "Coletar AFD" at its edges, end to end on both generations: the flow, the
// real engine (first generation over TCP/IP, new generation on a
// pseudo-terminal), the simulated device holding the punch memory each case
// needs, and the database created by the program's own creation code.
//
// Each test runs once per generation: the page store, the AFD assembly and the
// flow are shared, so the same memory must give the same file and the same rows.

#include "ambientecoleta.h"
#include "temposteste.h"
#include "testsupport.h"

#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/sistema.h"
#include "device/common/paginas.h"
#include "device/common/retorno.h"
#include "device/gen1/motorv1.h"
#include "device/gen2/motorrep2.h"
#include "gen2/simulador2.h"
#include "operations/coletaafd.h"
#include "simulador1.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using namespace kelvo;
using namespace kelvo::teste;
using kelvo::sim::SimuladorRep1;
using kelvo::sim::SimuladorRep2;

namespace {

enum class Geracao
{
    V1,
    REP2
};

const QString kSerieV1 = QStringLiteral("00004000100012345");
const QString kSerieRep2 = QStringLiteral("00004000200054321");
const QString kSemRegistros =
    QStringLiteral("Coleta foi realizada, porém não existem registros no período informado!");

// Records without their NSR.  "DDMMAAAA" stands for the day the record is
// put in memory on (see Memoria::repete).
const QByteArray kDia = "DDMMAAAA";

QByteArray ponto(const QByteArray &data = kDia, const QByteArray &hora = "0800")
{
    return "3" + data + hora + "012345678901";
}

QByteArray relogio(const QByteArray &segundaData = kDia, const QByteArray &data = kDia)
{
    return "4" + data + "0600" + segundaData + "0605";
}

QByteArray empregador(const QByteArray &data = kDia)
{
    return "2" + data + "0700" + "1" + "12345678000199" + "000000000000" +
           QByteArray("EMPRESA TESTE").leftJustified(150, ' ') + QByteArray("SEDE").leftJustified(100, ' ');
}

QByteArray funcionario(char operacao, const QByteArray &data = kDia)
{
    return "5" + data + "1200" + operacao + "012345678902" +
           QByteArray("MARIA DA SILVA").leftJustified(52, ' ');
}

struct Registro
{
    QByteArray semNsr;
    bool valido = true; // belongs in the AFD file
};
using Registros = QList<Registro>;

// The punch memory a test puts in the device: records numbered from 1, each
// ended by CR LF, with what the test expects of each.
struct Memoria
{
    struct Linha
    {
        QString texto; // with its NSR
        QDate dia;
        bool valido = true;
    };
    QByteArray bytes;
    quint32 nsr = 0;
    QList<Linha> linhas;

    void acrescenta(const QByteArray &semNsr, const QDate &dia, bool valido = true)
    {
        QByteArray linha = QByteArray::number(++nsr).rightJustified(9, '0') +
                           QByteArray(semNsr).replace(kDia, dia.toString("ddMMyyyy").toLatin1());
        bytes += linha + "\r\n";
        linhas.append({QString::fromLatin1(linha), dia, valido});
    }
    // The records once for each day from `primeiro`, one day after the other.
    void repete(const Registros &registros, int dias, const QDate &primeiro)
    {
        for (int d = 0; d < dias; ++d)
            for (const Registro &r : registros)
                acrescenta(r.semNsr, primeiro.addDays(d), r.valido);
    }
    void pontos(int n, const QDate &dia)
    {
        for (int i = 0; i < n; ++i)
            acrescenta(ponto(kDia, QTime(8, 0).addSecs(60 * i).toString("hhmm").toLatin1()), dia);
    }
    // The records the file must carry for the period (every day when null).
    QStringList esperadas(const QDate &inicio = QDate(), const QDate &fim = QDate()) const
    {
        QStringList r;
        for (const Linha &l : linhas)
            if (l.valido && (inicio.isNull() || (l.dia >= inicio && l.dia <= fim)))
                r << l.texto;
        return r;
    }
};

// "999999999", the number of records of types 2, 3, 4 and 5 (nine digits each), "9".
QString trailer(int t2, int t3, int t4, int t5)
{
    QString t = QStringLiteral("999999999");
    for (int n : {t2, t3, t4, t5})
        t += QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0'));
    return t + QLatin1Char('9');
}

QString trailerDe(const QStringList &linhas)
{
    int n[10] = {};
    for (const QString &l : linhas)
        if (l.at(9).isDigit())
            ++n[l.at(9).digitValue()];
    return trailer(n[2], n[3], n[4], n[5]);
}

} // namespace

Q_DECLARE_METATYPE(Geracao)
Q_DECLARE_METATYPE(Registros)

class TesteColetaPonta : public QObject, protected AmbienteColeta
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void paginasEmGruposDeVinte_data();
    void paginasEmGruposDeVinte();
    void filtroPorPeriodo_data();
    void filtroPorPeriodo();
    void contagemPorTipo_data();
    void contagemPorTipo();
    void inicioNaoAbaixoDoPonteiro_data();
    void inicioNaoAbaixoDoPonteiro();
    void arquivoSemPermissao_data();
    void arquivoSemPermissao();

private:
    // The REP of the generation in tbcoletor, and its device holding `memoria`.
    void prepara(Geracao g, const Memoria &memoria);
    void abreSimulador();
    QString serie() const { return m_geracao == Geracao::V1 ? kSerieV1 : kSerieRep2; }
    // The engines' own response time-outs, unless the device is to fall
    // silent: a busy machine may pause the test longer than a short one, and a
    // page then asked again would change the requests the cases count.
    ResultadoColetaAFD coleta(const QString &arquivo, bool filtro = false, const QDate &inicio = QDate(),
                              const QDate &fim = QDate(), bool silencia = false);
    // Addresses of the memory pages the device was asked for, in order.
    QList<quint32> paginasPedidas() const;
    void limpaPedidos();
    // Pages stored per connection of the page store, in order of storing.
    QList<int> grupos() const;
    // Header, the expected records in order, trailer.
    void confereArquivo(const QByteArray &arquivo, const QStringList &esperadas,
                        const QString &trailerEsperado);

    std::unique_ptr<SimuladorRep1> m_sim1;
    std::unique_ptr<SimuladorRep2> m_sim2;
    Geracao m_geracao = Geracao::V1;
    Memoria m_memoria;
    int m_rep = 0;
};

void TesteColetaPonta::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    QString erro;
    QVERIFY2(abreBanco(&erro), qPrintable(erro));
    // Every stored page leaves the connection it was stored on: the pages of
    // one group share a connection.
    QSqlDatabase db = m_banco->conexao(false);
    executa(db, "create table tbteste_gravacoes (id int auto_increment primary key, conexao bigint not null, "
                "mrp varchar(8) not null)");
    executa(db, "create trigger trteste_gravacoes after insert on tbmemoriarep for each row "
                "insert into tbteste_gravacoes (conexao, mrp) values (connection_id(), new.mrp)");
    // A page read again replaces the stored one in place (the split's own
    // update marks pages converted, "S": not a storing).
    executa(db,
            "create trigger trteste_regravacoes after update on tbmemoriarep for each row "
            "begin if new.afdconvertido = 'N' then "
            "insert into tbteste_gravacoes (conexao, mrp) values (connection_id(), new.mrp); end if; end");
}

void TesteColetaPonta::init()
{
    gravaMensagens();
    limpaColeta(QStringLiteral("12345678000199"), false, {QStringLiteral("tbteste_gravacoes")});
}

void TesteColetaPonta::cleanup()
{
    m_sim1.reset();
    m_sim2.reset();
    m_escopo.reset();
}

void TesteColetaPonta::cleanupTestCase()
{
    fechaBanco();
}

void TesteColetaPonta::prepara(Geracao g, const Memoria &memoria)
{
    m_geracao = g;
    m_memoria = memoria;
    QSqlDatabase db = m_banco->conexao(false);
    if (g == Geracao::V1)
        executa(db,
                QStringLiteral("insert into tbcoletor (descricao, codigocoletor, idempresa, modelocoletor, "
                               "tipocomunicacao, ip, portaip, portaserial) select 'REP DO GALPAO', '%1', "
                               "max(idempresa), 'REP', 'T', '127.0.0.1', null, 7 from tbempresa")
                    .arg(kSerieV1));
    else
        executa(db,
                QStringLiteral("insert into tbcoletor (descricao, codigocoletor, idempresa, modelocoletor, "
                               "tipocomunicacao, portaserial) select 'REP DA PORTARIA', '%1', "
                               "max(idempresa), 'rep2', 'S', 7 from tbempresa")
                    .arg(kSerieRep2));
    m_rep = valor(db, "select max(idcoletor) from tbcoletor").toInt();
    abreSimulador();
}

void TesteColetaPonta::abreSimulador()
{
    m_sim1.reset();
    m_sim2.reset();
    if (m_geracao == Geracao::V1) {
        m_sim1 = std::make_unique<SimuladorRep1>();
        QVERIFY(m_sim1->escutaTCP());
        m_sim1->estado().serial = kSerieV1;
        m_sim1->estado().tipoEmpregador = '1';
        m_sim1->estado().nomeEmpregador = QStringLiteral("EMPRESA TESTE").leftJustified(150);
        m_sim1->estado().cpfCnpj = QStringLiteral("12345678000199");
        m_sim1->estado().cei = QStringLiteral("000000000000");
        m_sim1->estado().memoria = m_memoria.bytes;
        m_sim1->estado().nsr = m_memoria.nsr;
        QSqlQuery q(m_banco->conexao(false));
        q.prepare("update tbcoletor set portaip = :p where idcoletor = :id");
        q.bindValue(":p", int(m_sim1->portaTCP()));
        q.bindValue(":id", m_rep);
        QVERIFY(q.exec());
    } else {
        m_sim2 = std::make_unique<SimuladorRep2>();
        QVERIFY(m_sim2->abre());
        QVERIFY(ArquivoConfig().escreveTexto("PORTAS", "COM7", m_sim2->caminho()));
        m_sim2->aplicaOpcao("serial", kSerieRep2);
        m_sim2->aplicaOpcao("empregador-tipo", "1");
        m_sim2->aplicaOpcao("empregador-nome", "EMPRESA TESTE");
        m_sim2->aplicaOpcao("empregador-cpfcnpj", "12345678000199");
        m_sim2->aplicaOpcao("empregador-cei", "000000000000");
        m_sim2->aplicaOpcao("empregador-local", "SEDE");
        m_sim2->estado().memoria = m_memoria.bytes;
        m_sim2->estado().nsr = m_memoria.nsr;
    }
}

ResultadoColetaAFD TesteColetaPonta::coleta(const QString &arquivo, bool filtro, const QDate &inicio,
                                            const QDate &fim, bool silencia)
{
    m_gravada.mensagens.clear();
    FluxoColetaAFD fluxo;
    TemporizacaoV1 v1 = temposRapidosV1();
    TemposREP2 rep2 = temposRapidosRep2();
    if (!silencia) {
        v1.tmTimeout = TemporizacaoV1().tmTimeout;
        rep2.timeout = TemposREP2().timeout;
    }
    fluxo.defineFabrica([v1, rep2](const QString &modelo, QObject *parent) -> MotorREP * {
        const QString m = modelo.toUpper();
        if (m == QLatin1String("REP"))
            return new MotorV1(v1, parent);
        if (m == QLatin1String("REP2"))
            return new MotorREP2(rep2, parent);
        return nullptr;
    });
    if (!fluxo.carregaColetor(m_rep))
        return fluxo.resultado();
    QSignalSpy fim_(&fluxo, &FluxoColetaAFD::concluida);
    if (fluxo.inicia(arquivo, filtro, inicio, fim) && fim_.isEmpty())
        fim_.wait(60000);
    return fluxo.resultado();
}

QList<quint32> TesteColetaPonta::paginasPedidas() const
{
    auto endereco = [](const QByteArray &b) {
        return (quint32(uchar(b.at(0))) << 24) | (quint32(uchar(b.at(1))) << 16) |
               (quint32(uchar(b.at(2))) << 8) | quint32(uchar(b.at(3)));
    };
    QList<quint32> r;
    if (m_sim1) {
        for (const QByteArray &p : m_sim1->pedidos())
            if (p.startsWith("MRP") && p.size() >= 7)
                r << endereco(p.mid(3, 4));
    } else if (m_sim2) {
        for (const QByteArray &p : m_sim2->requisicoes())
            if (p.startsWith("#MRP") && p.size() >= 8)
                r << endereco(p.mid(4, 4));
    }
    return r;
}

void TesteColetaPonta::limpaPedidos()
{
    if (m_sim1)
        m_sim1->limpaRegistro();
    if (m_sim2)
        m_sim2->limpaHistorico();
}

QList<int> TesteColetaPonta::grupos() const
{
    QSqlQuery q(m_banco->conexao(false));
    QList<int> r;
    if (!q.exec("select count(*) from tbteste_gravacoes group by conexao order by min(id)"))
        return {-1};
    while (q.next())
        r << q.value(0).toInt();
    return r;
}

void TesteColetaPonta::confereArquivo(const QByteArray &arquivo, const QStringList &esperadas,
                                      const QString &trailerEsperado)
{
    QVERIFY2(arquivo.endsWith("\r\n"), arquivo.right(60).constData());
    QStringList linhas = QString::fromLatin1(arquivo.chopped(2)).split(QStringLiteral("\r\n"));
    QCOMPARE(linhas.size(), esperadas.size() + 2);
    const QString cab = linhas.takeFirst();
    QCOMPARE(cab.size(), 232);
    QCOMPARE(cab.left(10), QStringLiteral("0000000001"));
    QCOMPARE(cab.mid(10, 15), QStringLiteral("112345678000199"));
    QCOMPARE(cab.mid(37, 150).trimmed(), QStringLiteral("EMPRESA TESTE"));
    QCOMPARE(cab.mid(187, 17), serie());
    // The dates of the first and of the last record kept.
    QCOMPARE(cab.mid(204, 8), esperadas.first().mid(10, 8));
    QCOMPARE(cab.mid(212, 8), esperadas.last().mid(10, 8));
    QVERIFY2(QDateTime::fromString(cab.mid(220, 12), QStringLiteral("ddMMyyyyHHmm")).isValid(),
             qPrintable(cab.mid(220)));
    const QString fimArquivo = linhas.takeLast();
    QCOMPARE(linhas, esperadas);
    QCOMPARE(fimArquivo, trailerEsperado);
}

// ------------------------------------------------------------------ pages in groups

void TesteColetaPonta::paginasEmGruposDeVinte_data()
{
    QTest::addColumn<Geracao>("geracao");
    QTest::addColumn<int>("derrubaApos"); // the device stops answering after this many pages (-1: never)
    QTest::addColumn<QList<int>>("gruposNaQueda"); // pages stored per group before the line falls
    QTest::addColumn<QList<int>>("gruposAoFim");   // pages stored per group by the collection that completes

    for (Geracao g : {Geracao::V1, Geracao::REP2}) {
        const char *n = g == Geracao::V1 ? "V1" : "REP2";
        QTest::addRow("%s sem queda", n) << g << -1 << QList<int>{} << QList<int>{20, 20, 5};
        QTest::addRow("%s queda após 19", n) << g << 19 << QList<int>{} << QList<int>{20, 20, 5};
        // The page that fills a group stores it; the collection that completes
        // reads the highest stored page again.
        QTest::addRow("%s queda após 20", n) << g << 20 << QList<int>{20} << QList<int>{20, 6};
        QTest::addRow("%s queda após 44", n) << g << 44 << QList<int>{20, 20} << QList<int>{6};
    }
}

void TesteColetaPonta::paginasEmGruposDeVinte()
{
    QFETCH(Geracao, geracao);
    QFETCH(int, derrubaApos);
    QFETCH(QList<int>, gruposNaQueda);
    QFETCH(QList<int>, gruposAoFim);

    // 640 punches of 36 bytes fill 45 pages exactly; 5 more make the cache.
    Memoria m;
    for (int d = 0; d < 16; ++d)
        m.pontos(40, QDate(2026, 2, 2).addDays(d));
    m.pontos(5, QDate(2026, 2, 18));
    QCOMPARE(m.bytes.size() / TamanhoPagina, 45);
    prepara(geracao, m);

    const QString arquivo = m_pasta->arquivo("AFD.txt");
    int guardadas = 0;
    if (derrubaApos >= 0) {
        if (m_sim1)
            m_sim1->defeitos().derrubaAposPaginas = derrubaApos;
        else
            m_sim2->defeitos().derrubaAposPaginas = derrubaApos;
        const ResultadoColetaAFD r = coleta(arquivo, false, QDate(), QDate(), true);
        QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
        QCOMPARE(m_gravada.ultima(), QStringLiteral("Não houve resposta do terminal"));
        QCOMPARE(grupos(), gruposNaQueda);
        for (int n : gruposNaQueda)
            guardadas += n;
        QCOMPARE(conta("select count(*) from tbmemoriarep"), guardadas);
        QCOMPARE(conta("select count(*) from tbafd"), 0);
        QVERIFY(!QFile::exists(arquivo));
        executa(m_banco->conexao(false), "delete from tbteste_gravacoes");
        abreSimulador(); // the device answers again, with the same memory
    }

    const ResultadoColetaAFD r = coleta(arquivo);
    QVERIFY2(r.situacao == ResultadoColetaAFD::Situacao::ComRegistros,
             qPrintable(m_gravada.textos().join(" | ")));
    const quint32 inicio = guardadas > 0 ? quint32(guardadas - 1) * TamanhoPagina : 0;
    QCOMPARE(paginasPedidas().value(0), inicio);
    QCOMPARE(grupos(), gruposAoFim);
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 45);
    QCOMPARE(valor(m_banco->conexao(false), "select max(mrp) from tbmemoriarep").toString(),
             QStringLiteral("00005800"));
    QCOMPARE(conta("select count(*) from tbafd"), 645);
    QCOMPARE(conta("select count(distinct nsr) from tbafd"), 645);
    confereArquivo(lido(arquivo), m.esperadas(), trailer(0, 645, 0, 0));
}

// ------------------------------------------------------------------ period filter

void TesteColetaPonta::filtroPorPeriodo_data()
{
    QTest::addColumn<Geracao>("geracao");
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<QDate>("fim");

    for (Geracao g : {Geracao::V1, Geracao::REP2}) {
        const char *n = g == Geracao::V1 ? "V1" : "REP2";
        QTest::addRow("%s um dia", n) << g << QDate(2026, 3, 3) << QDate(2026, 3, 3);
        QTest::addRow("%s dois dias", n) << g << QDate(2026, 3, 3) << QDate(2026, 3, 4);
        QTest::addRow("%s primeiro dia", n) << g << QDate(2026, 2, 20) << QDate(2026, 3, 2);
        QTest::addRow("%s sem registros depois", n) << g << QDate(2026, 3, 10) << QDate(2026, 3, 12);
        QTest::addRow("%s sem registros antes", n) << g << QDate(2026, 1, 1) << QDate(2026, 3, 1);
    }
}

void TesteColetaPonta::filtroPorPeriodo()
{
    QFETCH(Geracao, geracao);
    QFETCH(QDate, inicio);
    QFETCH(QDate, fim);

    // Four days of every record type: five pages and a cache, records cut at
    // the page boundaries.
    Memoria m;
    const QDate d2(2026, 3, 2), d3(2026, 3, 3), d4(2026, 3, 4), d5(2026, 3, 5);
    m.acrescenta(empregador(), d2);
    m.pontos(18, d2);
    m.acrescenta(relogio(), d3);
    m.pontos(18, d3);
    m.acrescenta(funcionario('I'), d3);
    m.pontos(18, d4);
    m.acrescenta(empregador(), d4);
    m.pontos(6, d5);
    QCOMPARE(m.bytes.size() / TamanhoPagina, 5);
    prepara(geracao, m);

    const QString arquivo = m_pasta->arquivo("AFD.txt");
    const ResultadoColetaAFD r = coleta(arquivo, true, inicio, fim);
    const QStringList esperadas = m.esperadas(inicio, fim);
    // The split into tbafd is never restricted to the period.
    QCOMPARE(conta("select count(*) from tbafd"), m.linhas.size());
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'S' and datahorafim is not null"), 1);
    if (esperadas.isEmpty()) {
        QVERIFY2(r.situacao == ResultadoColetaAFD::Situacao::SemRegistros,
                 qPrintable(m_gravada.textos().join(" | ")));
        QVERIFY(r.sucesso());
        QCOMPARE(r.retorno, QStringLiteral("0;AFD gerado com sucesso"));
        QCOMPARE(m_gravada.ultima(), kSemRegistros);
        QVERIFY(QFile::exists(arquivo));
        QCOMPARE(lido(arquivo), QByteArray());
        QCOMPARE(r.idbackupafd, 0);
        QCOMPARE(conta("select count(*) from tbbackupafd"), 0);
        return;
    }
    QVERIFY2(r.situacao == ResultadoColetaAFD::Situacao::ComRegistros,
             qPrintable(m_gravada.textos().join(" | ")));
    // The simulator's employer CNPJ fails its check digit: the checker's warning follows.
    QVERIFY(m_gravada.textos().contains(QStringLiteral("Coleta realizada com sucesso!")));
    confereArquivo(lido(arquivo), esperadas, trailerDe(esperadas));
    for (const QString &l : esperadas) {
        const QDate dia = QDate::fromString(l.mid(10, 8), QStringLiteral("ddMMyyyy"));
        QVERIFY2(dia >= inicio && dia <= fim, qPrintable(l));
    }
    QCOMPARE(valor(m_banco->conexao(false), "select Arquivo from tbbackupafd").toByteArray(), lido(arquivo));
}

// ------------------------------------------------------------------ record types and invalid lines

void TesteColetaPonta::contagemPorTipo_data()
{
    QTest::addColumn<Geracao>("geracao");
    QTest::addColumn<Registros>("registros"); // one day's records
    QTest::addColumn<int>("dias");            // repeated on this many days
    QTest::addColumn<QString>("trailer");

    const Registros tresPontosUmRelogio{{ponto()}, {ponto(kDia, "1200")}, {ponto(kDia, "1800")}, {relogio()}};
    const Registros todosOsTipos{{empregador()},
                                 {ponto()},
                                 {funcionario('I')},
                                 {ponto(kDia, "1200")},
                                 {relogio()},
                                 {ponto(kDia, "1300")},
                                 // a type without a known layout is carried along and not counted
                                 {"7" + kDia + "1400" + "REGISTRO DE OUTRO TIPO"},
                                 {funcionario('E')},
                                 {ponto(kDia, "1800")}};
    const Registros comInvalidas{{"X" + kDia + "0700" + "012345678901", false}, // position 10 not a digit
                                 {ponto()},
                                 {ponto(kDia, "2460"), false}, // 24:60
                                 {ponto("31022026"), false},   // 31/02
                                 {relogio("31022026"), false}, // second date 31/02
                                 {relogio()},
                                 {ponto(kDia, "2400"), false},          // 24:00
                                 {funcionario('A', "00022026"), false}, // day 0
                                 {empregador("15132026"), false},       // month 13
                                 {ponto(kDia, "1800")},
                                 {" " + kDia + "1900" + "012345678901", false}}; // position 10 blank

    for (Geracao g : {Geracao::V1, Geracao::REP2}) {
        const char *n = g == Geracao::V1 ? "V1" : "REP2";
        QTest::addRow("%s três pontos e um relógio, só o cache", n)
            << g << tresPontosUmRelogio << 1 << trailer(0, 3, 1, 0);
        QTest::addRow("%s três pontos e um relógio por dia", n)
            << g << tresPontosUmRelogio << 40 << trailer(0, 120, 40, 0);
        QTest::addRow("%s todos os tipos", n) << g << todosOsTipos << 12 << trailer(12, 48, 12, 24);
        QTest::addRow("%s linhas inválidas", n) << g << comInvalidas << 15 << trailer(0, 30, 15, 0);
    }
}

void TesteColetaPonta::contagemPorTipo()
{
    QFETCH(Geracao, geracao);
    QFETCH(Registros, registros);
    QFETCH(int, dias);
    QFETCH(QString, trailer);

    Memoria m;
    m.repete(registros, dias, QDate(2026, 1, 5));
    prepara(geracao, m);

    const QString arquivo = m_pasta->arquivo("AFD.txt");
    const ResultadoColetaAFD r = coleta(arquivo);
    QVERIFY2(r.situacao == ResultadoColetaAFD::Situacao::ComRegistros,
             qPrintable(m_gravada.textos().join(" | ")));
    QCOMPARE(paginasPedidas().size(), m.bytes.size() / TamanhoPagina);
    confereArquivo(lido(arquivo), m.esperadas(), trailer);
}

// ------------------------------------------------------------------ stored pages past the pointer

void TesteColetaPonta::inicioNaoAbaixoDoPonteiro_data()
{
    QTest::addColumn<Geracao>("geracao");
    QTest::addColumn<QString>("maiorGravada");

    for (Geracao g : {Geracao::V1, Geracao::REP2}) {
        const char *n = g == Geracao::V1 ? "V1" : "REP2";
        QTest::addRow("%s no ponteiro", n) << g << QStringLiteral("00000400");
        QTest::addRow("%s além do ponteiro", n) << g << QStringLiteral("00004000");
    }
}

void TesteColetaPonta::inicioNaoAbaixoDoPonteiro()
{
    QFETCH(Geracao, geracao);
    QFETCH(QString, maiorGravada);

    // Rows of an earlier life of the same serial number; today's memory ends at 0400.
    Memoria m;
    m.pontos(40, QDate(2026, 3, 2));
    prepara(geracao, m);
    QCOMPARE(m.bytes.size() / TamanhoPagina * TamanhoPagina, 0x400);
    QSqlQuery q(m_banco->conexao(false));
    q.prepare("insert into tbmemoriarep (idrep, mrp, conteudo, dthcoleta, afdconvertido) "
              "values (:idrep, :mrp, 'VIDA ANTERIOR', now(), 'S')");
    q.bindValue(":idrep", serie());
    q.bindValue(":mrp", maiorGravada);
    QVERIFY(q.exec());

    const QString arquivo = m_pasta->arquivo("AFD.txt");
    const ResultadoColetaAFD r = coleta(arquivo);
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    QVERIFY2(r.retorno.startsWith("31;"), qPrintable(r.retorno));
    QCOMPARE(
        m_gravada.ultima(),
        QStringLiteral("A memória do REP não corresponde às páginas já coletadas: a última página gravada "
                       "(%1) não está abaixo do ponteiro da memória (00000400). Nenhuma página foi lida.")
            .arg(maiorGravada));
    QCOMPARE(paginasPedidas(), QList<quint32>{});
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 1);
    QCOMPARE(valor(m_banco->conexao(false), "select conteudo from tbmemoriarep").toString(),
             QStringLiteral("VIDA ANTERIOR"));
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'N' and datahorafim is null"), 1);
    QCOMPARE(conta("select count(*) from tbafd"), 0);
    QVERIFY(!QFile::exists(arquivo));
}

// ------------------------------------------------------------------ AFD file that cannot be written

void TesteColetaPonta::arquivoSemPermissao_data()
{
    QTest::addColumn<Geracao>("geracao");
    QTest::newRow("V1") << Geracao::V1;
    QTest::newRow("REP2") << Geracao::REP2;
}

void TesteColetaPonta::arquivoSemPermissao()
{
    QFETCH(Geracao, geracao);

    Memoria m;
    m.pontos(40, QDate(2026, 3, 2));
    prepara(geracao, m);

    // A folder without write permission.  The superuser (the CI runs the tests
    // as root) writes there all the same: then the file goes under a path whose
    // "folder" is a regular file, which nobody can create files in.
    const QString pasta = m_pasta->arquivo("somenteleitura");
    QVERIFY(QDir().mkpath(pasta));
    QVERIFY(QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::ExeOther));
    QString arquivo = pasta + "/AFD.txt";
    {
        QFile sonda(pasta + "/sonda");
        if (sonda.open(QIODevice::WriteOnly)) {
            sonda.close();
            sonda.remove();
            QFile comum(m_pasta->arquivo("arquivocomum"));
            QVERIFY(comum.open(QIODevice::WriteOnly));
            arquivo = comum.fileName() + "/AFD.txt";
        }
    }

    ResultadoColetaAFD r = coleta(arquivo);
    QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    QVERIFY2(r.retorno.startsWith("8;"), qPrintable(r.retorno));
    // What the user reads names the reason the system gave.
    const QString prefixo = QStringLiteral("Não foi possível gravar o arquivo. Mensagem: ");
    QVERIFY2(m_gravada.ultima().startsWith(prefixo) && m_gravada.ultima().size() > prefixo.size(),
             qPrintable(m_gravada.ultima()));
    QVERIFY(!QFile::exists(arquivo));
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'N' and datahorafim is null"), 1);
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'S'"), 0);
    QCOMPARE(conta("select count(*) from tbmemoriarep"), 2); // every page read stays stored
    QCOMPARE(conta("select count(*) from tbafd"), 0);
    QCOMPARE(conta("select count(*) from tbbackupafd"), 0);

    // A file that can be written: the next collection reads from the highest
    // stored page on and the file holds every record.
    limpaPedidos();
    const QString outro = m_pasta->arquivo("AFD.txt");
    r = coleta(outro);
    QVERIFY2(r.situacao == ResultadoColetaAFD::Situacao::ComRegistros,
             qPrintable(m_gravada.textos().join(" | ")));
    QCOMPARE(paginasPedidas(), (QList<quint32>{0x200}));
    confereArquivo(lido(outro), m.esperadas(), trailer(0, 40, 0, 0));
    QCOMPARE(conta("select count(*) from tbafd"), 40);
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'S'"), 1);
    QCOMPARE(conta("select count(*) from tblogcoleta where sucesso = 'N'"), 1);
    QCOMPARE(conta("select count(*) from tbbackupafd"), 1);
}

QTEST_GUILESS_MAIN(TesteColetaPonta)
#include "test_coletaponta.moc"
