// The search: its statement in both dialects, and the window against the real
// test database (filter bound as a parameter, limits, sorting kept per table,
// the key returned, errors reaching the caller after the window is gone).
#include "data/dmdados.h"
#include "data/pesquisa.h"
#include "data/sistema.h"
#include "registers/tfpesquisa.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "data/modeloconsulta.h"

using namespace kelvo;
using namespace kelvo::teste;

// Qt Test runs the private slots in the order declared, calling each _data slot first to supply
// the rows of its test. The database, data module and interaction scope are built once in
// initTestCase and shared by every test, so the rows inserted there are what each count and
// listing below expects.
class TestPesquisa : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void textoDoComando_data();
    void textoDoComando();
    void limiteEmVigor_data();
    void limiteEmVigor();
    void colunaDaJuncaoMostradaNuncaPesquisada();
    void filtroDigitadoNaoQuebraNemAlarga_data();
    void filtroDigitadoNaoQuebraNemAlarga();
    void linhaComColunasNulasNuncaListada();
    void departamentoDevolveChaveNoValor3();
    void limiteDaCaixa();
    void ordemGuardadaPorTabelaCliqueNao();
    void teclasDaCaixaDeFiltro();
    void colunaInexistenteChegaAoChamador();

private:
    // Returns the display text of column 0 for every row of the current result, in the order the
    // query sorted it, so a test can compare a whole listing with one QStringList.
    QStringList coluna0(TfPesquisa &p);
    // Created before the server check and kept until the test object is destroyed, after the
    // database objects are gone.
    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    // Filled by criaBancoDoPrograma and reset before m_banco in cleanupTestCase, the reverse of
    // creation.
    std::unique_ptr<TdmDados> m_dm;
    // Declared before m_escopo, which is given its address, so C++ destroys m_escopo first and the
    // scope never outlives what it points at.
    InteracaoGravada m_g;
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
};

// The interaction scope and the folder come first, the server requirement is checked next, and
// only then is the test database created and filled. A failure in QVERIFY2 returns from this slot
// with the error text from criaBancoDoPrograma.
void TestPesquisa::initTestCase()
{
    m_escopo = std::make_unique<InteracaoNoEscopo>(&m_g);
    m_pasta = std::make_unique<PastaTeste>();
    KELVO_EXIGE_SERVIDOR();
    m_banco = std::make_unique<BancoTeste>();
    QString erro;
    QVERIFY2(criaBancoDoPrograma(*m_banco, &m_dm, &erro), qPrintable(erro));
    QSqlDatabase db = m_dm->ConexaoBD();
    // Five companies whose names hold the characters the filter must take literally: a percent
    // sign, an underscore, a backslash and a quote. In the C++ literal, 'ACO\\\\INOX' becomes the
    // SQL 'ACO\\INOX', which the server stores as ACO\INOX, the name the backslash row expects;
    // 'D''AVILA' stores D'AVILA.
    executa(db, "insert into tbempresa (razaosocial, tipopessoafj, cpfcnpj) values "
                "('PADARIA PAO DOURADO', 'J', '11222333000181'), ('MERCADO 100% BOM', 'J', '191'), "
                "('LOJA A_B', 'F', '12345678909'), ('ACO\\\\INOX', 'J', '11444777000161'), "
                "('D''AVILA', 'J', '11222333000181')");
    executa(db, "insert into tbdepto (nomedepto, codigoexporta) values ('VENDAS', 'V1'), ('PRODUCAO', 'P1')");
    // A department with a null name, inserted apart from the others;
    // linhaComColunasNulasNuncaListada expects it to be left out of the listing.
    executa(db, "insert into tbdepto (nomedepto, codigoexporta) values (null, 'SEMNOME')");
    // Two employees, ANA and BRUNO, the two rows colunaDaJuncaoMostradaNuncaPesquisada counts.
    executa(
        db,
        "insert into tbcolaborador (matricula, codigo, nome, pis, idempresa, demitido) values "
        "('1', '000001', 'ANA', '012345678901', 1, 'N'), ('2', '000002', 'BRUNO', '012345678902', 2, 'N')");
}

