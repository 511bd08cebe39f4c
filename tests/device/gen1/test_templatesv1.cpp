// The five fingerprint-template operations of the first-generation engine
// against the simulated device, on loopback TCP and on a pseudo-terminal.

#include "data/sistema.h"
#include "device/common/retorno.h"
#include "device/gen1/motorv1.h"
#include "linhav1.h"
#include "simulador1.h"
#include "temposteste.h"
#include "testsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace kelvo;
using namespace kelvo::sim;

namespace {
// Builds a 384-byte template whose byte i is (7i + 31·semente) modulo 256. Because 7 is odd, any
// 256 consecutive bytes take every value. Seeds shift the pattern: seed 0 starts with 0 and seed 1
// with 31.
QByteArray modelo(int semente)
{
    QByteArray b(384, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char((i * 7 + semente * 31) & 0xFF);
    return b;
}
// Gives uppercase hex, 768 characters for a template: the form EnviaBiometria takes and
// templatesRecebidos returns.
QString hexDe(const QByteArray &b)
{
    return QString::fromLatin1(b.toHex().toUpper());
}
} // namespace

// The _data slots that call colunas() supply the linha column that prepara takes. That runs each
// test over the links these rows name: loopback TCP and a pseudo-terminal.
class TestTemplatesV1 : public QObject, private teste::LinhaV1
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void lista_data() { colunas(); }
    void lista();
    void listaVazia_data() { colunas(); }
    void listaVazia();
    void contagem_data() { colunas(); }
    void contagem();
    void apaga_data() { colunas(); }
    void apaga();
    void envia_data() { colunas(); }
    void envia();
    void enviaRecusas_data();
    void enviaRecusas();
    void entradaRuimNadaEnviado_data();
    void entradaRuimNadaEnviado();
    void recebe_data();
    void recebe();
    void recebeEmLotes_data();
    void recebeEmLotes();
    void respostasRuins_data();
    void respostasRuins();
    void ocupadoEMarcadores();

private:
    // Starts from the fast test timings and sets quietoBiometria, the quiet interval that ends a
    // template reply, to 150. recebeEmLotes raises it to 400.
    TemporizacaoV1 tempos() const
    {
        TemporizacaoV1 t = teste::temposRapidosV1();
        t.quietoBiometria = 150;
        return t;
    }
};

// Runs before every row, so each row meets a fresh simulator and link.
void TestTemplatesV1::init()
{
    inicia();
}

void TestTemplatesV1::cleanup()
{
    encerra();
}

void TestTemplatesV1::lista()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    auto &t = m_sim->estado().templates;
    // Two templates share one matrícula; the list has one entry per template, so "00000012"
    // appears twice.
    t.adiciona(QStringLiteral("00000012"), modelo(1));
    t.adiciona(QStringLiteral("00000012"), modelo(2));
    t.adiciona(QStringLiteral("00000345"), modelo(3));
    MotorV1 m(tempos());
    // The call only starts the conversation; its result is read after executa runs it to the end.
    QVERIFY(m.ListaTemplates(p));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Digitais recebidas com sucesso"));
    QCOMPARE(m.listaTemplates(), (QStringList{"00000012", "00000012", "00000345"}));
    QCOMPARE(m_sim->pedidos(), QList<QByteArray>{"GID"});
}

void TestTemplatesV1::listaVazia()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    MotorV1 m(tempos());
    QVERIFY(m.ListaTemplates(p));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Digitais recebidas com sucesso"));
    QVERIFY(m.listaTemplates().isEmpty());
}

void TestTemplatesV1::contagem()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    for (int i = 0; i < 3; ++i)
        m_sim->estado().templates.adiciona(QStringLiteral("00001234"), modelo(i));
    MotorV1 m(tempos());
    // "1234" is padded to eight digits in the VID request.
    QVERIFY(m.RecebeNumTemplates(p, QStringLiteral("1234")));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Número de templates: 3"));
    QCOMPARE(m.numeroTemplates(), 3);
    QCOMPARE(m_sim->pedidos(), QList<QByteArray>{QByteArray("VID") + QByteArray::fromHex("00001234")});
    // Another matrícula: none.
    QVERIFY(m.RecebeNumTemplates(p, QStringLiteral("99")));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Número de templates: 0"));
}

