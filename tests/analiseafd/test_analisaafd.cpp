// "Analisar AFD": a clean file shows no finding; a damaged copy lists the
// damaged lines with their text, the filter keeps one kind, and the report is
// saved as text.
#include "analiseafd/tfanalisaafd.h"
#include "testsupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace kelvo;

// Qt Test runs each private slot as one test, calling init before each. The tests share a fresh
// folder for the AFD file and the recorder of shown messages.
class TestAnalisaAFD : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void arquivoLimpo();
    void copiaDanificada();
    void arquivoQueNaoAbre();

private:
    QString grava(const QByteArray &bytes);
    bool analisa(TfAnalisaAFD &w, const QString &arquivo);
    // Recreated in init, so each test writes AFD.txt and the report into its own folder.
    std::unique_ptr<teste::PastaTeste> m_pasta;
    InteracaoGravada m_gravada;
};

namespace {
// Reads the clean fixture file. Returns an empty array if the file cannot be opened.
QByteArray limpo()
{
    QFile f(QStringLiteral(KELVO_FIXTURES "/afd/limpo-1510.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

void TestAnalisaAFD::init()
{
    m_pasta = std::make_unique<teste::PastaTeste>();
    m_gravada.limpa();
}

// Always writes to the same name, AFD.txt, in the test's folder. If the open fails, nothing is
// written but the path is still returned.
QString TestAnalisaAFD::grava(const QByteArray &bytes)
{
    const QString arquivo = m_pasta->arquivo(QStringLiteral("AFD.txt"));
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return arquivo;
}

// The spy exists before analisa is called, so a signal emitted during the call is already counted.
// Then count() > 0 skips the wait. If analisa returns false, short-circuiting means nothing is
// awaited. Otherwise the end is awaited for up to 30 s.
bool TestAnalisaAFD::analisa(TfAnalisaAFD &w, const QString &arquivo)
{
    QSignalSpy fim(&w, &TfAnalisaAFD::analiseTerminada);
    return w.analisa(arquivo) && (fim.count() > 0 || fim.wait(30000));
}

void TestAnalisaAFD::arquivoLimpo()
{
    InteracaoNoEscopo escopo(&m_gravada);
    TfAnalisaAFD w;
    w.show();
    QVERIFY(analisa(w, grava(limpo())));
    auto *tabela = w.findChild<QTableView *>(QStringLiteral("gdAchados"));
    QCOMPARE(tabela->model()->rowCount(), 0);
    QVERIFY(w.findChild<QLabel *>(QStringLiteral("lbSituacao"))
                ->text()
                .startsWith(QStringLiteral("Nenhum problema")));
    const QString resumo = w.findChild<QPlainTextEdit *>(QStringLiteral("mmResumo"))->toPlainText();
    QVERIFY2(resumo.contains(QStringLiteral("Empregador: CNPJ 11222333000181 - Padaria Pão Dourado Ltda")),
             qPrintable(resumo));
    // Saving stays possible even when there is no finding, so a clean result can be reported too.
    QVERIFY(w.findChild<QPushButton *>(QStringLiteral("btSalvar"))->isEnabled());
}

void TestAnalisaAFD::copiaDanificada()
{
    InteracaoNoEscopo escopo(&m_gravada);
    QByteArray b = limpo();
    // Line 3 (type 5): operation letter; line 6 (type 4): an hour that does
    // not exist; and a record cut short at line 7.
    b[b.indexOf("000000002") + 22] = 'X';
    b[b.indexOf("000000005") + 18] = '2';
    b[b.indexOf("000000005") + 19] = '7';
    b.remove(b.indexOf("000000006") + 30, 2);
    TfAnalisaAFD w;
    w.show();
    QVERIFY(analisa(w, grava(b)));
    auto *tabela = w.findChild<QTableView *>(QStringLiteral("gdAchados"));
    QAbstractItemModel *m = tabela->model();
    // Findings come in line order 3, 6, 7, with the line number in column 0 and the kind in column
    // 2.
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->index(0, 0).data().toLongLong(), 3);
    QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("Tipo de operação"));
    QCOMPARE(m->index(1, 0).data().toLongLong(), 6);
    QCOMPARE(m->index(2, 0).data().toLongLong(), 7);
    QCOMPARE(m->index(2, 2).data().toString(), QStringLiteral("Tamanho do registro"));

    // The selected finding shows its line under a ruler of byte positions.
    tabela->selectRow(1);
    const QString linha = w.findChild<QPlainTextEdit *>(QStringLiteral("mmLinha"))->toPlainText();
    QVERIFY2(linha.startsWith(QStringLiteral("Linha 6 (34 bytes):")), qPrintable(linha));
    // The ruler repeats the digits 1 to 0 up to the line's 34 bytes. The line text follows on the
    // next row.
    QVERIFY(linha.contains(QStringLiteral("1234567890123456789012345678901234\n0000000054")));

    // Filter by kind: only the length finding stays.
    auto *filtro = w.findChild<QComboBox *>(QStringLiteral("cbFiltro"));
    QCOMPARE(filtro->count(), 4); // all, and the three kinds found
    // Each filter item carries the kind's text as its data. The model read earlier is the one
    // being filtered, so m's row count drops at once.
    filtro->setCurrentIndex(filtro->findData(QStringLiteral("Tamanho do registro")));
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->index(0, 0).data().toLongLong(), 7);

    // The report holds the summary and the findings shown.
    const QString relatorio = m_pasta->arquivo(QStringLiteral("relatorio.txt"));
    QVERIFY(w.salvaRelatorio(relatorio));
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Relatório salvo em ") + relatorio + QLatin1Char('.'));
    // The report is read back as Latin-1, and its lines end in CRLF.
    const QString texto = QString::fromLatin1(teste::lido(relatorio));
    QVERIFY2(texto.contains(QStringLiteral("linha 7: Registro tipo 3 com 32 bytes; o leiaute pede 34.\r\n")),
             qPrintable(texto));
    QVERIFY(!texto.contains(QStringLiteral("linha 3:")));
    QVERIFY(texto.contains(QStringLiteral("Erros: 3; avisos: 0")));
    // Index 0 is the "all" entry, which brings back every finding.
    filtro->setCurrentIndex(0);
    QCOMPARE(m->rowCount(), 3);
}

void TestAnalisaAFD::arquivoQueNaoAbre()
{
    InteracaoNoEscopo escopo(&m_gravada);
    TfAnalisaAFD w;
    // The path lies in the folder but was never written, so analisa fails at once and no analysis
    // stays running.
    QVERIFY(!w.analisa(m_pasta->arquivo(QStringLiteral("nao-existe.txt"))));
    QVERIFY(m_gravada.ultima().startsWith(QStringLiteral("Não foi possível abrir o arquivo ")));
    QVERIFY(!w.emAnalise());
}

QTEST_MAIN(TestAnalisaAFD)
#include "test_analisaafd.moc"
