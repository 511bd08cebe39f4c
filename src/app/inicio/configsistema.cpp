/*
 * Builds the modal first-run form and moves DadosConfigInicial in and out of it: setDados fills
 * the boxes, dados reads them back, and mostraConfigSistema runs the dialog and copies the values
 * out only when it is accepted. accept keeps the dialog open while the port text fails
 * portaValida. focaCampo and showEvent put the cursor, with the text selected, in the box a failed
 * test pointed at, each time the window shows.
 */
#include "app/inicio/configsistema.h"

#include "data/interacao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {
// Both the user box and the password box are made here, so the account name is hidden while it is
// typed too.
QLineEdit *caixaSenha(QWidget *pai, const QString &nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setEchoMode(QLineEdit::Password);
    // Characters show as "*", whatever the style would use.
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    return e;
}
} // namespace

TfConfigSistema::TfConfigSistema(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fConfigSistema"));
    setWindowTitle(QStringLiteral("Configurações iniciais"));
    setModal(true);

    auto *cabecalho = new QLabel(QStringLiteral("Configurações iniciais"), this);
    cabecalho->setObjectName(QStringLiteral("lbCabecalho"));
    QFont f = cabecalho->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    cabecalho->setFont(f);

    m_host = new QLineEdit(QStringLiteral("localhost"), this);
    m_host->setObjectName(QStringLiteral("edHost"));
    m_banco = new QLineEdit(this);
    m_banco->setObjectName(QStringLiteral("edBanco"));
    m_tipo = new QComboBox(this);
    m_tipo->setObjectName(QStringLiteral("cbTipoBanco"));
    m_tipo->addItems({QStringLiteral("MySQL"), QStringLiteral("SQL Server")});
    m_porta = new QLineEdit(QStringLiteral("3309"), this);
    m_porta->setObjectName(QStringLiteral("edPorta"));
    m_mascarado = new QCheckBox(QStringLiteral("Usar conexão ao banco de dados mascarada ??"), this);
    m_mascarado->setObjectName(QStringLiteral("ckMascarado"));
    m_mascarado->setToolTip(
        QStringLiteral("Para cada instalação, apenas um computador deverá comunicar com os "
                       "equipamentos. Se tiver dúvidas sobre essa opção, deixe DESMARCADO"));
    m_usuario = caixaSenha(this, QStringLiteral("edUsuario"));
    m_senha = caixaSenha(this, QStringLiteral("edSenha"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Endereço IP do servidor:"), m_host);
    form->addRow(QStringLiteral("Nome da base de dados:"), m_banco);
    form->addRow(QStringLiteral("Tipo de banco de dados:"), m_tipo);
    form->addRow(QStringLiteral("Porta:"), m_porta);
    form->addRow(m_mascarado);
    form->addRow(QStringLiteral("Usuario:"), m_usuario);
    form->addRow(QStringLiteral("Senha:"), m_senha);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("btOK"));
    m_ok->setDefault(true);
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btCancelar"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(m_ok);
    botoes->addWidget(m_cancelar);

    auto *tudo = new QVBoxLayout(this);
    tudo->addWidget(cabecalho);
    tudo->addLayout(form);
    tudo->addLayout(botoes);

    connect(m_ok, &QPushButton::clicked, this, &TfConfigSistema::accept);
    connect(m_cancelar, &QPushButton::clicked, this, &TfConfigSistema::reject);
    connect(m_tipo, &QComboBox::currentIndexChanged, this, &TfConfigSistema::tipoEscolhido);

    // The explicit call is needed because setCurrentIndex emits no signal when the index is
    // already the one asked for; either way the port box ends up enabled only for MySQL, so a new
    // window starts with it disabled.
    m_tipo->setCurrentIndex(static_cast<int>(Dialeto::SQLServer));
    tipoEscolhido(m_tipo->currentIndex());
    setMinimumWidth(420);
}

void TfConfigSistema::tipoEscolhido(int indice)
{
    // The port is only used by MySQL.
    m_porta->setEnabled(indice == static_cast<int>(Dialeto::MySQL));
}

DadosConfigInicial TfConfigSistema::dados() const
{
    DadosConfigInicial d;
    d.host = m_host->text();
    d.banco = m_banco->text();
    // Index 1 is the second item, "SQL Server"; any other index, including -1 for no selection,
    // gives MySQL.
    d.dialeto = m_tipo->currentIndex() == 1 ? Dialeto::SQLServer : Dialeto::MySQL;
    d.porta = m_porta->text();
    d.mascarado = m_mascarado->isChecked();
    d.usuario = m_usuario->text();
    d.senha = m_senha->text();
    return d;
}

void TfConfigSistema::setDados(const DadosConfigInicial &d)
{
    m_host->setText(d.host);
    m_banco->setText(d.banco);
    // Relies on each Dialeto value being the index of its item in m_tipo; a changed index enables
    // or disables the port box through the signal.
    m_tipo->setCurrentIndex(static_cast<int>(d.dialeto));
    m_porta->setText(d.porta);
    m_mascarado->setChecked(d.mascarado);
    m_usuario->setText(d.usuario);
    m_senha->setText(d.senha);
}

void TfConfigSistema::accept()
{
    // The port is checked whatever the dialect; with SQL Server the box is disabled and cannot
    // take the focus, so only the warning tells the user, and the dialog stays open.
    if (!portaValida(m_porta->text())) {
        avisa(mensagemPortaInvalida());
        if (m_porta->isEnabled()) {
            m_porta->setFocus();
            m_porta->selectAll();
        }
        return;
    }
    QDialog::accept();
}

void TfConfigSistema::focaCampo(CampoConfig campo)
{
    // The field is kept, so each later showing focuses the same box until it changes; when called
    // while visible, showEvent with a null event applies it at once without repeating Qt's own
    // show handling.
    m_foco = campo;
    if (isVisible())
        showEvent(nullptr);
}

QLineEdit *TfConfigSistema::campo(CampoConfig campo) const
{
    switch (campo) {
    case CampoConfig::Host:
        return m_host;
    case CampoConfig::Banco:
        return m_banco;
    case CampoConfig::Porta:
        // A disabled port box cannot hold the focus, so the address box gets it instead.
        return m_porta->isEnabled() ? m_porta : m_host;
    case CampoConfig::Usuario:
        return m_usuario;
    case CampoConfig::Nenhum:
        break;
    }
    // Nenhum, and any value not listed, falls to the address box, the first in the form.
    return m_host;
}

void TfConfigSistema::showEvent(QShowEvent *event)
{
    // A null event means the call came from focaCampo, not from Qt.
    if (event)
        QDialog::showEvent(event);
    QLineEdit *e = campo(m_foco);
    e->setFocus();
    e->selectAll();
}

bool mostraConfigSistema(TfConfigSistema &janela, DadosConfigInicial &dados)
{
    // On cancel `dados` is left untouched, so the caller keeps the values of the last attempt.
    if (janela.exec() != QDialog::Accepted)
        return false;
    dados = janela.dados();
    return true;
}

} // namespace kelvo
