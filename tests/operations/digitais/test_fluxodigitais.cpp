// The fingerprint transfer flows against a simulated first-generation REP on
// loopback TCP and the real test database: Enviar, Receber, Excluir and the
// device list, with the faults mended around device keys and failed erases.

#include "ambiente.h"
#include "device/gen1/motorv1.h"
#include "operations/digitais.h"
#include "simulador1.h"
#include "temposteste.h"

#include <QSignalSpy>
#include <QTest>

using namespace kelvo;
using namespace kelvo::teste;
using kelvo::sim::SimuladorRep1;

namespace {
// Used both as the simulator's serial and as the collector's code.
const QString kSerial = QStringLiteral("00004000000000101");
}

class TestFluxoDigitais : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void listaAgrupadaPorChave();
    void enviaTresDeUmColaborador();
    void apagaRecusadoDaAviso();
    void semCartaoEChaveRepetidaNaoVao();
    void recebeSoParaQuemExiste();
    void excluiPorChave();
    void outroRepNaLinhaNadaFeito();
    void listaSemRepNaLinha();
    void rep2Recusado();

private:
    ColetorREP coletor(const QString &modelo = QStringLiteral("REP")) const;
    // Runs one flow to its end: returns false if inicia refuses to start, times out, or the flow
    // still reports running.
    bool roda(FluxoDigitais &f, const std::function<bool()> &inicia);
    ItemDigital itemBanco(int id, int dedo, const QString &proximidade) const;
    ItemDigital itemChave(const QString &chave) const;
    QList<QByteArray> comandosSemDados() const;

    AmbienteDigitais m_amb;
    std::unique_ptr<SimuladorRep1> m_sim;
};

void TestFluxoDigitais::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    QString erro;
    QVERIFY2(m_amb.prepara(&erro), qPrintable(erro));
}

void TestFluxoDigitais::cleanupTestCase()
{
    m_amb.encerra();
}

// Each case gets a new simulator listening on a new port, with its own templates, defects and
// recorded requests.
void TestFluxoDigitais::init()
{
    m_amb.limpa();
    m_sim = std::make_unique<SimuladorRep1>();
    m_sim->estado().serial = kSerial;
    QVERIFY(m_sim->escutaTCP());
}

void TestFluxoDigitais::cleanup()
{
    m_sim.reset();
}

ColetorREP TestFluxoDigitais::coletor(const QString &modelo) const
{
    ColetorREP c;
    c.codigocoletor = kSerial;
    c.descricao = QStringLiteral("REP da portaria");
    c.modelocoletor = modelo;
    // Points the collector at the loopback port this case's simulator listens on.
    c.parametros = parametrosTCP(QStringLiteral("127.0.0.1"), m_sim->portaTCP());
    return c;
}

bool TestFluxoDigitais::roda(FluxoDigitais &f, const std::function<bool()> &inicia)
{
    f.defineFabrica(
        [](const QString &, QObject *pai) -> MotorREP * { return new MotorV1(temposRapidosV1(), pai); });
    f.definePausaEnvio(5);
    // The spy is created before inicia runs, so a concluida emitted during the start is still
    // recorded.
    QSignalSpy fim(&f, &FluxoDigitais::concluida);
    if (!inicia())
        return false;
    // Waits at most 60 seconds for concluida.
    return fim.wait(60000) && !f.emAndamento();
}

ItemDigital TestFluxoDigitais::itemBanco(int id, int dedo, const QString &proximidade) const
{
    ItemDigital i;
    i.idcolaborador = id;
    i.dedo = dedo;
    i.chave = digitais::chaveDaProximidade(proximidade);
    return i;
}

ItemDigital TestFluxoDigitais::itemChave(const QString &chave) const
{
    ItemDigital i;
    i.chave = chave;
    return i;
}

QList<QByteArray> TestFluxoDigitais::comandosSemDados() const
{
    QList<QByteArray> r;
    for (const QByteArray &p : m_sim->pedidos())
        if (p.size() != 386)
            r << p.left(3);
    return r;
}

void TestFluxoDigitais::listaAgrupadaPorChave()
{
    m_amb.colaborador(QStringLiteral("Ana"), QStringLiteral("12"), QStringLiteral("012345678901"), kSerial);
    auto &t = m_sim->estado().templates;
    // Two entries under 00000012 and one under 00000345 should come back as two lines.
    t.adiciona(QStringLiteral("00000012"), bytesModelo(1));
    t.adiciona(QStringLiteral("00000012"), bytesModelo(2));
    t.adiciona(QStringLiteral("00000345"), bytesModelo(3));
    FluxoDigitais f(m_amb.db());
    QVERIFY(roda(f, [&] { return f.listar(coletor()); }));
    QVERIFY2(f.falha().isEmpty(), qPrintable(f.falha()));
    QCOMPARE(f.linhasEquipamento().size(), 2);
    QCOMPARE(f.linhasEquipamento().at(0).nome(), QStringLiteral("Ana"));
    QCOMPARE(f.linhasEquipamento().at(0).quantidade, 2);
    QCOMPARE(f.linhasEquipamento().at(1).nome(), QStringLiteral("NÃO CADASTRADO"));
    QCOMPARE(f.linhasEquipamento().at(1).quantidade, 1);
    // entradasEquipamento counts raw device entries (3), while the lines group them by key (2).
    QCOMPARE(f.entradasEquipamento(), 3);
    // Listing needs only TCM and GID.
    QCOMPARE(m_sim->comandos(), (QList<QByteArray>{"TCM", "GID"}));
}

