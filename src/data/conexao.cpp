/*
 * Opens Qt SQL connections to MySQL (QMYSQL) or SQL Server (QODBC over FreeTDS) and reduces their
 * errors to ErroBanco. abreConexao picks the driver from the dialect and rebuilds a named
 * connection whose driver changed. For MySQL it sets the host, port and options; for SQL Server it
 * converts the stored ADO string to an ODBC string through leConexaoAdo and conexaoOdbcDeAdo. On
 * failure it hands lastError to erroBanco. The ADO-string and host routines only parse and build
 * text.
 */
#include "data/conexao.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace kelvo {

namespace {

// Lower case, and every search with it passes Qt::CaseInsensitive, so "Initial Catalog" matches
// too.
const QLatin1String kCatalogo("initial catalog");

// True only for the two result codes erroBanco assigns to the SQL Server login and database cases;
// textoCodigo uses this to show them in hex.
bool ehHResult(qint64 c)
{
    return c == kHResultLoginRecusado || c == kHResultBancoInacessivel;
}

// SQL Server native numbers (and texts FreeTDS passes on) of the two cases the
// callers tell apart.
bool loginRecusadoSqlServer(qint64 nativo, const QString &msg)
{
    // These native numbers count as a refused login; failing those, the text is searched for
    // "Login failed" or the state 28000.
    static const qint64 codigos[] = {18456, 18452, 18470, 18486, 18487, 18488};
    for (qint64 c : codigos)
        if (nativo == c)
            return true;
    return msg.contains(QLatin1String("Login failed"), Qt::CaseInsensitive) ||
           msg.contains(QLatin1String("28000"));
}

bool bancoInacessivelSqlServer(qint64 nativo, const QString &msg)
{
    // Either native number, or a text about a database that cannot be opened or does not exist,
    // counts as an inaccessible database.
    return nativo == 4060 || nativo == 911 ||
           msg.contains(QLatin1String("Cannot open database"), Qt::CaseInsensitive) ||
           (msg.contains(QLatin1String("Database '"), Qt::CaseInsensitive) &&
            msg.contains(QLatin1String("does not exist"), Qt::CaseInsensitive));
}

// Braces a value only when it needs them: one holding ;, {, } or =, or with a space at either end,
// is wrapped and each inner } doubled. For example, "a;b}" becomes "{a;b}}}".
QString chaveOdbc(const QString &v)
{
    // An empty value is returned as is, which also keeps front() and back() below off an empty
    // string.
    if (v.isEmpty())
        return v;
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}')) ||
        v.contains(QLatin1Char('=')) || v.front().isSpace() || v.back().isSpace()) {
        QString s = v;
        s.replace(QLatin1Char('}'), QLatin1String("}}"));
        return QLatin1Char('{') + s + QLatin1Char('}');
    }
    return v;
}

// The state a MySQL server reports with an error number (SQLSTATE).  The Qt
// driver keeps only the number, so the usual ones are listed here; every
// client-side error (20xx: unreachable, gone away) and most server errors
// report the general state HY000.
QString estadoMySQL(qint64 codigo)
{
    switch (codigo) {
    case 1045:
        return QStringLiteral("28000"); // access denied
    case 1044:
    case 1049:
    case 1064:
        return QStringLiteral("42000"); // no rights on / unknown database, syntax
    case 1050:
        return QStringLiteral("42S01");
    case 1146:
        return QStringLiteral("42S02");
    case 1054:
        return QStringLiteral("42S22");
    case 1048:
    case 1062:
    case 1451:
    case 1452:
        return QStringLiteral("23000"); // integrity
    case 1406:
        return QStringLiteral("22001"); // data too long
    case 1213:
        return QStringLiteral("40001"); // deadlock
    default:
        return QStringLiteral("HY000");
    }
}

} // namespace

QString ErroBanco::textoCodigo() const
{
    // For example, kHResultLoginRecusado shows as "0x80040E4D"; the code is cast to quint32 before
    // hex formatting.
    if (ehHResult(codigo))
        return QStringLiteral("0x") + QString::number(quint32(codigo), 16).toUpper();
    return QString::number(codigo);
}

QString ErroBanco::mensagemConexao() const
{
    // The three blocks are separated by two carriage returns each.
    return QStringLiteral("Erro na Conexão ao banco de dados: ") + textoCodigo() + QStringLiteral("\r\r") +
           QStringLiteral("Mensagem .............: ") + mensagem + QStringLiteral("\r\r") +
           QStringLiteral("StatusCode ...........: ") + status;
}

QString ErroBanco::texto() const
{
    if (ok())
        return QString();
    // A code of 0, as from semConexao or a missing driver, shows the message alone.
    if (codigo == 0)
        return mensagem;
    return mensagem + QStringLiteral(" (") + textoCodigo() + QLatin1Char(')');
}