// Releases in the reverse order of creation: the data module before the test database object, and
// the interaction scope last. m_pasta goes with the test object.
void TestPesquisa::cleanupTestCase()
{
    m_dm.reset();
    m_banco.reset();
    m_escopo.reset();
}

// Dialect 0 and 1 are cast to Dialeto in the test. The expected texts include the double spaces
// the builder emits, because QCOMPARE checks the string exactly. MySQL puts "limit N" after the
// sort clause, SQL Server puts "TOP N" right after distinct, and an empty limit gives the same
// text in both dialects.
void TestPesquisa::textoDoComando_data()
{
    QTest::addColumn<int>("dialeto");
    QTest::addColumn<QString>("limite");
    QTest::addColumn<QString>("esperado");
    // Each searched column gets its own numbered parameter and ESCAPE '!', so four columns give
    // pfiltro1 to pfiltro4.
    const QString onde = " WHERE (tbempresa.razaosocial LIKE :pfiltro1 ESCAPE '!' OR tbempresa.cpfcnpj LIKE "
                         ":pfiltro2 ESCAPE '!' OR tbempresa.tipopessoafj LIKE :pfiltro3 ESCAPE '!' OR "
                         "tbempresa.localtrabalho LIKE :pfiltro4 ESCAPE '!')";
    // idempresa is selected last but never appears in the WHERE clause.
    const QString cols = "razaosocial,cpfcnpj,tipopessoafj,localtrabalho,idempresa FROM tbempresa";
    QTest::newRow("MySQL, limit 5 after the sort clause")
        << 0 << "5"
        << "SELECT distinct  " + cols + onde + "\norder by razaosocial  limit 5";
    QTest::newRow("SQL Server, TOP 5 after distinct")
        << 1 << "5"
        << "SELECT distinct  TOP 5 " + cols + onde + "\norder by razaosocial ";
    QTest::newRow("MySQL, no limit") << 0 << ""
                                     << "SELECT distinct  " + cols + onde + "\norder by razaosocial ";
    QTest::newRow("SQL Server, no limit") << 1 << ""
                                          << "SELECT distinct  " + cols + onde + "\norder by razaosocial ";
}

void TestPesquisa::textoDoComando()
{
    QFETCH(int, dialeto);
    QFETCH(QString, limite);
    QFETCH(QString, esperado);
    // The last argument picks the sort column by index: 0 gives "order by razaosocial", the first
    // column of the list. The typed filter "o'b\"x" comes back as the parameter "%obx%": both
    // kinds of quote are removed and the text is wrapped in percent signs.
    const SqlPesquisa s =
        montaSqlPesquisa(pesquisaEmpresas(), static_cast<Dialeto>(dialeto), "o'b\"x", limite, 0);
    QCOMPARE(s.texto, esperado);
    // Quotes are dropped from the filter, which is a bound value.
    QCOMPARE(s.parametros.value("pfiltro1").toString(), QString("%obx%"));
    // One bound value per searched column, four for the company search.
    QCOMPARE(s.parametros.size(), 4);
}

// The rules for the limit box: a number replaces the limit in force, an empty box removes it, and
// "0" leaves whatever was in force, even when that is no limit at all.
void TestPesquisa::limiteEmVigor_data()
{
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("atual");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("5 becomes the limit") << "5"
                                         << "200"
                                         << "5";
    QTest::newRow("empty box: no limit") << ""
                                         << "200"
                                         << "";
    QTest::newRow("0 keeps the limit in force") << "0"
                                                << "200"
                                                << "200";
    QTest::newRow("0 after no limit") << "0"
                                      << ""
                                      << "";
}

void TestPesquisa::limiteEmVigor()
{
    QFETCH(QString, caixa);
    QFETCH(QString, atual);
    QFETCH(QString, esperado);
    // Qualified with kelvo:: because inside this member the unqualified name would find the test
    // slot of the same name.
    QCOMPARE(kelvo::limiteEmVigor(caixa, atual), esperado);
}

