/*
 * Builds the new-password dialog and the users register form on top of T_FPai. The form binds
 * login and name to the dataset and keeps "&Altera Senha" visible only while an existing user is
 * in Editando state. Saving a new user runs the field rules, checks the login (unmasked mode
 * only), asks for a password through the dialog, creates and grants the server account when not
 * masked, and stores the password hash before the record is written. Changing a password follows a
 * similar path for an existing user, then saves through gravar().
 */
#include "registers/tfusuario.h"

#include "data/contasbanco.h"
#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "registers/cabecalho.h"
#include "registers/vinculo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

// Hook run by pedeSenha() just before exec(), so tests can fill or confirm the dialog.
std::function<void(TfAlteraSenhaUsuario &)> TfAlteraSenhaUsuario::aoMostrar;

TfAlteraSenhaUsuario::TfAlteraSenhaUsuario(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fAlteraSenhaUsuario"));
    setWindowTitle(tituloAplicacao());
    auto *cab = new CabecalhoCadastro(QStringLiteral("Senha de usuário"), this);
    edNovaSenha = new QLineEdit(this);
    edNovaSenha->setObjectName(QStringLiteral("edNovaSenha"));
    edNovaSenha->setEchoMode(QLineEdit::Password);
    edNovaSenha->setMaxLength(100);
    edConfirma = new QLineEdit(this);
    edConfirma->setObjectName(QStringLiteral("edConfirma"));
    edConfirma->setEchoMode(QLineEdit::Password);
    edConfirma->setMaxLength(100);
    auto *g = new QGridLayout;
    g->setContentsMargins(16, 12, 16, 8);
    auto *r1 = new QLabel(QStringLiteral("Nova Senha"), this);
    auto *r2 = new QLabel(QStringLiteral("Confirma"), this);
    r1->setBuddy(edNovaSenha);
    r2->setBuddy(edConfirma);
    g->addWidget(r1, 0, 0);
    g->addWidget(edNovaSenha, 0, 1);
    g->addWidget(r2, 1, 0);
    g->addWidget(edConfirma, 1, 1);
    btConfirma = new QPushButton(QStringLiteral("&Confima"), this);
    btConfirma->setObjectName(QStringLiteral("btConfirma"));
    // With auto-default off, Enter in a box does not press a button; the returnPressed connections
    // below decide what Enter does.
    btConfirma->setAutoDefault(false);
    btCancela = new QPushButton(QStringLiteral("C&ancela"), this);
    btCancela->setObjectName(QStringLiteral("btCancela"));
    btCancela->setAutoDefault(false);
    auto *b = new QHBoxLayout;
    b->setContentsMargins(16, 0, 16, 12);
    b->addStretch();
    b->addWidget(btConfirma);
    b->addWidget(btCancela);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(cab);
    raiz->addLayout(g);
    raiz->addLayout(b);
    resize(400, 190);
    connect(btConfirma, &QPushButton::clicked, this, &TfAlteraSenhaUsuario::confirma);
    connect(btCancela, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the first box moves to the confirmation; Enter there runs the same check as the
    // button.
    connect(edNovaSenha, &QLineEdit::returnPressed, this, [this] { edConfirma->setFocus(); });
    connect(edConfirma, &QLineEdit::returnPressed, this, &TfAlteraSenhaUsuario::confirma);
}

QString TfAlteraSenhaUsuario::senha() const
{
    return edNovaSenha->text();
}

// Checks run in order: empty password first, then mismatch, each returning the focus to the box to
// correct. Only a passing check accepts the dialog.
bool TfAlteraSenhaUsuario::confirma()
{
    if (edNovaSenha->text().isEmpty()) {
        avisa(QStringLiteral("É preciso informar uma senha para esse usuário!"));
        edNovaSenha->setFocus();
        return false;
    }
    if (edNovaSenha->text() != edConfirma->text()) {
        avisa(QStringLiteral("Senhas não conferem. Favor digitar novamente."));
        edConfirma->setFocus();
        return false;
    }
    accept();
    return true;
}

void TfAlteraSenhaUsuario::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set after the base show so it lands on the first box each time the dialog opens.
    edNovaSenha->setFocus();
}

TfUsuario::TfUsuario(QWidget *parent) : T_FPai(cadastroUsuarios(), parent)
{
    setObjectName(QStringLiteral("fUsuario"));
    QWidget *c = corpo();
    auto *g = new QGridLayout(c);
    g->setContentsMargins(16, 14, 16, 14);
    edLogin = new QLineEdit(c);
    edLogin->setObjectName(QStringLiteral("edLogin"));
    edNome = new QLineEdit(c);
    edNome->setObjectName(QStringLiteral("edNome"));
    auto *r1 = new QLabel(QStringLiteral("Login"), c);
    auto *r2 = new QLabel(QStringLiteral("Nome do usuário"), c);
    r1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btAlteraSenha = new QPushButton(QStringLiteral("&Altera Senha"), c);
    btAlteraSenha->setObjectName(QStringLiteral("btAlteraSenha"));
    btAlteraSenha->setAutoDefault(false);
    // Hidden until alterar() puts an existing record in Editando.
    btAlteraSenha->setVisible(false);
    g->addWidget(r1, 0, 0);
    g->addWidget(edLogin, 0, 1);
    g->addWidget(btAlteraSenha, 0, 2);
    g->addWidget(r2, 1, 0);
    g->addWidget(edNome, 1, 1, 1, 2);
    g->setColumnStretch(1, 1);
    g->setRowStretch(2, 1);
    vinculo()->liga(edLogin, QStringLiteral("login"), {}, r1);
    OpcoesCampo nome;
    nome.maiusculas = true;
    vinculo()->liga(edNome, QStringLiteral("nomeusuario"), nome, r2);
    connect(btAlteraSenha, &QPushButton::clicked, this, &TfUsuario::alteraSenha);
    resize(720, 260);
}

