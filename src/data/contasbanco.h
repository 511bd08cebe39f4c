#pragma once
// The database-server accounts of the application users: creating an
// account with its password, giving it its rights, changing its password, in
// both dialects.  Account statements cannot take parameters, so the login and
// the password are written into them: the login must be a plain identifier
// (checked before any statement runs) and the password is escaped for the
// literal it goes into, so that any password creates a working account and
// runs nothing else.

#include "data/conexao.h"

#include <QString>
#include <QStringList>

namespace kelvo {

// Letters A-Z/a-z, digits, "_", "." and "-"; not empty.
bool loginDeContaValido(const QString &login);
// The message shown when it is not.
QString mensagemLoginInvalido();

// `texto` inside a single-quoted (or, with `aspas` = '"', double-quoted) MySQL
// literal: the quote doubled, the backslash doubled.
QString literalMySQL(const QString &texto, QChar aspas = QLatin1Char('\''));
// `texto` inside a single-quoted SQL Server literal: the quote doubled.
QString literalSqlServer(const QString &texto);

// The statements, as run (callers have checked the login).
QStringList comandosCriaUsuarioBanco(Dialeto d, const QString &login, const QString &senha,
                                     const QString &nomeBanco);
QStringList comandosConcedePermissoes(Dialeto d, const QString &banco, const QString &login);
QStringList comandosAlteraSenha(Dialeto d, const QString &login, const QString &senha);

// Runs each statement on the main connection; failures are ignored (the
// server may already have the account, or refuse a grant the user already has).
void CriaUsuarioBanco(const QString &login, const QString &senha);
// Re-opens the main connection first when it is closed.
void ConcedePermissoes(const QString &banco, const QString &login);
// Changes the password of the account for the host "%" (and, best effort, of
// the "localhost" account CriaUsuarioBanco also made, which would otherwise
// keep the old password).  False with *erro when the server refuses.
bool AlteraSenhaBanco(const QString &login, const QString &senha, ErroBanco *erro = nullptr);

} // namespace kelvo
