#pragma once
// The search of the registers, without its window: what a caller asks for (up
// to six titled columns of one table, optionally one joined table), the
// statement text built for one re-query in either dialect, and the row limit
// rule of the limit box.  The typed filter text is never part of the statement:
// it is bound as a parameter, with LIKE's own wildcards escaped, so a quote,
// a backslash or a "%" neither breaks nor widens the search.
//
// The window (TfPesquisa, AbrirPesquisa) lives in src/registers/tfpesquisa.h;
// the search definitions every caller uses are below.

#include "data/sistema.h"

#include <QString>
#include <QStringList>
#include <QVariantHash>

namespace kelvo {

// The nineteen arguments of AbrirPesquisa, named.
struct ConsultaPesquisa
{
    QStringList titulos; // 1..6; the first always, the rest when not empty
    QStringList colunas; // 1..6; columns past the titled ones are returned but not shown
    QString tabela;      // main table
    QString titulo;      // the window's title label
    QString tabelaJuncao;
    QString colunaJuncao;
    QString condicao; // optional SQL condition (program text, never typed text)
    QString limite;   // row limit until the limit box holds a positive number
    QString textoInicial;

    // The titles and columns in use (empty ones dropped, at most six).
    QStringList titulosUsados() const;
    QStringList colunasUsadas() const;
};

// The statement of one re-query and its bound values.
struct SqlPesquisa
{
    QString texto;
    QVariantHash parametros; // names without the colon
};

// The limit in force after a change of the limit box: a number above 0 becomes
// the limit; a text that is no number gives no limit (empty); 0 keeps `atual`.
QString limiteEmVigor(const QString &caixa, const QString &atual);

// The filter text as searched: quotes (single and double) removed.
QString textoDoFiltro(const QString &digitado);
// `texto` inside a LIKE pattern that uses "!" as its escape character.
QString escapaLike(const QString &texto);

// Builds the two lines of the search statement:
//   "SELECT distinct " + TOP n (SQL Server) + columns + " FROM " + table
//   [+ " left JOIN " ...] + " WHERE (" + one LIKE term per titled column of the
//   main table, joined by " OR " + ")" [+ " and " + condition]
//   "order by " + sort column [+ " limit n" (MySQL)]
// `ordem` is the index of the sort column among the titled columns.
SqlPesquisa montaSqlPesquisa(const ConsultaPesquisa &c, Dialeto dialeto, const QString &filtro,
                             const QString &limite, int ordem);

// The searches the program makes (limit "200", no condition, no initial text).
// Key position in the returned values: noted beside each.
ConsultaPesquisa pesquisaEmpresas();                     // key in value 4
ConsultaPesquisa pesquisaColaboradores(bool comEmpresa); // key in value 5 (with company) or 4
ConsultaPesquisa pesquisaDepartamentos();                // key in value 3 (and 2)
ConsultaPesquisa pesquisaReps();                         // key in value 2
ConsultaPesquisa pesquisaUsuarios();                     // key (login) in value 0

} // namespace kelvo
