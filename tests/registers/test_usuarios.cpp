// The users window against the real test server: a new user becomes two
// server accounts that connect with the typed password (quotes and
// backslashes included), the stored SHA1, the password change, the
// new-password refusals, and a login that cannot be an account name.
#include "data/contasbanco.h"
#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/sistema.h"
#include "registers/tfusuario.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace kelvo;
using namespace kelvo::teste;

// The tests create real server accounts, whose names are gathered in m_contas so cleanupTestCase
// can drop them. Each test builds its own window and answers the password dialog through the
// static hook TfAlteraSenhaUsuario::aoMostrar.
class TestUsuarios : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void comandosEscapados();
    void novoUsuarioCriaDuasContas();
    void alteraSenhaSoEditandoETrocaASenha();
    void recusasDaNovaSenha_data();
    void recusasDaNovaSenha();
    void senhaCanceladaNadaGrava();
    void loginQueNaoEhIdentificador_data();
    void loginQueNaoEhIdentificador();

private:
    bool conecta(const QString &login, const QString &senha, QString *erro = nullptr);
    void respondeSenha(const QString &nova, const QString &confirma);
    // Appends the process id to the base; for example, "OPER" in process 4321 gives "OPER4321".
    // This way, runs in different processes don't reuse an account name on the server.
    QString login(const QString &base) const
    {
        return base + QString::number(QCoreApplication::applicationPid());
    }

    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TdmDados> m_dm;
    InteracaoGravada m_g;
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
    // Logins whose server accounts were created, dropped at the end of the run.
    QStringList m_contas;
};

void TestUsuarios::initTestCase()
{
    m_escopo = std::make_unique<InteracaoNoEscopo>(&m_g);
    m_pasta = std::make_unique<PastaTeste>();
    KELVO_EXIGE_SERVIDOR();
    m_banco = std::make_unique<BancoTeste>();
    QString erro;
    QVERIFY2(criaBancoDoPrograma(*m_banco, &m_dm, &erro), qPrintable(erro));
    m_dm->defineLoginAtual("ADMINISTRADOR");
}

// Drops both host variants of every account made, '%' and 'localhost'; "if exists" lets this pass
// when a test has already dropped one. It runs before m_dm is reset because it uses that
// connection.
void TestUsuarios::cleanupTestCase()
{
    for (const QString &c : std::as_const(m_contas)) {
        QSqlQuery q(m_dm->ConexaoBD());
        q.exec("drop user if exists '" + c + "'@'%'");
        q.exec("drop user if exists '" + c + "'@'localhost'");
    }
    m_dm.reset();
    m_banco.reset();
    m_escopo.reset();
}

// Runs before every test: clears the recorded messages and answers and the dialog hook, so a hook
// left by an earlier test can't answer this test's dialog.
void TestUsuarios::init()
{
    m_g.mensagens.clear();
    m_g.respostas.clear();
    TfAlteraSenhaUsuario::aoMostrar = nullptr;
}

// Opens a separate connection named "contateste" with the given login and password against the
// test database; opening alone isn't enough, and the count query must also succeed. The inner
// block destroys the QSqlDatabase handle before removeDatabase, which Qt needs to drop a
// connection that is no longer in use. The error text is filled only on failure.
bool TestUsuarios::conecta(const QString &login, const QString &senha, QString *erro)
{
    const Servidor s = servidor();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", "contateste");
        db.setHostName(s.host);
        db.setPort(s.porta);
        db.setDatabaseName(m_banco->nome());
        db.setUserName(login);
        db.setPassword(senha);
        ok = db.open();
        if (ok) {
            QSqlQuery q(db);
            ok = q.exec("select count(*) from tbusuario"); // the rights on the program's database
        }
        if (!ok && erro)
            *erro = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase("contateste");
    return ok;
}

// Installs a hook that fills both fields once the dialog runs its loop and calls confirma; if that
// refuses, reject closes the dialog so the caller doesn't wait. The strings are captured by value
// because the hook runs after this method has returned.
void TestUsuarios::respondeSenha(const QString &nova, const QString &confirma)
{
    TfAlteraSenhaUsuario::aoMostrar = [nova, confirma](TfAlteraSenhaUsuario &j) {
        QTimer::singleShot(0, &j, [&j, nova, confirma] {
            j.edNovaSenha->setText(nova);
            j.edConfirma->setText(confirma);
            if (!j.confirma())
                j.reject();
        });
    };
}

