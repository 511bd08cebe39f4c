// Creation, upgrade and the stored routines, against the real test server.

#include "data/atualizabanco.h"
#include "data/criabanco.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace kelvo;
using namespace kelvo::teste;

namespace {

const QString CR = QStringLiteral("\r");
const QString LF = QStringLiteral("\n");
const QString CRLF = QStringLiteral("\r\n");
// Default device id shared by inserePagina, transfereMrp, transfereCache and linhasAfd, so each
// test works on one device unless it passes another id such as "OUTRO".
const QString kRep = QStringLiteral("00004000000000123");

// A type 3 record (punch): NSR, "3", ddmmyyyy, hhmm, PIS — 34 characters.
QString marcacao(int nsr, const QString &ddmmaaaa, const QString &hhmm,
                 const QString &pis = QStringLiteral("012345678901"))
{
    // Builds a 34-character punch record. For example, marcacao(1, "01022024", "0800") is
    // "000000001" + "3" + "01022024" + "0800" + "012345678901", that is 9 + 1 + 8 + 4 + 12
    // characters; the zero-padded NSR comes first.
    return QStringLiteral("%1").arg(nsr, 9, 10, QLatin1Char('0')) + QLatin1Char('3') + ddmmaaaa + hhmm + pis;
}

// Lowercase hex SHA-1 of the UTF-8 bytes, the form the tests expect in tbusuario.senha for both
// new and upgraded users.
QString sha1(const QString &t)
{
    return QString::fromLatin1(QCryptographicHash::hash(t.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Targets the test server with the MySQL dialect and sets both database and NomeBanco to the same
// name, so creation and the existence check look at one schema.
ConfigBanco configDoTeste(const QString &banco)
{
    const Servidor s = servidor();
    ConfigBanco c;
    c.host = s.host;
    c.porta = s.porta;
    c.dialeto = Dialeto::MySQL;
    c.database = banco;
    c.NomeBanco = banco;
    c.usuarioLogin = s.usuario;
    c.senhaLogin = s.senha;
    return c;
}

// Returns the first column of every row as text. A failing query logs the SQL with the server
// error and gives an empty list, so the following QCOMPARE fails with the cause already in the
// log.
QStringList coluna(QSqlDatabase db, const QString &sql)
{
    QStringList r;
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return r;
    }
    while (q.next())
        r << q.value(0).toString();
    return r;
}

// Column names in ordinal order for the connection's current database. A table that does not exist
// yields an empty list, which atualizaPassoComFalha uses to prove tbafd was never made.
QStringList colunasDe(QSqlDatabase db, const QString &tabela)
{
    return coluna(db,
                  QStringLiteral("select column_name from information_schema.columns where table_schema = "
                                 "database() and table_name = '%1' order by ordinal_position")
                      .arg(tabela));
}

// Stores one page of device memory collected now(). The mark defaults to "N". A null QVariant is
// bound as a typed null string, so the column gets SQL NULL, the state of pages that existed
// before the mark column. QFAIL here leaves only this helper; the calling test is already marked
// failed.
void inserePagina(QSqlDatabase db, const QString &mrp, const QString &conteudo,
                  const QVariant &convertido = QStringLiteral("N"), const QString &rep = kRep)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into tbmemoriarep (idrep, mrp, conteudo, dthcoleta, afdconvertido) "
                             "values (?, ?, ?, now(), ?)"));
    q.addBindValue(rep);
    q.addBindValue(mrp);
    q.addBindValue(conteudo);
    q.addBindValue(convertido.isNull() ? QVariant(QMetaType::fromType<QString>()) : convertido);
    if (!q.exec())
        QFAIL(qPrintable(q.lastError().text()));
}

// Binds the values positionally in list order. On failure the driver's error text is copied only
// when erro is given.
bool chama(QSqlDatabase db, const QString &sql, const QVariantList &valores, QString *erro = nullptr)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    const bool ok = q.exec();
    if (!ok && erro)
        *erro = q.lastError().text();
    return ok;
}

// Runs the stored procedure that turns one device's pending pages into tbafd lines and marks the
// pages.
void transfereMrp(QSqlDatabase db, const QString &rep = kRep)
{
    QString e;
    if (!chama(db, QStringLiteral("call spTransfereMrpAfd(?)"), {rep}, &e))
        QFAIL(qPrintable(e));
}

// The procedure gets the device id first, then the cache text. The cache text continues after the
// last page already converted.
void transfereCache(QSqlDatabase db, const QString &cache, const QString &rep = kRep)
{
    QString e;
    if (!chama(db, QStringLiteral("call spTransfereCacheAfd(?, ?)"), {rep, cache}, &e))
        QFAIL(qPrintable(e));
}

// One device's stored lines ordered by nsr. The NSR is the zero-padded first nine characters, so
// text order equals numeric order.
QStringList linhasAfd(QSqlDatabase db, const QString &rep = kRep)
{
    return coluna(db, QStringLiteral("select conteudo from tbafd where idrep = '%1' order by nsr").arg(rep));
}

// Joins the marks of every page of every device in mrp order, with '-' for a null mark. For
// example, converted, skipped, converted gives "SNS".
QString marcas(QSqlDatabase db)
{
    return coluna(db, QStringLiteral("select ifnull(afdconvertido, '-') from tbmemoriarep order by mrp"))
        .join(QString());
}

} // namespace

