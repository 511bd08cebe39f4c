// The reader windows with real peers: a 1-Wire device tree in a test folder, a
// card reader on a pseudo-terminal, and libfprint's virtual scanner.

#include "data/interacao.h"
#include "data/sistema.h"
#include "leitoresteste.h"
#include "registers/leitores/tfleitorserial.h"
#include "registers/leitores/tfleributton.h"
#include "registers/leitores/tfmcadastradig.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace kelvo;

using teste::comandoAoLeitorVirtual;
using teste::escreveArquivo;

namespace {

// The reader's end of a pseudo-terminal.
struct Pty
{
    // Master file descriptor that the test writes card data to. It is -1 when opening failed or
    // after fecha() has run.
    int mestre = -1;
    // Path of the slave device that the card reader window opens. It stays empty if posix_openpt,
    // grantpt or unlockpt fails, so tests check it before they configure a port.
    QString escravo;
    Pty()
    {
        // O_NOCTTY stops the test process from taking the pseudo-terminal as its controlling
        // terminal.
        mestre = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (mestre >= 0 && ::grantpt(mestre) == 0 && ::unlockpt(mestre) == 0)
            escravo = QString::fromLocal8Bit(::ptsname(mestre));
    }
    ~Pty() { fecha(); }
    // Closing the master is how the tests simulate unplugging the card reader. Setting -1
    // afterwards lets a later fecha() or the destructor run without closing the descriptor a
    // second time.
    void fecha()
    {
        if (mestre >= 0)
            ::close(mestre);
        mestre = -1;
    }
    // Sends the whole buffer in writes of at most 4096 bytes and returns false as soon as a write
    // returns zero or an error. For example, the 512 KiB flood in cartaoNaLinha is sent as 128
    // writes, and events are processed after each one.
    bool envia(const QByteArray &b)
    {
        qsizetype feito = 0;
        while (feito < b.size()) {
            const auto n =
                ::write(mestre, b.constData() + feito, size_t(qMin<qsizetype>(b.size() - feito, 4096)));
            if (n <= 0)
                return false;
            // write may accept fewer bytes than asked. The next pass resumes from wherever this
            // write stopped.
            feito += n;
            // Let the window drain the line so a large write never blocks.
            QCoreApplication::processEvents();
        }
        return true;
    }
};

} // namespace

// Drives the iButton, serial card and fingerprint windows against real peers. Each test gets a
// fresh config folder, recorded interaction and temporary directory from init(), and cleanup()
// tears them down.
class TestLeitores : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void codigoDoIdentificador_data();
    void codigoDoIdentificador();
    void ibuttonLidoSemOAdaptador81();
    void ibuttonSemAdaptador_data();
    void ibuttonSemAdaptador();

    void cartaoNaLinha();
    void portaDoLeitor_data();
    void portaDoLeitor();
    void leitorDeCartaoDesconectado();

    void capturaVerificada_data();
    void capturaVerificada();
    void leitorDesconectadoNaCaptura();
    void semLeitorDeDigitais();

private:
    // Recreated for every test by init() and deleted by cleanup().
    teste::PastaTeste *m_pasta = nullptr;
    // Records the messages that the windows show. Tests assert on mensagens and textos() instead
    // of real message boxes.
    InteracaoGravada m_interacao;
    // Kept alive for the whole test so that window messages land in m_interacao.
    InteracaoNoEscopo *m_escopo = nullptr;
    // Holds the fake 1-Wire tree and the fingerprint socket for one test.
    QTemporaryDir *m_tmp = nullptr;
};

void TestLeitores::init()
{
    m_pasta = new teste::PastaTeste;
    // Clears the previous test's messages so that checks such as "exactly one message" count only
    // this test.
    m_interacao.limpa();
    m_escopo = new InteracaoNoEscopo(&m_interacao);
    m_tmp = new QTemporaryDir;
}

void TestLeitores::cleanup()
{
    // Resets the 1-Wire folder and removes the virtual scanner variable, so a later test never
    // sees this test's device tree or socket.
    plataforma::definirPastaW1({});
    qunsetenv("FP_VIRTUAL_DEVICE");
    // Objects are deleted in the reverse order of their creation in init().
    delete m_tmp;
    delete m_escopo;
    delete m_pasta;
}

