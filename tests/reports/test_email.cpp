// E-mail of reports against a real SMTP server with implicit TLS on loopback
// (python3-aiosmtpd, a certificate made for the run): cfgmail.cfg and its
// Base64 rule, the message as received (envelope, sender name, subject, body,
// attachment byte for byte), AUTH LOGIN only when switched on, the failures
// that all end in the one message, a stalled server given up while the event
// loop keeps running, no second send while one runs, and kelvo-rep mail.

#include "testsupport.h"

#include "data/arquivoini.h"
#include "data/sistema.h"
#include "reports/email.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>

using namespace kelvo;
using namespace kelvo::teste;
using namespace kelvo::relatorios;

namespace {

// One server process for the test's lifetime.
class ServidorSmtp
{
public:
    // Starts the helper script under python3 with the certificate, key, folder and the login it
    // accepts, plus "--parado" for the stalled variant. It waits up to 10 s for the process and
    // then for its first whole line, which must read "PORTA <n>". For "PORTA 40123", mid(6) gives
    // 40123. Any other first line, or a port of 0, returns false.
    bool inicia(const QString &pasta, const QString &cert, const QString &chave, bool parado)
    {
        m_pasta = pasta;
        QDir().mkpath(pasta);
        QStringList a{QStringLiteral(KELVO_SMTPD),
                      "--cert",
                      cert,
                      "--chave",
                      chave,
                      "--pasta",
                      pasta,
                      "--usuario",
                      "relatorios",
                      "--senha",
                      "s3nh@"};
        if (parado)
            a << "--parado";
        m_p.start(QStringLiteral("/usr/bin/python3"), a);
        if (!m_p.waitForStarted(10000))
            return false;
        // A read may bring only part of a line, so this keeps waiting, 20 s at a time, until a
        // full line is there. A silent process makes inicia fail instead of hanging.
        while (!m_p.canReadLine())
            if (!m_p.waitForReadyRead(20000))
                return false;
        const QByteArray l = m_p.readLine().trimmed();
        m_porta = l.mid(6).toInt();
        return l.startsWith("PORTA ") && m_porta > 0;
    }
    // Closes the process's stdin and gives it 5 s to end. It is killed only if it is still running
    // after that, and then gets another 5 s.
    ~ServidorSmtp()
    {
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(5000)) {
            m_p.kill();
            m_p.waitForFinished(5000);
        }
    }
    int porta() const { return m_porta; }
    // The received messages sorted by file name. The tests count them before and after a send, and
    // read last() as the message just received.
    QStringList mensagens() const { return QDir(m_pasta).entryList({"msg-*.json"}, QDir::Files, QDir::Name); }
    QJsonObject mensagem(const QString &nome) const
    {
        return QJsonDocument::fromJson(lido(m_pasta + "/" + nome)).object();
    }
    // Gives empty when auth.log does not exist yet. A before/after comparison therefore works even
    // before any login.
    QByteArray auth() const
    {
        QFile f(m_pasta + "/auth.log");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QProcess m_p;
    QString m_pasta;
    int m_porta = 0;
};

} // namespace

class TesteEmail : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void configuracao();
    void enviaComAuthLogin();
    void semAuthNaoAutentica();
    void falhas_data();
    void falhas();
    void servidorParadoNaoTravaOLaco();
    void naoEnviaDuasVezes();
    void kelvoRepMail();

private:
    DadosEmail dados(int porta, bool auth) const;
    bool envia(const DadosEmail &d, InteracaoGravada *g);

    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<ServidorSmtp> m_srv;
    // A second server, started with "--parado", used only where a server that never answers is
    // needed.
    std::unique_ptr<ServidorSmtp> m_parado;
    QString m_cert;
    // Path of the attachment file written by initTestCase and sent by every test.
    QString m_pdf;
};

