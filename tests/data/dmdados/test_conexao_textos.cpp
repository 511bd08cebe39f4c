// The pure routines behind the connection: the stored ADO string read for an
// ODBC connection, the database name it names, statement adaptation and
// parameter names, and how errors are classified and shown.

#include "data/conexao.h"
#include "data/dataset.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QTcpServer>
#include <QTest>

using namespace kelvo;

// Each slot named X_data fills rows that QTest feeds to the slot X of the same name. The test runs
// once per row and reads the columns back with QFETCH, using the names given to addColumn.
class TesteConexaoTextos : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nomeBanco_data();
    void nomeBanco();
    void semCatalogo_data();
    void semCatalogo();
    void conexaoOdbc_data();
    void conexaoOdbc();
    void conexaoOdbcValoresComSeparadores();
    void hostLocal_data();
    void hostLocal();
    void adaptaSql_data();
    void adaptaSql();
    void adaptaDatasetsDoDono();
    void parametros_data();
    void parametros();
    void classificaErros_data();
    void classificaErros();
    void mensagemConexao();
    void sqlServerInacessivel();
};

void TesteConexaoTextos::nomeBanco_data()
{
    // NomeBancoDaConexao returns the value of the Initial Catalog key, trimmed. It finds the key
    // in any letter case and in any position. It returns an empty string when the key is absent,
    // when its value is empty, or when the whole string is empty.
    QTest::addColumn<QString>("conexao");
    QTest::addColumn<QString>("nome");
    // This row builds its input with montaConexaoAdo. A change to that layout which
    // NomeBancoDaConexao can no longer read therefore fails here, and not only in the rows written
    // by hand.
    QTest::newRow("gravada pela primeira execucao")
        << montaConexaoAdo(QStringLiteral("kelvo"), QStringLiteral("srv01")) << "kelvo";
    QTest::newRow("maiusculas e minusculas") << "Provider=SQLNCLI.1;INITIAL CATALOG=Ponto2;Data Source=x"
                                             << "Ponto2";
    QTest::newRow("catalogo no fim, sem ponto e virgula") << "Data Source=x;initial catalog=fim"
                                                          << "fim";
    QTest::newRow("sem catalogo") << "Provider=SQLNCLI.1;Data Source=x"
                                  << "";
    QTest::newRow("vazio") << ""
                           << "";
    QTest::newRow("catalogo vazio") << "Initial Catalog=;Data Source=x"
                                    << "";
    // "Initial Catalog= kelvo ;" gives "kelvo": the spaces around the value are trimmed before it
    // is returned.
    QTest::newRow("catalogo com espaco antes do valor") << "Initial Catalog= kelvo ;Data Source=x"
                                                        << "kelvo";
}

void TesteConexaoTextos::nomeBanco()
{
    QFETCH(QString, conexao);
    QFETCH(QString, nome);
    QCOMPARE(NomeBancoDaConexao(conexao), nome);
}

void TesteConexaoTextos::semCatalogo_data()
{
    QTest::addColumn<QString>("conexao");
    QTest::addColumn<QString>("esperado");
    // The string built with catalog "kelvo" on server "srv" loses the catalog entry together with
    // its separator. Provider, Persist Security Info, Data Source and the trailing
    // adLockOptimistic keep their order.
    QTest::newRow("padrao")
        << montaConexaoAdo(QStringLiteral("kelvo"), QStringLiteral("srv"))
        << "Provider=SQLNCLI.1;Persist Security Info=True;Data Source=srv;adLockOptimistic";
    // With the catalog last, only "Initial Catalog=kelvo" is removed and the ";" before it stays,
    // which gives "Data Source=srv;". A string without the key comes back unchanged.
    QTest::newRow("catalogo no fim") << "Data Source=srv;Initial Catalog=kelvo"
                                     << "Data Source=srv;";
    QTest::newRow("sem catalogo") << "Data Source=srv"
                                  << "Data Source=srv";
}

void TesteConexaoTextos::semCatalogo()
{
    QFETCH(QString, conexao);
    QFETCH(QString, esperado);
    QCOMPARE(ConexaoSemCatalogo(conexao), esperado);
}