// Each row expects the identifier to be the 12 characters between the first pair and the last pair
// of the ROM, with the code taken from it by a 1-based start and a length. For example, in
// 0000012AB3CD, start 7 length 6 gives 2AB3CD and start 10 gives 3CD, clipped at the end. Start 13
// is past the end and gives an empty code. A ROM ending in 81 is rejected.
void TestLeitores::codigoDoIdentificador_data()
{
    QTest::addColumn<QString>("rom");
    QTest::addColumn<int>("inicio");
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<bool>("aceito");
    QTest::addColumn<QString>("identificador");
    QTest::addColumn<QString>("codigo");
    QTest::newRow("colaborador 7,6") << "5A0000012AB3CD01" << 7 << 6 << true << "0000012AB3CD"
                                     << "2AB3CD";
    QTest::newRow("padrão 8,5") << "5A0000012AB3CD01" << 8 << 5 << true << "0000012AB3CD"
                                << "AB3CD";
    QTest::newRow("além do fim") << "5A0000012AB3CD01" << 10 << 6 << true << "0000012AB3CD"
                                 << "3CD";
    QTest::newRow("fora") << "5A0000012AB3CD01" << 13 << 6 << true << "0000012AB3CD"
                          << "";
    QTest::newRow("família 81") << "5A000000AABBCC81" << 7 << 6 << false << ""
                                << "";
}

void TestLeitores::codigoDoIdentificador()
{
    QFETCH(QString, rom);
    QFETCH(int, inicio);
    QFETCH(int, tamanho);
    QFETCH(bool, aceito);
    QFETCH(QString, identificador);
    QFETCH(QString, codigo);
    QString id, cod;
    // interpretaRom fills both output strings, and a rejected ROM is expected to leave them empty.
    QCOMPARE(TfLerIbutton::interpretaRom(rom, inicio, tamanho, &id, &cod), aceito);
    QCOMPARE(id, identificador);
    QCOMPARE(cod, codigo);
}

void TestLeitores::ibuttonLidoSemOAdaptador81()
{
    // The USB adapter's own family-81 chip sits on the line beside the iButton.
    escreveArquivo(m_tmp->filePath("w1_bus_master1/w1_master_slaves"), "81-000000aabbcc\n01-0000012ab3cd\n");
    // The folder must be set before the window is built, because the window's poll timer is
    // already running right after construction.
    plataforma::definirPastaW1(m_tmp->path());
    TfLerIbutton janela;
    janela.inicioCodigo = 7;
    janela.tamanhoCodigo = 6;
    QVERIFY(janela.Timer1.isActive());
    QCOMPARE(janela.Timer1.interval(), 100);
    janela.show();
    QTRY_COMPARE_WITH_TIMEOUT(janela.codigo(), QStringLiteral("2AB3CD"), 5000);
    QCOMPARE(janela.identificador(), QStringLiteral("0000012AB3CD"));
    QVERIFY(janela.adaptadorPronto());
    // Many polls later the adapter's chip has still not replaced the reading.
    for (int i = 0; i < 10; ++i)
        janela.varre();
    QCOMPARE(janela.identificador(), QStringLiteral("0000012AB3CD"));
    QCOMPARE(janela.situacao(), QString());
    // A later iButton replaces the reading.
    escreveArquivo(m_tmp->filePath("w1_bus_master1/w1_master_slaves"), "81-000000aabbcc\n01-0000019f00e1\n");
    QTRY_COMPARE_WITH_TIMEOUT(janela.codigo(), QStringLiteral("9F00E1"), 5000);
    janela.findChild<QPushButton *>("btOk")->click();
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QVERIFY(m_interacao.mensagens.isEmpty());
    // Accepting stops polling, so no further reads happen after the dialog closes.
    QVERIFY(!janela.Timer1.isActive());
}

