// First-run connection test, first-run dialogue, login and the first look of
// the main window, against the real test server.

#include "app/inicio/conectaeloga.h"
#include "app/inicio/configinicial.h"
#include "app/inicio/inicio.h"
#include "app/inicio/login.h"
#include "app/principal/mainwindow.h"
#include "data/arquivoini.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/sistema.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace kelvo;
using teste::servidor;

namespace {
// Administrator account expected in the program's database. kSenha is also the password given to
// the server account by dadosMySQL and gravaIni.
const QString kUsuario = QStringLiteral("ADMINISTRADOR");
const QString kSenha = QStringLiteral("BRAVELUX");

// Builds first-run settings for the test server. Porta 0 means the server's own port; any other
// value replaces it, as with portaFechada.
DadosConfigInicial dadosMySQL(const QString &banco, const QString &senha = kSenha, int porta = 0)
{
    DadosConfigInicial d;
    d.host = servidor().host;
    d.banco = banco;
    d.dialeto = Dialeto::MySQL;
    d.porta = QString::number(porta ? porta : servidor().porta);
    d.usuario = servidor().usuario;
    d.senha = senha;
    return d;
}

// A port on loopback where nothing listens.
int portaFechada()
{
    // Listening on port 0 lets the system pick a free port. Closing the server at once leaves that
    // port with no listener, so a connection to it is refused.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int p = s.serverPort();
    s.close();
    return p;
}

// Settings of an installation whose first run is done (MySQL).
void gravaIni(const QString &banco, bool mascarado = false, const QString &senhaMascarada = kSenha)
{
    ArquivoIni &ini = ArquivoConfig();
    ini.escreveTexto("BDADOS", "HostName", servidor().host);
    ini.escreveTexto("BDADOS", "Database", banco);
    ini.escreveInteiro("BDADOS", "PORTA", servidor().porta);
    ini.escreveInteiro("BANCO", "qualbanco", 0);
    ini.escreveBooleano("BANCO", "mascarado", mascarado);
    ini.escreveTexto("BANCO", "User", codificaBase64(servidor().usuario));
    ini.escreveTexto("BANCO", "Senha", codificaBase64(senhaMascarada));
}

// Creates the program's database `banco` without questions.
bool criaBancoPrograma(const QString &banco)
{
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    DadosConfigInicial d = dadosMySQL(banco);
    aplicaConfigInicial(d);
    TdmCriaBanco cb(configBanco());
    const bool ok = cb.CriaBanco(false) == ResultadoCriacao::Criado;
    if (!ok)
        qWarning("creation failed: %s | %s", qPrintable(cb.ultimoErro()), qPrintable(g.textos().join(" / ")));
    return ok;
}

// Login answers from a list; counts the showings.
struct Respostas
{
    QList<QPair<QString, QString>> contas;
    int mostrado = 0;
    PedeLogin pede()
    {
        return [this](QString &l, QString &s) {
            ++mostrado;
            if (contas.isEmpty())
                return false;
            const auto c = contas.takeFirst();
            l = c.first;
            s = c.second;
            return true;
        };
    }
};

// Returns the file's raw text so the tests can check its exact spelling on disk. The open result
// is not checked; a missing file gives an empty string.
QString arquivoBruto(const QString &caminho)
{
    QFile f(caminho);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
} // namespace

// Tests the first-run connection test and dialogue, the login retries, and the main window's list
// against a real server. Each test builds its own folder, database and recorder.
class TestConexao : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void testaConexaoInicial_data();
    void testaConexaoInicial();
    void testaConexaoInicialBancoInexistente_data();
    void testaConexaoInicialBancoInexistente();
    void primeiraExecucaoGravaESegundaPula();
    void loginQuartaTentativa_data();
    void loginQuartaTentativa();
    void loginQuatroFalhasEncerram_data();
    void loginQuatroFalhasEncerram();
    void loginCancelado_data();
    void loginCancelado();
    void loginSqlServerLeConexaoAdo();
    void loginComAspasEBarras();
    void loginUsuarioMigrado();
    void loginSemSecaoBanco();
    void loginCriaBancoInexistente_data();
    void loginCriaBancoInexistente();
    void janelaPrincipalLista();
    void primeiraExecucaoFocaCampoDoErro();
    void loginRecusadoEsvaziaSenha();
};

