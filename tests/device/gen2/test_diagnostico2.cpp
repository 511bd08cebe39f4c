// The REP2 diagnostic window driven through its buttons against the simulated
// REP2 on a pseudo-terminal.

#include "data/interacao.h"
#include "data/sistema.h"
#include "device/common/parametros.h"
#include "device/common/retorno.h"
#include "device/gen2/diagnosticorep2.h"
#include "gen2/simulador2.h"
#include "temposteste.h"
#include "testsupport.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace kelvo;

// Drives TfREP2Diagnostico through its push buttons against a simulated REP2 on a pseudo-terminal.
// The window's messages and questions go to an InteracaoGravada, so refusals and questions can be
// read back as text and answered from a list without any real dialog.
class TestDiagnostico2 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void botoesDeConsulta_data();
    void botoesDeConsulta();
    void gravaTemplateExigeUmArquivo();
    void leTemplateEnchendoALista();
    void colaboradorComIncrementoDePis();
    void leituraMTNoUltimoArquivo();
    void recusasEPerguntasDaJanela_data();
    void recusasEPerguntasDaJanela();

private:
    // Returns true only when all of these hold: the button exists and is enabled, the click
    // started a conversation or ended one at once, that conversation ended within 5 s, and the
    // button is enabled again afterwards. A click refused before anything starts returns false.
    bool clica(TfREP2Diagnostico &d, const QString &botao);

    // Folder that every file name in these tests is built from; the window's default mt.txt and
    // the template files are looked up inside it.
    std::unique_ptr<teste::PastaTeste> m_pasta;
    std::unique_ptr<sim::SimuladorRep2> m_sim;
    // Records each message and question the window shows; its respostas list supplies the answers
    // to questions in order.
    std::unique_ptr<InteracaoGravada> m_interacao;
    // Sends user interaction to m_interacao while it lives, so cleanup destroys it before the
    // recorder it points to.
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
};

// Each test gets a fresh folder and simulator. COM4 in PORTAS is mapped to the simulator's device
// path, which matches the parametrosSerial(4) given to every window here.
void TestDiagnostico2::init()
{
    m_pasta = std::make_unique<teste::PastaTeste>();
    m_sim = std::make_unique<sim::SimuladorRep2>();
    QVERIFY(m_sim->abre());
    QVERIFY(ArquivoConfig().escreveTexto("PORTAS", "COM4", m_sim->caminho()));
    m_interacao = std::make_unique<InteracaoGravada>();
    m_escopo = std::make_unique<InteracaoNoEscopo>(m_interacao.get());
    // Gives enrolment 00012345 one template on finger 2; the count, free and list rows of
    // botoesDeConsulta expect exactly this state.
    m_sim->aplicaOpcao("template", "00012345;2");
}

// Teardown runs in reverse order of creation: the interaction scope ends before its recorder, and
// the recorder goes before the simulator and folder.
void TestDiagnostico2::cleanup()
{
    m_escopo.reset();
    m_interacao.reset();
    m_sim.reset();
    m_pasta.reset();
}

bool TestDiagnostico2::clica(TfREP2Diagnostico &d, const QString &botao)
{
    QPushButton *b = d.botao(botao);
    if (!b || !b->isEnabled())
        return false;
    QSignalSpy fim(&d.motor(), &MotorREP::terminou);
    QTest::mouseClick(b, Qt::LeftButton);
    // The engine is idle and no end signal came, so the window refused the click before starting a
    // conversation.
    if (!d.motor().emConversa() && fim.isEmpty())
        return false; // refused before starting
    // A conversation that ended synchronously has already emitted terminou; only a pending one
    // needs the 5 s wait.
    if (fim.isEmpty() && !fim.wait(5000))
        return false;
    // One turn of the event loop lets the window re-enable its buttons after the end signal,
    // before their state is read.
    QTest::qWait(1);
    return b->isEnabled();
}

// Each row pairs a button with one line that must appear in the window's responses after the
// click.
void TestDiagnostico2::botoesDeConsulta_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("linha");
    QTest::newRow("status") << "btStatus"
                            << "STATUS DO EQUIPAMENTO";
    QTest::newRow("count") << "btContaTemplates"
                           << "TEMPLATES DA MATRICULA: 1";
    QTest::newRow("free") << "btTemplatesDisponiveis"
                          << "TEMPLATES DISPONÍVEIS PARA CADASTRO: 199";
    QTest::newRow("list") << "btListaTemplates"
                          << "00012345";
    QTest::newRow("clock") << "btDataHora"
                           << "DATA/HORA ACERTADAS";
    QTest::newRow("password") << "btSenha"
                              << "SENHA ENVIADA";
}

