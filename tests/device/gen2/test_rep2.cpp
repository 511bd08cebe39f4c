// The new-protocol engine and its window against the simulated REP2 on a real
// pseudo-terminal: what goes on the wire, how replies are judged, and that
// every conversation ends.

#include "data/interacao.h"
#include "data/sistema.h"
#include "device/common/parametros.h"
#include "device/common/retorno.h"
#include "device/gen2/motorrep2.h"
#include "device/gen2/tfrep2.h"
#include "gen2/simulador2.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace kelvo;
using kelvo::sim::SimuladorRep2;

namespace {

// Port number that init maps as COM7 to the simulator's device path; parametrosSerial(PortaSim)
// selects it.
constexpr int PortaSim = 7;

// Short timings so each test ends quickly: a 400 ms reply time-out, 5 ms envia and finaliza
// pauses, a 1.5 s bound for the working-memory start, and 5 ms for pausaListaTemplates. Tests that
// need the program's own timings default-construct instead.
TemposREP2 rapido()
{
    TemposREP2 t;
    t.timeout = 400;
    t.envia = 5;
    t.finaliza = 5;
    t.timeoutIniciaMT = 1500;
    t.pausaListaTemplates = 5;
    return t;
}

// Builds 384 bytes where byte i is (3*i + semente) & 0xFF. For example, seed 5 gives 0x05, 0x08,
// 0x0B and so on, so different seeds give different template bodies.
QByteArray hexTemplate(int semente)
{
    QByteArray b;
    for (int i = 0; i < 384; ++i)
        b.append(char((i * 3 + semente) & 0xFF));
    return b;
}

} // namespace

// Checks the MotorREP2 engine and its TfREP2 window against a simulator on a pseudo-terminal: the
// bytes sent, how each reply is classed into the global RetornoComunicacao and the response lines,
// refusals made before the port opens, and that every conversation ends.
class TestRep2 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void aberturaSeisBytes();
    void statusLido_data();
    void statusLido();
    void replyNuncaAceita_data();
    void replyNuncaAceita();
    void respostaAtrasadaDentroDoPrazo();
    void silencioComTemposReais();
    void statusComTemposReaisNaJanela();
    void escRecusadoDuranteConversa();
    void portaSemNada_data();
    void portaSemNada();
    void relogio();
    void relogioInvalidoNadaEnviado();
    void empregadorCpf_data();
    void empregadorCpf();
    void empregadorRecusadoAntesDaPorta_data();
    void empregadorRecusadoAntesDaPorta();
    void empregadorLidoDeVolta();
    void empregadorAusente();
    void funcionarioCodigo_data();
    void funcionarioCodigo();
    void respostasTresBytes_data();
    void respostasTresBytes();
    void respostaNaoListada();
    void leituraMT();
    void leituraMTArquivoNaoGravavel();
    void leituraMTNoUltimoArquivo();
    void templateGravaListaLeConta();
    void templateArquivoNaoHex();
    void templateArquivoInexistente();
    void listaTemplatesEmBlocos();
    void listaTemplatesVazia();
    void senhaRecusadaNadaEnviado();
    void iniciaMTPergunta();
    void iniciaMTPrazoProprio_data();
    void iniciaMTPrazoProprio();
    void logComChaveDebug_data();
    void logComChaveDebug();
    void ocupadoRecusaSegunda();
    void linhaCaiNoMeio();
    void arquivoDeEstadoDoSimulador();
    void janelaSempreFecha_data();
    void janelaSempreFecha();
    void kelvoRepStatus();

private:
    // Runs one conversation on the engine and waits for its end.
    bool conversa(MotorREP2 &m, const std::function<bool()> &inicio, int limiteMs = 10000);
    // Yields an empty array when the simulator has received no request, so a comparison can be
    // made without a size check.
    QByteArray ultimaRequisicao() const
    {
        return m_sim->requisicoes().isEmpty() ? QByteArray() : m_sim->requisicoes().last();
    }

    // Folder that log.txt, template files, state files and sistema.INI are looked up in.
    std::unique_ptr<teste::PastaTeste> m_pasta;
    std::unique_ptr<SimuladorRep2> m_sim;
    std::unique_ptr<InteracaoGravada> m_interacao;
    // Routes the engine's and window's user interaction to m_interacao while it lives.
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
    // Serial parameters for PortaSim, set in init.
    TParametrosComunicacao m_p;
};

void TestRep2::init()
{
    m_pasta = std::make_unique<teste::PastaTeste>();
    m_sim = std::make_unique<SimuladorRep2>();
    QString erro;
    QVERIFY2(m_sim->abre(&erro), qPrintable(erro));
    QVERIFY(ArquivoConfig().escreveTexto("PORTAS", "COM7", m_sim->caminho()));
    m_p = parametrosSerial(PortaSim);
    m_interacao = std::make_unique<InteracaoGravada>();
    m_escopo = std::make_unique<InteracaoNoEscopo>(m_interacao.get());
    // RetornoComunicacao is a shared global. Seeding it with junk makes each test show that the
    // engine wrote it, even where the expected result is an empty string.
    RetornoComunicacao = QStringLiteral("lixo de antes");
}

void TestRep2::cleanup()
{
    m_escopo.reset();
    m_interacao.reset();
    m_sim.reset();
    m_pasta.reset();
}

// Returns false in three cases: the start call refused, no end signal came within limiteMs, or the
// engine still reports a conversation after the signal. A start that ends synchronously has
// already emitted terminou, hence the isEmpty check before waiting.
bool TestRep2::conversa(MotorREP2 &m, const std::function<bool()> &inicio, int limiteMs)
{
    QSignalSpy fim(&m, &MotorREP::terminou);
    if (!inicio())
        return false;
    if (fim.isEmpty() && !fim.wait(limiteMs))
        return false;
    return !m.emConversa();
}

void TestRep2::aberturaSeisBytes()
{
    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.Status(m_p); }));
    // An engine's first status request opens with six bytes.
    QCOMPARE(m_sim->recebido(), QByteArray("\x24\x24\x23\x54\x43\x4D", 6));
    QVERIFY(RetornoComunicacao.startsWith("0;"));
    // Any later status request is five bytes.
    m_sim->limpaHistorico();
    QVERIFY(conversa(m, [&] { return m.StatusManutencao(m_p); }));
    QCOMPARE(m_sim->recebido(), QByteArray("\x24\x23\x54\x43\x4D", 5));
    // The send trace writes the request in hex after the separator, so its last line ends with the
    // five bytes just compared.
    QVERIFY(m.tracoEnvio().last().endsWith("  -  23 54 43 4D "));
}

