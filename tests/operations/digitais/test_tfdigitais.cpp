// The fingerprint transfer window over a simulated REP and the test database:
// both lists, ticking an employee's templates together, the refusals that
// talk to no device, the search fields, the context-menu ticks and a count
// that fails in the middle of a send.  With KELVO_FOTOS set, pictures of it
// go to that folder.

#include "ambiente.h"
#include "data/interacao.h"
#include "device/gen1/motorv1.h"
#include "operations/tfenviarecebedigital.h"
#include "simulador1.h"
#include "temposteste.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

using namespace kelvo;
using namespace kelvo::teste;

namespace {
const QString kSerial = QStringLiteral("00004000000000101");
}

class TestTfDigitais : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void janela();
    void pesquisa_data();
    void pesquisa();
    void enterPesquisaSemEsperar();
    void marcaSomente_data();
    void marcaSomente();
    void contagemRecusada_data();
    void contagemRecusada();

private:
    void foto(QWidget &w, const QString &nome);
    // The roster and the device of the cases below (see povoa()).
    void povoa();
    // The window over m_sim, shown; on the device page (its list read) when asked.
    bool abre(bool paginaEquipamento);
    int linhaAtual(QTreeWidget *lista) const;
    QStringList chavesMarcadas() const;

    AmbienteDigitais m_amb;
    std::unique_ptr<sim::SimuladorRep1> m_sim;
    std::unique_ptr<InteracaoGravada> m_gravada;
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
    std::unique_ptr<TfEnviaRecebeDigital> m_w;
    int m_ana = 0;
    int m_bruno = 0;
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

void TestTfDigitais::init()
{
    m_amb.limpa();
    m_sim = std::make_unique<sim::SimuladorRep1>();
    m_sim->estado().serial = kSerial;
    QVERIFY(m_sim->escutaTCP());
    m_gravada = std::make_unique<InteracaoGravada>();
    m_gravada->respostaPadrao = true;
    m_escopo = std::make_unique<InteracaoNoEscopo>(m_gravada.get());
}

void TestTfDigitais::cleanup()
{
    m_w.reset();
    m_escopo.reset();
    m_gravada.reset();
    m_sim.reset();
}

void TestTfDigitais::povoa()
{
    // Ana: two templates stored and two on the device (known); Bruno: one
    // stored, none on the device; Joana: one stored, one on the device;
    // Otávio: none stored, one on the device (new); 9999: two on the device,
    // no employee (not authorized).
    m_ana = m_amb.colaborador(QStringLiteral("Ana Paula Souza"), QStringLiteral("1000"),
                              QStringLiteral("012345678901"), kSerial);
    m_bruno = m_amb.colaborador(QStringLiteral("Bruno Henrique Lima"), QStringLiteral("1001"),
                                QStringLiteral("012345678902"), kSerial);
    const int joana = m_amb.colaborador(QStringLiteral("Joana D'Arc"), QStringLiteral("1002"),
                                        QStringLiteral("012345678903"), kSerial);
    m_amb.colaborador(QStringLiteral("Otávio Melo"), QStringLiteral("1003"), QStringLiteral("012345678904"),
                      kSerial);
    m_amb.digital(m_ana, 1, modeloHex(1));
    m_amb.digital(m_ana, 2, modeloHex(2));
    m_amb.digital(m_bruno, 1, modeloHex(3));
    m_amb.digital(joana, 1, modeloHex(4));
    auto &t = m_sim->estado().templates;
    t.adiciona(QStringLiteral("00001000"), bytesModelo(1));
    t.adiciona(QStringLiteral("00001000"), bytesModelo(2));
    t.adiciona(QStringLiteral("00001002"), bytesModelo(4));
    t.adiciona(QStringLiteral("00001003"), bytesModelo(5));
    t.adiciona(QStringLiteral("00009999"), bytesModelo(6));
    t.adiciona(QStringLiteral("00009999"), bytesModelo(7));
}

