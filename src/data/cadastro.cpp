/*
 * Describes the registers and turns a dataset's save or delete into a ResultadoGravacao.
 * gravaRegistro and excluiRegistro first check that the dataset can act, returning the default
 * NadaAFazer if not. They then call the dataset, and resultado classifies the outcome by whether
 * the dataset filled its error. Each cadastro* function fills a DefinicaoCadastro through define,
 * which derives the key parameter name from the key column.
 */
#include "data/cadastro.h"

#include "data/dataset.h"
#include "data/dmdados.h"

namespace kelvo {

namespace {
ResultadoGravacao resultado(bool ok, const Dataset &ds)
{
    ResultadoGravacao r;
    if (ok) {
        r.tipo = ResultadoGravacao::Tipo::Gravado;
        return r;
    }
    // The dataset leaves its error empty when a rule refused (the rule showed
    // its message); a failed statement or lookup fills it.
    r.erro = ds.erroBanco();
    // For example, grava() returning false with an empty erroBanco() gives RecusadoPelaRegra;
    // false with a filled error gives ErroBanco.
    r.tipo = r.erro.ok() ? ResultadoGravacao::Tipo::RecusadoPelaRegra : ResultadoGravacao::Tipo::ErroBanco;
    return r;
}

DefinicaoCadastro define(const QString &titulo, const QString &componente, const QString &chave,
                         const ConsultaPesquisa &pesquisa, int posicao)
{
    DefinicaoCadastro d;
    d.titulo = titulo;
    d.componente = componente;
    d.chave = chave;
    // The parameter is the key column with a "p" in front, so "idempresa" gives "pidempresa".
    d.parametroChave = QLatin1Char('p') + chave;
    d.pesquisa = pesquisa;
    d.posicaoChave = posicao;
    return d;
}
} // namespace

ResultadoGravacao gravaRegistro(Dataset &ds)
{
    // A dataset that is not editing returns the default result, NadaAFazer, and grava is never
    // called.
    if (!ds.editando())
        return {};
    return resultado(ds.grava(), ds);
}

ResultadoGravacao excluiRegistro(Dataset &ds)
{
    // An inactive or empty dataset has no current record to delete, so it also returns NadaAFazer.
    if (!ds.ativo() || ds.vazio())
        return {};
    return resultado(ds.exclui(), ds);
}

Dataset *DefinicaoCadastro::dataset() const
{
    return dmDados().dataset(componente);
}

Dataset *DefinicaoCadastro::criaDataset(QObject *parent) const
{
    const Dataset *ds = dataset();
    // Null when the data module holds no dataset under componente.
    return ds ? ds->copia(parent) : nullptr;
}

DefinicaoCadastro cadastroEmpresas()
{
    // The last argument is the index, within a search result, of the value holding the key; it
    // differs per search, from 0 for users to 5 for collaborators.
    return define(QStringLiteral("Empresas"), QStringLiteral("tbEmpresa"), QStringLiteral("idempresa"),
                  pesquisaEmpresas(), 4);
}

DefinicaoCadastro cadastroDepartamentos()
{
    return define(QStringLiteral("Departamentos"), QStringLiteral("tbDepto"), QStringLiteral("iddepto"),
                  pesquisaDepartamentos(), 3);
}

DefinicaoCadastro cadastroReps()
{
    return define(QStringLiteral("REP"), QStringLiteral("tbColetor"), QStringLiteral("idcoletor"),
                  pesquisaReps(), 2);
}

DefinicaoCadastro cadastroColaboradores()
{
    return define(QStringLiteral("Colaboradores"), QStringLiteral("tbColaborador"),
                  QStringLiteral("idcolaborador"), pesquisaColaboradores(true), 5);
}

DefinicaoCadastro cadastroUsuarios()
{
    return define(QStringLiteral("Usuários"), QStringLiteral("tbUsuario"), QStringLiteral("login"),
                  pesquisaUsuarios(), 0);
}

} // namespace kelvo
