/*
 * Sends reports by SMTP. The settings live in cfgmail.cfg in the program folder, with each text
 * value base64-encoded alongside an authentication flag and an optional CA file. montaMensagem
 * builds a multipart MIME message with the body and attachments in base64 lines, and envia hands
 * it to libcurl with TLS required and the server certificate checked. ThEnviaEmail runs envia on a
 * worker thread, one send at a time, and returns to its own thread through fim, which stores the
 * outcome and emits terminou.
 */
#include "reports/email.h"

#include "data/arquivoini.h"
#include "data/interacao.h"
#include "data/sistema.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QUuid>
#include <curl/curl.h>
#include <mutex>

namespace kelvo::relatorios {

namespace {
const QString Secao = QStringLiteral("CONFIG");
}

QString arquivoConfigEmail()
{
    return PastaPrograma() + QStringLiteral("cfgmail.cfg");
}

bool existeConfigEmail()
{
    return QFileInfo::exists(arquivoConfigEmail());
}

ConfigEmail leConfigEmail()
{
    ConfigEmail c;
    // Without the file, the ConfigEmail defaults come back unchanged.
    if (!existeConfigEmail())
        return c;
    ArquivoIni ini(arquivoConfigEmail());
    // Each text value is stored base64-encoded; only ARQUIVOCA is read as plain text.
    c.nome = decodificaBase64(ini.leTexto(Secao, QStringLiteral("NOMEAMIGAVEL")));
    c.email = decodificaBase64(ini.leTexto(Secao, QStringLiteral("EMAIL")));
    c.servidor = decodificaBase64(ini.leTexto(Secao, QStringLiteral("SERVSMTP")));
    c.usuario = decodificaBase64(ini.leTexto(Secao, QStringLiteral("USER")));
    c.senha = decodificaBase64(ini.leTexto(Secao, QStringLiteral("PASSWORD")));
    c.autenticacao = ini.leBooleano(Secao, QStringLiteral("AUTH"), false);
    c.arquivoCA = ini.leTexto(Secao, QStringLiteral("ARQUIVOCA")).trimmed();
    return c;
}

bool gravaConfigEmail(const ConfigEmail &c)
{
    ArquivoIni ini(arquivoConfigEmail());
    // Every key is written even after an earlier write fails, because the call comes before && ok;
    // ok ends false if any write failed.
    bool ok = ini.escreveTexto(Secao, QStringLiteral("NOMEAMIGAVEL"), codificaBase64(c.nome));
    ok = ini.escreveTexto(Secao, QStringLiteral("EMAIL"), codificaBase64(c.email)) && ok;
    ok = ini.escreveTexto(Secao, QStringLiteral("SERVSMTP"), codificaBase64(c.servidor)) && ok;
    ok = ini.escreveTexto(Secao, QStringLiteral("USER"), codificaBase64(c.usuario)) && ok;
    ok = ini.escreveTexto(Secao, QStringLiteral("PASSWORD"), codificaBase64(c.senha)) && ok;
    ok = ini.escreveBooleano(Secao, QStringLiteral("AUTH"), c.autenticacao) && ok;
    // The CA-file key is ours: kept only when it was ever given.
    if (!c.arquivoCA.isEmpty() || ini.existe(Secao, QStringLiteral("ARQUIVOCA")))
        ok = ini.escreveTexto(Secao, QStringLiteral("ARQUIVOCA"), c.arquivoCA) && ok;
    return ok;
}

DadosEmail dadosDaConfig(const ConfigEmail &c)
{
    DadosEmail d;
    d.servidor = c.servidor;
    d.usuario = c.usuario;
    d.senha = c.senha;
    d.remetente = c.email;
    d.nomeRemetente = c.nome;
    d.autenticacao = c.autenticacao;
    d.arquivoCA = c.arquivoCA;
    return d;
}

QByteArray codificaCabecalho(const QString &texto)
{
    // Any character outside 32..126, including tab, CR and LF, forces the encoded form.
    bool ascii = true;
    for (QChar ch : texto)
        ascii = ascii && ch.unicode() >= 32 && ch.unicode() < 127;
    if (ascii)
        return texto.toLatin1();
    // Encoded words of at most 75 characters (45 bytes of text each), whole
    // characters per word.
    QByteArray r;
    QByteArray palavra;
    auto fecha = [&] {
        if (palavra.isEmpty())
            return;
        // Every word after the first goes on a folded continuation line, CRLF followed by a space.
        if (!r.isEmpty())
            r += "\r\n ";
        r += "=?UTF-8?B?" + palavra.toBase64() + "?=";
        palavra.clear();
    };
    for (qsizetype i = 0; i < texto.size(); ++i) {
        QString ch(texto.at(i));
        // A surrogate pair is kept together so that no character's UTF-8 bytes split across two
        // words. At most 45 bytes become 60 base64 characters, which with "=?UTF-8?B?" and "?="
        // makes 72, under the 75-character limit.
        if (texto.at(i).isHighSurrogate() && i + 1 < texto.size())
            ch += texto.at(++i);
        const QByteArray b = ch.toUtf8();
        if (palavra.size() + b.size() > 45)
            fecha();
        palavra += b;
    }
    fecha();
    return r;
}

namespace {

// Cuts the base64 into 76-character lines, each ending in CRLF; 100 input bytes give 136
// characters, split into a line of 76 and a line of 60.
QByteArray base64EmLinhas(const QByteArray &dados)
{
    const QByteArray b = dados.toBase64();
    QByteArray r;
    r.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76)
        r += b.mid(i, 76) + "\r\n";
    return r;
}

QByteArray nomeArquivoCabecalho(const QString &nome)
{
    QString n = nome;
    // Quotes and backslashes are removed because the name goes inside a quoted header parameter.
    n.remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
    return codificaCabecalho(n);
}

} // namespace

