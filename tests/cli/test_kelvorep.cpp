// kelvo-rep's device commands, running the real programs against
// kelvo-rep-sim on loopback TCP and on a pseudo-terminal.

#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>

// Each slot runs the real kelvo-rep binary as a child process. init gives every test a fresh
// folder, whose sistema.INI is always passed with --ini. At most one simulator process is held at
// a time, in m_sim, and cleanup stops it.
class TestKelvoRep : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void status_data();
    void status();
    void comPorNumero();
    void comandos_data();
    void comandos();
    void rastro();
    void semResposta();
    void usoErrado_data();
    void usoErrado();
    void semWidgets();

private:
    // Starts the simulator; returns the line it prints (address or device path).
    QString iniciaSimulador(const QStringList &args);
    // The caller's arguments follow "--ini <folder>/sistema.INI". Returns -1 when the tool has not
    // finished within a minute or did not exit normally, otherwise its exit code. Stdout goes to
    // saida and stderr to erros, which is filled only when given.
    int executa(const QStringList &args, QString *saida, QString *erros = nullptr);

    // Recreated by init for every test, so an INI or output file written by one test is never seen
    // by the next.
    std::unique_ptr<kelvo::teste::PastaTeste> m_pasta;
    // Null until a test calls iniciaSimulador; cleanup checks it before killing.
    std::unique_ptr<QProcess> m_sim;
};

void TestKelvoRep::init()
{
    m_pasta = std::make_unique<kelvo::teste::PastaTeste>();
}

void TestKelvoRep::cleanup()
{
    // Kill and wait up to five seconds so the simulator child has ended before its QProcess is
    // destroyed and before the test folder goes away.
    if (m_sim) {
        m_sim->kill();
        m_sim->waitForFinished(5000);
        m_sim.reset();
    }
    m_pasta.reset();
}

QString TestKelvoRep::iniciaSimulador(const QStringList &args)
{
    m_sim = std::make_unique<QProcess>();
    // KELVO_BIN_DIR is a string-literal macro pasted onto the program name, so the path is fixed
    // at build time.
    m_sim->start(QStringLiteral(KELVO_BIN_DIR "/kelvo-rep-sim"), args);
    if (!m_sim->waitForStarted(5000))
        return QString();
    // Waits for a whole line, not just any bytes, so a first chunk without its newline is never
    // returned as a truncated address or device path.
    while (!m_sim->canReadLine())
        if (!m_sim->waitForReadyRead(5000))
            return QString();
    // trimmed drops the newline, leaving only the text that is handed to kelvo-rep after --tcp,
    // --serial or --com.
    return QString::fromUtf8(m_sim->readLine()).trimmed();
}

