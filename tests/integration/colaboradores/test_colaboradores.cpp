// Employees to and from the REPs and files, against the real test server and
// simulated REPs of both generations (first generation on a loopback socket,
// new generation on a pseudo-terminal), with the program's own engines.

#include "data/arquivoini.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "device/common/retorno.h"
#include "gen2/simulador2.h"
#include "integration/colaboradores/arquivoskelvo.h"
#include "integration/colaboradores/codifica.h"
#include "integration/colaboradores/fluxocolaboradores.h"
#include "integration/colaboradores/importacao.h"
#include "integration/colaboradores/roster.h"
#include "simulador1.h"
#include "temposteste.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace kelvo;
using namespace kelvo::teste;
using kelvo::sim::SimuladorRep1;
using kelvo::sim::SimuladorRep2;

namespace {

// The same serial is given to the simulator and stored as the collector's codigocoletor, so the
// flow's device check finds them equal unless a test changes one of them.
const QString kSerial = QStringLiteral("00004000100012345");
// Written into the collector row by Equipamento2::liga. Equipamento2::abre maps "COM7" to the
// pseudo-terminal, so the two must agree.
constexpr int PortaSim = 7;

// Engine factory handed to FluxoColaboradores. It picks the first- or new-generation engine by
// model name with the fast test timings; any other model yields nullptr.
MotorREP *motorRapido(const QString &modelo, QObject *pai)
{
    if (modelo == QLatin1String("REP"))
        return new MotorV1(temposRapidosV1(), pai);
    if (modelo == QLatin1String("REP2"))
        return new MotorREP2(temposRapidosRep2(), pai);
    return nullptr;
}

// The working memory of either simulator, seen the same way.
struct Memoria
{
    // The fields follow the same order in the records of both simulators, which lets the adapters
    // copy them field by field.
    QString codigo, matricula, pis, nome;
};

// Gives both simulators one interface, so every test slot runs unchanged against either
// generation; init picks the concrete class from m_modelo.
class Equipamento
{
public:
    virtual ~Equipamento() = default;
    virtual bool abre(QString *erro) = 0;
    virtual void liga(QSqlDatabase db, int idcoletor) = 0;
    virtual void defineSerial(const QString &s) = 0;
    virtual void capacidade(int n) = 0;
    virtual void adiciona(const Memoria &m) = 0;
    virtual QList<Memoria> memoria() = 0;
    virtual QStringList pedidos() = 0; // command letters of each request
};

class Equipamento1 : public Equipamento
{
public:
    // Port 0 lets the system pick a free port, which liga then reads back with portaTCP.
    bool abre(QString *erro) override { return m_sim.escutaTCP(0, erro); }
    void liga(QSqlDatabase db, int id) override
    {
        // Points the collector row at the loopback listener with 'T' communication, so the flow
        // connects to this simulator.
        executa(db,
                QStringLiteral("update tbcoletor set tipocomunicacao = 'T', ip = '127.0.0.1', portaip = %1 "
                               "where idcoletor = %2")
                    .arg(m_sim.portaTCP())
                    .arg(id));
    }
    void defineSerial(const QString &s) override { m_sim.estado().serial = s; }
    void capacidade(int n) override { m_sim.estado().capacidadeMT = n; }
    void adiciona(const Memoria &m) override
    {
        // First-generation memory holds the name followed by ';' and padded with blanks to 52
        // characters; memoria cuts it back at the ';'.
        m_sim.estado().funcionarios.append(
            {m.codigo, m.matricula, m.pis, (m.nome + QLatin1Char(';')).leftJustified(52, QLatin1Char(' '))});
    }
    QList<Memoria> memoria() override
    {
        QList<Memoria> r;
        for (const auto &f : m_sim.estado().funcionarios)
            r.append({f.codigo, f.matricula, f.pis, f.nome.section(QLatin1Char(';'), 0, 0)});
        return r;
    }
    QStringList pedidos() override
    {
        QStringList r;
        // Keeps only the first three bytes of each request, which are the command letters.
        for (const QByteArray &p : m_sim.pedidos())
            r << QString::fromLatin1(p.left(3));
        return r;
    }
    SimuladorRep1 m_sim;
};

class Equipamento2 : public Equipamento
{
public:
    bool abre(QString *erro) override
    {
        // Besides opening the pseudo-terminal, records its path as the "COM7" entry of section
        // "PORTAS" in the program's configuration, which is how port 7 reaches it; if either step
        // fails, the open fails.
        return m_sim.abre(erro) && ArquivoConfig().escreveTexto("PORTAS", "COM7", m_sim.caminho());
    }
    void liga(QSqlDatabase db, int id) override
    {
        executa(db, QStringLiteral("update tbcoletor set tipocomunicacao = 'S', portaserial = %1 where "
                                   "idcoletor = %2")
                        .arg(PortaSim)
                        .arg(id));
    }
    void defineSerial(const QString &s) override { m_sim.estado().serial = s; }
    void capacidade(int n) override { m_sim.estado().capacidadeMT = n; }
    void adiciona(const Memoria &m) override
    {
        m_sim.estado().funcionarios.append({m.codigo, m.matricula, m.pis, m.nome});
    }
    QList<Memoria> memoria() override
    {
        QList<Memoria> r;
        for (const auto &f : m_sim.estado().funcionarios)
            r.append({f.codigo, f.matricula, f.pis, f.nome});
        return r;
    }
    QStringList pedidos() override
    {
        QStringList r;
        for (const QByteArray &p : m_sim.requisicoes()) {
            const qsizetype k = p.indexOf('#');
            // Takes the three characters after the first '#', or the first three bytes when a
            // request has no '#'.
            r << QString::fromLatin1(k >= 0 ? p.mid(k + 1, 3) : p.left(3));
        }
        return r;
    }
    SimuladorRep2 m_sim;
};

} // namespace

