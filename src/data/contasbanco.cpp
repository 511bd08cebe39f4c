/*
 * Builds and runs the statements that create a database-server account, grant its rights and
 * change its password, for either SQL Server or MySQL. Each runner first checks the login with
 * loginDeContaValido. It then gets a statement list from a comandos* function, using the dialect
 * of dmDados() at call time, and sends each statement through roda on the main connection. The
 * login and password are written into the text, so colchetes, literalMySQL and literalSqlServer
 * escape them for the identifier or literal they go into. Only AlteraSenhaBanco reports a failure,
 * and only from its first statement.
 */
#include "data/contasbanco.h"

#include "data/dmdados.h"

#include <QSqlQuery>

namespace kelvo {

namespace {
// Runs one statement as text: nothing in it is read as a parameter.
bool roda(const QString &sql, ErroBanco *erro = nullptr)
{
    QSqlDatabase db = dmDados().ConexaoBD();
    QSqlQuery q(db);
    // exec runs only when the connection is open. A closed connection therefore fails without
    // reaching the server, and erro is then set to semConexao instead of being built from the
    // query's error.
    const bool ok = db.isOpen() && q.exec(sql);
    if (erro) {
        if (ok)
            *erro = ErroBanco();
        else if (!db.isOpen())
            *erro = ErroBanco::semConexao();
        else
            *erro = erroBanco(q.lastError(), dialetoDaConexao(db));
    }
    return ok;
}

// Wraps a name as a bracketed SQL Server identifier and doubles any ']' so the name cannot close
// the brackets early: a]b becomes [a]]b].
QString colchetes(const QString &nome)
{
    QString n = nome;
    n.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}
} // namespace

bool loginDeContaValido(const QString &login)
{
    if (login.isEmpty())
        return false;
    // Each UTF-16 unit is tested against ASCII ranges, so an accented letter, a space or any other
    // non-ASCII character rejects the login.
    for (const QChar c : login) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                        u == '_' || u == '.' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

QString mensagemLoginInvalido()
{
    return QStringLiteral(
        "O login deve ter apenas letras sem acento, números, \"_\", \".\" ou \"-\", sem espaços.");
}

QString literalMySQL(const QString &texto, QChar aspas)
{
    QString r = texto;
    // The backslash is doubled before the quote, so the backslashes added here are not touched by
    // the quote step: with the default quote, a\'b becomes a\\''b.
    r.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    r.replace(aspas, QString(aspas) + aspas);
    return r;
}

QString literalSqlServer(const QString &texto)
{
    QString r = texto;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return r;
}

QStringList comandosCriaUsuarioBanco(Dialeto d, const QString &login, const QString &senha,
                                     const QString &nomeBanco)
{
    // SQL Server needs a server login, with its password and default database, and then a database
    // user mapped to that login. The login is bracketed and the password is escaped for a
    // single-quoted literal.
    if (d == Dialeto::SQLServer)
        return {QStringLiteral("CREATE LOGIN ") + colchetes(login) + QStringLiteral(" WITH PASSWORD = '") +
                    literalSqlServer(senha) + QStringLiteral("',DEFAULT_DATABASE = ") + colchetes(nomeBanco),
                QStringLiteral("CREATE user ") + colchetes(login) + QStringLiteral(" for login ") +
                    colchetes(login)};
    // MySQL gets two accounts for the same login, one for any host ('%') and one for localhost,
    // each granted SELECT only on nomeBanco. The login and database name are written as given.
    const QString s = literalMySQL(senha);
    return {QStringLiteral("CREATE USER '") + login + QStringLiteral("'@'%' IDENTIFIED by '") + s +
                QStringLiteral("';"),
            QStringLiteral("CREATE USER '") + login + QStringLiteral("'@'localhost' IDENTIFIED by '") + s +
                QStringLiteral("';"),
            QStringLiteral("grant SELECT ON ") + nomeBanco + QStringLiteral(".* TO '") + login +
                QStringLiteral("'@'%';"),
            QStringLiteral("grant SELECT ON ") + nomeBanco + QStringLiteral(".* TO '") + login +
                QStringLiteral("'@'localhost';")};
}

QStringList comandosConcedePermissoes(Dialeto d, const QString &banco, const QString &login)
{
    // The same rights list serves both dialects; only the target clause after it differs.
    const QString direitos = QStringLiteral("GRANT execute, select ") + QStringLiteral(", insert ") +
                             QStringLiteral(", update ") + QStringLiteral(", delete ");
    if (d == Dialeto::SQLServer)
        return {direitos + QStringLiteral(" to ") + colchetes(login)};
    QStringList r;
    // Only a login spelled exactly ADMINISTRADOR (case-sensitive) gets all privileges on every
    // database with grant option. Any other login gets them only on banco.
    if (login == QLatin1String("ADMINISTRADOR")) {
        r << QStringLiteral("GRANT ALL PRIVILEGES on *.* to '") + login +
                 QStringLiteral("'@'%' WITH GRANT OPTION;")
          << QStringLiteral("GRANT ALL PRIVILEGES on *.* to '") + login +
                 QStringLiteral("'@'localhost' WITH GRANT OPTION;");
    } else {
        r << QStringLiteral("GRANT ALL PRIVILEGES on ") + banco + QStringLiteral(".* to '") + login +
                 QStringLiteral("'@'%' WITH GRANT OPTION;")
          << QStringLiteral("GRANT ALL PRIVILEGES on ") + banco + QStringLiteral(".* to '") + login +
                 QStringLiteral("'@'localhost' WITH GRANT OPTION;");
    }
    // The rights list is then granted again for both hosts, with the login and host written in
    // double quotes.
    r << direitos + QStringLiteral(" on ") + banco + QStringLiteral(".* to \"") + login +
             QStringLiteral("\"@\"%\" with grant option;")
      << direitos + QStringLiteral(" on ") + banco + QStringLiteral(".* to \"") + login +
             QStringLiteral("\"@\"localhost\" with grant option;");
    return r;
}

QStringList comandosAlteraSenha(Dialeto d, const QString &login, const QString &senha)
{
    if (d == Dialeto::SQLServer)
        return {QStringLiteral("ALTER LOGIN ") + colchetes(login) + QStringLiteral(" WITH PASSWORD = '") +
                literalSqlServer(senha) + QLatin1Char('\'')};
    // Here the password goes into a double-quoted MySQL literal, so literalMySQL doubles '"'
    // instead of the single quote.
    const QString s = literalMySQL(senha, QLatin1Char('"'));
    return {QStringLiteral("set password for \"") + login + QStringLiteral("\"@\"%\" = password(\"") + s +
                QStringLiteral("\");"),
            QStringLiteral("set password for \"") + login + QStringLiteral("\"@\"localhost\" = password(\"") +
                s + QStringLiteral("\");")};
}

void CriaUsuarioBanco(const QString &login, const QString &senha)
{
    if (!loginDeContaValido(login))
        return;
    for (const QString &c :
         comandosCriaUsuarioBanco(dmDados().dialeto(), login, senha, dmDados().NomeBanco()))
        roda(c);
}

void ConcedePermissoes(const QString &banco, const QString &login)
{
    if (!loginDeContaValido(login))
        return;
    // conecta is called only when not connected. roda still checks isOpen, so if reconnecting
    // fails, no statement reaches the server.
    if (!dmDados().conectado())
        dmDados().conecta();
    for (const QString &c : comandosConcedePermissoes(dmDados().dialeto(), banco, login))
        roda(c);
}

bool AlteraSenhaBanco(const QString &login, const QString &senha, ErroBanco *erro)
{
    // An invalid login becomes a Tipo::Outro error whose message and status both carry
    // mensagemLoginInvalido, before any statement is built.
    if (!loginDeContaValido(login)) {
        if (erro) {
            *erro = ErroBanco();
            erro->tipo = ErroBanco::Tipo::Outro;
            erro->mensagem = mensagemLoginInvalido();
            erro->status = erro->mensagem;
        }
        return false;
    }
    const QStringList comandos = comandosAlteraSenha(dmDados().dialeto(), login, senha);
    // Only the first statement decides the result and fills erro: the single SQL Server statement,
    // or the MySQL '%' account. The later statements run without erro, so their failures do not
    // change what the first call left there.
    if (!roda(comandos.first(), erro))
        return false;
    for (int i = 1; i < comandos.size(); ++i)
        roda(comandos.at(i)); // the localhost account may not exist
    return true;
}

} // namespace kelvo