int TestKelvoRep::executa(const QStringList &args, QString *saida, QString *erros)
{
    QProcess p;
    p.start(QStringLiteral(KELVO_BIN_DIR "/kelvo-rep"),
            QStringList{QStringLiteral("--ini"), m_pasta->arquivo(QStringLiteral("sistema.INI"))} + args);
    // The minute bound leaves room for the tool's own repeats against a silent device (see
    // semResposta).
    if (!p.waitForFinished(60000))
        return -1;
    *saida = QString::fromUtf8(p.readAllStandardOutput());
    if (erros)
        *erros = QString::fromUtf8(p.readAllStandardError());
    // A crash maps to -1, which can never equal an expected exit code of 0, 1 or 2.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TestKelvoRep::status_data()
{
    // One row per line type; the value is also the switch later given to kelvo-rep.
    QTest::addColumn<QString>("linha");
    QTest::newRow("tcp") << "--tcp";
    QTest::newRow("serial") << "--serial";
}

void TestKelvoRep::status()
{
    QFETCH(QString, linha);
    // The simulator gets "--tcp 0" for the tcp row and "--pty" for the serial row, and kelvo-rep
    // then gets whatever line the simulator prints after that same switch.
    const QStringList ligacao =
        linha == QLatin1String("--tcp") ? QStringList{"--tcp", "0"} : QStringList{"--pty"};
    const QString onde =
        iniciaSimulador(ligacao + QStringList{"--nsr", "77", "--serial-number", "00004000100054321",
                                              "--clock", "01/03/2024 14:05:09"});
    QVERIFY2(!onde.isEmpty(), "the simulator did not start");
    QString saida;
    QCOMPARE(executa({linha, onde, "status"}, &saida), 0);
    // The answer must end in a newline; trimmed then removes it before positions are counted.
    QVERIFY(saida.endsWith(QLatin1Char('\n')));
    const QString r = saida.trimmed();
    // The first 17 characters fix the result code 0 and the date and minute of the simulated
    // clock; the seconds at positions 17 and 18 are left unchecked, since the clock may tick while
    // the test runs.
    QVERIFY2(r.startsWith(QLatin1String("0;01/03/24 14:05:")), qPrintable(r));
    QCOMPARE(r.mid(19, 1), QStringLiteral(";"));
    // NSR 77 from --nsr comes back zero-padded to nine digits at positions 20 to 28.
    QCOMPARE(r.mid(20, 9), QStringLiteral("000000077"));
    // The 17-digit serial sits at positions 30 to 46; with a size of 48, one more character
    // follows it.
    QCOMPARE(r.mid(30, 17), QStringLiteral("00004000100054321"));
    QCOMPARE(r.size(), 48);
}

void TestKelvoRep::comPorNumero()
{
    const QString dispositivo = iniciaSimulador({"--pty"});
    QVERIFY(!dispositivo.isEmpty());
    QFile ini(m_pasta->arquivo(QStringLiteral("sistema.INI")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Maps COM4 to the pseudo-terminal in the [PORTAS] section, so "--com 4" reaches the simulator
    // only through the INI file.
    ini.write(QByteArray("[PORTAS]\nCOM4=") + dispositivo.toUtf8() + "\n");
    ini.close();
    QString saida;
    // The six arguments after "clock" are day, month, year, hour, minute and second.
    QCOMPARE(executa({"--com", "4", "clock", "01", "03", "2024", "14", "05", "09"}, &saida), 0);
    QCOMPARE(saida, QStringLiteral("0;Data/Hora acertadas\n"));
}

void TestKelvoRep::comandos_data()
{
    // Extra simulator switches, the kelvo-rep command, its expected exit code, and the expected
    // stdout without its final newline.
    QTest::addColumn<QStringList>("simulador");
    QTest::addColumn<QStringList>("comando");
    QTest::addColumn<int>("saidaEsperada");
    QTest::addColumn<QString>("texto");
    QTest::newRow("employer-read sem empregador")
        << QStringList{} << QStringList{"employer-read"} << 1 << "23;Envie o empregador";
    QTest::newRow("employer-send") << QStringList{}
                                   << QStringList{"employer-send", "ACME", "12345678901", "", "Rua", "1"} << 0
                                   << "0;Empresa enviada";
    QTest::newRow("employer-send recusado")
        << QStringList{"--refuse", "MR"} << QStringList{"employer-send", "ACME", "1", "", "Rua", "0"} << 1
        << "21;MRP cheia - empresa não enviada - troque o rep";
    QTest::newRow("employer-send tipo invalido")
        << QStringList{} << QStringList{"employer-send", "A", "1", "", "R", "5"} << 1
        << "12;Valor inválido para o campo Tipo de Empregador";
    QTest::newRow("employee-send") << QStringList{}
                                   << QStringList{"employee-send", "123", "45", "1234567890", "ANA", "0"} << 0
                                   << "0;Funcionário enviado";
    QTest::newRow("employee-send matricula longa")
        << QStringList{} << QStringList{"employee-send", "1", "123456789", "1", "ANA", "0"} << 1
        << "4;Tamanho inválido para o campo matrícula";
    QTest::newRow("clock invalido") << QStringList{}
                                    << QStringList{"clock", "31", "02", "2024", "10", "00", "00"} << 1
                                    << "2;Formato de data/hora inválido";
    QTest::newRow("clock do computador")
        << QStringList{} << QStringList{"clock"} << 0 << "0;Data/Hora acertadas";
    // Fingerprint templates (first generation).
    const QString t1 = QString(768, QLatin1Char('A'));
    const QString t2 = QStringLiteral("0F").repeated(384);
    // Loads the simulator with two templates, both for matrícula 12, which is why the list shows
    // 00000012 twice and the count is 2.
    const QStringList dois{"--template", "12;" + t1, "--template", "12;" + t2};
    QTest::newRow("templates-list") << dois << QStringList{"templates-list"} << 0
                                    << "0;Digitais recebidas com sucesso\n00000012\n00000012";
    QTest::newRow("templates-count") << dois << QStringList{"templates-count", "12"} << 0
                                     << "0;Número de templates: 2";
    QTest::newRow("templates-erase") << dois << QStringList{"templates-erase", "12"} << 0
                                     << "0;Templates da matrícula apagadas!";
    QTest::newRow("templates-erase recusado")
        << QStringList{"--refuse-erase"} << QStringList{"templates-erase", "12"} << 1
        << "26;Erro ao apagar templates da matrícula.";
    QTest::newRow("template-send") << QStringList{} << QStringList{"template-send", "1234", t2} << 0
                                   << "0;Biometria enviada com sucesso!";
    QTest::newRow("template-send limite de dedos")
        << QStringList{"--refuse-template", "FL"} << QStringList{"template-send", "1234", t2} << 1
        << "25;Limite de dedos esgotado para essa matrícula";
    QTest::newRow("template-send não hexadecimal")
        << QStringList{} << QStringList{"template-send", "1234", QString(768, QLatin1Char('X'))} << 1
        << "34;Digital inválida no banco: não é hexadecimal";
    QTest::newRow("template-receive") << dois << QStringList{"template-receive", "12"} << 0
                                      << "0;Biometria recebida com sucesso!\n" + t1 + "\n" + t2;
    // "@mt.txt" is replaced in comandos by a path in the test folder; the file's content is
    // checked there.
    QTest::newRow("mt-read") << QStringList{"--employee", "1;2;3;ANA"} << QStringList{"mt-read", "@mt.txt"}
                             << 0 << "0;Leitura realizada com sucesso";
}

void TestKelvoRep::comandos()
{
    QFETCH(QStringList, simulador);
    QFETCH(QStringList, comando);
    QFETCH(int, saidaEsperada);
    QFETCH(QString, texto);
    const QString onde = iniciaSimulador(QStringList{"--tcp", "0"} + simulador);
    QVERIFY(!onde.isEmpty());
    // The loop edits the local copy from QFETCH, turning each "@name" into the path of name inside
    // the test folder.
    for (QString &c : comando)
        if (c.startsWith(QLatin1Char('@')))
            c = m_pasta->arquivo(c.mid(1));
    QString saida;
    QCOMPARE(executa(QStringList{"--tcp", onde} + comando, &saida), saidaEsperada);
    // The whole of stdout is compared, so any extra line the tool prints breaks the row.
    QCOMPARE(saida, texto + QLatin1Char('\n'));
    if (comando.first() == QLatin1String("mt-read")) {
        QFile f(m_pasta->arquivo(QStringLiteral("mt.txt")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The one --employee record must be written as this line, padded with 48 spaces and ended
        // with CRLF.
        QCOMPARE(f.readAll(), QByteArray("10000000000002000000000003ANA;") + QByteArray(48, ' ') + "\r\n");
    }
}

void TestKelvoRep::rastro()
{
    const QString onde = iniciaSimulador({"--tcp", "0"});
    QString saida, erros;
    QCOMPARE(executa({"--trace", "--tcp", onde, "status"}, &saida, &erros), 0);
    // With --trace the protocol exchange goes to stderr; one line going out (>>>>) and one coming
    // back (<<<<) are required.
    QVERIFY2(erros.contains(QLatin1String(" - >>>>  TCM\n")), qPrintable(erros));
    QVERIFY(erros.contains(QLatin1String(" - <<<< [CMD_INICIASERIAL]  33 (!)\n")));
    // Without the switches no trace file is written.
    QVERIFY(!QFile::exists(m_pasta->arquivo(QStringLiteral("logPROTOCOLO.txt"))));
    // Neither logPROTOCOLO.txt nor log.txt may appear in the folder.
    QVERIFY(!QFile::exists(m_pasta->arquivo(QStringLiteral("log.txt"))));
}

void TestKelvoRep::semResposta()
{
    // With the protocol's own timings: five repeats, six ticks, then an empty line.
    const QString onde = iniciaSimulador({"--tcp", "0", "--silent"});
    QString saida;
    // The failure is exit code 1 with one empty line on stdout, not a usage error.
    QCOMPARE(executa({"--tcp", onde, "status"}, &saida), 1);
    QCOMPARE(saida, QStringLiteral("\n"));
}

void TestKelvoRep::usoErrado_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nada") << QStringList{};
    QTest::newRow("sem linha") << QStringList{"status"};
    QTest::newRow("comando desconhecido") << QStringList{"--tcp", "127.0.0.1:1", "reboot"};
    QTest::newRow("argumentos a menos") << QStringList{"--tcp", "127.0.0.1:1", "clock", "01", "02"};
    QTest::newRow("acao nao numerica")
        << QStringList{"--tcp", "127.0.0.1:1", "employee-send", "1", "2", "3", "A", "x"};
    QTest::newRow("porta invalida") << QStringList{"--tcp", "127.0.0.1:abc", "status"};
    // REP2 given over TCP, and fingerprint commands on REP2, count as wrong use and are not device
    // failures.
    QTest::newRow("REP2 por TCP") << QStringList{"--tcp", "127.0.0.1:1", "--model", "REP2", "status"};
    QTest::newRow("modelo desconhecido") << QStringList{"--com", "1", "--model", "XPTO", "status"};
    QTest::newRow("templates-count sem matrícula") << QStringList{"--tcp", "127.0.0.1:1", "templates-count"};
    QTest::newRow("digitais no REP2") << QStringList{"--com", "1", "--model", "REP2", "templates-list"};
}

void TestKelvoRep::usoErrado()
{
    QFETCH(QStringList, args);
    QString saida, erros;
    // Exit code 2 is the usage case, apart from 1 for a command the device refused or never
    // answered.
    QCOMPARE(executa(args, &saida, &erros), 2);
    QVERIFY(saida.isEmpty());
    QVERIFY(erros.contains(QLatin1String("uso: kelvo-rep")));
}

void TestKelvoRep::semWidgets()
{
    // The headless tool runs where no window system is: it links no Qt Widgets
    // (Qt Gui is there for the reports' PDF pages, painted offscreen).
    QProcess ldd;
    // ldd lists the shared libraries the dynamic loader would resolve for the built binary.
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(KELVO_BIN_DIR "/kelvo-rep")});
    QVERIFY(ldd.waitForFinished(30000));
    const QString bibliotecas = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    // Requiring libQt6Core shows ldd really produced a library list, so the missing Widgets
    // library below is not just empty output.
    QVERIFY2(bibliotecas.contains(QStringLiteral("libQt6Core")), qPrintable(bibliotecas));
    QVERIFY2(!bibliotecas.contains(QStringLiteral("libQt6Widgets")), qPrintable(bibliotecas));
}

// QTEST_GUILESS_MAIN builds the test on a QCoreApplication, without a GUI application object.
QTEST_GUILESS_MAIN(TestKelvoRep)
#include "test_kelvorep.moc"
