// The main window's device actions run as a user runs them: the wizard, the
// auto-scan, the status view, sending the date and time and deleting a REP,
// against simulated devices on real lines and the real test database.
#include "ambienteprograma.h"
#include "app/acoes/acoesrep.h"
#include "app/acoes/mostrainforel.h"
#include "app/acoes/novorel.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "device/common/retorno.h"
#include "gen2/simulador2.h"
#include "simulador1.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::teste;

namespace {

// The serial port the tests configure as the one in use. COM5 in the INI file points at the
// second-generation simulator.
constexpr int PortaConfigurada = 5;

// Shorter first-generation timings: a silent device is given up after six
// ticks of 2 s otherwise.
TemposDespacho temposTeste()
{
    // Only the first-generation (v1) timings change. A short tmTimeout and short pauses let a
    // silent device fail quickly, while esperaConexao keeps a longer allowance for a TCP connect.
    TemposDespacho t;
    t.v1.tmTimeout = 300;
    t.v1.pausaDespertar = 20;
    t.v1.pausaEnvio = 20;
    t.v1.pausaAntesEnvio = 1;
    t.v1.esperaFechamento = 20;
    t.v1.tmFinaliza = 20;
    t.v1.esperaConexao = 2000;
    return t; // the new protocol keeps its own timings (fast enough)
}

// A snapshot that respondeInfo takes of the information window before answering it. aberta false
// and -1 in usado or livre mean the window was never read.
struct VistaInfo
{
    bool aberta = false;
    QString titulo;
    QString serie;
    bool inserirVisivel = false;
    qint64 usado = -1;
    qint64 livre = -1;
};

} // namespace

// Members used here but not declared here (m_banco, m_pasta, m_gravada, m_escopo, executa, valor
// and the like) come through the AmbientePrograma base.
class TestAcoesRep : public QObject, protected AmbientePrograma
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void assistenteSerialGuardaPortaQueRespondeu();
    void assistenteDispositivoJaCadastrado();
    void assistenteRecusaIpEPorta_data();
    void assistenteRecusaIpEPorta();
    void assistenteConexaoRecusadaNomeiaEndereco();
    void assistenteTcpPrimeiraGeracao();
    void assistenteUrlDinamica();
    void assistenteUrlQueNaoResolve();
    void autoscanCadastrado();
    void autoscanNaoCadastradoInsere();
    void autoscanSemResposta();
    void statusMostraInformacoes();
    void statusInserirRegistraDispositivo();
    void statusSemResposta();
    void outroModelo_data();
    void outroModelo();
    void dataHoraEnviada();
    void dataHoraOutroDispositivo();
    void exclui();

private:
    // Inserts a tbcoletor row whose ip is always 127.0.0.1. It returns the new idcoletor, or 0 if
    // the insert fails.
    int insereRep(const QString &codigo, const QString &descricao, const QString &modelo,
                  const QString &tipo = "S", int portaserial = PortaConfigurada, int portaip = 0);
    QSqlRecord linha(const QString &where);
    int contagem(const QString &sql);
    // Answers the next information window by pressing "Inserir" or "OK".
    void respondeInfo(bool inserir);

    // Both simulators and the actions object are rebuilt in init and released in cleanup for each
    // test.
    std::unique_ptr<sim::SimuladorRep2> m_sim2;
    std::unique_ptr<sim::SimuladorRep1> m_sim1;
    std::unique_ptr<AcoesRep> m_acoes;
    VistaInfo m_vista;
};

void TestAcoesRep::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    QString erro;
    // The database is opened once for the whole case and closed in cleanupTestCase.
    QVERIFY2(abreBanco(&erro), qPrintable(erro));
}

void TestAcoesRep::cleanupTestCase()
{
    fechaBanco();
}