class TestColaboradores : public QObject
{
    Q_OBJECT
public:
    // main builds this class once per model, so m_modelo decides which simulator and engine every
    // slot uses.
    explicit TestColaboradores(const QString &modelo) : m_modelo(modelo) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void listaPorAcaoEFiltros();
    void enviarInclusaoEdicaoExclusao();
    void recusaDeUmColaborador();
    void outroEquipamentoNadaEnvia();
    void receberTornaAListaOCadastro();
    void receberSemListaNaoApagaEscala();
    void arquivoDeEnvioInteiroOuNada();
    void arquivoDeRetorno();
    void importacaoPorLayout();
    void exportacao();

private:
    int insereEmpresa(const QString &razao);
    int insereColaborador(const QString &nome, const QString &pis, int idempresa,
                          const QString &demitido = "N", int iddepto = 0,
                          const QString &proximidade = QString(), const QString &codigo = QString());
    QList<ColaboradorListado> lista(FiltroColaboradores f = {});
    bool roda(FluxoColaboradores &f, const QList<ItemEnvioColaborador> &itens, bool receber = false);
    static QList<ItemEnvioColaborador> itensDe(const QList<ColaboradorListado> &l);
    int escala(const QString &pis = QString());
    QSqlDatabase db() { return m_dm->ConexaoBD(); }

    QString m_modelo;
    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TdmDados> m_dm;
    InteracaoGravada m_g;
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
    std::unique_ptr<Equipamento> m_sim;
    int m_idempresa = 0;
    int m_idcoletor = 0;
};

void TestColaboradores::initTestCase()
{
    // Needs the test server; everything below works on the database it provides.
    KELVO_EXIGE_SERVIDOR();
    m_pasta = std::make_unique<PastaTeste>();
    m_banco = std::make_unique<BancoTeste>(QStringLiteral("kelvo_colab"));
    QString erro;
    // Builds the program's schema in the test database and opens m_dm on it; the whole run stops
    // here if that fails.
    QVERIFY2(criaBancoDoPrograma(*m_banco, &m_dm, &erro), qPrintable(erro));
    qInfo("generation: model \"%s\"", qPrintable(m_modelo));
}

void TestColaboradores::cleanupTestCase()
{
    // Disconnects first, then destroys the objects in the reverse order of initTestCase.
    if (m_dm)
        m_dm->desconecta();
    m_dm.reset();
    m_banco.reset();
    m_pasta.reset();
}

void TestColaboradores::init()
{
    // Every slot starts from empty tables, so ids, roster counts and log rows come from that slot
    // alone.
    for (const char *t :
         {"tbcolabrep", "tbcolaborador", "tbcoletor", "tbempresa", "tbimportacolab", "tblogsistema"})
        executa(db(), QStringLiteral("delete from ") + QLatin1String(t));
    m_g.mensagens.clear();
    m_g.respostas.clear();
    // Messages shown by the code under test land in m_g instead of a dialog, and cleanup drops
    // this scope before the next slot.
    m_escopo = std::make_unique<InteracaoNoEscopo>(&m_g);
    if (m_modelo == QLatin1String("REP"))
        m_sim = std::make_unique<Equipamento1>();
    else
        m_sim = std::make_unique<Equipamento2>();
    QString erro;
    QVERIFY2(m_sim->abre(&erro), qPrintable(erro));
    // Matches kSerial unless a test sets another serial.
    m_sim->defineSerial(kSerial);
    m_idempresa = insereEmpresa(QStringLiteral("Padaria"));
    QSqlQuery q(db());
    q.prepare(
        QStringLiteral("insert into tbcoletor (descricao, codigocoletor, modelocoletor, idempresa) values "
                       "('REP da portaria', ?, ?, ?)"));
    q.addBindValue(kSerial);
    q.addBindValue(m_modelo);
    q.addBindValue(m_idempresa);
    QVERIFY(q.exec());
    // The collector row must exist before liga, which updates it by this id.
    m_idcoletor = q.lastInsertId().toInt();
    m_sim->liga(db(), m_idcoletor);
}

void TestColaboradores::cleanup()
{
    m_sim.reset();
    m_escopo.reset();
}

int TestColaboradores::insereEmpresa(const QString &razao)
{
    QSqlQuery q(db());
    q.prepare(
        QStringLiteral("insert into tbempresa (razaosocial, tipopessoafj, cpfcnpj) values (?, 'J', '1')"));
    q.addBindValue(razao);
    if (!q.exec())
        return 0;
    // Returns the new id, or 0 if the insert failed.
    return q.lastInsertId().toInt();
}

int TestColaboradores::insereColaborador(const QString &nome, const QString &pis, int idempresa,
                                         const QString &demitido, int iddepto, const QString &proximidade,
                                         const QString &codigo)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("insert into tbcolaborador (matricula, codigo, nome, pis, idempresa, iddepto, "
                             "demitido, proximidade) values (?, ?, ?, ?, ?, ?, ?, ?)"));
    // The enrolment is the PIS's last six digits, so "012345678901" gives "678901".
    q.addBindValue(pis.right(6));
    q.addBindValue(codigo);
    q.addBindValue(nome);
    q.addBindValue(pis);
    q.addBindValue(idempresa);
    q.addBindValue(iddepto);
    q.addBindValue(demitido);
    q.addBindValue(proximidade);
    if (!q.exec())
        return 0;
    return q.lastInsertId().toInt();
}

QList<ColaboradorListado> TestColaboradores::lista(FiltroColaboradores f)
{
    // Every listing is fixed to this collector and the test company; callers set only the other
    // filters.
    f.codigocoletor = kSerial;
    f.idempresa = m_idempresa;
    QList<ColaboradorListado> l;
    QString e;
    if (!listaColaboradores(*m_dm, f, &l, &e))
        qWarning("list: %s", qPrintable(e));
    return l;
}

QList<ItemEnvioColaborador> TestColaboradores::itensDe(const QList<ColaboradorListado> &l)
{
    QList<ItemEnvioColaborador> r;
    for (const ColaboradorListado &c : l)
        r.append({c.idcolaborador, c.codigo, c.proximidade, c.pis, c.nome, c.acao});
    return r;
}

bool TestColaboradores::roda(FluxoColaboradores &f, const QList<ItemEnvioColaborador> &itens, bool receber)
{
    // The spy exists before the start, so a concluida emitted early is still counted.
    QSignalSpy fim(&f, &FluxoColaboradores::concluida);
    if (!(receber ? f.receber() : f.enviar(itens)))
        return false;
    // Waits up to 60 s for concluida. Returns false if the flow refused to start or never
    // finished.
    return fim.wait(60000);
}