// Each slot uses its own BancoTeste database on the server, so creation, upgrade and routine tests
// do not share state.
class TestEsquema : public QObject
{
    Q_OBJECT

private:
    // A complete new database made by TdmCriaBanco without the question.
    QSqlDatabase bancoNovo(BancoTeste &b)
    {
        // Messages go to the recorder while escopo lives, so nothing waits for a user. A failed
        // creation only logs a warning; the connection is returned anyway and the test's own
        // checks report what is missing.
        InteracaoGravada g;
        InteracaoNoEscopo escopo(&g);
        TdmCriaBanco dm(configDoTeste(b.nome()));
        const ResultadoCriacao r = dm.CriaBanco(false);
        if (r != ResultadoCriacao::Criado)
            qWarning("creation failed: %s", qPrintable(dm.ultimoErro()));
        return b.conexao(false);
    }

private Q_SLOTS:
    // QtTest runs initTestCase before every other slot, so the server requirement is checked once
    // for all of them.
    void initTestCase() { KELVO_EXIGE_SERVIDOR(); }

    void scriptsSeparados()
    {
        // Semicolons inside quoted text must not split statements. The comment line and blank
        // lines are dropped, and each statement loses its closing semicolon.
        const QStringList c = comandosDoScript(QStringLiteral(
            "-- comentário\nCREATE TABLE a (x char(1) DEFAULT ';');\n\nINSERT INTO a VALUES ('b;c');\n"));
        QCOMPARE(c, QStringList({QStringLiteral("CREATE TABLE a (x char(1) DEFAULT ';')"),
                                 QStringLiteral("INSERT INTO a VALUES ('b;c')")}));
        // Each dialect doubles its own closing quote: the backtick for MySQL, the closing bracket
        // for SQL Server.
        QCOMPARE(citaIdentificador(QStringLiteral("a`b"), Dialeto::MySQL), QStringLiteral("`a``b`"));
        QCOMPARE(citaIdentificador(QStringLiteral("a]b"), Dialeto::SQLServer), QStringLiteral("[a]]b]"));
        // Single quotes are doubled in both dialects. Only the MySQL form doubles the backslash,
        // because MySQL reads backslash as an escape inside string literals.
        QCOMPARE(citaTexto(QStringLiteral("o'k\\"), Dialeto::MySQL), QStringLiteral("'o''k\\\\'"));
        QCOMPARE(citaTexto(QStringLiteral("o'k\\"), Dialeto::SQLServer), QStringLiteral("'o''k\\'"));
        // Every SQL Server script is present and the table script splits into
        // its 13 tables, the administrator and tbversao.
        QCOMPARE(comandosDoScript(scriptEsquema(QStringLiteral("sqlserver/tabelas.sql"))).size(), 16);
        // Each routine script must begin with CREATE so it can run as a single statement at
        // creation.
        for (const char *r : {"sqlserver/spTransfereMrpAfd.sql", "sqlserver/spTransfereCacheAfd.sql",
                              "sqlserver/fclistapontos.sql"})
            QVERIFY2(scriptEsquema(QString::fromLatin1(r)).startsWith(QLatin1String("CREATE ")), r);
    }

    // Read with no settings written, the defaults are localhost, kelvo, port 3306 and MySQL. A
    // login already placed in the config before reading is not overwritten.
    void leituraDasConfiguracoes()
    {
        PastaTeste pasta;
        ConfigBanco c;
        c.usuarioLogin = QStringLiteral("digitado");
        leConfigBanco(c, ArquivoConfig());
        QCOMPARE(c.host, QStringLiteral("localhost"));
        QCOMPARE(c.database, QStringLiteral("kelvo"));
        QCOMPARE(c.NomeBanco, QStringLiteral("kelvo"));
        QCOMPARE(c.porta, 3306);
        QCOMPARE(c.dialeto, Dialeto::MySQL);
        QVERIFY(!c.mascarado);
        QCOMPARE(c.usuarioLogin, QStringLiteral("digitado"));

        // The section is written as "bdados" and read back, so section names match regardless of
        // case. The database entry holds a full connection string, and NomeBanco takes its Initial
        // Catalog. QUALBANCO 1 selects SQL Server, which also sets the nolock suffix. The masked
        // user is base64-decoded; a password that is not valid base64 decodes to an empty string.
        ArquivoIni &ini = ArquivoConfig();
        ini.escreveTexto(QStringLiteral("bdados"), QStringLiteral("hostname"), QStringLiteral("servidor"));
        ini.escreveTexto(
            QStringLiteral("BDADOS"), QStringLiteral("database"),
            QStringLiteral("Provider=SQLNCLI.1;Persist Security Info=True;Initial Catalog=empresa;"
                           "Data Source=servidor;adLockOptimistic"));
        ini.escreveInteiro(QStringLiteral("BANCO"), QStringLiteral("QUALBANCO"), 1);
        ini.escreveBooleano(QStringLiteral("BANCO"), QStringLiteral("mascarado"), true);
        ini.escreveTexto(QStringLiteral("BANCO"), QStringLiteral("User"),
                         codificaBase64(QStringLiteral("sa")));
        ini.escreveTexto(QStringLiteral("BANCO"), QStringLiteral("Senha"), QStringLiteral("não é base64!"));
        leConfigBanco(c, ini);
        QCOMPARE(c.host, QStringLiteral("servidor"));
        QCOMPARE(c.dialeto, Dialeto::SQLServer);
        QCOMPARE(c.NomeBanco, QStringLiteral("empresa"));
        QCOMPARE(c.SufixoNolock, QStringLiteral("with (nolock)"));
        QVERIFY(c.mascarado);
        QCOMPARE(c.usuarioMascarado, QStringLiteral("sa"));
        QCOMPARE(c.senhaMascarada, QString());
    }