void TestAcoesRep::init()
{
    gravaMensagens();
    QSqlDatabase db = m_banco->conexao(false);
    // Both tables are emptied before each test, so row counts and linha("1=1") see only what that
    // test adds.
    executa(db, "delete from tbmemoriarep");
    executa(db, "delete from tbcoletor");

    // The second-generation simulator exposes a path, written below as COM5. The first-generation
    // one listens on TCP port 0, letting the system pick a free port that portaTCP() reads back.
    m_sim2 = std::make_unique<sim::SimuladorRep2>();
    QString erro;
    QVERIFY2(m_sim2->abre(&erro), qPrintable(erro));
    m_sim1 = std::make_unique<sim::SimuladorRep1>();
    QVERIFY2(m_sim1->escutaTCP(0, &erro), qPrintable(erro));

    // COM5 maps to the simulator's path and COM12 to a path in the test folder with no simulator
    // behind it. COM/PORTA makes 5 the configured port, and releConfiguracaoSerial reloads these
    // settings so they take effect.
    ArquivoIni &ini = ArquivoConfig();
    ini.escreveTexto("PORTAS", "COM5", m_sim2->caminho());
    ini.escreveTexto("PORTAS", "COM12", m_pasta->arquivo("porta-doze"));
    ini.escreveTexto("COM", "PORTA", QString::number(PortaConfigurada));
    releConfiguracaoSerial();

    m_acoes = std::make_unique<AcoesRep>(nullptr);
    // The shortened timings go onto this instance's dispatcher, so every action in the test uses
    // them.
    m_acoes->despachante().defineTempos(temposTeste());
    m_vista = VistaInfo();
}

void TestAcoesRep::cleanup()
{
    // Releases the actions, then the simulators, then the interaction scope, in that order.
    m_acoes.reset();
    m_sim1.reset();
    m_sim2.reset();
    m_escopo.reset();
}

int TestAcoesRep::insereRep(const QString &codigo, const QString &descricao, const QString &modelo,
                            const QString &tipo, int portaserial, int portaip)
{
    QSqlQuery q(m_banco->conexao(false));
    q.prepare(
        "insert into tbcoletor (descricao, codigocoletor, modelocoletor, tipocomunicacao, portaserial, ip, "
        "portaip) values (:d, :c, :m, :t, :ps, '127.0.0.1', :pi)");
    q.bindValue(":d", descricao);
    q.bindValue(":c", codigo);
    q.bindValue(":m", modelo);
    q.bindValue(":t", tipo);
    q.bindValue(":ps", portaserial);
    q.bindValue(":pi", portaip);
    if (!q.exec())
        return 0;
    // max(idcoletor) right after the insert is taken as the new row's id, which holds while
    // nothing else inserts between the two statements.
    return valor(m_banco->conexao(false), "select max(idcoletor) from tbcoletor").toInt();
}

QSqlRecord TestAcoesRep::linha(const QString &where)
{
    QSqlQuery q(m_banco->conexao(false));
    // The where text is appended as is. If no row matches, or the query fails, an empty QSqlRecord
    // comes back.
    if (!q.exec("select * from tbcoletor where " + where) || !q.next())
        return QSqlRecord();
    return q.record();
}

int TestAcoesRep::contagem(const QString &sql)
{
    return valor(m_banco->conexao(false), sql).toInt();
}

void TestAcoesRep::respondeInfo(bool inserir)
{
    // SingleShotConnection drops the connection after the first emission, so only the next
    // information window is answered.
    connect(
        m_acoes.get(), &AcoesRep::informacoesAbertas, this,
        [this, inserir](TfMostraInfoRel *w) {
            // The timer, with the window as its context, lets the window finish showing before it
            // is read and a button is clicked.
            QTimer::singleShot(0, w, [this, w, inserir] {
                m_vista.aberta = true;
                m_vista.titulo = w->titulo();
                m_vista.serie = w->findChild<QLabel *>("lbSerie")->text();
                m_vista.inserirVisivel = w->botaoInserir()->isVisible();
                m_vista.usado = w->espacoUsado();
                m_vista.livre = w->espacoLivre();
                (inserir ? w->botaoInserir() : w->botaoOk())->click();
            });
        },
        Qt::SingleShotConnection);
}

