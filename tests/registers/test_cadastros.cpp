// The base record window and the four registers, driven through their
// controls against the real test database: enabling and keys, the questions
// on delete and close, the log entries, the company document check, the
// employee's key filter, PIS padding, save refusals and delete cascade.
#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/modeloconsulta.h"
#include "data/sistema.h"
#include "registers/registros.h"
#include "registers/tfpesquisa.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace kelvo;
using namespace kelvo::teste;

// Uses one test database for the whole run, built in initTestCase(). init() empties its tables
// before every test, so each test sets up only the rows it needs.
class TestCadastros : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void acoesPorEstado();
    void insertEditandoEEscNavegandoNadaFazem();
    void fecharInserindoRespondendoNao();
    void fecharComRegraRecusandoFicaAberta();
    void janelaEditaSuaPropriaCopia();
    void gravarEExcluirRegistramLog();
    void erroDoBancoMostradoSemMeiaGravacao();
    void cpfCnpjAoSairDoCampo_data();
    void cpfCnpjAoSairDoCampo();
    void tamanhoDoCampoEMaiusculas();
    void filtroDeTeclasDoColaborador_data();
    void filtroDeTeclasDoColaborador();
    void pisCompletadoAoSair();
    void recusasDaGravacaoDoColaborador_data();
    void recusasDaGravacaoDoColaborador();
    void novoColaboradorReabreNaChave();
    void excluirColaboradorNaListaDoRep_data();
    void excluirColaboradorNaListaDoRep();
    void localizarEPesquisaPelaCaixa();
    void paginaDoRepSegueOTipo();

private:
    void mostra(QWidget &w);
    int conta(const QString &sql);
    int insereColaborador(const QString &matricula, const QString &pis, const QString &codigo = QString());

    // Declared before the database and data module. Teardown order is handled explicitly in
    // cleanupTestCase().
    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TdmDados> m_dm;
    // Records every message and question. respostas supplies queued answers to questions, and
    // respostaPadrao answers any question left over.
    InteracaoGravada m_g;
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
};

// The interaction scope is created first, so that anything shown while the database is built is
// recorded instead of blocking.
void TestCadastros::initTestCase()
{
    m_escopo = std::make_unique<InteracaoNoEscopo>(&m_g);
    m_pasta = std::make_unique<PastaTeste>();
    KELVO_EXIGE_SERVIDOR();
    m_banco = std::make_unique<BancoTeste>();
    QString erro;
    // The data module is created over the test database. Its shared datasets are the ones that
    // init() resets and that the windows copy.
    QVERIFY2(criaBancoDoPrograma(*m_banco, &m_dm, &erro), qPrintable(erro));
    // The windows under test run as this login.
    m_dm->defineLoginAtual("ADMINISTRADOR");
}

void TestCadastros::cleanupTestCase()
{
    // The data module is released before the database it uses.
    m_dm.reset();
    m_banco.reset();
    m_escopo.reset();
}

// Every test starts with no messages, no queued answers and empty tables.
void TestCadastros::init()
{
    m_g.mensagens.clear();
    m_g.respostas.clear();
    // A question the test did not plan for is answered No.
    m_g.respostaPadrao = false;
    QSqlDatabase db = m_dm->ConexaoBD();
    for (const char *t :
         {"tbcolaborador", "tbempresa", "tbdepto", "tbcolabrep", "tbdigital", "tblogsistema", "tbcoletor"})
        executa(db, QString("delete from ") + t);
    // The first parameter of each shared dataset is reset to 0, so a window opened next starts on
    // no record. acoesPorEstado relies on this empty state.
    for (Dataset *ds : {m_dm->tbDepto, m_dm->tbEmpresa, m_dm->tbColaborador, m_dm->tbColetor})
        ds->defineParametro(ds->parametros().value(0), 0);
}

