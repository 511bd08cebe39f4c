// The database side of the fingerprint transfer on the real test server:
// device keys, the roster's templates, grouping of the owner list, storing.

#include "ambiente.h"
#include "operations/digitaisbanco.h"

#include <QTest>

using namespace kelvo;
using namespace kelvo::digitais;
using namespace kelvo::teste;

// Calls the database functions of the fingerprint transfer directly, with no device involved.
class TestDigitaisBanco : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void chave_data();
    void chave();
    void colaboradoresPelaChave();
    void digitaisDoRoteiro();
    void listaAgrupada();
    void gravacao_data();
    void gravacao();
    void gravacaoSemColaborador();

private:
    AmbienteDigitais m_amb;
};

void TestDigitaisBanco::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    QString erro;
    QVERIFY2(m_amb.prepara(&erro), qPrintable(erro));
}

void TestDigitaisBanco::cleanupTestCase()
{
    m_amb.encerra();
}

void TestDigitaisBanco::init()
{
    // Each case starts from empty tables, so ids and counts from one case do not leak into the
    // next.
    m_amb.limpa();
}

void TestDigitaisBanco::chave_data()
{
    QTest::addColumn<QString>("proximidade");
    QTest::addColumn<QString>("chave");
    // Rows show the rule: digits are left-padded with zeros to eight places and surrounding spaces
    // are ignored. Empty, null or non-digit text gives no key.
    QTest::newRow("12") << "12"
                        << "00000012";
    QTest::newRow("8 dígitos") << "12345678"
                               << "12345678";
    QTest::newRow("espaços") << " 345 "
                             << "00000345";
    QTest::newRow("vazia: sem chave") << ""
                                      << "";
    QTest::newRow("nula: sem chave") << QString() << "";
    QTest::newRow("letras: sem chave") << "12A"
                                       << "";
}

void TestDigitaisBanco::chave()
{
    QFETCH(QString, proximidade);
    QFETCH(QString, chave);
    QCOMPARE(chaveDaProximidade(proximidade), chave);
}

void TestDigitaisBanco::colaboradoresPelaChave()
{
    // Two employees have no card (one null, one empty). Bia "00000345" and Cau "0345" both map to
    // the key 00000345.
    const int ana =
        m_amb.colaborador(QStringLiteral("Ana"), QStringLiteral("12"), QStringLiteral("012345678901"));
    m_amb.colaborador(QStringLiteral("Sem cartão"), QString(), QStringLiteral("012345678902"));
    m_amb.colaborador(QStringLiteral("Cartão vazio"), QStringLiteral(""), QStringLiteral("012345678903"));
    const int bia =
        m_amb.colaborador(QStringLiteral("Bia"), QStringLiteral("00000345"), QStringLiteral("012345678904"));
    const int cau =
        m_amb.colaborador(QStringLiteral("Cau"), QStringLiteral("0345"), QStringLiteral("012345678905"));
    QList<ColaboradorChave> c;
    QVERIFY(colaboradoresDaChave(m_amb.db(), QStringLiteral("00000012"), &c));
    QCOMPARE(c.size(), 1);
    QCOMPARE(c.first().idcolaborador, ana);
    QCOMPARE(c.first().nome, QStringLiteral("Ana"));
    // Employees without a card are not the key 00000000.
    QVERIFY(colaboradoresDaChave(m_amb.db(), QStringLiteral("00000000"), &c));
    QVERIFY(c.isEmpty());
    // Two employees whose numbers give the same key.
    QVERIFY(colaboradoresDaChave(m_amb.db(), QStringLiteral("00000345"), &c));
    QCOMPARE(c.size(), 2);
    // Expected in insertion order, Bia before Cau; the ambiguity text names both.
    QCOMPARE(c.at(0).idcolaborador, bia);
    QCOMPARE(c.at(1).idcolaborador, cau);
    QVERIFY(textoChaveAmbigua(QStringLiteral("00000345"), c).contains(QLatin1String("Bia, Cau")));
    // A typed key that looks like SQL is only a value.
    QVERIFY(colaboradoresDaChave(m_amb.db(), QStringLiteral("1' or '1"), &c));
    QVERIFY(c.isEmpty());
    // digitaisDaChave counts the templates of every employee holding the key: Ana has 2, Bia has
    // 1, and a key without an employee has 0.
    m_amb.digital(ana, 1, modeloHex(1));
    m_amb.digital(ana, 2, modeloHex(2));
    m_amb.digital(bia, 1, modeloHex(3));
    QCOMPARE(digitaisDaChave(m_amb.db(), QStringLiteral("00000012")), 2);
    QCOMPARE(digitaisDaChave(m_amb.db(), QStringLiteral("00000345")), 1);
    QCOMPARE(digitaisDaChave(m_amb.db(), QStringLiteral("00000099")), 0);
}