int TestColaboradores::escala(const QString &pis)
{
    // With no PIS, counts every roster row of every collector; with one, counts only that PIS's
    // rows on kSerial.
    if (pis.isEmpty())
        return valor(db(), QStringLiteral("select count(*) from tbcolabrep")).toInt();
    return valor(db(),
                 QStringLiteral("select count(*) from tbcolabrep where pis = '%1' and codigocoletor = '%2'")
                     .arg(pis, kSerial))
        .toInt();
}

namespace {
QStringList nomes(const QList<ColaboradorListado> &l)
{
    QStringList r;
    for (const auto &c : l)
        r << c.nome + QLatin1Char('=') + textoAcao(c.acao);
    return r;
}
} // namespace

void TestColaboradores::listaPorAcaoEFiltros()
{
    const int outra = insereEmpresa(QStringLiteral("Outra"));
    insereColaborador(QStringLiteral("Ana"), QStringLiteral("012345678901"), m_idempresa);
    insereColaborador(QStringLiteral("Bruno"), QStringLiteral("012345678902"), m_idempresa,
                      QStringLiteral("S"));
    insereColaborador(QStringLiteral("Carla"), QStringLiteral("012345678903"), m_idempresa,
                      QStringLiteral("S"));
    insereColaborador(QStringLiteral("Davi"), QStringLiteral("012345678904"), m_idempresa,
                      QStringLiteral("N"), 7);
    // The name holds a quote, the LIKE wildcards and a backslash, for the name-filter checks
    // below.
    insereColaborador(QStringLiteral("D'Ávila 100% \\ _x"), QStringLiteral("012345678905"), m_idempresa);
    insereColaborador(QStringLiteral("Outro"), QStringLiteral("012345678906"), outra);
    QString e;
    // Carla (dismissed) and Davi go on this collector's roster. Ana is only on another REP's
    // roster, so for kSerial she is still an inclusion.
    for (const char *p : {"012345678903", "012345678904"})
        QVERIFY(incluiNaEscala(*m_dm, QLatin1String(p), kSerial, &e));
    QVERIFY(incluiNaEscala(*m_dm, QStringLiteral("012345678901"), QStringLiteral("OUTROREP"), &e));

    // Bruno (dismissed, not on the REP) is not listed; Carla (dismissed, on it) is an exclusion.
    QCOMPARE(nomes(lista()),
             QStringList({QStringLiteral("Ana=Inclusão"), QStringLiteral("Carla=Exclusão"),
                          QStringLiteral("D'Ávila 100% \\ _x=Inclusão"), QStringLiteral("Davi=Edição")}));
    FiltroColaboradores f;
    f.edicao = false;
    // With edits off, Ana, Carla and D'Ávila remain.
    QCOMPARE(nomes(lista(f)).size(), 3);
    f = {};
    f.inclusao = false;
    f.exclusao = false;
    QCOMPARE(nomes(lista(f)), QStringList{QStringLiteral("Davi=Edição")});
    // The typed text is taken literally: a quote, "%", "_" and "\" are no SQL.
    for (const QString &t :
         {QStringLiteral("'"), QStringLiteral("100%"), QStringLiteral("_x"), QStringLiteral("\\")}) {
        f = {};
        f.nome = t;
        QCOMPARE(nomes(lista(f)), QStringList{QStringLiteral("D'Ávila 100% \\ _x=Inclusão")});
    }
    f = {};
    // "%a%" is taken literally and matches no name, although as a pattern it would match several.
    f.nome = QStringLiteral("%");
    f.nome += QStringLiteral("a%");
    QVERIFY(lista(f).isEmpty());
    f = {};
    f.iddepto = 7;
    QCOMPARE(nomes(lista(f)), QStringList{QStringLiteral("Davi=Edição")});
    // CONFIG/FILTRAEMPRESA false: every company's employees.
    f = {};
    f.filtraEmpresa = false;
    // Outro from the other company joins the four, making five; the dismissed Bruno stays out.
    QCOMPARE(lista(f).size(), 5);
    QVERIFY(nomes(lista(f)).contains(QStringLiteral("Outro=Inclusão")));

    // The export list: every active employee of every company, in name order.
    QList<ColaboradorListado> ex;
    QVERIFY(listaColaboradoresExportacao(*m_dm, 0, &ex, &e));
    // Ana, Davi, D'Ávila and Outro remain, since the dismissed Bruno and Carla are left out.
    // Passing 7, Davi's department, leaves him alone.
    QCOMPARE(ex.size(), 4);
    QVERIFY(listaColaboradoresExportacao(*m_dm, 7, &ex, &e));
    QCOMPARE(ex.size(), 1);
}