void TestConexao::init()
{
    KELVO_EXIGE_SERVIDOR();
}

// An empty mensagem means no message may be shown. Otherwise exactly one is expected, starting
// with that text, with the given icon and the title "Aviso".
void TestConexao::testaConexaoInicial_data()
{
    QTest::addColumn<QString>("senha");
    QTest::addColumn<bool>("mascarado");
    QTest::addColumn<bool>("servidorFechado");
    QTest::addColumn<bool>("conecta");
    QTest::addColumn<QString>("mensagem"); // start of the one message
    QTest::addColumn<int>("icone");
    QTest::newRow("conta boa") << kSenha << false << false << true << "" << 0;
    QTest::newRow("conta boa mascarada") << kSenha << true << false << true << "" << 0;
    QTest::newRow("senha errada") << "errada" << false << false << false
                                  << "Usuário sem permissão de acesso ao servidor !!!"
                                  << int(Icone::Informacao);
    QTest::newRow("senha errada mascarada")
        << "errada" << true << false << false << "Usuário mascarado sem permissão de acesso ao servidor !!!"
        << int(Icone::Informacao);
    QTest::newRow("servidor inacessivel")
        << kSenha << false << true << false << "Erro na Conexão ao banco de dados: " << int(Icone::Nenhum);
}

void TestConexao::testaConexaoInicial()
{
    QFETCH(QString, senha);
    QFETCH(bool, mascarado);
    QFETCH(bool, servidorFechado);
    QFETCH(bool, conecta);
    QFETCH(QString, mensagem);
    QFETCH(int, icone);
    teste::PastaTeste pasta;
    teste::BancoTeste banco;
    QVERIFY(banco.conexao().isOpen()); // the database exists (empty)
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TdmDados dm;

    // servidorFechado points the settings at a port with no listener. The other rows keep the
    // server's port and vary only the password and the masking.
    DadosConfigInicial d = dadosMySQL(banco.nome(), senha, servidorFechado ? portaFechada() : 0);
    d.mascarado = mascarado;
    aplicaConfigInicial(d);
    // Starting from true shows that TestaConexaoInicial sets encerrar to false on every one of
    // these paths, whether it connects or not.
    bool encerrar = true;
    QCOMPARE(TestaConexaoInicial(dm, &encerrar), conecta);
    QVERIFY(!encerrar);
    QCOMPARE(dm.conectado(), conecta);
    if (mensagem.isEmpty()) {
        QVERIFY2(g.mensagens.isEmpty(), qPrintable(g.textos().join(" / ")));
    } else {
        QCOMPARE(g.mensagens.size(), 1);
        QVERIFY2(g.mensagens[0].texto.startsWith(mensagem), qPrintable(g.mensagens[0].texto));
        QCOMPARE(int(g.mensagens[0].icone), icone);
        QCOMPARE(g.mensagens[0].titulo, QString("Aviso"));
        if (servidorFechado) {
            // The client's number (2002 or 2003 by client library), its text, and the
            // general state HY000 that a server that cannot be reached reports.
            static const QRegularExpression forma("^Erro na Conexão ao banco de dados: 200[23]\r\rMensagem "
                                                  "\\.{13}: .+\r\rStatusCode \\.{11}: HY000$");
            QVERIFY2(forma.match(g.mensagens[0].texto).hasMatch(), qPrintable(g.mensagens[0].texto));
        }
    }
    dm.desconecta();
}

void TestConexao::testaConexaoInicialBancoInexistente_data()
{
    QTest::addColumn<bool>("resposta");
    QTest::newRow("Sim cria") << true;
    QTest::newRow("Não encerra") << false;
}