void TestDiagnostico2::botoesDeConsulta()
{
    QFETCH(QString, botao);
    QFETCH(QString, linha);
    // parametrosSerial(4) names COM4, which init maps to the simulator.
    TfREP2Diagnostico d(parametrosSerial(4), nullptr, teste::temposRapidosRep2());
    d.defineMatricula("12345");
    d.defineSenha("4321");
    d.show();
    QVERIFY(clica(d, botao));
    QVERIFY2(d.respostas().contains(linha), qPrintable(d.respostas().join(" | ")));
    // The window stays open for the next command.
    QVERIFY(d.isVisible());
    // A second command must also start and finish, which proves the first left the window idle and
    // usable.
    QVERIFY(clica(d, "btStatus"));
}

// Two template files exist. Sending is refused both with no file marked and with two marked; each
// refusal shows its own message and puts nothing on the line. With exactly one file left marked,
// the send succeeds.
void TestDiagnostico2::gravaTemplateExigeUmArquivo()
{
    for (const char *nome : {"template00000001_1.dig", "template00000001_2.dig"}) {
        QFile f(m_pasta->arquivo(nome));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 768 hexadecimal characters 'A' make 384 bytes of 0xAA once read as hex, which is what
        // the simulator is expected to store.
        f.write(QByteArray(768, 'A'));
    }
    TfREP2Diagnostico d(parametrosSerial(4), nullptr, teste::temposRapidosRep2());
    d.defineMatricula("1");
    d.show();
    QVERIFY(!clica(d, "btGravaTemplate"));
    d.marcaArquivoTemplate("template00000001_1.dig");
    d.marcaArquivoTemplate("template00000001_2.dig");
    QVERIFY(!clica(d, "btGravaTemplate"));
    QCOMPARE(m_interacao->textos(), (QStringList{"Selecione pelo menos 1 digital para enviar",
                                                 "Selecione somente 1 digital para enviar"}));
    QVERIFY(m_sim->recebido().isEmpty());
    d.marcaArquivoTemplate("template00000001_2.dig", false);
    QVERIFY(clica(d, "btGravaTemplate"));
    QVERIFY(d.respostas().contains("BIOMETRIA ENVIADA"));
    // Enrolment "1" is stored padded to 8 digits as 00000001, and the body is kept under entry 1
    // for that enrolment.
    QCOMPARE(m_sim->estado().templates.value("00000001").value(1), QByteArray(384, '\xAA'));
}

// Reading finger 2 of enrolment 12345 writes template00012345_2.dig, with the enrolment padded to
// 8 digits, and adds the name to the engine's list of template files. A non-digit finger is then
// refused with a message.
void TestDiagnostico2::leTemplateEnchendoALista()
{
    TfREP2Diagnostico d(parametrosSerial(4), nullptr, teste::temposRapidosRep2());
    d.defineMatricula("12345");
    d.defineDedo("2");
    d.show();
    QVERIFY(clica(d, "btLeTemplate"));
    QVERIFY(QFile::exists(m_pasta->arquivo("template00012345_2.dig")));
    QVERIFY(MotorREP2::arquivosTemplate().contains("template00012345_2.dig"));
    d.defineDedo("x");
    QVERIFY(!clica(d, "btLeTemplate"));
    QCOMPARE(m_interacao->ultima(), QString("Dedo inválido: use um dígito"));
}

void TestDiagnostico2::colaboradorComIncrementoDePis()
{
    TfREP2Diagnostico d(parametrosSerial(4), nullptr, teste::temposRapidosRep2());
    // The final true makes each send raise the PIS by one, as the checks below show.
    d.defineColaborador("ab12", "1", "12345678901", "maria", 0, true);
    d.show();
    QVERIFY(clica(d, "btEnviaFuncionario"));
    QVERIFY(d.respostas().contains("FUNCIONÁRIO ENVIADO"));
    // The PIS 12345678901 goes out raised by one and padded to 12 digits as 012345678902, and the
    // window keeps the new value.
    QCOMPARE(d.pisDoColaborador(), QString("012345678902"));
    QCOMPARE(d.matriculaDoColaborador(), QString("12345678")); // the field holds 8
    // Upper case, the enrolment field cut to 8 on the wire.
    const QByteArray r = m_sim->requisicoes().last();
    // The code "ab12" is upper-cased and right-padded with '0' to 6 characters, giving AB1200.
    QCOMPARE(r.mid(4, 6), QByteArray("AB1200"));
    QCOMPARE(r.mid(10, 8), QByteArray("12345678"));
    QCOMPARE(r.mid(18, 12), QByteArray("012345678902"));
    // The name is sent in upper case and followed by ';'.
    QVERIFY(r.mid(30).startsWith("MARIA;"));
    // A second send increases again.
    QVERIFY(clica(d, "btEnviaFuncionario"));
    // The increment builds on the stored value: 012345678902 becomes 012345678903.
    QCOMPARE(d.pisDoColaborador(), QString("012345678903"));
}

