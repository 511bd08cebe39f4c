/*
 * Copies Horatrix RH companies and their active employees into the program's own tables, logging
 * failures to a text file. DetectaIntegracao checks the main connection and the HR main database,
 * shows the window and applies the INTEGRA level, then opens the HR connection and the program's
 * employee and company datasets, stopping with a message at the first failure. For each HR company
 * it finds or creates the matching company by document, opens that company's HR database and runs
 * the statement from sqlImportaColaboradoresHoratrix on the main connection; failures for one
 * company are logged and the walk goes on.
 */
#include "integration/rh/horatrixdetecta.h"

#include "data/arquivoini.h"
#include "data/cp1252.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/regrasempresa.h"
#include "data/sistema.h"
#include "data/textos.h"
#include "integration/rh/horatrixafd.h"
#include "integration/rh/horatrixconexao.h"

#include <QDateTime>
#include <QFile>
#include <QSqlQuery>

namespace kelvo {

namespace {

// Backtick quoting with inner backticks doubled: a`b becomes `a``b`, so a name cannot end the
// identifier early.
QString nomeMySQL(const QString &n)
{
    QString s = n;
    s.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + s + QLatin1Char('`');
}

// Bracket quoting with inner closing brackets doubled: a]b becomes [a]]b].
QString nomeSqlServer(const QString &n)
{
    QString s = n;
    s.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + s + QLatin1Char(']');
}

} // namespace

QString sqlImportaColaboradoresHoratrix(bool sqlServer, const QString &proprio, const QString &empresa)
{
    // As the HR product writes them, a PIS may carry "." and "-" and fewer than
    // 12 digits.  One person with two active registrations becomes one employee
    // (the most recent registration); a name or code longer than the columns is
    // cut here, so one long value does not fail the whole company in strict
    // mode; a PIS longer than 12 digits is no PIS and is left out.
    if (!sqlServer) {
        // limpo strips "-" and "." from the PIS and pis left-pads it to 12: "123.456-7" becomes
        // "1234567", then "000001234567". Over 12 digits, MySQL's repeat with a negative count
        // gives an empty string, so the value stays too long and the final length test drops it.
        const QString o = nomeMySQL(proprio);
        const QString a = nomeMySQL(empresa) + QStringLiteral(".arquivo");
        const QString limpo =
            QStringLiteral("REPLACE(REPLACE(") + a + QStringLiteral(".pis, '-', ''), '.', '')");
        const QString pis = QStringLiteral("concat(repeat('0',12-length(") + limpo + QStringLiteral(")), ") +
                            limpo + QLatin1Char(')');
        // In b, des_docto is padded to 20 and characters 13 to 20 are kept: "123" becomes
        // "00000123". ordem numbers each PIS's rows newest dta_cadastro first, ties by larger
        // des_docto, and only ordem 1 survives. The left join with tbcolaborador.pis is null keeps
        // only PIS values the program lacks; an empty PIS pads to twelve zeros and is excluded.
        return QStringList{
            QStringLiteral("insert into ") + o +
                QStringLiteral(".tbcolaborador (idempresa, codigo, matricula, nome, pis)"),
            QStringLiteral(
                "select :pidempresa as idempresa, b.ibutton, b.des_docto, b.nom_user, b.pishoratrix"),
            QStringLiteral("from (select"),
            QStringLiteral("  left(") + a + QStringLiteral(".nom_user, 50) as nom_user,"),
            QStringLiteral("  substring(concat(repeat('0',20-length(") + a + QStringLiteral(".des_docto)),") +
                a + QStringLiteral(".des_docto),13,8) as des_docto,"),
            QStringLiteral("  ") + pis + QStringLiteral(" as pishoratrix,"),
            QStringLiteral("  left(") + a + QStringLiteral(".memoria, 6) as ibutton,"),
            QStringLiteral("  row_number() over (partition by ") + pis + QStringLiteral(" order by ") + a +
                QStringLiteral(".dta_cadastro desc, ") + a + QStringLiteral(".des_docto desc) as ordem"),
            QStringLiteral("  from ") + a,
            QStringLiteral("  where ") + a + QStringLiteral(".ativo = 0 AND ") + a +
                QStringLiteral(".demissao is null"),
            QStringLiteral(") b"),
            QStringLiteral("left join ") + o + QStringLiteral(".tbcolaborador on ") + o +
                QStringLiteral(".tbcolaborador.pis = b.pishoratrix"),
            QStringLiteral("where ") + o + QStringLiteral(".tbcolaborador.pis is null and b.ordem = 1"),
            QStringLiteral("and b.pishoratrix <> '000000000000' and length(b.pishoratrix) = 12"),
        }
            .join(QLatin1Char('\n'));
    }
    // Same cleaning, ranking and join, but matricula gets the full 20-character padded des_docto,
    // no codigo or ibutton is written, a null PIS is filtered explicitly and the reads use nolock.
    const QString o = nomeSqlServer(proprio) + QStringLiteral(".dbo.tbcolaborador");
    const QString a = nomeSqlServer(empresa) + QStringLiteral(".dbo.arquivo");
    const QString limpo = QStringLiteral("REPLACE(REPLACE(") + a + QStringLiteral(".pis, '-', ''), '.', '')");
    const QString pis =
        QStringLiteral("(REPLICATE('0',12-len(") + limpo + QStringLiteral("))+") + limpo + QLatin1Char(')');
    return QStringList{
        QStringLiteral(" insert into ") + o + QStringLiteral(" (idempresa, matricula, nome, pis)"),
        QStringLiteral("select :pidempresa, b.des_docto, b.nom_user, b.pishoratrix from ("),
        QStringLiteral("select (REPLICATE('0',20-len(") + a + QStringLiteral(".des_docto))+") + a +
            QStringLiteral(".des_docto) as des_docto,"),
        QStringLiteral("left(") + a + QStringLiteral(".nom_user, 50) as nom_user,"),
        pis + QStringLiteral(" as pishoratrix,"),
        QStringLiteral("row_number() over (partition by ") + pis + QStringLiteral(" order by ") + a +
            QStringLiteral(".dta_cadastro desc, ") + a + QStringLiteral(".des_docto desc) as ordem"),
        QStringLiteral("from ") + a + QStringLiteral(" with (nolock)"),
        QStringLiteral("where ") + a + QStringLiteral(".ativo = 0 AND ") + a +
            QStringLiteral(".demissao is null AND ") + a + QStringLiteral(".pis is not null "),
        QStringLiteral(") b left join ") + o + QStringLiteral(" with (nolock) on ") + o +
            QStringLiteral(".pis = b.pishoratrix"),
        QStringLiteral("where ") + o + QStringLiteral(".pis is null and b.ordem = 1"),
        QStringLiteral("and b.pishoratrix <> '000000000000' and len(b.pishoratrix) = 12"),
    }
        .join(QLatin1Char('\n'));
}

QString registraFalhaIntegracao(const QString &texto)
{
    // Written in CP1252 with CRLF; when the log cannot be opened the line is still returned, so
    // the caller's falhas list is complete either way.
    const QString linha = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                          QStringLiteral(" - Falha ao integrar com Horatrix. Mensagem: ") + texto;
    QFile f(PastaPrograma() + QStringLiteral("logintegra.txt"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(paraCp1252(linha) + "\r\n");
    return linha;
}

ResultadoDeteccao DetectaIntegracao(const std::function<void()> &mostraJanelaIntegracao)
{
    ResultadoDeteccao r;
    if (!existeDmDados() || !dmDados().conectado())
        return r;
    // existeBancoHoratrix is asked without an error pointer, so a failed query and an absent
    // database both end here with encontrado false.
    TdmDados &dm = dmDados();
    // 1. Is the HR product on this server?
    if (!existeBancoHoratrix())
        return r;
    r.encontrado = true;

    // 2. and 3. The window, then the level.
    ArquivoIni &ini = ArquivoConfig();
    if (ini.leBooleano(QStringLiteral("INTEGRA"), QStringLiteral("EXIBIR"), true) && mostraJanelaIntegracao)
        mostraJanelaIntegracao();
    const int nivel = ini.leInteiro(QStringLiteral("INTEGRA"), QStringLiteral("NIVEL"), 2);
    // NIVEL defaults to 2, which stops after the window; 1 asks first; any other value, 0
    // included, goes ahead without asking.
    if (nivel == 2)
        return r;
    if (nivel == 1 && !pergunta(QStringLiteral(
                          "Banco de dados do Horatrix RH foi encontrado. Deseja importar colaboradores do "
                          "Horatrix?")))
        return r;

    // 5. Open what the import needs, stopping at the first failure.
    ErroBanco e;
    // Each later failure closes the program datasets opened before it; the HR connection is left
    // open.
    if (!ConexoesHoratrix::abreHoratrix(&e)) {
        informa(QStringLiteral("Não foi possível conectar ao banco 'horatrixport'. Mensagem: ") + e.texto());
        return r;
    }
    if (!dm.tbColaborador->abre({{QStringLiteral("pidcolaborador"), 0}})) {
        informa(QStringLiteral(
                    "Não foi possível abrir o cadastro de colaboradores. Favor entrar em contato com o "
                    "suporte técnico. Mensagem") +
                dm.tbColaborador->erro());
        return r;
    }
    QList<EmpresaHoratrix> empresas;
    if (!leEmpresasHoratrix(&empresas, &e)) {
        informa(QStringLiteral(
                    "Não foi possível abrir o cadastro de empresas do Horatrix. Favor entrar em contato "
                    "com o suporte técnico. Mensagem") +
                e.texto());
        dm.tbColaborador->fecha();
        return r;
    }
    const QString msgEmpresas =
        QStringLiteral("Não foi possível abrir o cadastro de empresas. Favor entrar em "
                       "contato com o suporte técnico. Mensagem");
    if (!dm.qyListaEmpresas->abre()) {
        informa(msgEmpresas + dm.qyListaEmpresas->erro());
        dm.tbColaborador->fecha();
        return r;
    }
    if (!dm.tbEmpresa->abre({{QStringLiteral("pidempresa"), 0}})) {
        informa(msgEmpresas + dm.tbEmpresa->erro());
        dm.tbColaborador->fecha();
        dm.qyListaEmpresas->fecha();
        return r;
    }
    // From here the loop runs over every HR company without returning early; integrou means the
    // walk ran, not that each company succeeded.
    r.integrou = true;

    // 6. Each HR company.
    const bool sqlServer = dm.sqlServer();
    for (const EmpresaHoratrix &hr : empresas) {
        // Only the last 14 characters of the HR document count, padded to 14, the same shape the
        // program's cpfcnpj is brought to before comparing.
        const QString documento = DocumentoComZeros(hr.documento.right(14), 14);
        int idempresa = 0;
        // A linear scan of the program's company list for each HR company; the first match wins.
        for (bool ok = dm.qyListaEmpresas->primeiro(); ok && !dm.qyListaEmpresas->fim();
             ok = dm.qyListaEmpresas->proximo()) {
            if (IguaisSemZeros(DocumentoComZeros(dm.qyListaEmpresas->texto(QStringLiteral("cpfcnpj")), 14),
                               documento)) {
                idempresa = dm.qyListaEmpresas->inteiro(QStringLiteral("idempresa"));
                break;
            }
        }
        if (idempresa > 0) {
            ++r.empresasEncontradas;
            dm.tbEmpresa->abre({{QStringLiteral("pidempresa"), idempresa}});
        } else {
            // The MarcaEmpresaNoEscopo object lives until the end of this block, spanning the
            // insert.
            MarcaEmpresaNoEscopo marca(dm);
            Dataset &emp = *dm.tbEmpresa;
            emp.insere();
            emp.defineValor(QStringLiteral("cei"), hr.cei);
            emp.defineValor(QStringLiteral("razaosocial"),
                            QStringLiteral("Favor informar o nome da empresa"));
            // F when the raw HR document passes ValidaCPF, else J; the name and workplace are
            // placeholders for the user to fill in.
            emp.defineValor(QStringLiteral("tipopessoafj"),
                            ValidaCPF(hr.documento) ? QStringLiteral("F") : QStringLiteral("J"));
            emp.defineValor(QStringLiteral("cpfcnpj"), documento);
            emp.defineValor(QStringLiteral("localtrabalho"),
                            QStringLiteral("Favor informar o local de trabalho"));
            // A failed save is logged and cancelled, and that company's employees are not
            // imported.
            if (!emp.grava()) {
                r.falhas << registraFalhaIntegracao(emp.erro());
                emp.cancela();
                continue;
            }
            idempresa = emp.inteiro(QStringLiteral("idempresa"));
            ++r.empresasNovas;
            // The next HR company with the same document finds this one.
            dm.qyListaEmpresas->abre();
        }
        if (idempresa <= 0)
            continue;

        // An HR company whose database cannot be opened is counted and skipped without a message.
        if (!ConexoesHoratrix::abreEmpresa(hr.codigoempresa)) {
            ++r.empresasSemBanco;
            continue;
        }
        int linhas = 0;
        // Runs on the main connection, naming the program's database and emp + code directly; on
        // failure the message is logged and the next company follows.
        if (!dm.executa(sqlImportaColaboradoresHoratrix(sqlServer, dm.NomeBanco(),
                                                        bancoEmpresaHoratrix(hr.codigoempresa)),
                        {{QStringLiteral("pidempresa"), idempresa}}, &e, &linhas)) {
            r.falhas << registraFalhaIntegracao(e.texto());
            continue;
        }
        // A negative row count adds nothing.
        r.colaboradoresAdicionados += qMax(0, linhas);
    }

    // 7.
    dm.qyListaEmpresas->fecha();
    dm.tbColaborador->fecha();
    return r;
}

} // namespace kelvo
