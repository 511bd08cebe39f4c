// The data module against a real MariaDB server: the main connection and its
// errors, UltimoCodigo, the single-record datasets (bound values, states,
// server keys, refusals), the device delete rule, the system log and the
// append-only tables.

#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/regrascolaborador.h"
#include "data/sistema.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <memory>

using namespace kelvo;
using namespace kelvo::teste;

namespace {

// The tables the module's datasets open, in the layout the program creates.
const char *const kTabelas[] = {
    "create table tbcoletor (idcoletor integer not null auto_increment primary key, descricao char(50), "
    "senha "
    "char(4), ultimacoleta datetime, dadosultimacoleta char(30), cpfcnpj varchar(14), codigocoletor "
    "varchar(20), "
    "idempresa integer, portaserial integer, modelocoletor varchar(10), tipocomunicacao varchar(1), ip "
    "varchar(20), "
    "url varchar(200), portaip integer, urldinamica varchar(1))",
    "create table tbdepto (iddepto integer not null auto_increment primary key, nomedepto varchar(50), "
    "codigoexporta varchar(20))",
    "create table tbusuario (login varchar(20) not null primary key, senha varchar(41) not null, nomeusuario "
    "varchar(45) not null)",
    "create table tbmemoriarep (idrep varchar(17) not null, mrp varchar(8) not null, conteudo text, "
    "dthcoleta "
    "datetime not null, afdconvertido char(1), primary key (idrep, mrp))",
    "create table tblogsistema (idevento integer not null auto_increment primary key, datahora datetime, "
    "idpermisso integer, formulario varchar(100), mensagem varchar(256))",
    "create table tbpermisso (IDPERMISSO integer not null auto_increment primary key, login char(20), senha "
    "char(20), usuario char(50), m1 char(1), m2 char(1), m3 char(1), m4 char(1), m5 char(1), m6 char(1), m7 "
    "char(1))",
    "create table tblogcoleta (idlogcoleta integer not null auto_increment primary key, datahorainicio "
    "datetime, "
    "datahorafim datetime, idcoletor integer, sucesso enum('S','N'), filtro datetime)",
    "create table tbbackupafd (IdBackupAFD integer not null auto_increment primary key, datahora datetime "
    "not null, "
    "IdPermisso integer not null, idrep varchar(20), Arquivo longblob not null)",
    "create table tbimportacolab (PosNome integer, PosMatricula integer, PosPIS integer, PosIButton integer, "
    "QtdNome integer, QtdMatricula integer, QtdPIS integer, QtdIbutton integer)",
    "create table tbcolabrep (pis varchar(12) not null, codigocoletor varchar(20) not null default ' ', "
    "primary key "
    "(pis, codigocoletor))",
    "create table tbempresa (idempresa integer not null auto_increment primary key, razaosocial "
    "varchar(150), "
    "tipopessoafj enum('F','J'), cpfcnpj varchar(14), cei varchar(12), localtrabalho varchar(100), "
    "codigoempresa "
    "varchar(20)) engine=InnoDB default charset=latin1",
    "create table tbcolaborador (idcolaborador integer not null auto_increment primary key, matricula "
    "char(20), "
    "codigo char(6), nome char(50), pis varchar(12), idempresa integer, iddepto integer, demitido char(1), "
    "proximidade varchar(8), ibutton12 varchar(12))",
    "create table tbdigital (idcolaborador integer not null, dedo integer not null, digital text, primary "
    "key "
    "(idcolaborador, dedo))",
};

// An 11-digit PIS with its check digit, from 10 digits.
QString pisValido(const QString &base10)
{
    // The ten digits are multiplied by these weights and summed. The check digit is 11 minus the
    // sum modulo 11, with results of 10 or 11 turned into 0. For "1700000000" the sum is
    // 1*3+7*2=17 and 17%11=6, so the digit is 5 and the result is "17000000005".
    static const int pesos[10] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int soma = 0;
    // base10 must hold at least ten characters, each a decimal digit. The loop reads exactly the
    // first ten and ignores any more.
    for (int i = 0; i < 10; ++i)
        soma += (base10.at(i).unicode() - '0') * pesos[i];
    int r = 11 - soma % 11;
    if (r >= 10)
        r = 0;
    return base10 + QString::number(r);
}

// fechadaPorta returns a local port that had a listener a moment ago and now has none, so a
// connection attempt there is refused.
int fechadaPorta()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int p = s.serverPort();
    s.close();
    return p;
}

} // namespace

// init() gives each test empty tables and a newly connected TdmDados, and cleanup() destroys the
// module again. No dataset, rule or error state passes from one test to the next.
class TesteDmDados : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void conectaEChamaAposConectar();
    void localhostPorTcp();
    void errosDeConexao_data();
    void errosDeConexao();
    void ultimoCodigo();
    void idaEVoltaComAspasEBarras();
    void coletorComTodosOsTipos();
    void camposObrigatorios_data();
    void camposObrigatorios();
    void valorLongoECortado();
    void regraAntesDeGravarRecusa();
    void regrasEmLista();
    void regrasDaEmpresaInstaladas();
    void chaveAntigaNulaCombina();
    void chaveCompostaEAlteracaoDaChave();
    void registroSumidoNaoFingeSucesso();
    void exclusaoDoColetorLevaAMemoria();
    void exclusaoDoColetorFalhaParaTudo();
    void registraLogSistema();
    void registraLogSemTbpermisso();
    void logColetaEBackupSemCarregarTabela();
    void usuarioESenha();
    void consultasDeLocalizacao();
    void procedimentosComParametros();
    void sessaoDerrubadaPeloServidor();
    void colaboradorRegrasDeGravacao_data();
    void colaboradorRegrasDeGravacao();
    void colaboradorPisCurtoEAlteracao();
    void colaboradorMarcaSuspendeRegras();
    void colaboradorExclusao_data();
    void colaboradorExclusao();

private:
    void configuraBanco(const QString &banco);
    // conta runs a statement on the test's own BancoTeste connection, not the module's, and
    // converts the first value to int. It checks what actually reached the server.
    int conta(const QString &sql) { return valor(m_banco->conexao(false), sql).toInt(); }

    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    // m_dm is rebuilt in init() and destroyed in cleanup(). Rules added by one test therefore
    // never reach the next.
    std::unique_ptr<TdmDados> m_dm;
    // m_gravada records each message the module shows and supplies the answers to its questions.
    // init() empties both lists before every test.
    InteracaoGravada m_gravada;
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
    // m_aposConectar counts the calls of the module's aposConectar callback since init() installed
    // it.
    int m_aposConectar = 0;
};

// configuraBanco resets the global ConfigBanco to defaults before filling it. Settings changed by
// an earlier test, such as the masked account, the host or the port, cannot carry over.
void TesteDmDados::configuraBanco(const QString &banco)
{
    const Servidor s = servidor();
    ConfigBanco &c = configBanco();
    c = ConfigBanco();
    c.host = s.host;
    c.porta = s.porta;
    c.database = banco;
    c.NomeBanco = banco;
    c.dialeto = Dialeto::MySQL;
    c.usuarioLogin = s.usuario;
    c.senhaLogin = s.senha;
}

void TesteDmDados::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    m_pasta = std::make_unique<PastaTeste>();
    m_banco = std::make_unique<BancoTeste>();
    QSqlDatabase db = m_banco->conexao();
    QVERIFY(db.isOpen());
    // The tables are created once for the whole run. Each test afterwards only truncates them.
    for (const char *t : kTabelas)
        executa(db, QString::fromLatin1(t));
}

void TesteDmDados::init()
{
    m_gravada.mensagens.clear();
    m_gravada.respostas.clear();
    // The recorded interaction is installed before the module is built. From then on, messages and
    // questions go to m_gravada, which the tests inspect.
    m_escopo = std::make_unique<InteracaoNoEscopo>(&m_gravada);
    QSqlDatabase db = m_banco->conexao(false);
    // truncate empties each table and restarts its auto_increment counter, so keys begin at 1
    // again in every test.
    for (const char *t :
         {"tbcoletor", "tbdepto", "tbusuario", "tbmemoriarep", "tblogsistema", "tbpermisso", "tblogcoleta",
          "tbbackupafd", "tbimportacolab", "tbcolabrep", "tbempresa", "tbcolaborador", "tbdigital"})
        executa(db, QStringLiteral("truncate table %1").arg(QLatin1String(t)));
    configuraBanco(m_banco->nome());
    m_dm = std::make_unique<TdmDados>();
    m_aposConectar = 0;
    // The callback is installed before conecta is called. The count therefore includes the
    // connection made here, which the tests expect to be exactly 1.
    m_dm->aposConectar = [this] { ++m_aposConectar; };
    ErroBanco e;
    // Every test begins with a live connection to the per-run database. A failed connection stops
    // the test with the error text.
    QVERIFY2(m_dm->conecta(&e), qPrintable(e.texto()));
}