bool TestTfDigitais::abre(bool paginaEquipamento)
{
    ColetorREP c;
    c.codigocoletor = kSerial;
    c.descricao = QStringLiteral("REP da portaria");
    c.modelocoletor = QStringLiteral("REP");
    c.parametros = parametrosTCP(QStringLiteral("127.0.0.1"), m_sim->portaTCP());
    m_w = std::make_unique<TfEnviaRecebeDigital>(c, m_amb.db());
    m_w->fluxo().defineFabrica(
        [](const QString &, QObject *pai) -> MotorREP * { return new MotorV1(temposRapidosV1(), pai); });
    m_w->fluxo().definePausaEnvio(5);
    m_w->resize(1000, 600);
    m_w->show();
    if (!QTest::qWaitForWindowExposed(m_w.get()))
        return false;
    if (!paginaEquipamento)
        return true;
    m_w->paginas->setCurrentIndex(1);
    return QTest::qWaitFor([this] { return m_w->lvDigitaisEquipamento->topLevelItemCount() > 0; }, 30000);
}

int TestTfDigitais::linhaAtual(QTreeWidget *lista) const
{
    return lista->currentItem() ? lista->indexOfTopLevelItem(lista->currentItem()) : -1;
}

QStringList TestTfDigitais::chavesMarcadas() const
{
    QStringList r;
    QTreeWidget *l = m_w->lvDigitaisEquipamento;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        if (l->topLevelItem(i)->checkState(0) == Qt::Checked)
            r << l->topLevelItem(i)->text(1);
    return r;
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
    // A closing word once the run and the device list's reading are over.
    QCOMPARE(gravada.mensagens.last().texto,
             QStringLiteral("Envio concluído: 2 de 2 digital(is) enviada(s) ao REP."));
    QCOMPARE(gravada.mensagens.last().icone, Icone::Informacao);
    foto(w, QStringLiteral("digitais-banco.png"));

    // The device page: one row per key, its count, the key without employee.
    w.paginas->setCurrentIndex(1);
    QTRY_COMPARE(w.lbDigitaisEquipamento->text(), QStringLiteral("Digitais no equipamento: 3"));
    QVERIFY(w.actReceber->isVisible());
    QVERIFY(!w.actEnviar->isVisible());
    QCOMPARE(w.lvDigitaisEquipamento->topLevelItemCount(), 2);
    QCOMPARE(w.lvDigitaisEquipamento->topLevelItem(0)->text(2), QStringLiteral("2"));
    QCOMPARE(w.lvDigitaisEquipamento->topLevelItem(1)->text(0), QStringLiteral("NÃO CADASTRADO"));
    // Nothing ticked: Receber and Excluir say so, ask nothing and talk to no device.
    const int pedidos = int(sim.pedidos().size());
    for (auto acao : {&TfEnviaRecebeDigital::Receber, &TfEnviaRecebeDigital::Excluir}) {
        gravada.limpa();
        (w.*acao)();
        QCOMPARE(gravada.mensagens.size(), 1);
        QVERIFY(!gravada.mensagens.first().pergunta);
        QVERIFY(
            gravada.mensagens.first().texto.startsWith(QStringLiteral("Selecione pelo menos uma digital")));
    }
    QCOMPARE(sim.pedidos().size(), pedidos);
    w.marcaSomenteNaoAutorizadas();
    QCOMPARE(w.lvDigitaisEquipamento->topLevelItem(0)->checkState(0), Qt::Unchecked);
    QCOMPARE(w.lvDigitaisEquipamento->topLevelItem(1)->checkState(0), Qt::Checked);
    w.Receber();
    QVERIFY(w.lvDigitaisEquipamento->topLevelItem(1)->text(3).startsWith(QStringLiteral("Nada gravado")));
    QCOMPARE(gravada.mensagens.last().texto,
             QStringLiteral("Recebimento concluído: 0 digital(is) gravada(s) no banco de dados.\n"
                            "1 linha(s) com aviso: veja a coluna Situação."));
    QCOMPARE(gravada.mensagens.last().icone, Icone::Aviso);
    foto(w, QStringLiteral("digitais-equipamento.png"));
}