// For MySQL, both the quote and the backslash are doubled: the password a'b\c, written "a'b\\c" in
// C++, becomes 'a''b\\c'. SQL Server doubles only the quote and puts the names in brackets. The
// MySQL password change uses double quotes, so x"y becomes "x""y".
void TestUsuarios::comandosEscapados()
{
    const QStringList c = comandosCriaUsuarioBanco(Dialeto::MySQL, "OPER", "a'b\\c", "kelvo");
    QCOMPARE(c.value(0), QString("CREATE USER 'OPER'@'%' IDENTIFIED by 'a''b\\\\c';"));
    QCOMPARE(c.value(1), QString("CREATE USER 'OPER'@'localhost' IDENTIFIED by 'a''b\\\\c';"));
    QCOMPARE(c.value(3), QString("grant SELECT ON kelvo.* TO 'OPER'@'localhost';"));
    const QStringList s = comandosCriaUsuarioBanco(Dialeto::SQLServer, "OPER", "a'b", "kelvo");
    QCOMPARE(s.value(0), QString("CREATE LOGIN [OPER] WITH PASSWORD = 'a''b',DEFAULT_DATABASE = [kelvo]"));
    QCOMPARE(s.value(1), QString("CREATE user [OPER] for login [OPER]"));
    QCOMPARE(comandosAlteraSenha(Dialeto::MySQL, "OPER", "x\"y").value(0),
             QString("set password for \"OPER\"@\"%\" = password(\"x\"\"y\");"));
    QCOMPARE(comandosAlteraSenha(Dialeto::SQLServer, "OPER", "x'y").value(0),
             QString("ALTER LOGIN [OPER] WITH PASSWORD = 'x''y'"));
    QCOMPARE(comandosConcedePermissoes(Dialeto::SQLServer, "kelvo", "OPER").value(0),
             QString("GRANT execute, select , insert , update , delete  to [OPER]"));
    QCOMPARE(comandosConcedePermissoes(Dialeto::MySQL, "kelvo", "ADMINISTRADOR").value(0),
             QString("GRANT ALL PRIVILEGES on *.* to 'ADMINISTRADOR'@'%' WITH GRANT OPTION;"));
}

// The password holds a quote, a backslash, a double quote, a semicolon and a percent sign.
// Inserting hides the password button, and gravar asks for the password through the hook and
// returns the dataset to browsing.
void TestUsuarios::novoUsuarioCriaDuasContas()
{
    const QString l = login("OPER");
    m_contas << l;
    const QString senha = "a'b\\c\"d;%";
    TfUsuario w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ActIncluir->trigger();
    QVERIFY(!w.btAlteraSenha->isVisible());
    QTest::keyClicks(w.edLogin, l);
    QTest::keyClicks(w.edNome, "operador de teste");
    respondeSenha(senha, senha);
    QVERIFY(w.gravar());
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Navegando);
    QSqlDatabase db = m_dm->ConexaoBD();
    QSqlQuery q(db);
    // The stored row must hold the SHA1 of the password and the name in capitals, although it was
    // typed in lower case. Values are bound, so the special characters reach the server as typed.
    q.prepare(
        "select count(*) from tbusuario where login = ? and senha = sha1(?) and nomeusuario = 'OPERADOR DE "
        "TESTE'");
    q.addBindValue(l);
    q.addBindValue(senha);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    // Two accounts, both with the typed password.
    q.prepare(
        "select host from mysql.user where user = ? and authentication_string = password(?) order by host");
    q.addBindValue(l);
    q.addBindValue(senha);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QStringList hosts;
    while (q.next())
        hosts << q.value(0).toString();
    // Two server accounts, '%' and 'localhost', both with the typed password.
    QCOMPARE(hosts, (QStringList{"%", "localhost"}));
    QString erro;
    QVERIFY2(conecta(l, senha, &erro), qPrintable(erro));
    // The password cut short before the double quote is refused, so the whole text was used.
    QVERIFY(!conecta(l, "a'b\\c"));
    QVERIFY(m_dm->VerificaUsuario(l, senha));
}

// The password button shows only while editing: hidden after inserting, shown by Alterar, and
// hidden again by Cancelar. Clicking it with the hook changes the password on both the server and
// the table and returns to browsing; the old password then fails both ways.
void TestUsuarios::alteraSenhaSoEditandoETrocaASenha()
{
    const QString l = login("TROCA");
    m_contas << l;
    TfUsuario w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ActIncluir->trigger();
    QTest::keyClicks(w.edLogin, l);
    QTest::keyClicks(w.edNome, "X");
    respondeSenha("primeira", "primeira");
    QVERIFY(w.gravar());
    QVERIFY(!w.btAlteraSenha->isVisible());
    w.ActAlterar->trigger();
    QVERIFY(w.btAlteraSenha->isVisible());
    w.ActCancelar->trigger();
    QVERIFY(!w.btAlteraSenha->isVisible());
    w.ActAlterar->trigger();
    respondeSenha("segunda'\\", "segunda'\\");
    w.btAlteraSenha->click();
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Navegando);
    QVERIFY(!w.btAlteraSenha->isVisible());
    QVERIFY(m_dm->VerificaUsuario(l, "segunda'\\"));
    QVERIFY(!m_dm->VerificaUsuario(l, "primeira"));
    QString erro;
    QVERIFY2(conecta(l, "segunda'\\", &erro), qPrintable(erro));
    QVERIFY(!conecta(l, "primeira"));
    // A server that refuses the change leaves the stored hash and the editing state.
    executa(m_dm->ConexaoBD(), "drop user '" + l + "'@'%'");
    w.ActAlterar->trigger();
    respondeSenha("terceira", "terceira");
    w.btAlteraSenha->click();
    QVERIFY(m_g.ultima().startsWith("Usuário sem autorização para mudar a senha!\r"));
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Editando);
    QVERIFY(m_dm->VerificaUsuario(l, "segunda'\\"));
    w.ActCancelar->trigger();
}