void TesteDmDados::cleanup()
{
    // The module is destroyed first, while the recorded interaction is still installed.
    m_dm.reset();
    m_escopo.reset();
}

void TesteDmDados::cleanupTestCase()
{
    m_dm.reset();
    m_banco.reset();
    m_pasta.reset();
}

void TesteDmDados::conectaEChamaAposConectar()
{
    QVERIFY(m_dm->conectado());
    QCOMPARE(m_aposConectar, 1);
    QCOMPARE(dmDados().ConexaoBD().databaseName(), m_banco->nome());
    // A server-level connection (no database) does not run the upgrade.
    configBanco().database.clear();
    // After the database name is cleared, conecta opens a server-level connection, and the count
    // stays at 1.
    QVERIFY(m_dm->conecta());
    QCOMPARE(m_aposConectar, 1);
    // Scripts of several statements run in one call.
    QVERIFY(m_dm->executa(QStringLiteral("set @a = 1; set @b = 2")));
    // @a and @b are session variables. Reading their sum back shows that both statements of the
    // script ran on the same connection.
    QCOMPARE(m_dm->valor(QStringLiteral("select @a + @b")).toInt(), 3);
    // Statements commit one by one with read committed.
    QSqlQuery q(m_dm->ConexaoBD());
    // @@tx_isolation reports the session's isolation level as text, which must be READ-COMMITTED.
    QVERIFY(q.exec(QStringLiteral("select @@tx_isolation")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("READ-COMMITTED"));
}

void TesteDmDados::localhostPorTcp()
{
    // The test server listens on 127.0.0.1 only and has its socket in a
    // private folder: "localhost" can only reach it over TCP.
    if (servidor().host != QLatin1String("127.0.0.1") && servidor().host != QLatin1String("localhost"))
        QSKIP("the test server is not on this machine");
    configBanco().host = QStringLiteral("localhost");
    ErroBanco e;
    QVERIFY2(m_dm->conecta(&e), qPrintable(e.texto()));
    QCOMPARE(m_dm->ConexaoBD().hostName(), QStringLiteral("127.0.0.1"));
}

void TesteDmDados::errosDeConexao_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<qlonglong>("codigo");
    // A codigo of 0 in a row means the exact number is not checked. For the closed port, the code
    // only has to differ from the login code and the database code.
    QTest::newRow("senha errada") << "senha" << int(ErroBanco::Tipo::LoginRecusado) << 1045LL;
    QTest::newRow("conta mascarada errada") << "mascarada" << int(ErroBanco::Tipo::LoginRecusado) << 1045LL;
    QTest::newRow("banco desconhecido") << "banco" << int(ErroBanco::Tipo::BancoInexistente) << 1049LL;
    QTest::newRow("porta fechada") << "porta" << int(ErroBanco::Tipo::Outro) << 0LL;
}

void TesteDmDados::errosDeConexao()
{
    QFETCH(QString, caso);
    QFETCH(int, tipo);
    QFETCH(qlonglong, codigo);
    ConfigBanco &c = configBanco();
    if (caso == QLatin1String("senha")) {
        c.senhaLogin = QStringLiteral("nao-e-esta");
    } else if (caso == QLatin1String("mascarada")) {
        c.mascarado = true;
        c.usuarioMascarado = servidor().usuario;
        c.senhaMascarada = QStringLiteral("errada");
    } else if (caso == QLatin1String("banco")) {
        // The process id makes it unlikely that a database with this name exists on the shared
        // server.
        c.database = QStringLiteral("kelvo_nao_existe_%1").arg(QCoreApplication::applicationPid());
    } else {
        c.host = QStringLiteral("127.0.0.1");
        c.porta = fechadaPorta();
    }
    ErroBanco e;
    QVERIFY(!m_dm->conecta(&e));
    QVERIFY(!m_dm->conectado());
    QCOMPARE(int(e.tipo), tipo);
    // For the closed-port row, only the type and the absence of the two classified codes are
    // checked.
    if (codigo)
        QCOMPARE(e.codigo, codigo);
    else
        QVERIFY(e.codigo != 1045 && e.codigo != 1049);
    QVERIFY(!e.mensagem.isEmpty());
    // The module keeps the last connection error, and its code matches the one returned through
    // the pointer.
    QCOMPARE(m_dm->ultimoErroConexao().codigo, e.codigo);
    QVERIFY(e.mensagemConexao().startsWith(QStringLiteral("Erro na Conexão ao banco de dados: ")));
    QCOMPARE(m_aposConectar, 1); // only the good connect of init()
    // The datasets report the closed connection instead of crashing.
    QVERIFY(!m_dm->tbDepto->abre({{QStringLiteral("piddepto"), 1}}));
    QVERIFY(!m_dm->tbDepto->erro().isEmpty());
    QVERIFY(!m_dm->RegistraLogSistema(QStringLiteral("x"), QStringLiteral("y")));
}

void TesteDmDados::ultimoCodigo()
{
    // UltimoCodigo returns the largest value in the column, and 0 on an empty table. The rows 7,
    // 41 and 3 give 41, not the value inserted last.
    QCOMPARE(m_dm->UltimoCodigo(QStringLiteral("idempresa"), QStringLiteral("tbempresa")), 0);
    QSqlDatabase db = m_banco->conexao(false);
    executa(db, QStringLiteral(
                    "insert into tbempresa (idempresa, razaosocial) values (7, 'a'), (41, 'b'), (3, 'c')"));
    QCOMPARE(m_dm->UltimoCodigo(QStringLiteral("idempresa"), QStringLiteral("tbempresa")), 41);
    // Table names are written in lower case, as created.
    QCOMPARE(m_dm->UltimoCodigo(QStringLiteral("IdBackupAFD"), QStringLiteral("TbBackupAFD")), 0);
}

void TesteDmDados::idaEVoltaComAspasEBarras()
{
    // The name mixes quotes, backslashes, an escaped-looking "\n", a statement separator, a
    // comment marker and accented letters. Values bound to the statement must store it and read it
    // back unchanged.
    const QString nome = QStringLiteral("O'Brien \"x\" \\ \\n ; -- ção");
    Dataset *ds = m_dm->tbDepto;
    // Opening with key 0 gives an empty result, which the dataset then inserts into.
    QVERIFY(ds->abre({{QStringLiteral("piddepto"), 0}}));
    QVERIFY(ds->vazio());
    QVERIFY(ds->insere());
    QCOMPARE(ds->estado(), Dataset::Estado::Inserindo);
    QVERIFY(ds->defineValor(QStringLiteral("nomedepto"), nome));
    QVERIFY(ds->defineValor(QStringLiteral("codigoexporta"), QStringLiteral("'; drop table x;--")));
    QVERIFY2(ds->grava(), qPrintable(ds->erro()));
    QCOMPARE(ds->estado(), Dataset::Estado::Navegando);
    // After grava, the dataset holds the key the server assigned, and it must equal max(iddepto).
    const int id = ds->inteiro(QStringLiteral("iddepto"));
    QVERIFY(id > 0);
    QCOMPARE(id, conta(QStringLiteral("select max(iddepto) from tbdepto")));

    QVERIFY(ds->abre({{QStringLiteral("piddepto"), id}}));
    QCOMPARE(ds->registros(), 1);
    QCOMPARE(ds->texto(QStringLiteral("nomedepto")), nome);
    QCOMPARE(ds->texto(QStringLiteral("codigoexporta")), QStringLiteral("'; drop table x;--"));

    QVERIFY(ds->edita());
    QCOMPARE(ds->estado(), Dataset::Estado::Editando);
    QVERIFY(ds->defineValor(QStringLiteral("nomedepto"), QStringLiteral("Depto \\'2'")));
    QVERIFY2(ds->grava(), qPrintable(ds->erro()));
    QVERIFY(ds->reabre());
    QCOMPARE(ds->texto(QStringLiteral("nomedepto")), QStringLiteral("Depto \\'2'"));

    // Cancel restores the values the row had.
    QVERIFY(ds->edita());
    ds->defineValor(QStringLiteral("nomedepto"), QStringLiteral("descartado"));
    // cancela restores the values read from the row, so "descartado" is discarded.
    ds->cancela();
    QCOMPARE(ds->texto(QStringLiteral("nomedepto")), QStringLiteral("Depto \\'2'"));

    // exclui deletes the current row on the server and leaves the dataset empty.
    QVERIFY2(ds->exclui(), qPrintable(ds->erro()));
    QVERIFY(ds->vazio());
    QCOMPARE(conta(QStringLiteral("select count(*) from tbdepto")), 0);
}