// Activating the window and waiting until it is exposed lets keyboard shortcuts and focus checks
// work reliably.
void TestCadastros::mostra(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// Returns the first value of the query as an int. It serves both count(*) and single-id lookups.
int TestCadastros::conta(const QString &sql)
{
    return valor(m_dm->ConexaoBD(), sql).toInt();
}

// Inserts an employee that is not dismissed, using bound values. It returns the new id, or 0 when
// the insert fails, which callers catch with id > 0.
int TestCadastros::insereColaborador(const QString &matricula, const QString &pis, const QString &codigo)
{
    QSqlQuery q(m_dm->ConexaoBD());
    q.prepare(
        "insert into tbcolaborador (matricula, codigo, nome, pis, demitido) values (?, ?, 'FULANO', ?, 'N')");
    q.addBindValue(matricula);
    q.addBindValue(codigo);
    q.addBindValue(pis);
    if (!q.exec())
        return 0;
    return q.lastInsertId().toInt();
}

// Checks which actions are enabled in three states: browsing an empty set, inserting, and browsing
// the saved record.
void TestCadastros::acoesPorEstado()
{
    TfDepto w;
    mostra(w);
    // Empty: browsing without a record.
    QVERIFY(w.ActIncluir->isEnabled() && w.ActLocalizar->isEnabled() && w.ActSair->isEnabled());
    QVERIFY(!w.ActAlterar->isEnabled() && !w.ActExcluir->isEnabled());
    QVERIFY(!w.ActGravar->isEnabled() && !w.ActCancelar->isEnabled());
    QVERIFY(w.edNome->isReadOnly());
    w.ActIncluir->trigger();
    QVERIFY(w.ActGravar->isEnabled() && w.ActCancelar->isEnabled());
    QVERIFY(!w.ActIncluir->isEnabled() && !w.ActLocalizar->isEnabled() && !w.ActSair->isEnabled());
    QVERIFY(!w.edNome->isReadOnly());
    // Typed lower-case text appears in upper case.
    QTest::keyClicks(w.edNome, "vendas");
    QCOMPARE(w.edNome->text(), QString("VENDAS"));
    // Alt+G triggers Gravar while the focus is still in the edit box.
    QTest::keyClick(w.edNome, Qt::Key_G, Qt::AltModifier); // Gravar from the keyboard
    QCOMPARE(w.edNome->text(), QString("VENDAS"));
    QVERIFY(w.ActAlterar->isEnabled() && w.ActExcluir->isEnabled());
    QCOMPARE(conta("select count(*) from tbdepto where nomedepto = 'VENDAS'"), 1);
}

// Insert while editing and Esc while browsing do nothing. Esc while editing cancels the edit.
// Insert while browsing starts a new record.
void TestCadastros::insertEditandoEEscNavegandoNadaFazem()
{
    TfDepto w;
    mostra(w);
    w.ActIncluir->trigger();
    QTest::keyClicks(w.edNome, "X");
    QTest::keyClick(w.edNome, Qt::Key_Insert);
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(w.edNome->text(), QString("X"));
    QTest::keyClick(w.edNome, Qt::Key_Escape); // cancels the edit
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Navegando);
    QVERIFY(w.isVisible());
    QTest::keyClick(w.edPesquisa(), Qt::Key_Escape); // browsing: nothing, the window stays
    QVERIFY(w.isVisible());
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Navegando);
    QTest::keyClick(w.edPesquisa(), Qt::Key_Insert);
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Inserindo);
    // F3 while editing goes to the search box.
    w.edNome->setFocus();
    QTest::keyClick(w.edNome, Qt::Key_F3);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.edPesquisa()));
    // Leaves insert mode before the window is destroyed.
    w.cancelar();
}

void TestCadastros::fecharInserindoRespondendoNao()
{
    {
        TfDepto w;
        mostra(w);
        w.ActIncluir->trigger();
        QTest::keyClicks(w.edNome, "NOVO");
        // The answer No to "Salvar as alterações?" throws the new record away, and the window
        // still closes.
        m_g.respostas = {false};
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(m_g.mensagens.size(), 1);
        QCOMPARE(m_g.mensagens.first().texto, QString("Salvar as alterações?"));
    }
    QCOMPARE(conta("select count(*) from tbdepto"), 0);
    QCOMPARE(conta("select count(*) from tblogsistema where mensagem like 'Grava%'"), 0);
    QCOMPARE(conta("select count(*) from tblogsistema where formulario = 'Departamentos' and mensagem = "
                   "'Fechamento do formulário'"),
             1);
    // A single open and a single close entry are expected, and no save entry.
    QCOMPARE(conta("select count(*) from tblogsistema where mensagem = 'Abertura do formulário'"), 1);
    // Closing the window leaves the data module's shared dataset inactive.
    QVERIFY(!m_dm->tbDepto->ativo());
}