void TestTfDigitais::pesquisa_data()
{
    QTest::addColumn<bool>("equipamento");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("linha"); // the row selected after the pause (-1: none)

    // Database page: Ana (2 rows), Bruno, Joana; device page: 00001000 Ana,
    // 00001002 Joana, 00001003 Otávio, 00009999 NÃO CADASTRADO.
    QTest::newRow("banco: nome") << false << QStringLiteral("Bruno") << 2;
    QTest::newRow("banco: parte do nome, a primeira linha") << false << QStringLiteral("Souza") << 0;
    QTest::newRow("banco: matrícula") << false << QStringLiteral("1002") << 3;
    QTest::newRow("banco: aspas no nome") << false << QStringLiteral("D'Arc") << 3;
    QTest::newRow("banco: só a aspa") << false << QStringLiteral("'") << 3;
    QTest::newRow("banco: % não é curinga") << false << QStringLiteral("%") << -1;
    QTest::newRow("banco: _ não é curinga") << false << QStringLiteral("_") << -1;
    QTest::newRow("banco: barra invertida") << false << QStringLiteral("\\") << -1;
    QTest::newRow("banco: aspa e barra") << false << QStringLiteral("\\'") << -1;
    QTest::newRow("banco: maiúsculas contam") << false << QStringLiteral("bruno") << -1;
    QTest::newRow("equipamento: chave sem colaborador") << true << QStringLiteral("9999") << 3;
    QTest::newRow("equipamento: NÃO CADASTRADO") << true << QStringLiteral("CADASTRADO") << 3;
    QTest::newRow("equipamento: aspas no nome") << true << QStringLiteral("D'Arc") << 1;
    QTest::newRow("equipamento: sobrenome") << true << QStringLiteral("Melo") << 2;
    QTest::newRow("equipamento: % não é curinga") << true << QStringLiteral("1%") << -1;
    QTest::newRow("equipamento: barra invertida") << true << QStringLiteral("\\") << -1;
}

void TestTfDigitais::pesquisa()
{
    QFETCH(bool, equipamento);
    QFETCH(QString, texto);
    QFETCH(int, linha);
    povoa();
    QVERIFY(abre(equipamento));
    QTreeWidget *lista = equipamento ? m_w->lvDigitaisEquipamento : m_w->lvDigitaisBanco;
    QLineEdit *campo = equipamento ? m_w->edPesquisaEquipamento : m_w->edPesquisaBanco;
    QTimer *tm = equipamento ? m_w->tmPesquisaEquipamento : m_w->tmPesquisaBanco;
    QCOMPARE(lista->topLevelItemCount(), 4);
    QCOMPARE(linhaAtual(lista), -1);

    QSignalSpy disparos(tm, &QTimer::timeout);
    QTest::keyClicks(campo, texto);
    QElapsedTimer desde;
    desde.start();
    QCOMPARE(campo->text(), texto);
    // Right after typing nothing is searched yet: the search waits for the pause.
    QVERIFY(tm->isActive());
    QCOMPARE(linhaAtual(lista), -1);
    QVERIFY(disparos.wait(30000));
    // Every keystroke restarted the pause: one search, not before the pause.
    QCOMPARE(disparos.count(), 1);
    QVERIFY2(desde.elapsed() >= 400, qPrintable(QString::number(desde.elapsed())));
    QCOMPARE(linhaAtual(lista), linha);
    // Still the whole list: the search selects, it neither hides nor drops rows.
    QCOMPARE(lista->topLevelItemCount(), 4);
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        QVERIFY(!lista->topLevelItem(i)->isHidden());
    // Nothing reached the device past the listing of the page.
    QCOMPARE(m_sim->comandos(), equipamento ? (QList<QByteArray>{"TCM", "GID"}) : QList<QByteArray>{});
}

void TestTfDigitais::enterPesquisaSemEsperar()
{
    povoa();
    QVERIFY(abre(false));
    QTest::keyClicks(m_w->edPesquisaBanco, QStringLiteral("Joana"));
    QVERIFY(m_w->tmPesquisaBanco->isActive());
    QTest::keyClick(m_w->edPesquisaBanco, Qt::Key_Return);
    QVERIFY(!m_w->tmPesquisaBanco->isActive());
    QCOMPARE(linhaAtual(m_w->lvDigitaisBanco), 3);
    // Enter neither closes the window nor starts anything.
    QVERIFY(m_w->isVisible());
    QVERIFY(m_gravada->mensagens.isEmpty());
}

