#pragma once
// T_FPai, the base of every register window: the header with the title and
// the search box, the seven record actions at the bottom with their enabling
// rules, the keys (Esc cancels an edit, Insert adds, F3 searches or, while
// editing, goes to the search box), the delete and save-on-close questions,
// the status bar (version, user, date in words) and the system-log entries.
//
// A register builds its fields in corpo(), binds them through vinculo(), and
// extends the actions by overriding them (calling the base).  The window edits
// its own copy of the data module's dataset named by its DefinicaoCadastro
// (statement, fields, rules) and opens it on the key that dataset's parameter
// held when the window was made.

#include "data/cadastro.h"

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolBar;
class QVBoxLayout;

namespace kelvo {

class Dataset;
class VinculoCampos;

class T_FPai : public QDialog
{
    Q_OBJECT
public:
    T_FPai(const DefinicaoCadastro &definicao, QWidget *parent = nullptr);
    ~T_FPai() override;

    Dataset *dataset() const { return m_ds; }
    VinculoCampos *vinculo() const { return m_vinculo; }
    const DefinicaoCadastro &definicao() const { return m_def; }
    // Where the register lays out its fields.
    QWidget *corpo() const { return m_corpo; }

    QLabel *Label1() const { return m_label1; }
    QLineEdit *edPesquisa() const { return m_edPesquisa; }
    QToolBar *barra() const { return m_barra; }
    QStatusBar *barraStatus() const { return m_status; }
    QAction *ActIncluir, *ActAlterar, *ActExcluir, *ActGravar, *ActCancelar, *ActLocalizar, *ActSair;

    // The record actions (each does nothing when its action is disabled).
    virtual void incluir();
    virtual void alterar();
    virtual void excluir();
    // Logs and posts; false when refused by a rule or the database (shown).
    virtual bool gravar();
    virtual void cancelar();
    // Localizar: the register's search; Enter in the search box runs
    // pesquisaTexto with the box's text.
    virtual void localizar();
    virtual void pesquisaTexto(const QString &texto);

    // Re-opens the dataset on `chave` (its key parameter); false with the error shown.
    bool abreNaChave(const QVariant &chave);
    // Runs a search and re-opens on the chosen key; true when a record was chosen.
    bool pesquisaEAbre(const ConsultaPesquisa &consulta, int posicaoChave, bool exigePositivo = false);

    void registraLog(const QString &mensagem);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    // Called after every change of record or state (enabling, captions).
    virtual void estadoMudou();

private:
    void atualizaAcoes();
    bool podeFechar();

    DefinicaoCadastro m_def;
    Dataset *m_ds;
    VinculoCampos *m_vinculo;
    QLabel *m_label1;
    QLineEdit *m_edPesquisa;
    QWidget *m_corpo;
    QToolBar *m_barra;
    QStatusBar *m_status;
    bool m_aberto = false;
    bool m_fechando = false;
};

} // namespace kelvo