void TesteConexaoTextos::conexaoOdbc_data()
{
    QTest::addColumn<QString>("ado");
    QTest::addColumn<QString>("odbc");
    // Every ODBC string ends with the TDS protocol version and the UTF-8 client charset. Each row
    // therefore compares the whole string with this tail appended.
    const QString fim = QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
    // A Data Source without a port gets PORT=1433. The keys come out in the order DRIVER, SERVER,
    // PORT, DATABASE, UID, PWD.
    QTest::newRow("porta padrao 1433")
        << montaConexaoAdo(QStringLiteral("kelvo"), QStringLiteral("srv01"))
        << "DRIVER={/drv/libtdsodbc.so};SERVER=srv01;PORT=1433;DATABASE=kelvo;UID=sa;PWD=segredo" + fim;
    QTest::newRow("host,porta")
        << "Provider=SQLNCLI.1;Initial Catalog=ponto;Data Source=10.0.0.5,14330"
        << "DRIVER={/drv/libtdsodbc.so};SERVER=10.0.0.5;PORT=14330;DATABASE=ponto;UID=sa;"
           "PWD=segredo" +
               fim;
    // A named instance keeps "srv\SQLEXPRESS" whole as the server and gets no PORT key at all.
    QTest::newRow("instancia nomeada")
        << "Initial Catalog=ponto;Data Source=srv\\SQLEXPRESS"
        << "DRIVER={/drv/libtdsodbc.so};SERVER=srv\\SQLEXPRESS;DATABASE=ponto;UID=sa;"
           "PWD=segredo" +
               fim;
    QTest::newRow("localhost vai por TCP")
        << "Initial Catalog=k;Data Source=localhost"
        << "DRIVER={/drv/libtdsodbc.so};SERVER=127.0.0.1;PORT=1433;DATABASE=k;"
           "UID=sa;PWD=segredo" +
               fim;
    // Passing the result of ConexaoSemCatalogo to conexaoOdbcDeAdo yields a string with no
    // DATABASE key: the connection is made at server level.
    QTest::newRow("sem catalogo: nivel do servidor")
        << ConexaoSemCatalogo(montaConexaoAdo(QStringLiteral("k"), QStringLiteral("srv")))
        << "DRIVER={/drv/libtdsodbc.so};SERVER=srv;PORT=1433;UID=sa;PWD=segredo" + fim;
}

void TesteConexaoTextos::conexaoOdbc()
{
    QFETCH(QString, ado);
    QFETCH(QString, odbc);
    // The account and password given as arguments are written as UID and PWD. The driver path is
    // placed inside braces after DRIVER.
    QCOMPARE(conexaoOdbcDeAdo(ado, QStringLiteral("sa"), QStringLiteral("segredo"),
                              QStringLiteral("/drv/libtdsodbc.so")),
             odbc);
}

void TesteConexaoTextos::conexaoOdbcValoresComSeparadores()
{
    // A password with ";" or "}" must not end the value or inject a key.
    const QString s =
        conexaoOdbcDeAdo(QStringLiteral("Initial Catalog=k;Data Source=srv"), QStringLiteral("sa"),
                         QStringLiteral("a;b}c"), QStringLiteral("/d.so"));
    // The value is wrapped in braces and each "}" inside it is doubled, so "a;b}c" becomes
    // "{a;b}}c}". The ";" inside the braces cannot end the value.
    QVERIFY2(s.contains(QStringLiteral("PWD={a;b}}c};")), qPrintable(s));
    // The account inside the string is used when none is given.
    const QString t =
        conexaoOdbcDeAdo(QStringLiteral("Initial Catalog=k;Data Source=srv;User ID=u1;Password=p1"),
                         QString(), QString(), QStringLiteral("/d.so"));
    // When the user and password arguments are empty, User ID and Password from the ADO string
    // become UID and PWD.
    QVERIFY2(t.contains(QStringLiteral("UID=u1;PWD=p1;")), qPrintable(t));
    // leConexaoAdo matches key names in any case and strips a "tcp:" prefix from the data source.
    // It then splits the port off after the comma, so "tcp:db.local,1500" gives servidor
    // "db.local" and porta 1500.
    const DadosConexaoAdo d = leConexaoAdo(QStringLiteral("data source=tcp:db.local,1500;INITIAL CATALOG=x"));
    QCOMPARE(d.servidor, QStringLiteral("db.local"));
    QCOMPARE(d.porta, 1500);
    QCOMPARE(d.banco, QStringLiteral("x"));
}