void TestTfDigitais::marcaSomente_data()
{
    QTest::addColumn<QString>("antes"); // "", "todas", "excluir 9999", "receber 1003"
    QTest::addColumn<bool>("novas");    // "Marcar somente as novas digitais" or "... não autorizadas"
    QTest::addColumn<QStringList>("marcadas");

    const QString novo = QStringLiteral("00001003");
    const QString semDono = QStringLiteral("00009999");
    QTest::newRow("novas") << QString() << true << QStringList{novo, semDono};
    QTest::newRow("novas, tudo marcado antes")
        << QStringLiteral("todas") << true << QStringList{novo, semDono};
    QTest::newRow("não autorizadas") << QString() << false << QStringList{semDono};
    QTest::newRow("não autorizadas, tudo marcado antes")
        << QStringLiteral("todas") << false << QStringList{semDono};
    // After a run the row shows its result icon; it is still the key without employee.
    QTest::newRow("não autorizadas depois de excluí-las")
        << QStringLiteral("excluir") << false << QStringList{semDono};
    // Received into the database, Otávio's templates are no longer new.
    QTest::newRow("novas depois de receber") << QStringLiteral("receber") << true << QStringList{semDono};
}

void TestTfDigitais::marcaSomente()
{
    QFETCH(QString, antes);
    QFETCH(bool, novas);
    QFETCH(QStringList, marcadas);
    povoa();
    QVERIFY(abre(true));
    QTreeWidget *l = m_w->lvDigitaisEquipamento;
    QCOMPARE(l->topLevelItemCount(), 4);
    QCOMPARE(l->topLevelItem(3)->text(0), QStringLiteral("NÃO CADASTRADO"));
    auto marca = [l](const QString &chave) {
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            l->topLevelItem(i)->setCheckState(
                0, l->topLevelItem(i)->text(1) == chave || chave.isEmpty() ? Qt::Checked : Qt::Unchecked);
    };
    if (antes == QLatin1String("todas")) {
        marca(QString());
    } else if (antes == QLatin1String("excluir")) {
        marca(QStringLiteral("00009999"));
        m_w->Excluir();
        QCOMPARE(l->topLevelItem(3)->text(3), QStringLiteral("OK"));
        QCOMPARE(m_sim->estado().templates.quantidade(QStringLiteral("00009999")), 0);
        // Not read again, but the erased key's count and the total follow the erase.
        QCOMPARE(l->topLevelItem(3)->text(2), QStringLiteral("0"));
        QCOMPARE(m_w->lbDigitaisEquipamento->text(), QStringLiteral("Digitais no equipamento: 4"));
        QCOMPARE(m_gravada->ultima(),
                 QStringLiteral("Exclusão concluída: digitais apagadas do REP em 1 de 1 matrícula(s)."));
    } else if (antes == QLatin1String("receber")) {
        marca(QStringLiteral("00001003"));
        m_w->Receber();
        QCOMPARE(l->topLevelItem(2)->text(3), QStringLiteral("OK"));
        QCOMPARE(m_w->lvDigitaisBanco->topLevelItemCount(), 5);
        QCOMPARE(m_gravada->ultima(),
                 QStringLiteral("Recebimento concluído: 1 digital(is) gravada(s) no banco de dados."));
    }
    const int pedidos = int(m_sim->pedidos().size());
    if (novas)
        m_w->marcaSomenteNovas();
    else
        m_w->marcaSomenteNaoAutorizadas();
    QCOMPARE(chavesMarcadas(), marcadas);
    // Ticking reads the database, never the device.
    QCOMPARE(m_sim->pedidos().size(), pedidos);
}

void TestTfDigitais::contagemRecusada_data()
{
    QTest::addColumn<QStringList>("contagemInvalida"); // keys whose count reply is not digits
    QTest::addColumn<QStringList>("situacoes");        // per row: "OK" or "aviso"
    QTest::addColumn<QList<QByteArray>>("comandos");   // the requests, template data left out

    // Rows: Ana finger 1, Ana finger 2, Bruno finger 1; the device holds an
    // old template of Bruno, so his count is followed by an erase.
    QTest::newRow("primeiro colaborador")
        << QStringList{QStringLiteral("00001000")} << QStringList{"aviso", "aviso", "OK"}
        << QList<QByteArray>{"TCM", "VID", "WTL", "WTL", "VID", "XTL", "WTL"};
    QTest::newRow("último colaborador")
        << QStringList{QStringLiteral("00001001")} << QStringList{"OK", "OK", "aviso"}
        << QList<QByteArray>{"TCM", "VID", "WTL", "WTL", "VID", "WTL"};
    QTest::newRow("todos") << QStringList{QStringLiteral("00001000"), QStringLiteral("00001001")}
                           << QStringList{"aviso", "aviso", "aviso"}
                           << QList<QByteArray>{"TCM", "VID", "WTL", "WTL", "VID", "WTL"};
}

