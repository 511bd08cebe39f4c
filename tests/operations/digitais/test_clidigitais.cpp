// kelvo-rep's fingerprint commands (fingerprints-list/-send/-receive/-erase)
// in-process on the test database and a simulated REP on loopback TCP.

#include "ambiente.h"
#include "cli/digitaiscli.h"
#include "device/gen1/motorv1.h"
#include "simulador1.h"
#include "temposteste.h"

#include <QTest>

using namespace kelvo;
using namespace kelvo::teste;

namespace {
// The same serial is given to the simulator and to the tbcoletor row, so --code finds the REP and
// the device answers with the expected serial.
const QString kSerial = QStringLiteral("00004000000000101");
}

class TestCliDigitais : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void comandos();
    void usoErrado();

private:
    // Runs one command in-process and returns its exit code. Standard output goes to *saida, and
    // error output goes to *erros when a pointer is given.
    int roda(const QString &comando, const QStringList &args, QString *saida, QString *erros = nullptr);
    AmbienteDigitais m_amb;
    std::unique_ptr<sim::SimuladorRep1> m_sim;
};

void TestCliDigitais::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    QString erro;
    QVERIFY2(m_amb.prepara(&erro), qPrintable(erro));
}

void TestCliDigitais::cleanupTestCase()
{
    m_sim.reset();
    m_amb.encerra();
}

int TestCliDigitais::roda(const QString &comando, const QStringList &args, QString *saida, QString *erros)
{
    QString s, e;
    QTextStream ts(&s), te(&e);
    const int r =
        cli::executaDigitais(comando, args, ts, te, [](const QString &, QObject *pai) -> MotorREP * {
            return new MotorV1(temposRapidosV1(), pai);
        });
    // QTextStream buffers its writes, so both streams are flushed before their strings are copied
    // out.
    ts.flush();
    te.flush();
    *saida = s;
    if (erros)
        *erros = e;
    return r;
}

void TestCliDigitais::comandos()
{
    m_amb.limpa();
    // The simulator listens before the REP row is written, because the row needs its TCP port.
    m_sim = std::make_unique<sim::SimuladorRep1>();
    m_sim->estado().serial = kSerial;
    QVERIFY(m_sim->escutaTCP());
    executa(m_amb.db(), QStringLiteral("insert into tbcoletor (descricao, codigocoletor, modelocoletor, "
                                       "tipocomunicacao, ip, portaip) values ('Portaria', '%1', 'REP', 'T', "
                                       "'127.0.0.1', '%2')")
                            .arg(kSerial)
                            .arg(m_sim->portaTCP()));
    // Proximidade "12" becomes the key 00000012 in the output below, and Ana is on kSerial's
    // roster.
    const int ana = m_amb.colaborador(QStringLiteral("Ana"), QStringLiteral("12"),
                                      QStringLiteral("012345678901"), kSerial);
    m_amb.digital(ana, 1, modeloHex(1));
    // A template on the device under a key that no employee has.
    m_sim->estado().templates.adiciona(QStringLiteral("00000345"), bytesModelo(5));

    QString s;
    QCOMPARE(roda(QStringLiteral("fingerprints-send"), {"--code", kSerial}, &s), 0);
    // Each line is key;name;finger;status, followed by a sent-of-total summary.
    QCOMPARE(s, QStringLiteral("00000012;Ana;1;OK\nEnviadas: 1 de 1\n"));
    QCOMPARE(roda(QStringLiteral("fingerprints-list"), {"--code", kSerial}, &s), 0);
    // The device list also shows the unknown key, as NÃO CADASTRADO.
    QCOMPARE(s, QStringLiteral("00000012;Ana;1\n00000345;NÃO CADASTRADO;1\nDigitais no equipamento: 2\n"));
    // The key without employee: nothing stored, and the run is not a success.
    QCOMPARE(roda(QStringLiteral("fingerprints-receive"), {"--code", kSerial}, &s), 1);
    QVERIFY2(s.contains(QStringLiteral("00000345;NÃO CADASTRADO;Nada gravado")), qPrintable(s));
    // Still only Ana's template: the failed receive stored nothing.
    QCOMPARE(m_amb.totalDigitais(), 1);
    // --key 345 addresses the device key 00000345.
    QCOMPARE(roda(QStringLiteral("fingerprints-erase"), {"--code", kSerial, "--key", "345"}, &s), 0);
    QCOMPARE(s, QStringLiteral("00000345;;OK\nExcluídas: 1 de 1\n"));
    // Only the template sent for Ana remains on the simulator.
    QCOMPARE(m_sim->estado().templates.total(), 1);
}

void TestCliDigitais::usoErrado()
{
    QString s, e;
    // Usage errors exit with 2: erase without --key, list without --code, and a key with letters.
    // An unknown REP exits with 1 and reports it on the error stream.
    QCOMPARE(roda(QStringLiteral("fingerprints-erase"), {"--code", kSerial}, &s, &e), 2);
    QCOMPARE(roda(QStringLiteral("fingerprints-list"), {}, &s, &e), 2);
    QCOMPARE(roda(QStringLiteral("fingerprints-send"), {"--code", kSerial, "--key", "12A"}, &s, &e), 2);
    QCOMPARE(roda(QStringLiteral("fingerprints-list"), {"--code", "nao-existe"}, &s, &e), 1);
    QVERIFY(e.contains(QStringLiteral("REP não cadastrado")));
}

QTEST_MAIN(TestCliDigitais)
#include "test_clidigitais.moc"
