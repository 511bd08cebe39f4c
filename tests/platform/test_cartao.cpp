// The card reader's byte rule, and its port opened on a real pseudo-terminal.

#include "platform/leitorcartao.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace kelvo::plataforma;

class TestCartao : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void regraDosBytes_data();
    void regraDosBytes();
    void leitorInundandoSemRetorno();
    void portaRealDoLeitor();
    void portaQueNaoAbre();
};

void TestCartao::regraDosBytes_data()
{
    // Each row feeds its chunks in order to one RecepcaoCartao, then names the last card that must
    // be reported, or none, and the bytes it must still hold afterwards.
    QTest::addColumn<QList<QByteArray>>("pedacos");
    QTest::addColumn<QStringList>("cartoes");
    QTest::addColumn<QByteArray>("pendente");
    QTest::newRow("um cartão") << QList<QByteArray>{"00012AB3CD\r"} << QStringList{"2AB3CD"} << QByteArray();
    QTest::newRow("linha curta") << QList<QByteArray>{"1A\r"} << QStringList{"1A"} << QByteArray();
    // The expected card shows which bytes count. Digits and ':' ';' '@' are kept, while the
    // control bytes, 'G', lowercase letters and the trailing line feed are dropped. Of the eight
    // bytes kept, only the last six, 3:;@45, form the card.
    QTest::newRow("ruído e fim de linha ignorados")
        << QList<QByteArray>{QByteArray("\x01G12\nab3:;@4\xff", 13) + "5\r\n"} << QStringList{"3:;@45"}
        << QByteArray();
    // Only the last card reported is checked in this row.
    QTest::newRow("dois cartões seguidos")
        << QList<QByteArray>{"111111\r222222\r"} << QStringList{"222222"} << QByteArray();
    // The return completes 123456 from four chunks, and the bytes sent after it wait in pendente
    // for the next return.
    QTest::newRow("em pedaços") << QList<QByteArray>{"12", "34", "5", "6\r", "AB"} << QStringList{"123456"}
                                << QByteArray("AB");
    // A bare return still reports a card, and that card is empty.
    QTest::newRow("retorno sozinho") << QList<QByteArray>{"\r"} << QStringList{""} << QByteArray();
}

void TestCartao::regraDosBytes()
{
    QFETCH(QList<QByteArray>, pedacos);
    QFETCH(QStringList, cartoes);
    QFETCH(QByteArray, pendente);
    RecepcaoCartao r;
    QString ultimo;
    bool algum = false;
    for (const QByteArray &p : pedacos) {
        QString c;
        // recebe returns true only when a carriage return closes a card, and it writes the card
        // through the pointer.
        if (r.recebe(p, &c)) {
            ultimo = c;
            algum = true;
        }
    }
    QCOMPARE(algum, !cartoes.isEmpty());
    if (algum)
        QCOMPARE(ultimo, cartoes.last());
    QCOMPARE(r.pendente(), pendente);
}

void TestCartao::leitorInundandoSemRetorno()
{
    RecepcaoCartao r;
    QString c;
    // 64 batches of 64 KiB arrive with no return, yet the pending buffer stays at six bytes, so a
    // reader that never sends a return cannot make it grow.
    const QByteArray lote(64 * 1024, '7');
    for (int i = 0; i < 64; ++i)
        QVERIFY(!r.recebe(lote, &c));
    QCOMPARE(r.pendente(), QByteArray("777777"));
    // The seven new bytes push the sevens out, and only the last six, BCDEF0, make the card.
    QVERIFY(r.recebe("ABCDEF0\r", &c));
    QCOMPARE(c, QStringLiteral("BCDEF0"));
}

void TestCartao::portaRealDoLeitor()
{
    const int mestre = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(mestre >= 0);
    // The slave side cannot be opened until grantpt and unlockpt succeed, and ptsname then gives
    // its device path.
    QVERIFY(::grantpt(mestre) == 0 && ::unlockpt(mestre) == 0);
    const QString escravo = QString::fromLocal8Bit(::ptsname(mestre));

    QSerialPort porta;
    QString erro;
    QVERIFY2(abrePortaLeitorCartao(porta, escravo, &erro), qPrintable(erro));
    // abrePortaLeitorCartao must leave the port at 9600 baud, 8 data bits, no parity, one stop bit
    // and no flow control.
    QCOMPARE(porta.baudRate(), 9600);
    QCOMPARE(porta.dataBits(), QSerialPort::Data8);
    QCOMPARE(porta.parity(), QSerialPort::NoParity);
    QCOMPARE(porta.stopBits(), QSerialPort::OneStop);
    QCOMPARE(porta.flowControl(), QSerialPort::NoFlowControl);

    // The carriage return reaches the program as sent (the line is raw).
    QSignalSpy chegou(&porta, &QIODevice::readyRead);
    QVERIFY(::write(mestre, "0012AB\r", 7) == 7);
    QByteArray recebido;
    // Bytes may arrive over several readyRead signals, so reads are gathered until all seven are
    // in or a five-second wait ends with nothing.
    while (recebido.size() < 7 && chegou.wait(5000))
        recebido += porta.readAll();
    QCOMPARE(recebido, QByteArray("0012AB\r"));
    porta.close();
    ::close(mestre);
}

void TestCartao::portaQueNaoAbre()
{
    QSerialPort porta;
    QString erro;
    // A path that does not exist must fail with a reason and leave the port closed.
    QVERIFY(!abrePortaLeitorCartao(porta, QStringLiteral("/dev/nao-existe-kelvo"), &erro));
    QVERIFY(!erro.isEmpty());
    QVERIFY(!porta.isOpen());
}

QTEST_GUILESS_MAIN(TestCartao)
#include "test_cartao.moc"