// Recipients are split on commas, trimmed, and empty entries dropped; enderecos is also returned
// for the SMTP recipient list. The function fails with *erro when no recipient remains, when an
// address holds CR, LF, < or >, since it is placed inside <> and in headers, or when an attachment
// cannot be opened.
bool montaMensagem(const DadosEmail &d, QByteArray *mensagem, QStringList *enderecos, QString *erro)
{
    enderecos->clear();
    for (const QString &a : d.destinatarios.split(QLatin1Char(','))) {
        const QString t = a.trimmed();
        if (!t.isEmpty())
            *enderecos << t;
    }
    if (enderecos->isEmpty()) {
        *erro = QStringLiteral("nenhum destinatário");
        return false;
    }
    for (const QString &e : *enderecos) {
        if (e.contains(QLatin1Char('\r')) || e.contains(QLatin1Char('\n')) || e.contains(QLatin1Char('<')) ||
            e.contains(QLatin1Char('>'))) {
            *erro = QStringLiteral("endereço inválido: ") + e;
            return false;
        }
    }
    // A fresh UUID is used per message; '_' is not in the base64 alphabet, so no encoded line can
    // equal the boundary.
    const QByteArray fronteira = "=_kelvo_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray m;
    QByteArray de = "<" + d.remetente.trimmed().toUtf8() + ">";
    if (!d.nomeRemetente.trimmed().isEmpty())
        de = codificaCabecalho(d.nomeRemetente.trimmed()) + " " + de;
    m += "From: " + de + "\r\n";
    m += "To: " + enderecos->join(QStringLiteral(", ")).toUtf8() + "\r\n";
    QString assunto = d.assunto;
    assunto.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    m += "Subject: " + codificaCabecalho(assunto) + "\r\n";
    // Day and month names come from the C locale, so they do not follow the user's language; the
    // local zone abbreviation follows, with UTC rewritten as +0000.
    m += "Date: " +
         QLocale::c()
             .toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss "))
             .toLatin1() +
         QDateTime::currentDateTime().toString(QStringLiteral("t")).toLatin1().replace("UTC", "+0000") +
         "\r\n";
    m += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + "@kelvo>\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + fronteira + "\"\r\n\r\n";
    m += "--" + fronteira + "\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    // Body lines are joined with CRLF before encoding.
    m += base64EmLinhas(d.corpo.join(QStringLiteral("\r\n")).toUtf8());
    for (const QString &anexo : d.anexos) {
        QFile f(anexo);
        if (!f.open(QIODevice::ReadOnly)) {
            *erro = QStringLiteral("anexo não encontrado: ") + anexo;
            return false;
        }
        const QByteArray dados = f.readAll();
        const QByteArray nome = nomeArquivoCabecalho(QFileInfo(anexo).fileName());
        // Only a .pdf name, in any case, gets its own content type; every other attachment goes as
        // generic bytes.
        const QByteArray tipo = anexo.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                                    ? "application/pdf"
                                    : "application/octet-stream";
        m += "--" + fronteira + "\r\n";
        m += "Content-Type: " + tipo + "; name=\"" + nome + "\"\r\n";
        m += "Content-Disposition: attachment; filename=\"" + nome + "\"\r\n";
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += base64EmLinhas(dados);
    }
    // The closing boundary ends with "--" and marks the end of the last part.
    m += "--" + fronteira + "--\r\n";
    *mensagem = m;
    return true;
}