void TestRep2::statusLido_data()
{
    // 50 and 52 are accepted status lengths; 51 is among the rejected replies in replyNuncaAceita.
    QTest::addColumn<int>("tamanho");
    QTest::newRow("50 bytes") << 50;
    QTest::newRow("52 bytes") << 52;
}

void TestRep2::statusLido()
{
    QFETCH(int, tamanho);
    m_sim->defeitos().tamanhoStatus = tamanho;
    m_sim->estado().serial = "00004000200099999";
    m_sim->estado().nsr = 42;
    m_sim->aplicaOpcao("relogio", "15/06/2025 10:30:20");
    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.Status(m_p); }));
    // 48 characters: "0;" (2) + "dd/MM/yy hh:mm:ss" (17) + ";" + 9-digit NSR + ";" + 17-character
    // serial + ";". The serial therefore starts at 2+17+1+9+1 = 30. The seconds are not compared,
    // since the simulated clock runs on.
    QCOMPARE(RetornoComunicacao.size(), 48);
    QVERIFY(RetornoComunicacao.startsWith("0;15/06/25 10:30:"));
    QCOMPARE(RetornoComunicacao.mid(19), QString(";000000042;00004000200099999;"));
    QCOMPARE(RetornoComunicacao.mid(30, 17), QString("00004000200099999"));
    QCOMPARE(m.respostas().value(0), QString("STATUS DO EQUIPAMENTO"));
    QVERIFY(m.respostas().contains("NUMERO SERIAL: 00004000200099999"));
    QVERIFY(m.respostas().contains("Bateria: 0BB8"));
    QVERIFY(!m.respostas().contains("TIMEOUT - SEM RESPOSTA"));
}

void TestRep2::replyNuncaAceita_data()
{
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("valor");
    QTest::newRow("51-byte status") << "status-bytes"
                                    << "51";
    QTest::newRow("short") << "bytes-faltando"
                           << "1";
    QTest::newRow("over-long") << "bytes-extras"
                               << "3";
    QTest::newRow("garbage") << "lixo"
                             << "00FF2141";
    QTest::newRow("silent") << "silencioso"
                            << "1";
}

// Each defect ends the same way: an empty result, the time-out line, and the no-answer message
// from MensagemRetorno.
void TestRep2::replyNuncaAceita()
{
    QFETCH(QString, chave);
    QFETCH(QString, valor);
    QVERIFY(m_sim->aplicaOpcao(chave, valor));
    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.Status(m_p); }));
    // The result is empty, not the junk left by init, so a rejected reply still overwrites the
    // global.
    QCOMPARE(RetornoComunicacao, QString());
    QCOMPARE(m.respostas().last(), QString("TIMEOUT - SEM RESPOSTA"));
    QCOMPARE(MensagemRetorno(), QString("Não houve resposta do terminal"));
}

void TestRep2::respostaAtrasadaDentroDoPrazo()
{
    // Late, but within the time-out, and paced at the line speed.
    m_sim->defeitos().atrasoMs = 150;
    m_sim->defeitos().ritmoLinha = true;
    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.RecebeEmpregador(m_p); }));
    QCOMPARE(RetornoComunicacao, QString("23;Envie o empregador"));
}

void TestRep2::silencioComTemposReais()
{
    m_sim->defeitos().silencioso = true;
    // A default-constructed engine has the program's timings, checked on the next three lines.
    MotorREP2 m; // the program's timings
    QCOMPARE(m.tempos().timeout, 3000);
    QCOMPARE(m.tempos().envia, 100);
    QCOMPARE(m.tempos().finaliza, 200);
    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(conversa(
        m, [&] { return m.Status(m_p); }, 8000));
    const qint64 decorrido = relogio.elapsed();
    QCOMPARE(RetornoComunicacao, QString());
    QCOMPARE(m.respostas(), QStringList{"TIMEOUT - SEM RESPOSTA"});
    // Pre-send pause, 3 s of silence, finishing pause: about 3.3 s in all.
    QVERIFY2(decorrido >= 3000 && decorrido <= 3800, qPrintable(QString::number(decorrido)));
}

void TestRep2::statusComTemposReaisNaJanela()
{
    TfREP2 w;
    QCOMPARE(w.windowTitle(), QString("Comunicação REP - protocolo novo"));
    QVERIFY(w.Status(m_p));
    QCOMPARE(w.textoComando(), QString("Status"));
    // exec returns when the window closes itself at the end of the conversation.
    w.exec();
    QVERIFY(!w.motor().emConversa());
    QVERIFY(RetornoComunicacao.startsWith("0;"));
    QCOMPARE(w.textoStatus(), QString("Fim da comunicação"));
    // A second operation on the same window opens the port again.
    QVERIFY(w.RecebeEmpregador(m_p));
    w.exec();
    QCOMPARE(RetornoComunicacao, QString("23;Envie o empregador"));
}

void TestRep2::escRecusadoDuranteConversa()
{
    // The window's close rule: Esc and the title bar's close are refused while
    // the conversation runs; the engine ends it and the window closes itself.
    m_sim->defeitos().silencioso = true;
    TfREP2 w(rapido());
    QVERIFY(w.Status(m_p));
    bool visivelAposEsc = false;
    // 50 ms into exec, while the silent device keeps the conversation running, Esc and close() are
    // sent and visibility is sampled at once.
    QTimer::singleShot(50, &w, [&] {
        QTest::keyClick(&w, Qt::Key_Escape);
        w.close();
        visivelAposEsc = w.isVisible();
    });
    w.exec();
    // The window stayed open after both attempts; it closed later, once the time-out ended the
    // conversation.
    QVERIFY(visivelAposEsc);
    QVERIFY(!w.motor().emConversa());
    QCOMPARE(RetornoComunicacao, QString());
    QCOMPARE(w.motor().respostas().last(), QString("TIMEOUT - SEM RESPOSTA"));
}

void TestRep2::portaSemNada_data()
{
    QTest::addColumn<int>("porta");
    // Port 9 is mapped at 943 to a file that does not exist; this test writes nothing to PORTAS
    // for 250 or 0.
    QTest::newRow("mapped to nothing") << 9;
    QTest::newRow("unknown number") << 250;
    QTest::newRow("zero") << 0;
}

