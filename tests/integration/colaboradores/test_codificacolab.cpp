// The line codec of the remote-installation files, the device list parser,
// the import line cut and the export line: plain routines, no database.

#include "data/cp1252.h"
#include "integration/colaboradores/arquivoskelvo.h"
#include "integration/colaboradores/codifica.h"
#include "integration/colaboradores/importacao.h"
#include "integration/colaboradores/roster.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;

// Each slot checks one routine on its own, with no database and no device attached.
class TestCodificaColab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void letraAEmQuatroDigitos()
    {
        // Each input character becomes four hexadecimal digits, so a one-letter string encodes to
        // exactly four.
        const QString a = Codifica(QStringLiteral("A"));
        QCOMPARE(a.size(), 4);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{4}$")).match(a).hasMatch());
        QCOMPARE(Decodifica(a), QStringLiteral("A"));
        // The bits of "A" (65 = 64 + 1) sit at positions 11 and 7 of the 16
        // digits; the other odd positions are "0" whatever the noise.
        const int bits = a.mid(0, 2).toInt(nullptr, 16) | (a.mid(2, 2).toInt(nullptr, 16) << 8);
        // The first digit pair is read as the low byte and the second as the high byte. Only the
        // even bits 0, 2, …, 14 are checked, and of those only bits 6 (k = 3) and 10 (k = 5) may
        // be set, whatever the odd bits hold.
        for (int k = 0; k < 8; ++k)
            QCOMPARE(bool(bits & (1 << (k * 2))), k == 3 || k == 5);
    }

    void idaEVoltaDeTodoByte()
    {
        // Every code 1-255 in one line, many times, so the noise takes many values.
        QByteArray bytes;
        // Code 0 is left out, so the line holds the 255 codes from 1 to 255.
        for (int c = 1; c < 256; ++c)
            bytes += char(c);
        // The text is converted through Windows-1252 in both directions, so the round trip
        // compares raw bytes and any code that does not come back as the same byte fails.
        const QString linha = deCp1252(bytes);
        QCOMPARE(paraCp1252(Decodifica(Codifica(linha))), bytes);
        QSet<QString> formas;
        for (int vez = 0; vez < 50; ++vez) {
            const QString cod = Codifica(linha);
            // Four digits per character holds for every one of the 255 codes, which gives 1020
            // digits here.
            QCOMPARE(cod.size(), linha.size() * 4);
            QCOMPARE(Decodifica(cod), linha);
            formas.insert(cod);
        }
        // Up to four repeats in fifty encodings are tolerated; the same output every time would
        // mean the noise digits never change.
        QVERIFY2(formas.size() > 45, "the same line encodes differently each time");
        // The name mixes a backslash, quotes, accents and the euro sign, and each must come back
        // unchanged.
        QCOMPARE(Decodifica(Codifica(QStringLiteral("Conceição D'Ávila \\ \"€\""))),
                 QStringLiteral("Conceição D'Ávila \\ \"€\""));
    }

    void decodificaMalFormado_data()
    {
        QTest::addColumn<QString>("entrada");
        // Each row must decode to an empty string: a null value, a non-hex digit, lengths that are
        // not a multiple of four (2 and 7 digits), and readable text of the kind a return file
        // holds.
        QTest::newRow("vazia") << QString();
        QTest::newRow("letra que não é hexadecimal") << QStringLiteral("12G4");
        QTest::newRow("meio caractere") << QStringLiteral("12");
        QTest::newRow("cortada") << QStringLiteral("1234567");
        QTest::newRow("texto comum") << QStringLiteral("RETORNO NUMEROREP: 1");
    }
    void decodificaMalFormado()
    {
        QFETCH(QString, entrada);
        QCOMPARE(Decodifica(entrada), QString());
    }

    void decodificaAteOReturn()
    {
        const QString c = Codifica(QStringLiteral("AB"));
        // Decoding stops at a carriage return, so the non-hex "ZZ" after it neither fails the
        // decode nor adds characters.
        QCOMPARE(Decodifica(c + QStringLiteral("\r") + QStringLiteral("ZZ")), QStringLiteral("AB"));
    }

    void linhaDoArquivo()
    {
        const ColaboradorArquivo c{QStringLiteral("123"), QString(), QStringLiteral("012345678901"),
                                   QStringLiteral("José"), 2};
        // Fields are joined by eight '@' with none after the last; the empty second field leaves
        // sixteen in a row between "123" and the PIS.
        QCOMPARE(linhaColaboradorArquivo(c),
                 QStringLiteral("123@@@@@@@@@@@@@@@@012345678901@@@@@@@@José@@@@@@@@2"));
        // A bare path gets ".envkelvo" appended, while the path ending in ".env" comes back
        // unchanged.
        QCOMPARE(nomeArquivoEnvio(QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x.envkelvo"));
        QCOMPARE(nomeArquivoEnvio(QStringLiteral("/tmp/x.env")), QStringLiteral("/tmp/x.env"));
    }

    void listaDoRep()
    {
        QByteArray t;
        // The layout traced from this line is six digits of code, eight of proximity and twelve of
        // PIS, then the name up to its ';', with the trailing padding dropped.
        t += "00012300004567012345678901JOS\xC9 DA SILVA;                        \r\n"; // Windows-1252 "É"
        t += "\r\n";
        t += "     \r\n";
        // Every ';' in the name is removed, not only the first, which gives "MARIACOMPONTO".
        t += "00012400000000098765432100" + QByteArray("MARIA;COM;PONTO") + "\r\n";
        t += "curta\r\n";
        t += "00012400000000098765X32100NOME\r\n";
        // 6 + 8 + 12 digits are followed by 80 letters; the line is still accepted and the name is
        // kept at all 80 characters.
        t += "000125" + QByteArray(8, '0') + "111111111111" + QByteArray(80, 'N') + "\r\n"; // too long a name
        t += "!OK\r\n";
        const ListaREP l = interpretaListaREP(t);
        QCOMPARE(l.linhas.size(), 3);
        QCOMPARE(l.linhas[0].codigo, QStringLiteral("000123"));
        QCOMPARE(l.linhas[0].proximidade, QStringLiteral("00004567"));
        QCOMPARE(l.linhas[0].pis, QStringLiteral("012345678901"));
        QCOMPARE(l.linhas[0].nome, QStringLiteral("JOSÉ DA SILVA"));
        QCOMPARE(l.linhas[1].nome, QStringLiteral("MARIACOMPONTO"));
        QCOMPARE(l.linhas[2].nome.size(), 80);
        QCOMPARE(l.ignoradas, 3); // blank, blanks only, "!OK"
        QCOMPARE(l.recusadas.size(), 2);
        QVERIFY(l.recusadas[0].startsWith(QStringLiteral("linha 5:")));
        QVERIFY(l.recusadas[1].contains(QStringLiteral("PIS")));
    }

    void corteDaImportacao_data()
    {
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("pis");
        QTest::addColumn<bool>("emBranco");
        // Positions are 1-based. "Ana Souza" plus ten spaces fills columns 1-19, so column 20
        // starts the eleven PIS digits, which come back left-padded with one zero to twelve.
        QTest::newRow("PIS nas colunas 20 a 30")
            << QStringLiteral("Ana Souza          12345678901ABC") << QStringLiteral("Ana S")
            << QStringLiteral("012345678901") << false;
        // A line shorter than the PIS columns keeps what it has as the name and gets an all-zero
        // PIS.
        QTest::newRow("linha curta") << QStringLiteral("Bia") << QStringLiteral("Bia")
                                     << QStringLiteral("000000000000") << false;
        QTest::newRow("linha em branco") << QString() << QString() << QStringLiteral("000000000000") << true;
        // A line of blanks is flagged like an empty one, but its name keeps the five spaces that
        // were cut from it.
        QTest::newRow("só brancos") << QStringLiteral("      ") << QStringLiteral("     ")
                                    << QStringLiteral("000000000000") << true;
    }
    void corteDaImportacao()
    {
        QFETCH(QString, linha);
        LayoutImportacao l;
        l.PosNome = 1;
        l.QtdNome = 5;
        l.PosPIS = 20;
        l.QtdPIS = 11;
        l.PosMatricula = 31;
        l.QtdMatricula = 3;
        const LinhaImportacao r = cortaLinha(linha, l);
        QTEST(r.nome, "nome");
        QTEST(r.pis, "pis");
        QTEST(r.emBranco, "emBranco");
    }

    void codificacaoDaImportacao()
    {
        QString t, e;
        // Valid UTF-8 is read as UTF-8. The next buffer is not valid UTF-8 and is read as
        // Windows-1252, where 0xE9 is "é" and 0x80 is "€".
        QVERIFY(textoImportacao(QByteArray("Jos\xC3\xA9\r\n"), &t, &e));
        QCOMPARE(t, QStringLiteral("José\r\n"));
        QVERIFY(textoImportacao(QByteArray("Jos\xE9 \x80\r\n"), &t, &e));
        QCOMPARE(t, QStringLiteral("José €\r\n"));
        // A UTF-8 byte order mark is dropped from the text.
        QVERIFY(textoImportacao(QByteArray("\xEF\xBB\xBFZ"), &t, &e));
        QCOMPARE(t, QStringLiteral("Z"));
        // The explicit length of 6 keeps the NUL bytes in the buffer. This input is refused and
        // the error text is filled.
        QVERIFY(!textoImportacao(QByteArray("MZ\x90\0\x03\0", 6), &t, &e));
        QVERIFY(!e.isEmpty());
    }

    void linhaDeExportacao()
    {
        ColaboradorListado c;
        c.nome = QString(60, QLatin1Char('N'));
        c.proximidade = QStringLiteral("12345678");
        c.pis = QStringLiteral("012345678901");
        c.codigo = QStringLiteral("000123");
        QByteArray l = linhaExportacao(c);
        // The widths are fixed: name 51, proximity 21, PIS 13, code 7, then CR LF, which makes 94
        // bytes per line.
        QCOMPARE(l.size(), 51 + 21 + 13 + 7 + 2);
        QVERIFY(l.endsWith("\r\n"));
        // A 60-letter name is cut to its first 51.
        QCOMPARE(l.left(51), QByteArray(51, 'N'));
        QCOMPARE(l.mid(51, 21), QByteArray("12345678             "));
        QCOMPARE(l.mid(72, 13), QByteArray("012345678901 "));
        QCOMPARE(l.mid(85, 7), QByteArray("000123 "));
        c.nome = QStringLiteral("João");
        l = linhaExportacao(c);
        // The line is Windows-1252, so "ã" is the single byte 0xE3 and the four-letter name is
        // padded with 47 spaces.
        QCOMPARE(l.left(51), QByteArray("Jo\xE3o") + QByteArray(47, ' '));
    }

    void nomeDaListaDoRepUnico()
    {
        // Two runs within the same second never share the device list file.
        QTemporaryDir dir;
        QSet<QString> nomes;
        for (int i = 0; i < 50; ++i) {
            // Each call creates the file it names, so the next call in the same second must pick
            // another name; fifty calls give fifty distinct files that exist.
            const QString n = reservaArquivoListaREP(dir.path());
            QVERIFY(!n.isEmpty());
            QVERIFY(QFileInfo(n).fileName().startsWith(QStringLiteral("rcolab")));
            QVERIFY(QFileInfo(n).fileName().endsWith(QStringLiteral(".tmp")));
            QVERIFY(QFile::exists(n));
            nomes.insert(n);
        }
        QCOMPARE(nomes.size(), 50);
        // A folder that does not exist yields an empty name instead of a path.
        QVERIFY(reservaArquivoListaREP(dir.path() + QStringLiteral("/nao/existe")).isEmpty());
    }

    void acoes()
    {
        // Action codes 0 to 2 survive the trip to text and back, and unknown text maps to -1.
        for (int a = 0; a < 3; ++a)
            QCOMPARE(codigoAcao(textoAcao(a)), a);
        QCOMPARE(codigoAcao(QStringLiteral("x")), -1);
    }
};

// Builds main with a QCoreApplication, since no widget is used.
QTEST_GUILESS_MAIN(TestCodificaColab)
#include "test_codificacolab.moc"