    // Answers yes to the one question, so CriaBanco builds the whole schema and reports success.
    void criaBancoMySQL()
    {
        BancoTeste b;
        InteracaoGravada g;
        g.respostas = {true};
        InteracaoNoEscopo escopo(&g);
        {
            TdmCriaBanco dm(configDoTeste(b.nome()));
            QVERIFY(!dm.BancoExiste());
            QVERIFY(dm.conexaoDumpAberta());
            QCOMPARE(dm.CriaBanco(), ResultadoCriacao::Criado);
        }
        // Exactly two messages: the question, then the success notice.
        QCOMPARE(
            g.textos(),
            QStringList({QStringLiteral("Banco de dados não encontrado. Deseja criar novo banco? Isso poderá "
                                        "levar alguns minutos."),
                         QStringLiteral("Banco de dados criado!")}));
        // The question carries the information icon, not the question mark.
        QVERIFY(g.mensagens[0].pergunta);
        QCOMPARE(g.mensagens[0].icone, Icone::Informacao);
        QCOMPARE(g.mensagens[0].titulo, QStringLiteral("Aviso"));
        QSqlDatabase db = b.conexao(false);
        QVERIFY(db.isOpen());
        // A fresh database is recorded at level 11 under the name 'BD', and nivelBanco reads the
        // same value.
        QCOMPARE(valor(db, QStringLiteral("select versao from tbversao where nome = 'BD'")).toInt(), 11);
        QCOMPARE(nivelBanco(db), 11);
        QCOMPARE(colunasDe(db, QStringLiteral("tbafd")),
                 QStringList({"nsr", "idrep", "conteudo", "datahoracoleta", "importado"}));
        // One administrator is seeded in tbusuario with a SHA-1 hex password. tbpermisso keeps the
        // same password as plain text, with all seven permissions set to 'S'.
        QCOMPARE(
            coluna(db, QStringLiteral("select concat(login, '/', senha, '/', nomeusuario) from tbusuario")),
            QStringList({QStringLiteral("ADMINISTRADOR/") + sha1(QStringLiteral("BRAVELUX")) +
                         QStringLiteral("/ADMINISTRADOR")}));
        QCOMPARE(coluna(db, QStringLiteral(
                                "select concat(login, '/', senha, '/', usuario, '/', m1, m2, m3, m4, m5, m6, "
                                "m7) from tbpermisso")),
                 QStringList({QStringLiteral("ADMINISTRADOR/BRAVELUX/ADMINISTRADOR/SSSSSSS")}));

        // Expected columns in ordinal order for the other twelve tables. Order matters: an
        // upgraded database places urldinamica and portaip the other way round.
        const QList<QPair<QString, QStringList>> tabelas = {
            {"tbempresa",
             {"idempresa", "razaosocial", "tipopessoafj", "cpfcnpj", "cei", "localtrabalho",
              "codigoempresa"}},
            {"tbdepto", {"iddepto", "nomedepto", "codigoexporta"}},
            {"tbcolaborador",
             {"idcolaborador", "matricula", "codigo", "nome", "pis", "idempresa", "iddepto", "demitido",
              "proximidade", "ibutton12"}},
            {"tbcoletor",
             {"idcoletor", "descricao", "senha", "ultimacoleta", "dadosultimacoleta", "cpfcnpj",
              "codigocoletor", "idempresa", "portaserial", "modelocoletor", "tipocomunicacao", "ip", "url",
              "portaip", "urldinamica"}},
            {"tbcolabrep", {"pis", "codigocoletor"}},
            {"tbdigital", {"idcolaborador", "dedo", "digital"}},
            {"tbmemoriarep", {"idrep", "mrp", "conteudo", "dthcoleta", "afdconvertido"}},
            {"tbbackupafd", {"IdBackupAFD", "datahora", "IdPermisso", "idrep", "Arquivo"}},
            {"tblogcoleta",
             {"idlogcoleta", "datahorainicio", "datahorafim", "idcoletor", "sucesso", "filtro"}},
            {"tblogsistema", {"idevento", "datahora", "idpermisso", "formulario", "mensagem"}},
            {"tbpermisso",
             {"IDPERMISSO", "login", "senha", "usuario", "m1", "m2", "m3", "m4", "m5", "m6", "m7"}},
            {"tbimportacolab",
             {"PosNome", "PosMatricula", "PosPIS", "PosIButton", "QtdNome", "QtdMatricula", "QtdPIS",
              "QtdIbutton"}},
        };
        // Guards the list itself, so dropping an entry cannot silently skip a table.
        QCOMPARE(tabelas.size(), 12);
        for (const auto &t : tabelas)
            QCOMPARE(colunasDe(db, t.first), t.second);
        // The complete table list proves that no extra or leftover table was created.
        QCOMPARE(
            coluna(db, QStringLiteral("select table_name from information_schema.tables where table_schema = "
                                      "database() order by table_name")),
            QStringList({"tbafd", "tbbackupafd", "tbcolaborador", "tbcolabrep", "tbcoletor", "tbdepto",
                         "tbdigital", "tbempresa", "tbimportacolab", "tblogcoleta", "tblogsistema",
                         "tbmemoriarep", "tbpermisso", "tbusuario", "tbversao"}));
        // Only the "latin1" prefix of the collation is compared, so any latin1 collation passes.
        QCOMPARE(valor(db, QStringLiteral(
                               "select table_collation from information_schema.tables where table_schema "
                               "= database() and table_name = 'tbempresa'"))
                     .toString()
                     .left(6),
                 QStringLiteral("latin1"));
        // Exactly one function and three procedures exist.
        QCOMPARE(coluna(db, QStringLiteral(
                                "select concat(routine_type, ' ', routine_name) from "
                                "information_schema.routines where routine_schema = database() order by "
                                "routine_name")),
                 QStringList({"FUNCTION fclistapontos", "PROCEDURE splistapontos",
                              "PROCEDURE spTransfereCacheAfd", "PROCEDURE spTransfereMrpAfd"}));
        // The level-7 form takes pages whose mark is null.
        QVERIFY(
            valor(db, QStringLiteral("select routine_definition from information_schema.routines where "
                                     "routine_schema = database() and routine_name = 'spTransfereMrpAfd'"))
                .toString()
                .contains(QLatin1String("afdconvertido IS NULL")));

        // Now it exists, also under another letter case.
        g.limpa();
        // A second instance on the now existing database finds it, and a name in capitals finds it
        // too. Neither raises a message, so the existence check asks nothing.
        TdmCriaBanco dm(configDoTeste(b.nome()));
        QVERIFY(dm.BancoExiste());
        ConfigBanco maiusculas = configDoTeste(b.nome().toUpper());
        TdmCriaBanco dm2(maiusculas);
        QVERIFY(dm2.BancoExiste());
        QVERIFY(g.mensagens.isEmpty());
    }