void TestCadastros::fecharComRegraRecusandoFicaAberta()
{
    TfDepto w;
    mostra(w);
    w.ActIncluir->trigger();
    // Answering Yes tries to save an empty name. The refusal cancels the close and keeps the
    // window inserting.
    m_g.respostas = {true}; // save: the required-fields rule refuses
    w.close();
    QVERIFY(w.isVisible());
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(m_g.ultima(), QString("O campo 'nomedepto' precisa ser preenchido!"));
    // After a cancel, close proceeds without asking anything.
    w.cancelar();
    w.close();
    QVERIFY(!w.isVisible());
}

// The window edits its own copy of the data module's dataset: a flow that
// uses the data module's (a collection, an import) while the window is in an
// edit neither moves nor saves the window's record, and the copy keeps the
// data module's rules.
void TestCadastros::janelaEditaSuaPropriaCopia()
{
    // The row is inserted directly, so the only department is OUTRO and its id can be read with an
    // unfiltered query.
    executa(m_dm->ConexaoBD(), "insert into tbdepto (nomedepto) values ('OUTRO')");
    const int outro = conta("select iddepto from tbdepto");
    TfDepto w;
    mostra(w);
    // The window's dataset is a separate object that carries the same before-save rules as the
    // data module's dataset.
    QVERIFY(w.dataset() != m_dm->tbDepto);
    QCOMPARE(w.dataset()->nomesDasRegras(MomentoRegra::AntesGravar),
             m_dm->tbDepto->nomesDasRegras(MomentoRegra::AntesGravar));
    w.ActIncluir->trigger();
    QTest::keyClicks(w.edNome, "COMPRAS");
    // Meanwhile another part of the program works on the data module's dataset.
    QVERIFY(m_dm->tbDepto->abre({{QStringLiteral("piddepto"), outro}}));
    QVERIFY(m_dm->tbDepto->edita());
    QVERIFY(m_dm->tbDepto->defineValor(QStringLiteral("nomedepto"), QStringLiteral("OUTRO 2")));
    QVERIFY(m_dm->tbDepto->grava());
    m_dm->tbDepto->fecha();
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(w.edNome->text(), QString("COMPRAS"));
    w.ActGravar->trigger();
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Navegando);
    QCOMPARE(conta("select count(*) from tbdepto where nomedepto = 'COMPRAS'"), 1);
    QCOMPARE(conta("select count(*) from tbdepto where nomedepto = 'OUTRO 2'"), 1);
    QVERIFY(!m_dm->tbDepto->ativo());
}

// Inserts RH, edits it to RH2, answers No and then Yes to deletion. Each step must leave exactly
// one log entry, and the deletion entry carries the record id.
void TestCadastros::gravarEExcluirRegistramLog()
{
    TfDepto w;
    mostra(w);
    w.ActIncluir->trigger();
    QTest::keyClicks(w.edNome, "RH");
    w.ActGravar->trigger();
    // The generated key is read from the window's dataset right after saving.
    const int id = w.dataset()->inteiro("iddepto");
    QVERIFY(id > 0);
    w.ActAlterar->trigger();
    // keyClicks appends to the existing text, so the name becomes RH2.
    QTest::keyClicks(w.edNome, "2");
    w.ActGravar->trigger();
    QCOMPARE(conta("select count(*) from tbdepto where nomedepto = 'RH2'"), 1);
    m_g.respostas = {false};
    w.ActExcluir->trigger(); // No: nothing removed
    QCOMPARE(conta("select count(*) from tbdepto"), 1);
    m_g.respostas = {true};
    w.ActExcluir->trigger();
    QCOMPARE(m_g.mensagens.last().texto, QString("Confirma a exclusão do registro?"));
    QCOMPARE(conta("select count(*) from tbdepto"), 0);
    QCOMPARE(conta("select count(*) from tblogsistema where mensagem = 'Gravação da inserção do registro "
                   "(tbDepto)'"),
             1);
    QCOMPARE(conta("select count(*) from tblogsistema where mensagem = 'Edição registro (tbDepto)'"), 1);
    QCOMPARE(
        conta(QString("select count(*) from tblogsistema where mensagem = 'Exclusão do registro (tbDepto) "
                      "Registro: %1'")
                  .arg(id)),
        1);
}