namespace {

struct Leitura
{
    QByteArray dados;
    qsizetype pos = 0;
};

// libcurl's read callback copies up to tamanho*n bytes of the message from pos and advances pos;
// returning 0 once everything is read ends the upload.
size_t le(char *buffer, size_t tamanho, size_t n, void *p)
{
    auto *l = static_cast<Leitura *>(p);
    const size_t cabe = tamanho * n;
    const size_t resta = size_t(l->dados.size() - l->pos);
    const size_t k = qMin(cabe, resta);
    memcpy(buffer, l->dados.constData() + l->pos, k);
    l->pos += qsizetype(k);
    return k;
}

// The URL of the server: implicit TLS, port 587 unless "host:port" says another.
QByteArray urlServidor(const QString &servidor)
{
    QString host = servidor.trimmed();
    int porta = 587;
    const int dois = int(host.lastIndexOf(QLatin1Char(':')));
    if (dois > 0 && !host.contains(QLatin1Char(']'), Qt::CaseSensitive)) {
        bool ok = false;
        const int p = host.mid(dois + 1).toInt(&ok);
        if (ok && p > 0 && p < 65536) {
            porta = p;
            host = host.left(dois);
        }
    }
    return "smtps://" + host.toUtf8() + ":" + QByteArray::number(porta);
}

QByteArray arquivoCA(const DadosEmail &d)
{
    // A configured CA file takes precedence over the environment variables.
    if (!d.arquivoCA.isEmpty())
        return QFile::encodeName(d.arquivoCA);
    // libcurl does not read these by itself; the curl tool does, and people
    // who trust a private authority for mail set them.
    for (const char *v : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        const QByteArray f = qgetenv(v);
        if (!f.isEmpty())
            return f;
    }
    return {};
}

// The whole conversation; runs on the worker thread, touches no QObject.
bool envia(const DadosEmail &d, QString *detalhe)
{
    // curl_global_init runs once per process, on the first send, and call_once keeps concurrent
    // first sends from running it twice.
    static std::once_flag iniciado;
    std::call_once(iniciado, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    QByteArray mensagem;
    QStringList enderecos;
    if (d.servidor.trimmed().isEmpty()) {
        *detalhe = QStringLiteral("servidor SMTP não configurado");
        return false;
    }
    if (!montaMensagem(d, &mensagem, &enderecos, detalhe))
        return false;

    CURL *c = curl_easy_init();
    if (!c) {
        *detalhe = QStringLiteral("libcurl não iniciou");
        return false;
    }
    Leitura leitura{mensagem, 0};
    const QByteArray url = urlServidor(d.servidor);
    const QByteArray de = "<" + d.remetente.trimmed().toUtf8() + ">";
    const QByteArray usuario = d.usuario.toUtf8();
    const QByteArray senha = d.senha.toUtf8();
    const QByteArray ca = arquivoCA(d);
    curl_slist *para = nullptr;
    QList<QByteArray> guardados;
    for (const QString &e : enderecos) {
        // Each recipient goes in angle brackets, like the sender in MAIL FROM.
        guardados << "<" + e.toUtf8() + ">";
        para = curl_slist_append(para, guardados.last().constData());
    }
    // On failure libcurl writes a specific message here, which is preferred over the generic text
    // of the result code.
    char erroCurl[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erroCurl);
    // Stops libcurl from using signals, since this runs on a worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // TLS is required for the whole session, at version 1.2 or later, with both the certificate
    // chain and the host name verified.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    if (d.autenticacao) {
        curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData());
        // When authentication is on, only the LOGIN mechanism is offered.
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, de.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, para);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, le);
    curl_easy_setopt(c, CURLOPT_READDATA, &leitura);
    curl_easy_setopt(c, CURLOPT_INFILESIZE, long(mensagem.size()));
    // The d.tempos values are seconds: the connect limit, the wait for each server reply, and how
    // long the transfer may stay under 1 byte per second before it is aborted.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(d.tempos.conexao));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(d.tempos.resposta));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(d.tempos.parada));
    const CURLcode r = curl_easy_perform(c);
    if (r != CURLE_OK)
        *detalhe = QString::fromUtf8(erroCurl[0] ? erroCurl : curl_easy_strerror(r));
    // The recipient list and handle are freed on both the success and failure paths.
    curl_slist_free_all(para);
    curl_easy_cleanup(c);
    return r == CURLE_OK;
}

} // namespace