// The database is left uncreated, so the connection test asks whether to create it. The recorder
// answers with resposta. "Sim" must connect and create the administrator. "Não" must set encerrar
// and leave no database behind.
void TestConexao::testaConexaoInicialBancoInexistente()
{
    QFETCH(bool, resposta);
    teste::PastaTeste pasta;
    teste::BancoTeste banco; // not created
    InteracaoGravada g;
    g.respostas << resposta;
    InteracaoNoEscopo escopo(&g);
    TdmDados dm;

    aplicaConfigInicial(dadosMySQL(banco.nome()));
    bool encerrar = false;
    QCOMPARE(TestaConexaoInicial(dm, &encerrar), resposta);
    QCOMPARE(encerrar, !resposta);
    QVERIFY(!g.mensagens.isEmpty());
    QVERIFY(g.mensagens[0].pergunta);
    QVERIFY(g.mensagens[0].texto.startsWith("Banco de dados não encontrado. Deseja criar novo banco?"));
    // Opened only after the connection test, to see whether the database now exists.
    QSqlDatabase db = banco.conexao(false);
    if (resposta) {
        QCOMPARE(g.ultima(), QString("Banco de dados criado!"));
        QVERIFY(db.isOpen());
        QCOMPARE(
            teste::valor(db, "select nomeusuario from tbusuario where login = 'ADMINISTRADOR'").toString(),
            QString("ADMINISTRADOR"));
    } else {
        QCOMPARE(g.ultima(),
                 QString("O sistema será finalizado, pois é obrigatório ter um banco de dados disponível!"));
        QVERIFY(!db.isOpen()); // nothing was created
    }
    dm.desconecta();
}

// The first start runs the dialogue once, creates the database and logs in. The second start, with
// a dialogue that would cancel, must go straight to the login and read the port from the saved
// file.
void TestConexao::primeiraExecucaoGravaESegundaPula()
{
    teste::PastaTeste pasta;
    teste::BancoTeste banco; // missing: the first run creates it
    InteracaoGravada g;
    g.respostas << true;
    InteracaoNoEscopo escopo(&g);

    QString iniAposPrimeiraExecucao;
    {
        TdmDados dm;
        JanelasInicio j;
        int configs = 0;
        j.pedeConfig = [&](DadosConfigInicial &d) {
            ++configs;
            d = dadosMySQL(banco.nome());
            return true;
        };
        Respostas r;
        r.contas << qMakePair(kUsuario, kSenha);
        // The file is copied at the moment the login is asked. At that point the first run has
        // already written its settings.
        j.pedeLogin = [&](QString &l, QString &s) {
            iniAposPrimeiraExecucao = arquivoBruto(pasta.arquivo("sistema.INI"));
            return r.pede()(l, s);
        };
        auto janela = iniciaSistema(dm, j);
        QVERIFY2(janela, qPrintable(g.textos().join(" / ")));
        QCOMPARE(configs, 1);
        QCOMPARE(r.mostrado, 1);
        QVERIFY(dm.conectado());
        QCOMPARE(dm.loginAtual(), kUsuario);
        QCOMPARE(g.ultima(), QString("Banco de dados criado!"));
        // The window is released before the connection it was built on is closed.
        janela.reset();
        dm.desconecta();
    }

    // What the first run wrote, as the file holds it.
    const QString &txt = iniAposPrimeiraExecucao;
    // Each key is matched as it is spelled in the file, anchored to a whole line. The values are
    // escaped so that dots in the host are taken literally.
    QVERIFY2(
        txt.contains(QRegularExpression("^hostname *= *" + QRegularExpression::escape(servidor().host) + "$",
                                        QRegularExpression::MultilineOption)),
        qPrintable(txt));
    QVERIFY(txt.contains(
        QRegularExpression("^database *= *" + banco.nome() + "$", QRegularExpression::MultilineOption)));
    QVERIFY(txt.contains(QRegularExpression("^vgidunidade *= *1$", QRegularExpression::MultilineOption)));
    QVERIFY(txt.contains(QRegularExpression("^qualbanco *= *0$", QRegularExpression::MultilineOption)));
    QVERIFY(txt.contains(QRegularExpression("^mascarado *= *0$", QRegularExpression::MultilineOption)));
    QVERIFY(txt.contains(
        QRegularExpression("^User *= *" + QRegularExpression::escape(codificaBase64(kUsuario)) + "$",
                           QRegularExpression::MultilineOption)));
    QVERIFY(txt.contains(
        QRegularExpression("^Senha *= *" + QRegularExpression::escape(codificaBase64(kSenha)) + "$",
                           QRegularExpression::MultilineOption)));
    // The credentials appear only in Base64, never as plain text.
    QVERIFY(!txt.contains(kSenha));
    QVERIFY(!txt.contains(kUsuario));
    ArquivoIni ini(pasta.arquivo("sistema.INI"));
    QCOMPARE(ini.leInteiro("BDADOS", "PORTA", 0), servidor().porta);
    QCOMPARE(ini.leTexto("BDADOS", "HostName"), servidor().host);

    // A second start goes straight to the login.
    g.limpa();
    TdmDados dm;
    JanelasInicio j;
    int configs = 0;
    j.pedeConfig = [&](DadosConfigInicial &) {
        ++configs;
        return false;
    };
    Respostas r;
    r.contas << qMakePair(kUsuario, kSenha);
    j.pedeLogin = r.pede();
    auto janela = iniciaSistema(dm, j);
    QVERIFY2(janela, qPrintable(g.textos().join(" / ")));
    QCOMPARE(configs, 0);
    QCOMPARE(r.mostrado, 1);
    QVERIFY2(g.mensagens.isEmpty(), qPrintable(g.textos().join(" / ")));
    // The connection's port comes from the file written by the first run, since the dialogue was
    // never filled in.
    QCOMPARE(configBanco().porta, servidor().porta);
    dm.desconecta();
}