void TestCadastros::erroDoBancoMostradoSemMeiaGravacao()
{
    TfDepto w;
    mostra(w);
    w.ActIncluir->trigger();
    QTest::keyClicks(w.edNome, "FINANCEIRO");
    // The table goes away under the open window.
    executa(m_dm->ConexaoBD(), "rename table tbdepto to tbdepto_fora");
    w.ActGravar->trigger();
    // The table is restored before any assertion, so a failed check cannot leave later tests
    // without tbdepto.
    executa(m_dm->ConexaoBD(), "rename table tbdepto_fora to tbdepto");
    QCOMPARE(m_g.mensagens.last().icone, Icone::Erro);
    QVERIFY(m_g.mensagens.last().texto.contains("tbdepto"));
    // The failed save keeps the record in insert mode, so nothing is half saved and the user can
    // retry.
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Inserindo);
    w.ActGravar->trigger(); // and once it is back, the same record saves
    QCOMPARE(conta("select count(*) from tbdepto where nomedepto = 'FINANCEIRO'"), 1);
}

// The check runs when the focus leaves the box. A refused value shows an information message and
// takes the focus back. Dots, slashes and hyphens are dropped as typed, and lower-case letters are
// raised to upper case. An empty box passes.
void TestCadastros::cpfCnpjAoSairDoCampo_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mostrado");
    QTest::addColumn<bool>("recusado");
    QTest::newRow("empty passes") << ""
                                  << "" << false;
    QTest::newRow("valid CNPJ") << "11222333000181"
                                << "11222333000181" << false;
    QTest::newRow("valid CPF") << "12345678909"
                               << "12345678909" << false;
    QTest::newRow("invalid") << "11222333000182"
                             << "11222333000182" << true;
    QTest::newRow("punctuation discarded") << "11.222.333/0001-81"
                                           << "11222333000181" << false;
    QTest::newRow("lower case raised, invalid") << "12abc34501de3x"
                                                << "12ABC34501DE3X" << true;
}

void TestCadastros::cpfCnpjAoSairDoCampo()
{
    QFETCH(QString, digitado);
    QFETCH(QString, mostrado);
    QFETCH(bool, recusado);
    TfEmpresa w;
    mostra(w);
    w.ActIncluir->trigger();
    // The test waits for Incluir to move the focus to the company name before typing.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.edRazaoSocial));
    QTest::keyClicks(w.edRazaoSocial, "EMPRESA");
    w.edCpfCnpj->setFocus();
    QTest::keyClicks(w.edCpfCnpj, digitado);
    QCOMPARE(w.edCpfCnpj->text(), mostrado);
    QTest::keyClick(w.edCpfCnpj, Qt::Key_Tab);
    // Gives the focus-out check time to run before its result is inspected.
    QTest::qWait(20);
    if (recusado) {
        QTRY_COMPARE(m_g.mensagens.size(), 1);
        QCOMPARE(m_g.ultima(), QString("CPF/CNPJ inválido!"));
        QCOMPARE(m_g.mensagens.last().icone, Icone::Informacao);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.edCpfCnpj));
    } else {
        QCOMPARE(m_g.mensagens.size(), 0);
        QVERIFY(QApplication::focusWidget() != w.edCpfCnpj);
    }
    w.cancelar();
}