// nenhum writes no file, which means no bus master exists. ilegivel creates a directory where the
// slave list should be, so reading it fails. lixo writes names that cannot be parsed. so81 lists
// only the adapter's own chip. An empty expected status means no status text is shown.
void TestLeitores::ibuttonSemAdaptador_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("situacao");
    QTest::newRow("sem adaptador") << "nenhum"
                                   << "Nenhum adaptador 1-Wire foi encontrado";
    QTest::newRow("lista ilegível") << "ilegivel"
                                    << "Não foi possível ler a lista de dispositivos";
    QTest::newRow("nomes sem sentido") << "lixo"
                                       << "";
    QTest::newRow("só o adaptador") << "so81"
                                    << "";
}

void TestLeitores::ibuttonSemAdaptador()
{
    QFETCH(QString, caso);
    QFETCH(QString, situacao);
    // nenhum deliberately falls through all branches, so the temporary folder stays empty.
    if (caso == "ilegivel")
        QDir(m_tmp->path()).mkpath("w1_bus_master1/w1_master_slaves");
    else if (caso == "lixo")
        escreveArquivo(m_tmp->filePath("w1_bus_master1/w1_master_slaves"), "xx-zz\n\xff\xfe\n01-12\n");
    else if (caso == "so81")
        escreveArquivo(m_tmp->filePath("w1_bus_master1/w1_master_slaves"), "81-000000aabbcc\n");
    plataforma::definirPastaW1(m_tmp->path());
    TfLerIbutton janela;
    janela.show();
    // Five polls give the window time to settle on its status without relying on the timer.
    for (int i = 0; i < 5; ++i)
        janela.varre();
    if (situacao.isEmpty())
        QCOMPARE(janela.situacao(), QString());
    else
        QVERIFY2(janela.situacao().startsWith(situacao), qPrintable(janela.situacao()));
    QCOMPARE(janela.codigo(), QString());
    QCOMPARE(janela.identificador(), QString());
    // OK refuses and the window stays.
    janela.findChild<QPushButton *>("btOk")->click();
    // With no code read, OK shows a single warning and leaves the dialog open.
    QCOMPARE(m_interacao.textos(), QStringList{"Não foi possível ler o ibutton."});
    QCOMPARE(m_interacao.mensagens.first().icone, Icone::Aviso);
    QVERIFY(janela.isVisible());
    janela.findChild<QPushButton *>("btCancelar")->click();
    QCOMPARE(janela.result(), int(QDialog::Rejected));
}

