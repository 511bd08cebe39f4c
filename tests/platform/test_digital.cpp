// The fingerprint layer against libfprint's virtual scanner: the test holds the
// scanner's control socket (FP_VIRTUAL_DEVICE) and plays the finger.

#include "leitoresteste.h"
#include "platform/leitordigital.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo::plataforma;

using kelvo::teste::comandoAoLeitorVirtual;

class TestDigital : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void lacoDoQtEntregaOsRetornos();
    void capturaEVerifica_data();
    void capturaEVerifica();
    void segundaOperacaoRecusada();
    void desconectadoDuranteACaptura();
    void semLeitor();
    void modeloInvalido();

private:
    QTemporaryDir *m_pasta = nullptr;
    QString m_socket;
};

void TestDigital::init()
{
    // Each test gets a fresh folder, so the virtual scanner's socket path never meets one left by
    // an earlier test.
    m_pasta = new QTemporaryDir;
    m_socket = m_pasta->filePath(QStringLiteral("leitor"));
    // The variable is set before any LeitorDigital is built, so libfprint finds the virtual
    // scanner on this path.
    qputenv("FP_VIRTUAL_DEVICE", m_socket.toLocal8Bit());
}

void TestDigital::cleanup()
{
    // The variable is unset before the folder is deleted, so no later test sees a path that no
    // longer exists.
    qunsetenv("FP_VIRTUAL_DEVICE");
    delete m_pasta;
    m_pasta = nullptr;
}

void TestDigital::lacoDoQtEntregaOsRetornos()
{
    // Qt on Linux runs its event loop on GLib's main context, where libfprint
    // delivers its callbacks.  The second run of this test (QT_NO_GLIB=1) has
    // Qt's own dispatcher, and every case below then goes through the layer's
    // fallback pump.
    QCOMPARE(LeitorDigital::lacoGlibIntegrado(), !qEnvironmentVariableIsSet("QT_NO_GLIB"));
}

void TestDigital::capturaEVerifica_data()
{
    QTest::addColumn<QByteArray>("dedoNaVerificacao");
    QTest::addColumn<bool>("confere");
    QTest::newRow("mesmo dedo") << QByteArray("polegar") << true;
    QTest::newRow("outro dedo") << QByteArray("indicador") << false;
}