    // Refusing the question gives Recusado and a closing notice, and the database is still absent
    // afterwards.
    void criaBancoRecusado()
    {
        BancoTeste b;
        InteracaoGravada g;
        g.respostas = {false};
        InteracaoNoEscopo escopo(&g);
        TdmCriaBanco dm(configDoTeste(b.nome()));
        QVERIFY(!dm.BancoExiste());
        QCOMPARE(dm.CriaBanco(), ResultadoCriacao::Recusado);
        QCOMPARE(g.mensagens.size(), 2);
        QVERIFY(g.mensagens[0].pergunta);
        QCOMPARE(g.mensagens[1].texto,
                 QStringLiteral(
                     "O sistema será finalizado, pois é obrigatório ter um banco de dados disponível!"));
        QCOMPARE(g.mensagens[1].icone, Icone::Informacao);
        QVERIFY(!dm.BancoExiste());
    }

    // A wrong password makes the constructor's server connection fail. One message shows the
    // server's own text after the fixed prefix, which is why it exceeds 50 characters.
    void servidorRecusaConexao()
    {
        BancoTeste b;
        InteracaoGravada g;
        InteracaoNoEscopo escopo(&g);
        ConfigBanco c = configDoTeste(b.nome());
        c.senhaLogin = QStringLiteral("senha errada");
        TdmCriaBanco dm(c);
        QVERIFY(!dm.BancoExiste());
        QVERIFY(!dm.conexaoDumpAberta());
        QCOMPARE(g.mensagens.size(), 1);
        QVERIFY2(g.ultima().startsWith(QStringLiteral("Não foi possível conectar ao servidor. Mensagem: ")),
                 qPrintable(g.ultima()));
        QVERIFY(g.ultima().size() > 50);
        // Creation without an open server connection fails with the error shown.
        g.limpa();
        // Creation without that connection returns Falhou, keeps the error for ultimoErro and
        // shows one error-icon message.
        QCOMPARE(dm.CriaBanco(false), ResultadoCriacao::Falhou);
        QVERIFY(!dm.ultimoErro().isEmpty());
        QCOMPARE(g.mensagens.size(), 1);
        QCOMPARE(g.mensagens[0].icone, Icone::Erro);
    }

    void criacaoFalhaComErro()
    {
        // The database appeared meanwhile (another workstation): the error is
        // reported, nothing is dropped.
        BancoTeste b;
        // The schema is made before TdmCriaBanco runs, so CriaBanco meets an existing database.
        QSqlDatabase db = b.conexao(true);
        executa(db, QStringLiteral("create table tbcoletor (idcoletor int)"));
        InteracaoGravada g;
        InteracaoNoEscopo escopo(&g);
        TdmCriaBanco dm(configDoTeste(b.nome()));
        QCOMPARE(dm.CriaBanco(false), ResultadoCriacao::Falhou);
        QVERIFY2(dm.ultimoErro().contains(b.nome()), qPrintable(dm.ultimoErro()));
        QVERIFY(g.ultima().startsWith(QStringLiteral("Não foi possível criar o banco de dados. Mensagem: ")));
        // The existing table keeps its single column, so the failure dropped nothing.
        QCOMPARE(colunasDe(db, QStringLiteral("tbcoletor")), QStringList({"idcoletor"}));
    }