// ------------------------------------------------------------------ wizard

void TestAcoesRep::assistenteSerialGuardaPortaQueRespondeu()
{
    QSignalSpy lista(m_acoes.get(), &AcoesRep::listaAlterada);
    bool portaDozeListada = false;
    int portaInicial = -1;
    // Scripts the wizard on its next pass through the event loop: welcome page, link type (serial
    // preselected), port page, name page, and finish.
    connect(m_acoes.get(), &AcoesRep::assistenteAberto, this, [&](TfmNovoRel *w) {
        QTimer::singleShot(0, w, [&, w] {
            w->botaoAvancar()->click(); // welcome -> link type
            QVERIFY(w->botaoSerial()->isChecked());
            w->botaoAvancar()->click(); // -> serial page
            portaInicial = w->listaPortas()->currentData().toInt();
            // The port list keeps port numbers as item data. Port 12 must be listed with a label
            // starting "COM12 (", and it is then chosen.
            const int i = w->listaPortas()->findData(12);
            portaDozeListada = i >= 0 && w->listaPortas()->itemText(i).startsWith("COM12 (");
            w->listaPortas()->setCurrentIndex(i);
            w->botaoAvancar()->click(); // -> name
            QTest::keyClicks(w->campoNome(), "Portaria");
            w->botaoAvancar()->click(); // Concluir
        });
    });
    // novoRep runs the wizard and the registration, and returns only when both are done.
    QCOMPARE(m_acoes->novoRep(), AcoesRep::Resultado::Registrado);
    QVERIFY(portaDozeListada);
    QCOMPARE(portaInicial, PortaConfigurada); // the page starts on the configured port
    // The device was identified on the configured port (COM5)...
    QVERIFY(!m_sim2->requisicoes().isEmpty());
    // ...which is where it is stored, not COM12 picked on the page; the
    // operator is told.
    QCOMPARE(m_gravada.mensagens.size(), 1);
    QVERIFY2(m_gravada.ultima().startsWith("O equipamento respondeu na porta COM5"),
             qPrintable(m_gravada.ultima()));
    QVERIFY(m_gravada.ultima().contains("COM12"));
    // The row is found by the serial number the simulator reports.
    const QSqlRecord r = linha("codigocoletor = '" + m_sim2->estado().serial + "'");
    QVERIFY(!r.isEmpty());
    QCOMPARE(r.value("portaserial").toInt(), PortaConfigurada);
    QCOMPARE(r.value("tipocomunicacao").toString(), QStringLiteral("S"));
    QCOMPARE(r.value("modelocoletor").toString(), QStringLiteral("REP2"));
    QCOMPARE(r.value("descricao").toString().trimmed(), QStringLiteral("Portaria"));
    QCOMPARE(r.value("urldinamica").toString(), QStringLiteral("N"));
    // listaAlterada is emitted exactly once for the new row.
    QCOMPARE(lista.count(), 1);
}

void TestAcoesRep::assistenteDispositivoJaCadastrado()
{
    // A row is pre-inserted with the simulator's own serial, so the device answering is already
    // registered.
    insereRep(m_sim2->estado().serial, "Já está aqui", "REP2");
    DadosNovoRep d;
    d.portaSerial = 12;
    d.nome = "Outro nome";
    // The device is still reached and recognised even though the data says port 12, and the result
    // is JaCadastrado.
    QCOMPARE(m_acoes->registraNovoRep(d), AcoesRep::Resultado::JaCadastrado);
    // Nothing stored, and the operator is told which REP it is.
    QCOMPARE(m_gravada.textos(),
             QStringList{"Este equipamento já está cadastrado como \"Já está aqui\" (Nº REP " +
                         m_sim2->estado().serial + ").\rNada foi alterado."});
    QCOMPARE(contagem("select count(*) from tbcoletor"), 1);
    // The existing row keeps its description, and there is still exactly one row.
    QCOMPARE(linha("1=1").value("descricao").toString().trimmed(), QStringLiteral("Já está aqui"));
}