void TestDigital::capturaEVerifica()
{
    QFETCH(QByteArray, dedoNaVerificacao);
    QFETCH(bool, confere);
    LeitorDigital leitor;
    // aguardandoDedo marks the reader ready for a finger. andamento carries the scans done and the
    // total needed. capturaConcluida carries success, the template and an error text.
    QSignalSpy pronto(&leitor, &LeitorDigital::aguardandoDedo);
    QSignalSpy andamento(&leitor, &LeitorDigital::andamento);
    QSignalSpy capturado(&leitor, &LeitorDigital::capturaConcluida);
    // captura returns at once, and the reader stays busy until capturaConcluida arrives.
    QVERIFY(leitor.captura());
    QVERIFY(leitor.ocupado());
    QVERIFY(pronto.wait(10000));
    QVERIFY(!andamento.isEmpty());
    // The total number of scans comes with the first progress signal, before any scan is sent.
    const int leituras = andamento.first().at(1).toInt();
    QVERIFY(leituras >= 1);
    // One scan is sent per stage, and the count must reach i before the next finger is sent, so
    // each scan is seen to advance it by exactly one.
    for (int i = 1; i <= leituras; ++i) {
        comandoAoLeitorVirtual(m_socket, "SCAN polegar");
        QTRY_COMPARE_WITH_TIMEOUT(andamento.last().at(0).toInt(), i, 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(capturado.count(), 1, 10000);
    QCOMPARE(capturado.first().at(0).toBool(), true);
    const QByteArray modelo = capturado.first().at(1).toByteArray();
    QVERIFY(!modelo.isEmpty());
    // A successful capture comes with an empty error text.
    QCOMPARE(capturado.first().at(2).toString(), QString());
    QCOMPARE(andamento.last().at(0).toInt(), leituras);
    QVERIFY(!leitor.ocupado());

    QSignalSpy verificado(&leitor, &LeitorDigital::verificacaoConcluida);
    // The reader is free again after the capture, so verifica may start. The virtual scanner
    // matches by finger name, so polegar confirms and indicador does not.
    QVERIFY(leitor.verifica(modelo));
    comandoAoLeitorVirtual(m_socket, "SCAN " + dedoNaVerificacao);
    QVERIFY(verificado.wait(10000));
    QCOMPARE(verificado.first().at(0).toBool(), confere);
    QCOMPARE(verificado.first().at(1).toString(), QString());
    leitor.libera();
}

void TestDigital::segundaOperacaoRecusada()
{
    LeitorDigital leitor;
    QSignalSpy pronto(&leitor, &LeitorDigital::aguardandoDedo);
    QSignalSpy capturado(&leitor, &LeitorDigital::capturaConcluida);
    // While the capture runs, a second captura and a verifica are both refused with false.
    QVERIFY(leitor.captura());
    QVERIFY(!leitor.captura());
    QVERIFY(!leitor.verifica("x"));
    QVERIFY(pronto.wait(10000));
    // Cancelling ends the capture through the usual signal, exactly once, as a failure with its
    // own message.
    leitor.cancela();
    QVERIFY(capturado.wait(10000));
    QCOMPARE(capturado.count(), 1);
    QCOMPARE(capturado.first().at(0).toBool(), false);
    QCOMPARE(capturado.first().at(2).toString(), QStringLiteral("Leitura cancelada."));
    QVERIFY(!leitor.ocupado());
}

void TestDigital::desconectadoDuranteACaptura()
{
    LeitorDigital leitor;
    QSignalSpy pronto(&leitor, &LeitorDigital::aguardandoDedo);
    QSignalSpy andamento(&leitor, &LeitorDigital::andamento);
    QSignalSpy capturado(&leitor, &LeitorDigital::capturaConcluida);
    QVERIFY(leitor.captura());
    QVERIFY(pronto.wait(10000));
    comandoAoLeitorVirtual(m_socket, "SCAN polegar");
    QTRY_COMPARE_WITH_TIMEOUT(andamento.last().at(0).toInt(), 1, 10000);
    // Unplugging after one scan stops the capture with the disconnect message rather than leaving
    // it waiting.
    comandoAoLeitorVirtual(m_socket, "UNPLUG");
    QVERIFY(capturado.wait(10000));
    QCOMPARE(capturado.first().at(0).toBool(), false);
    QCOMPARE(capturado.first().at(2).toString(),
             QStringLiteral("O leitor de digitais foi desconectado durante a leitura."));
}

void TestDigital::semLeitor()
{
    // With the variable gone there is no virtual scanner, yet captura still returns true and the
    // failure arrives as a signal.
    qunsetenv("FP_VIRTUAL_DEVICE");
    LeitorDigital leitor;
    QSignalSpy capturado(&leitor, &LeitorDigital::capturaConcluida);
    QVERIFY(leitor.captura());
    QVERIFY(capturado.wait(10000));
    QCOMPARE(capturado.first().at(0).toBool(), false);
    QCOMPARE(capturado.first().at(2).toString(),
             QStringLiteral("Nenhum leitor de digitais foi encontrado neste computador."));
    QVERIFY(!leitor.ocupado());
}

void TestDigital::modeloInvalido()
{
    LeitorDigital leitor;
    QSignalSpy verificado(&leitor, &LeitorDigital::verificacaoConcluida);
    // verifica accepts any bytes, and the rejection of something that is not a template is
    // reported through the signal.
    QVERIFY(leitor.verifica(QByteArray("não é uma digital")));
    QVERIFY(verificado.wait(10000));
    QCOMPARE(verificado.first().at(0).toBool(), false);
    QCOMPARE(verificado.first().at(1).toString(),
             QStringLiteral("A digital a verificar não é um modelo válido."));
}

QTEST_GUILESS_MAIN(TestDigital)
#include "test_digital.moc"