    // criaLayoutAntigo leaves an old layout without tbversao, so the upgrade starts at level 0 and
    // runs through level 11 over real data.
    void atualizaNivelZero()
    {
        BancoTeste b;
        QSqlDatabase db = b.conexao(true);
        criaLayoutAntigo(db);
        executa(db, QStringLiteral(
                        "insert into tbpermisso (login, senha, usuario, m1) values "
                        "('MARIA', 'segredo', 'Maria da Silva', 'S'), ('JOAO', 'abc123', 'João', 'N')"));
        executa(db, QStringLiteral("insert into tbcolaborador (matricula, nome, pis) values "
                                   "('1234567890AB', 'Ana', '12345'), ('77', 'Bia', '012345678901')"));
        executa(db, QStringLiteral("insert into tbcolabrep (pis, codigocoletor) values ('12345', 'X')"));
        executa(db,
                QStringLiteral("insert into tbcoletor (descricao, codigocoletor) values ('Portaria', '%1')")
                    .arg(kRep));
        // Pages collected before the conversion existed: no mark column.
        executa(db, QStringLiteral("insert into tbmemoriarep values ('%1', '00000000', '%2', now())")
                        .arg(kRep, marcacao(1, "01022024", "0800") + "\\r\\n" +
                                       marcacao(2, "01022024", "1200") + "\\r\\n"));

        QString e;
        // AtualizaBanco returns false and fills e on failure; the message is shown when the check
        // fails.
        QVERIFY2(AtualizaBanco(db, Dialeto::MySQL, &e), qPrintable(e));
        QCOMPARE(nivelBanco(db), 11);
        QCOMPARE(colunasDe(db, QStringLiteral("tbcolaborador")),
                 QStringList({"idcolaborador", "matricula", "codigo", "nome", "pis", "idempresa", "iddepto",
                              "demitido", "proximidade", "ibutton12"}));
        // mid(9) skips the nine old columns. The upgrade appends the new ones in this order,
        // unlike a fresh database where portaip comes before urldinamica.
        QCOMPARE(colunasDe(db, QStringLiteral("tbcoletor")).mid(9),
                 QStringList({"modelocoletor", "tipocomunicacao", "ip", "url", "urldinamica", "portaip"}));
        // Columns added by later levels are checked only for presence.
        QVERIFY(colunasDe(db, QStringLiteral("tbbackupafd")).contains(QStringLiteral("idrep")));
        QVERIFY(colunasDe(db, QStringLiteral("tbmemoriarep")).contains(QStringLiteral("afdconvertido")));
        QVERIFY(colunasDe(db, QStringLiteral("tbafd")).contains(QStringLiteral("importado")));

        // Users keep their logins and old passwords; no administrator is added.
        QCOMPARE(
            coluna(db,
                   QStringLiteral(
                       "select concat(login, '/', senha, '/', nomeusuario) from tbusuario order by login")),
            QStringList({QStringLiteral("JOAO/") + sha1(QStringLiteral("abc123")) + QStringLiteral("/João"),
                         QStringLiteral("MARIA/") + sha1(QStringLiteral("segredo")) +
                             QStringLiteral("/Maria da Silva")}));
        // PIS padded to 12 in both tables.
        QCOMPARE(coluna(db, QStringLiteral("select pis from tbcolaborador order by idcolaborador")),
                 QStringList({"000000012345", "012345678901"}));
        // Padding uses leading zeros: '12345' becomes '000000012345', and the value already 12
        // long stays as it is.
        QCOMPARE(coluna(db, QStringLiteral("select pis from tbcolabrep")), QStringList({"000000012345"}));
        // A 12-character enrolment becomes an 8-character card (strict mode).
        QCOMPARE(coluna(db, QStringLiteral("select proximidade from tbcolaborador order by idcolaborador")),
                 QStringList({"12345678", "77"}));
        // An existing collector gets the default model, communication type and dynamic-url flag,
        // compared here as one concatenated string.
        QCOMPARE(coluna(db, QStringLiteral(
                                "select concat(modelocoletor, tipocomunicacao, urldinamica) from tbcoletor")),
                 QStringList({"REPSN"}));
        // The column added for dismissal is filled with 'N' on existing rows.
        QCOMPARE(coluna(db, QStringLiteral("select demitido from tbcolaborador")), QStringList({"N", "N"}));

        // The current routine converts the pages whose mark is null.
        transfereMrp(db);
        // The page stored before the upgrade has a null mark. The current routine converts it into
        // two lines, and its mark becomes 'S'.
        QCOMPARE(linhasAfd(db),
                 QStringList({marcacao(1, "01022024", "0800"), marcacao(2, "01022024", "1200")}));
        QCOMPARE(marcas(db), QStringLiteral("S"));
    }

    // The recorded level is 4, so only levels 5 to 11 run.
    void atualizaPassoComFalha()
    {
        // A database at level 4 that already has the card column: the alter
        // of level 5 fails and is skipped, its update still runs.
        BancoTeste b;
        QSqlDatabase db = b.conexao(true);
        criaLayoutAntigo(db);
        // The card column already exists, which makes the level-5 alter fail.
        executa(db, QStringLiteral("alter table tbcolaborador add proximidade varchar(8)"));
        executa(db, QStringLiteral("insert into tbcolaborador (matricula, nome, pis, proximidade) values "
                                   "('ABCDEFGHIJ', 'Ana', '12345', NULL)"));
        QString e;
        // criaTbVersao makes the version table so that level 4 can be recorded by hand.
        QVERIFY(TdmCriaBanco::criaTbVersao(db, &e));
        executa(db, QStringLiteral("insert into tbversao values ('BD', 4)"));
        QVERIFY2(AtualizaBanco(db, Dialeto::MySQL, &e), qPrintable(e));
        QCOMPARE(nivelBanco(db), 11);
        // Level 5's update still ran: with a null card, the first 8 characters of matricula
        // 'ABCDEFGHIJ' give 'ABCDEFGH'.
        QCOMPARE(valor(db, QStringLiteral("select proximidade from tbcolaborador")).toString(),
                 QStringLiteral("ABCDEFGH"));
        // Levels 1 to 4 did not run: the PIS is as it was, no tbafd, no routines of level 3.
        QCOMPARE(valor(db, QStringLiteral("select pis from tbcolaborador")).toString(),
                 QStringLiteral("12345"));
        QVERIFY(!colunasDe(db, QStringLiteral("tbcolaborador")).contains(QStringLiteral("demitido")));
        QVERIFY(colunasDe(db, QStringLiteral("tbafd")).isEmpty());
        // Level 7 made the current transfer routine even so.
        QCOMPARE(coluna(db, QStringLiteral(
                                "select routine_name from information_schema.routines where routine_schema "
                                "= database()")),
                 QStringList({"spTransfereMrpAfd"}));
    }

