#pragma once
// E-mail of reports: the settings file cfgmail.cfg (section CONFIG, texts in
// Base64 of their Windows-1252 bytes) and the send job ThEnviaEmail.
//
// The send goes through libcurl: TLS from the first byte (implicit TLS) on port
// 587 unless SERVSMTP ends in ":port", TLS 1.2 or newer, AUTH LOGIN only when
// AUTH is set, one multipart message with the attachments.  It runs on a worker
// thread that only reports back through a queued signal, so the window that
// started it stays responsive; a stalled server is given up after the bounds in
// TemposEmail.  Certificates are checked against the system's store, or the file
// named by the CA-file key, CURL_CA_BUNDLE or SSL_CERT_FILE (in this order).

#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>

class QThread;

namespace kelvo::relatorios {

struct ConfigEmail
{
    QString nome;              // NOMEAMIGAVEL
    QString email;             // EMAIL
    QString servidor;          // SERVSMTP, "host" or "host:port"
    QString usuario;           // USER
    QString senha;             // PASSWORD
    bool autenticacao = false; // AUTH
    QString arquivoCA;         // ARQUIVOCA (plain path): the company's own certificate authority
};

QString arquivoConfigEmail(); // cfgmail.cfg in the program folder
bool existeConfigEmail();
// Read afresh every time; a missing file gives empty texts and AUTH off; a
// value that is not valid Base64 reads as empty.
ConfigEmail leConfigEmail();
bool gravaConfigEmail(const ConfigEmail &c);

// Every bound of the send in one place (seconds); tests pass shorter ones.
struct TemposEmail
{
    int conexao = 60;  // TCP connection and TLS handshake
    int resposta = 60; // each server reply
    int parada = 60;   // a transfer that moves no byte for this long
};

struct DadosEmail
{
    QString servidor;
    QString usuario;
    QString senha;
    QString remetente;
    QString nomeRemetente;
    bool autenticacao = false;
    QString destinatarios; // separated by commas
    QString assunto;
    QStringList corpo;
    QStringList anexos;
    bool mostraMensagens = true;
    QString arquivoCA;
    TemposEmail tempos;
};

DadosEmail dadosDaConfig(const ConfigEmail &c);

inline QString mensagemEmailEnviado()
{
    return QStringLiteral("Email enviado com sucesso!");
}
inline QString mensagemEmailFalhou()
{
    return QStringLiteral("Não foi possível enviar o email! Verifique as configurações com o Administrador");
}

// The message as sent (headers, text part, attachments in Base64); false with
// *erro when an attachment cannot be read or there is no recipient.
bool montaMensagem(const DadosEmail &d, QByteArray *mensagem, QStringList *enderecos, QString *erro);
// "=?UTF-8?B?...?=" when the text is not plain ASCII.
QByteArray codificaCabecalho(const QString &texto);

class ThEnviaEmail : public QObject
{
    Q_OBJECT
public:
    explicit ThEnviaEmail(DadosEmail dados, QObject *parent = nullptr);
    ~ThEnviaEmail() override;

    // Starts the send; false when one is already running (never two at once).
    bool inicia();
    bool emAndamento() const { return m_andamento; }
    bool sucesso() const { return m_sucesso; }
    // libcurl's reason of a failure (for kelvo-rep's standard error).
    QString detalhe() const { return m_detalhe; }

Q_SIGNALS:
    void terminou(bool sucesso);

private:
    void fim(bool ok, const QString &detalhe);

    DadosEmail m_dados;
    std::atomic<bool> m_andamento{false};
    bool m_sucesso = false;
    QString m_detalhe;
    QThread *m_trabalho = nullptr;
};

} // namespace kelvo::relatorios