void TestRep2::portaSemNada()
{
    QFETCH(int, porta);
    ArquivoConfig().escreveTexto("PORTAS", "COM9", m_pasta->arquivo("nao-existe"));
    // The program's timings are used so that the 200 ms finishing pause bounds when the window
    // closes.
    TfREP2 w; // the program's timings
    QCOMPARE(w.motor().tempos().finaliza, 200);
    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(w.Status(parametrosSerial(porta)));
    // The failure is known at once; the window waits for the finishing pause.
    QVERIFY2(RetornoComunicacao.startsWith("1;Não foi possível abrir a porta de comunicação. Mensagem: "),
             qPrintable(RetornoComunicacao));
    const qint64 falhou = relogio.elapsed();
    w.exec(); // closes itself
    const qint64 fechou = relogio.elapsed();
    QVERIFY(!w.motor().emConversa());
    // Closing must take at least the 200 ms finishing pause and at most 500 ms past the moment the
    // failure was known.
    QVERIFY2(fechou >= 200 && fechou <= falhou + 500,
             qPrintable(QString("failed at %1 ms, closed at %2 ms").arg(falhou).arg(fechou)));
    // The failure result is unchanged after exec, and nothing reached the simulator.
    QVERIFY2(RetornoComunicacao.startsWith("1;Não foi possível abrir a porta de comunicação. Mensagem: "),
             qPrintable(RetornoComunicacao));
    QCOMPARE(codigoDoRetorno(RetornoComunicacao), 1);
    QVERIFY(m_sim->recebido().isEmpty());
}

void TestRep2::relogio()
{
    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.AcertaDataHora(m_p, "15", "06", "2025", "10", "30", "20"); }));
    QCOMPARE(RetornoComunicacao, QString("0;Data/hora acertadas"));
    QCOMPARE(m.respostas(), (QStringList{"Resposta: !OK", "DATA/HORA ACERTADAS"}));
    // The clock text is not in argument order: 20, 30 and 10 (seconds, minutes, hour) come first,
    // and 15, 06 and 25 (day, month, two-digit year) come last. A check over the text follows.
    QCOMPARE(ultimaRequisicao(), QByteArray("#CLK20301001150625") + rep2::checkTexto("20301001150625"));
    QCOMPARE(m_sim->relogio().date(), QDate(2025, 6, 15));
}

void TestRep2::relogioInvalidoNadaEnviado()
{
    MotorREP2 m(rapido());
    // 31 February is invalid, so code 2 is set and the port is never written to.
    QVERIFY(conversa(m, [&] { return m.AcertaDataHora(m_p, "31", "02", "2025", "10", "30", "20"); }));
    QCOMPARE(RetornoComunicacao, QString("2;Formato de data/hora inválido"));
    QVERIFY(m_sim->recebido().isEmpty());
}

// Document field of 14: an 11-digit CPF is right-aligned with spaces, a 9-digit CPF is first
// zero-padded to 11, and a CNPJ fills it. CEI field of 12: zero-padded on the left, or 12 spaces
// when empty.
void TestRep2::empregadorCpf_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("doc");
    QTest::addColumn<QString>("cei");
    QTest::addColumn<QByteArray>("campoDoc");
    QTest::addColumn<QByteArray>("campoCei");
    QTest::newRow("CPF 11 digits") << 1 << "12345678901"
                                   << "" << QByteArray("   12345678901") << QByteArray(12, ' ');
    QTest::newRow("CPF 9 digits") << 1 << "123456789"
                                  << "" << QByteArray("   00123456789") << QByteArray(12, ' ');
    QTest::newRow("CNPJ") << 0 << "12345678000199"
                          << "1234" << QByteArray("12345678000199") << QByteArray("000000001234");
}

void TestRep2::empregadorCpf()
{
    QFETCH(int, tipo);
    QFETCH(QString, doc);
    QFETCH(QString, cei);
    QFETCH(QByteArray, campoDoc);
    QFETCH(QByteArray, campoCei);
    MotorREP2 m(rapido());
    // The final argument picks the command: 1 (CPF) sends #EMF, anything else #EMP.
    QVERIFY(conversa(m, [&] { return m.EnviaEmpregador(m_p, "EMPRESA Ç", doc, cei, "FÁBRICA", tipo); }));
    QCOMPARE(RetornoComunicacao, QString("0;Empresa enviada"));
    const QByteArray r = ultimaRequisicao();
    QCOMPARE(r.left(4), tipo == 1 ? QByteArray("#EMF") : QByteArray("#EMP"));
    // The name plus ';' is padded with spaces to 150, and Ç goes out as the Latin-1 byte 0xC7.
    QCOMPARE(r.mid(4, 150), QByteArray("EMPRESA \xC7;").leftJustified(150, ' '));
    QCOMPARE(r.mid(154, 14), campoDoc);
    QCOMPARE(r.mid(168, 12), campoCei);
    QCOMPARE(r.mid(180, 100), QByteArray("F\xC1"
                                         "BRICA;")
                                  .leftJustified(100, ' '));
    // Offsets 4+150+14+12+100 put CR LF at 280, and the check covers the 278 bytes from 4 through
    // 281.
    QCOMPARE(r.mid(280, 2), QByteArray("\r\n"));
    QCOMPARE(r.mid(282), rep2::checkTexto(r.mid(4, 278)));
}

void TestRep2::empregadorRecusadoAntesDaPorta_data()
{
    QTest::addColumn<int>("nome");
    QTest::addColumn<int>("local");
    QTest::addColumn<int>("codigo");
    // Name limit 150 and workplace limit 100; one character over gives codes 9 and 13, decided
    // before the port opens.
    QTest::newRow("151-character name") << 151 << 10 << 9;
    QTest::newRow("101-character workplace") << 10 << 101 << 13;
}

void TestRep2::empregadorRecusadoAntesDaPorta()
{
    QFETCH(int, nome);
    QFETCH(int, local);
    QFETCH(int, codigo);
    TfREP2 w(rapido());
    QVERIFY(w.EnviaEmpregador(m_p, QString(nome, 'N'), "12345678000199", "", QString(local, 'L'), 0));
    w.exec();
    QCOMPARE(codigoDoRetorno(RetornoComunicacao), codigo);
    QTest::qWait(50);
    QVERIFY(m_sim->recebido().isEmpty());
}

