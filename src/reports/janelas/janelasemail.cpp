/*
 * Shows the e-mail settings window and the composition window and joins them to the preview's PDF.
 * TfConfigMail fills its fields from leConfigEmail when it is built and calls gravaConfigEmail on
 * OK. TfEnviaEmailRelatorio reads the stored settings again on each send, adds recipients,
 * subject, body and attachments, and runs a ThEnviaEmail job, keeping its buttons disabled until
 * the job's terminou signal. enviaRelatorioPorEmail decides between the two: without a settings
 * file it only opens the settings window; otherwise it writes the PDF through a callback and opens
 * the composition window with that file attached.
 */
#include "reports/janelas/janelasemail.h"

#include "data/interacao.h"
#include "data/sistema.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo::relatorios {

TfConfigMail::TfConfigMail(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfConfigMail"));
    setWindowTitle(QStringLiteral("Configurações de envio de email"));
    auto *layout = new QVBoxLayout(this);

    auto *usuario = new QGroupBox(QStringLiteral("Informações sobre o usuário"), this);
    auto *fu = new QFormLayout(usuario);
    edNome = new QLineEdit(usuario);
    edEmail = new QLineEdit(usuario);
    fu->addRow(QStringLiteral("Nome:"), edNome);
    fu->addRow(QStringLiteral("Email:"), edEmail);
    layout->addWidget(usuario);

    auto *servidor = new QGroupBox(QStringLiteral("Informações sobre o servidor"), this);
    auto *fs = new QFormLayout(servidor);
    edServidor = new QLineEdit(servidor);
    edServidor->setToolTip(QStringLiteral("Servidor com TLS desde a conexão (porta 587); "
                                          "para outra porta use servidor:porta"));
    fs->addRow(QStringLiteral("Emails de saída (SMTP):"), edServidor);
    auto *linhaCA = new QHBoxLayout;
    edArquivoCA = new QLineEdit(servidor);
    edArquivoCA->setPlaceholderText(QStringLiteral("certificados do sistema"));
    edArquivoCA->setToolTip(QStringLiteral("Arquivo PEM da autoridade certificadora do servidor de email da "
                                           "empresa, quando ela não está entre as do sistema"));
    auto *btCA = new QToolButton(servidor);
    btCA->setText(QStringLiteral("..."));
    linhaCA->addWidget(edArquivoCA);
    linhaCA->addWidget(btCA);
    fs->addRow(QStringLiteral("Autoridade certificadora:"), linhaCA);
    // The file dialog starts at the path already typed; cancelling returns an empty name and keeps
    // the old text.
    connect(btCA, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(
            this, QStringLiteral("Autoridade certificadora"), edArquivoCA->text(),
            QStringLiteral("Certificados (*.pem *.crt);;Todos (*)"));
        if (!f.isEmpty())
            edArquivoCA->setText(f);
    });
    layout->addWidget(servidor);

    auto *conta = new QGroupBox(QStringLiteral("Dados da conta de emails"), this);
    auto *fc = new QFormLayout(conta);
    edUsuario = new QLineEdit(conta);
    edSenha = new QLineEdit(conta);
    edSenha->setEchoMode(QLineEdit::Password);
    ckAutenticacao = new QCheckBox(QStringLiteral("Meu servidor requer autenticação"), conta);
    fc->addRow(QStringLiteral("Usuário:"), edUsuario);
    fc->addRow(QStringLiteral("Senha:"), edSenha);
    fc->addRow(ckAutenticacao);
    layout->addWidget(conta);

    auto *botoes = new QDialogButtonBox(this);
    btOK = botoes->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btCancelar = botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    btOK->setDefault(true);
    layout->addWidget(botoes);
    connect(btOK, &QPushButton::clicked, this, &TfConfigMail::grava);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // Loaded last, after every field exists; a missing file leaves all fields empty and the check
    // box off.
    const ConfigEmail c = leConfigEmail();
    edNome->setText(c.nome);
    edEmail->setText(c.email);
    edServidor->setText(c.servidor);
    edArquivoCA->setText(c.arquivoCA);
    edUsuario->setText(c.usuario);
    edSenha->setText(c.senha);
    ckAutenticacao->setChecked(c.autenticacao);
    resize(480, sizeHint().height());
}

void TfConfigMail::grava()
{
    ConfigEmail c;
    c.nome = edNome->text();
    // E-mail, server and CA path are trimmed; name, user and password are stored as typed, so
    // spaces inside a password survive.
    c.email = edEmail->text().trimmed();
    c.servidor = edServidor->text().trimmed();
    c.arquivoCA = edArquivoCA->text().trimmed();
    c.usuario = edUsuario->text();
    c.senha = edSenha->text();
    c.autenticacao = ckAutenticacao->isChecked();
    // On a failed write the dialog stays open with its values, so the user can retry; accept()
    // comes only after success.
    if (!gravaConfigEmail(c)) {
        erro(QStringLiteral("Não foi possível gravar o arquivo ") + arquivoConfigEmail());
        return;
    }
    accept();
}