void TestColaboradores::enviarInclusaoEdicaoExclusao()
{
    const QString nomeDificil = QStringLiteral("JOÃO D'ÁVILA \\ \"ZÉ\"");
    // The proximity "1234" and the code "77" show below how the device stores these values.
    const int idAna = insereColaborador(QStringLiteral("ANA"), QStringLiteral("012345678901"), m_idempresa,
                                        QStringLiteral("N"), 0, QStringLiteral("1234"), QStringLiteral("77"));
    insereColaborador(nomeDificil, QStringLiteral("012345678902"), m_idempresa);
    FluxoColaboradores f(motorRapido);
    QVERIFY(f.carregaColetor(kSerial));

    // 1. Both are inclusions; after the send each is on the roster and the device.
    QList<ColaboradorListado> l = lista();
    QCOMPARE(nomes(l),
             QStringList({QStringLiteral("ANA=Inclusão"), nomeDificil + QStringLiteral("=Inclusão")}));
    // itemConcluido fires once per item sent.
    QSignalSpy itens(&f, &FluxoColaboradores::itemConcluido);
    QVERIFY(roda(f, itensDe(l)));
    // On failure, the recorded messages and the return text form the failure message.
    QVERIFY2(f.resultado().sucesso, qPrintable(m_g.textos().join(" / ") + f.resultado().retorno));
    QCOMPARE(itens.size(), 2);
    QCOMPARE(f.resultado().enviados, 2);
    QCOMPARE(escala(), 2);
    QList<Memoria> mem = m_sim->memoria();
    QCOMPARE(mem.size(), 2);
    QCOMPARE(mem[0].pis, QStringLiteral("012345678901"));
    QCOMPARE(mem[0].matricula, QStringLiteral("00001234")); // the proximity card is the badge number
    // The code "77" reaches the device as "770000", filled with zeros on the right to six, while
    // the proximity is filled on the left to eight.
    QCOMPARE(mem[0].codigo, QStringLiteral("770000"));
    QCOMPARE(mem[1].nome, nomeDificil);

    // 2. Sent again: now an edit; the device still holds one row each.
    l = lista();
    // After the first send both are on the roster, so the same people now come up as edits.
    QCOMPARE(nomes(l), QStringList({QStringLiteral("ANA=Edição"), nomeDificil + QStringLiteral("=Edição")}));
    executa(
        db(),
        QStringLiteral("update tbcolaborador set nome = 'ANA MARIA' where idcolaborador = %1").arg(idAna));
    QVERIFY(roda(f, itensDe(lista())));
    QVERIFY(f.resultado().sucesso);
    QCOMPARE(m_sim->memoria().size(), 2);
    QCOMPARE(m_sim->memoria()[0].nome, QStringLiteral("ANA MARIA"));
    QCOMPARE(escala(), 2);

    // 3. Ana dismissed: an exclusion; after it the roster row is gone and she is no longer listed.
    executa(db(),
            QStringLiteral("update tbcolaborador set demitido = 'S' where idcolaborador = %1").arg(idAna));
    l = lista();
    QCOMPARE(l.first().acao, int(AcaoExclusao));
    // Only Ana's item is sent; in name order she comes first.
    QVERIFY(roda(f, itensDe(l.mid(0, 1))));
    QVERIFY(f.resultado().sucesso);
    QCOMPARE(escala(QStringLiteral("012345678901")), 0);
    QCOMPARE(m_sim->memoria().size(), 1);
    QCOMPARE(nomes(lista()), QStringList{nomeDificil + QStringLiteral("=Edição")});
    // No message was shown during the whole cycle.
    QVERIFY(m_g.mensagens.isEmpty());
}

void TestColaboradores::recusaDeUmColaborador()
{
    // Room for one more employee only: the second inclusion is refused.
    m_sim->adiciona({QStringLiteral("000001"), QStringLiteral("00000001"), QStringLiteral("099999999999"),
                     QStringLiteral("JÁ ESTAVA")});
    // The preloaded row takes one of the two places, so only Ana fits.
    m_sim->capacidade(2);
    insereColaborador(QStringLiteral("ANA"), QStringLiteral("012345678901"), m_idempresa);
    insereColaborador(QStringLiteral("BIA"), QStringLiteral("012345678902"), m_idempresa);
    insereColaborador(QStringLiteral("CAIO"), QStringLiteral("012345678903"), m_idempresa);
    FluxoColaboradores f(motorRapido);
    QVERIFY(f.carregaColetor(kSerial));
    QSignalSpy itens(&f, &FluxoColaboradores::itemConcluido);
    QVERIFY(roda(f, itensDe(lista())));
    QVERIFY(!f.resultado().sucesso);
    QCOMPARE(itens.size(), 3); // the loop goes on after a failure
    // Argument 1 of the signal is the success flag, and argument 2 is the device's return text,
    // whose code is RetMtCheia for a full memory.
    QCOMPARE(itens[0].at(1).toBool(), true);
    QCOMPARE(itens[1].at(1).toBool(), false);
    QCOMPARE(itens[2].at(1).toBool(), false);
    QCOMPARE(codigoDoRetorno(itens[1].at(2).toString()), int(RetMtCheia));
    QCOMPARE(f.resultado().falhas, 2);
    // Only the accepted employee joins the roster.
    QCOMPARE(escala(QStringLiteral("012345678901")), 1);
    QCOMPARE(escala(QStringLiteral("012345678902")), 0);
    QCOMPARE(escala(QStringLiteral("012345678903")), 0);
    QVERIFY2(m_g.mensagens.isEmpty(), "a refusal inside the send loop only marks its row");
}

void TestColaboradores::outroEquipamentoNadaEnvia()
{
    // The device now reports a serial other than the collector row's, so both directions must stop
    // once the device has identified itself.
    m_sim->defineSerial(QStringLiteral("00004000999999999"));
    insereColaborador(QStringLiteral("ANA"), QStringLiteral("012345678901"), m_idempresa);
    QString e;
    QVERIFY(incluiNaEscala(*m_dm, QStringLiteral("012345678909"), kSerial, &e));
    // The same check runs for a send and for a receive, each with a new flow.
    for (bool receber : {false, true}) {
        FluxoColaboradores f(motorRapido);
        QVERIFY(f.carregaColetor(kSerial));
        m_g.mensagens.clear();
        QVERIFY(roda(f, itensDe(lista()), receber));
        QVERIFY(!f.resultado().sucesso);
        QCOMPARE(m_g.mensagens.size(), 1);
        QCOMPARE(m_g.mensagens[0].icone, Icone::Aviso);
        QCOMPARE(m_g.ultima(),
                 QStringLiteral("O coletor selecionado é diferente do que está ligado.\rCódigo do "
                                "REP ligado a serial: 00004000999999999"));
        // Every request the device saw carries the "TCM" command; no other command was sent.
        QCOMPARE(m_sim->pedidos().filter(QStringLiteral("TCM")).size(), m_sim->pedidos().size());
        QVERIFY(m_sim->memoria().isEmpty());
        // The roster row added above is left alone.
        QCOMPARE(escala(), 1);
    }
}