void TestRep2::empregadorLidoDeVolta()
{
    MotorREP2 m(rapido());
    QVERIFY(
        conversa(m, [&] { return m.EnviaEmpregador(m_p, "ACME; LTDA", "12345678000199", "", "SEDE", 0); }));
    QVERIFY(conversa(m, [&] { return m.RecebeEmpregador(m_p); }));
    // "ACME; LTDA" comes back with a space where the ';' was. The result is "0;" and then five '|'
    // fields: a type field that reads "1" here, the name padded to 150, the document, the CEI and
    // the workplace.
    QVERIFY2(RetornoComunicacao.startsWith("0;1|ACME  LTDA"), qPrintable(RetornoComunicacao));
    const QStringList campos = RetornoComunicacao.mid(2).split('|');
    QCOMPARE(campos.size(), 5);
    QCOMPARE(campos[1].size(), 150);
    QCOMPARE(campos[2], QString("12345678000199"));
    QCOMPARE(campos[3], QString(12, ' '));
    QCOMPARE(campos[4].trimmed(), QString("SEDE"));
    QCOMPARE(m.respostas().value(0), QString("DADOS DO EMPREGADOR"));
    QCOMPARE(m.respostas().value(2), QString("Tipo: CNPJ"));
    // The engine also keeps the parsed employer after the read.
    QCOMPARE(m.ultimoEmpregador().cpfCnpj, QString("12345678000199"));
}

// A fresh simulator has no employer, which gives code 23.
void TestRep2::empregadorAusente()
{
    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.RecebeEmpregador(m_p); }));
    QCOMPARE(RetornoComunicacao, QString("23;Envie o empregador"));
}

void TestRep2::funcionarioCodigo_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QByteArray>("campo");
    // The employee code field is 6 wide: longer codes are cut, and shorter ones are right-padded
    // with '0'.
    QTest::newRow("7 characters cut to 6") << "1234567" << QByteArray("123456");
    QTest::newRow("3 characters get 000") << "123" << QByteArray("123000");
}

void TestRep2::funcionarioCodigo()
{
    QFETCH(QString, codigo);
    QFETCH(QByteArray, campo);
    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.EnviaFuncionario(m_p, codigo, "777", "12345678901", "MARIA", 0); }));
    QCOMPARE(RetornoComunicacao, QString("0;Funcionário enviado"));
    const QByteArray r = ultimaRequisicao();
    // 88 bytes: the 4-byte command, 80 bytes of fields and 4 more.
    QCOMPARE(r.size(), 4 + 80 + 4);
    QCOMPARE(r.mid(4, 6), campo);
    // Enrolment "777" is zero-padded on the left to 8, and the 11-digit PIS to 12.
    QCOMPARE(r.mid(10, 8), QByteArray("00000777"));
    QCOMPARE(r.mid(18, 12), QByteArray("012345678901"));
    QCOMPARE(m_sim->estado().funcionarios.size(), 1);
}

void TestRep2::respostasTresBytes_data()
{
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<QByteArray>("cmd");
    QTest::addColumn<QByteArray>("resposta");
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QString>("resultado");
    const auto row = [](const char *op, const char *cmd, const char *resp, const char *linha,
                        const char *res) {
        QTest::addRow("%s %s", op, resp) << QString(op) << QByteArray(cmd) << QByteArray(resp)
                                         << QString::fromUtf8(linha) << QString::fromUtf8(res);
    };
    row("clock", "CLK", "!OK", "DATA/HORA ACERTADAS", "0;Data/hora acertadas");
    row("clock", "CLK", "!MR", "MRP CHEIA - DATA/HORA NÃO ACERTADAS - TROQUE O REP",
        "16;MRP Cheia - Data/hora não acertadas - troque o rep");
    row("clock", "CLK", "!ME", "ERRO NA MRP - DATA/HORA NÃO ACERTADAS - CONSULTE SEU FORNECEDOR",
        "17;Erro na MRP - Data/hora não acertadas");
    row("employee", "FUN", "!OK", "FUNCIONÁRIO ENVIADO", "0;Funcionário enviado");
    row("employee", "FUN", "!MT", "MT CHEIA - FUNCIONÁRIO NÃO ENVIADO - TROQUE O REP",
        "18;MT Cheia - funcionário não enviado");
    row("employee", "FUN", "!MR", "MRP CHEIA - FUNCIONÁRIO NÃO ENVIADO - TROQUE O REP",
        "19;MRP Cheia - funcionário não enviado");
    row("employee", "FUN", "!ME", "ERRO NA MRP - FUNCIONÁRIO NÃO ENVIADO - CONSULTE SEU FORNECEDOR",
        "20;Erro na MRP - funcionário não enviado");
    row("employer", "EMP", "!OK", "EMPRESA ENVIADA", "0;Empresa enviada");
    row("employer", "EMP", "!MR", "MRP CHEIA - EMPRESA NÃO ENVIADA - TROQUE O REP",
        "21;MRP Cheia - empresa não enviada");
    row("employer", "EMP", "!ME", "ERRO NA MRP - EMPRESA NÃO ENVIADA - CONSULTE SEU FORNECEDOR",
        "22;Erro na MRP - empresa não enviada");
    row("password", "SEN", "!OK", "SENHA ENVIADA", "0;Senha enviada");
    row("password", "SEN", "!ER", "SENHA  NÃO FOI ENVIADA", "14;Senha não foi enviada");
    row("mt start", "IMT", "!OK", "MT INICIADA", "");
    row("mt start", "IMT", "!ER", "MT NÃO FOI INICIADA", "");
    row("mrp start", "RMR", "!OK", "MRP INICIADA", "");
    row("mrp start", "RMR", "!ME", "MRP NÃO FOI INICIADA", "");
    row("template write", "WTL", "!OK", "BIOMETRIA ENVIADA", "0;Biometria enviada");
    row("template write", "WTL", "!BF", "MEMÓRIA DE TEMPLATES CHEIA - NÃO FOI POSSÍVEL ENVIAR",
        "24;Memória de templates cheia");
    row("template write", "WTL", "!LF", "LIMITE DE DEDOS ESGOTADO PARA ESSA MATRÍCULA!",
        "25;Limite de dedos esgotado para essa matricula");
    row("template read", "BRD", "!NF", "NÃO EXISTE TEMPLATE PARA ESSA MATRÍCULA/DEDO",
        "29;NÃO EXISTE TEMPLATE PARA ESSA MATRÍCULA/DEDO");
    row("erase all", "ZTL", "!OK", "TEMPLATES APAGADAS", "0;Biometrias apagadas");
    row("erase all", "ZTL", "!ER", "ERRO AO APAGAR TEMPLATES", "30;Erro ao apagar templates");
    row("erase enrolment", "XTL", "!OK", "TEMPLATES DA MATRICULA APAGADAS", "0;Biometria apagada");
    row("erase enrolment", "XTL", "!ER", "ERRO AO APAGAR TEMPLATES DA MATRICULA",
        "26;Erro ao apagar templates da matrícula");
}

