/*
 * Defines each report's title, name lookup and empty-report warning, and in preparaRelatorio its
 * columns, groups, totals and row source. Every report runs one forward-only query through executa
 * with all values bound, then wraps it in a FonteLinhas that the returned builder owns and pulls
 * rows from. FonteConsulta maps each result row through a lambda that reads columns by name via
 * Colunas. FontePontos reads one row ahead and folds the ordered AFD scan into one row per name,
 * PIS and day. A read error met while pulling rows is left in the source's erro field, and
 * linhasPontos reads the same FontePontos without building a report.
 */
#include "reports/definicoes.h"

#include "data/dmdados.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kelvo::relatorios {

QString tituloRelatorio(TipoRelatorio tipo)
{
    switch (tipo) {
    case TipoRelatorio::Empresas:
        return QStringLiteral("Relatório de Empresas");
    case TipoRelatorio::Departamentos:
        return QStringLiteral("Relatório de Departamentos");
    case TipoRelatorio::Colaboradores:
        return QStringLiteral("Relatório de Colaboradores");
    case TipoRelatorio::Coletas:
        return QStringLiteral("Relatório de Coletas");
    case TipoRelatorio::Pontos:
        return QStringLiteral("Listagem de pontos");
    }
    // Reached only when tipo holds a value outside the enumerators, which gives an empty title.
    return {};
}

bool tipoPorNome(const QString &nome, TipoRelatorio *tipo)
{
    static const QHash<QString, TipoRelatorio> nomes{
        {QStringLiteral("companies"), TipoRelatorio::Empresas},
        {QStringLiteral("departments"), TipoRelatorio::Departamentos},
        {QStringLiteral("employees"), TipoRelatorio::Colaboradores},
        {QStringLiteral("collections"), TipoRelatorio::Coletas},
        {QStringLiteral("punches"), TipoRelatorio::Pontos}};
    // An unknown name leaves *tipo untouched and returns false; the lookup is case-sensitive, so
    // "Companies" does not match.
    if (!nomes.contains(nome))
        return false;
    *tipo = nomes.value(nome);
    return true;
}

QString mensagemSemDados(TipoRelatorio tipo)
{
    switch (tipo) {
    case TipoRelatorio::Empresas:
    case TipoRelatorio::Departamentos:
    case TipoRelatorio::Colaboradores:
        return QStringLiteral("Sem Dados Para O Relatório !!");
    case TipoRelatorio::Coletas:
        return QStringLiteral("Sem dados para o relatório !!");
    case TipoRelatorio::Pontos:
        // The punch listing has no warning, so it falls through to the empty string.
        break;
    }
    return {};
}

namespace {

QString texto(const QVariant &v)
{
    // A null database value becomes an empty string rather than the text of a null; any other
    // value is trimmed, so space-padded columns print without trailing blanks.
    return v.isNull() ? QString() : v.toString().trimmed();
}
QString dataHora(const QVariant &v)
{
    // Prints day first with seconds in the dd/MM/yyyy HH:mm:ss format; a null value gives an empty
    // cell.
    return v.isNull() ? QString() : v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// The current row's values by column name; the column names are read once per
// query, not once per row.
class Colunas
{
public:
    // Holds a reference to the query, so a Colunas must not outlive it; the record is copied once
    // here, and every later name lookup resolves against it.
    explicit Colunas(const QSqlQuery &q) : m_q(q), m_r(q.record()) {}
    // A column name missing from the result gives index -1, and the resulting invalid QVariant
    // reaches texto as null and prints empty.
    QVariant operator()(const char *coluna) const { return m_q.value(m_r.indexOf(QLatin1String(coluna))); }

private:
    const QSqlQuery &m_q;
    const QSqlRecord m_r;
};

// Rows of an executed query, turned into report rows by a function.
class FonteConsulta : public FonteLinhas
{
public:
    // m_colunas is built from m_q after the move, so it refers to this object's own query; this
    // depends on m_q being declared before m_colunas.
    FonteConsulta(QSqlQuery q, std::function<Linha(const Colunas &)> conv)
        : m_q(std::move(q)), m_colunas(m_q), m_conv(std::move(conv))
    {
    }
    bool proxima(Linha *l) override
    {
        // The end of the rows and a failed read both stop the source, but only a failure sets
        // erro, so callers check erro after their loop to tell the two apart.
        if (!m_q.next()) {
            if (m_q.lastError().isValid())
                erro = m_q.lastError().text();
            return false;
        }
        *l = m_conv(m_colunas);
        return true;
    }

private:
    QSqlQuery m_q;
    const Colunas m_colunas;
    std::function<Linha(const Colunas &)> m_conv;
};

// Each key k of valores is bound to the placeholder ":k", so the hash holds names without the
// colon. Forward-only is set before the query runs, so rows stream once and cannot be revisited.
// On a prepare or exec failure *erro gets the driver's text.
bool executa(QSqlQuery &q, const QString &sql, const QVariantHash &valores, QString *erro)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *erro = q.lastError().text();
        return false;
    }
    for (auto i = valores.cbegin(); i != valores.cend(); ++i)
        q.bindValue(QLatin1Char(':') + i.key(), i.value());
    if (!q.exec()) {
        *erro = q.lastError().text();
        return false;
    }
    return true;
}