void TestConexao::loginQuartaTentativa_data()
{
    QTest::addColumn<bool>("mascarado");
    QTest::addColumn<QString>("mensagemFalha");
    // Unmasked, the typed account is the server account: the server refuses it.
    QTest::newRow("direto") << false << "Usuário sem permissão de acesso ao servidor !!!";
    // Masked, the server account is right and tbusuario does not know the user.
    QTest::newRow("mascarado") << true << "Usuário ou Senha Não Identificados, Verifique !!!";
}

// Three wrong passwords and then the right one. Each failure shows one message and the success
// shows none, so exactly three texts are recorded.
void TestConexao::loginQuartaTentativa()
{
    QFETCH(bool, mascarado);
    QFETCH(QString, mensagemFalha);
    teste::PastaTeste pasta;
    teste::BancoTeste banco;
    QVERIFY(criaBancoPrograma(banco.nome()));
    gravaIni(banco.nome(), mascarado);
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TdmDados dm;
    Respostas r;
    r.contas << qMakePair(kUsuario, QString("x1")) << qMakePair(kUsuario, QString("x2"))
             << qMakePair(kUsuario, QString("x3")) << qMakePair(kUsuario, kSenha);
    QVERIFY(ConectaELoga(dm, r.pede()));
    QCOMPARE(r.mostrado, 4);
    QCOMPARE(g.textos(), QStringList({mensagemFalha, mensagemFalha, mensagemFalha}));
    QVERIFY(dm.conectado());
    QCOMPARE(dm.loginAtual(), kUsuario);
    QVERIFY(dm.tbUsuario->ativo());
    QCOMPARE(dm.tbUsuario->valor("nomeusuario").toString(), kUsuario);
    dm.desconecta();
}

void TestConexao::loginQuatroFalhasEncerram_data()
{
    QTest::addColumn<bool>("mascarado");
    QTest::addColumn<QString>("senhaMascarada");
    QTest::addColumn<QString>("mensagemFalha");
    QTest::newRow("direto") << false << kSenha << "Usuário sem permissão de acesso ao servidor !!!";
    QTest::newRow("mascarado") << true << kSenha << "Usuário ou Senha Não Identificados, Verifique !!!";
    // A wrong server account in BANCO fails every attempt whatever is typed.
    QTest::newRow("conta mascarada errada") << true << "errada"
                                            << "Usuário mascarado sem permissão de acesso ao servidor !!!";
}