TfEnviaEmailRelatorio::TfEnviaEmailRelatorio(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfEnviaEmailRelatorio"));
    setWindowTitle(QStringLiteral("Enviar email"));
    auto *layout = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    edDestinatarios = new QLineEdit(this);
    edDestinatarios->setPlaceholderText(QStringLiteral("endereços separados por vírgula"));
    edAssunto = new QLineEdit(this);
    f->addRow(QStringLiteral("Destinatários"), edDestinatarios);
    f->addRow(QStringLiteral("Assunto do email"), edAssunto);
    layout->addLayout(f);
    layout->addWidget(new QLabel(QStringLiteral("Mensagem do email"), this));
    mmMensagem = new QPlainTextEdit(this);
    layout->addWidget(mmMensagem, 1);
    lbAnexos = new QLabel(this);
    lbAnexos->setWordWrap(true);
    layout->addWidget(lbAnexos);
    lbSituacao = new QLabel(this);
    layout->addWidget(lbSituacao);
    auto *botoes = new QHBoxLayout;
    btConfigurar = new QPushButton(QStringLiteral("Configurar"), this);
    btEnviar = new QPushButton(QStringLiteral("Enviar"), this);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btEnviar->setDefault(true);
    botoes->addWidget(btConfigurar);
    botoes->addStretch();
    botoes->addWidget(btEnviar);
    botoes->addWidget(btCancelar);
    layout->addLayout(botoes);
    connect(btEnviar, &QPushButton::clicked, this, &TfEnviaEmailRelatorio::envia);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The settings window writes the file itself; the next envia reads it again, so a change
    // applies to the following send.
    connect(btConfigurar, &QPushButton::clicked, this, [this] {
        TfConfigMail c(this);
        c.exec();
    });
    resize(560, 400);
}

TfEnviaEmailRelatorio::~TfEnviaEmailRelatorio() = default;

void TfEnviaEmailRelatorio::defineAnexos(const QStringList &a)
{
    // Full paths go to the send, the label only shows file names, so a list of one path ending in
    // relatorio.pdf reads "Anexo: relatorio.pdf".
    anexos = a;
    QStringList nomes;
    for (const QString &x : a)
        nomes << QFileInfo(x).fileName();
    lbAnexos->setText(QStringLiteral("Anexo: ") + nomes.join(QStringLiteral(", ")));
}

void TfEnviaEmailRelatorio::habilita(bool sim)
{
    btEnviar->setEnabled(sim);
    // Cancelar is disabled too, and reject() below covers the Escape key, so the window cannot
    // close during a send.
    btCancelar->setEnabled(sim);
    btConfigurar->setEnabled(sim);
}

void TfEnviaEmailRelatorio::envia()
{
    if (m_job && m_job->emAndamento())
        return; // never a second send while one runs
    habilita(false);
    // Settings are read afresh here, so the fields of this window only add to them.
    DadosEmail d = dadosDaConfig(leConfigEmail());
    d.destinatarios = edDestinatarios->text();
    d.assunto = edAssunto->text();
    // The body becomes one entry per line of the text box.
    d.corpo = mmMensagem->toPlainText().split(QLatin1Char('\n'));
    d.anexos = anexos;
    d.mostraMensagens = true;
    d.tempos = tempos;
    // Only a finished job reaches this point; it is replaced by a new one parented to this window,
    // so the last job is also destroyed with it.
    delete m_job;
    m_job = new ThEnviaEmail(d, this);
    // Connected before inicia(), so even a send that ends at once has its outcome shown.
    connect(m_job, &ThEnviaEmail::terminou, this, &TfEnviaEmailRelatorio::terminou);
    lbSituacao->setText(QStringLiteral("Enviando o email..."));
    m_job->inicia();
}

void TfEnviaEmailRelatorio::terminou(bool ok)
{
    // The failure text here is fixed; libcurl's reason stays in the job's detalhe().
    lbSituacao->setText(ok ? mensagemEmailEnviado() : QStringLiteral("O email não foi enviado."));
    habilita(true);
}

void TfEnviaEmailRelatorio::reject()
{
    // Closing while the message is on its way would leave its outcome unsaid.
    if (m_job && m_job->emAndamento())
        return;
    QDialog::reject();
}

void enviaRelatorioPorEmail(QWidget *parent, const QString &titulo,
                            const std::function<bool(const QString &, QString *)> &gravaPdf)
{
    if (!existeConfigEmail()) {
        TfConfigMail c(parent);
        if (c.exec() == QDialog::Accepted)
            informa(QStringLiteral("Configurações efetuadas com sucesso!"));
        return;
    }
    // The PDF name is fixed, so each send overwrites the previous relatorio.pdf.
    const QString arquivo = PastaPrograma() + QStringLiteral("relatorio.pdf");
    QString e;
    // A failed write shows the error and opens no composition window.
    if (!gravaPdf(arquivo, &e)) {
        erro(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo + QStringLiteral(": ") + e);
        return;
    }
    TfEnviaEmailRelatorio janela(parent);
    janela.edAssunto->setText(QStringLiteral("Enviando relatório ") + titulo);
    janela.defineAnexos({arquivo});
    janela.exec();
}

} // namespace kelvo::relatorios
