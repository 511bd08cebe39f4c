/*
 * Builds the fixtures of the Horatrix integration tests: AFD punch files and MySQL databases on
 * the test server holding the HR schema and rows. Afd::bytes assembles a header, the records and a
 * trailer through the program's AFD helpers, and grava writes the result to disk. HoratrixTeste
 * keeps one named Qt connection per database and drops the fixture databases both when it is built
 * and when it is destroyed. It creates them in two steps: criaVazio loads the schema scripts, and
 * cria calls it and then adds companies, employees and schedules.
 */
#include "horatrixteste.h"

#include "device/common/afd.h"
#include "testsupport.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace kelvo::teste {

// Concatenates a 9-digit zero-padded NSR, the type "3", the time as ddMMyyyyHHmm and the PIS
// exactly as given. For example, NSR 1 at 2 Nov 2026 08:00 with "010000000016" gives "000000001"
// "3" "021120260800" "010000000016". The PIS is not padded, so callers prefix the 11-digit numbers
// with "0".
QString ponto(int nsr, const QDateTime &quando, const QString &pis12)
{
    return QStringLiteral("%1").arg(nsr, 9, 10, QLatin1Char('0')) + QLatin1Char('3') +
           quando.toString(QStringLiteral("ddMMyyyyHHmm")) + pis12;
}

QByteArray Afd::bytes() const
{
    // Employer fields are fixed except the CNPJ and CEI, which tests change to cause divergences.
    EmpregadorAFD e;
    e.tipo = QStringLiteral("1");
    e.cpfcnpj = cnpj;
    e.cei = cei;
    e.nome = QStringLiteral("Padaria Pão Dourado Ltda");
    ContadoresAFD c;
    for (const QString &l : registros) {
        // The type is the character at index 9, right after the 9-digit NSR. Lines shorter than
        // ten characters count as no type, and a record starting "0000000035" counts as type 5.
        const QChar t = l.size() > 9 ? l.at(9) : QChar();
        c.tipo2 += t == QLatin1Char('2');
        c.tipo3 += t == QLatin1Char('3');
        c.tipo4 += t == QLatin1Char('4');
        c.tipo5 += t == QLatin1Char('5');
    }
    QStringList linhas;
    // The header takes the first and last records; with none, value() yields empty strings. The
    // generation time is fixed so the bytes repeat from run to run.
    if (cabecalho)
        linhas << cabecalhoAFD(e, serie, registros.value(0), registros.value(registros.size() - 1),
                               QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    linhas << registros;
    // The override replaces only the type-3 count, and only after counting, so the trailer can
    // disagree with the records.
    if (tipo3Informado >= 0)
        c.tipo3 = tipo3Informado;
    if (trailer)
        linhas << trailerAFD(c);
    // Lines are joined with CRLF and one more CRLF follows the last. toLatin1 gives one byte per
    // character.
    return linhas.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

QString grava(const QString &nome, const QByteArray &bytes)
{
    // Opening with WriteOnly truncates a previous file of the same name; the result of open is not
    // checked.
    QFile f(nome);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return nome;
}

bool executaScriptSql(QSqlDatabase db, const QString &arquivo, QString *erro)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *erro = arquivo + QStringLiteral(": ") + f.errorString();
        return false;
    }
    QString delimitador = QStringLiteral(";");
    QString atual;
    // The file is read whole and split on '\n'. Trimmed lines drive the decisions, while the
    // untrimmed line is what goes into the statement.
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &bruta : linhas) {
        const QString l = bruta.trimmed();
        // Blank lines and "--" comments are skipped only between statements; inside a statement
        // they are kept.
        if (atual.isEmpty() && (l.isEmpty() || l.startsWith(QLatin1String("--"))))
            continue;
        // A DELIMITER line changes the terminator and is never sent to the server. "DELIMITER $$"
        // makes "$$" end statements until "DELIMITER ;" restores ";".
        if (l.startsWith(QLatin1String("DELIMITER "), Qt::CaseInsensitive)) {
            delimitador = l.mid(10).trimmed();
            continue;
        }
        atual += bruta + QLatin1Char('\n');
        // A statement ends on a line whose trimmed text ends with the current delimiter; the
        // delimiter is cut off before executing. erro is written without a null check, so callers
        // pass a real string.
        if (l.endsWith(delimitador)) {
            QString sql = atual.trimmed();
            sql.chop(delimitador.size());
            atual.clear();
            QSqlQuery q(db);
            // Stops at the first failing statement. erro gets the statement's first 80 characters
            // and the server's message.
            if (!q.exec(sql)) {
                *erro = sql.left(80) + QStringLiteral(": ") + q.lastError().text();
                return false;
            }
        }
    }
    return true;
}

HoratrixTeste::HoratrixTeste()
{
    // Dropping leftovers first lets criaVazio's plain "create database" succeed after an aborted
    // run.
    remove();
}

HoratrixTeste::~HoratrixTeste()
{
    // Databases are dropped while the connections still exist, then each recorded connection is
    // closed and unregistered.
    remove();
    for (const QString &c : m_conexoes) {
        QSqlDatabase::database(c, false).close();
        QSqlDatabase::removeDatabase(c);
    }
}

// Reuses the named connection or adds a QMYSQL one, recording each name once for the destructor.
// It closes before changing settings so the new host and database take effect. The result of open
// is not checked, so failures show up in later queries. An empty banco connects with no default
// database, which is how remove and criaVazio run create and drop.
QSqlDatabase HoratrixTeste::abre(const QString &nome, const QString &banco)
{
    const Servidor s = servidor();
    QSqlDatabase db = QSqlDatabase::contains(nome)
                          ? QSqlDatabase::database(nome, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), nome);
    if (!m_conexoes.contains(nome))
        m_conexoes << nome;
    db.close();
    db.setHostName(s.host);
    db.setPort(s.porta);
    db.setUserName(s.usuario);
    db.setPassword(s.senha);
    db.setDatabaseName(banco);
    db.open();
    return db;
}

