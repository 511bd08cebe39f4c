#pragma once
// Horatrix RH databases on the test server, made from the HR schema scripts of
// tools/horatrix (the same the demonstration uses), with companies, employees
// and schedules that exercise the integration.  Dropped when the object goes.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kelvo::teste {

// Runs a script of statements separated by ";" (or by the delimiter a
// "DELIMITER" line sets) on a connection.  False with *erro on the first failure.
bool executaScriptSql(QSqlDatabase db, const QString &arquivo, QString *erro);

// The CNPJ of the local company the fixture matches by 14 digits.
inline QString cnpjHoratrix1()
{
    return QStringLiteral("11222333000181");
}

// Valid PIS numbers of the fixture's people (11 digits).
namespace pis {
inline QString ana()
{
    return QStringLiteral("12345678900");
} // stored "123.45678.90-0", active
inline QString bruno()
{
    return QStringLiteral("10000000016");
} // active, plain
inline QString carla()
{
    return QStringLiteral("12000000020");
} // dismissed
inline QString daniel()
{
    return QStringLiteral("13000000037");
} // inactive (ativo 1)
inline QString eduarda()
{
    return QStringLiteral("14000000043");
} // two active registrations
inline QString fabio()
{
    return QStringLiteral("15000000050");
} // name of 70 characters, code of 8
inline QString gabriela()
{
    return QStringLiteral("16000000066");
} // company 2
inline QString desconhecido()
{
    return QStringLiteral("17000000072");
} // in no HR database
} // namespace pis

// One AFD line of a punch: NSR, "3", ddmmyyyy, hhmm, PIS (12).
QString ponto(int nsr, const QDateTime &quando, const QString &pis12);

// An AFD file of the fixture's company: header, the given records and a
// trailer counting them (or reporting `tipo3Informado` punches when set).
struct Afd
{
    QString cnpj = cnpjHoratrix1();
    QString cei = QStringLiteral("000000000000");
    QString serie = QStringLiteral("00004000000000101");
    QStringList registros;
    bool cabecalho = true;
    bool trailer = true;
    int tipo3Informado = -1; // -1: the true count

    QByteArray bytes() const;
};

// Writes `bytes` to the file `nome` and gives back its name.
QString grava(const QString &nome, const QByteArray &bytes);

class HoratrixTeste
{
public:
    HoratrixTeste();
    ~HoratrixTeste();
    // horatrixport with three companies (1: the 14-digit CNPJ above; 2: a
    // punctuated CNPJ, database emp002; 7: no database), emp001 and emp002.
    bool cria(QString *erro);
    // Only the schema of horatrixport and emp001 (no rows).
    bool criaVazio(QString *erro);
    QSqlDatabase principal();
    QSqlDatabase empresa(int codigo);
    void remove();

private:
    QSqlDatabase abre(const QString &nome, const QString &banco);
    QStringList m_conexoes;
};

} // namespace kelvo::teste
