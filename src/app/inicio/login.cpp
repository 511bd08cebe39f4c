/*
 * A modal login form whose accept refuses blank fields; Enter moves from the login box to the
 * password box and then submits. preparaNovaTentativa and showEvent together decide which box gets
 * the focus when the window shows again after a refusal.
 */
#include "app/inicio/login.h"

#include "data/interacao.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

TfmLogin::TfmLogin(QWidget *parent)
    // A title and no title-bar buttons: the window is left by "OK" or "Cancelar".
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("fmLogin"));
    setWindowTitle(QStringLiteral("Horatrix - Kelvo"));
    setModal(true);

    m_login = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("edLogin"));
    m_senha = new QLineEdit(this);
    m_senha->setObjectName(QStringLiteral("edSenha"));
    m_senha->setEchoMode(QLineEdit::Password);
    m_senha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Login"), m_login);
    form->addRow(QStringLiteral("Senha"), m_senha);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("btOK"));
    // Neither button is auto-default, so Enter in a box is left to the returnPressed connections
    // below instead of clicking a button.
    m_ok->setAutoDefault(false);
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btCancelar"));
    m_cancelar->setAutoDefault(false);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(m_ok);
    botoes->addWidget(m_cancelar);

    auto *tudo = new QVBoxLayout(this);
    tudo->addLayout(form);
    tudo->addLayout(botoes);
    setMinimumWidth(300);
    // A fixed size, so that no window manager offers to maximize it.
    tudo->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, &TfmLogin::accept);
    connect(m_cancelar, &QPushButton::clicked, this, &TfmLogin::reject); // Esc rejects too
    // Enter in the login box moves on; Enter in the password box is "OK".
    connect(m_login, &QLineEdit::returnPressed, m_senha, [this] { m_senha->setFocus(); });
    connect(m_senha, &QLineEdit::returnPressed, this, &TfmLogin::accept);
}

QString TfmLogin::login() const
{
    return m_login->text();
}
QString TfmLogin::senha() const
{
    return m_senha->text();
}

void TfmLogin::accept()
{
    // Only blank or all-space text is refused; login() and senha() still return the untrimmed
    // text, so a password with spaces around it is passed on as typed.
    if (m_login->text().trimmed().isEmpty()) {
        avisa(QStringLiteral("Favor informar login!"));
        m_login->setFocus();
        return;
    }
    if (m_senha->text().trimmed().isEmpty()) {
        avisa(QStringLiteral("Favor informar a senha!"));
        m_senha->setFocus();
        return;
    }
    QDialog::accept();
}

void TfmLogin::preparaNovaTentativa()
{
    m_senha->clear();
    // The next showEvent reads and resets this flag, so it affects only one showing.
    m_novaTentativa = true;
}

void TfmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The password box gets the focus only when a login is already there; with an empty login the
    // user is sent to the login box first.
    if (m_novaTentativa && !m_login->text().trimmed().isEmpty())
        m_senha->setFocus();
    else
        m_login->setFocus();
    m_novaTentativa = false;
}

} // namespace kelvo