void TesteEmail::initTestCase()
{
    m_pasta = std::make_unique<PastaTeste>();
    // Settings files read by the code under test are looked for in the test folder from here on.
    definirPastaPrograma(m_pasta->caminho());
    m_cert = m_pasta->arquivo("cert.pem");
    const QString chave = m_pasta->arquivo("chave.pem");
    QProcess o;
    o.start("openssl",
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", chave, "-out", m_cert, "-days", "2",
             "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    // Allows up to 60 s because generating an RSA key can take a while.
    QVERIFY(o.waitForFinished(60000));
    QCOMPARE(o.exitCode(), 0);
    m_srv = std::make_unique<ServidorSmtp>();
    QVERIFY(m_srv->inicia(m_pasta->arquivo("caixa"), m_cert, chave, false));
    m_parado = std::make_unique<ServidorSmtp>();
    QVERIFY(m_parado->inicia(m_pasta->arquivo("parado"), m_cert, chave, true));
    // A "PDF" with every byte value.
    m_pdf = m_pasta->arquivo("relatorio.pdf");
    QFile f(m_pdf);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QByteArray b("%PDF-1.4\n");
    // Since 7 is odd, i*7 % 256 visits all 256 byte values in each run of 256. For example i=1
    // gives 7, and i=37 gives 259 % 256 = 3. This puts NUL, CR and LF into the attachment, which
    // must come back unchanged.
    for (int i = 0; i < 70000; ++i)
        b += char(i * 7 % 256);
    f.write(b);
}

// Builds a full send of two recipients and one attachment. The sender name has accents and inner
// quotes, so the From header needs both encoding and escaping. The padded, comma-separated
// recipient text must arrive as two bare addresses.
DadosEmail TesteEmail::dados(int porta, bool auth) const
{
    ConfigEmail c;
    c.nome = QStringLiteral("José Açougue \"RH\"");
    c.email = "rh@empresa.com.br";
    c.servidor = QStringLiteral("localhost:%1").arg(porta);
    c.usuario = "relatorios";
    c.senha = "s3nh@";
    c.autenticacao = auth;
    c.arquivoCA = m_cert;
    DadosEmail d = dadosDaConfig(c);
    d.destinatarios = " gerente@empresa.com.br, dono@empresa.com.br ";
    d.assunto = QStringLiteral("Enviando relatório Listagem de pontos");
    d.corpo = QStringList{QStringLiteral("Segue a listagem."), QStringLiteral("Atenção: março.")};
    d.anexos = QStringList{m_pdf};
    // servidorParadoNaoTravaOLaco lowers these same three bounds to 3.
    d.tempos = TemposEmail{10, 10, 10};
    return d;
}

// Installs g as the recorder for this call only, starts the job, and waits up to 90 s for
// terminou. It returns that signal's first argument. A refused start or a timeout also gives
// false, so callers tell the cases apart by the recorded message.
bool TesteEmail::envia(const DadosEmail &d, InteracaoGravada *g)
{
    InteracaoNoEscopo escopo(g);
    ThEnviaEmail job(d);
    QSignalSpy fim(&job, &ThEnviaEmail::terminou);
    if (!job.inicia())
        return false;
    if (!fim.wait(90000))
        return false;
    return fim.first().first().toBool();
}

void TesteEmail::configuracao()
{
    // With no file present, reading yields empty fields and authentication off.
    QFile::remove(arquivoConfigEmail());
    QVERIFY(!existeConfigEmail());
    ConfigEmail vazia = leConfigEmail();
    QVERIFY(vazia.nome.isEmpty() && vazia.servidor.isEmpty() && !vazia.autenticacao);

    ConfigEmail c;
    c.nome = QStringLiteral("José");
    c.email = "a@b.c";
    c.servidor = "smtp.empresa.com.br:465";
    c.usuario = "u";
    c.senha = QString(); // an empty password stays empty
    c.autenticacao = true;
    QVERIFY(gravaConfigEmail(c));
    ArquivoIni ini(arquivoConfigEmail());
    // The four Windows-1252 bytes of the name.
    QCOMPARE(ini.leTexto("CONFIG", "NOMEAMIGAVEL"), QStringLiteral("Sm9z6Q=="));
    // The empty password is written as an empty value, not as an encoding of nothing.
    QCOMPARE(ini.leTexto("CONFIG", "PASSWORD"), QString());
    // AUTH is stored as plain "1", outside the Base64 rule.
    QCOMPARE(ini.leTexto("CONFIG", "AUTH"), QStringLiteral("1"));
    const ConfigEmail l = leConfigEmail();
    QCOMPARE(l.nome, QStringLiteral("José"));
    QCOMPARE(l.servidor, c.servidor);
    QVERIFY(l.senha.isEmpty());
    QVERIFY(l.autenticacao);
    // A value that is not Base64 reads as empty.
    ini.escreveTexto("CONFIG", "EMAIL", "abc");
    // "abc" has a length that is not a multiple of four, and "ab$=" holds a character outside the
    // Base64 alphabet. Both must read back as empty.
    ini.escreveTexto("CONFIG", "USER", "ab$=");
    QVERIFY(leConfigEmail().email.isEmpty());
    QVERIFY(leConfigEmail().usuario.isEmpty());
    // Pure ASCII passes through unchanged. Anything else becomes a UTF-8, B-encoded word in the
    // MIME header style.
    QCOMPARE(codificaCabecalho("Plain"), QByteArray("Plain"));
    QVERIFY(codificaCabecalho(QStringLiteral("José")).startsWith("=?UTF-8?B?"));
}

void TesteEmail::enviaComAuthLogin()
{
    // Counting before sending keeps the check independent of what earlier tests left in the
    // folder.
    const int antes = int(m_srv->mensagens().size());
    InteracaoGravada g;
    QVERIFY(envia(dados(m_srv->porta(), true), &g));
    // Exactly one notice, the success one, reaches the user.
    QCOMPARE(g.textos(), QStringList{mensagemEmailEnviado()});
    const QStringList m = m_srv->mensagens();
    QCOMPARE(m.size(), antes + 1);
    const QJsonObject o = m_srv->mensagem(m.last());
    // "de" and "para" are the SMTP envelope, separate from the From header checked below. The
    // recipients arrive trimmed and split at the comma.
    QCOMPARE(o["de"].toString(), QStringLiteral("rh@empresa.com.br"));
    QCOMPARE(o["para"].toArray().toVariantList(),
             QVariantList({"gerente@empresa.com.br", "dono@empresa.com.br"}));
    // The display name is wrapped in quotes, with its inner quotes escaped by backslashes.
    QCOMPARE(o["from"].toString(), QStringLiteral("\"José Açougue \\\"RH\\\"\" <rh@empresa.com.br>"));
    QCOMPARE(o["subject"].toString(), QStringLiteral("Enviando relatório Listagem de pontos"));
    // The body lines are joined with CRLF. Trimming drops whatever line ending the message adds
    // after the last line.
    QCOMPARE(o["corpo"].toString().trimmed(), QStringLiteral("Segue a listagem.\r\nAtenção: março."));
    QVERIFY(o["autenticado"].toBool());
    QVERIFY(m_srv->auth().contains("LOGIN"));
    const QJsonArray anexos = o["anexos"].toArray();
    QCOMPARE(anexos.size(), 1);
    QCOMPARE(anexos[0].toObject()["nome"].toString(), QStringLiteral("relatorio.pdf"));
    QCOMPARE(QByteArray::fromBase64(anexos[0].toObject()["dados"].toString().toLatin1()), lido(m_pdf));
}

// The settings hold a user and password, but with authentication off neither may be used. The
// server marks the message unauthenticated and auth.log stays byte-for-byte as before.
void TesteEmail::semAuthNaoAutentica()
{
    const QByteArray authAntes = m_srv->auth();
    const int antes = int(m_srv->mensagens().size());
    InteracaoGravada g;
    DadosEmail d = dados(m_srv->porta(), false); // a user and password are stored
    QVERIFY(envia(d, &g));
    QCOMPARE(m_srv->mensagens().size(), antes + 1);
    QVERIFY(!m_srv->mensagem(m_srv->mensagens().last())["autenticado"].toBool());
    QCOMPARE(m_srv->auth(), authAntes);
}

// Six ways to fail. Each must end in the same single failure message and leave the mailbox
// unchanged.
void TesteEmail::falhas_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("senha errada") << "senha";
    QTest::newRow("porta fechada") << "porta";
    QTest::newRow("anexo sumiu") << "anexo";
    QTest::newRow("sem destinatário") << "destinatario";
    QTest::newRow("certificado desconhecido") << "certificado";
    QTest::newRow("servidor vazio") << "servidor";
}