ThEnviaEmail::ThEnviaEmail(DadosEmail dados, QObject *parent) : QObject(parent), m_dados(std::move(dados)) {}

ThEnviaEmail::~ThEnviaEmail()
{
    if (m_trabalho) {
        // Bounded by the send's own time limits.
        m_trabalho->wait();
        delete m_trabalho;
    }
}

bool ThEnviaEmail::inicia()
{
    // exchange makes a call during a running send return false without starting anything.
    if (m_andamento.exchange(true))
        return false;
    // The previous send's finished thread is joined and deleted before a new one is created.
    if (m_trabalho) {
        m_trabalho->wait();
        delete m_trabalho;
        m_trabalho = nullptr;
    }
    m_sucesso = false;
    m_detalhe.clear();
    // The worker gets its own copy of the data, so m_dados is never read from the other thread.
    const DadosEmail dados = m_dados;
    m_trabalho = QThread::create([dados, this] {
        QString detalhe;
        const bool ok = envia(dados, &detalhe);
        // Back on the owner's thread; nothing else crosses.
        QMetaObject::invokeMethod(
            this, [this, ok, detalhe] { fim(ok, detalhe); }, Qt::QueuedConnection);
    });
    m_trabalho->start();
    return true;
}

void ThEnviaEmail::fim(bool ok, const QString &detalhe)
{
    // The worker queued this call as its last step, so this wait only joins a thread that is
    // finishing.
    m_trabalho->wait();
    m_sucesso = ok;
    m_detalhe = detalhe;
    m_andamento = false;
    // The message box appears only when the data asks for it; terminou is emitted after the
    // outcome is stored.
    if (m_dados.mostraMensagens)
        informa(ok ? mensagemEmailEnviado() : mensagemEmailFalhou());
    Q_EMIT terminou(ok);
}

} // namespace kelvo::relatorios
