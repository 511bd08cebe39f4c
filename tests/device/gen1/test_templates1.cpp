// Template protocol of the first generation: matrícula bytes, the owner list,
// the count, the answers, the template data, the receive reply and the finger.

#include "device/gen1/templates1.h"

#include <QTest>

using namespace kelvo::v1;

class TestTemplates1 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void matricula_data();
    void matricula();
    void pedidos();
    void lista_data();
    void lista();
    void listaSemFim();
    void contagem_data();
    void contagem();
    void respostas();
    void dados_data();
    void dados();
    void recebimento_data();
    void recebimento();
    void dedo_data();
    void dedo();
};

void TestTemplates1::matricula_data()
{
    QTest::addColumn<QString>("matricula");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("aceita");
    // Each pair of digits goes into one byte as two nibbles, padded on the left with zero digits
    // to eight: "1234" becomes 00 00 12 34.
    QTest::newRow("1234") << "1234" << QByteArray::fromHex("00001234") << true;
    QTest::newRow("8 dígitos") << "98765432" << QByteArray::fromHex("98765432") << true;
    // An empty matrícula is accepted and packs to four zero bytes, the same as "0".
    QTest::newRow("vazia") << "" << QByteArray::fromHex("00000000") << true;
    // Nine digits cannot fit in four bytes and a letter is not a digit; both rows expect the same
    // code-4 refusal text.
    QTest::newRow("9 dígitos") << "123456789" << QByteArray() << false;
    QTest::newRow("letras") << "12A4" << QByteArray() << false;
}

void TestTemplates1::matricula()
{
    QFETCH(QString, matricula);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, aceita);
    // An empty string means accepted; a refusal comes back as "code;message" text.
    const QString recusa = verificaMatriculaTemplate(matricula);
    if (!aceita) {
        QCOMPARE(recusa, QStringLiteral("4;Tamanho inválido para o campo matrícula"));
        return;
    }
    QVERIFY(recusa.isEmpty());
    // Only accepted matrículas reach the packing, so refused rows carry no bytes.
    QCOMPARE(matriculaBCD(matricula), bytes);
}

void TestTemplates1::pedidos()
{
    // GID carries no matrícula; every other request is a three-letter code followed by the four
    // packed bytes, so "12" becomes XTL 00 00 00 12.
    QCOMPARE(pedidoListaTemplates(), QByteArray("GID"));
    QCOMPARE(pedidoNumTemplates(QStringLiteral("1234")), QByteArray("VID") + QByteArray::fromHex("00001234"));
    QCOMPARE(pedidoApagaTemplates(QStringLiteral("12")), QByteArray("XTL") + QByteArray::fromHex("00000012"));
    // A matrícula already padded to eight digits packs digit for digit.
    QCOMPARE(pedidoIniciaEnvioBiometria(QStringLiteral("00000345")),
             QByteArray("WTL") + QByteArray::fromHex("00000345"));
    QCOMPARE(pedidoRecebeBiometria(QStringLiteral("1")), QByteArray("BRD") + QByteArray::fromHex("00000001"));
}

void TestTemplates1::lista_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entradas");
    QTest::addColumn<int>("consumidos"); // bytes read up to the LF
    // Each entry is four bytes in reverse order read as hex digits: 34 12 00 00 becomes
    // "00001234"; the LF at byte 9 ends the list.
    QTest::newRow("duas de uma matrícula")
        << QByteArray::fromHex("34120000341200000A") << QStringList{"00001234", "00001234"} << 9;
    QTest::newRow("só LF") << QByteArray("\n") << QStringList{} << 1;
    // The byte after the LF is never fed, so only 5 bytes are consumed.
    QTest::newRow("bytes depois do LF")
        << QByteArray::fromHex("450300000A12") << QStringList{"00000345"} << 5;
    // An entry cut short by the LF is kept with the digits read so far: 45 03 reversed gives
    // "0345".
    QTest::newRow("entrada incompleta no LF")
        << QByteArray::fromHex("3412000045030A") << QStringList{"00001234", "0345"} << 7;
}