    // At level 11 an upgrade must change nothing.
    void atualizaNivel11Inalterado()
    {
        BancoTeste b;
        QSqlDatabase db = bancoNovo(b);
        QCOMPARE(nivelBanco(db), 11);
        executa(db, QStringLiteral(
                        "insert into tbcoletor (descricao, modelocoletor, tipocomunicacao) values ('A', "
                        "'REP2', 'T')"));
        executa(
            db,
            QStringLiteral(
                "insert into tbcolaborador (matricula, pis, proximidade) values ('123456789', '1', 'X')"));
        // Emptying tbusuario proves the upgrade does not add the administrator back.
        executa(db, QStringLiteral("delete from tbusuario"));
        QString e;
        QVERIFY2(AtualizaBanco(db, Dialeto::MySQL, &e), qPrintable(e));
        QCOMPARE(coluna(db, QStringLiteral("select concat(modelocoletor, tipocomunicacao) from tbcoletor")),
                 QStringList({"REP2T"}));
        QCOMPARE(coluna(db, QStringLiteral("select concat(pis, '/', proximidade) from tbcolaborador")),
                 QStringList({"1/X"}));
        QCOMPARE(valor(db, QStringLiteral("select count(*) from tbusuario")).toInt(), 0);
        QCOMPARE(nivelBanco(db), 11);
        // Nothing at all on SQL Server.
        QVERIFY(AtualizaBanco(QSqlDatabase(), Dialeto::SQLServer, &e));
    }

    // Each level is recorded as soon as its steps finish, so a failure to record leaves the last
    // good level.
    void falhaAoGravarNivel()
    {
        // Recording level 6 fails: the upgrade stops with the database error,
        // level 5 stays recorded, and the next run resumes from there.
        BancoTeste b;
        QSqlDatabase db = b.conexao(true);
        criaLayoutAntigo(db);
        executa(db,
                QStringLiteral("insert into tbcolaborador (matricula, nome, pis) values ('M1', 'Ana', '1')"));
        QString e;
        QVERIFY(TdmCriaBanco::criaTbVersao(db, &e));
        // The trigger rejects only the row for level 6, so the recording of level 5 succeeds.
        executa(db,
                QStringLiteral("create trigger tg_falha before insert on tbversao for each row "
                               "if new.versao = 6 then signal sqlstate '45000' set message_text = 'gravação "
                               "recusada'; end if"));
        QVERIFY(!AtualizaBanco(db, Dialeto::MySQL, &e));
        QVERIFY2(e.contains(QStringLiteral("gravação recusada")), qPrintable(e));
        QCOMPARE(nivelBanco(db), 5);
        // The card changed after level 5 is not rewritten by the resumed run.
        executa(db, QStringLiteral("update tbcolaborador set proximidade = 'CARTAO'"));
        executa(db, QStringLiteral("drop trigger tg_falha"));
        QVERIFY2(AtualizaBanco(db, Dialeto::MySQL, &e), qPrintable(e));
        QCOMPARE(nivelBanco(db), 11);
        QCOMPARE(valor(db, QStringLiteral("select proximidade from tbcolaborador")).toString(),
                 QStringLiteral("CARTAO"));

        // A level that cannot be read stops at once.
        executa(db, QStringLiteral("alter table tbversao rename to tbversao_x"));
        executa(db, QStringLiteral("create view tbversao as select * from tbversao_x"));
        executa(db, QStringLiteral("drop table tbversao_x"));
        e.clear();
        QVERIFY(!AtualizaBanco(db, Dialeto::MySQL, &e));
        QVERIFY(!e.isEmpty());
        QCOMPARE(nivelBanco(db), -1);
    }

    // ---- routines ----

    void mrpLinhaDividida()
    {
        BancoTeste b;
        QSqlDatabase db = bancoNovo(b);
        // l2 is cut at 20 characters. Its last 14 start the next page, at address 00000200.
        const QString l1 = marcacao(1, "05032024", "0800"), l2 = marcacao(2, "05032024", "1200"),
                      l3 = marcacao(3, "05032024", "1300");
        inserePagina(db, "00000000", l1 + CRLF + l2.left(20));
        inserePagina(db, "00000200", l2.mid(20) + CRLF + l3 + CRLF);
        transfereMrp(db);
        QCOMPARE(linhasAfd(db), QStringList({l1, l2, l3}));
        QCOMPARE(marcas(db), QStringLiteral("SS"));
        // A second run finds no page left to convert and adds no duplicate lines.
        transfereMrp(db);
        QCOMPARE(linhasAfd(db), QStringList({l1, l2, l3}));
        QCOMPARE(valor(db, QStringLiteral("select count(*) from tbafd")).toInt(), 3);
    }