ErroBanco ErroBanco::semConexao()
{
    ErroBanco e;
    e.tipo = Tipo::Outro;
    e.mensagem = QStringLiteral("Não há conexão com o banco de dados.");
    // The status repeats the message, since no server state exists for this case.
    e.status = e.mensagem;
    return e;
}

ErroBanco erroBanco(const QSqlError &e, Dialeto dialeto)
{
    ErroBanco r;
    // An invalid QSqlError gives the default value, whose tipo is Nenhum, so ok() is true.
    if (!e.isValid())
        return r;
    bool ok = false;
    // A missing or non-numeric native code becomes 0.
    r.codigoNativo = e.nativeErrorCode().toLongLong(&ok);
    if (!ok)
        r.codigoNativo = 0;
    // The server's text is preferred, with the driver's text as the fallback.
    r.mensagem = e.databaseText().trimmed();
    if (r.mensagem.isEmpty())
        r.mensagem = e.driverText().trimmed();
    if (dialeto == Dialeto::MySQL) {
        // MySQL keeps the server number as the code and takes the state from estadoMySQL.
        r.codigo = r.codigoNativo;
        r.status = estadoMySQL(r.codigo);
        if (r.codigo == kMySQLLoginRecusado)
            r.tipo = ErroBanco::Tipo::LoginRecusado;
        else if (r.codigo == kMySQLBancoDesconhecido)
            r.tipo = ErroBanco::Tipo::BancoInexistente;
        else
            r.tipo = ErroBanco::Tipo::Outro;
    } else {
        // The SQL Server tests run on the full text, driver and database parts together. The login
        // test runs first, so a message that matches both tests counts as a refused login.
        const QString tudo = e.text();
        if (loginRecusadoSqlServer(r.codigoNativo, tudo)) {
            r.tipo = ErroBanco::Tipo::LoginRecusado;
            r.codigo = kHResultLoginRecusado;
        } else if (bancoInacessivelSqlServer(r.codigoNativo, tudo)) {
            r.tipo = ErroBanco::Tipo::BancoInexistente;
            r.codigo = kHResultBancoInacessivel;
        } else {
            r.tipo = ErroBanco::Tipo::Outro;
            // A native number N stays N; when there is none, the code becomes 0x80004005, the same
            // as an inaccessible database but with tipo Outro.
            r.codigo = r.codigoNativo != 0 ? r.codigoNativo : kHResultBancoInacessivel;
        }
        // For SQL Server the status is the code text itself, in hex for the two result codes.
        r.status = r.textoCodigo();
    }
    // Every valid error ends up with a non-empty message.
    if (r.mensagem.isEmpty())
        r.mensagem = QStringLiteral("Erro desconhecido do banco de dados.");
    return r;
}

Dialeto dialetoDaConexao(const QSqlDatabase &db)
{
    // Any driver other than QODBC, an unknown one included, is taken as MySQL.
    return db.driverName() == QLatin1String("QODBC") ? Dialeto::SQLServer : Dialeto::MySQL;
}

int tempoLeituraEscritaBanco()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("KELVO_DB_TIMEOUT", &ok);
    // An unset, non-numeric, zero or negative value falls back to TempoLeituraEscritaBanco (300).
    return ok && s > 0 ? s : TempoLeituraEscritaBanco;
}

ParametrosConexao parametrosDaConfiguracao(const ConfigBanco &c)
{
    ParametrosConexao p;
    p.dialeto = c.dialeto;
    p.host = c.host;
    p.porta = c.porta;
    p.database = c.database;
    p.usuario = c.usuarioConexao();
    p.senha = c.senhaConexao();
    return p;
}

