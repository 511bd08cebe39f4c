// kelvo-rep afd-check, run as the real program on files of tests/fixtures/afd.
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTest>

class TestAfdCheckCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void arquivos_data();
    void arquivos();
    void usoErrado();
};

namespace {
// Reads the clean 1510 fixture. If it cannot be opened the result is an empty array, which
// arquivos rejects before any comparison, so a missing fixture fails plainly instead of as wrong
// findings.
QByteArray limpo()
{
    QFile f(QStringLiteral(KELVO_FIXTURES "/afd/limpo-1510.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs kelvo-rep with the given arguments and returns its exit code, or -1 if it has not finished
// within 60 seconds. Standard error is read only when erros is given.
int executa(const QStringList &args, QString *saida, QString *erros = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(KELVO_BIN_DIR "/kelvo-rep"), args);
    if (!p.waitForFinished(60000))
        return -1;
    *saida = QString::fromUtf8(p.readAllStandardOutput());
    if (erros)
        *erros = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}
} // namespace

void TestAfdCheckCli::arquivos_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("saida");
    QTest::addColumn<QStringList>("linhas"); // the findings, in order, before the summary

    QTest::newRow("limpo") << limpo() << 0 << QStringList();
    QByteArray pis = limpo();
    // Line 5 holds NSR 4; its PIS ends at byte 34.
    const qsizetype inicio5 = pis.indexOf("000000004");
    // inicio5 is the 0-based index where the NSR starts, so +33 is the record's 34th byte, the
    // last PIS digit. The checker rejects that digit and the exit code becomes 1.
    pis[inicio5 + 33] = '6';
    QTest::newRow("PIS errado") << pis << 1
                                << QStringList{QStringLiteral(
                                       "linha 5: PIS \"012056412546\" inválido (dígito verificador).")};
    QByteArray lf = limpo();
    // Every CR LF becomes a bare LF. The finding is only a warning, so the exit code stays 0, and
    // it counts all 8 lines.
    lf.replace("\r\n", "\n");
    QTest::newRow("só LF") << lf << 0
                           << QStringList{
                                  QStringLiteral("linha 1: aviso: 8 linha(s) terminam só com LF, sem CR (a "
                                                 "primeira: linha 1); o AFD usa CR LF.")};
    // An empty file is an error with exit code 1. It is reported against "arquivo" rather than a
    // line number.
    QTest::newRow("vazio") << QByteArray() << 1
                           << QStringList{QStringLiteral(
                                  "arquivo: Arquivo vazio: não há cabeçalho, registros nem trailer.")};
}

void TestAfdCheckCli::arquivos()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, saida);
    QFETCH(QStringList, linhas);
    QVERIFY(!limpo().isEmpty());
    kelvo::teste::PastaTeste pasta;
    const QString arquivo = pasta.arquivo(QStringLiteral("AFD.txt"));
    {
        // The inner scope closes the file, so all bytes are on disk before kelvo-rep reads it.
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString out, err;
    // No settings file: the registers are not consulted, the file is checked.
    QCOMPARE(executa({QStringLiteral("afd-check"), arquivo}, &out, &err), saida);
    // Empty lines are dropped. The output is the findings in order, then a summary that starts
    // with the Leiaute line and ends with the Erros line, as the next three checks require.
    const QStringList l = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(l.mid(0, linhas.size()), linhas);
    QVERIFY2(l.value(linhas.size()).startsWith(QStringLiteral("Leiaute: ")), qPrintable(out));
    QVERIFY(l.last().startsWith(QStringLiteral("Erros: ")));
    // Only the clean fixture's summary is checked field by field.
    if (saida == 0 && linhas.isEmpty()) {
        QVERIFY(out.contains(QStringLiteral("Leiaute: Portaria 1510/2009")));
        QVERIFY(out.contains(
            QStringLiteral("Registros: tipo 1: 1, tipo 2: 1, tipo 3: 3, tipo 4: 1, tipo 5: 1, tipo 9: 1")));
        QVERIFY(out.contains(QStringLiteral("Empregador: CNPJ 11222333000181 - Padaria Pão Dourado Ltda")));
        QVERIFY(out.contains(QStringLiteral("REP: 00004000000000101")));
    }
}

void TestAfdCheckCli::usoErrado()
{
    QString out, err;
    // With no file argument the exit code is 2 and the usage text goes to standard error. A path
    // that cannot be opened gives 1.
    QCOMPARE(executa({QStringLiteral("afd-check")}, &out, &err), 2);
    QVERIFY(err.contains(QStringLiteral("afd-check ARQUIVO")));
    QCOMPARE(executa({QStringLiteral("afd-check"), QStringLiteral("/nao/existe.txt")}, &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("Não foi possível abrir o arquivo")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestAfdCheckCli)
#include "test_afdcheckcli.moc"
