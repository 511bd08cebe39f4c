// The fingerprint transfer window over a simulated REP and the test database:
// both lists, ticking an employee's templates together, the refusals that
// talk to no device.  With KELVO_FOTOS set, pictures of it go to that folder.

#include "ambiente.h"
#include "data/interacao.h"
#include "device/gen1/motorv1.h"
#include "operations/tfenviarecebedigital.h"
#include "simulador1.h"
#include "temposteste.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace kelvo;
using namespace kelvo::teste;

class TestTfDigitais : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void janela();

private:
    void foto(QWidget &w, const QString &nome);
    AmbienteDigitais m_amb;
};

void TestTfDigitais::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    QString erro;
    QVERIFY2(m_amb.prepara(&erro), qPrintable(erro));
}

void TestTfDigitais::cleanupTestCase()
{
    m_amb.encerra();
}

void TestTfDigitais::foto(QWidget &w, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("KELVO_FOTOS");
    if (!pasta.isEmpty())
        w.grab().save(pasta + QLatin1Char('/') + nome);
}

void TestTfDigitais::janela()
{
    const QString serial = QStringLiteral("00004000000000101");
    sim::SimuladorRep1 sim;
    sim.estado().serial = serial;
    QVERIFY(sim.escutaTCP());
    const int ana = m_amb.colaborador(QStringLiteral("Ana Paula Souza"), QStringLiteral("1000"),
                                      QStringLiteral("012345678901"), serial);
    const int bruno = m_amb.colaborador(QStringLiteral("Bruno Henrique Lima"), QStringLiteral("1001"),
                                        QStringLiteral("012345678902"), serial);
    m_amb.digital(ana, 1, modeloHex(1));
    m_amb.digital(ana, 2, modeloHex(2));
    m_amb.digital(bruno, 1, modeloHex(3));
    sim.estado().templates.adiciona(QStringLiteral("00001000"), bytesModelo(1));
    sim.estado().templates.adiciona(QStringLiteral("00001000"), bytesModelo(2));
    sim.estado().templates.adiciona(QStringLiteral("00009999"), bytesModelo(7));

    InteracaoGravada gravada;
    gravada.respostaPadrao = true;
    InteracaoNoEscopo escopo(&gravada);
    ColetorREP c;
    c.codigocoletor = serial;
    c.descricao = QStringLiteral("REP da portaria");
    c.modelocoletor = QStringLiteral("REP");
    c.parametros = parametrosTCP(QStringLiteral("127.0.0.1"), sim.portaTCP());
    TfEnviaRecebeDigital w(c, m_amb.db());
    w.fluxo().defineFabrica(
        [](const QString &, QObject *pai) -> MotorREP * { return new MotorV1(temposRapidosV1(), pai); });
    w.fluxo().definePausaEnvio(5);
    w.resize(1000, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.lbContador->text(), QStringLiteral("Digitais no banco de dados: 3"));
    QCOMPARE(w.lvDigitaisBanco->topLevelItemCount(), 3);
    QVERIFY(w.actEnviar->isVisible());
    QVERIFY(!w.actReceber->isVisible());

    // Nothing ticked: a message, no device contact.
    w.Enviar();
    QCOMPARE(gravada.mensagens.last().texto, QStringLiteral("Selecione pelo menos uma digital para enviar!"));
    QCOMPARE(sim.despertares(), 0);

    // Ticking one template of Ana ticks both of hers, not Bruno's.
    QTreeWidgetItem *primeira = w.lvDigitaisBanco->topLevelItem(0);
    QCOMPARE(primeira->text(0), QStringLiteral("Ana Paula Souza"));
    primeira->setCheckState(0, Qt::Checked);
    QCOMPARE(w.lvDigitaisBanco->topLevelItem(1)->checkState(0), Qt::Checked);
    QCOMPARE(w.lvDigitaisBanco->topLevelItem(2)->checkState(0), Qt::Unchecked);
    w.Enviar();
    QCOMPARE(w.lvDigitaisBanco->topLevelItem(0)->text(3), QStringLiteral("OK"));
    QCOMPARE(w.lvDigitaisBanco->topLevelItem(1)->text(3), QStringLiteral("OK"));
    QCOMPARE(w.lvDigitaisBanco->topLevelItem(2)->text(3), QString());
    QCOMPARE(w.windowTitle(), QStringLiteral("Digitais"));
    foto(w, QStringLiteral("digitais-banco.png"));

    // The device page: one row per key, its count, the key without employee.
    w.paginas->setCurrentIndex(1);
    QTRY_COMPARE(w.lbDigitaisEquipamento->text(), QStringLiteral("Digitais no equipamento: 3"));
    QVERIFY(w.actReceber->isVisible());
    QVERIFY(!w.actEnviar->isVisible());
    QCOMPARE(w.lvDigitaisEquipamento->topLevelItemCount(), 2);
    QCOMPARE(w.lvDigitaisEquipamento->topLevelItem(0)->text(2), QStringLiteral("2"));
    QCOMPARE(w.lvDigitaisEquipamento->topLevelItem(1)->text(0), QStringLiteral("NÃO CADASTRADO"));
    w.marcaSomenteNaoAutorizadas();
    QCOMPARE(w.lvDigitaisEquipamento->topLevelItem(0)->checkState(0), Qt::Unchecked);
    QCOMPARE(w.lvDigitaisEquipamento->topLevelItem(1)->checkState(0), Qt::Checked);
    w.Receber();
    QVERIFY(w.lvDigitaisEquipamento->topLevelItem(1)->text(3).startsWith(QStringLiteral("Nada gravado")));
    foto(w, QStringLiteral("digitais-equipamento.png"));
}

QTEST_MAIN(TestTfDigitais)
#include "test_tfdigitais.moc"