// Five answers are queued but only four are asked for; the fourth failure ends the login with the
// abort message and an information icon. senhaLogin is wrong when BANCO holds the right server
// password. It is right when BANCO's password is wrong, so in that row the failure can only come
// from the stored account.
void TestConexao::loginQuatroFalhasEncerram()
{
    QFETCH(bool, mascarado);
    QFETCH(QString, senhaMascarada);
    QFETCH(QString, mensagemFalha);
    teste::PastaTeste pasta;
    teste::BancoTeste banco;
    QVERIFY(criaBancoPrograma(banco.nome()));
    gravaIni(banco.nome(), mascarado, senhaMascarada);
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TdmDados dm;
    Respostas r;
    const QString senhaLogin = senhaMascarada == kSenha ? QString("errada") : kSenha;
    for (int i = 0; i < 5; ++i)
        r.contas << qMakePair(kUsuario, senhaLogin);
    QVERIFY(!ConectaELoga(dm, r.pede()));
    QCOMPARE(r.mostrado, 4);
    QCOMPARE(g.textos(), QStringList({mensagemFalha, mensagemFalha, mensagemFalha, mensagemFalha,
                                      "Sistema Abortado, Usuário sem permissão de Acesso !!!"}));
    QCOMPARE(g.mensagens.last().icone, Icone::Informacao);
    QVERIFY(!dm.conectado());
    QVERIFY(dm.loginAtual().isEmpty());
}

void TestConexao::loginCancelado_data()
{
    QTest::addColumn<int>("dialeto");
    QTest::newRow("MySQL") << 0;
    QTest::newRow("SQL Server") << 1;
}

// With an empty answer list, the first showing cancels. This is checked for both qualbanco values:
// only the abort message appears, and there is no connection.
void TestConexao::loginCancelado()
{
    QFETCH(int, dialeto);
    teste::PastaTeste pasta;
    teste::BancoTeste banco;
    gravaIni(banco.nome());
    ArquivoConfig().escreveInteiro("BANCO", "qualbanco", dialeto);
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TdmDados dm;
    Respostas r; // no answers: the window is cancelled
    QVERIFY(!ConectaELoga(dm, r.pede()));
    QCOMPARE(r.mostrado, 1);
    QCOMPARE(g.textos(), QStringList({"Sistema Abortado, Usuário sem permissão de Acesso !!!"}));
    QVERIFY(!dm.conectado());
}

// For SQL Server, Database holds a whole connection string whose Data Source points at a closed
// port. NomeBanco is taken from its Initial Catalog. The one attempt fails to connect and the
// second showing cancels, giving mostrado 2 and two messages.
void TestConexao::loginSqlServerLeConexaoAdo()
{
    teste::PastaTeste pasta;
    gravaIni("ignorado");
    const QString ado = QString("Provider=SQLNCLI.1;Persist Security Info=True;Initial Catalog=kelvo_sql;"
                                "Data Source=127.0.0.1,%1;adLockOptimistic")
                            .arg(portaFechada());
    ArquivoConfig().escreveInteiro("BANCO", "qualbanco", 1);
    ArquivoConfig().escreveTexto("BDADOS", "Database", ado);
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TdmDados dm;
    Respostas r;
    r.contas << qMakePair(kUsuario, kSenha); // one attempt, then the window is cancelled
    QVERIFY(!ConectaELoga(dm, r.pede()));
    QCOMPARE(r.mostrado, 2);
    QCOMPARE(configBanco().dialeto, Dialeto::SQLServer);
    QCOMPARE(configBanco().database, ado);
    QCOMPARE(configBanco().NomeBanco, QString("kelvo_sql"));
    QCOMPARE(configBanco().SufixoNolock, QString("with (nolock)"));
    // No server there: the general message, then the end.
    QCOMPARE(g.mensagens.size(), 2);
    QVERIFY2(g.mensagens[0].texto.startsWith("Erro na Conexão ao banco de dados: "),
             qPrintable(g.mensagens[0].texto));
    QCOMPARE(g.mensagens[1].texto, QString("Sistema Abortado, Usuário sem permissão de Acesso !!!"));
    // SQL Server settings are not written back by the login.
    ArquivoIni ini(pasta.arquivo("sistema.INI"));
    QCOMPARE(ini.leTexto("BDADOS", "Database"), ado);
}