void TestAcoesRep::assistenteTcpPrimeiraGeracao()
{
    DadosNovoRep d;
    d.tcp = true;
    d.ip = "127.0.0.1";
    d.portaIp = m_sim1->portaTCP();
    d.nome = "Refeitório";
    QCOMPARE(m_acoes->registraNovoRep(d), AcoesRep::Resultado::Registrado);
    QVERIFY2(m_gravada.mensagens.isEmpty(), qPrintable(m_gravada.textos().join('|')));
    // A TCP/IP device is not looked for on the serial line.
    QVERIFY(m_sim2->requisicoes().isEmpty());
    const QSqlRecord r = linha("codigocoletor = '" + m_sim1->estado().serial + "'");
    QVERIFY(!r.isEmpty());
    QCOMPARE(r.value("tipocomunicacao").toString(), QStringLiteral("T"));
    QCOMPARE(r.value("modelocoletor").toString(), QStringLiteral("REP"));
    QCOMPARE(r.value("ip").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(r.value("portaip").toInt(), int(m_sim1->portaTCP()));
    QCOMPARE(r.value("urldinamica").toString(), QStringLiteral("N"));
    QCOMPARE(r.value("descricao").toString().trimmed(), QStringLiteral("Refeitório"));
}

void TestAcoesRep::assistenteUrlDinamica()
{
    DadosNovoRep d;
    d.tcp = true;
    // With ipDinamico set, the address comes from url, and the ip field holds 0.0.0.0.
    d.ip = "0.0.0.0";
    d.ipDinamico = true;
    d.url = "localhost";
    d.portaIp = m_sim1->portaTCP();
    d.nome = "Filial";
    QCOMPARE(m_acoes->registraNovoRep(d), AcoesRep::Resultado::Registrado);
    // The first-generation simulator counts despertares, and a positive count shows it was reached
    // through the resolved name.
    QVERIFY(m_sim1->despertares() > 0);
    const QSqlRecord r = linha("codigocoletor = '" + m_sim1->estado().serial + "'");
    QCOMPARE(r.value("url").toString(), QStringLiteral("localhost"));
    QCOMPARE(r.value("urldinamica").toString(), QStringLiteral("S"));
    QCOMPARE(hostDaUrl("http://rep.empresa.com.br:5006/x"), QStringLiteral("rep.empresa.com.br"));
    QCOMPARE(hostDaUrl("rep.empresa.com.br:5006"), QStringLiteral("rep.empresa.com.br"));
}

void TestAcoesRep::assistenteUrlQueNaoResolve()
{
    DadosNovoRep d;
    d.tcp = true;
    d.ipDinamico = true;
    // The .invalid top-level domain is reserved and never resolves.
    d.url = "rep-kelvo-teste.invalid";
    d.portaIp = m_sim1->portaTCP();
    d.nome = "Longe";
    QCOMPARE(m_acoes->registraNovoRep(d), AcoesRep::Resultado::Falhou);
    QCOMPARE(m_gravada.mensagens.size(), 1);
    QVERIFY(m_gravada.ultima().contains("rep-kelvo-teste.invalid"));
    QVERIFY(m_gravada.ultima().startsWith("Não foi possível encontrar o endereço da URL"));
    QCOMPARE(contagem("select count(*) from tbcoletor"), 0);
    // Neither simulator is contacted when the name does not resolve.
    QCOMPARE(m_sim1->despertares(), 0);
    QVERIFY(m_sim2->requisicoes().isEmpty());
}

void TestAcoesRep::assistenteRecusaIpEPorta_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("porta");
    QTest::addColumn<QString>("campo"); // the box refused, with the focus; empty: accepted
    QTest::addColumn<QString>("mensagem");
    // Each row gives the typed IP and port, the objectName of the refused box (empty when
    // accepted) and the start of the expected warning.
    QTest::newRow("IP incompleto") << "99.1.2."
                                   << "5006"
                                   << "edIp"
                                   << "O endereço IP \"99.1.2.\" está incompleto.";
    QTest::newRow("IP com três partes") << "10.0.1"
                                        << "5006"
                                        << "edIp"
                                        << "O endereço IP \"10.0.1\" está incompleto.";
    QTest::newRow("IP 0.0.0.0") << "0.0.0.0"
                                << "5006"
                                << "edIp"
                                << "Informe o endereço IP do equipamento";
    QTest::newRow("porta acima de 65535") << "192.168.0.10"
                                          << "99999"
                                          << "edPorta"
                                          << "A porta \"99999\" não é válida.";
    QTest::newRow("porta zero") << "192.168.0.10"
                                << "0"
                                << "edPorta"
                                << "A porta \"0\" não é válida.";
    QTest::newRow("porta vazia") << "192.168.0.10"
                                 << ""
                                 << "edPorta"
                                 << "A porta \"\" não é válida.";
    // 65535, the top of the range, is accepted, and the wizard moves on to the name page.
    QTest::newRow("tudo certo") << "192.168.0.10"
                                << "65535"
                                << ""
                                << "";
}

