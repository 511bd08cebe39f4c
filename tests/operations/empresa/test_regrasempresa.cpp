// The company save rules on the data module's tbEmpresa dataset, against the
// real test server.

#include "ambiente.h"
#include "data/textos.h"

#include <QTest>

using namespace kelvo;
using namespace kelvo::teste;

// Tests the save rules on the data module's tbEmpresa dataset. init() empties the environment
// before each function, so the company counts asserted below start from zero.
class TestRegrasEmpresa : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // KELVO_EXIGE_SERVIDOR comes first, so the prepare step is only reached when a test server is
    // configured. If preparing fails, its error text becomes the failure message.
    void initTestCase();
    void cleanupTestCase() { m_amb.encerra(); }
    // Clears the stored messages as well as the environment, so a message left by one test
    // function cannot satisfy or break the checks of the next.
    void init();

    void verificacaoCpfCnpj_data();
    void verificacaoCpfCnpj();
    void gravacao_data();
    void gravacao();
    void marcaDesligaVerificacao();
    void camposObrigatoriosDepoisDaVerificacao_data();
    void camposObrigatoriosDepoisDaVerificacao();
    void novaEmpresaFicaAtualPelaChaveDaInsercao();
    void alteracaoNaoMudaDeRegistro();

private:
    // Adds one company through the dataset's own save path, so the registered rules run. It
    // returns the result of grava(). On failure the dataset is left inserting, and callers either
    // correct the values and save, or cancel.
    bool insereEGrava(const QString &razao, const QString &cpfcnpj);

    AmbienteEmpresa m_amb;
    // Tests read the messages the rules produced from here, after wrapping the action in an
    // InteracaoNoEscopo built on it.
    InteracaoGravada m_g;
};

void TestRegrasEmpresa::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    QString erro;
    QVERIFY2(m_amb.prepara(&erro), qPrintable(erro));
}

void TestRegrasEmpresa::init()
{
    m_amb.limpa();
    m_g.mensagens.clear();
}

bool TestRegrasEmpresa::insereEGrava(const QString &razao, const QString &cpfcnpj)
{
    Dataset &ds = *m_amb.dm().tbEmpresa;
    // Opening only when inactive lets a test insert several rows in turn on the same open dataset.
    // The 0 parameter is used only for that first open.
    if (!ds.ativo())
        ds.abre({{QStringLiteral("pidempresa"), 0}});
    if (!ds.insere())
        return false;
    ds.defineValor(QStringLiteral("razaosocial"), razao);
    ds.defineValor(QStringLiteral("tipopessoafj"), QStringLiteral("J"));
    // Only a null string skips the field: the "no number" row passes QString() to leave cpfcnpj
    // unset. An empty but non-null string would still be written.
    if (!cpfcnpj.isNull())
        ds.defineValor(QStringLiteral("cpfcnpj"), cpfcnpj);
    return ds.grava();
}

void TestRegrasEmpresa::verificacaoCpfCnpj_data()
{
    QTest::addColumn<QString>("cpfcnpj");
    QTest::addColumn<bool>("valido");
    // 000.000.001-91 once padded.
    QTest::newRow("short number, a CPF once padded") << "191" << true;
    QTest::newRow("eleven-digit CPF") << "12345678909" << true;
    QTest::newRow("CPF, last digit changed") << "12345678900" << false;
    QTest::newRow("CNPJ") << "11222333000181" << true;
    QTest::newRow("CNPJ with punctuation") << "11.222.333/0001-81" << true;
    QTest::newRow("CNPJ, last digit changed") << "11222333000182" << false;
    // Fourteen ones: the last eleven carry correct CPF check digits, but one
    // repeated digit is no document.
    QTest::newRow("fourteen equal digits") << "11111111111111" << false;
    QTest::newRow("fourteen zeros") << "00000000000000" << false;
    // Its last eleven are a valid CPF, but a CPF in the wide field starts "000".
    QTest::newRow("last eleven a CPF, not led by zeros") << "72590222846542" << false;
    QTest::newRow("CPF led by three zeros") << "00012345678909" << true;
    QTest::newRow("alphanumeric CNPJ") << "12ABC34501DE35" << true;
    QTest::newRow("fourteen digits, neither") << "11111111111112" << false;
    QTest::newRow("letters") << "ABC" << false;
}

void TestRegrasEmpresa::verificacaoCpfCnpj()
{
    QFETCH(QString, cpfcnpj);
    QFETCH(bool, valido);
    // Calls the check function directly, without the dataset or the database, so these rows cover
    // the number rules alone.
    QCOMPARE(CpfCnpjEmpresaValido(cpfcnpj), valido);
}

void TestRegrasEmpresa::gravacao_data()
{
    QTest::addColumn<QString>("cpfcnpj");
    QTest::addColumn<bool>("gravada");
    QTest::newRow("short number becomes a CPF") << "191" << true;
    QTest::newRow("fourteen equal digits") << "11111111111111" << false;
    QTest::newRow("last eleven a CPF, not led by zeros") << "72590222846542" << false;
    QTest::newRow("CNPJ") << "11222333000181" << true;
    QTest::newRow("alphanumeric CNPJ") << "12ABC34501DE35" << true;
    QTest::newRow("invalid") << "12345678900" << false;
}