void TestRep2::respostasTresBytes()
{
    QFETCH(QString, operacao);
    QFETCH(QByteArray, cmd);
    QFETCH(QByteArray, resposta);
    QFETCH(QString, linha);
    QFETCH(QString, resultado);
    // Replies are keyed by the command name without the '#'.
    m_sim->defeitos().respostaFixa.insert(cmd, resposta);
    // respostaPadrao answers yes to any question asked here.
    m_interacao->respostaPadrao = true; // the working-memory start asks first
    // The "template write" row needs a readable file: 384 bytes written as upper-case hex.
    QFile t(m_pasta->arquivo("template00000001_1.dig"));
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write(hexTemplate(1).toHex().toUpper());
    t.close();
    MotorREP2 m(rapido());
    const QMap<QString, std::function<bool()>> ops = {
        {"clock", [&] { return m.AcertaDataHora(m_p, "01", "01", "2026", "08", "00", "00"); }},
        {"employee", [&] { return m.EnviaFuncionario(m_p, "1", "2", "3", "X", 0); }},
        {"employer", [&] { return m.EnviaEmpregador(m_p, "X", "1", "", "Y", 0); }},
        {"password", [&] { return m.EnviaSenha(m_p, "1234"); }},
        {"mt start", [&] { return m.IniciaMT(m_p); }},
        {"mrp start", [&] { return m.IniciaMRP(m_p); }},
        {"template write", [&] { return m.GravaTemplate(m_p, "1", "template00000001_1.dig"); }},
        {"template read", [&] { return m.LeTemplate(m_p, "1", "1"); }},
        {"erase all", [&] { return m.ApagaTodasTemplates(m_p); }},
        {"erase enrolment", [&] { return m.ApagaTemplatesMatricula(m_p, "1"); }},
    };
    // Runs the start call that belongs to this row's operation.
    QVERIFY(conversa(m, ops.value(operacao)));
    QCOMPARE(m.respostas(), (QStringList{"Resposta: " + QString::fromLatin1(resposta), linha}));
    QCOMPARE(RetornoComunicacao, resultado);
}

void TestRep2::respostaNaoListada()
{
    // "!MT" means nothing to a clock request: traced, no result, and the conversation ends.
    m_sim->defeitos().respostaFixa.insert("CLK", "!MT");
    TfREP2 w(rapido());
    QVERIFY(w.AcertaDataHora(m_p, "01", "01", "2026", "08", "00", "00"));
    w.exec();
    QVERIFY(!w.motor().emConversa());
    // The unlisted reply gives only the trace line, with no interpretation line after it.
    QCOMPARE(w.motor().respostas(), QStringList{"Resposta: !MT"});
    QCOMPARE(RetornoComunicacao, QString());
}

void TestRep2::leituraMT()
{
    m_sim->aplicaOpcao("funcionario", "000001;00001234;012345678901;JOÃO DA SILVA");
    m_sim->aplicaOpcao("funcionario", "000002;00005678;012345678902;ANA");
    const QString arquivo = m_pasta->arquivo("mt.txt");
    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.LeituraMT(m_p, arquivo); }));
    QCOMPARE(RetornoComunicacao, QString("0;Leitura realizada com sucesso"));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray c = f.readAll();
    // The file holds the name's Ã as the single Latin-1 byte 0xC3.
    QCOMPARE(c, QByteArray("00000100001234012345678901JO\xC3"
                           "O DA SILVA;\r\n"
                           "00000200005678012345678902ANA;\r\n!OK\r\n"));
}

void TestRep2::leituraMTArquivoNaoGravavel()
{
    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.LeituraMT(m_p, m_pasta->arquivo("nao/existe/mt.txt")); }));
    // A file in a folder that does not exist gives code 8 with the system's message appended; a
    // blank name gives code 7.
    QVERIFY2(RetornoComunicacao.startsWith("8;Não foi possível gravar o arquivo. Mensagem: "),
             qPrintable(RetornoComunicacao));
    QVERIFY(conversa(m, [&] { return m.LeituraMT(m_p, "  "); }));
    QCOMPARE(RetornoComunicacao, QString("7;Nome de arquivo inválido"));
}

void TestRep2::leituraMTNoUltimoArquivo()
{
    MotorREP2 m(rapido());
    // No read has named a file yet: nothing to save to, nothing sent.
    QVERIFY(conversa(m, [&] { return m.LeituraMTManutencao(m_p); }));
    QCOMPARE(RetornoComunicacao, QString("7;Nome de arquivo inválido"));
    QTest::qWait(50);
    QVERIFY(m_sim->recebido().isEmpty());

    const QString primeiro = m_pasta->arquivo("colab1.tmp");
    const QString segundo = m_pasta->arquivo("colab2.tmp");
    m_sim->aplicaOpcao("funcionario", "000001;00001234;012345678901;ANA");
    QVERIFY(conversa(m, [&] { return m.LeituraMT(m_p, primeiro); }));
    QVERIFY(conversa(m, [&] { return m.LeituraMT(m_p, segundo); }));
    m_sim->aplicaOpcao("funcionario", "000002;00005678;012345678902;BIA");
    QVERIFY(conversa(m, [&] { return m.LeituraMTManutencao(m_p); }));
    QCOMPARE(RetornoComunicacao, QString("0;Leitura realizada com sucesso"));
    // The maintenance read reuses the file named by the latest LeituraMT and sends only #LMT.
    QCOMPARE(m.ultimoArquivoMT(), segundo);
    QCOMPARE(ultimaRequisicao(), QByteArray("#LMT"));
    QFile f1(primeiro), f2(segundo);
    QVERIFY(f1.open(QIODevice::ReadOnly));
    QVERIFY(f2.open(QIODevice::ReadOnly));
    // The first file keeps what its own read saved; only the second is rewritten with both
    // employees.
    QCOMPARE(f1.readAll(), QByteArray("00000100001234012345678901ANA;\r\n!OK\r\n"));
    QCOMPARE(f2.readAll(), QByteArray("00000100001234012345678901ANA;\r\n"
                                      "00000200005678012345678902BIA;\r\n!OK\r\n"));
}