void TestDiagnostico2::leituraMTNoUltimoArquivo()
{
    // Option format is code;enrolment;PIS;name.
    m_sim->aplicaOpcao("funcionario", "000001;00001234;012345678901;ANA");
    TfREP2Diagnostico d(parametrosSerial(4), nullptr, teste::temposRapidosRep2());
    d.show();
    // Until a read names another file, the window saves to mt.txt in the program folder.
    const QString mt = m_pasta->arquivo("mt.txt");
    QCOMPARE(d.arquivoMT(), mt);
    QVERIFY(clica(d, "btLeituraMT"));
    QCOMPARE(RetornoComunicacao, QString("0;Leitura realizada com sucesso"));
    // One record per employee: the fields run together, the name ends with ';', the line ends with
    // CR LF, and the device's closing "!OK" line follows.
    const QByteArray umColaborador("00000100001234012345678901ANA;\r\n!OK\r\n");
    QFile f(mt);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), umColaborador);
    f.close();

    // A read of the window into another file makes that file the target of "Ler".
    const QString outro = m_pasta->arquivo("rcolab101010.tmp");
    // This read is started on the engine directly, not through a button, and it still changes the
    // file the window's button saves to.
    QSignalSpy fim(&d.motor(), &MotorREP::terminou);
    QVERIFY(d.motor().LeituraMT(parametrosSerial(4), outro));
    QVERIFY(fim.wait(5000));
    QCOMPARE(d.arquivoMT(), outro);
    m_sim->aplicaOpcao("funcionario", "000002;00005678;012345678902;BIA");
    QVERIFY(clica(d, "btLeituraMT"));
    QCOMPARE(RetornoComunicacao, QString("0;Leitura realizada com sucesso"));
    QFile o(outro);
    QVERIFY(o.open(QIODevice::ReadOnly));
    // The second read holds both employees. The check at 576 shows that the first file keeps its
    // single-employee content.
    QCOMPARE(o.readAll(), QByteArray("00000100001234012345678901ANA;\r\n"
                                     "00000200005678012345678902BIA;\r\n!OK\r\n"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), umColaborador);
    // The last response line is the device's "!OK".
    QVERIFY(d.respostas().endsWith("!OK"));
}

QTEST_MAIN(TestDiagnostico2)
#include "test_diagnostico2.moc"

void TestDiagnostico2::recusasEPerguntasDaJanela_data()
{
    // Each row fills the three fields and names the one message expected. In "read, enrolment
    // first" both the enrolment and the finger are bad, but only the enrolment message may appear.
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("matricula");
    QTest::addColumn<QString>("dedo");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("mensagem");
    // Shared by every row whose enrolment is not up to 8 numeric digits, including one with a
    // space inside.
    const QString matricula = "Matrícula inválida: use até 8 dígitos numéricos";
    QTest::newRow("password not digits") << "btSenha"
                                         << "1"
                                         << "1"
                                         << "12a"
                                         << "Senha inválida";
    QTest::newRow("password short") << "btSenha"
                                    << "1"
                                    << "1"
                                    << "123"
                                    << "Tem q ter 4 digitos";
    QTest::newRow("read, enrolment first") << "btLeTemplate"
                                           << "12a"
                                           << "x"
                                           << "1234" << matricula;
    QTest::newRow("read, finger") << "btLeTemplate"
                                  << "12"
                                  << "x"
                                  << "1234"
                                  << "Dedo inválido: use um dígito";
    QTest::newRow("count") << "btContaTemplates"
                           << "1 2"
                           << "1"
                           << "1234" << matricula;
    QTest::newRow("erase") << "btApagaTemplate"
                           << "abc"
                           << "1"
                           << "1234" << matricula;
    // The working-memory start asks for confirmation first, and the recorded answer No stops it
    // before anything is sent.
    QTest::newRow("working memory, answered No")
        << "btIniciaMT"
        << "1"
        << "1"
        << "1234"
        << "Este processo demora aproximadamente 20 segundos. Deseja prosseguir?";
}

// The window checks what was typed and asks before the engine starts: one
// message, in the order the fields are read, and nothing on the line.
void TestDiagnostico2::recusasEPerguntasDaJanela()
{
    QFETCH(QString, botao);
    QFETCH(QString, matricula);
    QFETCH(QString, dedo);
    QFETCH(QString, senha);
    QFETCH(QString, mensagem);
    TfREP2Diagnostico d(parametrosSerial(4), nullptr, teste::temposRapidosRep2());
    d.defineMatricula(matricula);
    d.defineDedo(dedo);
    d.defineSenha(senha);
    d.show();
    // The first question is answered No; only the btIniciaMT row asks one.
    m_interacao->respostas = {false};
    QVERIFY(!clica(d, botao));
    QCOMPARE(m_interacao->textos(), QStringList{mensagem});
    QVERIFY(!d.motor().emConversa());
    // The 50 ms pause gives any stray write time to reach the simulator before it is checked for
    // silence.
    QTest::qWait(50);
    QVERIFY(m_sim->recebido().isEmpty());
    // The window is still usable after a refusal.
    QVERIFY(clica(d, "btStatus"));
}
