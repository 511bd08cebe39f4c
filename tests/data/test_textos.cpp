/*
 * Tests the document-number validators, digit generators, padding, comparison, replacement, date
 * and CP1252 helpers against fixed tables and seeded random cases. Each check-digit rule is
 * recomputed here by the anonymous-namespace functions, and random bases are fed both to those and
 * to the library, so the two have to agree. Data-driven slots pair a `_data` method that builds
 * rows with a method that fetches one row per run and compares a single result.
 */
#include "data/cp1252.h"
#include "data/textos.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kelvo;

namespace {
// The published rules written the other way round (remainder first), so a
// slip in the shared modulus routine does not hide itself.
QString cpfIndependente(const QString &b)
{
    // Computes one CPF digit from weights that fall from pesoInicial by one per character. For
    // base 529982247 with weights 10 to 2 the sum is 295, and 2950 % 11 gives 2; the second pass
    // over 5299822472 with weights 11 to 2 gives 347, and 3470 % 11 gives 5, so the result is
    // "25".
    auto dig = [](const QString &s, int pesoInicial) {
        int soma = 0;
        for (int i = 0; i < s.size(); ++i)
            soma += (s[i].unicode() - '0') * (pesoInicial - i);
        // Multiplying by 10 before the modulus gives the remainder directly; a remainder of 10
        // cannot be a single digit, so it becomes 0.
        int r = (soma * 10) % 11;
        return r == 10 ? 0 : r;
    };
    const int d1 = dig(b, 10);
    // The second digit is computed over the base followed by the first digit, so it has to come
    // after d1.
    const int d2 = dig(b + QString::number(d1), 11);
    return QString::number(d1) + QString::number(d2);
}

QString cnpjIndependente(const QString &b)
{
    static const int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // Indexes p by position without a bound check, so s must hold at most 12 characters for p1 and
    // 13 for p2.
    auto dig = [](const QString &s, const int *p) {
        int soma = 0;
        for (int i = 0; i < s.size(); ++i)
            soma += (s[i].unicode() - '0') * p[i];
        const int r = soma % 11;
        // Remainders 0 and 1 give digit 0; any other remainder r gives 11 - r, which is always
        // between 2 and 9.
        return r < 2 ? 0 : 11 - r;
    };
    const int d1 = dig(b, p1);
    const int d2 = dig(b + QString::number(d1), p2);
    return QString::number(d1) + QString::number(d2);
}

// The alphanumeric rule as the Receita Federal publishes it: each character
// worth its ASCII code minus 48, remainder first.
QString cnpjAlfaIndependente(const QByteArray &b)
{
    static const int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    auto dig = [](const QByteArray &s, const int *p) {
        int soma = 0;
        for (int i = 0; i < s.size(); ++i)
            soma += (int(s[i]) - 48) * p[i];
        const int r = soma % 11;
        return r < 2 ? 0 : 11 - r;
    };
    const int d1 = dig(b, p1);
    // The first digit is appended as its ASCII text, so in the second pass it counts as its own
    // numeric value like any other digit.
    const int d2 = dig(b + QByteArray::number(d1), p2);
    return QString::number(d1) + QString::number(d2);
}

// Returns the single PIS check digit for the first ten characters of b; b must hold at least ten
// digits.
int pisIndependente(const QString &b)
{
    static const int p[] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int soma = 0;
    for (int i = 0; i < 10; ++i)
        soma += (b[i].unicode() - '0') * p[i];
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

QString digitos(QRandomGenerator &g, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar('0' + g.bounded(10));
    return s;
}
} // namespace

// Qt Test drives each private slot as a test, calling `x_data` first to fill the rows for slot x.
class TestTextos : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void documentos_data();
    void documentos();
    void geradosConferemComRegraPublicada();
    void cnpjAlfanumericoGerado();
    void extraiENumeroComZeros_data();
    void extraiENumeroComZeros();
    void iguaisSemZeros_data();
    void iguaisSemZeros();
    void substituiTexto();
    void completaTexto_data();
    void completaTexto();
    void versaoEData();
    void cp1252IdaEVolta();
};