void TesteDmDados::coletorComTodosOsTipos()
{
    Dataset *ds = m_dm->tbColetor;
    QVERIFY(ds->abre({{QStringLiteral("pidcoletor"), 0}}));
    QVERIFY(ds->insere());
    const QDateTime quando(QDate(2026, 3, 4), QTime(5, 6, 7));
    ds->defineValor(QStringLiteral("descricao"), QStringLiteral("Portaria"));
    ds->defineValor(QStringLiteral("codigocoletor"), QStringLiteral("00004000010000123"));
    // A QDateTime, an int and strings all go through the same defineValor, which converts each to
    // the column's type.
    ds->defineValor(QStringLiteral("ultimacoleta"), quando);
    ds->defineValor(QStringLiteral("portaserial"), 3);
    ds->defineValor(QStringLiteral("modelocoletor"), QStringLiteral("REP2"));
    QVERIFY2(ds->grava(), qPrintable(ds->erro()));
    const int id = ds->inteiro(QStringLiteral("idcoletor"));
    QVERIFY(ds->abre({{QStringLiteral("pidcoletor"), id}}));
    // The date and time survive the round trip to the second.
    QCOMPARE(ds->valor(QStringLiteral("ultimacoleta")).toDateTime(), quando);
    // After reopening, portaSerialColetor reports the 3 that was just saved.
    QCOMPARE(m_dm->portaSerialColetor(), 3);
    // Fields that were never set are sent to the server as NULL, not as empty strings or zeros, as
    // the count query confirms.
    QVERIFY(ds->nulo(QStringLiteral("ip")));
    QCOMPARE(conta(QStringLiteral("select count(*) from tbcoletor where ip is null and portaip is null")), 1);
}

void TesteDmDados::camposObrigatorios_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("parametro");
    QTest::addColumn<QStringList>("preenche"); // field=value
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("tabela");
    // Each row opens the named dataset with key 0 and fills some fields. It expects the
    // required-fields rule to refuse with one warning that names the first empty field.
    QTest::newRow("depto sem nome") << "tbDepto"
                                    << "piddepto" << QStringList{"codigoexporta=X1"}
                                    << "O campo 'nomedepto' precisa ser preenchido!"
                                    << "tbdepto";
    // With nothing filled, the refusal names descricao, the first required field in the dataset's
    // order. It does not list every empty field.
    QTest::newRow("coletor: primeiro campo vazio na ordem")
        << "tbColetor"
        << "pidcoletor" << QStringList{} << "O campo 'descricao' precisa ser preenchido!"
        << "tbcoletor";
    QTest::newRow("coletor sem codigo") << "tbColetor"
                                        << "pidcoletor" << QStringList{"descricao=Recepção"}
                                        << "O campo 'codigocoletor' precisa ser preenchido!"
                                        << "tbcoletor";
    // tbUsuario names its fields by their labels, 'Login' and 'Nome do usuário', rather than by
    // column name.
    QTest::newRow("usuario: rotulo Login")
        << "tbUsuario"
        << "plogin" << QStringList{"nomeusuario=Ana"} << "O campo 'Login' precisa ser preenchido!"
        << "tbusuario";
    // "nomeusuario=" sets the field to an empty string, which counts as unfilled just like a field
    // never set.
    QTest::newRow("usuario: rotulo do nome") << "tbUsuario"
                                             << "plogin" << QStringList{"login=ana", "nomeusuario="}
                                             << "O campo 'Nome do usuário' precisa ser preenchido!"
                                             << "tbusuario";
}

void TesteDmDados::camposObrigatorios()
{
    QFETCH(QString, dataset);
    QFETCH(QString, parametro);
    QFETCH(QStringList, preenche);
    QFETCH(QString, mensagem);
    QFETCH(QString, tabela);
    // dataset() looks up a module dataset by its name. A null result fails the test at once.
    Dataset *ds = m_dm->dataset(dataset);
    QVERIFY(ds);
    QVERIFY(ds->abre({{parametro, QStringLiteral("0")}}));
    QVERIFY(ds->insere());
    for (const QString &p : preenche)
        QVERIFY(ds->defineValor(p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1)));
    QVERIFY(!ds->grava());
    QCOMPARE(ds->estado(), Dataset::Estado::Inserindo);
    QVERIFY(ds->erro().isEmpty()); // a refusal, not a database error
    QCOMPARE(m_gravada.mensagens.size(), 1);
    QCOMPARE(m_gravada.mensagens.first().texto, mensagem);
    QCOMPARE(m_gravada.mensagens.first().icone, Icone::Aviso);
    QCOMPARE(m_gravada.mensagens.first().titulo, QStringLiteral("Aviso"));
    // The refused save wrote nothing to the table.
    QCOMPARE(conta(QStringLiteral("select count(*) from ") + tabela), 0);
    // The values typed so far are still there to correct.
    for (const QString &p : preenche)
        QCOMPARE(ds->texto(p.section(QLatin1Char('='), 0, 0)), p.section(QLatin1Char('='), 1));
}

void TesteDmDados::valorLongoECortado()
{
    Dataset *ds = m_dm->tbDepto;
    QVERIFY(ds->abre({{QStringLiteral("piddepto"), 0}}));
    QVERIFY(ds->insere());
    bool cortado = false;
    // The 60-character value is cut to 50, the width of nomedepto, and the optional flag reports
    // that a cut happened.
    QVERIFY(ds->defineValor(QStringLiteral("nomedepto"), QString(60, QLatin1Char('a')), &cortado));
    QVERIFY(cortado);
    QCOMPARE(ds->texto(QStringLiteral("nomedepto")).size(), 50);
    // Exactly 20 characters fits codigoexporta varchar(20), so the same flag is set back to false.
    QVERIFY(ds->defineValor(QStringLiteral("codigoexporta"), QString(20, QLatin1Char('b')), &cortado));
    QVERIFY(!cortado);
    QVERIFY2(ds->grava(), qPrintable(ds->erro()));
    QCOMPARE(conta(QStringLiteral("select length(nomedepto) from tbdepto")), 50);
    // Not a number for an integer field: refused, value unchanged.
    QVERIFY(ds->edita());
    // A non-numeric text for an integer field and an unknown field name are both refused.
    QVERIFY(!ds->defineValor(QStringLiteral("iddepto"), QStringLiteral("abc")));
    QVERIFY(!ds->defineValor(QStringLiteral("naoexiste"), 1));
    ds->cancela();
    // After cancela the dataset is no longer in an edit state, so any defineValor is refused.
    QVERIFY(!ds->defineValor(QStringLiteral("nomedepto"), QStringLiteral("fora da edição")));
}