void TestFluxoDigitais::enviaTresDeUmColaborador()
{
    const int ana = m_amb.colaborador(QStringLiteral("Ana"), QStringLiteral("12"),
                                      QStringLiteral("012345678901"), kSerial);
    for (int d = 1; d <= 3; ++d)
        m_amb.digital(ana, d, modeloHex(10 + d));
    // Two old templates of the same key on the device are replaced.
    m_sim->estado().templates.adiciona(QStringLiteral("00000012"), bytesModelo(90));
    m_sim->estado().templates.adiciona(QStringLiteral("00000012"), bytesModelo(91));
    FluxoDigitais f(m_amb.db());
    QVERIFY(roda(f, [&] {
        return f.enviar(coletor(),
                        {itemBanco(ana, 1, "12"), itemBanco(ana, 2, "12"), itemBanco(ana, 3, "12")});
    }));
    QVERIFY2(f.falha().isEmpty(), qPrintable(f.falha()));
    for (const ItemDigital &i : f.itens()) {
        QCOMPARE(i.situacao, QStringLiteral("OK"));
        QCOMPARE(i.icone, IconeDigital::Feito);
    }
    QVERIFY(f.sucesso());
    // Counted and erased once, then three sends; the status only at the start.
    QCOMPARE(comandosSemDados(), (QList<QByteArray>{"TCM", "VID", "XTL", "WTL", "WTL", "WTL"}));
    // The key now holds exactly the three seeds sent, in finger order; the two old ones are gone.
    QCOMPARE(m_sim->estado().templates.porMatricula.value(QStringLiteral("00000012")),
             (QList<QByteArray>{bytesModelo(11), bytesModelo(12), bytesModelo(13)}));
}

void TestFluxoDigitais::apagaRecusadoDaAviso()
{
    const int ana = m_amb.colaborador(QStringLiteral("Ana"), QStringLiteral("12"),
                                      QStringLiteral("012345678901"), kSerial);
    m_amb.digital(ana, 1, modeloHex(1));
    m_sim->estado().templates.adiciona(QStringLiteral("00000012"), bytesModelo(90));
    // The simulator refuses the erase, so the old template survives alongside the new one.
    m_sim->defeitos().templates.recusaApagar = true;
    FluxoDigitais f(m_amb.db());
    QVERIFY(roda(f, [&] { return f.enviar(coletor(), {itemBanco(ana, 1, "12")}); }));
    // Sent, but the old template is still there: a warning, not "OK".
    QCOMPARE(f.itens().first().icone, IconeDigital::Aviso);
    QVERIFY2(f.itens().first().situacao.contains(QStringLiteral("Erro ao apagar templates da matrícula")),
             qPrintable(f.itens().first().situacao));
    QVERIFY(!f.sucesso());
    // Two templates: the old one that could not be erased and the one just sent.
    QCOMPARE(m_sim->estado().templates.quantidade(QStringLiteral("00000012")), 2);
}

void TestFluxoDigitais::semCartaoEChaveRepetidaNaoVao()
{
    const int sem =
        m_amb.colaborador(QStringLiteral("Sem cartão"), QString(), QStringLiteral("012345678901"), kSerial);
    const int bia = m_amb.colaborador(QStringLiteral("Bia"), QStringLiteral("345"),
                                      QStringLiteral("012345678902"), kSerial);
    m_amb.colaborador(QStringLiteral("Cau"), QStringLiteral("0345"), QStringLiteral("012345678903"), kSerial);
    const int ruim = m_amb.colaborador(QStringLiteral("Dedé"), QStringLiteral("77"),
                                       QStringLiteral("012345678904"), kSerial);
    m_amb.digital(sem, 1, modeloHex(1));
    m_amb.digital(bia, 1, modeloHex(2));
    m_amb.digital(ruim, 1, QStringLiteral("nao e hexadecimal"));
    FluxoDigitais f(m_amb.db());
    QVERIFY(roda(f, [&] {
        return f.enviar(coletor(),
                        {itemBanco(sem, 1, ""), itemBanco(bia, 1, "345"), itemBanco(ruim, 1, "77")});
    }));
    QCOMPARE(f.itens().at(0).icone, IconeDigital::Falhou);
    QCOMPARE(f.itens().at(0).situacao, digitais::textoSemChave());
    QCOMPARE(f.itens().at(1).icone, IconeDigital::Falhou);
    QVERIFY(f.itens().at(1).situacao.contains(QLatin1String("Bia, Cau")));
    QCOMPARE(f.itens().at(2).icone, IconeDigital::Falhou);
    QVERIFY(f.itens().at(2).situacao.startsWith(QStringLiteral("Digital inválida")));
    // Nothing could go: the device was not contacted.
    QCOMPARE(m_sim->despertares(), 0);
}