void TestRep2::templateGravaListaLeConta()
{
    const QByteArray corpo = hexTemplate(5);
    QFile t(m_pasta->arquivo("template12345678_1.dig"));
    QVERIFY(t.open(QIODevice::WriteOnly));
    // Two lines of hexadecimal digits, lower case on the second.
    t.write(corpo.left(100).toHex().toUpper() + "\r\n" + corpo.mid(100).toHex() + "\r\n");
    t.close();

    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.GravaTemplate(m_p, "12345678", "template12345678_1.dig"); }));
    QCOMPARE(RetornoComunicacao, QString("0;Biometria enviada"));
    const QByteArray r = ultimaRequisicao();
    QCOMPARE(r.left(4), QByteArray("#WTL"));
    // An 11-byte header follows the command.
    QCOMPARE(r.mid(4, 11), QByteArray("\x40\x07\x78\x56\x34\x12\x80\x01\x00\x00\x71", 11));
    int soma = 0;
    for (char c : r.mid(4, 11))
        soma += static_cast<unsigned char>(c);
    // Then comes one byte holding the sum of the 11 header bytes modulo 256.
    QCOMPARE(static_cast<unsigned char>(r.at(15)), static_cast<unsigned char>(soma & 0xFF));
    QCOMPARE(r.at(16), '\n');
    QCOMPARE(r.mid(17, 384), corpo);
    // Offsets: command 4, header 11, sum 1, LF 1, body 384 from 17 to 400, and a two-byte check
    // from 401, for 403 bytes in all.
    QCOMPARE(r.mid(401), rep2::checkCorpoTemplate(corpo));
    QCOMPARE(r.size(), 403);

    QVERIFY(conversa(m, [&] { return m.ListaTemplates(m_p); }));
    // Listing ends with the "no templates" line even after enrolments, the same line an empty
    // memory gives.
    QCOMPARE(m.respostas(), (QStringList{"12345678", "NÃO EXISTEM TEMPLATES NA MEMÓRIA!"}));

    QVERIFY(conversa(m, [&] { return m.ContaTemplates(m_p, "12345678"); }));
    QCOMPARE(m.respostas(), QStringList{"TEMPLATES DA MATRICULA: 1"});

    QVERIFY(conversa(m, [&] { return m.TemplatesDisponiveis(m_p); }));
    QCOMPARE(m.respostas(), QStringList{"TEMPLATES DISPONÍVEIS PARA CADASTRO: 199"});

    // The file is removed so the read must create it again; the list of template files changes
    // once.
    QFile::remove(m_pasta->arquivo("template12345678_1.dig"));
    QSignalSpy lista(&m, &MotorREP2::arquivosTemplateAlterados);
    QVERIFY(conversa(m, [&] { return m.LeTemplate(m_p, "12345678", "1"); }));
    QCOMPARE(lista.count(), 1);
    QCOMPARE(MotorREP2::arquivosTemplate(), QStringList{"template12345678_1.dig"});
    QFile lido(m_pasta->arquivo("template12345678_1.dig"));
    QVERIFY(lido.open(QIODevice::ReadOnly));
    // The saved file is the body as upper-case hex with no line breaks, unlike the two-line file
    // that was sent.
    QCOMPARE(lido.readAll(), corpo.toHex().toUpper());
    QCOMPARE(ultimaRequisicao(), QByteArray("#BRD\x78\x56\x34\x12\x01", 9));
}

void TestRep2::templateArquivoNaoHex()
{
    QFile t(m_pasta->arquivo("templateruim.dig"));
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("isto nao e hexadecimal\r\n");
    t.close();
    TfREP2 w(rapido());
    QVERIFY(w.motor().GravaTemplate(m_p, "12345678", "templateruim.dig"));
    // exec still returns although nothing was sent.
    w.exec();
    QVERIFY(!w.motor().emConversa());
    QCOMPARE(w.motor().respostas(), QStringList{"Arquivo de template inválido: \"templateruim.dig\""});
    QTest::qWait(50);
    QVERIFY(m_sim->recebido().isEmpty());
}

void TestRep2::templateArquivoInexistente()
{
    TfREP2 w(rapido());
    QVERIFY(w.motor().GravaTemplate(m_p, "12345678", "template12345678_3.dig"));
    w.exec();
    QVERIFY(!w.motor().emConversa());
    QCOMPARE(w.motor().respostas().value(0), QString("Arquivo não existe: \"template12345678_3.dig\""));
    // Header and LF only.
    QCOMPARE(ultimaRequisicao(),
             QByteArray("#WTL") + rep2::cabecalhoGravaTemplate(*rep2::matriculaBCD("12345678")) + '\n');
}

void TestRep2::listaTemplatesEmBlocos()
{
    // The simulator returns two enrolments per block, so five enrolments fill blocks 0, 1 and 2
    // with 2, 2 and 1 entries.
    m_sim->estado().matriculasPorBloco = 2;
    const QStringList mats{"00000001", "00000021", "12345678", "87654321", "99999999"};
    for (const QString &mat : mats)
        QVERIFY(m_sim->aplicaOpcao("template", mat + ";1"));
    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.ListaTemplates(m_p); }));
    // Enrolments come out in the order the simulator holds them, followed by the end line.
    QCOMPARE(m.respostas(), QStringList(mats) << "NÃO EXISTEM TEMPLATES NA MEMÓRIA!");
    // Index bytes 0, 1, 2 and then 3, past the last block.
    QStringList pedidos;
    for (const QByteArray &r : m_sim->requisicoes())
        pedidos << r.toHex();
    QCOMPARE(pedidos, (QStringList{"2347494400", "2347494401", "2347494402", "2347494403"}));
}

void TestRep2::listaTemplatesVazia()
{
    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.ListaTemplates(m_p); }));
    QCOMPARE(m.respostas(), QStringList{"NÃO EXISTEM TEMPLATES NA MEMÓRIA!"});
}