void TestTemplates1::lista()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entradas);
    QFETCH(int, consumidos);
    LeitorListaTemplates l;
    int n = 0;
    LeitorListaTemplates::Passo p = LeitorListaTemplates::Passo::Continua;
    // Bytes go in one at a time and the loop stops at Fim, so n shows that the reader reports the
    // end exactly at the LF and not later.
    for (char b : bytes) {
        ++n;
        p = l.consome(b);
        if (p == LeitorListaTemplates::Passo::Fim)
            break;
    }
    QCOMPARE(p, LeitorListaTemplates::Passo::Fim);
    QCOMPARE(n, consumidos);
    QCOMPARE(l.entradas(), entradas);
}

void TestTemplates1::listaSemFim()
{
    // Endless bytes and no LF: the reader stops at its bound with a bounded list.
    LeitorListaTemplates l;
    qint64 n = 0;
    LeitorListaTemplates::Passo p = LeitorListaTemplates::Passo::Continua;
    // The ten-million cap keeps the loop finite even if Excesso never comes.
    while (p != LeitorListaTemplates::Passo::Excesso && n < 10'000'000) {
        p = l.consome(char(0x11));
        ++n;
    }
    QCOMPARE(p, LeitorListaTemplates::Passo::Excesso);
    // The list is capped at MaxEntradasListaTemplates entries, however many bytes arrived.
    QCOMPARE(l.entradas().size(), MaxEntradasListaTemplates);
}

void TestTemplates1::contagem_data()
{
    QTest::addColumn<QByteArray>("resposta");
    QTest::addColumn<QString>("retorno");
    // The first four bytes each hold a value 0..99 written as two decimal digits, and the last two
    // are ignored: 00 01 02 03 gives "00010203", which is 10203.
    QTest::newRow("3") << QByteArray::fromHex("000000030000") << "0;Número de templates: 3";
    QTest::newRow("zero") << QByteArray::fromHex("000000000000") << "0;Número de templates: 0";
    QTest::newRow("pares") << QByteArray::fromHex("00010203FFFF") << "0;Número de templates: 10203";
    // Hex 63 is 99, so four of them give the largest count, 99999999.
    QTest::newRow("máximo") << QByteArray::fromHex("636363630000") << "0;Número de templates: 99999999";
    // Hex C8 is 200, above 99, so the whole reply is refused with code 27.
    QTest::newRow("byte acima de 99")
        << QByteArray::fromHex("00C800030000") << "27;Número de templates inválido";
}

void TestTemplates1::contagem()
{
    QFETCH(QByteArray, resposta);
    QFETCH(QString, retorno);
    int n = -1;
    QString digitos;
    const bool ok = interpretaNumTemplates(resposta, &n, &digitos);
    QCOMPARE(retornoNumTemplates(ok, n), retorno);
    // The digit text has at least eight characters even when the reply is refused.
    QVERIFY(digitos.size() >= 8);
}

void TestTemplates1::respostas()
{
    // An unknown reply gives an empty string, meaning no verdict.
    QCOMPARE(respostaApagaTemplates("!OK"), QStringLiteral("0;Templates da matrícula apagadas!"));
    QCOMPARE(respostaApagaTemplates("!ER"), QStringLiteral("26;Erro ao apagar templates da matrícula."));
    QVERIFY(respostaApagaTemplates("!XX").isEmpty());
    QCOMPARE(respostaEnviaBiometria("!OK"), QStringLiteral("0;Biometria enviada com sucesso!"));
    QCOMPARE(respostaEnviaBiometria("!BF"),
             QStringLiteral("24;Memória de templates cheia - não foi possível enviar"));
    QCOMPARE(respostaEnviaBiometria("!FL"),
             QStringLiteral("25;Limite de dedos esgotado para essa matrícula"));
    // "!ER" is no verdict for sending, though it is an error for deleting.
    QVERIFY(respostaEnviaBiometria("!ER").isEmpty());
}

