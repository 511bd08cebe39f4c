/*
 * Reads the database settings from the INI file, quotes names and text for each dialect, splits
 * bundled schema scripts into statements, and creates a new application database through
 * TdmCriaBanco. Each TdmCriaBanco owns a named connection of its own, made unique by an atomic
 * counter. It opens that connection without a catalogue to look for or create the database, then
 * reopens it on the new database to run the schema. CriaBanco follows this order: ask, connect,
 * create, reconnect, then run the dialect's upgrade, table and routine scripts, stopping at the
 * first failure through falha. The last error text is kept in m_erro.
 */
#include "data/criabanco.h"

#include "data/arquivoini.h"
#include "data/atualizabanco.h"
#include "data/conexao.h"
#include "data/interacao.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

// Resources of a static library must be registered by hand, outside any namespace.
static void registraRecursosEsquema()
{
    Q_INIT_RESOURCE(esquema);
}

namespace kelvo {

namespace {

// The counter is only ever incremented, so each TdmCriaBanco in the process gets a different
// connection name and no instance removes another's connection.
QAtomicInt g_contador;

const QString kSecaoBdados = QStringLiteral("BDADOS");
const QString kSecaoBanco = QStringLiteral("BANCO");

// Prefers the server's own message and falls back to Qt's full error text when the driver gives
// none.
QString textoErro(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

} // namespace

// ---- settings ----

void leConfigBanco(ConfigBanco &cfg, const ArquivoIni &ini)
{
    // Missing keys fall back to defaults: host localhost, MySQL unless qualbanco is exactly 1, and
    // port 3306 in both dialects.
    cfg.host = ini.leTexto(kSecaoBdados, QStringLiteral("HostName"), QStringLiteral("localhost"));
    cfg.dialeto =
        ini.leInteiro(kSecaoBanco, QStringLiteral("qualbanco"), 0) == 1 ? Dialeto::SQLServer : Dialeto::MySQL;
    cfg.mascarado = ini.leBooleano(kSecaoBanco, QStringLiteral("mascarado"), false);
    // The masked user and password are stored Base64-encoded in the BANCO section and are kept
    // decoded in the config.
    cfg.usuarioMascarado = decodificaBase64(ini.leTexto(kSecaoBanco, QStringLiteral("User")));
    cfg.senhaMascarada = decodificaBase64(ini.leTexto(kSecaoBanco, QStringLiteral("Senha")));
    cfg.porta = ini.leInteiro(kSecaoBdados, QStringLiteral("PORTA"), 3306);
    // For MySQL, Database is the schema name itself (default kelvo) and no lock hint is used. For
    // SQL Server, NomeBanco is taken from the Database value through NomeBancoDaConexao, and
    // queries get the with (nolock) suffix.
    if (cfg.dialeto == Dialeto::MySQL) {
        cfg.database = ini.leTexto(kSecaoBdados, QStringLiteral("Database"), QStringLiteral("kelvo"));
        cfg.NomeBanco = cfg.database;
        cfg.SufixoNolock.clear();
    } else {
        cfg.database = ini.leTexto(kSecaoBdados, QStringLiteral("Database"));
        cfg.NomeBanco = NomeBancoDaConexao(cfg.database);
        cfg.SufixoNolock = QStringLiteral("with (nolock)");
    }
}

void leConfigBanco()
{
    leConfigBanco(configBanco(), ArquivoConfig());
}

// ---- quoting ----

QString citaIdentificador(const QString &nome, Dialeto dialeto)
{
    // Doubling the closing delimiter keeps it inside the name: SQL Server turns a]b into [a]]b],
    // and MySQL turns a`b into `a``b`.
    if (dialeto == Dialeto::SQLServer)
        return QLatin1Char('[') + QString(nome).replace(QLatin1String("]"), QLatin1String("]]")) +
               QLatin1Char(']');
    return QLatin1Char('`') + QString(nome).replace(QLatin1String("`"), QLatin1String("``")) +
           QLatin1Char('`');
}

QString citaTexto(const QString &valor, Dialeto dialeto)
{
    QString v = valor;
    // Backslashes are doubled only for MySQL, and before the quotes are doubled. In both dialects
    // O'Brien becomes 'O''Brien'.
    if (dialeto == Dialeto::MySQL)
        v.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    v.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// ---- scripts ----

QString scriptEsquema(const QString &nome)
{
    // Registration runs on every script read, so scriptEsquema needs no earlier setup call.
    registraRecursosEsquema();
    QFile f(QStringLiteral(":/esquema/") + nome);
    // A missing resource gives an empty string, which executaScript reports as an absent script.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Splits the script on semicolons that are outside single-quoted text. A doubled quote '' toggles
// the state twice and so leaves it unchanged. Line ends are kept as newlines. Example: a;\n--
// x\n'b;c'; yields the two statements a and 'b;c'.
QStringList comandosDoScript(const QString &texto)
{
    QStringList comandos;
    QString atual;
    bool aspas = false;
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    for (const QString &linhaBruta : linhas) {
        const QString linha = QString(linhaBruta).remove(QLatin1Char('\r'));
        // Only whole-line comments are dropped, and only outside a quote. A -- that follows code
        // on the same line stays in the statement.
        if (!aspas && linha.trimmed().startsWith(QLatin1String("--")))
            continue;
        for (const QChar c : linha) {
            if (c == QLatin1Char('\''))
                aspas = !aspas;
            if (c == QLatin1Char(';') && !aspas) {
                if (!atual.trimmed().isEmpty())
                    comandos << atual.trimmed();
                atual.clear();
            } else {
                atual += c;
            }
        }
        atual += QLatin1Char('\n');
    }
    // Text after the last semicolon becomes a statement too, so a script need not end with one.
    if (!atual.trimmed().isEmpty())
        comandos << atual.trimmed();
    return comandos;
}

// ---- TdmCriaBanco ----

TdmCriaBanco::TdmCriaBanco(const ConfigBanco &cfg)
    : m_cfg(cfg), m_conexao(QStringLiteral("kelvo_ConexaoDump_%1").arg(++g_contador))
{
}

// The connection is closed and removed by name only if it was ever added. database(..., false)
// fetches it without trying to open it.
TdmCriaBanco::~TdmCriaBanco()
{
    if (QSqlDatabase::contains(m_conexao)) {
        QSqlDatabase::database(m_conexao, false).close();
        QSqlDatabase::removeDatabase(m_conexao);
    }
}

QSqlDatabase TdmCriaBanco::ConexaoDump() const
{
    // Gives an invalid QSqlDatabase until abreDump first adds the connection, so conexaoDumpAberta
    // is false before that.
    return QSqlDatabase::contains(m_conexao) ? QSqlDatabase::database(m_conexao, false) : QSqlDatabase();
}

bool TdmCriaBanco::conexaoDumpAberta() const
{
    return ConexaoDump().isOpen();
}

// Each call reopens m_conexao on the given database with the configured host, port and
// credentials. On failure m_erro takes the message from abreConexao, and the caller decides how to
// show it.
bool TdmCriaBanco::abreDump(const QString &database)
{
    ParametrosConexao p;
    p.dialeto = m_cfg.dialeto;
    p.host = m_cfg.host;
    p.porta = m_cfg.porta;
    p.database = database;
    // The account of the attempt: the login account, or in masked mode the
    // masked account, which is the one the server has just accepted.
    p.usuario = m_cfg.usuarioConexao();
    p.senha = m_cfg.senhaConexao();
    ErroBanco e;
    if (abreConexao(m_conexao, p, &e))
        return true;
    m_erro = e.mensagem;
    return false;
}

bool TdmCriaBanco::BancoExiste()
{
    // SQL Server connects through ConexaoSemCatalogo so the lookup does not need the database to
    // exist. MySQL connects with no database.
    const QString semBanco =
        m_cfg.dialeto == Dialeto::SQLServer ? ConexaoSemCatalogo(m_cfg.database) : QString();
    if (!abreDump(semBanco)) {
        informa(QStringLiteral("Não foi possível conectar ao servidor. Mensagem: ") + m_erro);
        return false;
    }
    // The name is bound, and compared whole without regard to case.
    QSqlQuery q(ConexaoDump());
    q.prepare(m_cfg.dialeto == Dialeto::SQLServer
                  ? QStringLiteral("select name from sys.databases where lower(name) = lower(?)")
                  : QStringLiteral("select schema_name from information_schema.schemata "
                                   "where lower(schema_name) = lower(?)"));
    q.addBindValue(m_cfg.NomeBanco);
    // A query failure only sets m_erro and returns false. Unlike a connection failure, it shows no
    // message.
    if (!q.exec()) {
        m_erro = textoErro(q.lastError());
        return false;
    }
    // No row means the database is absent. The returned name must equal NomeBanco whole, ignoring
    // case.
    return q.next() && q.value(0).toString().toLower() == m_cfg.NomeBanco.toLower();
}

bool TdmCriaBanco::executa(const QString &sql, QString *erro)
{
    QSqlQuery q(ConexaoDump());
    if (q.exec(sql))
        return true;
    if (erro)
        *erro = textoErro(q.lastError());
    return false;
}

// Stops at the first failing statement, which leaves that statement's error in erro. Statements
// that ran before it stay applied.
bool TdmCriaBanco::executaScript(const QString &recurso, QString *erro)
{
    const QString texto = scriptEsquema(recurso);
    if (texto.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("script %1 ausente").arg(recurso);
        return false;
    }
    for (const QString &c : comandosDoScript(texto)) {
        if (!executa(c, erro))
            return false;
    }
    return true;
}

// Stores the text in m_erro and shows it through erro() before returning Falhou, so every failing
// step of CriaBanco is reported the same way.
ResultadoCriacao TdmCriaBanco::falha(const QString &texto)
{
    m_erro = texto;
    erro(QStringLiteral("Não foi possível criar o banco de dados. Mensagem: ") + texto);
    return ResultadoCriacao::Falhou;
}

// Sends the whole tbversao script as one statement on the given connection, without splitting it.
bool TdmCriaBanco::criaTbVersao(QSqlDatabase db, QString *erro)
{
    QSqlQuery q(db);
    if (q.exec(scriptEsquema(QStringLiteral("mysql/tbversao.sql"))))
        return true;
    if (erro)
        *erro = textoErro(q.lastError());
    return false;
}

ResultadoCriacao TdmCriaBanco::CriaBanco(bool perguntar)
{
    // When perguntar is false the question is skipped. A refusal shows a closing notice and
    // returns Recusado without touching the server.
    if (perguntar &&
        !pergunta(QStringLiteral("Banco de dados não encontrado. Deseja criar novo banco? Isso poderá levar "
                                 "alguns minutos."),
                  tituloAviso(), Icone::Informacao)) {
        informa(QStringLiteral(
            "O sistema será finalizado, pois é obrigatório ter um banco de dados disponível!"));
        return ResultadoCriacao::Recusado;
    }
    const bool sqlServer = m_cfg.dialeto == Dialeto::SQLServer;
    // An already open dump connection, for example one left by BancoExiste, is reused. Otherwise
    // the connection opens without a database, as BancoExiste does.
    if (!conexaoDumpAberta() && !abreDump(sqlServer ? ConexaoSemCatalogo(m_cfg.database) : QString()))
        return falha(m_erro);

    QString e;
    // A database name cannot be a parameter: it is quoted as an identifier.
    if (!executa(QStringLiteral("create database ") + citaIdentificador(m_cfg.NomeBanco, m_cfg.dialeto), &e))
        return falha(e);

    // Closing and reopening on the new database makes the scripts run inside it. SQL Server
    // reopens with the configured Database value, MySQL with the database name.
    ConexaoDump().close();
    if (!abreDump(sqlServer ? m_cfg.database : m_cfg.NomeBanco))
        return falha(m_erro);

    if (!sqlServer) {
        // The upgrade runs first on the empty database, as it does when the
        // main connection opens: it creates tbversao, tbafd, tbusuario (with
        // its administrator) and the routines, and records the last level.
        if (!AtualizaBanco(ConexaoDump(), Dialeto::MySQL, &e))
            return falha(e);
        // tabelas.sql and usuario.sql run after the upgrade, statement by statement. A failure
        // here ends the creation with the database already created.
        if (!executaScript(QStringLiteral("mysql/tabelas.sql"), &e))
            return falha(e);
        if (!executaScript(QStringLiteral("mysql/usuario.sql"), &e))
            return falha(e);
        // Already made by the upgrade; its failure is expected and ignored.
        executa(scriptEsquema(QStringLiteral("mysql/fclistapontos.sql")), nullptr);
    } else {
        if (!executaScript(QStringLiteral("sqlserver/tabelas.sql"), &e))
            return falha(e);
        // Each routine script is sent whole, as one statement, instead of being split by
        // comandosDoScript.
        for (const QString &rotina : {QStringLiteral("sqlserver/spTransfereMrpAfd.sql"),
                                      QStringLiteral("sqlserver/spTransfereCacheAfd.sql"),
                                      QStringLiteral("sqlserver/fclistapontos.sql")}) {
            if (!executa(scriptEsquema(rotina), &e))
                return falha(e);
        }
    }
    informa(QStringLiteral("Banco de dados criado!"));
    return ResultadoCriacao::Criado;
}

} // namespace kelvo