// The login and password contain quotes, a double quote and backslashes. They are inserted with
// bound values and the password is stored as its SHA1. The three tricky attempts must each fail
// with the plain not-identified message, and the fourth, with the stored texts, must succeed.
void TestConexao::loginComAspasEBarras()
{
    teste::PastaTeste pasta;
    teste::BancoTeste banco;
    QVERIFY(criaBancoPrograma(banco.nome()));
    // Masked: the typed texts only meet tbusuario, never the server account.
    gravaIni(banco.nome(), true);
    const QString login = QStringLiteral("o'b\"r\\ien");
    const QString senha = QStringLiteral("p'; --\\");
    {
        QSqlDatabase db = banco.conexao(false);
        QSqlQuery q(db);
        q.prepare("insert into tbusuario (login, senha, nomeusuario) values (:l, SHA1(:s), 'Aspas')");
        q.bindValue(":l", login);
        q.bindValue(":s", senha);
        QVERIFY(q.exec());
    }
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TdmDados dm;
    Respostas r;
    // Texts that would open the door if spliced into the statement.
    r.contas << qMakePair(QString("x' or '1'='1"), QString("x' or '1'='1"))
             << qMakePair(QString("ADMINISTRADOR' -- "), QString("nada"))
             << qMakePair(QString("ADMINISTRADOR\\"), kSenha) << qMakePair(login, senha);
    QVERIFY2(ConectaELoga(dm, r.pede()), qPrintable(g.textos().join(" / ")));
    QCOMPARE(r.mostrado, 4);
    const QString naoIdentificado = "Usuário ou Senha Não Identificados, Verifique !!!";
    QCOMPARE(g.textos(), QStringList({naoIdentificado, naoIdentificado, naoIdentificado}));
    QCOMPARE(dm.loginAtual(), login);
    QCOMPARE(dm.tbUsuario->valor("nomeusuario").toString(), QString("Aspas"));
    dm.desconecta();
}

void TestConexao::loginUsuarioMigrado()
{
    // A database of a release before the upgrade levels: its users are in
    // tbpermisso with plain passwords.  The login's connection upgrades it,
    // and the users go on logging in with the passwords they had.
    teste::PastaTeste pasta;
    teste::BancoTeste banco;
    {
        // The old layout and the plain-text user are written directly, before the program first
        // connects to this database.
        QSqlDatabase db = banco.conexao(true);
        teste::criaLayoutAntigo(db);
        teste::executa(db, "insert into tbpermisso (login, senha, usuario, m1) values "
                           "('MARIA', 'segredo', 'Maria da Silva', 'S')");
    }
    gravaIni(banco.nome(), true);
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TdmDados dm;
    Respostas r;
    // Wrong case of the password, then the administrator, who is absent from this old database,
    // then the right password. Three showings, two failure messages.
    r.contas << qMakePair(QString("MARIA"), QString("SEGREDO")) << qMakePair(kUsuario, kSenha)
             << qMakePair(QString("MARIA"), QString("segredo"));
    // The program's start-up, from the settings written above.
    JanelasInicio j;
    j.pedeConfig = [](DadosConfigInicial &) { return false; };
    j.pedeLogin = r.pede();
    auto janela = iniciaSistema(dm, j);
    QVERIFY2(janela, qPrintable(g.textos().join(" / ")));
    QCOMPARE(r.mostrado, 3);
    // The password is case-sensitive, and no administrator was added to an
    // installation that had its own users.
    const QString naoIdentificado = "Usuário ou Senha Não Identificados, Verifique !!!";
    QCOMPARE(g.textos(), QStringList({naoIdentificado, naoIdentificado}));
    QCOMPARE(dm.loginAtual(), QString("MARIA"));
    QCOMPARE(dm.tbUsuario->valor("nomeusuario").toString(), QString("Maria da Silva"));
    dm.desconecta();
}