// With sort index 4, the statement orders by the joined company name and selects it just before
// the employee key, yet no LIKE on it appears in the WHERE clause. Either the qualified or the
// bare key name is accepted.
void TestPesquisa::colunaDaJuncaoMostradaNuncaPesquisada()
{
    const SqlPesquisa s = montaSqlPesquisa(pesquisaColaboradores(true), Dialeto::MySQL, "", "", 4);
    QVERIFY(s.texto.contains("tbempresa.razaosocial,tbcolaborador.idcolaborador") ||
            s.texto.contains("tbempresa.razaosocial,idcolaborador"));
    QVERIFY(s.texto.contains(" left JOIN tbempresa ON tbempresa.idempresa = tbcolaborador.idempresa"));
    // The joined table's name must never be used as a column of tbcolaborador.
    QVERIFY(!s.texto.contains("tbcolaborador.tbempresa"));
    QVERIFY(!s.texto.contains("razaosocial LIKE"));
    QVERIFY(s.texto.endsWith("order by tbempresa.razaosocial "));

    // On the real server: the company name is listed and sortable, but typing
    // it finds nobody.
    TfPesquisa p(pesquisaColaboradores(true));
    QVERIFY(p.prepara());
    QCOMPARE(p.modelo()->rowCount(), 2);
    QCOMPARE(p.modelo()->data(p.modelo()->index(0, 4)).toString(), QString("PADARIA PAO DOURADO"));
    // Typing the company name finds nobody, since only the employee's own columns are searched;
    // "BRU" then finds BRUNO alone.
    p.EdtIncremental()->setText("PADARIA");
    QVERIFY(p.pesquisa());
    QCOMPARE(p.modelo()->rowCount(), 0);
    p.EdtIncremental()->setText("BRU");
    QVERIFY(p.pesquisa());
    QCOMPARE(p.modelo()->rowCount(), 1);
    QCOMPARE(p.valores().value(2).toString().trimmed(), QString("BRUNO"));
}

QStringList TestPesquisa::coluna0(TfPesquisa &p)
{
    QStringList r;
    for (int i = 0; i < p.modelo()->rowCount(); ++i)
        r << p.modelo()->data(p.modelo()->index(i, 0)).toString();
    return r;
}

// Each row pairs the typed text with the companies expected in column 0. % and _ match as plain
// characters, so "%" alone finds only the name holding a percent sign. Quotes are dropped before
// binding: "D'AV" turns into "DAV", which no name holds, while "'AVILA" turns into "AVILA", found
// inside D'AVILA. The row with quotes and OR becomes plain text that matches nothing.
void TestPesquisa::filtroDigitadoNaoQuebraNemAlarga_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("percent") << "100%" << QStringList{"MERCADO 100% BOM"};
    QTest::newRow("percent alone") << "%" << QStringList{"MERCADO 100% BOM"};
    QTest::newRow("underscore") << "A_B" << QStringList{"LOJA A_B"};
    QTest::newRow("backslash") << "O\\I" << QStringList{"ACO\\INOX"};
    QTest::newRow("quote dropped") << "D'AV" << QStringList{};
    QTest::newRow("quote dropped, the rest found") << "'AVILA" << QStringList{"D'AVILA"};
    QTest::newRow("injection attempt") << "X' OR '1'='1" << QStringList{};
    // The server compares without regard to accents.
    QTest::newRow("accents") << "PÃO" << QStringList{"PADARIA PAO DOURADO"};
    // A 300-character filter must still run without error and simply find nothing.
    QTest::newRow("300 characters") << QString(300, 'A') << QStringList{};
}

void TestPesquisa::filtroDigitadoNaoQuebraNemAlarga()
{
    QFETCH(QString, digitado);
    QFETCH(QStringList, esperado);
    TfPesquisa p(pesquisaEmpresas());
    QVERIFY(p.prepara());
    // The limit box is emptied so that a saved limit can't cut the expected rows; on failure, the
    // window's error text is printed.
    p.edLimite()->setText("");
    p.EdtIncremental()->setText(digitado);
    QVERIFY2(p.pesquisa(), qPrintable(p.erro().texto()));
    QCOMPARE(coluna0(p), esperado);
}