void TesteEmail::falhas()
{
    QFETCH(QString, caso);
    DadosEmail d = dados(m_srv->porta(), true);
    if (caso == "senha")
        d.senha = "errada";
    else if (caso == "porta") {
        QTcpServer livre;
        QVERIFY(livre.listen(QHostAddress::LocalHost));
        const int p = livre.serverPort();
        livre.close();
        d.servidor = QStringLiteral("localhost:%1").arg(p);
    } else if (caso == "anexo")
        d.anexos = QStringList{m_pasta->arquivo("sumiu.pdf")};
    else if (caso == "destinatario")
        d.destinatarios = " , ";
    else if (caso == "certificado")
        d.arquivoCA = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    else if (caso == "servidor")
        d.servidor.clear();
    const int antes = int(m_srv->mensagens().size());
    InteracaoGravada g;
    QVERIFY(!envia(d, &g));
    QCOMPARE(g.textos(), QStringList{mensagemEmailFalhou()});
    // The failure notice uses the information icon.
    QCOMPARE(g.mensagens.first().icone, Icone::Informacao);
    QCOMPARE(m_srv->mensagens().size(), antes);
}

// Against a server that accepts connections but never replies, the job must give up within its own
// bounds. Meanwhile the event loop keeps serving timers, since fim.wait spins the loop.
void TesteEmail::servidorParadoNaoTravaOLaco()
{
    DadosEmail d = dados(m_parado->porta(), true);
    d.tempos = TemposEmail{3, 3, 3};
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    ThEnviaEmail job(d);
    QSignalSpy fim(&job, &ThEnviaEmail::terminou);
    int batidas = 0;
    QTimer relogio;
    connect(&relogio, &QTimer::timeout, this, [&] { ++batidas; });
    relogio.start(100);
    QElapsedTimer t;
    t.start();
    QVERIFY(job.inicia());
    QVERIFY(fim.wait(60000));
    QVERIFY(!fim.first().first().toBool());
    QCOMPARE(g.textos(), QStringList{mensagemEmailFalhou()});
    // The loop ran meanwhile, and the bound (not some longer default) ended it.
    QVERIFY(batidas >= 10);
    QVERIFY2(t.elapsed() < 30000, qPrintable(QString::number(t.elapsed())));
}