bool abreConexao(const QString &nomeConexao, const ParametrosConexao &p, ErroBanco *erro)
{
    const QString driver =
        p.dialeto == Dialeto::SQLServer ? QStringLiteral("QODBC") : QStringLiteral("QMYSQL");
    // An existing connection is closed first. If its driver differs, the local handle is released
    // before removeDatabase, as Qt warns when a handle to a removed connection is still alive, and
    // addDatabase below then creates it anew.
    if (QSqlDatabase::contains(nomeConexao)) {
        QSqlDatabase atual = QSqlDatabase::database(nomeConexao, false);
        atual.close();
        if (atual.driverName() != driver) {
            atual = QSqlDatabase();
            QSqlDatabase::removeDatabase(nomeConexao);
        }
    }
    // A connection with the same driver is reused, otherwise one is added; a driver plugin that is
    // not available gives an invalid QSqlDatabase.
    QSqlDatabase db = QSqlDatabase::contains(nomeConexao) ? QSqlDatabase::database(nomeConexao, false)
                                                          : QSqlDatabase::addDatabase(driver, nomeConexao);
    if (!db.isValid()) {
        if (erro) {
            *erro = ErroBanco();
            erro->tipo = ErroBanco::Tipo::Outro;
            erro->mensagem = QStringLiteral("O driver de banco de dados %1 não está instalado.").arg(driver);
            erro->status = erro->mensagem;
        }
        return false;
    }
    // A zero or negative connect time-out falls back to 10 seconds in both dialects.
    const int limite = p.tempoLimiteSegundos > 0 ? p.tempoLimiteSegundos : 10;
    if (p.dialeto == Dialeto::MySQL) {
        db.setHostName(hostParaTcp(p.host));
        // A port of 0 or below becomes 3306.
        db.setPort(p.porta > 0 ? p.porta : 3306);
        db.setDatabaseName(p.database);
        db.setUserName(p.usuario);
        db.setPassword(p.senha);
        // The Qt driver always asks for multiple statements per call (scripts
        // separated by ";").  CLIENT_FOUND_ROWS: an update reports the rows it
        // matched, so a row saved with the same values is not mistaken for a
        // row that vanished.
        // MYSQL_OPT_RECONNECT: the program stays open for days; a session the
        // server dropped (wait_timeout) is opened again by the next statement.
        // MYSQL_OPT_READ/WRITE_TIMEOUT: a frozen server ends a statement with an error.
        QString opcoes =
            QStringLiteral("CLIENT_FOUND_ROWS;MYSQL_OPT_RECONNECT=1;MYSQL_OPT_CONNECT_TIMEOUT=%1")
                .arg(limite);
        // Read and write time-outs are added only when positive; with 0, statements have none.
        if (p.tempoLeituraEscritaSegundos > 0)
            opcoes += QStringLiteral(";MYSQL_OPT_READ_TIMEOUT=%1;MYSQL_OPT_WRITE_TIMEOUT=%1")
                          .arg(p.tempoLeituraEscritaSegundos);
        db.setConnectOptions(opcoes);
    } else {
        // For SQL Server the whole connection lives in the ODBC string. database holds the ADO
        // string, or when it is empty a bare "Data Source=" plus the host is built. The account
        // goes inside that string, so the separate user name and password are cleared.
        db.setDatabaseName(conexaoOdbcDeAdo(
            p.database.isEmpty() ? QStringLiteral("Data Source=") + p.host : p.database, p.usuario, p.senha));
        db.setUserName(QString());
        db.setPassword(QString());
        db.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(limite));
    }
    if (!db.open()) {
        if (erro)
            *erro = erroBanco(db.lastError(), p.dialeto);
        return false;
    }
    // Every statement commits on its own, read committed.
    QSqlQuery q(db);
    // Either form sets the level for the rest of the session.
    q.exec(p.dialeto == Dialeto::MySQL
               ? QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED")
               : QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
    // On success, any error the caller passed in is cleared.
    if (erro)
        *erro = ErroBanco();
    return true;
}