// An empty password and a mismatched confirmation, each with its warning and the field that must
// receive focus.
void TestUsuarios::recusasDaNovaSenha_data()
{
    QTest::addColumn<QString>("nova");
    QTest::addColumn<QString>("confirma");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");
    QTest::newRow("empty") << ""
                           << ""
                           << "É preciso informar uma senha para esse usuário!"
                           << "edNovaSenha";
    QTest::newRow("different") << "abc"
                               << "abd"
                               << "Senhas não conferem. Favor digitar novamente."
                               << "edConfirma";
}

// The dialog is shown alone and made the active window so focusWidget can report where focus went.
// QTRY_COMPARE polls because focus may move only after events are processed. Return in the
// confirmation field must not close the dialog; after valid matching text ("x" when the row's
// password was empty), the button accepts it.
void TestUsuarios::recusasDaNovaSenha()
{
    QFETCH(QString, nova);
    QFETCH(QString, confirma);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);
    TfAlteraSenhaUsuario j;
    j.show();
    QApplication::setActiveWindow(&j);
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    j.edNovaSenha->setText(nova);
    j.edConfirma->setText(confirma);
    j.edConfirma->setFocus();
    QTest::keyClick(j.edConfirma, Qt::Key_Return);
    QVERIFY(j.isVisible());
    QCOMPARE(m_g.ultima(), mensagem);
    QCOMPARE(m_g.mensagens.last().icone, Icone::Aviso);
    QCOMPARE(m_g.mensagens.last().titulo, QString("Aviso"));
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), foco);
    j.edConfirma->setText(nova.isEmpty() ? "x" : nova);
    j.edNovaSenha->setText(nova.isEmpty() ? "x" : nova);
    j.btConfirma->click();
    QCOMPARE(j.result(), int(QDialog::Accepted));
}

// Cancelling the password dialog makes gravar fail, leaves the dataset inserting and creates no
// server account, which is why the login isn't added to m_contas.
void TestUsuarios::senhaCanceladaNadaGrava()
{
    const QString l = login("CANC");
    TfUsuario w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ActIncluir->trigger();
    QTest::keyClicks(w.edLogin, l);
    QTest::keyClicks(w.edNome, "X");
    TfAlteraSenhaUsuario::aoMostrar = [](TfAlteraSenhaUsuario &j) {
        QTimer::singleShot(0, &j, [&j] { j.btCancela->click(); });
    };
    QVERIFY(!w.gravar());
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(valor(m_dm->ConexaoBD(), "select count(*) from mysql.user where user = '" + l + "'").toInt(), 0);
    w.ActCancelar->trigger();
}

// A space, quotes with SQL text, and an accented letter.
void TestUsuarios::loginQueNaoEhIdentificador_data()
{
    QTest::addColumn<QString>("login");
    QTest::newRow("space") << "OPE RADOR";
    QTest::newRow("quote") << "X'@'%'; drop database mysql; --";
    QTest::newRow("accent") << "JOÃO";
}

// gravar refuses before asking for a password, so the hook never runs. The dataset stays
// inserting, and the users table still has rows after the quote row.
void TestUsuarios::loginQueNaoEhIdentificador()
{
    QFETCH(QString, login);
    TfUsuario w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ActIncluir->trigger();
    w.edLogin->insert(login);
    w.edNome->insert("X");
    bool pediuSenha = false;
    TfAlteraSenhaUsuario::aoMostrar = [&pediuSenha](TfAlteraSenhaUsuario &j) {
        pediuSenha = true;
        QTimer::singleShot(0, &j, [&j] { j.reject(); });
    };
    QVERIFY(!w.gravar());
    QVERIFY(!pediuSenha);
    QCOMPARE(m_g.ultima(), mensagemLoginInvalido());
    QCOMPARE(w.dataset()->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(valor(m_dm->ConexaoBD(), "select count(*) from tbusuario").toInt() >= 1, true);
    w.ActCancelar->trigger();
}

QTEST_MAIN(TestUsuarios)
#include "test_usuarios.moc"
