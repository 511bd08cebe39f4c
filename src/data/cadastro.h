#pragma once
// The registers' core without windows: the outcome of a save or a delete told
// apart by kind (a record rule refused, with its own message already shown; or
// the database failed, with its error to show), and the description of a
// register: the data-module dataset it edits, its key, and its search.
//
//     ResultadoGravacao r = gravaRegistro(*dmDados().tbDepto);
//     if (r.erroBanco()) erro(r.erro.texto());      // the window shows it
//     else if (r.recusado()) ...                    // stays in editing

#include "data/conexao.h"
#include "data/dataset.h"
#include "data/pesquisa.h"

#include <QString>

namespace kelvo {

struct ResultadoGravacao
{
    enum class Tipo
    {
        Gravado,
        RecusadoPelaRegra, // a record rule said no and showed its message
        ErroBanco,         // the statement (or a rule's lookup) failed: `erro` says why
        NadaAFazer         // the dataset was not in a state to save or delete
    };
    Tipo tipo = Tipo::NadaAFazer;
    ErroBanco erro;

    bool ok() const { return tipo == Tipo::Gravado; }
    bool recusado() const { return tipo == Tipo::RecusadoPelaRegra; }
    bool erroBanco() const { return tipo == Tipo::ErroBanco; }
};

// Posts the dataset.  The dataset keeps its editing state on a refusal or an error.
ResultadoGravacao gravaRegistro(Dataset &ds);
// Deletes the current record (the delete rules run first).
ResultadoGravacao excluiRegistro(Dataset &ds);

// One register: its title, the data-module dataset, the key column and the
// statement parameter that opens the dataset on a key, and the search that
// Localizar opens.
struct DefinicaoCadastro
{
    QString titulo;            // "Empresas"
    QString componente;        // data-module dataset, "tbEmpresa"
    QString chave;             // "idempresa"
    QString parametroChave;    // "pidempresa"
    ConsultaPesquisa pesquisa; // Localizar
    int posicaoChave = 0;      // value of the search result holding the key

    Dataset *dataset() const; // dmDados().dataset(componente)
    // The register window's own dataset: a copy of the data module's (same
    // statement, fields, rules, and the key parameter it last held).
    Dataset *criaDataset(QObject *parent) const;
};

DefinicaoCadastro cadastroEmpresas();
DefinicaoCadastro cadastroDepartamentos();
DefinicaoCadastro cadastroReps();
DefinicaoCadastro cadastroColaboradores();
DefinicaoCadastro cadastroUsuarios();

} // namespace kelvo