void TestAcoesRep::assistenteRecusaIpEPorta()
{
    QFETCH(QString, ip);
    QFETCH(QString, porta);
    QFETCH(QString, campo);
    QFETCH(QString, mensagem);
    // The wizard is built with a single port entry, 5 as "COM5".
    TfmNovoRel w({{5, "COM5"}});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Avançar on the welcome page, then TCP, then Avançar again, reaches the TCP page.
    w.botaoAvancar()->click();
    w.botaoTcp()->click();
    w.botaoAvancar()->click();
    QCOMPARE(w.pagina(), int(TfmNovoRel::PaginaTcp));
    // Typed as an operator types: the validators let these through.
    w.campoIp()->selectAll();
    QTest::keyClicks(w.campoIp(), ip);
    // Confirms that the validators let the text through, so any refusal comes from Avançar.
    QCOMPARE(w.campoIp()->text(), ip);
    w.campoPorta()->clear();
    QTest::keyClicks(w.campoPorta(), porta);
    QCOMPARE(w.campoPorta()->text(), porta);
    w.botaoAvancar()->click();
    if (campo.isEmpty()) {
        QCOMPARE(w.pagina(), int(TfmNovoRel::PaginaNome));
        QVERIFY(m_gravada.mensagens.isEmpty());
        return;
    }
    // A refusal leaves the wizard on the TCP page.
    QCOMPARE(w.pagina(), int(TfmNovoRel::PaginaTcp)); // stays where it is typed
    QCOMPARE(m_gravada.mensagens.size(), 1);
    QVERIFY2(m_gravada.ultima().startsWith(mensagem), qPrintable(m_gravada.ultima()));
    QCOMPARE(m_gravada.mensagens.last().icone, Icone::Aviso);
    // Focus goes to the refused box, so the operator can retype at once.
    QCOMPARE(w.focusWidget()->objectName(), campo);
}

void TestAcoesRep::assistenteConexaoRecusadaNomeiaEndereco()
{
    // Nothing listens on this port: the message names what was tried.
    QTcpServer fechado;
    // A free port is bound and closed again, so a connection to it is refused.
    QVERIFY(fechado.listen(QHostAddress::LocalHost));
    const quint16 porta = fechado.serverPort();
    fechado.close();
    DadosNovoRep d;
    d.tcp = true;
    d.ip = "127.0.0.1";
    d.portaIp = porta;
    d.nome = "Longe";
    QCOMPARE(m_acoes->registraNovoRep(d), AcoesRep::Resultado::Falhou);
    QCOMPARE(m_gravada.mensagens.size(), 1);
    // The message ends with the address and port that were tried, separated from the rest by two
    // carriage returns.
    QVERIFY2(
        m_gravada.ultima().endsWith(QStringLiteral("\r\rEndereço tentado: 127.0.0.1, porta %1.").arg(porta)),
        qPrintable(m_gravada.ultima()));
    QCOMPARE(contagem("select count(*) from tbcoletor"), 0);
}