void TestColaboradores::receberTornaAListaOCadastro()
{
    const int outra = insereEmpresa(QStringLiteral("Outra"));
    const int idConhecido =
        insereColaborador(QStringLiteral("CONHECIDO"), QStringLiteral("012345678902"), outra);
    QString e;
    // A stale roster row (the PIS is no longer on the REP) and another REP's row.
    QVERIFY(incluiNaEscala(*m_dm, QStringLiteral("012345678999"), kSerial, &e));
    // OUTROREP's row must survive, since only kSerial's roster is replaced.
    QVERIFY(incluiNaEscala(*m_dm, QStringLiteral("012345678999"), QStringLiteral("OUTROREP"), &e));
    m_sim->adiciona({QStringLiteral("000011"), QStringLiteral("00000555"), QStringLiteral("012345678901"),
                     QStringLiteral("NOVO D'ÁVILA")});
    m_sim->adiciona({QStringLiteral("000012"), QStringLiteral("00000666"), QStringLiteral("012345678902"),
                     QStringLiteral("CONHECIDO NO REP")});
    FluxoColaboradores f(motorRapido);
    // The device list file goes to the test folder, which is checked afterwards for leftover
    // "rcolab*" files.
    f.definePastaTrabalho(m_pasta->caminho());
    QVERIFY(f.carregaColetor(kSerial));
    // The roster work goes one employee per turn of the event loop (so a
    // window repaints its count): a turn queued at the first count runs
    // before the second.
    QStringList ordem;
    // verificando(n, total) is emitted once per employee. At n = 1 a zero-delay timer is queued,
    // and its entry landing between "1/2" and "2/2" shows that the flow returns to the event loop
    // between employees.
    connect(&f, &FluxoColaboradores::verificando, this, [&](int n, int total) {
        ordem << QString::number(n) + QLatin1Char('/') + QString::number(total);
        if (n == 1)
            QTimer::singleShot(0, this, [&] { ordem << QStringLiteral("laço"); });
    });
    QVERIFY(roda(f, {}, true));
    QVERIFY2(f.resultado().sucesso, qPrintable(m_g.textos().join(" / ") + f.resultado().retorno));
    QCOMPARE(ordem, QStringList({QStringLiteral("1/2"), QStringLiteral("laço"), QStringLiteral("2/2")}));
    QCOMPARE(m_dm->marcaColaborador, 0); // the employee rules are back
    // 012345678901 was unknown and is created; 012345678902 already existed and is updated.
    QCOMPARE(f.resultado().lista.criados, 1);
    QCOMPARE(f.resultado().lista.atualizados, 1);
    // The unknown PIS became an employee of the REP's company with matricula = PIS.
    QSqlQuery q(db());
    QVERIFY(q.exec(QStringLiteral("select matricula, nome, idempresa, codigo, proximidade, demitido from "
                                  "tbcolaborador where pis = '012345678901'")));
    QVERIFY(q.next());
    // A created employee gets the PIS as enrolment, the device's code and proximity, and the REP's
    // company.
    QCOMPARE(q.value(0).toString().trimmed(), QStringLiteral("012345678901"));
    QCOMPARE(q.value(1).toString().trimmed(), QStringLiteral("NOVO D'ÁVILA"));
    QCOMPARE(q.value(2).toInt(), m_idempresa);
    QCOMPARE(q.value(3).toString().trimmed(), QStringLiteral("000011"));
    QCOMPARE(q.value(4).toString().trimmed(), QStringLiteral("00000555"));
    // The known one was moved to the REP's company and took the device's values.
    QCOMPARE(
        valor(db(),
              QStringLiteral("select idempresa from tbcolaborador where idcolaborador = %1").arg(idConhecido))
            .toInt(),
        m_idempresa);
    // Only two employees exist, so no duplicate was made for the known PIS.
    QCOMPARE(valor(db(), QStringLiteral("select count(*) from tbcolaborador")).toInt(), 2);
    // The roster is the REP's list; another REP's rows stay.
    QCOMPARE(escala(), 3);
    QCOMPARE(escala(QStringLiteral("012345678999")), 0);
    QCOMPARE(escala(QStringLiteral("012345678901")), 1);
    QCOMPARE(escala(QStringLiteral("012345678902")), 1);
    // No device list file is left behind.
    QCOMPARE(QDir(m_pasta->caminho()).entryList({QStringLiteral("rcolab*")}, QDir::Files).size(), 0);
    QCOMPARE(nomes(lista()),
             QStringList({QStringLiteral("CONHECIDO NO REP=Edição"), QStringLiteral("NOVO D'ÁVILA=Edição")}));
}

void TestColaboradores::receberSemListaNaoApagaEscala()
{
    QString e;
    QVERIFY(incluiNaEscala(*m_dm, QStringLiteral("012345678901"), kSerial, &e));
    // The list cannot be written where the run puts it: the device answered,
    // but nothing may be taken from a list that was never read.
    FluxoColaboradores f(motorRapido);
    // This folder does not exist, so the list file cannot be written there.
    f.definePastaTrabalho(m_pasta->arquivo(QStringLiteral("nao/existe")));
    QVERIFY(f.carregaColetor(kSerial));
    m_sim->adiciona({QStringLiteral("000011"), QStringLiteral("00000555"), QStringLiteral("012345678905"),
                     QStringLiteral("NOVO")});
    QVERIFY(roda(f, {}, true));
    QVERIFY(!f.resultado().sucesso);
    // The failure is shown to the user.
    QVERIFY(!m_g.mensagens.isEmpty());
    QCOMPARE(escala(QStringLiteral("012345678901")), 1);
    // The employee on the device was not created either.
    QCOMPARE(valor(db(), QStringLiteral("select count(*) from tbcolaborador")).toInt(), 0);

    // A reception whose flow goes away between two employees leaves
    // everything as it was: the open transaction is rolled back.
    m_sim->adiciona({QStringLiteral("000012"), QStringLiteral("00000556"), QStringLiteral("012345678906"),
                     QStringLiteral("OUTRO NOVO")});
    // Allocated on the heap so it can be deleted mid-run; the QPointer turns null once that
    // happens.
    auto *g = new FluxoColaboradores(motorRapido);
    g->definePastaTrabalho(m_pasta->caminho());
    QVERIFY(g->carregaColetor(kSerial));
    QPointer<FluxoColaboradores> vivo(g);
    // At the first count, a zero-delay timer deletes the flow between the first and the second
    // employee.
    connect(g, &FluxoColaboradores::verificando, this, [&](int n, int) {
        if (n == 1)
            QTimer::singleShot(0, this, [&] { delete vivo.data(); });
    });
    QVERIFY(g->receber());
    // Polls up to 60 s for the deletion.
    QTRY_VERIFY_WITH_TIMEOUT(vivo.isNull(), 60000);
    // After the rollback the roster keeps its one row, nothing is created and marcaColaborador is
    // 0.
    QCOMPARE(escala(QStringLiteral("012345678901")), 1);
    QCOMPARE(escala(), 1);
    QCOMPARE(valor(db(), QStringLiteral("select count(*) from tbcolaborador")).toInt(), 0);
    QCOMPARE(m_dm->marcaColaborador, 0);

    // A list that fails half-way in the database leaves everything as it was.
    ListaREP lista;
    lista.linhas.append(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("012345678905"), QStringLiteral("NOVO")});
    lista.linhas.append({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0123456789012345"),
                         QStringLiteral("PIS LONGO")});
    ResultadoListaREP r;
    // Narrows the roster's PIS column to 12 characters, so the second line's 16-digit PIS fails in
    // the database after the first line has been handled.
    executa(db(), QStringLiteral("alter table tbcolabrep modify pis varchar(12) not null"));
    // aplicaListaREP takes an already parsed list, with no device involved, and returns false with
    // the error text.
    QVERIFY(!aplicaListaREP(*m_dm, lista, kSerial, m_idempresa, &r, &e));
    QVERIFY(!e.isEmpty());
    // The first line's changes are undone as well.
    QCOMPARE(escala(QStringLiteral("012345678901")), 1);
    QCOMPARE(escala(), 1);
    QCOMPARE(valor(db(), QStringLiteral("select count(*) from tbcolaborador")).toInt(), 0);
}