QSqlDatabase HoratrixTeste::principal()
{
    return abre(QStringLiteral("hrteste_principal"), QStringLiteral("horatrixport"));
}

QSqlDatabase HoratrixTeste::empresa(int codigo)
{
    // Pads the code to at least three digits: 1 gives "emp001", 7 gives "emp007".
    const QString banco = QStringLiteral("emp%1").arg(codigo, 3, 10, QLatin1Char('0'));
    return abre(QStringLiteral("hrteste_") + banco, banco);
}

void HoratrixTeste::remove()
{
    // Without a valid server there is nothing to drop, and abre is never reached.
    if (!servidor().valido)
        return;
    QSqlDatabase srv = abre(QStringLiteral("hrteste_srv"), QString());
    QSqlQuery q(srv);
    // Each drop's result is ignored, so a missing database is not an error.
    for (const char *b : {"horatrixport", "emp001", "emp002", "emp007"})
        q.exec(QStringLiteral("drop database if exists %1").arg(QLatin1String(b)));
}

bool HoratrixTeste::criaVazio(QString *erro)
{
    QSqlDatabase srv = abre(QStringLiteral("hrteste_srv"), QString());
    QSqlQuery q(srv);
    // Creation fails if a database already exists; the constructor's remove is what clears them.
    for (const char *b : {"horatrixport", "emp001", "emp002"}) {
        if (!q.exec(QStringLiteral("create database %1").arg(QLatin1String(b)))) {
            *erro = q.lastError().text();
            return false;
        }
    }
    const QString pasta = QStringLiteral(KELVO_HORATRIX_SQL) + QLatin1Char('/');
    // Short-circuits at the first failing script. empresa.sql is loaded into both emp001 and
    // emp002.
    return executaScriptSql(principal(), pasta + QStringLiteral("principal.sql"), erro) &&
           executaScriptSql(empresa(1), pasta + QStringLiteral("empresa.sql"), erro) &&
           executaScriptSql(empresa(2), pasta + QStringLiteral("empresa.sql"), erro);
}

bool HoratrixTeste::cria(QString *erro)
{
    if (!criaVazio(erro))
        return false;
    // Company 7 is listed in controleempresa but gets no database. The empresa table is a copy of
    // controleempresa.
    const QStringList principalSql = {
        "insert into controleempresa (codigoempresa, documento, cei, razao) values "
        "(1, '11222333000181', '', 'Padaria Pão Dourado Ltda'), "
        "(2, '12.345.678/0001-95', '123456789012', 'Mercado Bom Preço Ltda'), "
        "(7, '98765432000110', '', 'Empresa sem banco')",
        "insert into empresa (codigo, cgc, razao, cei) select codigoempresa, documento, razao, cei from "
        "controleempresa",
    };
    // Ana's PIS punctuated; Eduarda with two registrations (day shift until
    // 2025, evening shift from 2025, both still active); Fábio with a name
    // and an iButton code longer than the program keeps.
    const QString nomeLongo = QStringLiteral("Fábio ") + QString(64, QLatin1Char('X'));
    const QStringList empresa1Sql = {
        "insert into arquivo (nom_user, des_docto, pis, memoria, cpf, ativo, demissao, dta_cadastro) values "
        "('Ana Paula Souza', '1000', '123.45678.90-0', '000101', '', 0, null, '2020-01-01'), "
        "('Bruno Henrique Lima', '1001', '10000000016', '000102', '', 0, null, '2020-01-01'), "
        "('Carla Ferreira', '1002', '12000000020', '000103', '', 0, '2024-06-30', '2020-01-01'), "
        "('Daniel Oliveira', '1003', '13000000037', '000104', '', 1, null, '2020-01-01'), "
        "('Eduarda Santos', '1004', '14000000043', '000105', '', 0, null, '2020-01-01'), "
        "('Eduarda Santos', '2004', '14000000043', '000205', '', 0, null, '2025-01-01'), "
        "('" +
            nomeLongo +
            "', '1005', '15000000050', '12345678', '', 0, null, '2020-01-01'), "
            "('Sem PIS', '1006', '0', '', '', 0, null, '2020-01-01')",
        "insert into horariotrab (des_docto, p1, p2, p3, p4) values "
        "('1004', '08:00', '12:00', '13:00', '17:00'), ('2004', '18:00', '22:00', '', '')",
    };
    const QStringList empresa2Sql = {
        "insert into arquivo (nom_user, des_docto, pis, memoria, cpf, ativo, demissao, dta_cadastro) values "
        "('Gabriela Almeida', '500', '160.00000.06-6', '', '', 0, null, '2021-03-01')",
    };
    // Runs each statement in order and stops at the first failure, putting 60 characters of it and
    // the server's message in erro.
    auto roda = [&](QSqlDatabase db, const QStringList &sqls) {
        for (const QString &s : sqls) {
            QSqlQuery q(db);
            if (!q.exec(s)) {
                *erro = s.left(60) + QStringLiteral(": ") + q.lastError().text();
                return false;
            }
        }
        return true;
    };
    // Requires criaVazio to have succeeded first, then fills the main database, emp001 and emp002
    // in that order.
    return roda(principal(), principalSql) && roda(empresa(1), empresa1Sql) && roda(empresa(2), empresa2Sql);
}

} // namespace kelvo::teste