// --------------------------------------------------------------- auto-scan

void TestAcoesRep::autoscanCadastrado()
{
    // The row says port 9, but the scan finds the device on the configured port. The window is
    // titled with the matching row's description and hides Inserir.
    insereRep(m_sim2->estado().serial, "Recepção", "REP2", "S", 9);
    respondeInfo(false);
    QCOMPARE(m_acoes->autoscan(), AcoesRep::Resultado::Mostrado);
    QVERIFY(m_vista.aberta);
    QCOMPARE(m_vista.titulo, QStringLiteral("Recepção"));
    QVERIFY(!m_vista.inserirVisivel);
    QCOMPARE(m_vista.serie, m_sim2->estado().serial);
    QCOMPARE(contagem("select count(*) from tbcoletor"), 1);
}

void TestAcoesRep::autoscanNaoCadastradoInsere()
{
    // The simulator's nsr is set to 100, and the window's used space shows that same figure.
    m_sim2->estado().nsr = 100;
    QSignalSpy lista(m_acoes.get(), &AcoesRep::listaAlterada);
    respondeInfo(true);
    // With Inserir pressed, the scan registers the device and returns Registrado.
    QCOMPARE(m_acoes->autoscan(), AcoesRep::Resultado::Registrado);
    QCOMPARE(m_vista.titulo, QStringLiteral("NÃO CADASTRADO"));
    QVERIFY(m_vista.inserirVisivel);
    QCOMPARE(m_vista.usado, qint64(100));
    QCOMPARE(m_vista.livre, qint64(61356575));
    const QSqlRecord r = linha("1=1");
    QCOMPARE(r.value("codigocoletor").toString(), m_sim2->estado().serial);
    // A device added from the scan gets its serial number as its description.
    QCOMPARE(r.value("descricao").toString().trimmed(), m_sim2->estado().serial);
    QCOMPARE(r.value("modelocoletor").toString(), QStringLiteral("REP2"));
    QCOMPARE(r.value("tipocomunicacao").toString(), QStringLiteral("S"));
    QCOMPARE(r.value("portaserial").toInt(), PortaConfigurada);
    QCOMPARE(lista.count(), 1);
}

void TestAcoesRep::autoscanSemResposta()
{
    // silencioso stops the simulator from answering.
    m_sim2->defeitos().silencioso = true;
    QCOMPARE(m_acoes->autoscan(), AcoesRep::Resultado::Falhou);
    QCOMPARE(m_gravada.textos(), QStringList{"Equipamento não identificado"});
    QCOMPARE(m_gravada.mensagens.last().icone, Icone::Informacao);
    QCOMPARE(contagem("select count(*) from tbcoletor"), 0);
}

// ------------------------------------------------------------- status view

void TestAcoesRep::statusMostraInformacoes()
{
    m_sim1->estado().nsr = 100;
    // The model is written in lower case, and the status view still reaches the first-generation
    // device over TCP.
    const int id = insereRep(m_sim1->estado().serial, "Portaria TCP", "rep", "T", 0, m_sim1->portaTCP());
    respondeInfo(false);
    QCOMPARE(m_acoes->mostraStatus(id), AcoesRep::Resultado::Mostrado);
    QCOMPARE(m_vista.titulo, QStringLiteral("Portaria TCP"));
    QVERIFY(!m_vista.inserirVisivel);
    QCOMPARE(m_vista.usado, qint64(100));
    QVERIFY(m_gravada.mensagens.isEmpty());
}