void TestTemplates1::dados_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QByteArray>("esperado"); // empty: refused
    // Byte i holds i modulo 256, so 384 bytes cover 0..255 and then 0..127.
    QByteArray bytes(384, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i);
    // Sum of 0..255 + 0..127 modulo 256 = 0x80 + 0xC0 = 0x40.
    QTest::newRow("inteira") << QString::fromLatin1(bytes.toHex().toUpper()) << bytes + "40";
    QTest::newRow("minúsculas") << QString::fromLatin1(bytes.toHex()) << bytes + "40";
    // 384 times 0xFF is 97920, and 97920 modulo 256 is 0x80.
    QTest::newRow("FF") << QString(768, QLatin1Char('F')) << QByteArray(384, '\xFF') + "80";
    // Exactly 768 hex characters are needed: 766 and 770 are refused, as are 768 characters
    // holding a G or a leading sign.
    QTest::newRow("curta") << QString(766, QLatin1Char('0')) << QByteArray();
    QTest::newRow("longa") << QString(770, QLatin1Char('0')) << QByteArray();
    QTest::newRow("não hexadecimal") << QString(767, QLatin1Char('0')) + QLatin1Char('G') << QByteArray();
    QTest::newRow("sinal") << QStringLiteral("+1") + QString(766, QLatin1Char('0')) << QByteArray();
    QTest::newRow("vazia") << QString() << QByteArray();
}

void TestTemplates1::dados()
{
    QFETCH(QString, hex);
    QFETCH(QByteArray, esperado);
    QByteArray d;
    QString erro;
    // On success the frame goes to d; on failure the reason goes to erro.
    const bool ok = dadosTemplate(hex, &d, &erro);
    QCOMPARE(ok, !esperado.isEmpty());
    if (ok)
        QCOMPARE(d, esperado);
    else
        QVERIFY(erro.startsWith(QStringLiteral("Digital inválida")));
}

void TestTemplates1::recebimento_data()
{
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<bool>("completa");
    QTest::addColumn<int>("templates");
    // A reply is complete when its size is two more than a multiple of 384, and it holds one
    // template per 384 bytes: 770 is 2×384+2, which gives 2.
    QTest::newRow("770") << 770 << true << 2;
    QTest::newRow("2") << 2 << true << 0;
    QTest::newRow("386") << 386 << true << 1;
    QTest::newRow("0") << 0 << false << 0;
    // 0, 384 and 769 are not 384k+2, so they are incomplete.
    QTest::newRow("384") << 384 << false << 0;
    QTest::newRow("769") << 769 << false << 0;
    QTest::newRow("1000000") << 1000000 << false << 0;
}

void TestTemplates1::recebimento()
{
    QFETCH(int, tamanho);
    QFETCH(bool, completa);
    QFETCH(int, templates);
    QCOMPARE(respostaBiometriaCompleta(tamanho), completa);
    if (!completa)
        return;
    QByteArray r;
    for (int i = 0; i < tamanho; ++i)
        r.append(char(i / 384 + 1));
    const QStringList t = templatesDaResposta(r);
    QCOMPARE(t.size(), templates);
    for (int i = 0; i < t.size(); ++i)
        QCOMPARE(t.at(i), QString::fromLatin1(QByteArray(384, char(i + 1)).toHex().toUpper()));
}

void TestTemplates1::dedo_data()
{
    QTest::addColumn<QList<int>>("dedos");
    QTest::addColumn<int>("livre");
    // The answer is the lowest finger 1..10 not in the list: {2,3} gives 1, {3,1,2} gives 4, and
    // all ten taken gives 0.
    QTest::newRow("nenhum") << QList<int>{} << 1;
    QTest::newRow("1, 2 e 4") << QList<int>{1, 2, 4} << 3;
    QTest::newRow("2 e 3") << QList<int>{2, 3} << 1;
    QTest::newRow("fora da ordem") << QList<int>{3, 1, 2} << 4;
    QTest::newRow("dez") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 0;
    // A 0 in the list takes no slot, so only 1 is used and 2 is free.
    QTest::newRow("dedo 0 não ocupa o 1") << QList<int>{0, 1} << 2;
}

void TestTemplates1::dedo()
{
    QFETCH(QList<int>, dedos);
    QFETCH(int, livre);
    QCOMPARE(dedoLivre(dedos), livre);
}

// This is a main with a non-GUI application; the moc include follows it because the Q_OBJECT class
// lives in this .cpp.
QTEST_GUILESS_MAIN(TestTemplates1)
#include "test_templates1.moc"