void TestColaboradores::arquivoDeEnvioInteiroOuNada()
{
    // The second item has an empty code and proximity, which leaves a run of sixteen '@'.
    const QList<ColaboradorArquivo> itens{
        {QStringLiteral("77"), QStringLiteral("1234"), QStringLiteral("012345678901"),
         QStringLiteral("JOSÉ D'ÁVILA"), 0},
        {QString(), QString(), QStringLiteral("012345678902"), QStringLiteral("BIA"), 2}};
    const QString arq = nomeArquivoEnvio(m_pasta->arquivo(QStringLiteral("remoto")));
    QVERIFY(GeraArquivoEnvio(arq, kSerial, itens));
    QCOMPARE(m_g.ultima(), QStringLiteral("Arquivo gerado com sucesso!"));
    // Splitting on '\n' leaves the CR at the end of each piece, which Decodifica ignores since it
    // stops at a return. The fourth piece is the empty rest after the final LF.
    const QList<QByteArray> linhas = lido(arq).split('\n');
    QCOMPARE(linhas.size(), 4); // three lines, each ended by CR LF
    QCOMPARE(Decodifica(QString::fromLatin1(linhas[0])), QStringLiteral("NUMEROREP: ") + kSerial);
    QCOMPARE(Decodifica(QString::fromLatin1(linhas[1])),
             QStringLiteral("77@@@@@@@@1234@@@@@@@@012345678901@@@@@@@@JOSÉ D'ÁVILA@@@@@@@@0"));
    QCOMPARE(Decodifica(QString::fromLatin1(linhas[2])),
             QStringLiteral("@@@@@@@@@@@@@@@@012345678902@@@@@@@@BIA@@@@@@@@2"));

    // A write that cannot complete leaves the earlier file as it was.
    const QByteArray antes = lido(arq);
    // Removes write permission from the folder so the new file cannot be written there. It is
    // restored right after the call so later steps and cleanup can write again.
    QFile::setPermissions(m_pasta->caminho(), QFile::ReadOwner | QFile::ExeOwner);
    m_g.mensagens.clear();
    const bool gravou = GeraArquivoEnvio(arq, kSerial, itens.mid(0, 1));
    QFile::setPermissions(m_pasta->caminho(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root ignores permission bits, so the failure is checked only for other users.
    if (::geteuid() != 0) {
        QVERIFY(!gravou);
        QCOMPARE(m_g.mensagens.size(), 1);
        QCOMPARE(m_g.mensagens[0].icone, Icone::Erro);
        QCOMPARE(lido(arq), antes);
    }
    // A missing folder makes the call fail and leaves no file behind.
    QVERIFY(!GeraArquivoEnvio(m_pasta->arquivo(QStringLiteral("nao/existe.envkelvo")), kSerial, itens));
    QVERIFY(!QFile::exists(m_pasta->arquivo(QStringLiteral("nao/existe.envkelvo"))));
}

void TestColaboradores::arquivoDeRetorno()
{
    // Writes each line encoded, or raw when codifica is false, followed by CR LF, and returns the
    // file's path.
    const auto grava = [this](const QString &nome, const QStringList &linhas, bool codifica = true) {
        QByteArray b;
        for (const QString &l : linhas)
            b += (codifica ? Codifica(l) : l).toLatin1() + "\r\n";
        QFile f(m_pasta->arquivo(nome));
        f.open(QIODevice::WriteOnly);
        f.write(b);
        return f.fileName();
    };
    // A return file's header must read "RETORNO NUMEROREP: " plus the serial; the send-file header
    // without "RETORNO " is refused next.
    const QString cab = QStringLiteral("RETORNO NUMEROREP: ") + kSerial;
    QString e;
    // 012345678903 is on the roster, so the count starts at 1.
    QVERIFY(incluiNaEscala(*m_dm, QStringLiteral("012345678903"), kSerial, &e));

    // A wrong header changes nothing.
    ResultadoRetorno r = AplicaArquivoRetorno(
        *m_dm, grava(QStringLiteral("a.retkelvo"),
                     {QStringLiteral("NUMEROREP: ") + kSerial,
                      QStringLiteral("1@@@@@@@@2@@@@@@@@012345678901@@@@@@@@A@@@@@@@@0")}));
    QVERIFY(!r.aplicado);
    QCOMPARE(m_g.ultima(), QStringLiteral("Arquivo não contém informações válidas!"));
    QCOMPARE(escala(), 1);
    // An empty file gets its own message.
    r = AplicaArquivoRetorno(*m_dm, grava(QStringLiteral("vazio.retkelvo"), {}));
    QCOMPARE(m_g.ultima(), QStringLiteral("Arquivo não contém informações!"));
    // Raw bytes that are not encoded lines count as invalid.
    r = AplicaArquivoRetorno(
        *m_dm, grava(QStringLiteral("lixo.retkelvo"), {QStringLiteral("\x01\x02 lixo")}, false));
    QCOMPARE(m_g.ultima(), QStringLiteral("Arquivo não contém informações válidas!"));

    // Every line applied: inclusions, an exclusion of a PIS not on the roster (nothing to do).
    r = AplicaArquivoRetorno(*m_dm,
                             grava(QStringLiteral("b.retkelvo"),
                                   {cab, QStringLiteral("1@@@@@@@@2@@@@@@@@012345678901@@@@@@@@A@@@@@@@@0"),
                                    QStringLiteral("1@@@@@@@@2@@@@@@@@012345678902@@@@@@@@B@@@@@@@@1"),
                                    QStringLiteral("1@@@@@@@@2@@@@@@@@012345678999@@@@@@@@Z@@@@@@@@2")}));
    // The last field is the action. The lines with 0 and 1 put their PIS on the roster; the line
    // with 2 removes a PIS that was never there and still counts as applied.
    QVERIFY(r.aplicado);
    QCOMPARE(r.codigocoletor, kSerial);
    QCOMPARE(r.aplicadas, 3);
    QCOMPARE(m_g.ultima(), QStringLiteral("Arquivo importado com sucesso!"));
    // 903 from the start, plus 901 and 902.
    QCOMPARE(escala(), 3);
    QCOMPARE(escala(QStringLiteral("012345678999")), 0);

    // Garbage, a truncated line and a bad action are refused and counted; the good lines apply.
    const QString boa = Codifica(QStringLiteral("1@@@@@@@@2@@@@@@@@012345678903@@@@@@@@C@@@@@@@@2"));
    QByteArray b = Codifica(cab).toLatin1() + "\r\n" + boa.toLatin1() + "\r\n";
    b += "ZZZZ-lixo\r\n";
    b += boa.left(boa.size() / 2).toLatin1() + "\r\n";                                   // cut halfway
    b += Codifica(QStringLiteral("1@@@@@@@@2@@@@@@@@012345678904")).toLatin1() + "\r\n"; // three fields
    b += Codifica(QStringLiteral("1@@@@@@@@2@@@@@@@@012345678905@@@@@@@@E@@@@@@@@7")).toLatin1() +
         "\r\n"; // action 7
    b += "\r\n";
    QFile f(m_pasta->arquivo(QStringLiteral("c.retkelvo")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(b);
    f.close();
    m_g.mensagens.clear();
    r = AplicaArquivoRetorno(*m_dm, f.fileName());
    QVERIFY(r.aplicado);
    QCOMPARE(r.aplicadas, 1);
    // Apart from the header and the good line, the bad lines are refused and counted, five in all,
    // and one warning reports both counts.
    QCOMPARE(r.recusadas, 5);
    QCOMPARE(m_g.mensagens.size(), 1);
    QCOMPARE(m_g.mensagens[0].icone, Icone::Aviso);
    QVERIFY(m_g.ultima().contains(QStringLiteral("1 linha(s) aplicada(s) e 5 linha(s) recusada(s)")));
    QCOMPARE(escala(QStringLiteral("012345678903")), 0);
    QCOMPARE(escala(QStringLiteral("012345678904")), 0);
    QCOMPARE(escala(QStringLiteral("012345678905")), 0);

    // The REP the file names is the one changed.
    r = AplicaArquivoRetorno(*m_dm,
                             grava(QStringLiteral("d.retkelvo"),
                                   {QStringLiteral("RETORNO NUMEROREP: 00004000100099999"),
                                    QStringLiteral("1@@@@@@@@2@@@@@@@@012345678901@@@@@@@@A@@@@@@@@0")}));
    // The serial comes from the file's header, and that serial's roster receives the line.
    QCOMPARE(r.codigocoletor, QStringLiteral("00004000100099999"));
    QCOMPARE(valor(db(), QStringLiteral(
                             "select count(*) from tbcolabrep where codigocoletor = '00004000100099999'"))
                 .toInt(),
             1);
}

void TestColaboradores::importacaoPorLayout()
{
    const QString arq = m_pasta->arquivo(QStringLiteral("importa.txt"));
    QList<LinhaImportacao> linhas;
    // A missing file gets a warning titled "AVISO".
    QVERIFY(!abreArquivoImportacao(*m_dm, m_pasta->arquivo(QStringLiteral("naoha.txt")), &linhas));
    QCOMPARE(m_g.ultima(), QStringLiteral("Arquivo Não Existe !!"));
    QCOMPARE(m_g.mensagens.last().titulo, QStringLiteral("AVISO"));
    {
        QFile f(arq);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Windows-1252 text: name 1-18, PIS 20-30 (11 digits), enrolment 31-36, iButton 37-42.
        f.write("Jos\xE9 da Silva     ;12345678901000123ABC123\r\n");
        f.write("\r\n");
        f.write("Maria D'\xC1vila \\   ;98765432100000456XYZ999\r\n");
        f.write("Repetido          ;12345678901000789QQQ111\r\n");
    }
    // Without a row in tbimportacolab the file cannot be cut.
    QVERIFY(!abreArquivoImportacao(*m_dm, arq, &linhas));
    QCOMPARE(m_g.ultima(), QStringLiteral("Layout De Importação Não Cadastrado !!"));
    // The layout is name 1-18, enrolment 31-36, PIS 20-30 and iButton 37-42.
    executa(db(), QStringLiteral(
                      "insert into tbimportacolab (PosNome, QtdNome, PosMatricula, QtdMatricula, PosPIS, "
                      "QtdPIS, PosIButton, QtdIbutton) values (1, 18, 31, 6, 20, 11, 37, 6)"));
    QVERIFY(abreArquivoImportacao(*m_dm, arq, &linhas));
    QCOMPARE(linhas.size(), 4);
    // The cut name keeps its trailing blanks.
    QCOMPARE(linhas[0].nome, QStringLiteral("José da Silva     "));
    QCOMPARE(linhas[0].pis, QStringLiteral("012345678901"));
    QCOMPARE(linhas[0].matricula, QStringLiteral("000123"));
    QCOMPARE(linhas[0].ibutton, QStringLiteral("ABC123"));
    // The blank line stays in the list, flagged, with an all-zero PIS.
    QVERIFY(linhas[1].emBranco);
    QCOMPARE(linhas[1].pis, QStringLiteral("000000000000"));

    // The flags select lines by position; with none selected the result is negative.
    QVERIFY(importaColaboradores(*m_dm, linhas, {false, false, false, false}, m_idempresa) < 0);
    QCOMPARE(m_g.ultima(), QStringLiteral("Nenhum Colaborador Selecionado !!"));
    // José and Maria are imported. The blank line is refused, and "Repetido" shares José's PIS, so
    // it is reported as already existing.
    const int n = importaColaboradores(*m_dm, linhas, {true, true, true, true}, m_idempresa);
    QCOMPARE(n, 2);
    QCOMPARE(linhas[0].situacao, LinhaImportacao::Situacao::Importada);
    QCOMPARE(linhas[1].situacao, LinhaImportacao::Situacao::Recusada);
    QVERIFY(!linhas[1].observacoes.isEmpty());
    QCOMPARE(linhas[3].observacoes, QStringLiteral("Já existente no cadastro!"));
    QCOMPARE(m_g.ultima(), QStringLiteral("Colaboradores Importados !!"));
    QCOMPARE(
        valor(db(), QStringLiteral("select count(*) from tbcolaborador where pis = '000000000000'")).toInt(),
        0);
    // The stored name is trimmed of its column padding, with the backslash kept.
    QCOMPARE(
        valor(db(), QStringLiteral("select nome from tbcolaborador where pis = '098765432100'")).toString(),
        QStringLiteral("Maria D'Ávila \\"));
    QCOMPARE(valor(db(), QStringLiteral("select mensagem from tblogsistema")).toString(),
             QStringLiteral("Importação De 2 Colaboradores"));
    // Again: all refused as already registered, nothing counted.
    QCOMPARE(importaColaboradores(*m_dm, linhas, {true, false, true, false}, m_idempresa), 0);
    QCOMPARE(linhas[2].observacoes, QStringLiteral("Já existente no cadastro!"));

    // UTF-8 is read as UTF-8; a binary file is refused with a message.
    {
        QFile f(arq);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The "ã" is two UTF-8 bytes, and a lone LF ends the line.
        f.write("Jo\xC3\xA3o              ;11111111111000001AAA111\n");
    }
    QVERIFY(abreArquivoImportacao(*m_dm, arq, &linhas));
    QCOMPARE(linhas[0].nome.trimmed(), QStringLiteral("João"));
    {
        QFile f(arq);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // An ELF header containing NUL bytes, kept by the length of 10; it is refused with exactly
        // one message.
        f.write(QByteArray("\x7F"
                           "ELF\x02\x01\x01\0\0\0",
                           10));
    }
    m_g.mensagens.clear();
    QVERIFY(!abreArquivoImportacao(*m_dm, arq, &linhas));
    QCOMPARE(m_g.mensagens.size(), 1);
}

void TestColaboradores::exportacao()
{
    const int outra = insereEmpresa(QStringLiteral("Outra"));
    // A 50-letter name with proximity and code goes in the test company; the other two go in
    // another company.
    insereColaborador(QString(50, QLatin1Char('N')), QStringLiteral("012345678901"), m_idempresa, "N", 0,
                      QStringLiteral("12345678"), QStringLiteral("123456"));
    insereColaborador(QStringLiteral("Ção"), QStringLiteral("012345678902"), outra);
    insereColaborador(QStringLiteral("Demitido"), QStringLiteral("012345678903"), outra, "S");
    QList<ColaboradorListado> l;
    QString e;
    QVERIFY(listaColaboradoresExportacao(*m_dm, 0, &l, &e));
    // "Demitido" is dismissed and left out, while employees of both companies are listed.
    QCOMPARE(l.size(), 2);
    // An empty selection is refused with a message.
    QVERIFY(!exportaColaboradores(*m_dm, m_pasta->arquivo(QStringLiteral("x.txt")), {}));
    QCOMPARE(m_g.ultima(), QStringLiteral("Selecione ao menos um colaborador !!"));
    const QString arq = nomeArquivoExportacao(m_pasta->arquivo(QStringLiteral("exportados")));
    QVERIFY(exportaColaboradores(*m_dm, arq, l));
    QCOMPARE(m_g.ultima(), QStringLiteral("Colaboradores exportados com sucesso !!"));
    const QByteArray b = lido(arq);
    // Two lines of 94 bytes, with "Ção" first.
    QCOMPARE(b.size(), 2 * 94);
    // 50 letters plus one blank fill the 51-wide name.
    QCOMPARE(b.mid(94, 51), QByteArray("N").repeated(50) + ' ');
    // In Windows-1252, "Ç" and "ã" are the bytes 0xC7 and 0xE3, followed by 48 blanks.
    QCOMPARE(b.left(51), QByteArray("\xC7\xE3o") + QByteArray(48, ' '));
    QCOMPARE(valor(db(), QStringLiteral("select mensagem from tblogsistema")).toString(),
             QStringLiteral("Exportação de 2 colaboradores"));
    // A missing folder gives the error message with the error icon.
    QVERIFY(!exportaColaboradores(*m_dm, m_pasta->arquivo(QStringLiteral("nao/existe.txt")), l));
    QCOMPARE(m_g.ultima(), QStringLiteral("Erro Ao Exportar Os Colaboradores !!"));
    QCOMPARE(m_g.mensagens.last().icone, Icone::Erro);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int r = 0;
    // Runs every slot once per model and ORs the results, so a failure in either pass makes the
    // exit code nonzero.
    for (const QString &modelo : {QStringLiteral("REP"), QStringLiteral("REP2")}) {
        TestColaboradores t(modelo);
        r |= QTest::qExec(&t, argc, argv);
    }
    return r;
}

#include "test_colaboradores.moc"