void TestTemplatesV1::apaga()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    m_sim->estado().templates.adiciona(QStringLiteral("00001234"), modelo(1));
    m_sim->estado().templates.adiciona(QStringLiteral("00000345"), modelo(2));
    MotorV1 m(tempos());
    QVERIFY(m.ApagaTemplates(p, QStringLiteral("1234")));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Templates da matrícula apagadas!"));
    // Only the templates of 00001234 are gone: two before, one after.
    QCOMPARE(m_sim->estado().templates.total(), 1);
    QCOMPARE(m_sim->pedidos().last(), QByteArray("XTL") + QByteArray::fromHex("00001234"));
    // With recusaApagar set, the simulator refuses and nothing is removed.
    m_sim->defeitos().templates.recusaApagar = true;
    QVERIFY(m.ApagaTemplates(p, QStringLiteral("345")));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("26;Erro ao apagar templates da matrícula."));
    // MensagemRetorno is the text without the code and the final period.
    QCOMPARE(MensagemRetorno(), QStringLiteral("Erro ao apagar templates da matrícula"));
    QCOMPARE(m_sim->estado().templates.total(), 1);
}

void TestTemplatesV1::envia()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    // DEBUG makes the engine write log.txt, which is read at the end.
    ArquivoConfig().escreveBooleano(QStringLiteral("CONFIG"), QStringLiteral("DEBUG"), true);
    // A template starting with "#" (the wake-up byte) and with every byte value.
    QByteArray b = modelo(5);
    b[0] = '#';
    MotorV1 m(tempos());
    QVERIFY(m.EnviaBiometria(p, QStringLiteral("1234"), 3, hexDe(b)));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Biometria enviada com sucesso!"));
    QCOMPARE(m_sim->estado().templates.porMatricula.value(QStringLiteral("00001234")), QList<QByteArray>{b});
    // The only wake-up is for the WTL request. It is also why a leading '#' in the data must reach
    // the device intact.
    QCOMPARE(m_sim->despertares(), 1); // the data goes without a wake-up
    QCOMPARE(m_sim->pedidos().first(), QByteArray("WTL") + QByteArray::fromHex("00001234"));
    // The data frame is 384 bytes plus the two hex checksum characters.
    QCOMPARE(m_sim->pedidos().at(1).size(), 386);
    QFile f(m_pasta->arquivo(QStringLiteral("log.txt")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    // ComandoREP 25 must be logged before ComandoREP 21.
    QVERIFY(log.indexOf(QLatin1String("ComandoREP 25")) < log.indexOf(QLatin1String("ComandoREP 21")));
}

void TestTemplatesV1::enviaRecusas_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("retorno");
    QTest::newRow("memória cheia") << "capacidade"
                                   << "24;Memória de templates cheia - não foi possível enviar";
    QTest::newRow("dez dedos") << "dez"
                               << "25;Limite de dedos esgotado para essa matrícula";
    QTest::newRow("recusa BF") << "BF"
                               << "24;Memória de templates cheia - não foi possível enviar";
    QTest::newRow("recusa FL") << "FL"
                               << "25;Limite de dedos esgotado para essa matrícula";
}

// The device refuses in four ways. The simulator may be at capacity or already hold ten templates
// for 00001234, or it may be forced to answer "!BF" or "!FL". In each case the total is unchanged.
void TestTemplatesV1::enviaRecusas()
{
    QFETCH(QString, caso);
    QFETCH(QString, retorno);
    const auto p = prepara(QStringLiteral("tcp"));
    auto &t = m_sim->estado().templates;
    if (caso == QLatin1String("capacidade")) {
        t.capacidade = 1;
        t.adiciona(QStringLiteral("00000001"), modelo(1));
    } else if (caso == QLatin1String("dez")) {
        for (int i = 0; i < 10; ++i)
            t.adiciona(QStringLiteral("00001234"), modelo(i));
    } else {
        // recusaEnvio holds the literal reply, such as "!BF".
        m_sim->defeitos().templates.recusaEnvio = "!" + caso.toLatin1();
    }
    const int antes = t.total();
    MotorV1 m(tempos());
    QVERIFY(m.EnviaBiometria(p, QStringLiteral("1234"), 1, hexDe(modelo(42))));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, retorno);
    QCOMPARE(t.total(), antes);
}