    // Each row lists consecutive pages, the lines expected in tbafd and the expected marks.
    void mrpRegrasDeLinha_data()
    {
        QTest::addColumn<QStringList>("paginas"); // consecutive pages from 00000000
        QTest::addColumn<QStringList>("esperado");
        QTest::addColumn<QString>("marcasEsperadas");
        const QString a = marcacao(1, "05032024", "0800"), b = marcacao(2, "05032024", "0900"),
                      c = marcacao(3, "05032024", "1000");
        // CR ends a line, and LF is skipped wherever it falls, even inside a record.
        QTest::newRow("CR ends, LF skipped anywhere")
            << QStringList({a + CR + LF + b.left(5) + LF + b.mid(5) + CR + c + CR}) << QStringList({a, b, c})
            << "S";
        QTest::newRow("lone CR lines and empty lines")
            << QStringList({CR + CR + LF + a + CR + LF + CR + b + CR}) << QStringList({a, b}) << "S";
        // The 30 characters after the last CRLF stay out of tbafd.
        QTest::newRow("unfinished last line dropped")
            << QStringList({a + CRLF + b.left(30)}) << QStringList({a}) << "S";
        // The second record repeats a's NSR with a different body of 25 characters, still 34 long.
        // Only the first is kept.
        QTest::newRow("repeated NSR: first kept")
            << QStringList({a + CRLF + a.left(9) + QStringLiteral("3999999999990000000000000") + CRLF})
            << QStringList({a}) << "S";
        // The CR closing page one ends a, and the LF opening page two is skipped, so both pages
        // are marked.
        QTest::newRow("CR of the first page ends the line of the next")
            << QStringList({a + CR, LF + b + CRLF}) << QStringList({a, b}) << "SS";
        // The middle page holds only part of b and no line end, so it stays 'N' while its
        // neighbours become 'S'.
        QTest::newRow("page where no line ends stays unconverted")
            << QStringList({a + CRLF + b.left(3), b.mid(3, 10), b.mid(13) + CRLF + c + CRLF})
            << QStringList({a, b, c}) << "SNS";
        QTest::newRow("blank line is a line")
            << QStringList({a + CRLF + "   " + CRLF}) << QStringList({a, "   "}) << "S";
    }

    void mrpRegrasDeLinha()
    {
        QFETCH(QStringList, paginas);
        QFETCH(QStringList, esperado);
        QFETCH(QString, marcasEsperadas);
        BancoTeste b;
        QSqlDatabase db = bancoNovo(b);
        for (int i = 0; i < paginas.size(); ++i)
            inserePagina(db, QStringLiteral("%1").arg(i * 0x200, 8, 16, QLatin1Char('0')).toUpper(),
                         paginas[i]);
        transfereMrp(db);
        QStringList obtido = coluna(db, QStringLiteral("select conteudo from tbafd order by nsr"));
        // a blank line is stored under a blank NSR, which sorts first
        std::sort(esperado.begin(), esperado.end());
        std::sort(obtido.begin(), obtido.end());
        QCOMPARE(obtido, esperado);
        QCOMPARE(marcas(db), marcasEsperadas);
    }

    // This exercises lines that span two collections.
    void mrpRecuperaLinhaDaPaginaAnterior()
    {
        // The first run stops inside a line; the next collection brings the
        // following page and the line is taken from the previous page's tail.
        BancoTeste b;
        QSqlDatabase db = bancoNovo(b);
        const QString a = marcacao(1, "05032024", "0800"), b2 = marcacao(2, "05032024", "0900"),
                      c = marcacao(3, "05032024", "1000");
        // After b2.left(12), the LF is skipped and the CR ends a 12-character line. c.left(20) is
        // left unfinished at the page end.
        inserePagina(db, "00000000", a + CRLF + b2.left(12) + LF + CR + c.left(20));
        transfereMrp(db);
        QCOMPARE(linhasAfd(db), QStringList({a, b2.left(12)}));
        // The rest of c arrives in a later page. The routine completes it with the tail of the
        // previous page.
        inserePagina(db, "00000200", c.mid(20) + CRLF);
        // another device's pages are not touched
        inserePagina(db, "00000000", c + CRLF, QStringLiteral("N"), QStringLiteral("OUTRO"));
        transfereMrp(db);
        QCOMPARE(linhasAfd(db), QStringList({a, b2.left(12), c}));
        QCOMPARE(linhasAfd(db, QStringLiteral("OUTRO")), QStringList());
        QCOMPARE(valor(db, QStringLiteral("select afdconvertido from tbmemoriarep where idrep = 'OUTRO'"))
                     .toString(),
                 QStringLiteral("N"));
    }

    // Each row gives an optional first page, the cache text, and the lines expected only from the
    // cache call.
    void cache_data()
    {
        QTest::addColumn<QString>("pagina");
        QTest::addColumn<QString>("cache");
        QTest::addColumn<QStringList>("esperado");
        const QString a = marcacao(1, "05032024", "0800"), b = marcacao(2, "05032024", "0900"),
                      c = marcacao(3, "05032024", "1000");
        // Record lengths by type: type 2 is 9 + 1 + 289 = 299 characters and type 5 is 9 + 1 + 77
        // = 87. A trailing record with no line end is stored only when it reaches its type's full
        // length.
        const QString tipo2 = QStringLiteral("000000004") + QLatin1Char('2') + QString(289, QLatin1Char('X'));
        const QString tipo5 = QStringLiteral("000000005") + QLatin1Char('5') + QString(77, QLatin1Char('Y'));
        QTest::newRow("record split between page and cache")
            << a + CRLF + b.left(15) << b.mid(15) + CRLF + c + CRLF << QStringList({b, c});
        QTest::newRow("complete trailing record stored") << a + CRLF << b + CRLF + c << QStringList({b, c});
        // c.left(33) is one character short of a type 3 record, so it is not stored.
        QTest::newRow("unfinished trailing record left")
            << a + CRLF << b + CRLF + c.left(33) << QStringList({b});
        QTest::newRow("trailing type 2 of 299") << a + CRLF << tipo2 << QStringList({tipo2});
        QTest::newRow("trailing type 2 short") << a + CRLF << tipo2.left(298) << QStringList();
        QTest::newRow("trailing type 5 of 87") << a + CRLF << tipo5 << QStringList({tipo5});
        // The tenth character, the type, is '9'. That type has no known length, so the trailing
        // record is never stored.
        QTest::newRow("trailing unknown type")
            << a + CRLF << QStringLiteral("0000000069") + QString(24, '1') << QStringList();
        // A null page skips the page step, and the cache alone yields both lines.
        QTest::newRow("no page") << QString() << a + CRLF + b << QStringList({a, b});
    }