void TestCadastros::tamanhoDoCampoEMaiusculas()
{
    TfEmpresa w;
    mostra(w);
    w.ActIncluir->trigger();
    // 300 characters of ç followed by a quote, a backslash and a percent sign. Truncation at 150
    // drops the trailing symbols, so the stored value is 150 Ç.
    const QString longo = QString(300, QChar(u'ç')) + "'\\%";
    w.edRazaoSocial->insert(longo); // as a paste
    QCOMPARE(w.edRazaoSocial->text().size(), 150);
    QCOMPARE(w.dataset()->texto("razaosocial"), QString(150, QChar(u'Ç')));
    // Quote, backslash and percent must reach the database literally, with only the letters
    // raised.
    w.edLocalTrabalho->insert("rua d'ávila, 10 \\ 50%");
    w.edCpfCnpj->insert("11222333000181");
    QVERIFY(w.gravar());
    QCOMPARE(valor(m_dm->ConexaoBD(), "select localtrabalho from tbempresa").toString(),
             QString("RUA D'ÁVILA, 10 \\ 50%"));
    QCOMPARE(conta("select length(razaosocial) from tbempresa") > 0, true);
    // char_length counts characters, so it is 150 even though ç takes more than one byte in the
    // stored text.
    QCOMPARE(valor(m_dm->ConexaoBD(), "select char_length(razaosocial) from tbempresa").toInt(), 150);
    // The CPF/CNPJ box takes 14 characters.
    w.ActAlterar->trigger();
    w.edCpfCnpj->selectAll();
    // Pasting 30 digits over the selection keeps only the first 14.
    w.edCpfCnpj->insert(QString(30, '1'));
    QCOMPARE(w.edCpfCnpj->text().size(), 14);
    w.cancelar();
}

// Each row types into one box and expects the filtered text. Matrícula keeps digits and upper-case
// letters, up to 8 characters: "ab-1AFg" becomes "1AF". PIS and Proximidade also drop punctuation,
// spaces and lower case. Nome keeps everything but raises it to upper case.
void TestCadastros::filtroDeTeclasDoColaborador_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("Matrícula: lower case and hyphen dropped") << "edMatricula"
                                                              << "ab-1AFg"
                                                              << "1AF";
    QTest::newRow("Matrícula: at most 8") << "edMatricula"
                                          << "1234567890"
                                          << "12345678";
    QTest::newRow("PIS") << "edPis"
                         << "12.3-4abCD"
                         << "1234CD";
    QTest::newRow("Proximidade") << "edProximidade"
                                 << "f0F0 z9"
                                 << "0F09";
    QTest::newRow("Nome: upper case, anything") << "edNome"
                                                << "joao d'avila-2\\"
                                                << "JOAO D'AVILA-2\\";
}

void TestCadastros::filtroDeTeclasDoColaborador()
{
    QFETCH(QString, campo);
    QFETCH(QString, digitado);
    QFETCH(QString, mostrado);
    TfColaborador w;
    mostra(w);
    w.ActIncluir->trigger();
    // The box is found by its object name, taken from the row.
    auto *e = w.findChild<QLineEdit *>(campo);
    QVERIFY(e);
    e->setFocus();
    QTest::keyClicks(e, digitado);
    QCOMPARE(e->text(), mostrado);
    w.cancelar();
}

// Leaving the PIS box pads it to 12 digits with leading zeros, both in the box and in the dataset.
// The Demitido box starts at "Não".
void TestCadastros::pisCompletadoAoSair()
{
    TfColaborador w;
    mostra(w);
    w.ActIncluir->trigger();
    QCOMPARE(w.cbDemitido->currentText(), QString("Não"));
    w.edPis->setFocus();
    QTest::keyClicks(w.edPis, "1234567890");
    QTest::keyClick(w.edPis, Qt::Key_Tab);
    QCOMPARE(w.edPis->text(), QString("001234567890"));
    QCOMPARE(w.dataset()->texto("pis"), QString("001234567890"));
    w.cancelar();
    // Browsing: leaving the box changes nothing.
    w.edPis->setFocus();
    QTest::keyClick(w.edPis, Qt::Key_Tab);
    QCOMPARE(w.edPis->text(), QString());
}