void TesteDmDados::regraAntesDeGravarRecusa()
{
    Dataset *ds = m_dm->tbEmpresa;
    ds->defineRegras({}); // only the rules of this test
    int chamadas = 0;
    // A rule is a name, a moment and a function that receives the dataset. Returning false refuses
    // the operation.
    ds->adicionaRegra({QStringLiteral("zero não"), MomentoRegra::AntesGravar, [&](Dataset &d) {
                           ++chamadas;
                           return d.texto(QStringLiteral("cpfcnpj")) != QLatin1String("0");
                       }});
    QVERIFY(ds->abre({{QStringLiteral("pidempresa"), 0}}));
    QVERIFY(ds->insere());
    ds->defineValor(QStringLiteral("razaosocial"), QStringLiteral("Empresa Ltda"));
    ds->defineValor(QStringLiteral("cpfcnpj"), QStringLiteral("0"));
    // The refusal leaves the dataset in Inserindo with no row written, so the value can be
    // corrected and saved again.
    QVERIFY(!ds->grava());
    QCOMPARE(ds->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(conta(QStringLiteral("select count(*) from tbempresa")), 0);
    ds->defineValor(QStringLiteral("cpfcnpj"), QStringLiteral("11222333000181"));
    QVERIFY2(ds->grava(), qPrintable(ds->erro()));
    // There are two calls, one for the refused save and one for the accepted save: the rule runs
    // on every save attempt.
    QCOMPARE(chamadas, 2);
    QCOMPARE(conta(QStringLiteral("select count(*) from tbempresa where razaosocial = 'Empresa Ltda'")), 1);

    // A refusing before-delete rule keeps the row.
    ds->adicionaRegra({QStringLiteral("nunca"), MomentoRegra::AntesExcluir, [](Dataset &) { return false; }});
    // exclui returns false, and the row stays both on the server and in the dataset.
    QVERIFY(!ds->exclui());
    QCOMPARE(conta(QStringLiteral("select count(*) from tbempresa")), 1);
    QCOMPARE(ds->registros(), 1);
}

// Rules are a list: each runs in its order, the first refusal stops the
// ones after it, a rule added by name replaces its namesake in place, and a
// window's own rule never drops the data module's.
void TesteDmDados::regrasEmLista()
{
    Dataset *ds = m_dm->tbDepto;
    // A new tbDepto carries only the module's required-fields rule before saving.
    QCOMPARE(ds->nomesDasRegras(MomentoRegra::AntesGravar),
             QStringList{QStringLiteral("campos obrigatórios")});
    // regrasDe, looked up by dataset name, returns as many rules as the dataset itself holds.
    QCOMPARE(m_dm->regrasDe(QStringLiteral("tbDepto")).size(), ds->regras().size());
    QStringList ordem;
    // regra builds a rule that appends its name to ordem and returns the given answer. nome and
    // aceita are captured by value, so each rule keeps its own.
    const auto regra = [&](const QString &nome, MomentoRegra momento, bool aceita) {
        return RegraRegistro{nome, momento, [&ordem, nome, aceita](Dataset &) {
                                 ordem << nome;
                                 return aceita;
                             }};
    };
    ds->adicionaRegra(regra(QStringLiteral("a"), MomentoRegra::AntesGravar, true));
    ds->adicionaRegra(regra(QStringLiteral("b"), MomentoRegra::AntesGravar, false));
    ds->adicionaRegra(regra(QStringLiteral("c"), MomentoRegra::AntesGravar, true));
    ds->adicionaRegra(regra(QStringLiteral("depois"), MomentoRegra::AposGravar, false));
    QVERIFY(ds->abre({{QStringLiteral("piddepto"), 0}}));
    QVERIFY(ds->insere());
    // The required-fields rule comes first and refuses the empty name.
    QVERIFY(!ds->grava());
    // ordem stays empty because the required-fields refusal stopped the save before a, b and c
    // could run.
    QVERIFY(ordem.isEmpty());
    QVERIFY2(m_gravada.ultima().startsWith(QStringLiteral("O campo '")), qPrintable(m_gravada.ultima()));
    ds->defineValor(QStringLiteral("nomedepto"), QStringLiteral("Vendas"));
    QVERIFY(!ds->grava());
    // a ran and accepted, and b refused, so c and the after-save rule never ran. The dataset is
    // still inserting.
    QCOMPARE(ordem, (QStringList{"a", "b"}));
    QCOMPARE(ds->estado(), Dataset::Estado::Inserindo);
    // Same name: replaced where it stands, so the order is kept.
    ordem.clear();
    ds->adicionaRegra(regra(QStringLiteral("b"), MomentoRegra::AntesGravar, true));
    QCOMPARE(ds->nomesDasRegras(MomentoRegra::AntesGravar),
             (QStringList{QStringLiteral("campos obrigatórios"), "a", "b", "c"}));
    QVERIFY2(ds->grava(), qPrintable(ds->erro()));
    // An after-save rule cannot undo the save.
    QCOMPARE(ordem, (QStringList{"a", "b", "c", "depois"}));
    // The row is in the table even though the after-save rule returned false.
    QCOMPARE(conta(QStringLiteral("select count(*) from tbdepto where nomedepto = 'Vendas'")), 1);
    // removeRegra returns true only when a rule with that name was present, so the second removal
    // of "a" finds nothing.
    QVERIFY(ds->removeRegra(QStringLiteral("a")));
    QVERIFY(!ds->removeRegra(QStringLiteral("a")));
    QVERIFY(!ds->temRegra(QStringLiteral("a")));
}

void TesteDmDados::regrasDaEmpresaInstaladas()
{
    Dataset *ds = m_dm->tbEmpresa;
    QVERIFY(ds->abre({{QStringLiteral("pidempresa"), 0}}));
    QVERIFY(ds->insere());
    ds->defineValor(QStringLiteral("razaosocial"), QStringLiteral("Empresa"));
    ds->defineValor(QStringLiteral("cpfcnpj"), QStringLiteral("11222333000180"));
    // A CNPJ ending in 0 fails the installed CPF/CNPJ rule with this warning, while the same
    // number ending in 1 passes.
    QVERIFY(!ds->grava());
    QCOMPARE(m_gravada.ultima(), QStringLiteral("CPF/CNPJ inválido!"));
    QCOMPARE(ds->estado(), Dataset::Estado::Inserindo);
    ds->defineValor(QStringLiteral("cpfcnpj"), QStringLiteral("11222333000181"));
    QVERIFY2(ds->grava(), qPrintable(ds->erro()));
    // ultimaGravacaoFoiInsercao tells an insert apart from an update after a successful grava.
    QVERIFY(ds->ultimaGravacaoFoiInsercao());
    const int id = conta(QStringLiteral("select idempresa from tbempresa"));
    // After the insert, the dataset holds the idempresa the server assigned.
    QCOMPARE(ds->inteiro(QStringLiteral("idempresa")), id);
    QCOMPARE(ds->parametro(QStringLiteral("pidempresa")).toInt(), id); // re-opened on the new key
}

void TesteDmDados::chaveAntigaNulaCombina()
{
    // The import layout has no key: its old values find the row, nulls included.
    QSqlDatabase db = m_banco->conexao(false);
    // QtdNome is NULL in the only row. Matching the row by its old values must therefore treat
    // NULL as equal to NULL.
    executa(db, QStringLiteral("insert into tbimportacolab (PosNome, QtdNome) values (5, null)"));
    Dataset *ds = m_dm->TbImportaColab;
    QVERIFY(ds->abre());
    QCOMPARE(ds->registros(), 1);
    QVERIFY(ds->nulo(QStringLiteral("QtdNome")));
    QVERIFY(ds->edita());
    ds->defineValor(QStringLiteral("QtdNome"), 40);
    QVERIFY2(ds->grava(), qPrintable(ds->erro()));
    QCOMPARE(conta(QStringLiteral("select QtdNome from tbimportacolab where PosNome = 5")), 40);
    // There is still one row: the edit updated it in place instead of inserting a copy.
    QCOMPARE(conta(QStringLiteral("select count(*) from tbimportacolab")), 1);
    // A new layout row starts with every field at 1.
    executa(db, QStringLiteral("truncate table tbimportacolab"));
    QVERIFY(ds->abre());
    QVERIFY(ds->insere());
    // Every field of a new row starts at 1, so PosNome + QtdIbutton reads 2 after saving.
    for (const Campo &c : ds->campos())
        QCOMPARE(ds->inteiro(c.nome), 1);
    QVERIFY2(ds->grava(), qPrintable(ds->erro()));
    QCOMPARE(conta(QStringLiteral("select PosNome + QtdIbutton from tbimportacolab")), 2);

    // A collection-log row with null fields is updated through its dataset.
    const int id = m_dm->insereLogColeta(QDateTime::currentDateTime(), 9);
    QVERIFY(id > 0);
    QVERIFY(m_dm->TbLogColeta->abre({{QStringLiteral("pidlogcoleta"), id}}));
    QVERIFY(m_dm->TbLogColeta->edita());
    m_dm->TbLogColeta->defineValor(QStringLiteral("sucesso"), QStringLiteral("S"));
    QVERIFY2(m_dm->TbLogColeta->grava(), qPrintable(m_dm->TbLogColeta->erro()));
    // The dataset found the row despite its NULL fields and set sucesso to S.
    QCOMPARE(valor(db, QStringLiteral("select sucesso from tblogcoleta")).toString(), QStringLiteral("S"));
}

void TesteDmDados::chaveCompostaEAlteracaoDaChave()
{
    QSqlDatabase db = m_banco->conexao(false);
    executa(db, QStringLiteral(
                    "insert into tbcolabrep values ('012345678901', 'REPA'), ('012345678901', 'REPB')"));
    Dataset *ds = m_dm->tbColabREP;
    // The dataset is opened on both key fields, because tbcolabrep's key is pis plus
    // codigocoletor.
    QVERIFY(ds->abre({{QStringLiteral("ppis"), QStringLiteral("012345678901")},
                      {QStringLiteral("pcodigocoletor"), QStringLiteral("REPA")}}));
    QCOMPARE(ds->registros(), 1);
    QVERIFY(ds->edita());
    ds->defineValor(QStringLiteral("codigocoletor"), QStringLiteral("REPC"));
    // Changing a key field works because the update finds the row by its old key value, REPA, and
    // writes REPC.
    QVERIFY2(ds->grava(), qPrintable(ds->erro()));
    QCOMPARE(conta(QStringLiteral("select count(*) from tbcolabrep where codigocoletor = 'REPC'")), 1);
    // REPB shares the PIS and is left untouched.
    QCOMPARE(conta(QStringLiteral("select count(*) from tbcolabrep where codigocoletor = 'REPB'")), 1);
    // Delete right after the change uses the saved key.
    QVERIFY2(ds->exclui(), qPrintable(ds->erro()));
    // The delete found the row by its new key, REPC, and only REPB remains.
    QCOMPARE(conta(QStringLiteral("select count(*) from tbcolabrep")), 1);

    // A login renamed through tbUsuario.
    executa(db, QStringLiteral("insert into tbusuario values ('ana', 'x', 'Ana')"));
    QVERIFY(m_dm->tbUsuario->abre({{QStringLiteral("plogin"), QStringLiteral("ana")}}));
    QVERIFY(m_dm->tbUsuario->edita());
    m_dm->tbUsuario->defineValor(QStringLiteral("login"), QStringLiteral("ana.souza"));
    // The primary key, login, is renamed in the same way.
    QVERIFY2(m_dm->tbUsuario->grava(), qPrintable(m_dm->tbUsuario->erro()));
    QCOMPARE(valor(db, QStringLiteral("select login from tbusuario")).toString(),
             QStringLiteral("ana.souza"));
    // A duplicate key is a database error: still inserting, message kept.
    QVERIFY(m_dm->tbUsuario->insere());
    m_dm->tbUsuario->defineValor(QStringLiteral("login"), QStringLiteral("ana.souza"));
    m_dm->tbUsuario->defineValor(QStringLiteral("nomeusuario"), QStringLiteral("Outra"));
    m_dm->tbUsuario->defineValor(QStringLiteral("senha"), QStringLiteral("y"));
    // The server refuses the duplicate login with 1062, which is kept in erroBanco(). The dataset
    // stays in Inserindo with the values typed.
    QVERIFY(!m_dm->tbUsuario->grava());
    QCOMPARE(m_dm->tbUsuario->estado(), Dataset::Estado::Inserindo);
    QVERIFY(!m_dm->tbUsuario->erro().isEmpty());
    QCOMPARE(m_dm->tbUsuario->erroBanco().codigo, 1062LL);
}

void TesteDmDados::registroSumidoNaoFingeSucesso()
{
    QSqlDatabase db = m_banco->conexao(false);
    executa(db, QStringLiteral("insert into tbdepto (nomedepto) values ('Vendas')"));
    const int id = conta(QStringLiteral("select iddepto from tbdepto"));
    Dataset *ds = m_dm->tbDepto;
    QVERIFY(ds->abre({{QStringLiteral("piddepto"), id}}));
    QVERIFY(ds->edita());
    // Saving the same values is a success (the row matched).
    QVERIFY2(ds->grava(), qPrintable(ds->erro()));
    QVERIFY(ds->edita());
    ds->defineValor(QStringLiteral("nomedepto"), QStringLiteral("Compras"));
    executa(db, QStringLiteral("delete from tbdepto")); // another workstation
    // Saving after the row is gone fails with an error instead of reporting success. The dataset
    // stays in Editando, so the typed values are kept.
    QVERIFY(!ds->grava());
    QVERIFY(!ds->erro().isEmpty());
    QCOMPARE(ds->estado(), Dataset::Estado::Editando);
}

void TesteDmDados::exclusaoDoColetorLevaAMemoria()
{
    QSqlDatabase db = m_banco->conexao(false);
    // A collector's codigocoletor is the idrep of its tbmemoriarep rows.
    executa(db, QStringLiteral("insert into tbcoletor (idcoletor, descricao, codigocoletor) values (1, 'A', "
                               "'00004000010000001'), (2, 'B', '00004000010000002')"));
    executa(db, QStringLiteral("insert into tbmemoriarep (idrep, mrp, conteudo, dthcoleta) values "
                               "('00004000010000001', '00000000', 'x', now()),"
                               "('00004000010000001', '00000200', 'y', now()),"
                               "('00004000010000002', '00000000', 'z', now())"));
    Dataset *ds = m_dm->tbColetor;
    QVERIFY(ds->abre({{QStringLiteral("pidcoletor"), 1}}));
    // Deleting collector 1 also deletes both memory rows with its code as idrep. Collector 2 and
    // its row are untouched.
    QVERIFY2(ds->exclui(), qPrintable(ds->erro()));
    QCOMPARE(conta(QStringLiteral("select count(*) from tbmemoriarep where idrep = '00004000010000001'")), 0);
    QCOMPARE(conta(QStringLiteral("select count(*) from tbmemoriarep where idrep = '00004000010000002'")), 1);
    QCOMPARE(conta(QStringLiteral("select count(*) from tbcoletor")), 1);
    QCOMPARE(conta(QStringLiteral("select idcoletor from tbcoletor")), 2);
}

void TesteDmDados::exclusaoDoColetorFalhaParaTudo()
{
    QSqlDatabase db = m_banco->conexao(false);
    executa(db, QStringLiteral(
                    "insert into tbcoletor (idcoletor, descricao, codigocoletor) values (1, 'A', 'R1')"));
    Dataset *ds = m_dm->tbColetor;
    QVERIFY(ds->abre({{QStringLiteral("pidcoletor"), 1}}));
    // With tbmemoriarep renamed, deleting the memory rows fails with 1146, table not found.
    executa(db, QStringLiteral("rename table tbmemoriarep to tbmemoriarep_fora"));
    const bool ok = ds->exclui();
    // The table is renamed back before any check. A failing QVERIFY returns at once and would
    // otherwise leave the table renamed for every later test.
    executa(db, QStringLiteral("rename table tbmemoriarep_fora to tbmemoriarep"));
    QVERIFY(!ok);
    QVERIFY2(ds->erro().contains(QStringLiteral("tbmemoriarep")), qPrintable(ds->erro()));
    QCOMPARE(ds->erroBanco().codigo, 1146LL);
    // Nothing was deleted: the collector row stays on the server and in the dataset, and the error
    // text names the missing table.
    QCOMPARE(conta(QStringLiteral("select count(*) from tbcoletor")), 1);
    QCOMPARE(ds->registros(), 1);
}

void TesteDmDados::registraLogSistema()
{
    QSqlDatabase db = m_banco->conexao(false);
    // With no login set, the entry is written with idpermisso 0 and a current datahora.
    QVERIFY(m_dm->RegistraLogSistema(QStringLiteral("Cadastro de Empresas"),
                                     QStringLiteral("Abertura do formulário")));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("select idpermisso, formulario, mensagem, datahora from tblogsistema")) &&
            q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QCOMPARE(q.value(1).toString(), QStringLiteral("Cadastro de Empresas"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("Abertura do formulário"));
    // The check only requires datahora to lie within an hour of now.
    QVERIFY(qAbs(q.value(3).toDateTime().secsTo(QDateTime::currentDateTime())) < 3600);

    executa(db, QStringLiteral(
                    "insert into tbpermisso (IDPERMISSO, login, senha, usuario) values (1, 'OUTRO', 'x', "
                    "'x'), (17, 'ADMINISTRADOR', 'BRAVELUX', 'ADMINISTRADOR')"));
    // defineLoginAtual sets the login whose IDPERMISSO is written with later entries. Here
    // ADMINISTRADOR is row 17.
    m_dm->defineLoginAtual(QStringLiteral("ADMINISTRADOR"));
    const QString longa = QString(300, QLatin1Char('m'));
    QVERIFY(m_dm->RegistraLogSistema(QStringLiteral("Usuários"), longa));
    QCOMPARE(conta(QStringLiteral("select idpermisso from tblogsistema where formulario = 'Usuários'")), 17);
    // The 300-character message is cut to 256, the width of mensagem, instead of failing the
    // insert.
    QCOMPARE(conta(QStringLiteral("select length(mensagem) from tblogsistema where formulario = 'Usuários'")),
             256);
    // A login that tbpermisso does not know logs as 0.
    m_dm->defineLoginAtual(QStringLiteral("novo.usuario"));
    // A login that tbpermisso does not know gives idpermisso 0. The quote and backslash in the
    // message are stored as given.
    QVERIFY(m_dm->RegistraLogSistema(QStringLiteral("F"), QStringLiteral("O'quote \\ x")));
    QCOMPARE(conta(QStringLiteral("select idpermisso from tblogsistema where formulario = 'F'")), 0);
    QCOMPARE(valor(db, QStringLiteral("select mensagem from tblogsistema where formulario = 'F'")).toString(),
             QStringLiteral("O'quote \\ x"));
    // None of these log calls showed a message.
    QVERIFY(m_gravada.mensagens.isEmpty());
}

void TesteDmDados::registraLogSemTbpermisso()
{
    QSqlDatabase db = m_banco->conexao(false);
    // The table is restored before the checks for the same reason as in the collector test: a
    // failing check would otherwise leave tbpermisso renamed.
    executa(db, QStringLiteral("rename table tbpermisso to tbpermisso_fora"));
    m_dm->defineLoginAtual(QStringLiteral("ADMINISTRADOR"));
    const bool ok = m_dm->RegistraLogSistema(QStringLiteral("Principal"), QStringLiteral("Entrada"));
    executa(db, QStringLiteral("rename table tbpermisso_fora to tbpermisso"));
    QVERIFY(ok);
    // Without tbpermisso the entry is still written, with idpermisso 0.
    QCOMPARE(conta(QStringLiteral("select count(*) from tblogsistema where idpermisso = 0")), 1);
}

void TesteDmDados::logColetaEBackupSemCarregarTabela()
{
    QSqlDatabase db = m_banco->conexao(false);
    ErroBanco e;
    const QDateTime inicio(QDate(2026, 1, 2), QTime(8, 0, 0));
    // The extra arguments set sucesso to N and leave the two other fields NULL. The return value
    // is the new idlogcoleta.
    const int a = m_dm->insereLogColeta(inicio, 5, QStringLiteral("N"), QVariant(), QVariant(), &e);
    QVERIFY2(a > 0, qPrintable(e.texto()));
    // Another workstation appends meanwhile: our key is still ours.
    executa(db, QStringLiteral(
                    "insert into tblogcoleta (datahorainicio, idcoletor, sucesso) values (now(), 6, 'N')"));
    // atualizaLogColeta updates only row a, so the row added meanwhile for collector 6 keeps N.
    QVERIFY(
        m_dm->atualizaLogColeta(a, QStringLiteral("S"), QDateTime(QDate(2026, 1, 2), QTime(8, 5, 0)), &e));
    QCOMPARE(
        valor(db, QStringLiteral("select sucesso from tblogcoleta where idlogcoleta = %1").arg(a)).toString(),
        QStringLiteral("S"));
    QCOMPARE(conta(QStringLiteral("select idcoletor from tblogcoleta where idlogcoleta = %1").arg(a)), 5);
    QCOMPARE(valor(db, QStringLiteral("select sucesso from tblogcoleta where idcoletor = 6")).toString(),
             QStringLiteral("N"));
    // A key with no row is a failure with an error set, not a success that changed nothing.
    QVERIFY(!m_dm->atualizaLogColeta(999999, QStringLiteral("S"), QVariant(), &e));
    QVERIFY(!e.ok());

    QByteArray arquivo("0000000011...\r\n");
    arquivo.append('\0').append("\xE7\xE3o\\'\"", 6); // any byte, stored verbatim
    const int b = m_dm->insereBackupAFD(QDateTime::currentDateTime(), 0, arquivo,
                                        QStringLiteral("00004000010000001"), &e);
    QVERIFY2(b > 0, qPrintable(e.texto()));
    // This direct insert takes the next key, b+1.
    executa(db,
            QStringLiteral("insert into tbbackupafd (datahora, IdPermisso, Arquivo) values (now(), 0, 'x')"));
    const int c = m_dm->insereBackupAFD(QDateTime::currentDateTime(), 0, "segundo", QStringLiteral("R2"), &e);
    // The returned key is the new row's own auto_increment value, b+2. The insert made elsewhere
    // in between does not change it.
    QCOMPARE(c, b + 2);
    QVERIFY(m_dm->TbBackupAFD->abre({{QStringLiteral("pidbackupafd"), b}}));
    // The blob is read back byte for byte, including the NUL.
    QCOMPARE(m_dm->TbBackupAFD->valor(QStringLiteral("Arquivo")).toByteArray(), arquivo);
    QCOMPARE(m_dm->TbBackupAFD->texto(QStringLiteral("idrep")), QStringLiteral("00004000010000001"));
    // The datasets of these tables never read the whole table.
    QVERIFY(m_dm->TbLogColeta->sql().contains(QStringLiteral(":pidlogcoleta")));
    QVERIFY(m_dm->TbBackupAFD->sql().contains(QStringLiteral(":pidbackupafd")));
}

void TesteDmDados::usuarioESenha()
{
    // CriptografaSenha yields the 40-character hex SHA-1, the same text MySQL's SHA1 returns.
    const QString hash = m_dm->CriptografaSenha(QStringLiteral("BRAVELUX"));
    QCOMPARE(hash.size(), 40);
    QSqlDatabase db = m_banco->conexao(false);
    QCOMPARE(hash, valor(db, QStringLiteral("select SHA1('BRAVELUX')")).toString());
    executa(db, QStringLiteral(
                    "insert into tbusuario values ('ADMINISTRADOR', SHA1('BRAVELUX'), 'ADMINISTRADOR')"));
    QVERIFY(m_dm->VerificaUsuario(QStringLiteral("ADMINISTRADOR"), QStringLiteral("BRAVELUX")));
    ErroBanco e;
    // A wrong password, here differing only in case, returns false and leaves the ErroBanco empty:
    // it is a refusal, not a database error.
    QVERIFY(!m_dm->VerificaUsuario(QStringLiteral("ADMINISTRADOR"), QStringLiteral("bravelux"), &e));
    QVERIFY(e.ok());
    // The quote-and-or text is bound as a value, so it matches no login.
    QVERIFY(!m_dm->VerificaUsuario(QStringLiteral("' or '1'='1"), QStringLiteral("' or '1'='1")));
}

void TesteDmDados::consultasDeLocalizacao()
{
    QSqlDatabase db = m_banco->conexao(false);
    executa(db,
            QStringLiteral(
                "insert into tbcolaborador (idcolaborador, matricula, codigo, nome, pis, demitido) values "
                "(1, 'M1', '000123', 'Ana', '012345678901', 'N'),"
                "(2, 'M2', '000123', 'Bia', '012345678902', 'N'),"
                "(3, 'M3', '000123', 'Cid', '012345678903', 'S')"));
    executa(db, QStringLiteral("insert into tbdigital values (1, 2, 'T2'), (1, 0, 'T0'), (2, 1, 'T1')"));
    executa(db,
            QStringLiteral("insert into tbempresa (razaosocial, cpfcnpj) values ('E', '11222333000181')"));
    Dataset *q = m_dm->qyLocalizaColaboradorCodigo;
    // Three employees share code 000123. The query leaves out the one with the given PIS and the
    // one marked demitido 'S', so only idcolaborador 2 remains.
    QVERIFY(q->abre({{QStringLiteral("pcodigo"), QStringLiteral("000123")},
                     {QStringLiteral("ppis"), QStringLiteral("012345678901")}}));
    QCOMPARE(q->registros(), 1);
    QCOMPARE(q->inteiro(QStringLiteral("idcolaborador")), 2);
    QVERIFY(m_dm->qyDigitais->abre({{QStringLiteral("pidcolaborador"), 1}}));
    // The fingers come in ascending dedo order, 0 and then 2. After the last one, proximo returns
    // false and fim reports the end.
    QCOMPARE(m_dm->qyDigitais->registros(), 2);
    QCOMPARE(m_dm->qyDigitais->inteiro(QStringLiteral("dedo")), 0);
    QVERIFY(m_dm->qyDigitais->proximo());
    QCOMPARE(m_dm->qyDigitais->texto(QStringLiteral("digital")), QStringLiteral("T2"));
    QVERIFY(!m_dm->qyDigitais->proximo());
    QVERIFY(m_dm->qyDigitais->fim());
    QVERIFY(m_dm->qyLocalizaDigitais->abre(
        {{QStringLiteral("pidcolaborador"), 2}, {QStringLiteral("pdigital"), QStringLiteral("T1")}}));
    // The finger is found by employee and stored template together.
    QCOMPARE(m_dm->qyLocalizaDigitais->inteiro(QStringLiteral("dedo")), 1);
    // The module's own statements lost the SQL Server hint at creation.
    QCOMPARE(m_dm->qyListaEmpresas->sql().contains(QStringLiteral("nolock"), Qt::CaseInsensitive), false);
    QVERIFY2(m_dm->qyListaEmpresas->abre(), qPrintable(m_dm->qyListaEmpresas->erro()));
    QCOMPARE(m_dm->qyListaEmpresas->texto(QStringLiteral("cpfcnpj")), QStringLiteral("11222333000181"));
    // A one-off statement through qySQL: fields come from the result.
    m_dm->qySQL->defineSql(
        QStringLiteral("select nome, pis from tbcolaborador where demitido = :pd order by nome"));
    QVERIFY(m_dm->qySQL->abre({{QStringLiteral("pd"), QStringLiteral("N")}}));
    // qySQL takes its field names from the result columns, in select order.
    QCOMPARE(m_dm->qySQL->nomesCampos(), (QStringList{"nome", "pis"}));
    QCOMPARE(m_dm->qySQL->registros(), 2);
    QVERIFY(!m_dm->qySQL->edita()); // read-only
    // Employee edit remembers PIS and card; insert forgets them and starts active.
    QVERIFY(m_dm->tbColaborador->abre({{QStringLiteral("pidcolaborador"), 1}}));
    QVERIFY(m_dm->tbColaborador->edita());
    // Entering edit copies the row's PIS into pisAnterior. insere clears it and sets demitido to
    // N.
    QCOMPARE(m_dm->pisAnterior, QStringLiteral("012345678901"));
    m_dm->tbColaborador->cancela();
    QVERIFY(m_dm->tbColaborador->insere());
    QVERIFY(m_dm->pisAnterior.isEmpty());
    QCOMPARE(m_dm->tbColaborador->texto(QStringLiteral("demitido")), QStringLiteral("N"));
    m_dm->tbColaborador->cancela();
    // Cancelling the insert drops the new row and returns to the one row that was opened.
    QCOMPARE(m_dm->tbColaborador->registros(), 1);
}

void TesteDmDados::procedimentosComParametros()
{
    // Stored routines run with bound values through the module, one after the
    // other, and the connection stays usable (no pending results left behind).
    QSqlDatabase db = m_banco->conexao(false);
    executa(db, QStringLiteral("drop procedure if exists spteste"));
    // mrp is the content's length padded to eight digits, so the two calls below get different
    // keys. "a'b" has 3 characters and "\\x\r\n" has 4, giving 00000003 and 00000004.
    executa(db, QStringLiteral("create procedure spteste(Pidrep char(17), Pconteudo varchar(2048)) begin "
                               "insert into tbmemoriarep (idrep, mrp, conteudo, dthcoleta) values (Pidrep, "
                               "lpad(char_length(Pconteudo), 8, '0'), Pconteudo, now()); end"));
    ErroBanco e;
    QVERIFY2(m_dm->executa(QStringLiteral("call spteste(:pidrep, :pconteudo)"),
                           {{QStringLiteral("pidrep"), QStringLiteral("R1")},
                            {QStringLiteral("pconteudo"), QStringLiteral("a'b")}},
                           &e),
             qPrintable(e.texto()));
    QVERIFY2(m_dm->executa(QStringLiteral("call spteste(:pidrep, :pconteudo)"),
                           {{QStringLiteral("pidrep"), QStringLiteral("R1")},
                            {QStringLiteral("pconteudo"), QStringLiteral("\\x\r\n")}},
                           &e),
             qPrintable(e.texto()));
    QVERIFY(m_dm->tbMemoriaREP->abre({{QStringLiteral("pidrep"), QStringLiteral("R1")}}));
    QCOMPARE(m_dm->tbMemoriaREP->registros(), 2);
    QCOMPARE(m_dm->tbMemoriaREP->texto(QStringLiteral("conteudo")), QStringLiteral("a'b"));
    QVERIFY(m_dm->tbMemoriaREP->proximo());
    QCOMPARE(m_dm->tbMemoriaREP->texto(QStringLiteral("conteudo")), QStringLiteral("\\x\r\n"));
    // A plain query after the calls shows that no pending result blocks the connection.
    QCOMPARE(m_dm->UltimoCodigo(QStringLiteral("idcoletor"), QStringLiteral("tbcoletor")), 0);
    // A failing call reports the server's error.
    QVERIFY(!m_dm->executa(QStringLiteral("call spnaoexiste(:p)"), {{QStringLiteral("p"), 1}}, &e));
    // 1305 is the server's code for a routine that does not exist, and it reaches the ErroBanco.
    QCOMPARE(e.codigo, 1305LL);
}

void TesteDmDados::sessaoDerrubadaPeloServidor()
{
    // The server drops the program's session (as after a night idle): the
    // next reads and writes work without a new login.
    QSqlDatabase db = m_banco->conexao(false);
    executa(db, QStringLiteral("insert into tbdepto (nomedepto) values ('Vendas')"));
    // The module's session id is read and then killed from the test's own connection.
    const qlonglong sessao = m_dm->valor(QStringLiteral("select connection_id()")).toLongLong();
    QVERIFY(sessao > 0);
    executa(db, QStringLiteral("kill %1").arg(sessao));
    QVERIFY2(m_dm->tbDepto->abre(
                 {{QStringLiteral("piddepto"), conta(QStringLiteral("select iddepto from tbdepto"))}}),
             qPrintable(m_dm->tbDepto->erro()));
    QCOMPARE(m_dm->tbDepto->texto(QStringLiteral("nomedepto")), QStringLiteral("Vendas"));
    // The dataset read worked after the kill, and the module now runs under a new session id.
    QVERIFY(m_dm->valor(QStringLiteral("select connection_id()")).toLongLong() != sessao);
    // Killing the new session checks that UltimoCodigo and the log write also recover, not only
    // opening a dataset.
    executa(db, QStringLiteral("kill %1").arg(
                    m_dm->valor(QStringLiteral("select connection_id()")).toLongLong()));
    QCOMPARE(m_dm->UltimoCodigo(QStringLiteral("iddepto"), QStringLiteral("tbdepto")),
             conta(QStringLiteral("select iddepto from tbdepto")));
    QVERIFY(m_dm->RegistraLogSistema(QStringLiteral("F"), QStringLiteral("depois da queda")));
}

void TesteDmDados::colaboradorRegrasDeGravacao_data()
{
    // The second employee is saved with these values while Ana (code 000123,
    // enrolment M1, card 11112222) and Bia (code 000000, enrolment M2, no card)
    // exist; empty expected message = saved.
    QTest::addColumn<QString>("pis");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("matricula");
    QTest::addColumn<QString>("proximidade");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<int>("icone");
    // livre is a valid PIS that no employee has, padded to 12 characters with a leading 0. ana
    // repeats the PIS of the first seeded employee.
    const QString livre = QLatin1Char('0') + pisValido(QStringLiteral("1700000000"));
    const QString ana = QLatin1Char('0') + pisValido(QStringLiteral("1200000000"));
    // icone is compared only when a message is expected, so the rows that save put 0.
    const int info = int(Icone::Informacao), aviso = int(Icone::Aviso);
    QTest::newRow("valido") << livre << "000777"
                            << "M9"
                            << ""
                            << "" << 0;
    QTest::newRow("pis vazio") << ""
                               << ""
                               << "M9"
                               << ""
                               << "Campo PIS inválido." << info;
    // The last digit is raised by one modulo 10: "017000000005" becomes "017000000006", which
    // breaks the check digit.
    QTest::newRow("pis com digito errado")
        << livre.left(11) + QString::number((livre.at(11).unicode() - '0' + 1) % 10) << ""
        << "M9"
        << ""
        << "Campo PIS inválido." << info;
    QTest::newRow("pis de outro") << ana << ""
                                  << "M9"
                                  << ""
                                  << "Já existe colaborador cadastrado com o PIS informado." << info;
    QTest::newRow("codigo de outro ativo")
        << livre << "000123"
        << "M9"
        << ""
        << "Já existe colaborador cadastrado com o CÓDIGO (ibutton)  informado." << info;
    // 000000 is the second seeded employee's code. It passes the active-code check and is caught
    // later by the duplicate-code warning, with the warning icon.
    QTest::newRow("codigo 000000 so escapa do passo 6")
        << livre << "000000"
        << "M9"
        << ""
        << "Existe outro colaborador cadastrado com mesmo código (ibutton). Favor verificar." << aviso;
    QTest::newRow("matricula de outro")
        << livre << ""
        << "M1"
        << ""
        << "Existe outro colaborador cadastrado com mesma matrícula. Favor verificar." << aviso;
    QTest::newRow("cartao de outro")
        << livre << ""
        << "M9"
        << "11112222"
        << "Existe outro colaborador cadastrado com mesmo cartão proximidade. Favor verificar." << aviso;
    // An empty card matching the second seeded employee's empty card is not a duplicate, and the
    // record saves.
    QTest::newRow("sem cartao como outro sem cartao") << livre << ""
                                                      << "M9"
                                                      << ""
                                                      << "" << 0;
}

void TesteDmDados::colaboradorRegrasDeGravacao()
{
    QFETCH(QString, pis);
    QFETCH(QString, codigo);
    QFETCH(QString, matricula);
    QFETCH(QString, proximidade);
    QFETCH(QString, mensagem);
    QFETCH(int, icone);
    QSqlDatabase db = m_banco->conexao(false);
    const QString ana = QLatin1Char('0') + pisValido(QStringLiteral("1200000000"));
    const QString bia = QLatin1Char('0') + pisValido(QStringLiteral("1300000000"));
    executa(db, QStringLiteral(
                    "insert into tbcolaborador (matricula, codigo, nome, pis, demitido, proximidade) values "
                    "('M1', '000123', 'Ana', '%1', 'N', '11112222'), ('M2', '000000', 'Bia', '%2', 'N', '')")
                    .arg(ana, bia));
    bool focou = false;
    // focaCodigoColaborador is called when a check moves focus to the code field. The test records
    // the call in focou.
    focaCodigoColaborador = [&] { focou = true; };
    Dataset *ds = m_dm->tbColaborador;
    QVERIFY(ds->abre({{QStringLiteral("pidcolaborador"), 0}}));
    QVERIFY(ds->insere());
    ds->defineValor(QStringLiteral("nome"), QStringLiteral("Caio"));
    ds->defineValor(QStringLiteral("matricula"), matricula);
    ds->defineValor(QStringLiteral("pis"), pis);
    ds->defineValor(QStringLiteral("codigo"), codigo);
    ds->defineValor(QStringLiteral("proximidade"), proximidade);
    const bool gravou = ds->grava();
    // The hook is cleared right after grava because its lambda holds a reference to the local
    // focou, which ends with this function.
    focaCodigoColaborador = nullptr;
    // Every row must end without a database error: refusals arrive only as messages.
    QVERIFY2(ds->erro().isEmpty(), qPrintable(ds->erro()));
    if (mensagem.isEmpty()) {
        QVERIFY2(gravou, qPrintable(m_gravada.ultima()));
        QCOMPARE(conta(QStringLiteral(
                     "select count(*) from tbcolaborador where nome = 'Caio' and demitido = 'N'")),
                 1);
        return;
    }
    QVERIFY(!gravou);
    QCOMPARE(ds->estado(), Dataset::Estado::Inserindo);
    QCOMPARE(m_gravada.mensagens.size(), 1);
    QCOMPARE(m_gravada.ultima(), mensagem);
    QCOMPARE(int(m_gravada.mensagens.last().icone), icone);
    // Only the refusal about the code, the message containing CÓDIGO, moves focus to the code
    // field.
    QCOMPARE(focou, mensagem.contains(QStringLiteral("CÓDIGO")));
    // Neither refused row was written, so only the two seeded employees remain.
    QCOMPARE(conta(QStringLiteral("select count(*) from tbcolaborador")), 2);
}

void TesteDmDados::colaboradorPisCurtoEAlteracao()
{
    QSqlDatabase db = m_banco->conexao(false);
    // Worked example: the digits 0,0,1,...,8 give a weighted sum of 156, and 156%11=2, so the
    // check digit is 9. base is "00123456789" and dez is "0123456789".
    const QString base = pisValido(QStringLiteral("0012345678")); // "00" + ten digits once filled
    QVERIFY(base.startsWith(QStringLiteral("0")));
    const QString dez = base.mid(1);
    QCOMPARE(dez.size(), 10);
    Dataset *ds = m_dm->tbColaborador;
    QVERIFY(ds->abre({{QStringLiteral("pidcolaborador"), 0}}));
    QVERIFY(ds->insere());
    ds->defineValor(QStringLiteral("nome"), QStringLiteral("Davi"));
    ds->defineValor(QStringLiteral("matricula"), QStringLiteral("D1"));
    ds->defineValor(QStringLiteral("pis"), dez);
    QVERIFY2(ds->grava(), qPrintable(m_gravada.ultima() + ds->erro()));
    QCOMPARE(valor(db, QStringLiteral("select pis from tbcolaborador")).toString(),
             QStringLiteral("00") + dez);
    const int davi = ds->inteiro(QStringLiteral("idcolaborador"));

    // Saving the record unchanged passes its own PIS, code and enrolment.
    QVERIFY(ds->edita());
    // The record's own PIS, code and enrolment do not count as duplicates of itself.
    QVERIFY2(ds->grava(), qPrintable(m_gravada.ultima()));

    const QString outro = QLatin1Char('0') + pisValido(QStringLiteral("1500000000"));
    executa(db, QStringLiteral(
                    "insert into tbcolaborador (matricula, nome, pis, demitido) values ('E1', 'Eva', '%1', "
                    "'N')")
                    .arg(outro));
    const QString novo = QLatin1Char('0') + pisValido(QStringLiteral("1600000000"));
    QVERIFY(ds->abre({{QStringLiteral("pidcolaborador"), davi}}));
    QVERIFY(ds->edita());
    ds->defineValor(QStringLiteral("pis"), outro);
    // Taking another employee's PIS is refused with the duplicate-PIS message, while a free valid
    // PIS then saves.
    QVERIFY(!ds->grava());
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Já existe colaborador cadastrado com o PIS informado."));
    ds->defineValor(QStringLiteral("pis"), novo);
    QVERIFY2(ds->grava(), qPrintable(m_gravada.ultima()));
    QCOMPARE(valor(db, QStringLiteral("select pis from tbcolaborador where idcolaborador = %1").arg(davi))
                 .toString(),
             novo);
}

void TesteDmDados::colaboradorMarcaSuspendeRegras()
{
    Dataset *ds = m_dm->tbColaborador;
    QVERIFY(ds->abre({{QStringLiteral("pidcolaborador"), 0}}));
    {
        // While MarcaColaboradorNoEscopo lives, the employee save rules do not refuse, so a
        // 3-digit PIS is stored as given and no message appears.
        MarcaColaboradorNoEscopo marca(*m_dm);
        QVERIFY(ds->insere());
        ds->defineValor(QStringLiteral("nome"), QStringLiteral("Importado"));
        ds->defineValor(QStringLiteral("pis"), QStringLiteral("123"));
        QVERIFY2(ds->grava(), qPrintable(ds->erro()));
    }
    // When the scope ends, marcaColaborador is back to 0.
    QCOMPARE(m_dm->marcaColaborador, 0);
    QVERIFY(m_gravada.mensagens.isEmpty());
    QCOMPARE(valor(m_banco->conexao(false), QStringLiteral("select pis from tbcolaborador")).toString(),
             QStringLiteral("123"));
}

void TesteDmDados::colaboradorExclusao_data()
{
    QTest::addColumn<bool>("naEscala");
    QTest::addColumn<bool>("resposta");
    QTest::addColumn<bool>("excluido");
    QTest::newRow("fora de REP: sem pergunta") << false << false << true;
    QTest::newRow("no REP, responde Nao") << true << false << false;
    QTest::newRow("no REP, responde Sim") << true << true << true;
}

void TesteDmDados::colaboradorExclusao()
{
    QFETCH(bool, naEscala);
    QFETCH(bool, resposta);
    QFETCH(bool, excluido);
    QSqlDatabase db = m_banco->conexao(false);
    executa(db, QStringLiteral("insert into tbcolaborador (idcolaborador, matricula, nome, pis) values "
                               "(1, 'M1', 'Ana', '012345678901'), (2, 'M2', 'Bia', '012345678902')"));
    executa(db, QStringLiteral("insert into tbdigital values (1, 0, 'T'), (1, 1, 'T'), (2, 0, 'T')"));
    if (naEscala)
        executa(db, QStringLiteral(
                        "insert into tbcolabrep values ('012345678901', 'R1'), ('012345678902', 'R1')"));
    // The queued answer is what the recorded interaction returns to the confirmation question.
    m_gravada.respostas = {resposta};
    Dataset *ds = m_dm->tbColaborador;
    QVERIFY(ds->abre({{QStringLiteral("pidcolaborador"), 1}}));
    // Deletion asks for confirmation only when the employee's PIS is in tbcolabrep, and answering
    // No keeps every row.
    QCOMPARE(ds->exclui(), excluido);
    QCOMPARE(m_gravada.mensagens.size(), naEscala ? 1 : 0);
    if (naEscala) {
        QVERIFY(m_gravada.mensagens.first().pergunta);
        QVERIFY(m_gravada.ultima().endsWith(QStringLiteral("do REP. \rDeseja continuar?")));
    }
    QCOMPARE(conta(QStringLiteral("select count(*) from tbcolaborador where idcolaborador = 1")),
             excluido ? 0 : 1);
    // A completed delete also removes the employee's fingerprints and tbcolabrep rows, while the
    // other employee's rows stay.
    QCOMPARE(conta(QStringLiteral("select count(*) from tbdigital where idcolaborador = 1")),
             excluido ? 0 : 2);
    QCOMPARE(conta(QStringLiteral("select count(*) from tbcolabrep where pis = '012345678901'")),
             naEscala && !excluido ? 1 : 0);
    // The other employee keeps everything.
    QCOMPARE(conta(QStringLiteral("select count(*) from tbdigital where idcolaborador = 2")), 1);
    QCOMPARE(conta(QStringLiteral("select count(*) from tbcolabrep where pis = '012345678902'")),
             naEscala ? 1 : 0);
}

QTEST_GUILESS_MAIN(TesteDmDados)
#include "test_dmdados.moc"