void TestAcoesRep::statusInserirRegistraDispositivo()
{
    // The row says another device should be on this line.
    const int id = insereRep("00000000000000077", "Antigo", "REP2");
    respondeInfo(true);
    // The row's serial differs from the device that answers, so the window shows NÃO CADASTRADO
    // with Inserir. Pressing it adds a second row on the configured port.
    QCOMPARE(m_acoes->mostraStatus(id), AcoesRep::Resultado::Registrado);
    QCOMPARE(m_vista.titulo, QStringLiteral("NÃO CADASTRADO"));
    QVERIFY(m_vista.inserirVisivel);
    const QSqlRecord r = linha("codigocoletor = '" + m_sim2->estado().serial + "'");
    QVERIFY(!r.isEmpty());
    QCOMPARE(r.value("modelocoletor").toString(), QStringLiteral("REP2"));
    QCOMPARE(r.value("portaserial").toInt(), PortaConfigurada);
    QCOMPARE(contagem("select count(*) from tbcoletor"), 2);
}

void TestAcoesRep::statusSemResposta()
{
    // Real new-protocol timings: one 3 s time-out.
    m_sim2->defeitos().silencioso = true;
    // With the real new-protocol timings, this test waits one full time-out.
    const int id = insereRep(m_sim2->estado().serial, "Mudo", "REP2");
    QCOMPARE(m_acoes->mostraStatus(id), AcoesRep::Resultado::Falhou);
    QCOMPARE(m_gravada.textos(), QStringList{"Não houve resposta do terminal"});
    QCOMPARE(m_gravada.mensagens.last().icone, Icone::Informacao);
}

void TestAcoesRep::outroModelo_data()
{
    QTest::addColumn<QString>("modelo");
    // Models the dispatcher does not know: an arbitrary name, an empty one and REP3.
    QTest::newRow("XYZ") << "XYZ";
    QTest::newRow("vazio") << "";
    QTest::newRow("REP3") << "REP3";
}

void TestAcoesRep::outroModelo()
{
    QFETCH(QString, modelo);
    const int id = insereRep(m_sim2->estado().serial, "Estranho", modelo);
    // StatusREP for an unknown model answers code 28 with "Equipamento não identificado".
    QCOMPARE(DespachanteREP().StatusREP(parametrosSerial(PortaConfigurada), false, modelo),
             QStringLiteral("28;Equipamento não identificado"));
    QCOMPARE(m_acoes->mostraStatus(id), AcoesRep::Resultado::Falhou);
    QCOMPARE(m_acoes->enviaDataHora(id), AcoesRep::Resultado::Falhou);
    QCOMPARE(m_gravada.textos(),
             (QStringList{"Equipamento não identificado", "Equipamento não identificado"}));
    // No request reaches the simulator, so an unknown model is refused before the line is used.
    QVERIFY(m_sim2->requisicoes().isEmpty());
}

// --------------------------------------------------------------- date/time

void TestAcoesRep::dataHoraEnviada()
{
    // Sets the simulator's clock 3 × 86400 seconds behind, three days.
    m_sim2->estado().deslocamentoRelogio = -86400 * 3;
    const int id = insereRep(m_sim2->estado().serial, "Portaria", "REP2");
    QCOMPARE(m_acoes->enviaDataHora(id), AcoesRep::Resultado::Enviado);
    QCOMPARE(m_gravada.textos(), QStringList{"Data/Hora enviados!"});
    QCOMPARE(m_gravada.mensagens.last().icone, Icone::Informacao);
    bool clk = false;
    // Some request must carry CLK.
    for (const QByteArray &r : m_sim2->requisicoes())
        clk = clk || r.contains("CLK");
    QVERIFY(clk);
    // After the send, the simulator's clock is within a minute of now.
    QVERIFY(qAbs(m_sim2->relogio().secsTo(QDateTime::currentDateTime())) < 60);

    // The first generation over TCP.
    m_gravada.limpa();
    const int id1 = insereRep(m_sim1->estado().serial, "Portaria TCP", "REP", "T", 0, m_sim1->portaTCP());
    QCOMPARE(m_acoes->enviaDataHora(id1), AcoesRep::Resultado::Enviado);
    QCOMPARE(m_gravada.textos(), QStringList{"Data/Hora enviados!"});
}