// VENDAS was inserted before PRODUCAO, so the listed order comes from the sort by name; the
// department with a null name is absent.
void TestPesquisa::linhaComColunasNulasNuncaListada()
{
    TfPesquisa p(pesquisaDepartamentos());
    QVERIFY(p.prepara());
    QCOMPARE(coluna0(p), (QStringList{"PRODUCAO", "VENDAS"}));
}

// The department key is read from the server by name, since the server assigns it.
void TestPesquisa::departamentoDevolveChaveNoValor3()
{
    const int idVendas =
        valor(m_dm->ConexaoBD(), "select iddepto from tbdepto where nomedepto = 'VENDAS'").toInt();
    // aoMostrar is a static hook, set before AbrirPesquisa and handed the window. The single-shot
    // timer defers the typing and the Return until control reaches the event loop, after the hook
    // has returned. The hook is cleared right after the call so later tests don't inherit it.
    TfPesquisa::aoMostrar = [](TfPesquisa &p) {
        QTimer::singleShot(0, &p, [&p] {
            p.EdtIncremental()->setText("VEND");
            QTest::keyClick(p.EdtIncremental(), Qt::Key_Return);
        });
    };
    ErroBanco e;
    const QVariantList v = AbrirPesquisa(pesquisaDepartamentos(), nullptr, &e);
    TfPesquisa::aoMostrar = nullptr;
    QVERIFY(e.ok());
    // Six values come back: the name in value 0, the department key in both value 2 and value 3,
    // and null in value 4.
    QCOMPARE(v.size(), 6);
    QCOMPARE(v.value(0).toString(), QString("VENDAS"));
    QCOMPARE(v.value(3).toInt(), idVendas);
    QCOMPARE(v.value(2).toInt(), idVendas);
    QVERIFY(v.value(4).isNull());
    // The display shows one column only.
    TfPesquisa p(pesquisaDepartamentos());
    QVERIFY(p.prepara());
    QVERIFY(!p.grade()->isColumnHidden(0));
    QVERIFY(p.grade()->isColumnHidden(1) && p.grade()->isColumnHidden(2) && p.grade()->isColumnHidden(3));
}

// A limit saved under PESQLIMIT for tbempresa is applied on prepara, giving 2 of the 5 companies
// with " limit 2" at the end of the statement. "0" keeps 2, and an empty box lists all 5 with no
// limit clause.
void TestPesquisa::limiteDaCaixa()
{
    ArquivoConfig().escreveTexto("PESQLIMIT", "tbempresa", "2");
    TfPesquisa p(pesquisaEmpresas());
    QVERIFY(p.prepara());
    QCOMPARE(p.modelo()->rowCount(), 2);
    QVERIFY(p.sqlAtual().endsWith(" limit 2"));
    p.edLimite()->setText("0"); // keeps 2
    QVERIFY(p.pesquisa());
    QCOMPARE(p.modelo()->rowCount(), 2);
    p.edLimite()->setText("");
    QVERIFY(p.pesquisa());
    QCOMPARE(p.modelo()->rowCount(), 5);
    QVERIFY(!p.sqlAtual().contains("limit"));
    // Every change of the box is kept for the table.
    QCOMPARE(ArquivoConfig().leTexto("PESQLIMIT", "tbempresa"), QString());
    // Setting "3" stores it at once, without a search.
    p.edLimite()->setText("3");
    QCOMPARE(ArquivoConfig().leTexto("PESQLIMIT", "tbempresa"), QString("3"));
    // The saved limit is emptied again so later tests and runs start with none.
    ArquivoConfig().escreveTexto("PESQLIMIT", "tbempresa", "");
}