void TestTemplatesV1::entradaRuimNadaEnviado_data()
{
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<QString>("matricula");
    QTest::addColumn<QString>("digital");
    QTest::addColumn<QString>("inicioRetorno");
    const QString boa = hexDe(modelo(1));
    QTest::newRow("contagem, 9 dígitos") << "contagem"
                                         << "123456789"
                                         << ""
                                         << "4;Tamanho inválido para o campo matrícula";
    QTest::newRow("apaga, letras") << "apaga"
                                   << "12A4"
                                   << ""
                                   << "4;Tamanho inválido para o campo matrícula";
    QTest::newRow("recebe, 9 dígitos") << "recebe"
                                       << "123456789"
                                       << ""
                                       << "4;Tamanho inválido para o campo matrícula";
    QTest::newRow("envia, 9 dígitos") << "envia"
                                      << "123456789" << boa << "4;Tamanho inválido para o campo matrícula";
    // Swapping the first character for Z keeps 768 characters but breaks the hex.
    QTest::newRow("envia, não hexadecimal")
        << "envia"
        << "12" << QString(boa).replace(0, 1, QLatin1Char('Z')) << "34;Digital inválida no banco";
    QTest::newRow("envia, curta") << "envia"
                                  << "12" << boa.left(766) << "34;Digital inválida no banco";
}

// Bad input is refused before the device is touched. The call is still accepted and the code
// arrives in RetornoComunicacao, but the simulator sees no wake-up.
void TestTemplatesV1::entradaRuimNadaEnviado()
{
    QFETCH(QString, operacao);
    QFETCH(QString, matricula);
    QFETCH(QString, digital);
    QFETCH(QString, inicioRetorno);
    const auto p = prepara(QStringLiteral("tcp"));
    MotorV1 m(tempos());
    if (operacao == QLatin1String("contagem"))
        QVERIFY(m.RecebeNumTemplates(p, matricula));
    else if (operacao == QLatin1String("apaga"))
        QVERIFY(m.ApagaTemplates(p, matricula));
    else if (operacao == QLatin1String("recebe"))
        QVERIFY(m.RecebeBiometria(p, matricula));
    else
        QVERIFY(m.EnviaBiometria(p, matricula, 1, digital));
    QVERIFY(executa(m));
    QVERIFY2(RetornoComunicacao.startsWith(inicioRetorno), qPrintable(RetornoComunicacao));
    QCOMPARE(m_sim->despertares(), 0);
}

void TestTemplatesV1::recebe_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<int>("quantidade");
    // Zero templates is a 2-byte reply, two is 770 bytes, and ten is the most a matrícula holds.
    for (const char *l : {"tcp", "pty"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, nenhuma (2 bytes)").arg(QLatin1String(l)))) << l << 0;
        QTest::newRow(qPrintable(QStringLiteral("%1, duas (770 bytes)").arg(QLatin1String(l)))) << l << 2;
        QTest::newRow(qPrintable(QStringLiteral("%1, dez").arg(QLatin1String(l)))) << l << 10;
    }
}

void TestTemplatesV1::recebe()
{
    QFETCH(QString, linha);
    QFETCH(int, quantidade);
    const auto p = prepara(linha);
    // A template under 00000001 (seed 99) is added so the reply must hold only those of 1234, in
    // the order they were added.
    QStringList esperadas;
    for (int i = 0; i < quantidade; ++i) {
        m_sim->estado().templates.adiciona(QStringLiteral("00001234"), modelo(i));
        esperadas << hexDe(modelo(i));
    }
    m_sim->estado().templates.adiciona(QStringLiteral("00000001"), modelo(99));
    MotorV1 m(tempos());
    QVERIFY(m.RecebeBiometria(p, QStringLiteral("1234")));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Biometria recebida com sucesso!"));
    QCOMPARE(m.templatesRecebidos(), esperadas);
    QCOMPARE(m_sim->pedidos(), QList<QByteArray>{QByteArray("BRD") + QByteArray::fromHex("00001234")});
}

void TestTemplatesV1::recebeEmLotes_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<int>("pausaMs");
    QTest::addColumn<int>("recebidas");
    // Three templates (1154 bytes) in a first batch of 386 (2 past 384) and the rest.
    for (const char *l : {"tcp", "pty"}) {
        // The rest comes within the quiet interval: the reply is whole.
        QTest::newRow(qPrintable(QStringLiteral("%1, resto dentro do intervalo").arg(QLatin1String(l))))
            << l << 20 << 3;
        // The rest comes after it: the reply was judged whole at the first batch.
        QTest::newRow(qPrintable(QStringLiteral("%1, resto depois do intervalo").arg(QLatin1String(l))))
            << l << 1500 << 1;
    }
}