QString anoMesDia(const QDate &d)
{
    return d.toString(QStringLiteral("yyyyMMdd"));
}

// The punch listing's scan: one row per AFD line of an employee in the period,
// ordered as the listing; `hora` is null for lines that are not punches (their
// day still gives a row, as in the routine-based listing).
QString consultaPontos(bool sqlServer, const Filtros &f)
{
    // SQL Server joins strings with +, the other databases with concat(); parts a and b become "a
    // + b" or "concat(a,b)".
    auto junta = [sqlServer](const QStringList &partes) {
        return sqlServer ? partes.join(QStringLiteral(" + "))
                         : QStringLiteral("concat(") + partes.join(QLatin1Char(',')) + QLatin1Char(')');
    };
    // The day is rebuilt from characters 15-18, 13-14 and 11-12, year first, so the text compares
    // and sorts like a date in both "between" and "order by".
    const QString amd =
        junta({QStringLiteral("substring(a.conteudo,15,4)"), QStringLiteral("substring(a.conteudo,13,2)"),
               QStringLiteral("substring(a.conteudo,11,2)")});
    const QString hora = junta({QStringLiteral("substring(a.conteudo,19,2)"), QStringLiteral("':'"),
                                QStringLiteral("substring(a.conteudo,21,2)")});
    // Only a line whose character 10 is '3' gets an hh:mm from characters 19-22. Other lines give
    // a null hora but still join the employee through the PIS at characters 23-34, so they still
    // produce their day.
    QString sql = QStringLiteral("select c.nome, substring(a.conteudo,23,12) as pis, ") + amd +
                  QStringLiteral(" as anomesdia, case when substring(a.conteudo,10,1) = '3' then ") + hora +
                  QStringLiteral(" end as hora from tbafd a inner join tbcolaborador c on c.pis = "
                                 "substring(a.conteudo,23,12) where ") +
                  amd + QStringLiteral(" between :dini and :dfim");
    if (!f.pis.isEmpty())
        sql += QStringLiteral(" and c.pis = :ppis");
    if (!f.rep.isEmpty())
        sql += QStringLiteral(" and a.idrep = :pidrep");
    // This order keeps each person's lines of one day adjacent, which FontePontos's folding
    // depends on; within a day the times sort as text.
    sql += QStringLiteral(" order by c.nome, pis, anomesdia, hora");
    return sql;
}

QVariantHash valoresPontos(const Filtros &f)
{
    // Both ends of the period are bound as yyyyMMdd text, the same shape as the computed day, so
    // "between" includes both the first and the last day.
    QVariantHash v{{QStringLiteral("dini"), anoMesDia(f.de)}, {QStringLiteral("dfim"), anoMesDia(f.ate)}};
    if (!f.pis.isEmpty())
        v.insert(QStringLiteral("ppis"), f.pis);
    if (!f.rep.isEmpty())
        v.insert(QStringLiteral("pidrep"), f.rep);
    return v;
}