// A stored sort index of 1 selects cpfcnpj; the columns are razaosocial, cpfcnpj, tipopessoafj and
// localtrabalho at indexes 0 to 3. The inner block destroys the first window before the last
// check.
void TestPesquisa::ordemGuardadaPorTabelaCliqueNao()
{
    ArquivoConfig().escreveInteiro("Pesquisa", "tbempresa", 1);
    {
        TfPesquisa p(pesquisaEmpresas());
        QVERIFY(p.prepara());
        QCOMPARE(p.ComboBox1()->currentIndex(), 1);
        QVERIFY(p.sqlAtual().contains("order by cpfcnpj"));
        // A title click sorts for this opening only.
        emit p.grade()->horizontalHeader()->sectionClicked(0);
        QVERIFY(p.sqlAtual().contains("order by razaosocial"));
        QCOMPARE(ArquivoConfig().leInteiro("Pesquisa", "tbempresa", -1), 1);
        // The list's choice is kept.
        p.ComboBox1()->setCurrentIndex(3);
        emit p.ComboBox1()->activated(3);
        QVERIFY(p.sqlAtual().contains("order by localtrabalho"));
        QCOMPARE(ArquivoConfig().leInteiro("Pesquisa", "tbempresa", -1), 3);
    }
    // A stored index of -4, outside the list, falls back to the first entry, index 0.
    ArquivoConfig().escreveInteiro("Pesquisa", "tbempresa", -4);
    TfPesquisa p(pesquisaEmpresas());
    QVERIFY(p.prepara());
    QCOMPARE(p.ComboBox1()->currentIndex(), 0);
}

void TestPesquisa::teclasDaCaixaDeFiltro()
{
    // Down moves to the next row, Enter accepts it; Esc cancels with nothing.
    TfPesquisa::aoMostrar = [](TfPesquisa &p) {
        QTimer::singleShot(0, &p, [&p] {
            QTest::keyClick(p.EdtIncremental(), Qt::Key_Down);
            QTest::keyClick(p.EdtIncremental(), Qt::Key_Return);
        });
    };
    // Sorted by name, the list starts ACO\INOX, D'AVILA, LOJA A_B, so one Down from the first row
    // lands on D'AVILA.
    ArquivoConfig().escreveInteiro("Pesquisa", "tbempresa", 0);
    QVariantList v = AbrirPesquisa(pesquisaEmpresas());
    QCOMPARE(v.value(0).toString().trimmed(), QString("D'AVILA")); // second by name
    TfPesquisa::aoMostrar = [](TfPesquisa &p) {
        QTimer::singleShot(0, &p, [&p] { QTest::keyClick(p.EdtIncremental(), Qt::Key_Escape); });
    };
    v = AbrirPesquisa(pesquisaEmpresas());
    QVERIFY(!valorEscolhido(v.value(0)));
    // Enter on an empty result gives nulls.
    TfPesquisa::aoMostrar = [](TfPesquisa &p) {
        QTimer::singleShot(0, &p, [&p] {
            p.EdtIncremental()->setText("NINGUEM");
            QTest::keyClick(p.EdtIncremental(), Qt::Key_Return);
        });
    };
    v = AbrirPesquisa(pesquisaEmpresas());
    // Cleared after the last opening so the hook doesn't reach later tests.
    TfPesquisa::aoMostrar = nullptr;
    QVERIFY(v.value(0).isNull() && v.value(4).isNull());
}

// Column 1 of the search is renamed to one the server lacks, and the hook records whether the
// window was shown. The failing query must leave the window unshown and give no chosen value. It
// must also pass the server's error, naming the column, back through the ErroBanco.
void TestPesquisa::colunaInexistenteChegaAoChamador()
{
    ConsultaPesquisa c = pesquisaReps();
    c.colunas[1] = "naoexiste";
    bool mostrou = false;
    TfPesquisa::aoMostrar = [&mostrou](TfPesquisa &) { mostrou = true; };
    ErroBanco e;
    const QVariantList v = AbrirPesquisa(c, nullptr, &e);
    TfPesquisa::aoMostrar = nullptr;
    QVERIFY(!e.ok());
    QVERIFY(!mostrou);
    QVERIFY(!valorEscolhido(v.value(0)));
    QVERIFY(e.texto().contains("naoexiste"));
}

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TestPesquisa)
#include "test_pesquisa.moc"