// Each row checks both sides of the same save. On success there is no message and one stored row.
// On refusal there is exactly one warning, nothing stored, and the record can still be corrected
// and saved.
void TestRegrasEmpresa::gravacao()
{
    QFETCH(QString, cpfcnpj);
    QFETCH(bool, gravada);
    InteracaoNoEscopo escopo(&m_g);
    Dataset &ds = *m_amb.dm().tbEmpresa;
    QCOMPARE(insereEGrava(QStringLiteral("Empresa de teste"), cpfcnpj), gravada);
    // Counts rows in the table itself, so a refused save must leave zero rows, not merely return
    // false.
    QCOMPARE(m_amb.empresas(), gravada ? 1 : 0);
    if (gravada) {
        QVERIFY2(m_g.mensagens.isEmpty(), qPrintable(m_g.textos().join(" / ")));
        QCOMPARE(ds.estado(), Dataset::Estado::Navegando);
        // The padding is the check's only: the number stays as typed.
        QCOMPARE(valor(m_amb.db(), "select cpfcnpj from tbempresa").toString(), cpfcnpj);
    } else {
        QCOMPARE(m_g.mensagens.size(), 1);
        QCOMPARE(m_g.mensagens[0].texto, QStringLiteral("CPF/CNPJ inválido!"));
        QCOMPARE(m_g.mensagens[0].icone, Icone::Informacao);
        QCOMPARE(m_g.mensagens[0].titulo, QStringLiteral("Aviso"));
        // Still inserting with what was typed, so the user can correct it.
        QCOMPARE(ds.estado(), Dataset::Estado::Inserindo);
        QCOMPARE(ds.texto("cpfcnpj"), cpfcnpj);
        // Replaces the refused number with the eleven-digit CPF that the check table accepts;
        // saving again must now succeed.
        ds.defineValor(QStringLiteral("cpfcnpj"), QStringLiteral("12345678909"));
        QVERIFY(ds.grava());
        QCOMPARE(m_amb.empresas(), 1);
    }
}

// While a MarcaEmpresaNoEscopo exists, marcaEmpresa is 1 and the number check is off, so an
// invalid number saves silently. Once it is destroyed, the flag is back to 0 and the same number
// is refused again.
void TestRegrasEmpresa::marcaDesligaVerificacao()
{
    InteracaoNoEscopo escopo(&m_g);
    {
        MarcaEmpresaNoEscopo marca(m_amb.dm());
        QCOMPARE(m_amb.dm().marcaEmpresa, 1);
        QVERIFY(insereEGrava(QStringLiteral("Importada"), QStringLiteral("12345678900")));
    }
    QCOMPARE(m_amb.dm().marcaEmpresa, 0);
    QVERIFY(m_g.mensagens.isEmpty());
    QCOMPARE(m_amb.empresas(), 1);
    // Back on after the scope.
    QVERIFY(!insereEGrava(QStringLiteral("Digitada"), QStringLiteral("12345678900")));
    QCOMPARE(m_g.ultima(), QStringLiteral("CPF/CNPJ inválido!"));
    // Dropping the pending insert is what keeps the count at the one row saved under the marker.
    m_amb.dm().tbEmpresa->cancela();
    QCOMPARE(m_amb.empresas(), 1);
}

void TestRegrasEmpresa::camposObrigatoriosDepoisDaVerificacao_data()
{
    QTest::addColumn<QString>("razao");
    QTest::addColumn<QString>("cpfcnpj");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<int>("icone");
    // The icon is carried as an int and compared through an int() cast on both sides.
    QTest::newRow("no name") << ""
                             << "11222333000181"
                             << "O campo 'razaosocial' precisa ser preenchido!" << int(Icone::Aviso);
    // An empty number skips the check and is caught as a required field.
    QTest::newRow("no number") << "Empresa" << QString() << "O campo 'cpfcnpj' precisa ser preenchido!"
                               << int(Icone::Aviso);
    // The check comes first.
    QTest::newRow("no name, invalid number") << ""
                                             << "123"
                                             << "CPF/CNPJ inválido!" << int(Icone::Informacao);
}