void TesteConexaoTextos::hostLocal_data()
{
    // hostParaTcp maps "localhost" in any case, with or without surrounding spaces, and "(local)"
    // to 127.0.0.1. Any other address or name passes through unchanged.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("tcp");
    QTest::newRow("localhost") << "localhost"
                               << "127.0.0.1";
    QTest::newRow("LOCALHOST") << "LOCALHOST"
                               << "127.0.0.1";
    QTest::newRow("com espacos") << " localhost "
                                 << "127.0.0.1";
    QTest::newRow("(local)") << "(local)"
                             << "127.0.0.1";
    QTest::newRow("endereco") << "192.168.0.10"
                              << "192.168.0.10";
    QTest::newRow("nome") << "servidor"
                          << "servidor";
}

void TesteConexaoTextos::hostLocal()
{
    QFETCH(QString, host);
    QFETCH(QString, tcp);
    QCOMPARE(hostParaTcp(host), tcp);
}

void TesteConexaoTextos::adaptaSql_data()
{
    // Removing the hint leaves the spaces on both sides of it, so "tbempresa with (nolock) where"
    // becomes "tbempresa  where" with two spaces. The match ignores case and covers every
    // occurrence in the statement.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("mysql");
    QTest::newRow("minusculas") << "select a from tbempresa with (nolock) where x = 1"
                                << "select a from tbempresa  where x = 1";
    QTest::newRow("qualquer caixa, varias") << "select * from a WITH (NOLOCK) join b With (NoLock) on 1=1"
                                            << "select * from a  join b  on 1=1";
    QTest::newRow("sem a dica") << "select 1"
                                << "select 1";
}

void TesteConexaoTextos::adaptaSql()
{
    QFETCH(QString, sql);
    QFETCH(QString, mysql);
    // For MySQL the hint is removed. For SQL Server the statement must come back exactly as it was
    // given.
    QCOMPARE(AdaptaSQLBanco(sql, Dialeto::MySQL), mysql);
    QCOMPARE(AdaptaSQLBanco(sql, Dialeto::SQLServer), sql);
}

void TesteConexaoTextos::adaptaDatasetsDoDono()
{
    // janela owns both datasets, and they are deleted with it when it leaves scope. b hangs from
    // an intermediate child, so the overload that takes an owner must search the whole tree of
    // children, not only the direct ones.
    QObject janela;
    auto *a = new Dataset(QStringLiteral("qyA"), &janela);
    auto *b = new Dataset(QStringLiteral("qyB"), new QObject(&janela)); // owned through a child
    a->defineSql(QStringLiteral("select * from t1 with (nolock)"));
    b->defineSql(QStringLiteral("select * from t2 WITH (NOLOCK) where k = :pk"));
    // Adapting for SQL Server changes neither statement. Only the later MySQL pass strips the hint
    // from both datasets, and the parameter ":pk" in b survives the rewrite.
    AdaptaSQLBanco(&janela, Dialeto::SQLServer);
    QCOMPARE(a->sql(), QStringLiteral("select * from t1 with (nolock)"));
    AdaptaSQLBanco(&janela, Dialeto::MySQL);
    QCOMPARE(a->sql(), QStringLiteral("select * from t1 "));
    QCOMPARE(b->sql(), QStringLiteral("select * from t2  where k = :pk"));
}