// A second inicia while a send runs is refused and adds no second message. After terminou, the
// same job can send again.
void TesteEmail::naoEnviaDuasVezes()
{
    const int antes = int(m_srv->mensagens().size());
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    ThEnviaEmail job(dados(m_srv->porta(), true));
    QSignalSpy fim(&job, &ThEnviaEmail::terminou);
    QVERIFY(job.inicia());
    QVERIFY(!job.inicia());
    QVERIFY(fim.wait(60000));
    // Gives any late second terminou time to arrive before the count is checked.
    QTest::qWait(300);
    QCOMPARE(fim.size(), 1);
    QCOMPARE(m_srv->mensagens().size(), antes + 1);
    // Once finished, "Enviar" again sends again, with the same attachment.
    QVERIFY(job.inicia());
    QVERIFY(fim.wait(60000));
    QCOMPARE(m_srv->mensagens().size(), antes + 2);
}

void TesteEmail::kelvoRepMail()
{
    const QString pasta = m_pasta->arquivo("agenda/");
    QDir().mkpath(pasta);
    const QString ini = pasta + "sistema.INI";
    ArquivoIni(ini).escreveTexto("CONFIG", "DEBUG", "0");
    // Runs kelvo-rep's mail command against the test INI, adding environment entries written as
    // "NAME=value". Splitting at the first '=' keeps later '=' in the value, and "CURL_CA_BUNDLE="
    // sets an empty value. It returns -1 when the program does not end within 120 s. stdout and
    // stderr are merged for the checks.
    auto roda = [&](const QStringList &args, QString *saida, const QStringList &ambiente = {}) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString &v : ambiente)
            e.insert(v.section('=', 0, 0), v.section('=', 1));
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(KELVO_BIN_DIR) + "/kelvo-rep", QStringList{"--ini", ini, "mail"} + args);
        if (!p.waitForFinished(120000))
            return -1;
        *saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    QString saida;
    const QStringList args{"--to", "noite@empresa.com.br", "--subject", "Listagem", "--attach", m_pdf};
    // No settings file yet.
    QCOMPARE(roda(args, &saida), 1);
    QVERIFY2(saida.contains("cfgmail.cfg"), qPrintable(saida));
    {
        // Kept in its own block so this object is gone before the program reads the file. Every
        // value except AUTH is Base64.
        ArquivoIni cfg(pasta + "cfgmail.cfg");
        cfg.escreveTexto("CONFIG", "NOMEAMIGAVEL", codificaBase64(QStringLiteral("Relógio")));
        cfg.escreveTexto("CONFIG", "EMAIL", codificaBase64("rh@empresa.com.br"));
        cfg.escreveTexto("CONFIG", "SERVSMTP",
                         codificaBase64(QStringLiteral("localhost:%1").arg(m_srv->porta())));
        cfg.escreveTexto("CONFIG", "USER", codificaBase64("relatorios"));
        cfg.escreveTexto("CONFIG", "PASSWORD", codificaBase64("s3nh@"));
        cfg.escreveTexto("CONFIG", "AUTH", "1");
    }
    // The company's own authority, through the standard variable.
    const int antes = int(m_srv->mensagens().size());
    // SSL_CERT_FILE is the variable OpenSSL reads for its trusted certificates. Here it points at
    // the test certificate, and CURL_CA_BUNDLE is emptied.
    QVERIFY2(roda(args, &saida, {"SSL_CERT_FILE=" + m_cert, "CURL_CA_BUNDLE="}) == 0, qPrintable(saida));
    QVERIFY2(saida.contains(mensagemEmailEnviado()), qPrintable(saida));
    QCOMPARE(m_srv->mensagens().size(), antes + 1);
    const QJsonObject o = m_srv->mensagem(m_srv->mensagens().last());
    QCOMPARE(QByteArray::fromBase64(o["anexos"].toArray()[0].toObject()["dados"].toString().toLatin1()),
             lido(m_pdf));
    // Without it the certificate is not trusted; then through the CA-file key.
    QCOMPARE(roda(args, &saida, {"SSL_CERT_FILE=", "CURL_CA_BUNDLE="}), 1);
    QVERIFY2(saida.contains(mensagemEmailFalhou()), qPrintable(saida));
    // ARQUIVOCA is written as a plain path, not Base64. With it the send succeeds even with both
    // variables empty.
    ArquivoIni(pasta + "cfgmail.cfg").escreveTexto("CONFIG", "ARQUIVOCA", m_cert);
    QCOMPARE(roda(args, &saida, {"SSL_CERT_FILE=", "CURL_CA_BUNDLE="}), 0);
    // Two more than before, because the refused run in between delivered nothing.
    QCOMPARE(m_srv->mensagens().size(), antes + 2);
}

// Mail tests create no widgets, so a console application is enough.
QTEST_GUILESS_MAIN(TesteEmail)
#include "test_email.moc"