void TestTextos::documentos_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::newRow("cpf valido") << "cpf"
                                << "52998224725" << true;
    QTest::newRow("cpf ultimo digito trocado") << "cpf"
                                               << "52998224726" << false;
    QTest::newRow("cpf curto") << "cpf"
                               << "5299822472" << false;
    QTest::newRow("cpf com pontuacao nao e limpo") << "cpf"
                                                   << "529.982.247-25" << false;
    QTest::newRow("cpf onze zeros") << "cpf"
                                    << "00000000000" << false;
    QTest::newRow("cpf onze noves") << "cpf"
                                    << "99999999999" << false;
    QTest::newRow("cnpj catorze zeros") << "cnpj"
                                        << "00000000000000" << false;
    QTest::newRow("cnpj catorze uns") << "cnpj"
                                      << "11111111111111" << false;
    QTest::newRow("cnpj alfanumerico") << "cnpj"
                                       << "12ABC34501DE35" << true;
    QTest::newRow("cnpj alfanumerico pontuado") << "cnpj"
                                                << "12.ABC.345/01DE-35" << true;
    QTest::newRow("cnpj alfanumerico minusculo") << "cnpj"
                                                 << "12abc34501de35" << true;
    QTest::newRow("cnpj alfanumerico digito trocado") << "cnpj"
                                                      << "12ABC34501DE36" << false;
    QTest::newRow("cnpj alfanumerico letra no digito") << "cnpj"
                                                       << "12ABC34501DE3A" << false;
    QTest::newRow("cnpj alfanumerico curto") << "cnpj"
                                             << "12ABC34501DE3" << false;
    QTest::newRow("cnpj alfanumerico longo") << "cnpj"
                                             << "12ABC34501DE350" << false;
    // The accented capital is a letter but lies outside A to Z, so it must be rejected even though
    // it sits where a letter is allowed.
    QTest::newRow("cnpj com letra fora de A-Z") << "cnpj" << QString::fromUtf8("12ÁBC34501DE35") << false;
    QTest::newRow("cnpj pontuado") << "cnpj"
                                   << "11.222.333/0001-81" << true;
    QTest::newRow("cnpj digito trocado") << "cnpj"
                                         << "11.222.333/0001-82" << false;
    QTest::newRow("cnpj curto") << "cnpj"
                                << "1122233300018" << false;
    QTest::newRow("pis valido") << "pis"
                                << "12056412545" << true;
    QTest::newRow("pis com zeros a esquerda (12)") << "pis"
                                                   << "012056412545" << false;
    QTest::newRow("pis digito trocado") << "pis"
                                        << "12056412546" << false;
    QTest::newRow("pis onze zeros") << "pis"
                                    << "00000000000" << false;
    QTest::newRow("pis doze zeros") << "pis"
                                    << "000000000000" << false;
    QTest::newRow("pis curto") << "pis"
                               << "1205641254" << false;
    QTest::newRow("pis vazio") << "pis"
                               << "" << false;
    QTest::newRow("pis pontuado") << "pis"
                                  << "120.56412.54-5" << true;
    // Too long even after the rows above accept punctuation and an extra digit; the expected
    // result is rejection.
    QTest::newRow("pis longo demais para 64 bits") << "pis"
                                                   << "1205641254599999999999" << false;
    QTest::newRow("pis com digitos extras") << "pis"
                                            << "120564125459" << true;
}

void TestTextos::documentos()
{
    QFETCH(QString, tipo);
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    // Any type other than "cpf" or "cnpj" goes to the PIS validator.
    const bool r = tipo == "cpf" ? ValidaCPF(texto) : tipo == "cnpj" ? ValidaCNPJ(texto) : ValidaPIS(texto);
    QCOMPARE(r, valido);
}

