// The iButton library over a 1-Wire device tree built in a test folder, laid
// out as the kernel's w1 driver lays out /sys/bus/w1/devices.

#include "leitoresteste.h"
#include "platform/ibutton.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo::plataforma;

using kelvo::teste::escreveArquivo;

namespace {

QByteArray hex(const char *texto)
{
    // Turns a hex literal into the raw bytes the tests compare against.
    return QByteArray::fromHex(texto);
}

} // namespace

class TestIButton : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void crc_data();
    void crc();
    void romDoNome_data();
    void romDoNome();
    void buscaPercorreALinhaERecomeca();
    void portaEscolheOMestreEmOrdem();
    void arvoreDefeituosa_data();
    void arvoreDefeituosa();
};

void TestIButton::crc_data()
{
    QTest::addColumn<QByteArray>("dados");
    QTest::addColumn<int>("crc");
    // The catalogue check value of CRC-8/MAXIM.
    QTest::newRow("123456789") << QByteArray("123456789") << 0xA1;
    // Maxim's application note 27 example ROM: family 02, serial 00000001B81C.
    QTest::newRow("AN27, sete bytes") << hex("021CB801000000") << 0xA2;
    // A whole ROM, its CRC included, checks to 0.
    QTest::newRow("AN27, ROM inteira") << hex("021CB801000000A2") << 0x00;
    // An empty input leaves the CRC at its starting value of zero.
    QTest::newRow("vazio") << QByteArray() << 0x00;
}

void TestIButton::crc()
{
    QFETCH(QByteArray, dados);
    QFETCH(int, crc);
    // The CRC is widened to int so it compares with the int column.
    QCOMPARE(int(crc8Dallas(dados)), crc);
}

void TestIButton::romDoNome_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QByteArray>("rom");
    // A w1 name is the family, a hyphen and twelve hex digits of serial. The ROM is the family
    // byte, then the serial's six bytes lowest first, then the CRC of those seven, so
    // 02-00000001b81c gives 02 1C B8 01 00 00 00 A2.
    QTest::newRow("AN27") << "02-00000001b81c" << hex("021CB801000000A2");
    QByteArray ds1990 = hex("01CDB32A010000");
    // The CRC byte is computed here rather than written out, so this row follows crc8Dallas.
    ds1990.append(char(crc8Dallas(ds1990)));
    QTest::newRow("DS1990A") << "01-0000012ab3cd" << ds1990;
    // Hex digits are read in either case.
    QTest::newRow("maiúsculas") << "01-0000012AB3CD" << ds1990;
    QTest::newRow("mestre") << "w1_bus_master1" << QByteArray();
    // Each malformed name, including the bus master's own folder name, yields an empty ROM.
    QTest::newRow("curto") << "01-12ab3cd" << QByteArray();
    QTest::newRow("longo") << "01-0000012ab3cd0" << QByteArray();
    QTest::newRow("não hexadecimal") << "zz-0000012ab3cd" << QByteArray();
    QTest::newRow("sem hífen") << "010000012ab3cd" << QByteArray();
    QTest::newRow("vazio") << "" << QByteArray();
    QTest::newRow("não encontrado") << "not found." << QByteArray();
}

void TestIButton::romDoNome()
{
    QFETCH(QString, nome);
    QFETCH(QByteArray, rom);
    QCOMPARE(romDoNomeW1(nome).toHex(), rom.toHex());
}

void TestIButton::buscaPercorreALinhaERecomeca()
{
    QTemporaryDir raiz;
    // definirPastaW1 points the library at this folder in place of the device tree, and the empty
    // path at the end restores the default for later tests.
    definirPastaW1(raiz.path());
    escreveArquivo(raiz.filePath("w1_bus_master1/w1_master_slaves"),
                   "81-000000aabbcc\n01-0000012ab3cd\nlixo\n01-0000012ab3cd\n");

    EstadoIButton estado;
    // Port 1 is the first bus master, and a positive value is the session handle that each call
    // below uses.
    const long s = TMExtendedStartSession(1, 1);
    QVERIFY(s > 0);
    QCOMPARE(TMSetup(s), 1);
    RomIButton rom{};
    QStringList achados;
    for (int i = 0; i < 3; ++i) {
        // The list holds two distinct devices, so the third of the three calls must report the
        // end.
        if (TMNext(s, estado) != 1) {
            achados << "fim";
            continue;
        }
        QCOMPARE(TMRom(s, estado, rom), 1);
        QString texto;
        // Printing slot 7 first gives the CRC, then the serial, then the family, which is the
        // reverse of the ROM's byte order.
        for (int slot = 7; slot >= 0; --slot)
            texto += QStringLiteral("%1").arg(rom[slot], 2, 16, QLatin1Char('0')).toUpper();
        achados << texto;
    }
    QByteArray ds1990 = hex("01CDB32A010000");
    const QString crc = QStringLiteral("%1").arg(crc8Dallas(ds1990), 2, 16, QLatin1Char('0')).toUpper();
    // The expected list puts the 01 device before the 81 one, although the 81 line comes first in
    // the file.
    QByteArray adaptador = hex("81CCBBAA000000");
    const QString crc81 = QStringLiteral("%1").arg(crc8Dallas(adaptador), 2, 16, QLatin1Char('0')).toUpper();
    // The repeated name counts once; the garbage line is no device.
    QCOMPARE(achados, QStringList({crc + "0000012AB3CD01", crc81 + "000000AABBCC81", "fim"}));
    // Past the end the search starts over.
    QCOMPARE(TMNext(s, estado), 1);
    // Once the session ends, a second TMEndSession returns 0, and TMNext on the dead handle fails.
    QCOMPARE(TMClose(s), 1);
    QCOMPARE(TMEndSession(s), 1);
    QCOMPARE(TMEndSession(s), 0);
    QCOMPARE(TMNext(s, estado), 0);
    definirPastaW1({});
}