// The file has only a BDADOS section. Clearing configBanco() first drops the values left by
// criaBancoPrograma, and recarrega makes ArquivoConfig read the newly written file. The login must
// then fall back to MySQL without masking.
void TestConexao::loginSemSecaoBanco()
{
    teste::PastaTeste pasta;
    teste::BancoTeste banco;
    QVERIFY(criaBancoPrograma(banco.nome()));
    configBanco() = ConfigBanco();
    {
        QFile f(pasta.arquivo("sistema.INI"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString("[BDADOS]\nHostName=%1\nDatabase=%2\nPORTA=%3\n")
                    .arg(servidor().host, banco.nome())
                    .arg(servidor().porta)
                    .toUtf8());
    }
    ArquivoConfig().recarrega();
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TdmDados dm;
    Respostas r;
    r.contas << qMakePair(kUsuario, kSenha);
    QVERIFY2(ConectaELoga(dm, r.pede()), qPrintable(g.textos().join(" / ")));
    QCOMPARE(configBanco().dialeto, Dialeto::MySQL);
    QVERIFY(!configBanco().mascarado);
    QCOMPARE(configBanco().NomeBanco, banco.nome());
    QVERIFY(configBanco().SufixoNolock.isEmpty());
    QVERIFY(g.mensagens.isEmpty());
    // The MySQL login writes the values in use back.
    ArquivoIni ini(pasta.arquivo("sistema.INI"));
    QCOMPARE(ini.leTexto("BDADOS", "HostName"), servidor().host);
    QCOMPARE(ini.leTexto("BDADOS", "Database"), banco.nome());
    // Only the BDADOS values are written back; no BANCO key is added.
    QVERIFY(!ini.existe("BANCO", "qualbanco"));
    dm.desconecta();
}

void TestConexao::loginCriaBancoInexistente_data()
{
    QTest::addColumn<bool>("resposta");
    QTest::newRow("Sim") << true;
    QTest::newRow("Não") << false;
}

// The database is missing, so the first attempt asks whether to create it. With "Sim", the second
// account opens the new database. With "Não", the login stops after one showing.
void TestConexao::loginCriaBancoInexistente()
{
    QFETCH(bool, resposta);
    teste::PastaTeste pasta;
    teste::BancoTeste banco; // missing
    gravaIni(banco.nome());
    InteracaoGravada g;
    g.respostas << resposta;
    InteracaoNoEscopo escopo(&g);
    TdmDados dm;
    Respostas r;
    r.contas << qMakePair(kUsuario, kSenha) << qMakePair(kUsuario, kSenha);
    QCOMPARE(ConectaELoga(dm, r.pede()), resposta);
    QVERIFY(g.mensagens.size() >= 2);
    QVERIFY(g.mensagens[0].pergunta);
    if (resposta) {
        // The next attempt opens the new database.
        QCOMPARE(r.mostrado, 2);
        QCOMPARE(g.ultima(), QString("Banco de dados criado!"));
        QVERIFY(dm.conectado());
        QCOMPARE(dm.NomeBanco(), banco.nome());
    } else {
        // The creation's own message ends it; nothing else is asked or said.
        QCOMPARE(r.mostrado, 1);
        QCOMPARE(g.ultima(),
                 QString("O sistema será finalizado, pois é obrigatório ter um banco de dados disponível!"));
        QVERIFY(!dm.conectado());
    }
    dm.desconecta();
}

// Two collectors are inserted in the opposite of alphabetical order. The list must show them
// sorted by description, each row carrying its idcoletor under kPapelIdColetor.
void TestConexao::janelaPrincipalLista()
{
    teste::PastaTeste pasta;
    teste::BancoTeste banco;
    QVERIFY(criaBancoPrograma(banco.nome()));
    gravaIni(banco.nome());
    QSqlDatabase db = banco.conexao(false);
    teste::executa(db,
                   "insert into tbcoletor (descricao, codigocoletor, modelocoletor) values "
                   "('Recepção', '00004000110000123', 'REP'), ('Almoxarifado', '00004000110000777', 'REP2')");
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TdmDados dm;
    Respostas r;
    r.contas << qMakePair(kUsuario, kSenha);
    QVERIFY(ConectaELoga(dm, r.pede()));

    TfmMain janela(dm.ConexaoBD());
    QCOMPARE(janela.windowTitle(), QString("Configurador Horatrix - Kelvo"));
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QStandardItemModel *m = janela.modeloEquipamentos();
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString("Descrição "));
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("Nº REP"));
    QCOMPARE(janela.lvEquipamentos()->columnWidth(0), 400);
    QCOMPARE(janela.lvEquipamentos()->columnWidth(1), 150);
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->item(0, 0)->text(), QString("Almoxarifado"));
    QCOMPARE(m->item(0, 1)->text(), QString("00004000110000777"));
    QCOMPARE(m->item(1, 0)->text(), QString("Recepção"));
    const int idRecepcao =
        teste::valor(db, "select idcoletor from tbcoletor where descricao = 'Recepção'").toInt();
    QCOMPARE(m->item(1, 0)->data(TfmMain::kPapelIdColetor).toInt(), idRecepcao);

    // With no selection, the selected id is 0.
    QCOMPARE(janela.idColetorSelecionado(), 0);
    janela.selecao()->select(m->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(janela.idColetorSelecionado(), idRecepcao);

    // Closing asks; "Não" keeps the window.
    g.respostas << false << true;
    QVERIFY(!janela.close());
    QVERIFY(janela.isVisible());
    QCOMPARE(g.ultima(), QString("Deseja realmente sair do sistema? "));
    QVERIFY(g.mensagens.last().pergunta);
    QVERIFY(janela.close());
    QVERIFY(!janela.isVisible());
    dm.desconecta();
}

