#pragma once
// The five reports: their titles, columns, groups, totals and the queries that
// feed them (values always bound).  The punch listing is built from one ordered
// scan of the AFD lines: the same rows and the same " - hh:mm" text the
// database routine fclistapontos gives per person and day, without calling it
// once per row.

#include "reports/relatorio.h"

#include <QDate>

namespace kelvo::relatorios {

enum class TipoRelatorio
{
    Empresas,
    Departamentos,
    Colaboradores,
    Coletas,
    Pontos
};

enum class Situacao
{
    Coletadas,
    NaoColetadas,
    Ambas
};

struct Filtros
{
    QDate de;
    QDate ate;
    int idempresa = 0; // 0: every company
    int iddepto = 0;   // 0: every department
    QString pis;       // empty: every employee
    QString rep;       // REP code (codigocoletor); empty: every REP
    Situacao situacao = Situacao::Ambas;
};

QString tituloRelatorio(TipoRelatorio tipo);
// "companies", "departments", "employees", "collections", "punches".
bool tipoPorNome(const QString &nome, TipoRelatorio *tipo);
// The warning of an empty report ("Sem Dados Para O Relatório !!" ...); empty
// for the punch listing, which previews its headers and zero totals.
QString mensagemSemDados(TipoRelatorio tipo);
// Title of the box of that warning.
inline QString tituloAvisoRelatorio()
{
    return QStringLiteral("AVISO");
}

// Runs the report's query on the main connection and returns a builder ready
// to lay it out; nullptr with *erro (the database's text) on failure.
std::unique_ptr<ConstrutorRelatorio> preparaRelatorio(TipoRelatorio tipo, const Filtros &filtros,
                                                      QString *erro, QObject *parent = nullptr);

// One row of the punch listing.
struct LinhaPontos
{
    QString dia; // dd/mm/yyyy
    QString pis;
    QString nome;
    QString pontos; // " - hh:mm" per distinct time
};
// The punch listing's rows (the same source the report uses).
QList<LinhaPontos> linhasPontos(const Filtros &filtros, QString *erro);

} // namespace kelvo::relatorios