void TestTextos::geradosConferemComRegraPublicada()
{
    // A fixed seed makes every run draw the same bases, so a failure can be reproduced.
    QRandomGenerator g(20261211);
    for (int i = 0; i < 400; ++i) {
        const QString b9 = digitos(g, 9);
        QCOMPARE(DigitosCPF(b9), cpfIndependente(b9));
        QVERIFY(ValidaCPF(b9 + cpfIndependente(b9)));
        const QString b12 = digitos(g, 12);
        QCOMPARE(DigitosCNPJ(b12), cnpjIndependente(b12));
        QVERIFY(ValidaCNPJ(b12 + cnpjIndependente(b12)));
        QString errado = b12 + cnpjIndependente(b12);
        // Replaces the last CNPJ digit with the next digit modulo 10, so 9 becomes 0 and the digit
        // always changes.
        errado[13] = QChar('0' + (errado[13].unicode() - '0' + 1) % 10);
        QVERIFY(!ValidaCNPJ(errado));
        const QString b10 = digitos(g, 10);
        const QString pis = b10 + QString::number(pisIndependente(b10));
        // A base of ten zeros yields check digit 0, and that all-zero number is expected to be
        // invalid even though its digit is correct.
        QCOMPARE(ValidaPIS(pis), pis != "00000000000");
        QString pisErrado = pis;
        // Same single-digit bump on the PIS check digit, so the altered number always fails.
        pisErrado[10] = QChar('0' + (pis[10].unicode() - '0' + 1) % 10);
        QVERIFY(!ValidaPIS(pisErrado));
    }
}

void TestTextos::cnpjAlfanumericoGerado()
{
    QRandomGenerator g(20260701);
    // Twelve characters drawn from digits and capitals cover the alphanumeric CNPJ bases.
    const QByteArray alfabeto = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int i = 0; i < 2000; ++i) {
        QByteArray base;
        for (int k = 0; k < 12; ++k)
            base += alfabeto.at(g.bounded(alfabeto.size()));
        const QString cnpj = QString::fromLatin1(base) + cnpjAlfaIndependente(base);
        QVERIFY2(ValidaCNPJ(cnpj), qPrintable(cnpj));
        QString errado = cnpj;
        // Picks either check-digit position, 12 or 13.
        const int pos = 12 + g.bounded(2);
        // Adding 1 to 9 modulo 10 always changes the digit, so the altered CNPJ must fail.
        errado[pos] = QChar('0' + (errado[pos].unicode() - '0' + 1 + g.bounded(9)) % 10);
        QVERIFY2(!ValidaCNPJ(errado), qPrintable(errado));
    }
}

void TestTextos::extraiENumeroComZeros_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("largura");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("pontuado") << "11.222/3" << 10 << "0000112223";
    // A value longer than the width is returned whole, not truncated.
    QTest::newRow("nunca corta") << "1234567890123456" << 14 << "1234567890123456";
    // Empty input yields zeros only, as many as the width.
    QTest::newRow("vazio") << "" << 3 << "000";
    QTest::newRow("ja na largura") << "123" << 3 << "123";
}

void TestTextos::extraiENumeroComZeros()
{
    QFETCH(QString, texto);
    QFETCH(int, largura);
    QFETCH(QString, esperado);
    QCOMPARE(NumeroComZeros(texto, largura), esperado);
}

void TestTextos::iguaisSemZeros_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("iguais");
    QTest::newRow("zeros a esquerda") << "00012345678"
                                      << "12345678" << true;
    QTest::newRow("um zero e dois zeros") << "0"
                                          << "00" << false;
    QTest::newRow("dois e tres zeros") << "00"
                                       << "000" << true;
    QTest::newRow("diferentes") << "0123"
                                << "124" << false;
    QTest::newRow("um digito") << "7"
                               << "07" << true;
}

void TestTextos::iguaisSemZeros()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, iguais);
    QCOMPARE(IguaisSemZeros(a, b), iguais);
}