// pedeConfig records the field marked with an error each time it is asked. The first call sees
// none and gives a closed port. The second sees Porta and gives a wrong password. The third sees
// Usuario and cancels, so the first run ends as Cancelado.
void TestConexao::primeiraExecucaoFocaCampoDoErro()
{
    // Each failed test opens the window again pointing at the box to fix: a
    // port where nothing answers, then a refused account.
    teste::PastaTeste pasta;
    teste::BancoTeste banco;
    QVERIFY(banco.conexao().isOpen());
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TdmDados dm;
    JanelasInicio j;
    QList<CampoConfig> focos;
    j.pedeConfig = [&](DadosConfigInicial &d) {
        focos << d.campoComErro;
        switch (focos.size()) {
        case 1:
            d = dadosMySQL(banco.nome(), kSenha, portaFechada());
            return true;
        case 2:
            d = dadosMySQL(banco.nome(), QStringLiteral("errada"));
            return true;
        default:
            return false;
        }
    };
    QCOMPARE(primeiraExecucao(dm, j), ResultadoPrimeiraExecucao::Cancelado);
    QCOMPARE(focos, (QList<CampoConfig>{CampoConfig::Nenhum, CampoConfig::Porta, CampoConfig::Usuario}));
    dm.desconecta();
}

// ConectaELoga blocks inside the modal login window, so the answers are typed from timers.
// responde polls every 10 ms until the modal TfmLogin is visible. On the first showing it types a
// wrong password and schedules itself again. On the second showing it records the boxes and the
// focus before typing the right password.
void TestConexao::loginRecusadoEsvaziaSenha()
{
    // The program's own login window, shown again after a wrong password:
    // the password box is empty and has the focus, the login is kept.
    teste::PastaTeste pasta;
    teste::BancoTeste banco;
    QVERIFY(criaBancoPrograma(banco.nome()));
    gravaIni(banco.nome(), true);
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TdmDados dm;
    int vezes = 0;
    QString senhaNaSegunda;
    QWidget *focoNaSegunda = nullptr;
    QLineEdit *senhaDaJanela = nullptr;
    QString loginNaSegunda;
    std::function<void()> responde = [&] {
        auto *janela = qobject_cast<TfmLogin *>(QApplication::activeModalWidget());
        if (!janela || !janela->isVisible()) {
            QTimer::singleShot(10, responde);
            return;
        }
        ++vezes;
        if (vezes == 1) {
            janela->edLogin()->setText(kUsuario);
            janela->edSenha()->setText(QStringLiteral("errada"));
        } else {
            senhaNaSegunda = janela->edSenha()->text();
            focoNaSegunda = janela->focusWidget();
            senhaDaJanela = janela->edSenha();
            loginNaSegunda = janela->edLogin()->text();
            janela->edSenha()->setText(kSenha);
        }
        janela->btOK()->click();
        if (vezes == 1)
            QTimer::singleShot(10, responde);
    };
    QTimer::singleShot(0, responde);
    // Uses the program's real login window, rather than a list of answers, to request the
    // credentials.
    QVERIFY(ConectaELoga(dm, janelasDesktop().pedeLogin));
    QCOMPARE(vezes, 2);
    QCOMPARE(g.textos(), QStringList{"Usuário ou Senha Não Identificados, Verifique !!!"});
    QCOMPARE(senhaNaSegunda, QString());
    QCOMPARE(loginNaSegunda, kUsuario);
    QVERIFY(focoNaSegunda && focoNaSegunda == senhaDaJanela);
    dm.desconecta();
}

QTEST_MAIN(TestConexao)
#include "test_conexao.moc"