void TestRep2::senhaRecusadaNadaEnviado()
{
    MotorREP2 m(rapido());
    // The engine refuses without a window of its own: the reason is kept for the caller.
    QVERIFY(!m.EnviaSenha(m_p, "12a"));
    QCOMPARE(m.recusa(), QString("Senha inválida"));
    QVERIFY(!m.EnviaSenha(m_p, "123"));
    QCOMPARE(m.recusa(), QString("Tem q ter 4 digitos"));
    QVERIFY(!m.LeTemplate(m_p, "12a", "1"));
    QCOMPARE(m.recusa(), QString("Matrícula inválida: use até 8 dígitos numéricos"));
    QVERIFY(!m.LeTemplate(m_p, "12", "x"));
    QCOMPARE(m.recusa(), QString("Dedo inválido: use um dígito"));
    // A space inside the enrolment is refused too; only the presence of a reason is checked here.
    QVERIFY(!m.ContaTemplates(m_p, "1 2"));
    QVERIFY(!m.recusa().isEmpty());
    // The engine puts nothing in front of the user; showing the reason is left to the caller.
    QVERIFY(m_interacao->textos().isEmpty());
    QVERIFY(!m.emConversa());
    QTest::qWait(50);
    QVERIFY(m_sim->recebido().isEmpty());
}

void TestRep2::iniciaMTPergunta()
{
    m_sim->aplicaOpcao("funcionario", "1;2;3;X");
    MotorREP2 m(rapido());
    // The device takes longer than the ordinary time-out to answer this one.
    m_sim->estado().atrasoIniciaMTms = 700;
    QVERIFY(conversa(m, [&] { return m.IniciaMT(m_p); }));
    QCOMPARE(m.respostas(), (QStringList{"Resposta: !OK", "MT INICIADA"}));
    // The question belongs to the window that starts it, never to the engine.
    QVERIFY(m_interacao->mensagens.isEmpty());
    // Starting the working memory empties the employee list filled at 1350.
    QVERIFY(m_sim->estado().funcionarios.isEmpty());
}

void TestRep2::iniciaMTPrazoProprio_data()
{
    QTest::addColumn<int>("atraso");
    QTest::addColumn<QStringList>("respostas");
    QTest::addColumn<QString>("resultado");
    // rapido(): ordinary time-out 400 ms, working-memory start bound 1500 ms.
    QTest::newRow("answered after the ordinary time-out")
        << 900 << QStringList{"Resposta: !OK", "MT INICIADA"} << QString();
    // 900 ms is answered within the 1500 ms bound; 2600 ms is past it and ends in a time-out.
    QTest::newRow("answered after the bound") << 2600 << QStringList{"TIMEOUT - SEM RESPOSTA"} << QString();
}

void TestRep2::iniciaMTPrazoProprio()
{
    QFETCH(int, atraso);
    QFETCH(QStringList, respostas);
    QFETCH(QString, resultado);
    // The program waits far longer for this reply than for any other.
    QVERIFY(TemposREP2().timeoutIniciaMT > 20000);
    QVERIFY(TemposREP2().timeoutIniciaMT > TemposREP2().timeout);
    const TemposREP2 t = rapido();
    m_sim->estado().atrasoIniciaMTms = atraso;
    m_interacao->respostaPadrao = true;
    MotorREP2 m(t);
    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(conversa(m, [&] { return m.IniciaMT(m_p); }));
    const qint64 decorrido = relogio.elapsed();
    QCOMPARE(m.respostas(), respostas);
    QCOMPARE(RetornoComunicacao, resultado);
    // "#IMT" is the only request: no opening status goes before it.
    QCOMPARE(m_sim->requisicoes(), QList<QByteArray>{"#IMT"});
    // When answered, at least the device's delay has passed. When not, the engine gives up between
    // the 1500 ms bound and the 2600 ms answer.
    if (atraso < t.timeoutIniciaMT) {
        QVERIFY2(decorrido >= atraso, qPrintable(QString::number(decorrido)));
    } else {
        // Gives up at the bound, before the device would have answered.
        QVERIFY2(decorrido >= t.timeoutIniciaMT && decorrido < atraso,
                 qPrintable(QString::number(decorrido)));
    }
}

void TestRep2::logComChaveDebug_data()
{
    QTest::addColumn<bool>("debug");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestRep2::logComChaveDebug()
{
    QFETCH(bool, debug);
    // Writes the debug key under CONFIG; log.txt appears only when it is true.
    ArquivoConfig().escreveBooleano("CONFIG", "debug", debug);
    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.Status(m_p); }));
    QVERIFY(conversa(m, [&] { return m.RecebeEmpregador(m_p); }));
    QFile log(m_pasta->arquivo("log.txt"));
    QCOMPARE(log.exists(), debug);
    if (!debug)
        return;
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Trimming drops the final line break so that split gives one entry per line.
    const QList<QByteArray> linhas = log.readAll().trimmed().split('\n');
    // The requests are the only lines: "hh:nn:ss,zzz  -  >>> " + command text.
    QCOMPARE(linhas.size(), 2);
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d,\\d{3}  -  >>> \\$#TCM$")
                .match(QString::fromUtf8(linhas[0]))
                .hasMatch());
    QVERIFY(linhas[1].endsWith("  -  >>> #PME"));
}

void TestRep2::ocupadoRecusaSegunda()
{
    MotorREP2 m(rapido());
    QSignalSpy fim(&m, &MotorREP::terminou);
    QVERIFY(m.Status(m_p));
    // While Status runs, every other start returns false; only one end signal and one request
    // follow.
    QVERIFY(!m.RecebeEmpregador(m_p));
    QVERIFY(!m.ListaTemplates(m_p));
    QVERIFY(fim.wait(5000));
    QCOMPARE(fim.count(), 1);
    QVERIFY(RetornoComunicacao.startsWith("0;"));
    QCOMPARE(m_sim->requisicoes(), QList<QByteArray>{"$#TCM"});
}

