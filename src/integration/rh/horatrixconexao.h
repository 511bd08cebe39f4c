#pragma once
// The two connections to the Horatrix RH databases on the server of the main
// connection: the main database "horatrixport" (ConexaoHoratrix) and one
// company database "emp" + three-digit code (ConexaoEmpHoratrix).  Both take
// the host, port, account and dialect of ConexaoBD before each connect and are
// opened on demand; they stay open until pointed elsewhere.

#include "data/conexao.h"

#include <QSqlDatabase>
#include <QString>

namespace kelvo {

inline const QString &nomeBancoHoratrix()
{
    static const QString n = QStringLiteral("horatrixport");
    return n;
}

// "001" for 1, "025" for 25, "1234" for 1234: at least three digits.
QString codigoEmpresaHoratrix(int codigoempresa);
// "emp" + the three-digit company code.
QString bancoEmpresaHoratrix(int codigoempresa);

// Parameters of an HR connection: the main connection's with the database
// replaced (MySQL: the name; SQL Server: the SQLOLEDB string of that catalog).
ParametrosConexao parametrosHoratrix(const ParametrosConexao &principal, const QString &banco);
// The SQL Server (ADO) string of an HR database on `host`.
QString conexaoAdoHoratrix(const QString &banco, const QString &host);

class ConexoesHoratrix
{
public:
    static QString nomeConexaoHoratrix() { return QStringLiteral("ConexaoHoratrix"); }
    static QString nomeConexaoEmpHoratrix() { return QStringLiteral("ConexaoEmpHoratrix"); }

    // "horatrixport" on the main connection's server (kept open once open).
    static bool abreHoratrix(ErroBanco *erro = nullptr);
    // Closes the company connection, points it at "emp" + code and opens it.
    static bool abreEmpresa(int codigoempresa, ErroBanco *erro = nullptr);
    static QSqlDatabase horatrix();
    static QSqlDatabase empresa();
    static QString bancoEmpresaAtual();
    static void fechaEmpresa();
    static void fechaTudo();
};

// Whether the server holds the HR main database (the existence query of the
// dialect, on the main connection).  `aspas` encloses the name in double
// quotation marks in the MySQL form, as the AFD analysis asks it.
bool existeBancoHoratrix(bool aspas = false, ErroBanco *erro = nullptr);

// The company-list statement: "select * from controleempresa" on MySQL, the
// empresa register read under the same column names on SQL Server.
QString sqlListaEmpresasHoratrix(Dialeto d);

// The document of a company compared as the REP and the HR product write it:
// digits and letters (alphanumeric CNPJ) in upper case, punctuation dropped,
// "0" added in front until it has `largura` characters (never cut).
QString DocumentoComZeros(const QString &texto, int largura);

} // namespace kelvo