// Folds the ordered scan into one row per (name, PIS, day).
class FontePontos : public FonteLinhas
{
public:
    // Reads the first row ahead; from then on the m_ fields hold the next row not yet folded, and
    // m_temAtual says whether such a row exists.
    explicit FontePontos(QSqlQuery q) : m_q(std::move(q)) { m_temAtual = le(); }

    bool proximaLinha(LinhaPontos *r)
    {
        // No row is left; an error raised by the last next() is kept in erro.
        if (!m_temAtual) {
            if (m_q.lastError().isValid())
                erro = m_q.lastError().text();
            return false;
        }
        const QString nome = m_nome, pis = m_pis, amd = m_amd;
        QString pontos, ultima;
        // Consumes every row with the same name, PIS and day, skipping null times and any time
        // equal to the one just added. Because rows arrive sorted, this drops all repeats: 08:00,
        // 08:00, 12:00 give " - 08:00 - 12:00", and a day of only non-punch lines gives an empty
        // pontos.
        while (m_temAtual && m_nome == nome && m_pis == pis && m_amd == amd) {
            if (!m_hora.isEmpty() && m_hora != ultima) {
                pontos += QStringLiteral(" - ") + m_hora;
                ultima = m_hora;
            }
            m_temAtual = le();
        }
        r->nome = nome;
        r->pis = pis;
        // Characters 6-7, 4-5 and 0-3 of the yyyyMMdd text are reordered into dd/MM/yyyy.
        r->dia = amd.mid(6, 2) + QLatin1Char('/') + amd.mid(4, 2) + QLatin1Char('/') + amd.left(4);
        r->pontos = pontos;
        return true;
    }

    // The listing has no groups, so keys and headers are cleared, since l may still hold a
    // previous row's; the cells follow the column order Data, PIS, Nome, Pontos.
    bool proxima(Linha *l) override
    {
        LinhaPontos r;
        if (!proximaLinha(&r))
            return false;
        l->chaves.clear();
        l->cabecalhos.clear();
        l->celulas = QStringList{r.dia, r.pis, r.nome, r.pontos};
        return true;
    }

private:
    bool le()
    {
        if (!m_q.next())
            return false;
        // Columns are read by position, matching the select order name, pis, anomesdia, hora; only
        // the name is trimmed.
        m_nome = texto(m_q.value(0));
        m_pis = m_q.value(1).toString();
        m_amd = m_q.value(2).toString();
        m_hora = m_q.value(3).isNull() ? QString() : m_q.value(3).toString();
        return true;
    }

    QSqlQuery m_q;
    bool m_temAtual = false;
    QString m_nome, m_pis, m_amd, m_hora;
};

// Runs on the main connection, whose type selects the concatenation syntax; returns nullptr with
// *erro set when the query fails to prepare or run.
std::unique_ptr<FontePontos> abrePontos(const Filtros &f, QString *erro)
{
    TdmDados &dm = dmDados();
    QSqlQuery q(dm.ConexaoBD());
    if (!executa(q, consultaPontos(dm.sqlServer(), f), valoresPontos(f), erro))
        return nullptr;
    return std::make_unique<FontePontos>(std::move(q));
}

} // namespace

// Collects every folded row. A read error partway returns the rows read so far with *erro set, so
// callers must check erro and not only whether the list is empty; on success *erro is left as it
// was.
QList<LinhaPontos> linhasPontos(const Filtros &filtros, QString *erro)
{
    QList<LinhaPontos> r;
    auto fonte = abrePontos(filtros, erro);
    if (!fonte)
        return r;
    LinhaPontos l;
    while (fonte->proximaLinha(&l))
        r << l;
    if (!fonte->erro.isEmpty())
        *erro = fonte->erro;
    return r;
}