void TestIButton::portaEscolheOMestreEmOrdem()
{
    QTemporaryDir raiz;
    definirPastaW1(raiz.path());
    // As text, master 10 sorts before master 2, but ports are counted in numeric order: port 1 is
    // master 2 and port 2 is master 10.
    escreveArquivo(raiz.filePath("w1_bus_master10/w1_master_slaves"), "01-00000000000a\n");
    escreveArquivo(raiz.filePath("w1_bus_master2/w1_master_slaves"), "01-000000000002\n");
    // Slave folders beside the masters are not masters.
    QDir(raiz.path()).mkpath("01-000000000002");
    // rom[1] is the serial's lowest byte: 02 on master 2, and 0a, which is 10, on master 10.
    for (const auto &[porta, serie] : {std::pair{1, 2}, std::pair{2, 10}}) {
        EstadoIButton estado;
        RomIButton rom{};
        const long s = TMExtendedStartSession(porta, 1);
        QVERIFY(s > 0);
        QCOMPARE(TMNext(s, estado), 1);
        QCOMPARE(TMRom(s, estado, rom), 1);
        QCOMPARE(int(rom[1]), serie);
        TMEndSession(s);
    }
    // There is no third master, so the session fails and the reason names the port.
    QCOMPARE(TMExtendedStartSession(3, 1), 0L);
    QVERIFY(ultimoProblemaIButton().contains("porta 3"));
    definirPastaW1({});
}

void TestIButton::arvoreDefeituosa_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<bool>("abre");
    QTest::addColumn<QString>("problema");
    QTest::newRow("pasta ausente") << "ausente" << false << "Nenhum adaptador 1-Wire";
    QTest::newRow("pasta vazia") << "vazia" << false << "Nenhum adaptador 1-Wire";
    QTest::newRow("nomes sem sentido") << "lixo" << false << "Nenhum adaptador 1-Wire";
    QTest::newRow("lista ausente") << "semlista" << true << "w1_master_slaves";
    QTest::newRow("lista é uma pasta") << "listapasta" << true << "w1_master_slaves";
    // An empty problem matches any text, so this row checks only that setup succeeds yet finds no
    // device in a list of unreadable bytes.
    QTest::newRow("lista binária") << "binaria" << true << "";
}

void TestIButton::arvoreDefeituosa()
{
    QFETCH(QString, caso);
    QFETCH(bool, abre);
    QFETCH(QString, problema);
    QTemporaryDir raiz;
    QString pasta = raiz.path();
    if (caso == "ausente")
        pasta += "/nada";
    else if (caso == "lixo") {
        // Names that only look like masters, and a name that is not valid UTF-8, must not count as
        // adapters.
        escreveArquivo(raiz.filePath("w1_bus_masterX/w1_master_slaves"), "01-000000000001\n");
        escreveArquivo(raiz.filePath("w1_bus_master-1/w1_master_slaves"), "01-000000000001\n");
        escreveArquivo(raiz.filePath("\xff\xfe"), "x");
    } else if (caso == "semlista")
        QDir(raiz.path()).mkpath("w1_bus_master1");
    else if (caso == "listapasta")
        QDir(raiz.path()).mkpath("w1_bus_master1/w1_master_slaves");
    else if (caso == "binaria")
        escreveArquivo(raiz.filePath("w1_bus_master1/w1_master_slaves"),
                       QByteArray(100000, '\xff') + "\n\0\0-\n");
    definirPastaW1(pasta);

    EstadoIButton estado;
    // ultimaRom is filled beforehand so the test can see a failed TMNext clear it.
    estado.ultimaRom = QByteArray(8, 'x');
    const long s = TMExtendedStartSession(1, 1);
    // Only a missing tree or one with no adapter stops the session from opening. A bad list shows
    // up later, at TMSetup.
    QCOMPARE(s > 0, abre);
    if (abre) {
        // When a problem is expected, TMSetup must fail as well.
        QCOMPARE(TMSetup(s), problema.isEmpty() ? 1 : 0);
        QCOMPARE(TMNext(s, estado), 0);
        QVERIFY(estado.ultimaRom.isEmpty());
        RomIButton rom{};
        QCOMPARE(TMRom(s, estado, rom), 0);
        TMEndSession(s);
    }
    QVERIFY2(ultimoProblemaIButton().contains(problema), qPrintable(ultimoProblemaIButton()));
    definirPastaW1({});
}

QTEST_GUILESS_MAIN(TestIButton)
#include "test_ibutton.moc"