QString hostParaTcp(const QString &host)
{
    const QString h = host.trimmed();
    if (h.isEmpty() || h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        h == QLatin1String(".") || h.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("127.0.0.1");
    return h;
}

QString NomeBancoDaConexao(const QString &conexaoAdo)
{
    const int pos = conexaoAdo.indexOf(kCatalogo, 0, Qt::CaseInsensitive);
    if (pos < 0)
        return QString();
    // Skips the key and one more character, so "Initial Catalog=db1;Data Source=h" gives "db1".
    const int inicio = pos + kCatalogo.size() + 1;
    // A string that ends right after the key has no value; this check keeps the start within the
    // string.
    if (inicio > conexaoAdo.size())
        return QString();
    const int fim = conexaoAdo.indexOf(QLatin1Char(';'), inicio);
    return conexaoAdo.mid(inicio, fim < 0 ? -1 : fim - inicio).trimmed();
}

QString ConexaoSemCatalogo(const QString &conexaoAdo)
{
    const int pos = conexaoAdo.indexOf(kCatalogo, 0, Qt::CaseInsensitive);
    if (pos < 0)
        return conexaoAdo;
    // The ';' after the catalog goes with it: "A=1;Initial Catalog=x;B=2" gives "A=1;B=2", and
    // with no later ';' the whole tail is cut.
    const int fim = conexaoAdo.indexOf(QLatin1Char(';'), pos);
    return conexaoAdo.left(pos) + (fim < 0 ? QString() : conexaoAdo.mid(fim + 1));
}

QString montaConexaoAdo(const QString &banco, const QString &host)
{
    // leConexaoAdo reads this string back; its trailing adLockOptimistic has no "=" and is skipped
    // there.
    return QStringLiteral("Provider=SQLNCLI.1;Persist Security Info=True;Initial Catalog=") + banco +
           QStringLiteral(";Data Source=") + host + QStringLiteral(";adLockOptimistic");
}

DadosConexaoAdo leConexaoAdo(const QString &conexaoAdo)
{
    DadosConexaoAdo d;
    // Keys are lower-cased with inner spaces collapsed, so "INITIAL  CATALOG" matches. Parts
    // without "=" are skipped, and a repeated key overwrites the earlier value.
    for (const QString &parte : conexaoAdo.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int igual = parte.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        const QString chave = parte.left(igual).trimmed().toLower().simplified();
        QString valor = parte.mid(igual + 1).trimmed();
        // One pair of matching double or single quotes around a value is removed.
        if (valor.size() >= 2 && ((valor.front() == QLatin1Char('"') && valor.back() == QLatin1Char('"')) ||
                                  (valor.front() == QLatin1Char('\'') && valor.back() == QLatin1Char('\''))))
            valor = valor.mid(1, valor.size() - 2);
        // For example, "tcp:srv\inst,1500" gives porta 1500, instancia "inst" and servidor "srv".
        // A port that is not a positive number leaves 1433 in place.
        if (chave == QLatin1String("data source") || chave == QLatin1String("server") ||
            chave == QLatin1String("address") || chave == QLatin1String("addr")) {
            QString s = valor;
            if (s.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
                s = s.mid(4);
            const int virgula = s.indexOf(QLatin1Char(','));
            if (virgula >= 0) {
                bool ok = false;
                const int porta = s.mid(virgula + 1).trimmed().toInt(&ok);
                if (ok && porta > 0)
                    d.porta = porta;
                s = s.left(virgula);
            }
            const int barra = s.indexOf(QLatin1Char('\\'));
            if (barra >= 0) {
                d.instancia = s.mid(barra + 1).trimmed();
                s = s.left(barra);
            }
            d.servidor = s.trimmed();
        } else if (chave == QLatin1String("initial catalog") || chave == QLatin1String("database")) {
            d.banco = valor;
        } else if (chave == QLatin1String("user id") || chave == QLatin1String("uid") ||
                   chave == QLatin1String("user")) {
            d.usuario = valor;
        } else if (chave == QLatin1String("password") || chave == QLatin1String("pwd")) {
            d.senha = valor;
        }
    }
    return d;
}

QString driverFreeTds()
{
    // A non-empty KELVO_TDSODBC is used as given; otherwise the first library in the list that
    // exists wins.
    const QString env = qEnvironmentVariable("KELVO_TDSODBC");
    if (!env.isEmpty())
        return env;
    static const char *const caminhos[] = {
        "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so",
        "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
        "/usr/lib/i386-linux-gnu/odbc/libtdsodbc.so",
        "/usr/lib/odbc/libtdsodbc.so",
        "/usr/local/lib/libtdsodbc.so",
        "/usr/lib64/libtdsodbc.so",
    };
    for (const char *c : caminhos)
        if (QFileInfo::exists(QString::fromLatin1(c)))
            return QString::fromLatin1(c);
    // With no library found, the bare name is left for the ODBC driver manager to resolve.
    return QStringLiteral("FreeTDS");
}

QString conexaoOdbcDeAdo(const QString &conexaoAdo, const QString &usuario, const QString &senha,
                         const QString &driver)
{
    const DadosConexaoAdo d = leConexaoAdo(conexaoAdo);
    const QString servidor = hostParaTcp(d.servidor);
    QStringList partes;
    partes << QStringLiteral("DRIVER={%1}").arg(driver);
    // With a named instance no PORT is written; without one, the port is always written, 1433 by
    // default.
    if (d.instancia.isEmpty()) {
        partes << QStringLiteral("SERVER=") + chaveOdbc(servidor);
        partes << QStringLiteral("PORT=") + QString::number(d.porta);
    } else {
        partes << QStringLiteral("SERVER=") + chaveOdbc(servidor + QLatin1Char('\\') + d.instancia);
    }
    if (!d.banco.isEmpty())
        partes << QStringLiteral("DATABASE=") + chaveOdbc(d.banco);
    // The given account is taken as a pair: a non-empty usuario brings senha along, even an empty
    // one, while an empty usuario takes both from the string.
    const QString u = usuario.isEmpty() ? d.usuario : usuario;
    const QString s = usuario.isEmpty() ? d.senha : senha;
    if (!u.isEmpty())
        partes << QStringLiteral("UID=") + chaveOdbc(u);
    if (!s.isEmpty())
        partes << QStringLiteral("PWD=") + chaveOdbc(s);
    // Every string ends with the fixed TDS version and a UTF-8 client charset.
    partes << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
    return partes.join(QLatin1Char(';'));
}

} // namespace kelvo