void TesteConexaoTextos::parametros_data()
{
    // parametrosDoSql lists each parameter name once, in the order of its first appearance, and
    // keeps the spelling used at that first appearance.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("nomes");
    QTest::newRow("simples") << "select * from t where a = :pa and b=:pb" << QStringList{"pa", "pb"};
    // ":Plogin" and ":plogin" count as one parameter because names are compared without case. The
    // list keeps "Plogin" because it comes first.
    QTest::newRow("repetido em outra caixa")
        << "select * from tbusuario where login =:Plogin AND SHA1(:psenha)= senha or login = :plogin"
        << QStringList{"Plogin", "psenha"};
    // Colons inside single or double quotes do not start parameters. ':x' and "a:b" add nothing,
    // and only pc remains.
    QTest::newRow("dentro de aspas nao conta")
        << "select ':x', \"a:b\" from t where c = :pc" << QStringList{"pc"};
    // The ":30" inside the quoted time '12:30' is not read as a parameter named 30.
    QTest::newRow("hora em texto") << "select * from t where h = '12:30' and d = :pd" << QStringList{"pd"};
    QTest::newRow("nenhum") << "select 1" << QStringList{};
}

void TesteConexaoTextos::parametros()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, nomes);
    QCOMPARE(parametrosDoSql(sql), nomes);
}