void TestAcoesRep::dataHoraOutroDispositivo()
{
    // The row's serial differs from the device on the line.
    const int id = insereRep("00000000000000077", "Portaria", "REP2");
    QCOMPARE(m_acoes->enviaDataHora(id), AcoesRep::Resultado::Diferente);
    QCOMPARE(m_gravada.textos(),
             QStringList{"O coletor selecionado é diferente do que está ligado.\rCódigo do REP: " +
                         m_sim2->estado().serial});
    QCOMPARE(m_gravada.mensagens.last().icone, Icone::Aviso);
    // With a different device, no CLK request is ever sent.
    for (const QByteArray &r : m_sim2->requisicoes())
        QVERIFY(!r.contains("CLK"));
}

// ------------------------------------------------------------------ delete

void TestAcoesRep::exclui()
{
    const int id = insereRep("00004000200099999", "Sai", "REP2");
    insereRep("00004000200088888", "Fica", "REP2");
    QSqlDatabase db = m_banco->conexao(false);
    // Memory rows are keyed by the REP code in idrep: two belong to the REP being deleted and one
    // to the REP that stays.
    executa(db,
            "insert into tbmemoriarep (idrep, mrp, conteudo, dthcoleta) values "
            "('00004000200099999', '00000000', 'x', now()), ('00004000200099999', '00000200', 'y', now()), "
            "('00004000200088888', '00000000', 'z', now())");
    QSignalSpy lista(m_acoes.get(), &AcoesRep::listaAlterada);

    // respostas supplies the answers to questions in order; false stands for "Não".
    m_gravada.respostas = {false};
    QCOMPARE(m_acoes->exclui(id), AcoesRep::Resultado::Cancelado);
    // The question names the REP and what goes with it; "Não" is its default.
    QCOMPARE(m_gravada.textos(), QStringList{textoExclusao("Sai", "00004000200099999")});
    QVERIFY(m_gravada.ultima().startsWith("Deseja realmente excluir? \rREP: Sai (Nº REP 00004000200099999)"));
    QVERIFY(m_gravada.mensagens.last().pergunta);
    // The question is recorded as such, with "Não" as its default.
    QVERIFY(m_gravada.mensagens.last().padraoNao);
    QCOMPARE(contagem("select count(*) from tbcoletor"), 2);
    QCOMPARE(contagem("select count(*) from tbmemoriarep"), 3);
    // A cancelled deletion changes no row and emits no listaAlterada.
    QCOMPARE(lista.count(), 0);

    m_gravada.respostas = {true};
    // Confirming removes the REP's row and every memory row with its code, and leaves the other
    // REP's row and memory untouched.
    QCOMPARE(m_acoes->exclui(id), AcoesRep::Resultado::Excluido);
    QCOMPARE(contagem("select count(*) from tbcoletor"), 1);
    QCOMPARE(linha("1=1").value("descricao").toString().trimmed(), QStringLiteral("Fica"));
    QCOMPARE(contagem("select count(*) from tbmemoriarep"), 1);
    QCOMPARE(contagem("select count(*) from tbmemoriarep where idrep = '00004000200088888'"), 1);
    QCOMPARE(lista.count(), 1);
}

// QTEST_MAIN creates the application and runs every slot of TestAcoesRep, calling init and cleanup
// around each test.
QTEST_MAIN(TestAcoesRep)
#include "test_acoesrep.moc"