void TfUsuario::incluir()
{
    T_FPai::incluir();
    btAlteraSenha->setVisible(false);
    // The base may refuse to insert, so focus moves only when the dataset really entered editing.
    if (dataset()->editando())
        edLogin->setFocus();
}

void TfUsuario::alterar()
{
    T_FPai::alterar();
    // Shown only in Editando, never in Inserindo: a new user gets a password when it is first
    // saved.
    btAlteraSenha->setVisible(dataset()->estado() == Dataset::Estado::Editando);
}

void TfUsuario::excluir()
{
    T_FPai::excluir();
    btAlteraSenha->setVisible(false);
}

void TfUsuario::cancelar()
{
    T_FPai::cancelar();
    // After the base cancel the button stays only if the dataset is still in Editando.
    btAlteraSenha->setVisible(dataset()->estado() == Dataset::Estado::Editando);
}

bool TfUsuario::pedeSenha(QString *senha)
{
    TfAlteraSenhaUsuario janela(this);
    if (TfAlteraSenhaUsuario::aoMostrar)
        TfAlteraSenhaUsuario::aoMostrar(janela);
    // On cancel *senha is left untouched and the caller stops.
    if (janela.exec() != QDialog::Accepted)
        return false;
    *senha = janela.senha();
    return true;
}

bool TfUsuario::gravar()
{
    Dataset *ds = dataset();
    if (!ds->editando())
        return false;
    // Masked mode skips every server-account step and keeps only the hash.
    const bool mascarado = configBanco().mascarado;
    const QString login = ds->texto(QStringLiteral("login"));
    if (ds->estado() == Dataset::Estado::Inserindo) {
        // Nothing reaches the server for a record the rules would refuse, nor
        // for a login that cannot be written into an account statement.
        if (!dmDados().VerificaCamposBeforePost(*ds))
            return false;
        if (!mascarado && !loginDeContaValido(login)) {
            avisa(mensagemLoginInvalido());
            edLogin->setFocus();
            return false;
        }
        QString senha;
        if (!pedeSenha(&senha))
            return false;
        // In unmasked mode the account is created and granted before the hash is computed and
        // before the record is written.
        if (!mascarado) {
            CriaUsuarioBanco(login, senha);
            ConcedePermissoes(dmDados().NomeBanco(), login);
        }
        ErroBanco e;
        const QString hash = dmDados().CriptografaSenha(senha, &e);
        // An empty hash counts as failure even when no database error was reported.
        if (!e.ok() || hash.isEmpty()) {
            erro(e.texto());
            return false;
        }
        ds->defineValor(QStringLiteral("senha"), hash);
    } else if (!mascarado && loginDeContaValido(login)) {
        ConcedePermissoes(dmDados().NomeBanco(), login);
    }
    const ResultadoGravacao r = gravaRegistro(*ds);
    // Database errors are shown here; any other not-ok result just returns false.
    if (r.erroBanco()) {
        erro(r.erro.texto());
        return false;
    }
    if (!r.ok())
        return false;
    btAlteraSenha->setVisible(false);
    return true;
}

void TfUsuario::alteraSenha()
{
    Dataset *ds = dataset();
    // Works only on an existing user in Editando; Inserindo sets the password inside gravar().
    if (ds->estado() != Dataset::Estado::Editando)
        return;
    QString senha;
    if (!pedeSenha(&senha))
        return;
    const QString login = ds->texto(QStringLiteral("login"));
    ErroBanco e;
    // In unmasked mode the server password is changed first; a refusal stops before the hash is
    // stored.
    if (!configBanco().mascarado && !AlteraSenhaBanco(login, senha, &e)) {
        informa(QStringLiteral("Usuário sem autorização para mudar a senha!") + QLatin1Char('\r') +
                e.texto());
        return;
    }
    const QString hash = dmDados().CriptografaSenha(senha, &e);
    if (!e.ok() || hash.isEmpty()) {
        informa(QStringLiteral("Usuário sem autorização para mudar a senha!") + QLatin1Char('\r') +
                e.texto());
        return;
    }
    ds->defineValor(QStringLiteral("senha"), hash);
    // The dataset is still in Editando, so gravar() takes the existing-user branch and writes the
    // new hash.
    gravar();
}

} // namespace kelvo