void TestRep2::linhaCaiNoMeio()
{
    // The device goes away while a reply is awaited: the conversation ends at
    // once with the link's failure.
    m_sim->defeitos().silencioso = true;
    // Queued, so the simulator is closed from the event loop after it has finished handling the
    // request.
    connect(
        m_sim.get(), &SimuladorRep2::requisicaoRecebida, m_sim.get(), [this] { m_sim->fecha(); },
        Qt::QueuedConnection);
    TfREP2 w(rapido());
    QVERIFY(w.Status(m_p));
    w.exec();
    QVERIFY(!w.motor().emConversa());
    QCOMPARE(RetornoComunicacao, QString());
    QVERIFY2(w.motor().respostas().last().startsWith("FALHA NA COMUNICAÇÃO"),
             qPrintable(w.motor().respostas().last()));
}

void TestRep2::arquivoDeEstadoDoSimulador()
{
    QFile f(m_pasta->arquivo("rep2.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Lines beginning with '#' and blank lines are accepted; "resposta=CLK=!MR" forces the clock
    // reply.
    f.write("# REP2 de teste\nserial=123\nempregador-cpfcnpj=12345678000199\nempregador-nome=ACME\n\n"
            "funcionario=1;2;3;ANA\nresposta=CLK=!MR\n");
    f.close();
    QString erro;
    QVERIFY2(m_sim->carregaArquivo(f.fileName(), &erro), qPrintable(erro));
    // A short serial is zero-padded on the left to 17 digits.
    QCOMPARE(m_sim->estado().serial, QString("00000000000000123"));
    QCOMPARE(m_sim->estado().funcionarios.size(), 1);
    MotorREP2 m(rapido());
    QVERIFY(conversa(m, [&] { return m.AcertaDataHora(m_p, "01", "01", "2026", "08", "00", "00"); }));
    // The forced "!MR" reply to the clock request gives code 16.
    QCOMPARE(codigoDoRetorno(RetornoComunicacao), 16);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("serial=1\nnada=2\n");
    f.close();
    QVERIFY(!m_sim->carregaArquivo(f.fileName(), &erro));
    QVERIFY2(erro.contains(":2:"), qPrintable(erro));
}

void TestRep2::janelaSempreFecha_data()
{
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("valor");
    // 8 operations times 4 reply defects gives 32 rows.
    const QStringList ops{"status", "clock", "employer", "employee", "mt", "count", "free", "list"};
    const QList<QPair<QString, QString>> defeitos{
        {"lixo", "2121212121"}, {"bytes-faltando", "1"}, {"bytes-extras", "2"}, {"resposta-dupla", "1"}};
    for (const QString &op : ops)
        for (const auto &d : defeitos)
            QTest::addRow("%s %s", qPrintable(op), qPrintable(d.first)) << op << d.first << d.second;
}

void TestRep2::janelaSempreFecha()
{
    QFETCH(QString, operacao);
    QFETCH(QString, chave);
    QFETCH(QString, valor);
    QVERIFY(m_sim->aplicaOpcao(chave, valor));
    // One template and one employee give the count, list and mt operations data to return.
    m_sim->aplicaOpcao("template", "12345678;1");
    m_sim->aplicaOpcao("funcionario", "1;2;3;X");
    TfREP2 w(rapido());
    MotorREP2 &m = w.motor();
    bool iniciou = false;
    if (operacao == "status")
        iniciou = m.Status(m_p);
    else if (operacao == "clock")
        iniciou = m.AcertaDataHora(m_p, "01", "01", "2026", "08", "00", "00");
    else if (operacao == "employer")
        iniciou = m.RecebeEmpregador(m_p);
    else if (operacao == "employee")
        iniciou = m.EnviaFuncionario(m_p, "1", "2", "3", "X", 1);
    else if (operacao == "mt")
        iniciou = m.LeituraMT(m_p, m_pasta->arquivo("mt.txt"));
    else if (operacao == "count")
        iniciou = m.ContaTemplates(m_p, "12345678");
    else if (operacao == "free")
        iniciou = m.TemplatesDisponiveis(m_p);
    else if (operacao == "list")
        iniciou = m.ListaTemplates(m_p);
    QVERIFY(iniciou);
    w.exec();
    QVERIFY(!m.emConversa());
    // Whatever the defect, at least one response line explains the end.
    QVERIFY(!m.respostas().isEmpty());
}

void TestRep2::kelvoRepStatus()
{
    // Runs the built command-line programs instead of the in-process simulator.
    const QString bin = QStringLiteral(KELVO_BIN_DIR);
    if (!QFile::exists(bin + "/kelvo-rep") || !QFile::exists(bin + "/kelvo-rep-sim"))
        QFAIL("kelvo-rep and kelvo-rep-sim must be built");
    m_sim.reset(); // the real simulator program serves this one
    QProcess sim;
    sim.setProgram(bin + "/kelvo-rep-sim");
    sim.setArguments({"--model", "REP2", "--pty", "--set", "serial=00004000200077777"});
    sim.start();
    QVERIFY(sim.waitForStarted());
    QString caminho;
    // Polls for up to 50 × 100 ms until the simulator prints a line starting with /dev/.
    for (int i = 0; i < 50 && caminho.isEmpty(); ++i) {
        sim.waitForReadyRead(100);
        while (sim.canReadLine()) {
            const QString l = QString::fromLocal8Bit(sim.readLine()).trimmed();
            if (l.startsWith("/dev/"))
                caminho = l;
        }
    }
    QVERIFY2(!caminho.isEmpty(), "the simulator prints its device path");
    QProcess rep;
    rep.start(bin + "/kelvo-rep",
              {"--ini", m_pasta->arquivo("sistema.INI"), "--serial", caminho, "--model", "REP2", "status"});
    QVERIFY(rep.waitForFinished(15000));
    const QString saida = QString::fromUtf8(rep.readAllStandardOutput()).trimmed();
    QCOMPARE(rep.exitCode(), 0);
    // The status printed by the program has the same 48-character layout as RetornoComunicacao,
    // with the serial at 30.
    QCOMPARE(saida.size(), 48);
    QCOMPARE(saida.mid(30, 17), QString("00004000200077777"));

    // A TCP link is no way to reach a REP2.
    QProcess tcp;
    tcp.start(bin + "/kelvo-rep", {"--ini", m_pasta->arquivo("sistema.INI"), "--tcp", "127.0.0.1:5006",
                                   "--model", "REP2", "status"});
    QVERIFY(tcp.waitForFinished(15000));
    // REP2 over a TCP link is refused with exit code 2.
    QCOMPARE(tcp.exitCode(), 2);
    sim.kill();
    sim.waitForFinished();
}

QTEST_MAIN(TestRep2)
#include "test_rep2.moc"