void TestFluxoDigitais::recebeSoParaQuemExiste()
{
    const int ana = m_amb.colaborador(QStringLiteral("Ana"), QStringLiteral("12"),
                                      QStringLiteral("012345678901"), kSerial);
    m_amb.digital(ana, 1, modeloHex(1));
    m_amb.digital(ana, 2, modeloHex(2));
    m_amb.digital(ana, 4, modeloHex(4));
    auto &t = m_sim->estado().templates;
    // Seed 2 equals Ana's finger 2, so it counts as already existing. Seed 50 goes to the lowest
    // free finger, 3.
    t.adiciona(QStringLiteral("00000012"), bytesModelo(2)); // already stored
    t.adiciona(QStringLiteral("00000012"), bytesModelo(50));
    t.adiciona(QStringLiteral("00009999"), bytesModelo(60));
    FluxoDigitais f(m_amb.db());
    QVERIFY(roda(f, [&] { return f.receber(coletor(), {itemChave("00009999"), itemChave("00000012")}); }));
    // 00009999 has no employee, so nothing is stored for it.
    QCOMPARE(f.itens().at(0).icone, IconeDigital::NaoCadastrado);
    QVERIFY(f.itens().at(0).situacao.startsWith(QLatin1String("Nada gravado")));
    QCOMPARE(f.itens().at(1).icone, IconeDigital::Feito);
    QVERIFY2(f.itens().at(1).situacao.contains(QStringLiteral("1 gravada(s), 1 já existente(s)")),
             qPrintable(f.itens().at(1).situacao));
    QCOMPARE(m_amb.dedos(ana), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(digitais::digitalDoColaborador(m_amb.db(), ana, 3), modeloHex(50));
    QCOMPARE(m_amb.totalDigitais(), 4);
    // Only the key with an employee went to the device.
    QCOMPARE(comandosSemDados(), (QList<QByteArray>{"TCM", "BRD"}));
}

void TestFluxoDigitais::excluiPorChave()
{
    auto &t = m_sim->estado().templates;
    t.adiciona(QStringLiteral("00000012"), bytesModelo(1));
    t.adiciona(QStringLiteral("00000345"), bytesModelo(2));
    FluxoDigitais f(m_amb.db());
    // 00000777 is not on the device, yet the run still ends in success.
    QVERIFY(roda(f, [&] { return f.excluir(coletor(), {itemChave("00000012"), itemChave("00000777")}); }));
    QVERIFY(f.sucesso());
    QCOMPARE(t.total(), 1);
    // The same simulator and flow object are reused with erases now refused.
    m_sim->defeitos().templates.recusaApagar = true;
    QVERIFY(roda(f, [&] { return f.excluir(coletor(), {itemChave("00000345")}); }));
    QCOMPARE(f.itens().first().icone, IconeDigital::Falhou);
    // A refused erase fails the item outright.
    QCOMPARE(f.itens().first().situacao, QStringLiteral("Erro ao apagar templates da matrícula"));
}

void TestFluxoDigitais::outroRepNaLinhaNadaFeito()
{
    // The device answers with a serial other than the collector's code. The flow stops after TCM
    // and names the serial it found.
    m_sim->estado().serial = QStringLiteral("00004000000000999");
    m_sim->estado().templates.adiciona(QStringLiteral("00000012"), bytesModelo(1));
    FluxoDigitais f(m_amb.db());
    QVERIFY(roda(f, [&] { return f.excluir(coletor(), {itemChave("00000012")}); }));
    QVERIFY(f.falha().contains(QLatin1String("00004000000000999")));
    QCOMPARE(m_sim->comandos(), QList<QByteArray>{"TCM"});
    QCOMPARE(m_sim->estado().templates.total(), 1);
}

void TestFluxoDigitais::listaSemRepNaLinha()
{
    // Nothing listens on the REP's port any more.
    const ColetorREP c = coletor();
    // The collector is built first so it holds the old port, which now has no listener.
    m_sim.reset();
    FluxoDigitais f(m_amb.db());
    QVERIFY(roda(f, [&] { return f.listar(c); }));
    QCOMPARE(f.falha(),
             QStringLiteral("Falha ao receber digitais: Não foi possível abrir a porta de comunicação"));
    QVERIFY(f.linhasEquipamento().isEmpty());
    QVERIFY(!f.sucesso());
}

void TestFluxoDigitais::rep2Recusado()
{
    FluxoDigitais f(m_amb.db());
    // A REP2 collector is refused before anything starts, so excluir returns false, roda is not
    // used and the device is never woken.
    QVERIFY(!f.excluir(coletor(QStringLiteral("REP2")), {itemChave("00000012")}));
    QVERIFY(f.falha().contains(QStringLiteral("primeira geração")));
    QCOMPARE(m_sim->despertares(), 0);
}

QTEST_GUILESS_MAIN(TestFluxoDigitais)
#include "test_fluxodigitais.moc"