void TestTfDigitais::contagemRecusada()
{
    QFETCH(QStringList, contagemInvalida);
    QFETCH(QStringList, situacoes);
    QFETCH(QList<QByteArray>, comandos);
    m_ana = m_amb.colaborador(QStringLiteral("Ana Paula Souza"), QStringLiteral("1000"),
                              QStringLiteral("012345678901"), kSerial);
    m_bruno = m_amb.colaborador(QStringLiteral("Bruno Henrique Lima"), QStringLiteral("1001"),
                                QStringLiteral("012345678902"), kSerial);
    m_amb.digital(m_ana, 1, modeloHex(1));
    m_amb.digital(m_ana, 2, modeloHex(2));
    m_amb.digital(m_bruno, 1, modeloHex(3));
    m_sim->estado().templates.adiciona(QStringLiteral("00001001"), bytesModelo(90));
    m_sim->defeitos().templates.contagemInvalida = contagemInvalida;
    QVERIFY(abre(false));
    QTreeWidget *l = m_w->lvDigitaisBanco;
    QCOMPARE(l->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        l->topLevelItem(i)->setCheckState(0, Qt::Checked);
    // The rows of the send as the run left them (the device list is read after it).
    QList<ItemDigital> itens;
    connect(&m_w->fluxo(), &FluxoDigitais::concluida, this, [this, &itens] {
        if (m_w->fluxo().acao() == FluxoDigitais::Acao::Enviar)
            itens = m_w->fluxo().itens();
    });
    m_w->Enviar();

    QCOMPARE(itens.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString situacao = l->topLevelItem(i)->text(3);
        QCOMPARE(itens.at(i).situacao, situacao);
        if (situacoes.at(i) == QLatin1String("OK")) {
            QCOMPARE(situacao, QStringLiteral("OK"));
            QCOMPARE(itens.at(i).icone, IconeDigital::Feito);
        } else {
            // Sent, but the count failed: the old templates may still be there.
            QCOMPARE(itens.at(i).icone, IconeDigital::Aviso);
            QVERIFY2(situacao.startsWith(QStringLiteral("Enviada, mas as digitais antigas")),
                     qPrintable(situacao));
            QVERIFY2(situacao.contains(QStringLiteral("Número de templates inválido")), qPrintable(situacao));
        }
    }
    QCOMPARE(m_w->ProgressBar1->value(), 3);
    QCOMPARE(m_w->ProgressBar1->maximum(), 3);
    // The run went on to every row; then the device list was read again.
    QList<QByteArray> vistos;
    for (const QByteArray &p : m_sim->pedidos())
        if (p.size() != 386)
            vistos << p.left(3);
    QCOMPARE(vistos.mid(0, comandos.size()), comandos);
    QCOMPARE(vistos.mid(comandos.size()), (QList<QByteArray>{"TCM", "GID"}));
    QCOMPARE(m_sim->estado().templates.quantidade(QStringLiteral("00001000")), 2);
    // Bruno's old template stays beside the new one only when his count failed.
    QCOMPARE(m_sim->estado().templates.quantidade(QStringLiteral("00001001")),
             contagemInvalida.contains(QStringLiteral("00001001")) ? 2 : 1);
    QCOMPARE(m_w->windowTitle(), QStringLiteral("Digitais"));
    QCOMPARE(m_gravada->mensagens.last().icone, Icone::Aviso);
    QCOMPARE(m_gravada->ultima(), QStringLiteral("Envio concluído: 3 de 3 digital(is) enviada(s) ao REP.\n%1 "
                                                 "linha(s) com aviso: veja a coluna Situação.")
                                      .arg(situacoes.count(QStringLiteral("aviso"))));
}

QTEST_MAIN(TestTfDigitais)
#include "test_tfdigitais.moc"