void TestTextos::substituiTexto()
{
    // The match ignores case, and every occurrence is removed, the nested one included.
    QCOMPARE(SubstituiTexto("with (nolock)", "",
                            "select * from t WITH (NOLOCK) where x in (select 1 from u with (nolock))"),
             QString("select * from t  where x in (select 1 from u )"));
    // An occurrence formed by a replacement is removed too.
    QCOMPARE(SubstituiTexto("ab", "", "aabb"), QString(""));
    // Adjacent separators are all removed.
    QCOMPARE(SubstituiTexto(";", "", "a;b;;c"), QString("abc"));
    bool recusado = false;
    // A replacement that contains the searched text is refused: the input comes back unchanged and
    // the flag is set.
    QCOMPARE(SubstituiTexto("a", "XaX", "banana", &recusado), QString("banana"));
    QVERIFY(recusado);
    // Refused as well because matching ignores case and "xa" contains "a".
    QCOMPARE(SubstituiTexto("A", "xa", "a", &recusado), QString("a"));
    QVERIFY(recusado);
    // An empty search text leaves the input unchanged.
    QCOMPARE(SubstituiTexto("", "x", "abc", &recusado), QString("abc"));
}

void TestTextos::completaTexto_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<bool>("esquerda");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("zeros a esquerda") << "123" << 5 << true << "0"
                                      << "00123";
    // A length below the text size truncates to the leftmost characters, whichever side was asked
    // to be padded.
    QTest::newRow("corta") << "abcdef" << 3 << true << "0"
                           << "abc";
    QTest::newRow("brancos a direita") << "ANA" << 6 << false << " "
                                       << "ANA   ";
    // An empty fill string pads with spaces.
    QTest::newRow("fill vazio vira branco") << "A" << 3 << false << ""
                                            << "A  ";
    QTest::newRow("largura 20") << "42" << 20 << true << "0"
                                << "00000000000000000042";
    // Length zero yields an empty string.
    QTest::newRow("tamanho zero") << "abc" << 0 << true << "0"
                                  << "";
}

void TestTextos::completaTexto()
{
    QFETCH(QString, texto);
    QFETCH(int, tamanho);
    QFETCH(bool, esquerda);
    QFETCH(QString, fill);
    QFETCH(QString, esperado);
    QCOMPARE(CompletaTexto(texto, tamanho, esquerda ? Lado::Esquerda : Lado::Direita, fill), esperado);
}

void TestTextos::versaoEData()
{
    // The version must be three dot-separated numbers.
    QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(VersaoPrograma()).hasMatch());
    // Expected format is weekday, two-digit day, month name and four-digit year, in Portuguese
    // with capitals.
    QCOMPARE(DataPorExtenso(QDate(2012, 3, 5)), QString("Segunda, 05 de Março de 2012"));
    QCOMPARE(DataPorExtenso(QDate(2026, 11, 1)), QString("Domingo, 01 de Novembro de 2026"));
    QCOMPARE(DataPorExtenso(QDate(2026, 12, 12)), QString("Sábado, 12 de Dezembro de 2026"));
}

void TestTextos::cp1252IdaEVolta()
{
    const QString t = QString::fromUtf8("Ação € “aspas” – São João ç");
    const QByteArray b = paraCp1252(t);
    // One byte per character, so every character in t, quotes and dash included, has a single-byte
    // form.
    QCOMPARE(b.size(), t.size());
    // The euro sign maps to byte 0x80 in Windows-1252.
    QCOMPARE(uchar(b.at(t.indexOf(QChar(0x20AC)))), uchar(0x80));
    QCOMPARE(deCp1252(b), t);
    // A character with no Windows-1252 form becomes "?".
    QCOMPARE(paraCp1252(QString::fromUtf8("日")), QByteArray("?"));
    QByteArray todos;
    for (int i = 0; i < 256; ++i)
        todos.append(char(i));
    // Every byte value 0 to 255 must survive decoding and re-encoding unchanged.
    QCOMPARE(paraCp1252(deCp1252(todos)), todos);
}

QTEST_GUILESS_MAIN(TestTextos)
#include "test_textos.moc"