// Exactly one message is expected. In the third row the name is also empty, yet only the number
// message appears, because the check refuses the save before the required fields are looked at.
void TestRegrasEmpresa::camposObrigatoriosDepoisDaVerificacao()
{
    QFETCH(QString, razao);
    QFETCH(QString, cpfcnpj);
    QFETCH(QString, mensagem);
    QFETCH(int, icone);
    InteracaoNoEscopo escopo(&m_g);
    QVERIFY(!insereEGrava(razao, cpfcnpj));
    QCOMPARE(m_g.textos(), QStringList{mensagem});
    QCOMPARE(int(m_g.mensagens[0].icone), icone);
    QCOMPARE(m_amb.dm().tbEmpresa->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(m_amb.empresas(), 0);
    // Discards the insert that the refused save left open.
    m_amb.dm().tbEmpresa->cancela();
}

void TestRegrasEmpresa::novaEmpresaFicaAtualPelaChaveDaInsercao()
{
    // Another workstation inserts a company between this insert and the
    // after-save rule: the greatest key of the table is then its row.
    InteracaoNoEscopo escopo(&m_g);
    Dataset &ds = *m_amb.dm().tbEmpresa;
    const QList<RegraRegistro> regras = ds.regras();
    // The loop below relies on this check. QCOMPARE returns on failure, so the search for an
    // AposGravar rule only runs once one is known to exist.
    QCOMPARE(ds.nomesDasRegras(MomentoRegra::AposGravar).size(), 1);
    // A cloned connection acts as a second workstation, so its insert is separate from the test's
    // own connection.
    QSqlDatabase segunda = QSqlDatabase::cloneDatabase(m_amb.db(), QStringLiteral("segunda_estacao"));
    QVERIFY(segunda.open());
    // The other workstation's insert runs just before the company's own after-save rule.
    QList<RegraRegistro> comOutra = regras;
    int posicao = 0;
    while (comOutra.at(posicao).momento != MomentoRegra::AposGravar)
        ++posicao;
    // Inserting at the first AposGravar position puts the foreign insert after the row is saved
    // but before the company's own after-save rule runs.
    comOutra.insert(posicao,
                    regraDeAcao(QStringLiteral("outra estação"), MomentoRegra::AposGravar, [&](Dataset &) {
                        QSqlQuery q(segunda);
                        QVERIFY(q.exec("insert into tbempresa (razaosocial, tipopessoafj, cpfcnpj) values "
                                       "('Outra estação', 'J', '11222333000181')"));
                    }));
    ds.defineRegras(comOutra);
    const bool ok = insereEGrava(QStringLiteral("Esta estação"), QStringLiteral("12345678909"));
    // The original rules are restored, and the connection is closed, before any QVERIFY can
    // return. A failed assertion therefore cannot leave the injected rule on the shared dataset.
    ds.defineRegras(regras);
    segunda.close();
    // The handle is released first because QSqlDatabase::removeDatabase expects no QSqlDatabase
    // object still to refer to the connection.
    segunda = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("segunda_estacao"));
    QVERIFY(ok);
    QCOMPARE(m_amb.empresas(), 2);
    // The dataset must show one row: this station's. It must not be the other workstation's row,
    // even though that one holds the greatest key.
    QCOMPARE(ds.registros(), 1);
    QCOMPARE(ds.texto("razaosocial"), QStringLiteral("Esta estação"));
    QCOMPARE(ds.inteiro("idempresa"),
             valor(m_amb.db(), "select idempresa from tbempresa where razaosocial = 'Esta estação'").toInt());
    // The open parameter follows the new key, so a reopen would fetch the same company.
    QCOMPARE(ds.parametro("pidempresa").toInt(), ds.inteiro("idempresa"));
}

void TestRegrasEmpresa::alteracaoNaoMudaDeRegistro()
{
    InteracaoNoEscopo escopo(&m_g);
    const int id = m_amb.insereEmpresa(QStringLiteral("Primeira"), QStringLiteral("11222333000181"));
    // A second, later row exists, so a save that moved the dataset to another record would show up
    // as a different idempresa or name.
    m_amb.insereEmpresa(QStringLiteral("Segunda"), QStringLiteral("12345678909"));
    Dataset &ds = *m_amb.dm().tbEmpresa;
    QVERIFY(ds.abre({{QStringLiteral("pidempresa"), id}}));
    QVERIFY(ds.edita());
    ds.defineValor(QStringLiteral("localtrabalho"), QStringLiteral("Galpão 2"));
    QVERIFY(ds.grava());
    QCOMPARE(ds.inteiro("idempresa"), id);
    QCOMPARE(ds.texto("razaosocial"), QStringLiteral("Primeira"));
    // An invalid number is refused when editing too.
    QVERIFY(ds.edita());
    ds.defineValor(QStringLiteral("cpfcnpj"), QStringLiteral("11222333000182"));
    // This is the CNPJ with its last digit changed, which the check table marks invalid. The
    // dataset stays in edit mode.
    QVERIFY(!ds.grava());
    QCOMPARE(ds.estado(), Dataset::Estado::Editando);
    ds.cancela();
    // After cancelling, the stored number is still the original, so the refused edit never reached
    // the table.
    QCOMPARE(valor(m_amb.db(), QStringLiteral("select cpfcnpj from tbempresa where idempresa = %1").arg(id))
                 .toString(),
             QStringLiteral("11222333000181"));
}

// Runs the test object under a QCoreApplication, so no GUI application is created.
QTEST_GUILESS_MAIN(TestRegrasEmpresa)
#include "test_regrasempresa.moc"