void TestTemplatesV1::recebeEmLotes()
{
    QFETCH(QString, linha);
    QFETCH(int, pausaMs);
    QFETCH(int, recebidas);
    const auto p = prepara(linha);
    // Three templates make a 1154-byte reply, 3×384+2.
    for (int i = 0; i < 3; ++i)
        m_sim->estado().templates.adiciona(QStringLiteral("00001234"), modelo(i));
    // The simulator sends the first 386 bytes, pauses pausaMs, then sends the rest. The first
    // batch already looks complete (384+2), so only the quiet interval of 400 decides whether the
    // engine waits.
    m_sim->defeitos().lotes = {386};
    m_sim->defeitos().pausaLotesMs = pausaMs;
    TemporizacaoV1 t = tempos();
    t.quietoBiometria = 400;
    MotorV1 m(t);
    QVERIFY(m.RecebeBiometria(p, QStringLiteral("1234")));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Biometria recebida com sucesso!"));
    QCOMPARE(m.templatesRecebidos().size(), recebidas);
    // Either way the first template is whole and in first place.
    QCOMPARE(m.templatesRecebidos().first(), hexDe(modelo(0)));
}

void TestTemplatesV1::respostasRuins_data()
{
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<QByteArray>("lixo");
    QTest::addColumn<QString>("retorno"); // start of the result; empty: no verdict
    // A million 0x11 bytes with no LF drive the list reader to its bound, giving code 33.
    QTest::newRow("lista sem fim") << "lista" << QByteArray(1000000, '\x11')
                                   << "33;A lista de digitais do equipamento não terminou";
    // Hex C8 is 200, above 99, so no valid digits: code 27.
    QTest::newRow("contagem sem dígitos")
        << "contagem" << QByteArray::fromHex("C8C8C8C80000") << "27;Número de templates inválido";
    QTest::newRow("recebe 1000000 bytes")
        << "recebe" << QByteArray(1000000, '\x22') << "33;O equipamento enviou mais que dez digitais";
    // An unknown answer to delete gives no verdict, so the result stays empty.
    QTest::newRow("apaga, resposta desconhecida") << "apaga" << QByteArray("!ZZ") << "";
}

void TestTemplatesV1::respostasRuins()
{
    QFETCH(QString, operacao);
    QFETCH(QByteArray, lixo);
    QFETCH(QString, retorno);
    const auto p = prepara(QStringLiteral("tcp"));
    m_sim->defeitos().lixo = lixo;
    TemporizacaoV1 t = tempos();
    // tmTimeout is cut to 100 to keep the wait short in rows where no verdict comes.
    t.tmTimeout = 100;
    MotorV1 m(t);
    if (operacao == QLatin1String("lista"))
        QVERIFY(m.ListaTemplates(p));
    else if (operacao == QLatin1String("contagem"))
        QVERIFY(m.RecebeNumTemplates(p, QStringLiteral("1")));
    else if (operacao == QLatin1String("apaga"))
        QVERIFY(m.ApagaTemplates(p, QStringLiteral("1")));
    else
        QVERIFY(m.RecebeBiometria(p, QStringLiteral("1")));
    QVERIFY(executa(m));
    if (retorno.isEmpty())
        QVERIFY(RetornoComunicacao.isEmpty());
    else
        QVERIFY2(RetornoComunicacao.startsWith(retorno), qPrintable(RetornoComunicacao));
    // A bad reply leaves no partial list and no templates behind.
    QVERIFY(m.listaTemplates().isEmpty());
    QVERIFY(m.templatesRecebidos().isEmpty());
}

void TestTemplatesV1::ocupadoEMarcadores()
{
    const auto p = prepara(QStringLiteral("tcp"));
    MotorV1 m(tempos());
    // While this conversation runs, the engine refuses to start any other, and both calls below
    // return false.
    QVERIFY(m.ListaTemplates(p));
    // The busy guard: no second conversation while one runs.
    QVERIFY(!m.RecebeNumTemplates(p, QStringLiteral("1")));
    QVERIFY(!m.EnviaBiometria(p, QStringLiteral("1"), 1, hexDe(modelo(1))));
    QVERIFY(executa(m));
    // After a finished conversation comandoRepeticao is 0.
    QCOMPARE(m.comandoRepeticao(), 0);
    QVERIFY(m.RecebeNumTemplates(p, QStringLiteral("1")));
    QCOMPARE(m.comandoRepeticao(), 0); // marked once the link is open
    QVERIFY(executa(m));
    // The simulator holds no templates, so the count is 0.
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Número de templates: 0"));
}

// This is a main with a non-GUI application running every slot of the class.
QTEST_GUILESS_MAIN(TestTemplatesV1)
#include "test_templatesv1.moc"
