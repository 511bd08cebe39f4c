#pragma once
// The users window and the new-password window.  In the normal (not masked)
// connection mode every application user is also a database-server account
// with the same password: a new user's account is created and granted when
// the user is first saved, and "&Altera Senha" changes the server password
// with the stored hash.  In masked mode only the hash is stored.

#include "registers/tfpai.h"

class QLineEdit;
class QPushButton;

namespace kelvo {

class TfAlteraSenhaUsuario : public QDialog
{
    Q_OBJECT
public:
    explicit TfAlteraSenhaUsuario(QWidget *parent = nullptr);
    QString senha() const;
    QLineEdit *edNovaSenha, *edConfirma;
    QPushButton *btConfirma, *btCancela;

    // Checks both boxes; true closes the window as confirmed.
    bool confirma();

    // Called when any new-password window is about to show (tests, screenshots).
    static std::function<void(TfAlteraSenhaUsuario &)> aoMostrar;

protected:
    void showEvent(QShowEvent *event) override;
};

class TfUsuario : public T_FPai
{
    Q_OBJECT
public:
    explicit TfUsuario(QWidget *parent = nullptr);

    void incluir() override;
    void alterar() override;
    void excluir() override;
    void cancelar() override;
    bool gravar() override;
    // "&Altera Senha": only while an existing user is being edited.
    void alteraSenha();

    QLineEdit *edLogin, *edNome;
    QPushButton *btAlteraSenha;

private:
    // Shows the new-password window; empty when it was cancelled.
    bool pedeSenha(QString *senha);
};

} // namespace kelvo