void TestLeitores::cartaoNaLinha()
{
    Pty leitor;
    QVERIFY(!leitor.escravo.isEmpty());
    // The configuration maps COM7 to the pty's slave path, so opening reader port "7" reaches this
    // pseudo-terminal.
    ArquivoConfig().escreveTexto("PORTAS", "COM7", leitor.escravo);
    TfLeitorSerial janela;
    QString erro;
    QVERIFY2(janela.abrePortaDoLeitor("7", &erro), qPrintable(erro));
    // portName drops the leading "/dev/" that escravo carries, which is why the comparison uses
    // mid(5).
    QCOMPARE(janela.ComPort1.portName(), leitor.escravo.mid(5));
    QCOMPARE(janela.ComPort1.baudRate(), 9600);
    janela.show();

    // Noise and line feeds are dropped; a short line shows whole.
    QVERIFY(leitor.envia("\x02zz\n\x7f"
                         "1A\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(janela.cartao(), QStringLiteral("1A"), 5000);
    // Two cards in a row: only the second stays.
    QVERIFY(leitor.envia("0000111111\r0000222222\r"));
    QTRY_COMPARE_WITH_TIMEOUT(janela.cartao(), QStringLiteral("222222"), 5000);
    // A reader flooding digits without a carriage return changes nothing
    // until its return comes.
    QVERIFY(leitor.envia(QByteArray(512 * 1024, '7')));
    QTest::qWait(50);
    QCOMPARE(janela.cartao(), QStringLiteral("222222"));
    QVERIFY(leitor.envia("\r"));
    QTRY_COMPARE_WITH_TIMEOUT(janela.cartao(), QStringLiteral("777777"), 5000);
    janela.findChild<QPushButton *>("btOk")->click();
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    // Accepting the dialog is expected to close the serial port.
    QVERIFY(!janela.ComPort1.isOpen());
}

// configurada is the port text passed to abrePortaDoLeitor. com1NoPty says whether COM1 maps to
// the pty or to a path that does not exist. In every row, an unusable port falls back to COM1.
// When COM1 also fails, the error lists both attempts.
void TestLeitores::portaDoLeitor_data()
{
    QTest::addColumn<QString>("configurada");
    QTest::addColumn<bool>("com1NoPty");
    QTest::addColumn<bool>("abre");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("texto vai para COM1") << "abc" << true << true << "";
    QTest::newRow("porta ausente vai para COM1") << "9" << true << true << "";
    QTest::newRow("nenhuma abre")
        << "9" << false << false
        << "Não foi possível abrir a porta do leitor de cartão: a porta COM9 não existe "
           "neste computador; COM1 (/dev/nao-existe-kelvo): ";
}

void TestLeitores::portaDoLeitor()
{
    QFETCH(QString, configurada);
    QFETCH(bool, com1NoPty);
    QFETCH(bool, abre);
    QFETCH(QString, mensagem);
    Pty leitor;
    // Only COM1 is configured, so "9" has no entry and "abc" is not a number. Both are expected to
    // end on COM1.
    ArquivoConfig().escreveTexto("PORTAS", "COM1", com1NoPty ? leitor.escravo : "/dev/nao-existe-kelvo");
    TfLeitorSerial janela;
    QString erro;
    QCOMPARE(janela.abrePortaDoLeitor(configurada, &erro), abre);
    if (abre) {
        QCOMPARE(erro, QString());
        QCOMPARE(janela.ComPort1.portName(), leitor.escravo.mid(5));
    } else {
        QVERIFY2(erro.startsWith(mensagem), qPrintable(erro));
    }
}

void TestLeitores::leitorDeCartaoDesconectado()
{
    Pty leitor;
    ArquivoConfig().escreveTexto("PORTAS", "COM2", leitor.escravo);
    TfLeitorSerial janela;
    // Opens port number 2 directly, with a null error pointer, which abrePorta is expected to
    // accept.
    QVERIFY(janela.abrePorta(2, nullptr));
    janela.show();
    QVERIFY(leitor.envia("123456\r"));
    QTRY_COMPARE_WITH_TIMEOUT(janela.cartao(), QStringLiteral("123456"), 5000);
    // Closing the master end simulates pulling out the reader while its port is open.
    leitor.fecha();
    QTRY_VERIFY2_WITH_TIMEOUT(janela.situacao().startsWith("O leitor de cartão foi desconectado"),
                              qPrintable(janela.situacao()), 5000);
    // After the disconnect, the last card read is still shown.
    QCOMPARE(janela.cartao(), QStringLiteral("123456"));
}

// Enrolment always scans "polegar". The last column says whether scanning dedoNaVerificacao in the
// final check should let the template be saved.
void TestLeitores::capturaVerificada_data()
{
    QTest::addColumn<QByteArray>("dedoNaVerificacao");
    QTest::addColumn<bool>("salva");
    QTest::newRow("confere") << QByteArray("polegar") << true;
    QTest::newRow("não confere") << QByteArray("indicador") << false;
}

void TestLeitores::capturaVerificada()
{
    QFETCH(QByteArray, dedoNaVerificacao);
    QFETCH(bool, salva);
    const QString socket = m_tmp->filePath("leitor");
    // Set before the window is built, so that its libfprint virtual scanner listens on a socket
    // inside this test's temporary directory.
    qputenv("FP_VIRTUAL_DEVICE", socket.toLocal8Bit());
    TfmCadastraDig janela(nullptr, TemposCadastraDig{50});
    janela.show();
    QCOMPARE(janela.windowTitle(), QStringLiteral("Cadastra digital"));
    QVERIFY(!janela.btSalvar->isEnabled());
    // aguardandoDedo signals that the scanner is ready. andamento carries the current reading
    // count and the total number of readings.
    QSignalSpy pronto(&janela.leitor(), &plataforma::LeitorDigital::aguardandoDedo);
    QSignalSpy andamento(&janela.leitor(), &plataforma::LeitorDigital::andamento);
    janela.btCapturar->click();
    QCOMPARE(janela.windowTitle(), QStringLiteral("Capturando..."));
    // A second "Capturar" while the first runs is refused.
    QVERIFY(!janela.btCapturar->isEnabled());
    // capturar() is expected to return false while a capture is already running.
    QVERIFY(!janela.capturar());
    QVERIFY(pronto.wait(10000));
    // The second argument of the first progress signal tells how many enrolment scans the scanner
    // needs. The loop then sends exactly that many scans.
    const int leituras = andamento.first().at(1).toInt();
    for (int i = 1; i <= leituras; ++i) {
        comandoAoLeitorVirtual(socket, "SCAN polegar");
        // After the i-th scan, the reported reading count must reach i before the next scan is
        // sent.
        QTRY_COMPARE_WITH_TIMEOUT(andamento.last().at(0).toInt(), i, 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(janela.windowTitle(), QStringLiteral("Verificando..."), 10000);
    // One more scan is sent for the check that follows enrolment.
    comandoAoLeitorVirtual(socket, "SCAN " + dedoNaVerificacao);
    if (salva) {
        QTRY_COMPARE_WITH_TIMEOUT(janela.windowTitle(), QStringLiteral("Digital capturada"), 10000);
        QVERIFY(janela.btSalvar->isEnabled());
        QVERIFY(!janela.modelo().isEmpty());
        janela.btSalvar->click();
        QCOMPARE(janela.result(), int(QDialog::Accepted));
        // Shown again for another employee, it starts empty.
        janela.show();
        QVERIFY(!janela.btSalvar->isEnabled());
        QVERIFY(janela.modelo().isEmpty());
    } else {
        // On a mismatch, Capturar comes back while the title stays "Verificando...". Nothing is
        // saved, and the reason appears in the status line.
        QTRY_VERIFY_WITH_TIMEOUT(janela.btCapturar->isEnabled(), 10000);
        QCOMPARE(janela.windowTitle(), QStringLiteral("Verificando..."));
        QVERIFY(!janela.btSalvar->isEnabled());
        QVERIFY(janela.modelo().isEmpty());
        QVERIFY(janela.situacao().contains("não confere"));
    }
    // Neither outcome is expected to raise a message box.
    QVERIFY(m_interacao.mensagens.isEmpty());
}

void TestLeitores::leitorDesconectadoNaCaptura()
{
    const QString socket = m_tmp->filePath("leitor");
    qputenv("FP_VIRTUAL_DEVICE", socket.toLocal8Bit());
    TfmCadastraDig janela;
    janela.show();
    QSignalSpy pronto(&janela.leitor(), &plataforma::LeitorDigital::aguardandoDedo);
    janela.btCapturar->click();
    QVERIFY(pronto.wait(10000));
    // UNPLUG is sent to the virtual scanner while it waits for a finger.
    comandoAoLeitorVirtual(socket, "UNPLUG");
    QTRY_COMPARE_WITH_TIMEOUT(m_interacao.mensagens.size(), 1, 10000);
    QCOMPARE(m_interacao.ultima(),
             QStringLiteral("O leitor de digitais foi desconectado durante a leitura."));
    QCOMPARE(m_interacao.mensagens.first().icone, Icone::Erro);
    // The title is left as it was, and the only way forward is a new capture or Cancelar.
    QCOMPARE(janela.windowTitle(), QStringLiteral("Capturando..."));
    QVERIFY(janela.btCapturar->isEnabled());
    QVERIFY(!janela.btSalvar->isEnabled());
    // Salvar cannot be reached; closing gives no template.
    janela.btCancelar->click();
    QCOMPARE(janela.result(), int(QDialog::Rejected));
    QVERIFY(janela.modelo().isEmpty());
}

void TestLeitores::semLeitorDeDigitais()
{
    // No virtual scanner socket is configured here, because cleanup() removed the variable. The
    // test expects no scanner to be found.
    TfmCadastraDig janela;
    janela.show();
    janela.btCapturar->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_interacao.mensagens.size(), 1, 10000);
    QCOMPARE(m_interacao.ultima(),
             QStringLiteral("Nenhum leitor de digitais foi encontrado neste computador."));
    QVERIFY(janela.btCapturar->isEnabled());
    QVERIFY(!janela.btSalvar->isEnabled());
    // The status line repeats the message text shown to the user.
    QCOMPARE(janela.situacao(), m_interacao.ultima());
}

QTEST_MAIN(TestLeitores)
#include "test_leitores.moc"