// Every row inserts a new employee that collides with the existing one or breaks a rule. The row's
// message is expected as the last one shown. The existing PIS is stored padded as 012345678919, so
// the typed 12345678919 matches it after padding. An empty PIS pads to twelve zeros and fails the
// PIS check.
void TestCadastros::recusasDaGravacaoDoColaborador_data()
{
    QTest::addColumn<QString>("matricula");
    QTest::addColumn<QString>("pis");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("proximidade");
    QTest::addColumn<QString>("mensagem");
    // An existing employee: matricula 1, PIS 12345678919 (valid), code 000777, card 00AB.
    QTest::newRow("no enrolment") << ""
                                  << "12345678919"
                                  << "X"
                                  << ""
                                  << ""
                                  << "O campo 'matricula' precisa ser preenchido!";
    QTest::newRow("no name") << "9"
                             << "12345678900"
                             << ""
                             << ""
                             << ""
                             << "O campo 'nome' precisa ser preenchido!";
    QTest::newRow("empty PIS: twelve zeros") << "9"
                                             << ""
                                             << "X"
                                             << ""
                                             << ""
                                             << "Campo PIS inválido.";
    QTest::newRow("wrong PIS") << "9"
                               << "12345678910"
                               << "X"
                               << ""
                               << ""
                               << "Campo PIS inválido.";
    QTest::newRow("another's PIS") << "9"
                                   << "12345678919"
                                   << "X"
                                   << ""
                                   << ""
                                   << "Já existe colaborador cadastrado com o PIS informado.";
    QTest::newRow("another's code") << "9"
                                    << "10000000008"
                                    << "X"
                                    << "000777"
                                    << ""
                                    << "Já existe colaborador cadastrado com o CÓDIGO (ibutton)  informado.";
    QTest::newRow("another's enrolment")
        << "1"
        << "10000000008"
        << "X"
        << ""
        << ""
        << "Existe outro colaborador cadastrado com mesma matrícula. Favor verificar.";
    QTest::newRow("another's card")
        << "9"
        << "10000000008"
        << "X"
        << ""
        << "00AB"
        << "Existe outro colaborador cadastrado com mesmo cartão proximidade. Favor "
           "verificar.";
}

void TestCadastros::recusasDaGravacaoDoColaborador()
{
    QFETCH(QString, matricula);
    QFETCH(QString, pis);
    QFETCH(QString, nome);
    QFETCH(QString, codigo);
    QFETCH(QString, proximidade);
    QFETCH(QString, mensagem);
    // The colliding employee is inserted fresh for every row, because init() empties the table.
    executa(m_dm->ConexaoBD(),
            "insert into tbcolaborador (matricula, codigo, nome, pis, demitido, proximidade) "
            "values ('1', '000777', 'OUTRO', '012345678919', 'N', '00AB')");
    TfColaborador w;
    mostra(w);
    w.ActIncluir->trigger();
    QTest::keyClicks(w.edMatricula, matricula);
    QTest::keyClicks(w.edPis, pis);
    QTest::keyClicks(w.edNome, nome);
    QTest::keyClicks(w.edCodigo, codigo);
    QTest::keyClicks(w.edProximidade, proximidade);
    // A refused save keeps insert mode and keeps the typed values, and only the pre-existing row
    // remains.
    QVERIFY(!w.gravar());
    QCOMPARE(m_g.ultima(), mensagem);
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(conta("select count(*) from tbcolaborador"), 1);
    QCOMPARE(w.edMatricula->text(), matricula);
    w.cancelar();
}

