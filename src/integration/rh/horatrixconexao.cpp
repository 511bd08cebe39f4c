/*
 * Builds and opens the two Horatrix RH connections from the main connection's settings, and
 * answers the questions around them: whether the HR main database exists, which statement lists
 * its companies, and how a company code becomes a database name. parametrosHoratrix copies the
 * main parameters and swaps only the database part, so both connections share host, account and
 * dialect. The file-local abre refuses to connect while the main connection is down.
 */
#include "integration/rh/horatrixconexao.h"

#include "data/dmdados.h"
#include "data/sistema.h"
#include "data/textos.h"

#include <QSqlQuery>

namespace kelvo {

namespace {
// Name of the last company database abreEmpresa aimed at; it is set before the open, so it holds
// the name even when that open failed, and it stays empty until the first call.
QString g_bancoEmpresa;

bool abre(const QString &nomeConexao, const QString &banco, ErroBanco *erro)
{
    if (!existeDmDados() || !dmDados().conectado()) {
        if (erro)
            *erro = ErroBanco::semConexao();
        return false;
    }
    return abreConexao(nomeConexao, parametrosHoratrix(parametrosDaConfiguracao(), banco), erro);
}
} // namespace

QString codigoEmpresaHoratrix(int codigoempresa)
{
    // Zero-padded to a minimum width of three: 7 gives "007", while 1234 keeps all four digits.
    return QStringLiteral("%1").arg(codigoempresa, 3, 10, QLatin1Char('0'));
}

QString bancoEmpresaHoratrix(int codigoempresa)
{
    return QStringLiteral("emp") + codigoEmpresaHoratrix(codigoempresa);
}

QString conexaoAdoHoratrix(const QString &banco, const QString &host)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=") + banco +
           QStringLiteral(";Data Source=") + host + QStringLiteral(";adLockOptimistic");
}

ParametrosConexao parametrosHoratrix(const ParametrosConexao &principal, const QString &banco)
{
    ParametrosConexao p = principal;
    // Example: a stored string naming server "srv" and port 1500 gives host "srv,1500"; with
    // instance "i" it gives "srv\i" and the port is ignored; at 1433, the SQL Server default, just
    // "srv".
    if (p.dialeto == Dialeto::SQLServer) {
        // The host of the stored string (with its port or instance), or the
        // settings' host when the string names none.
        const DadosConexaoAdo d = leConexaoAdo(principal.database);
        QString host = principal.host;
        if (!d.servidor.isEmpty()) {
            host = d.servidor;
            if (!d.instancia.isEmpty())
                host += QLatin1Char('\\') + d.instancia;
            else if (d.porta != 1433)
                host += QLatin1Char(',') + QString::number(d.porta);
        }
        p.database = conexaoAdoHoratrix(banco, host);
    } else {
        p.database = banco;
    }
    return p;
}

bool ConexoesHoratrix::abreHoratrix(ErroBanco *erro)
{
    QSqlDatabase db = horatrix();
    // An open connection is reused as is, with erro cleared; only a missing or closed one is
    // rebuilt from the current settings.
    if (db.isValid() && db.isOpen()) {
        if (erro)
            *erro = ErroBanco();
        return true;
    }
    return abre(nomeConexaoHoratrix(), nomeBancoHoratrix(), erro);
}

bool ConexoesHoratrix::abreEmpresa(int codigoempresa, ErroBanco *erro)
{
    // Closing first makes every call reconnect, even for the same code.
    fechaEmpresa();
    g_bancoEmpresa = bancoEmpresaHoratrix(codigoempresa);
    return abre(nomeConexaoEmpHoratrix(), g_bancoEmpresa, erro);
}

QSqlDatabase ConexoesHoratrix::horatrix()
{
    // The contains check returns an invalid handle for a name never registered; false asks for the
    // handle without opening it, so a closed handle is returned closed.
    return QSqlDatabase::contains(nomeConexaoHoratrix())
               ? QSqlDatabase::database(nomeConexaoHoratrix(), false)
               : QSqlDatabase();
}

QSqlDatabase ConexoesHoratrix::empresa()
{
    return QSqlDatabase::contains(nomeConexaoEmpHoratrix())
               ? QSqlDatabase::database(nomeConexaoEmpHoratrix(), false)
               : QSqlDatabase();
}

QString ConexoesHoratrix::bancoEmpresaAtual()
{
    return g_bancoEmpresa;
}

void ConexoesHoratrix::fechaEmpresa()
{
    if (QSqlDatabase::contains(nomeConexaoEmpHoratrix()))
        empresa().close();
}

void ConexoesHoratrix::fechaTudo()
{
    fechaEmpresa();
    if (QSqlDatabase::contains(nomeConexaoHoratrix()))
        horatrix().close();
}

bool existeBancoHoratrix(bool aspas, ErroBanco *erro)
{
    if (!existeDmDados() || !dmDados().conectado()) {
        if (erro)
            *erro = ErroBanco::semConexao();
        return false;
    }
    QSqlDatabase db = dmDados().ConexaoBD();
    QString sql;
    // On SQL Server any database whose name begins with horatrixport answers yes; the two MySQL
    // forms ask for the exact name and differ only in the quote characters.
    if (dialetoDaConexao(db) == Dialeto::SQLServer)
        sql = QStringLiteral("select name from sys.databases where name like 'horatrixport%' ");
    else if (aspas)
        sql = QStringLiteral("show databases like \"horatrixport\"");
    else
        sql = QStringLiteral("show databases like 'horatrixport'");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        if (erro)
            *erro = erroBanco(q.lastError(), dialetoDaConexao(db));
        return false;
    }
    if (erro)
        *erro = ErroBanco();
    // Found means at least one row; erro is cleared even when the answer is no, so false with an
    // empty error is a plain absence.
    return q.next();
}

QString sqlListaEmpresasHoratrix(Dialeto d)
{
    if (d == Dialeto::SQLServer)
        return QStringLiteral("select cgc as documento, razao, codigo as codigoempresa, cei from empresa");
    return QStringLiteral("select * from controleempresa ");
}

QString DocumentoComZeros(const QString &texto, int largura)
{
    QString r = DocumentoNormalizado(texto);
    // Padding only: "12345" at width 8 becomes "00012345", while a result already wider than
    // largura comes back uncut.
    if (r.size() < largura)
        r.prepend(QString(largura - r.size(), QLatin1Char('0')));
    return r;
}

} // namespace kelvo