    void cache()
    {
        QFETCH(QString, pagina);
        QFETCH(QString, cache);
        QFETCH(QStringList, esperado);
        BancoTeste bt;
        QSqlDatabase db = bancoNovo(bt);
        // tbafd is emptied after the page is converted, so only what the cache call adds is
        // compared. The page's unfinished tail is still joined to the cache.
        if (!pagina.isNull()) {
            inserePagina(db, "00000000", pagina);
            transfereMrp(db);
            executa(db, QStringLiteral("delete from tbafd"));
        }
        transfereCache(db, cache);
        QCOMPARE(linhasAfd(db), esperado);
    }

    void cacheIncompletoDepoisCompleto()
    {
        BancoTeste bt;
        QSqlDatabase db = bancoNovo(bt);
        const QString a = marcacao(1, "05032024", "0800"), b = marcacao(2, "05032024", "0900");
        inserePagina(db, "00000000", a + CRLF);
        transfereMrp(db);
        // Twenty characters without a line end are not enough, and nothing is stored.
        transfereCache(db, b.left(20));
        QCOMPARE(linhasAfd(db), QStringList({a}));
        // the next collection: the cache now holds the whole record
        transfereCache(db, b + CRLF);
        QCOMPARE(linhasAfd(db), QStringList({a, b}));
        // Sending the same complete record again leaves two rows, with no duplicate.
        transfereCache(db, b + CRLF);
        QCOMPARE(valor(db, QStringLiteral("select count(*) from tbafd")).toInt(), 2);
    }

    // For one day and one PIS, the result is " - hh:mm" for each punch. The punch of 11/04 and the
    // other PIS are left out, and the matching 08:00 punch from device OUTRO adds no third entry.
    void listaPontos()
    {
        BancoTeste bt;
        QSqlDatabase db = bancoNovo(bt);
        const QString pis = QStringLiteral("012345678901");
        inserePagina(db, "00000000",
                     marcacao(1, "10042024", "0800", pis) + CRLF + marcacao(2, "10042024", "1200", pis) +
                         CRLF + marcacao(3, "11042024", "0700", pis) + CRLF +
                         marcacao(4, "10042024", "0600", "999999999999") + CRLF);
        inserePagina(db, "00000000", marcacao(1, "10042024", "0800", pis) + CRLF, QStringLiteral("N"),
                     QStringLiteral("OUTRO"));
        transfereMrp(db);
        transfereMrp(db, QStringLiteral("OUTRO"));
        // The date is given as yyyymmdd, while records carry ddmmyyyy.
        QCOMPARE(valor(db, QStringLiteral("select fclistapontos('20240410', '%1')").arg(pis)).toString(),
                 QStringLiteral(" - 08:00 - 12:00"));
        // A day without punches gives no text.
        QCOMPARE(valor(db, QStringLiteral("select fclistapontos('20240412', '%1')").arg(pis)).toString(),
                 QString());
        QSqlQuery q(db);
        // The procedure returns one row whose column is named pontos, with the same text as the
        // function.
        QVERIFY(q.exec(QStringLiteral("call splistapontos('20240410', '%1')").arg(pis)));
        QVERIFY(q.next());
        QCOMPARE(q.record().fieldName(0), QStringLiteral("pontos"));
        QCOMPARE(q.value(0).toString(), QStringLiteral(" - 08:00 - 12:00"));
    }

    // Thirty punches make a long result, which must come back whole from both the function and the
    // procedure.
    void listaPontosDiaCheio()
    {
        BancoTeste bt;
        QSqlDatabase db = bancoNovo(bt);
        const QString pis = QStringLiteral("012345678901");
        QString texto, esperado;
        for (int i = 0; i < 30; ++i) {
            // The hour is 6 + i/4 and the minutes are (i%4)*15. For example, i = 29 gives "1315"
            // and the last entry " - 13:15".
            const QString hora = QStringLiteral("%1%2")
                                     .arg(6 + i / 4, 2, 10, QLatin1Char('0'))
                                     .arg((i % 4) * 15, 2, 10, QLatin1Char('0'));
            texto += marcacao(i + 1, "10042024", hora, pis) + CRLF;
            esperado += QStringLiteral(" - ") + hora.left(2) + QLatin1Char(':') + hora.mid(2);
        }
        inserePagina(db, "00000000", texto);
        transfereMrp(db);
        QCOMPARE(valor(db, QStringLiteral("select count(*) from tbafd")).toInt(), 30);
        // Each entry " - hh:mm" is 8 characters, so 30 punches give 240.
        QCOMPARE(esperado.size(), 240);
        QCOMPARE(valor(db, QStringLiteral("select fclistapontos('20240410', '%1')").arg(pis)).toString(),
                 esperado);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("call splistapontos('20240410', '%1')").arg(pis)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), esperado);
    }
};

// Builds a main that runs every private slot without a GUI application. The moc include is needed
// because Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestEsquema)
#include "test_esquema.moc"
