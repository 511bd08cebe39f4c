/*
 * Enforces the employee record's rules on insert, edit, save and delete, and hands them to the
 * dataset as a list of RegraRegistro. The save check pads the PIS, checks required fields and the
 * PIS digit, and then looks for collisions of PIS, code, enrolment and proximity card. It stops at
 * the first failure with a message through the process-wide interaction. It relies on TdmDados
 * fields shared between calls: pisAnterior and proximidadeAnterior, filled before an edit and
 * cleared before an insert, and marcaColaborador, which MarcaColaboradorNoEscopo sets for a scope
 * to bypass the save check.
 */
#include "data/regrascolaborador.h"

#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/textos.h"

namespace kelvo {

// A window sets this to move focus to the code field; the save check calls it, only when set,
// right before reporting a code already in use.
std::function<void()> focaCodigoColaborador;

namespace {

const QString &cPis()
{
    static const QString s = QStringLiteral("pis");
    return s;
}

// A count of the save rule; -1 when the lookup failed (the error goes to ds).
int conta(TdmDados &dm, Dataset &ds, const QString &sql, const QVariantHash &parametros)
{
    ErroBanco e;
    const QVariant v = dm.valor(sql, parametros, &e);
    if (!e.ok()) {
        ds.defineErro(e);
        return -1;
    }
    return v.toInt();
}

} // namespace

bool tbColaboradorBeforePost(TdmDados &dm, Dataset &ds)
{
    // With mark 1, every save check is skipped and the record is accepted as it is.
    if (dm.marcaColaborador == 1)
        return true;
    const bool inserindo = ds.estado() == Dataset::Estado::Inserindo;

    // 1. The PIS is always kept with 12 digits.
    QString pis = ds.texto(cPis());
    // Left-padded, so "123" becomes "000000000123"; a longer value is kept whole.
    while (pis.size() < 12)
        pis.prepend(QLatin1Char('0'));
    ds.defineValor(cPis(), pis);
    // Read back so the checks below use the value as the dataset holds it.
    pis = ds.texto(cPis());

    // 2. Required fields.
    if (!dm.VerificaCamposBeforePost(ds))
        return false;

    // 3. Name.
    if (ds.texto(QStringLiteral("nome")).isEmpty()) {
        avisa(QStringLiteral("Campo nome do colaborador é obrigatório!"));
        return false;
    }

    // 4. PIS check digit on its last 11 digits.
    if (!ValidaPIS(pis.mid(1, 11))) {
        // The digit check above sees only the last 11 of the 12 characters, so "000000000123" is
        // passed as "00000000123".
        informa(QStringLiteral("Campo PIS inválido."));
        return false;
    }

    // 5. Another employee with this PIS.
    Dataset &porPis = *dm.qyLocalizaColaboradorPis;
    // This named lookup is opened and closed again before the count queries, leaving the shared
    // dataset closed for its next user.
    if (!porPis.abre({{QStringLiteral("ppis"), pis}})) {
        ds.defineErro(porPis.erroBanco());
        return false;
    }
    // A clash is two or more rows, or one row that is not this record; a new record has a null
    // idcolaborador, so any row found counts.
    const bool pisDeOutro = porPis.registros() > 1 ||
                            (porPis.registros() == 1 && (ds.nulo(QStringLiteral("idcolaborador")) ||
                                                         porPis.inteiro(QStringLiteral("idcolaborador")) !=
                                                             ds.inteiro(QStringLiteral("idcolaborador"))));
    porPis.fecha();
    if (pisDeOutro) {
        informa(QStringLiteral("Já existe colaborador cadastrado com o PIS informado."));
        return false;
    }

    // 6. The code of an active employee with another PIS.
    const QString codigo = ds.texto(QStringLiteral("codigo"));
    // An empty code and the code "000000" are not looked up here.
    if (!codigo.isEmpty() && codigo != QLatin1String("000000")) {
        Dataset &porCodigo = *dm.qyLocalizaColaboradorCodigo;
        if (!porCodigo.abre({{QStringLiteral("pcodigo"), codigo}, {QStringLiteral("ppis"), pis}})) {
            ds.defineErro(porCodigo.erroBanco());
            return false;
        }
        const bool usado = !porCodigo.vazio();
        porCodigo.fecha();
        if (usado) {
            if (focaCodigoColaborador)
                focaCodigoColaborador();
            informa(QStringLiteral("Já existe colaborador cadastrado com o CÓDIGO (ibutton)  informado."));
            return false;
        }
    }

    // The PIS the record had in the database, else the one typed.
    const QString pisComparado = dm.pisAnterior.isEmpty() ? pis : dm.pisAnterior;

    // 7. Same code, any other employee.
    if (!codigo.trimmed().isEmpty()) {
        // pisAnterior is cleared before an insert, so a new record compares with its typed PIS. An
        // edited one compares with the PIS read when the edit began, so its own row is excluded
        // even after the PIS changes.
        const int total =
            conta(dm, ds,
                  QStringLiteral("select count(*) as total from tbcolaborador where codigo = :pcodigo "
                                 "and pis <> :ppis"),
                  {{QStringLiteral("pcodigo"), codigo}, {QStringLiteral("ppis"), pisComparado}});
        // -1 means the lookup failed and its error is already on ds, so the save stops without a
        // message.
        if (total < 0)
            return false;
        if (total > 0) {
            avisa(QStringLiteral(
                "Existe outro colaborador cadastrado com mesmo código (ibutton). Favor verificar."));
            return false;
        }
    }

    // 8. Same enrolment.
    {
        // Unlike the code, the enrolment is looked up even when empty.
        const int total =
            conta(dm, ds,
                  QStringLiteral("select count(*) as total from tbcolaborador where matricula = "
                                 ":pmatricula and pis <> :ppis"),
                  {{QStringLiteral("pmatricula"), ds.texto(QStringLiteral("matricula"))},
                   {QStringLiteral("ppis"), pisComparado}});
        if (total < 0)
            return false;
        if (total > 0) {
            avisa(
                QStringLiteral("Existe outro colaborador cadastrado com mesma matrícula. Favor verificar."));
            return false;
        }
    }

    // 9. A changed (or new) PIS or proximity card already in use.
    if (inserindo || pis != dm.pisAnterior) {
        // Runs only for a new record or a changed PIS, since an unchanged one would find its own
        // row.
        const int total =
            conta(dm, ds, QStringLiteral("select count(*) as total from tbcolaborador where pis = :ppis"),
                  {{QStringLiteral("ppis"), pis}});
        if (total < 0)
            return false;
        if (total > 0) {
            avisa(QStringLiteral("Existe outro colaborador cadastrado com mesmo pis. Favor verificar."));
            return false;
        }
    }
    // As with the PIS, an unchanged card is not looked up again, because the count would include
    // the record's own row.
    const QString proximidade = ds.texto(QStringLiteral("proximidade"));
    // An employee without a card does not collide with the others without one.
    if (!proximidade.isEmpty() && (inserindo || proximidade != dm.proximidadeAnterior)) {
        const int total =
            conta(dm, ds,
                  QStringLiteral("select count(*) as total from tbcolaborador where proximidade = "
                                 ":pproximidade"),
                  {{QStringLiteral("pproximidade"), proximidade}});
        if (total < 0)
            return false;
        if (total > 0) {
            avisa(QStringLiteral(
                "Existe outro colaborador cadastrado com mesmo cartão proximidade. Favor verificar."));
            return false;
        }
    }
    return true;
}

bool tbColaboradorBeforeDelete(TdmDados &dm, Dataset &ds)
{
    // A failed count is not reported here: the question is skipped and the delete goes on.
    ErroBanco e;
    const QVariant total =
        dm.valor(QStringLiteral("select count(*) as total from tbcolabrep where pis = :ppis"),
                 {{QStringLiteral("ppis"), ds.texto(cPis())}}, &e);
    // Only an employee with rows in tbcolabrep is asked about, and a No cancels the delete.
    if (e.ok() && total.toInt() > 0) {
        const QString texto =
            QStringLiteral("Esse colaborador foi enviado para o REP. Se você o excluir, o sistema perderá o "
                           "sincronismo do cadastro do colaborador com o(s) REP(s). Porém, para sincronizar "
                           "novamente, basta você receber a lista de colaboradores do REP. ") +
            QLatin1Char('\r') + QStringLiteral("Deseja continuar?");
        // The '\r' in the text is the line break before the question.
        if (!pergunta(texto))
            return false;
    }
    return true;
}

void tbColaboradorAfterDelete(TdmDados &dm, Dataset &ds)
{
    // Only once the employee row is gone, so a refused delete loses nothing.
    dm.executa(QStringLiteral("delete from tbdigital where idcolaborador = :pidcolaborador"),
               {{QStringLiteral("pidcolaborador"), ds.valorAntigo(QStringLiteral("idcolaborador"))}});
    // The row is already deleted, so both keys come from valorAntigo, the values it held before
    // the delete.
    dm.executa(QStringLiteral("delete from tbcolabrep where pis = :ppis"),
               {{QStringLiteral("ppis"), ds.valorAntigo(cPis())}});
}

QList<RegraRegistro> regrasColaborador(TdmDados &dm)
{
    // Each lambda keeps dm by reference, so the TdmDados must outlive the returned rules. The two
    // checks return a bool that can stop the operation; the other entries return nothing.
    return {
        regraDeAcao(QStringLiteral("esquece o PIS e o cartão anteriores"), MomentoRegra::AntesInserir,
                    [&dm](Dataset &) {
                        // Cleared so the save check compares code and enrolment against the new
                        // record's own typed PIS.
                        dm.pisAnterior.clear();
                        dm.proximidadeAnterior.clear();
                    }),
        regraDeAcao(QStringLiteral("novo colaborador não demitido"), MomentoRegra::AposInserir,
                    [](Dataset &d) { d.defineValor(QStringLiteral("demitido"), QStringLiteral("N")); }),
        regraDeAcao(QStringLiteral("lembra o PIS e o cartão anteriores"), MomentoRegra::AntesEditar,
                    [&dm](Dataset &d) {
                        // Taken before any field changes, these are the values that tell the save
                        // check whether the PIS or the card changed.
                        dm.pisAnterior = d.texto(cPis());
                        dm.proximidadeAnterior = d.texto(QStringLiteral("proximidade"));
                    }),
        {QStringLiteral("regras do colaborador ao gravar"), MomentoRegra::AntesGravar,
         [&dm](Dataset &d) { return tbColaboradorBeforePost(dm, d); }},
        {QStringLiteral("pergunta e confere antes de excluir"), MomentoRegra::AntesExcluir,
         [&dm](Dataset &d) { return tbColaboradorBeforeDelete(dm, d); }},
        regraDeAcao(QStringLiteral("exclui digitais e vínculos com REP"), MomentoRegra::AposExcluir,
                    [&dm](Dataset &d) { tbColaboradorAfterDelete(dm, d); }),
    };
}

MarcaColaboradorNoEscopo::MarcaColaboradorNoEscopo(TdmDados &dm, int marca)
    : m_dm(dm), m_anterior(dm.marcaColaborador)
{
    // The destructor restores the previous mark, so nested scopes unwind in order; the TdmDados
    // must outlive this object.
    m_dm.marcaColaborador = marca;
}

MarcaColaboradorNoEscopo::~MarcaColaboradorNoEscopo()
{
    m_dm.marcaColaborador = m_anterior;
}

} // namespace kelvo