// Saving a new employee is expected to reopen the window on the new key. The key parameter and the
// colaboradorExibido signal both carry the new id, and the signal sends 0 when Incluir starts.
void TestCadastros::novoColaboradorReabreNaChave()
{
    executa(m_dm->ConexaoBD(),
            "insert into tbempresa (razaosocial, cpfcnpj) values ('ACME', '11222333000181')");
    executa(m_dm->ConexaoBD(), "insert into tbdepto (nomedepto) values ('VENDAS')");
    const int idEmpresa = conta("select idempresa from tbempresa");
    const int idDepto = conta("select iddepto from tbdepto");
    TfColaborador w;
    int exibido = -1;
    connect(&w, &TfColaborador::colaboradorExibido, this, [&exibido](int id) { exibido = id; });
    mostra(w);
    QCOMPARE(w.cbEmpresa->count(), 1);
    w.ActIncluir->trigger();
    QCOMPARE(exibido, 0);
    QTest::keyClicks(w.edMatricula, "77");
    QTest::keyClicks(w.edPis, "12345678919");
    QTest::keyClicks(w.edNome, "maria");
    w.cbEmpresa->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to run the
    // window's selection handler.
    emit w.cbEmpresa->activated(0);
    w.cbDepto->setCurrentIndex(0);
    emit w.cbDepto->activated(0);
    QVERIFY(w.gravar());
    const int id = conta("select idcolaborador from tbcolaborador");
    QVERIFY(id > 0);
    QCOMPARE(w.dataset()->inteiro("idcolaborador"), id);
    QCOMPARE(w.dataset()->parametro("pidcolaborador").toInt(), id);
    QCOMPARE(exibido, id);
    // Stored values: PIS padded, name in upper case, dismissal flag 'N', and the chosen company
    // and department ids.
    QCOMPARE(
        conta(QString("select count(*) from tbcolaborador where pis = '012345678919' and idempresa = %1 and "
                      "iddepto = %2 and demitido = 'N' and nome = 'MARIA'")
                  .arg(idEmpresa)
                  .arg(idDepto)),
        1);
    QCOMPARE(w.cbEmpresa->currentText(), QString("ACME"));
}

// The second answer decides the REP question.
void TestCadastros::excluirColaboradorNaListaDoRep_data()
{
    QTest::addColumn<bool>("continua");
    QTest::newRow("No keeps everything") << false;
    QTest::newRow("Yes removes templates and roster rows") << true;
}

// The employee has two roster rows, linked by PIS, and two fingerprint templates. The first answer
// confirms the deletion and the second answers the REP question. No keeps everything (1, 2 and 2
// rows). Yes removes the employee, the roster rows and the templates.
void TestCadastros::excluirColaboradorNaListaDoRep()
{
    QFETCH(bool, continua);
    const int id = insereColaborador("5", "012345678919");
    QVERIFY(id > 0);
    executa(m_dm->ConexaoBD(), "insert into tbcolabrep (pis, codigocoletor) values ('012345678919', 'A'), "
                               "('012345678919', 'B')");
    executa(m_dm->ConexaoBD(),
            QString("insert into tbdigital (idcolaborador, dedo, digital) values (%1, 1, 'AA'), "
                    "(%1, 2, 'BB')")
                .arg(id));
    // Setting the key parameter before construction makes the window open on this employee.
    m_dm->tbColaborador->defineParametro("pidcolaborador", id);
    TfColaborador w;
    mostra(w);
    QCOMPARE(w.edMatricula->text(), QString("5"));
    m_g.respostas = {true, continua};
    w.ActExcluir->trigger();
    QCOMPARE(m_g.mensagens.size(), 2);
    QVERIFY(m_g.mensagens.at(1).pergunta);
    // The REP question begins with this sentence and ends with a carriage return before "Deseja
    // continuar?".
    QVERIFY(m_g.mensagens.at(1).texto.startsWith("Esse colaborador foi enviado para o REP."));
    QVERIFY(m_g.mensagens.at(1).texto.endsWith("\rDeseja continuar?"));
    const int esperado = continua ? 0 : 1;
    QCOMPARE(conta("select count(*) from tbcolaborador"), esperado);
    QCOMPARE(conta("select count(*) from tbcolabrep"), 2 * esperado);
    QCOMPARE(conta("select count(*) from tbdigital"), 2 * esperado);
}

