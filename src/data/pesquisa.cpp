/*
 * Builds the text and bound values of a register search, and holds the search definitions the
 * program opens. naoVazios trims the title and column lists. textoDoFiltro and escapaLike turn
 * typed text into a LIKE pattern that matches it literally. montaSqlPesquisa puts these together
 * with the table, join, condition, sort and the row limit of the chosen dialect. limiteEmVigor
 * decides which limit montaSqlPesquisa receives after the limit box changes.
 */
#include "data/pesquisa.h"

namespace kelvo {

namespace {
constexpr int kMaxColunas = 6;

QStringList naoVazios(const QStringList &l)
{
    QStringList r;
    // Only the first six entries are looked at, and dropping an empty one shifts the rest, so
    // titles {"A", "", "C"} become {"A", "C"}.
    for (int i = 0; i < l.size() && i < kMaxColunas; ++i) {
        // The first is always used; the others only when given.
        if (i == 0 || !l.at(i).trimmed().isEmpty())
            r << l.at(i).trimmed();
    }
    return r;
}
} // namespace

QStringList ConsultaPesquisa::titulosUsados() const
{
    return naoVazios(titulos);
}

QStringList ConsultaPesquisa::colunasUsadas() const
{
    return naoVazios(colunas);
}

QString limiteEmVigor(const QString &caixa, const QString &atual)
{
    bool ok = false;
    // Examples: " 50 " gives "50", "abc" gives an empty limit, and "0" or "-3" keep atual.
    const int n = caixa.trimmed().toInt(&ok);
    if (!ok)
        return QString();
    if (n > 0)
        return QString::number(n);
    return atual;
}

QString textoDoFiltro(const QString &digitado)
{
    QString t = digitado;
    t.remove(QLatin1Char('\''));
    t.remove(QLatin1Char('"'));
    return t;
}

QString escapaLike(const QString &texto)
{
    QString r;
    r.reserve(texto.size() + 8);
    // With "!" as the escape, "50%_a" becomes "50!%!_a", and a "!" typed by the user is doubled.
    for (const QChar c : texto) {
        // "[" is a wildcard on SQL Server; escaping it is harmless on MySQL.
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            r += QLatin1Char('!');
        r += c;
    }
    return r;
}

SqlPesquisa montaSqlPesquisa(const ConsultaPesquisa &c, Dialeto dialeto, const QString &filtro,
                             const QString &limite, int ordem)
{
    const QString tabela = c.tabela.toLower();
    const QStringList titulos = c.titulosUsados();
    const QStringList colunas = c.colunasUsadas();
    // The join is used only when both its table and its column are given.
    const bool comJuncao = !c.tabelaJuncao.trimmed().isEmpty() && !c.colunaJuncao.trimmed().isEmpty();
    const bool sqlServer = dialeto == Dialeto::SQLServer;

    QString top;
    if (sqlServer && !limite.isEmpty())
        top = QStringLiteral(" TOP ") + limite;

    QStringList selecionadas;
    for (const QString &col : colunas) {
        // The ON clause compares this column in both tables, so it is qualified with the main
        // table to keep the select list unambiguous.
        if (comJuncao && col.compare(c.colunaJuncao.trimmed(), Qt::CaseInsensitive) == 0)
            selecionadas << tabela + QLatin1Char('.') + col;
        else
            selecionadas << col;
    }

    SqlPesquisa r;
    // Every searched column gets the same pattern, each under its own parameter name; for example,
    // filter "jo" becomes "%jo%".
    const QString padrao = QLatin1Char('%') + escapaLike(textoDoFiltro(filtro)) + QLatin1Char('%');
    QStringList termos;
    // Only columns that also have a title are searched, so trailing key columns are returned but
    // never matched.
    for (int i = 0; i < titulos.size() && i < colunas.size(); ++i) {
        const QString &col = colunas.at(i);
        if (col.contains(QLatin1Char('.')))
            continue; // a column of the joined table is shown, never searched
        // Names follow the column position, so a skipped joined column leaves a gap:
        // pesquisaColaboradores(true) binds pfiltro1 to pfiltro4 and has no pfiltro5.
        const QString p = QStringLiteral("pfiltro%1").arg(i + 1);
        termos << tabela + QLatin1Char('.') + col + QStringLiteral(" LIKE :") + p +
                      QStringLiteral(" ESCAPE '!'");
        r.parametros.insert(p, padrao);
    }

    QString linha1 = QStringLiteral("SELECT distinct ") + top + QLatin1Char(' ') +
                     selecionadas.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + tabela;
    if (comJuncao) {
        const QString j = c.tabelaJuncao.trimmed().toLower();
        const QString jc = c.colunaJuncao.trimmed();
        linha1 += QStringLiteral(" left JOIN ") + j + QStringLiteral(" ON ") + j + QLatin1Char('.') + jc +
                  QStringLiteral(" = ") + tabela + QLatin1Char('.') + jc;
    }
    linha1 += QStringLiteral(" WHERE (") + termos.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    if (!c.condicao.trimmed().isEmpty())
        linha1 += QStringLiteral(" and ") + c.condicao;

    // An ordem outside the titled columns falls back to the first column.
    const int o = (ordem >= 0 && ordem < titulos.size() && ordem < colunas.size()) ? ordem : 0;
    QString linha2 = QStringLiteral("order by ") + colunas.value(o) + QLatin1Char(' ');
    if (!sqlServer && !limite.isEmpty())
        linha2 += QStringLiteral(" limit ") + limite;
    // Example: pesquisaUsuarios on MySQL with limit "200" and ordem 1 gives "SELECT distinct
    // login,nomeusuario FROM tbusuario WHERE (tbusuario.login LIKE :pfiltro1 ESCAPE '!' OR
    // tbusuario.nomeusuario LIKE :pfiltro2 ESCAPE '!')", a newline, then "order by nomeusuario
    // limit 200".
    r.texto = linha1 + QLatin1Char('\n') + linha2;
    return r;
}

ConsultaPesquisa pesquisaEmpresas()
{
    ConsultaPesquisa c;
    c.titulo = QStringLiteral("Pesquisa de Empresas");
    c.titulos = {QStringLiteral("Razão Social"), QStringLiteral("CPF/CNPJ"), QStringLiteral("Tipo de Pessoa"),
                 QStringLiteral("Local de trabalho")};
    // idempresa is a fifth column without a title: it is returned for the caller but not shown or
    // searched.
    c.colunas = {QStringLiteral("razaosocial"), QStringLiteral("cpfcnpj"), QStringLiteral("tipopessoafj"),
                 QStringLiteral("localtrabalho"), QStringLiteral("idempresa")};
    c.tabela = QStringLiteral("tbempresa");
    c.limite = QStringLiteral("200");
    return c;
}

ConsultaPesquisa pesquisaColaboradores(bool comEmpresa)
{
    ConsultaPesquisa c;
    c.titulo = QStringLiteral("Pesquisa de Colaboradores");
    c.titulos = {QStringLiteral("Matrícula"), QStringLiteral("Código"), QStringLiteral("Nome"),
                 QStringLiteral("PIS")};
    c.colunas = {QStringLiteral("matricula"), QStringLiteral("codigo"), QStringLiteral("nome"),
                 QStringLiteral("pis")};
    if (comEmpresa) {
        c.titulos << QStringLiteral("Empresa");
        // Because it is qualified with its table, this column is shown but skipped by the search
        // terms; the join on idempresa supplies it.
        c.colunas << QStringLiteral("tbempresa.razaosocial");
        c.tabelaJuncao = QStringLiteral("tbempresa");
        c.colunaJuncao = QStringLiteral("idempresa");
    }
    // The key is added last, after the optional company column, so its position depends on
    // comEmpresa.
    c.colunas << QStringLiteral("idcolaborador");
    c.tabela = QStringLiteral("tbcolaborador");
    c.limite = QStringLiteral("200");
    return c;
}

ConsultaPesquisa pesquisaDepartamentos()
{
    ConsultaPesquisa c;
    c.titulo = QStringLiteral("Pesquisa de Departamentos");
    c.titulos = {QStringLiteral("Nome do departamento")};
    // Only the department name is titled; the other three columns are returned but not shown or
    // searched.
    c.colunas = {QStringLiteral("nomedepto"), QStringLiteral("codigoexporta"), QStringLiteral("iddepto"),
                 QStringLiteral("iddepto")};
    c.tabela = QStringLiteral("tbdepto");
    c.limite = QStringLiteral("200");
    return c;
}

ConsultaPesquisa pesquisaReps()
{
    ConsultaPesquisa c;
    c.titulo = QStringLiteral("Pesquisar REP");
    c.titulos = {QStringLiteral("Código"), QStringLiteral("Descrição")};
    // idcoletor has no title, so it is returned but not searched.
    c.colunas = {QStringLiteral("codigocoletor"), QStringLiteral("descricao"), QStringLiteral("idcoletor")};
    c.tabela = QStringLiteral("tbcoletor");
    c.limite = QStringLiteral("200");
    return c;
}

ConsultaPesquisa pesquisaUsuarios()
{
    ConsultaPesquisa c;
    c.titulo = QStringLiteral("Pesquisa de Usuários");
    c.titulos = {QStringLiteral("Login"), QStringLiteral("Nome do usuário")};
    c.colunas = {QStringLiteral("login"), QStringLiteral("nomeusuario")};
    c.tabela = QStringLiteral("tbusuario");
    c.limite = QStringLiteral("200");
    return c;
}

} // namespace kelvo