void TesteConexaoTextos::classificaErros_data()
{
    // dialeto is stored as an int and cast to Dialeto in classificaErros. Rows named mysql pass 0
    // and rows named sqlserver pass 1.
    QTest::addColumn<int>("dialeto");
    QTest::addColumn<QString>("nativo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<qlonglong>("codigo");
    // MySQL: the server's state for the number; SQL Server: the code again.
    QTest::addColumn<QString>("status");
    // For MySQL, codigo keeps the native number: 1045 maps to LoginRecusado, 1049 to
    // BancoInexistente, and 2003 falls to Outro. status carries the state text listed with each
    // row.
    QTest::newRow("mysql 1045") << 0 << "1045"
                                << "Access denied for user" << int(ErroBanco::Tipo::LoginRecusado) << 1045LL
                                << QStringLiteral("28000");
    QTest::newRow("mysql 1049") << 0 << "1049"
                                << "Unknown database 'x'" << int(ErroBanco::Tipo::BancoInexistente) << 1049LL
                                << QStringLiteral("42000");
    QTest::newRow("mysql 2003") << 0 << "2003"
                                << "Can't connect to server" << int(ErroBanco::Tipo::Outro) << 2003LL
                                << QStringLiteral("HY000");
    // For SQL Server, login failure 18456 is reported with the code kHResultLoginRecusado, not
    // with the native number. Its status is that code written in hex.
    QTest::newRow("sqlserver login") << 1 << "18456"
                                     << "[FreeTDS][SQL Server]Login failed for user 'sa'."
                                     << int(ErroBanco::Tipo::LoginRecusado)
                                     << qlonglong(kHResultLoginRecusado) << QStringLiteral("0x80040E4D");
    // Native codes 4060 and 911 both count as BancoInexistente and carry kHResultBancoInacessivel
    // as their code.
    QTest::newRow("sqlserver banco") << 1 << "4060"
                                     << "Cannot open database \"x\" requested by the login."
                                     << int(ErroBanco::Tipo::BancoInexistente)
                                     << qlonglong(kHResultBancoInacessivel) << QStringLiteral("0x80004005");
    QTest::newRow("sqlserver sem o banco")
        << 1 << "911"
        << "Database 'x' does not exist. Make sure that the name is "
           "entered correctly."
        << int(ErroBanco::Tipo::BancoInexistente) << qlonglong(kHResultBancoInacessivel)
        << QStringLiteral("0x80004005");
    // Native code "0" with an unreachable-server text stays Outro in type, yet still carries
    // kHResultBancoInacessivel as its code.
    QTest::newRow("sqlserver inacessivel")
        << 1 << "0"
        << "Unable to connect: Adaptive Server is unavailable or does "
           "not exist"
        << int(ErroBanco::Tipo::Outro) << qlonglong(kHResultBancoInacessivel) << QStringLiteral("0x80004005");
    // Any other native number, here 20009, is kept as codigo and is written in decimal as the
    // status.
    QTest::newRow("sqlserver outro") << 1 << "20009"
                                     << "Unable to connect: Adaptive Server is unavailable"
                                     << int(ErroBanco::Tipo::Outro) << 20009LL << QStringLiteral("20009");
}

void TesteConexaoTextos::classificaErros()
{
    QFETCH(int, dialeto);
    QFETCH(QString, nativo);
    QFETCH(QString, texto);
    QFETCH(int, tipo);
    QFETCH(qlonglong, codigo);
    QFETCH(QString, status);
    // The QSqlError is built from driver text, database text, error type and native code, in that
    // order. mensagem must equal the database text, not the driver text.
    const ErroBanco e = erroBanco(
        QSqlError(QStringLiteral("driver"), texto, QSqlError::ConnectionError, nativo), Dialeto(dialeto));
    QCOMPARE(int(e.tipo), tipo);
    QCOMPARE(e.codigo, codigo);
    QCOMPARE(e.mensagem, texto);
    QCOMPARE(e.status, status);
    // Every classified error, whatever its type, reports ok() as false.
    QVERIFY(!e.ok());
}

void TesteConexaoTextos::mensagemConexao()
{
    ErroBanco m = erroBanco(QSqlError(QStringLiteral("Unable to connect"), QStringLiteral("Can't connect"),
                                      QSqlError::ConnectionError, QStringLiteral("2003")),
                            Dialeto::MySQL);
    // mensagemConexao joins the code, the message and the status. Two carriage returns separate
    // the parts, and dotted labels line up the message and status.
    QCOMPARE(m.mensagemConexao(),
             QStringLiteral("Erro na Conexão ao banco de dados: 2003\r\rMensagem .............: "
                            "Can't connect\r\rStatusCode ...........: HY000"));
    ErroBanco s = erroBanco(QSqlError(QStringLiteral("x"), QStringLiteral("Login failed for user 'a'."),
                                      QSqlError::ConnectionError, QStringLiteral("18456")),
                            Dialeto::SQLServer);
    // For SQL Server, textoCodigo writes the code in hex, here 0x80040E4D, and status holds the
    // same text.
    QCOMPARE(s.textoCodigo(), QStringLiteral("0x80040E4D"));
    QCOMPARE(s.status, QStringLiteral("0x80040E4D"));
    // A default-built ErroBanco means no error: ok() is true and texto() is empty.
    QVERIFY(ErroBanco().ok());
    QVERIFY(ErroBanco().texto().isEmpty());
}

void TesteConexaoTextos::sqlServerInacessivel()
{
    // The SQL Server path through FreeTDS: a closed port gives an error (not a
    // hang, not a crash, not "login refused").
    QTcpServer s;
    // Port 0 asks the system for any free port. Closing the listener right after leaves a known
    // port on which nothing listens.
    QVERIFY(s.listen(QHostAddress::LocalHost, 0));
    const int porta = s.serverPort();
    s.close();
    ParametrosConexao p;
    p.dialeto = Dialeto::SQLServer;
    p.database =
        QStringLiteral("Provider=SQLNCLI.1;Persist Security Info=True;Initial Catalog=kelvo;Data Source="
                       "127.0.0.1,%1;adLockOptimistic")
            .arg(porta);
    p.usuario = QStringLiteral("sa");
    p.senha = QStringLiteral("x");
    // The five-second limit bounds how long the failed connection attempt can take.
    p.tempoLimiteSegundos = 5;
    ErroBanco e;
    // abreConexao returns false on failure and fills the ErroBanco through the pointer given to
    // it.
    QVERIFY(!abreConexao(QStringLiteral("teste_sqlserver"), p, &e));
    QVERIFY(!e.ok());
    QCOMPARE(int(e.tipo), int(ErroBanco::Tipo::Outro)); // the server is not there: neither of the two cases
    QVERIFY(!e.mensagem.isEmpty());
    // The connection stays registered under its name, with the QODBC driver, after the failed
    // open. database(name, false) fetches it without trying to open it again.
    QVERIFY(QSqlDatabase::database(QStringLiteral("teste_sqlserver"), false).driverName() ==
            QLatin1String("QODBC"));
    // Removing the named connection takes it out of the registry, so a later run of this test can
    // add it under the same name.
    QSqlDatabase::removeDatabase(QStringLiteral("teste_sqlserver"));
}

// QTEST_GUILESS_MAIN builds a main that runs the slots under a QCoreApplication. The .moc include
// is needed because a class with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TesteConexaoTextos)
#include "test_conexao_textos.moc"