// TfPesquisa::aoMostrar runs when the search dialog is shown. The singleShot(0) defers the typing
// until the dialog's event loop is running.
void TestCadastros::localizarEPesquisaPelaCaixa()
{
    executa(m_dm->ConexaoBD(), "insert into tbempresa (razaosocial, cpfcnpj) values ('ALFA', '191'), "
                               "('BETA', '11222333000181')");
    const int idBeta = conta("select idempresa from tbempresa where razaosocial = 'BETA'");
    TfEmpresa w;
    mostra(w);
    QString titulo, inicial;
    // First search: F3 opens the dialog with its title. Typing BET and Return selects BETA, and
    // the window moves to that record.
    TfPesquisa::aoMostrar = [&](TfPesquisa &p) {
        titulo = p.findChild<QLabel *>("Label1")->text();
        QTimer::singleShot(0, &p, [&p, &inicial] {
            inicial = p.EdtIncremental()->text();
            p.EdtIncremental()->setText("BET");
            QTest::keyClick(p.EdtIncremental(), Qt::Key_Return);
        });
    };
    QTest::keyClick(&w, Qt::Key_F3);
    QCOMPARE(titulo, QString("Pesquisa de Empresas"));
    QCOMPARE(w.dataset()->inteiro("idempresa"), idBeta);
    QCOMPARE(w.edRazaoSocial->text(), QString("BETA"));
    // Enter in the search box passes its text.
    w.edPesquisa()->setText("alf");
    TfPesquisa::aoMostrar = [&](TfPesquisa &p) {
        QTimer::singleShot(0, &p, [&p, &inicial] {
            inicial = p.EdtIncremental()->text();
            QTest::qWait(250);
            QTest::keyClick(p.EdtIncremental(), Qt::Key_Return);
        });
    };
    QTest::keyClick(w.edPesquisa(), Qt::Key_Return);
    // The hook is cleared so that later dialogs in the run are not driven by this test.
    TfPesquisa::aoMostrar = nullptr;
    QCOMPARE(inicial, QString("ALF"));
    QCOMPARE(w.edRazaoSocial->text(), QString("ALFA"));
}

// The stored REP uses tipocomunicacao 'T' and serial port 3. It must open on connection page 1,
// with port 3 matched to its label. Switching to type index 0 shows page 0. Choosing port index 0
// stores port 1, and ticking the dynamic URL box stores 'S'.
void TestCadastros::paginaDoRepSegueOTipo()
{
    executa(m_dm->ConexaoBD(),
            "insert into tbcoletor (descricao, codigocoletor, tipocomunicacao, ip, portaip, "
            "portaserial, urldinamica) values ('PORTARIA', '00004000000000101', 'T', '10.0.0.5', "
            "5006, 3, 'N')");
    // Setting the key parameter before construction makes the window open on this REP.
    m_dm->tbColetor->defineParametro("pidcoletor", conta("select idcoletor from tbcoletor"));
    // The constructor takes a list of port numbers with their labels. The combo box shows only
    // these entries.
    TfColetor w({{1, "COM1 (/dev/ttyS0)"}, {3, "COM3 (/dev/pts/9)"}});
    mostra(w);
    QCOMPARE(w.pgConexao->currentIndex(), 1);
    QCOMPARE(w.edIp->text(), QString("10.0.0.5"));
    QCOMPARE(w.edPortaIp->text(), QString("5006"));
    QCOMPARE(w.cbPortaSerial->currentText(), QString("COM3 (/dev/pts/9)"));
    w.ActAlterar->trigger();
    w.cbTipoComunicacao->setCurrentIndex(0);
    // As in the other tests, activated is emitted by hand because setCurrentIndex does not emit
    // it.
    emit w.cbTipoComunicacao->activated(0);
    QCOMPARE(w.pgConexao->currentIndex(), 0);
    w.cbPortaSerial->setCurrentIndex(0);
    emit w.cbPortaSerial->activated(0);
    w.ckDinamica->click();
    QVERIFY(w.gravar());
    QCOMPARE(conta("select count(*) from tbcoletor where tipocomunicacao = 'S' and portaserial = 1 and "
                   "urldinamica = "
                   "'S'"),
             1);
    // A new REP: typing goes to the description, not to the search box.
    w.ActIncluir->trigger();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.edDescricao));
    w.cancelar();
    // No serial port on the machine: an empty list.
    TfColetor vazio(QList<QPair<int, QString>>{});
    QCOMPARE(vazio.cbPortaSerial->count(), 0);
}

QTEST_MAIN(TestCadastros)
#include "test_cadastros.moc"
