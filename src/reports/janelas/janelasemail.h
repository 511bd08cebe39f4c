#pragma once
// The e-mail windows: settings (TfConfigMail, "Configurações de envio de
// email") and composition (TfEnviaEmailRelatorio, "Enviar email").

#include "reports/email.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kelvo::relatorios {

class TfConfigMail : public QDialog
{
    Q_OBJECT
public:
    explicit TfConfigMail(QWidget *parent = nullptr);

    QLineEdit *edNome;
    QLineEdit *edEmail;
    QLineEdit *edServidor;
    QLineEdit *edArquivoCA;
    QLineEdit *edUsuario;
    QLineEdit *edSenha;
    QCheckBox *ckAutenticacao;
    QPushButton *btOK;
    QPushButton *btCancelar;

private:
    void grava();
};

class TfEnviaEmailRelatorio : public QDialog
{
    Q_OBJECT
public:
    explicit TfEnviaEmailRelatorio(QWidget *parent = nullptr);
    ~TfEnviaEmailRelatorio() override;

    QStringList anexos; // filled by the opener
    void defineAnexos(const QStringList &a);

    QLineEdit *edDestinatarios;
    QLineEdit *edAssunto;
    QPlainTextEdit *mmMensagem;
    QLabel *lbAnexos;
    QLabel *lbSituacao;
    QPushButton *btEnviar;
    QPushButton *btCancelar;
    QPushButton *btConfigurar;

    // The bounds of the send (tests shorten them).
    TemposEmail tempos;
    ThEnviaEmail *envioAtual() const { return m_job; }

protected:
    void reject() override;

private:
    void envia();
    void terminou(bool ok);
    void habilita(bool sim);

    ThEnviaEmail *m_job = nullptr;
};

// The preview's "Enviar email": with cfgmail.cfg, the PDF written by `gravaPdf`
// to relatorio.pdf in the program folder and the composition window; without
// it, the settings window (and nothing written).
void enviaRelatorioPorEmail(QWidget *parent, const QString &titulo,
                            const std::function<bool(const QString &arquivo, QString *erro)> &gravaPdf);

} // namespace kelvo::relatorios