void TestDigitaisBanco::digitaisDoRoteiro()
{
    const QString rep = QStringLiteral("00004000000000101");
    const int ana =
        m_amb.colaborador(QStringLiteral("Ana"), QStringLiteral("12"), QStringLiteral("012345678901"), rep);
    const int fora = m_amb.colaborador(QStringLiteral("Fora"), QStringLiteral("13"),
                                       QStringLiteral("012345678902"), QStringLiteral("outro"));
    // Finger 2 is inserted before finger 1, so the checks below prove the result is ordered by
    // finger, not by insertion.
    m_amb.digital(ana, 2, modeloHex(2));
    m_amb.digital(ana, 1, modeloHex(1));
    // Fora is on another REP's roster, so its template must not appear, which leaves exactly 2
    // rows.
    m_amb.digital(fora, 1, modeloHex(3));
    QList<DigitalBanco> d;
    QVERIFY(digitaisDoColetor(m_amb.db(), rep, &d));
    QCOMPARE(d.size(), 2);
    QCOMPARE(d.at(0).nome, QStringLiteral("Ana"));
    QCOMPARE(d.at(0).dedo, 1);
    QCOMPARE(d.at(1).dedo, 2);
    // The key is derived from Ana's proximidade "12".
    QCOMPARE(d.at(0).chave(), QStringLiteral("00000012"));
    QCOMPARE(d.at(1).digital, modeloHex(2));
}

void TestDigitaisBanco::listaAgrupada()
{
    const int ana =
        m_amb.colaborador(QStringLiteral("Ana"), QStringLiteral("12"), QStringLiteral("012345678901"));
    QList<LinhaEquipamento> l =
        agrupaLista({QStringLiteral("00000012"), QStringLiteral("00000012"), QStringLiteral("00000345")});
    // Names come from the database. The key without an employee keeps the NÃO CADASTRADO label and
    // is not cadastrado().
    QVERIFY(identificaLinhas(m_amb.db(), &l));
    QCOMPARE(l.size(), 2);
    QCOMPARE(l.at(0).chave, QStringLiteral("00000012"));
    QCOMPARE(l.at(0).quantidade, 2);
    QCOMPARE(l.at(0).nome(), QStringLiteral("Ana"));
    QCOMPARE(l.at(0).colaboradores.first().idcolaborador, ana);
    QCOMPARE(l.at(1).quantidade, 1);
    QCOMPARE(l.at(1).nome(), QStringLiteral("NÃO CADASTRADO"));
    QVERIFY(!l.at(1).cadastrado());
}

void TestDigitaisBanco::gravacao_data()
{
    QTest::addColumn<QList<int>>("existentes");
    QTest::addColumn<QList<int>>("recebidas"); // seeds; a seed of an existing finger repeats it
    QTest::addColumn<QList<int>>("dedosDepois");
    QTest::addColumn<int>("gravadas");
    QTest::addColumn<int>("repetidas");
    QTest::addColumn<int>("semDedo");
    // A new template takes the lowest free finger: an empty set gives 1, {1,2,4} gives 3, and two
    // new ones give 3 and 5. A template equal to a stored one counts as repetida, and so does a
    // duplicate within the same reply. With all ten fingers taken it counts as semDedo.
    QTest::newRow("nenhum dedo: 1") << QList<int>{} << QList<int>{50} << QList<int>{1} << 1 << 0 << 0;
    QTest::newRow("1, 2 e 4: 3") << QList<int>{1, 2, 4} << QList<int>{50} << QList<int>{1, 2, 3, 4} << 1 << 0
                                 << 0;
    QTest::newRow("duas: 3 e 5") << QList<int>{1, 2, 4} << QList<int>{50, 51} << QList<int>{1, 2, 3, 4, 5}
                                 << 2 << 0 << 0;
    QTest::newRow("idêntica não se repete")
        << QList<int>{1, 2} << QList<int>{2} << QList<int>{1, 2} << 0 << 1 << 0;
    QTest::newRow("duas iguais na resposta")
        << QList<int>{} << QList<int>{60, 60} << QList<int>{1} << 1 << 1 << 0;
    QTest::newRow("dez dedos") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << QList<int>{50}
                               << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 0 << 0 << 1;
}

void TestDigitaisBanco::gravacao()
{
    QFETCH(QList<int>, existentes);
    QFETCH(QList<int>, recebidas);
    QFETCH(QList<int>, dedosDepois);
    QFETCH(int, gravadas);
    QFETCH(int, repetidas);
    QFETCH(int, semDedo);
    const int id =
        m_amb.colaborador(QStringLiteral("Ana"), QStringLiteral("12"), QStringLiteral("012345678901"));
    for (int d : existentes)
        m_amb.digital(id, d, modeloHex(d));
    QStringList hex;
    for (int s : recebidas)
        hex << modeloHex(s);
    const ResultadoGravacao r = gravaDigitaisRecebidas(m_amb.db(), id, hex);
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(r.gravadas, gravadas);
    QCOMPARE(r.repetidas, repetidas);
    QCOMPARE(r.semDedo, semDedo);
    QCOMPARE(m_amb.dedos(id), dedosDepois);
    // Only the rows starting from {1,2,4} check that finger 3 got seed 50's template.
    if (gravadas > 0 && existentes == QList<int>{1, 2, 4})
        QCOMPARE(digitalDoColaborador(m_amb.db(), id, 3), modeloHex(50));
}

void TestDigitaisBanco::gravacaoSemColaborador()
{
    // Id 0 is no employee: the call still reports ok but stores nothing.
    const ResultadoGravacao r = gravaDigitaisRecebidas(m_amb.db(), 0, {modeloHex(1)});
    QVERIFY(r.ok);
    QCOMPARE(r.gravadas, 0);
    QCOMPARE(m_amb.totalDigitais(), 0);
}

QTEST_GUILESS_MAIN(TestDigitaisBanco)
#include "test_digitaisbanco.moc"