// Fills one Definicao per report type and opens that type's row source. If any query fails,
// nothing is built and nullptr returns with *erro as executa set it.
std::unique_ptr<ConstrutorRelatorio> preparaRelatorio(TipoRelatorio tipo, const Filtros &f, QString *erro,
                                                      QObject *parent)
{
    TdmDados &dm = dmDados();
    Definicao d;
    d.titulo = tituloRelatorio(tipo);
    // The button-face colour of the workstation the reports were made for.
    d.corAlternada = QColor(240, 240, 240);
    std::unique_ptr<FonteLinhas> fonte;
    QSqlQuery q(dm.ConexaoBD());

    switch (tipo) {
    case TipoRelatorio::Empresas: {
        d.colunas = {{QStringLiteral("Nome"), 58},
                     {QStringLiteral("Tipo"), 10, Qt::AlignHCenter},
                     {QStringLiteral("CPF/CNPJ"), 35},
                     {QStringLiteral("CEI"), 31},
                     {QStringLiteral("Local"), 56}};
        if (!executa(q, QStringLiteral("select * from tbempresa order by idempresa"), {}, erro))
            return nullptr;
        // The cells follow the column order: name, person type, CPF/CNPJ, CEI and workplace.
        fonte = std::make_unique<FonteConsulta>(std::move(q), [](const Colunas &val) {
            Linha l;
            for (const char *c : {"razaosocial", "tipopessoafj", "cpfcnpj", "cei", "localtrabalho"})
                l.celulas << texto(val(c));
            return l;
        });
        break;
    }
    case TipoRelatorio::Departamentos: {
        d.colunas = {{QStringLiteral("Nome"), 120}, {QStringLiteral("Codigo Exportação"), 70}};
        if (!executa(q, QStringLiteral("select * from tbdepto order by iddepto"), {}, erro))
            return nullptr;
        fonte = std::make_unique<FonteConsulta>(std::move(q), [](const Colunas &val) {
            Linha l;
            l.celulas << texto(val("nomedepto")) << texto(val("codigoexporta"));
            return l;
        });
        break;
    }
    case TipoRelatorio::Colaboradores: {
        d.titulos = Definicao::Titulos::NosGrupos;
        d.colunas = {{QStringLiteral("Matricula"), 36},
                     {QStringLiteral("Codigo"), 18},
                     {QStringLiteral("PIS"), 32},
                     {QStringLiteral("Nome"), 104}};
        d.grupos = {{QStringLiteral("Total Da Empresa  : "), false},
                    {QStringLiteral("Total Do Departamento  : "), true}};
        QString sql =
            QStringLiteral("select colab.*, empre.razaosocial, depto.nomedepto from tbcolaborador colab"
                           " left join tbempresa empre on colab.idempresa = empre.idempresa"
                           " left join tbdepto depto on colab.iddepto = depto.iddepto");
        QVariantHash v;
        // Company and department filters combine freely, and 0 in either means no filter on it;
        // the where clause opens on whichever filter comes first.
        if (f.idempresa > 0) {
            sql += QStringLiteral(" where colab.idempresa = :pidempresa");
            v.insert(QStringLiteral("pidempresa"), f.idempresa);
            if (f.iddepto > 0) {
                sql += QStringLiteral(" and colab.iddepto = :piddepto");
                v.insert(QStringLiteral("piddepto"), f.iddepto);
            }
        } else if (f.iddepto > 0) {
            sql += QStringLiteral(" where colab.iddepto = :piddepto");
            v.insert(QStringLiteral("piddepto"), f.iddepto);
        }
        // Sorting by company, then department, then name brings each group's rows together,
        // matching the two keys every row carries.
        sql += QStringLiteral(" order by colab.idempresa, colab.iddepto, colab.nome");
        if (!executa(q, sql, v, erro))
            return nullptr;
        fonte = std::make_unique<FonteConsulta>(std::move(q), [](const Colunas &val) {
            Linha l;
            // One key and one header per group level in d.grupos: company first, then department.
            l.chaves << texto(val("idempresa")) << texto(val("iddepto"));
            l.cabecalhos << QStringLiteral("Empresa : ") + texto(val("razaosocial"))
                         << QStringLiteral("Departamento : ") + texto(val("nomedepto"));
            l.celulas << texto(val("matricula")) << texto(val("codigo")) << texto(val("pis"))
                      << texto(val("nome"));
            return l;
        });
        break;
    }
    case TipoRelatorio::Coletas: {
        d.titulos = Definicao::Titulos::NosGrupos;
        d.colunas = {{QStringLiteral("Inicio"), 60},
                     {QStringLiteral("Fim"), 60},
                     {QStringLiteral("Coletado"), 30, Qt::AlignHCenter}};
        d.grupos = {{QStringLiteral("Coletas da empresa: "), false},
                    {QStringLiteral("Nº de coletas do coletor: "), true}};
        QString sql = QStringLiteral(
            "select logco.*, colet.descricao as coletor, colet.idempresa, empre.razaosocial as empresa"
            " from tblogcoleta logco"
            " left join tbcoletor colet on logco.idcoletor = colet.idcoletor"
            " left join tbempresa empre on colet.idempresa = empre.idempresa"

            // The whole last day, and not the first instant of the day after.
            " where logco.datahorainicio >= :PDataIni and logco.datahorainicio < :PDataFim");
        // Situacao::Ambas adds no condition, so both outcomes are listed.
        if (f.situacao == Situacao::Coletadas)
            sql += QStringLiteral(" and logco.sucesso = 'S'");
        else if (f.situacao == Situacao::NaoColetadas)
            sql += QStringLiteral(" and logco.sucesso = 'N'");
        // The groups need the rows of one company and one REP together.
        sql += QStringLiteral(" order by colet.idempresa, logco.idcoletor, logco.datahorainicio");
        const QVariantHash v{{QStringLiteral("PDataIni"), QDateTime(f.de, QTime(0, 0))},
                             {QStringLiteral("PDataFim"), QDateTime(f.ate.addDays(1), QTime(0, 0))}};
        if (!executa(q, sql, v, erro))
            return nullptr;
        fonte = std::make_unique<FonteConsulta>(std::move(q), [](const Colunas &val) {
            Linha l;
            l.chaves << texto(val("idempresa")) << texto(val("idcoletor"));
            l.cabecalhos << QStringLiteral("Empresa : ") + texto(val("empresa"))
                         << QStringLiteral("Coletor : ") + texto(val("coletor"));
            l.celulas << dataHora(val("datahorainicio")) << dataHora(val("datahorafim"))
                      << texto(val("sucesso"));
            return l;
        });
        break;
    }
    case TipoRelatorio::Pontos: {
        d.titulos = Definicao::Titulos::CadaPagina;
        d.rotuloFornecedor = false;
        d.corAlternada = QColor(229, 229, 229);
        d.linhasCabecalho << QStringLiteral("Período: ") + f.de.toString(QStringLiteral("dd/MM/yyyy")) +
                                 QStringLiteral(" a ") + f.ate.toString(QStringLiteral("dd/MM/yyyy"));
        d.colunas = {{QStringLiteral("Data"), 24},
                     {QStringLiteral("PIS"), 32},
                     {QStringLiteral("Nome"), 62},
                     {QStringLiteral("Pontos"), 72}};
        // A shared_ptr shares the totals between aoImprimir and resumo, so they stay alive with
        // those callbacks after this function returns.
        struct Totais
        {
            QSet<QString> pis;
            qint64 pontos = 0;
        };
        auto t = std::make_shared<Totais>();
        d.aoImprimir = [t](const Linha &l) {
            // Each ':' in the Pontos cell counts one time, because every " - hh:mm" holds exactly
            // one; " - 08:00 - 12:00" adds 2. People are counted once per distinct PIS.
            t->pontos += l.celulas.value(3).count(QLatin1Char(':'));
            t->pis.insert(l.celulas.value(1));
        };
        d.resumo = [t] {
            return QStringList{QStringLiteral("Total de colaboradores: ") + QString::number(t->pis.size()),
                               QStringLiteral("Total de pontos: ") + QString::number(t->pontos)};
        };
        // The punch source opens its own query on the main connection through abrePontos.
        auto p = abrePontos(f, erro);
        if (!p)
            return nullptr;
        fonte = std::move(p);
        break;
    }
    }
    // The builder takes ownership of both the definition and the row source.
    return std::make_unique<ConstrutorRelatorio>(std::move(d), std::move(fonte), QDateTime::currentDateTime(),
                                                 parent);
}

} // namespace kelvo::relatorios
