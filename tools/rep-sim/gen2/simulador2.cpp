/*
 * Simulates a REP2 time clock on a pseudo-terminal, so the program under test can talk to it as it
 * would to a serial device. Bytes read from the master side are framed into requests by
 * processaEntrada. atende then passes each request to handlers that read or change the shared
 * EstadoRep2: employees, employer, templates, clock offset and the AFD record memory. Replies pass
 * through responde, which applies the configured defects, and escreve and escoa then put them on
 * the line, at line speed if pacing is on. aplicaOpcao, carregaArquivo or the command-line parser
 * set state and defects, abre must run before any traffic, and fecha drops pending input and
 * output.
 */
#include "gen2/simulador2.h"

#include "data/cp1252.h"
#include "data/textos.h"
#include "device/gen2/protocolo2.h"

#include <QDateTime>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kelvo::sim {

using namespace kelvo::rep2;

namespace {

// Size of one page served by MRP. A page past the end of the record memory is filled with 0xFF up
// to this size.
constexpr int TamanhoPagina = 512;

// The device's own 16-bit sum of a page (and of a template reply's trailer).
quint16 somaDosBytes(const QByteArray &dados)
{
    // Summed in 32 bits and cut to the low 16, so overflow wraps: a 512-byte page of 0xFF sums to
    // 130560 and is sent as 65024.
    quint32 s = 0;
    for (const char c : dados)
        s += static_cast<quint8>(c);
    return static_cast<quint16>(s & 0xFFFF);
}

QByteArray dataHoraAfd(const QDateTime &dt)
{
    // The AFD time stamp: day, month, year, hour and minute, without seconds.
    return dt.toString(QStringLiteral("ddMMyyyyhhmm")).toLatin1();
}

// A text field as sent: the value, its ";" terminator, then blanks.
QString antesDoPontoEVirgula(const QString &campo)
{
    // Trailing blanks go first, then at most one ';', so "Loja;   " gives "Loja", while a ';'
    // inside the value is kept.
    QString t = campo;
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    if (t.endsWith(QLatin1Char(';')))
        t.chop(1);
    return t;
}

// Blanks around the number are allowed, and *saida is left untouched on failure.
bool inteiro(const QString &v, int *saida)
{
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    if (ok)
        *saida = n;
    return ok;
}

bool booleano(const QString &v)
{
    // An empty value counts as true, so a bare "silencioso=" line switches the defect on. Any word
    // not in this list is false.
    const QString t = v.trimmed().toLower();
    return t.isEmpty() || t == QLatin1String("1") || t == QLatin1String("s") || t == QLatin1String("sim") ||
           t == QLatin1String("true");
}

} // namespace

// Counts fingers over all registrations. WTL and DID check this figure against
// capacidadeTemplates.
int EstadoRep2::templatesGravados() const
{
    int n = 0;
    for (const auto &dedos : templates)
        n += dedos.size();
    return n;
}

SimuladorRep2::SimuladorRep2(QObject *parent) : QObject(parent)
{
    // Fires 300 ms after the last incomplete input. processaEntrada restarts it each time it waits
    // for more bytes and stops it once a request is complete.
    m_quieto = new QTimer(this);
    m_quieto->setSingleShot(true);
    m_quieto->setInterval(300);
    connect(m_quieto, &QTimer::timeout, this, [this] {
        // A template write that stopped at its LF is a header-only request.
        int i = 0;
        while (i < m_entrada.size() && m_entrada.at(i) == '$')
            ++i;
        // Only a WTL with its whole 13-byte header counts. The recorded request drops one '$' and
        // ends after the header, and the reply is the fixed WTL reply or "!ER", never a stored
        // template. Any other stalled input is thrown away.
        if (m_entrada.mid(i, 4) == "#WTL" && m_entrada.size() - i - 4 >= 13) {
            const QByteArray req = m_entrada.mid(1, i - 1 + 4 + 13);
            m_entrada.remove(0, i + 4 + 13);
            m_requisicoes.append(req);
            Q_EMIT requisicaoRecebida(req);
            // No reply is sent once the line is down after derruba-apos pages.
            if (!(m_defeitos.derrubaAposPaginas >= 0 && m_paginas >= m_defeitos.derrubaAposPaginas))
                responde(m_defeitos.respostaFixa.value("WTL", QByteArrayLiteral("!ER")));
        } else {
            m_entrada.clear();
        }
        // Parses any input that arrived after the header.
        processaEntrada();
    });
    m_ritmo = new QTimer(this);
    // Tick of the paced writer: escoa starts it while bytes remain queued and stops it when the
    // queue is empty.
    m_ritmo->setInterval(1);
    connect(m_ritmo, &QTimer::timeout, this, &SimuladorRep2::escoa);
}

SimuladorRep2::~SimuladorRep2()
{
    fecha();
}

bool SimuladorRep2::abre(QString *erro)
{
    // Reopening starts from a clean state, and falha also closes whatever was opened before the
    // failing step.
    fecha();
    const auto falha = [&](const char *onde) {
        if (erro)
            *erro = QStringLiteral("%1: %2").arg(QLatin1String(onde),
                                                 QString::fromLocal8Bit(std::strerror(errno)));
        fecha();
        return false;
    };
    // Opened non-blocking, so leMaster can read until nothing is left and escoa can write without
    // stalling the event loop.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0)
        return falha("posix_openpt");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return falha("grantpt/unlockpt");
    char nome[128];
    if (::ptsname_r(m_master, nome, sizeof nome) != 0)
        return falha("ptsname");
    m_caminho = QString::fromLocal8Bit(nome);
    // Keep one handle on the terminal side open: without it the master reports
    // a hang-up whenever the program under test closes its port.
    m_escravo = ::open(nome, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_escravo < 0)
        return falha("open");
    // Puts the terminal side in raw mode at 115200 so bytes pass unchanged. A failure here does
    // not stop the open.
    termios t{};
    if (::tcgetattr(m_escravo, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B115200);
        ::cfsetospeed(&t, B115200);
        ::tcsetattr(m_escravo, TCSANOW, &t);
    }
    // Reads are driven by the notifier on the master, and m_caminho is the device path the program
    // under test opens.
    m_leitura = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_leitura, &QSocketNotifier::activated, this, &SimuladorRep2::leMaster);
    return true;
}

void SimuladorRep2::fecha()
{
    // The notifier is deleted first, so it never watches a closed descriptor.
    delete m_leitura;
    m_leitura = nullptr;
    if (m_ritmo)
        m_ritmo->stop();
    if (m_escravo >= 0)
        ::close(m_escravo);
    if (m_master >= 0)
        ::close(m_master);
    // Pending bytes in both directions are dropped, but m_recebido and m_requisicoes stay until
    // limpaHistorico.
    m_escravo = m_master = -1;
    m_saida.clear();
    m_entrada.clear();
}

void SimuladorRep2::limpaHistorico()
{
    // Also resets the page count, which re-arms derruba-apos for the next run.
    m_recebido.clear();
    m_requisicoes.clear();
    m_paginas = 0;
}

QDateTime SimuladorRep2::relogio() const
{
    // The simulated clock is the host clock plus a stored offset, so it keeps running between
    // requests. CLK and relogio change only the offset.
    return QDateTime::currentDateTime().addSecs(m_estado.deslocamentoRelogio);
}

void SimuladorRep2::leMaster()
{
    char buf[4096];
    for (;;) {
        // Drains all available bytes. m_recebido keeps the raw bytes for inspection, while
        // m_entrada is consumed by parsing.
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            m_entrada.append(buf, static_cast<int>(n));
            m_recebido.append(buf, static_cast<int>(n));
            continue;
        }
        break; // EAGAIN, or EIO while nobody holds the terminal side
    }
    processaEntrada();
}

// Returns the body length expected after the three-letter command, or -1 for a command the
// simulator does not know. For WTL the full length is returned even when only the header has
// arrived, so processaEntrada keeps waiting and the quiet timer picks up a header-only write.
int SimuladorRep2::tamanhoRequisicao(const QByteArray &cmd, const QByteArray &corpo, bool *quieto) const
{
    *quieto = false;
    // Fixed body sizes; an entry of 0 means the request is complete as soon as its command has
    // been read.
    static const QHash<QByteArray, int> fixos = {
        {"TCM", 0}, {"PME", 0},  {"LMT", 0},   {"IMT", 0},   {"RMR", 0},  {"DID", 0},  {"ZTL", 0},
        {"UPA", 0}, {"CLK", 18}, {"EMP", 282}, {"EMF", 282}, {"FUN", 84}, {"FUA", 84}, {"FUE", 84},
        {"SEN", 4}, {"BRD", 5},  {"VID", 4},   {"XTL", 4},   {"GID", 1},  {"MRP", 4}};
    if (fixos.contains(cmd))
        return fixos.value(cmd);
    if (cmd == "WTL") {
        constexpr int completo = 13 + TamanhoTemplate + 2;
        if (corpo.size() >= completo)
            return completo;
        // The header alone is a whole request only once the line has gone quiet.
        *quieto = true;
        return completo;
    }
    return -1;
}

void SimuladorRep2::processaEntrada()
{
    for (;;) {
        // Bytes before the first '$' are noise and are discarded, and with no '$' at all the whole
        // buffer goes.
        const int inicio = m_entrada.indexOf('$');
        if (inicio < 0) {
            m_entrada.clear();
            return;
        }
        m_entrada.remove(0, inicio);
        // A request may start with several '$', and i ends on the first byte after them: "$$#TCM"
        // gives i = 2.
        int i = 1;
        while (i < m_entrada.size() && m_entrada.at(i) == '$')
            ++i;
        // The '#' and the command have not all arrived yet. If nothing completes within 300 ms,
        // the quiet timer discards the input.
        if (m_entrada.size() < i + 4) {
            m_quieto->start();
            return;
        }
        // A '$' run not followed by '#' is dropped, and the search resumes after it.
        if (m_entrada.at(i) != '#') {
            m_entrada.remove(0, i);
            continue;
        }
        const QByteArray cmd = m_entrada.mid(i + 1, 3);
        const QByteArray corpo = m_entrada.mid(i + 4);
        bool quieto = false;
        const int tamanho = tamanhoRequisicao(cmd, corpo, &quieto);
        // For an unknown command, its '$', '#' and name are skipped, and any body is searched as
        // noise on the next pass.
        if (tamanho < 0) {
            m_entrada.remove(0, i + 4);
            continue;
        }
        // The body is incomplete, so parsing waits for more bytes, with the quiet timer as the
        // limit.
        if (corpo.size() < tamanho) {
            m_quieto->start();
            return;
        }
        m_quieto->stop();
        // The stored request drops only the first '$', and atende gets it from the '#' on: for
        // "$$#TCM", req is "$#TCM" and atende sees "#TCM".
        const QByteArray req = m_entrada.mid(1, i - 1 + 4 + tamanho);
        m_entrada.remove(0, i + 4 + tamanho);
        m_requisicoes.append(req);
        Q_EMIT requisicaoRecebida(req);
        atende(req.mid(i - 1));
    }
}

QByteArray SimuladorRep2::okOu(const QByteArray &normal) const
{
    // Only a plain "!OK" becomes the configured refusal; error replies and data replies pass
    // through unchanged.
    if (normal == "!OK" && !m_defeitos.recusa.isEmpty())
        return m_defeitos.recusa;
    return normal;
}

void SimuladorRep2::acrescentaRegistro(const QByteArray &semNsr)
{
    // NSR is incremented before use, so with nsr 41 the new record starts "000000042".
    ++m_estado.nsr;
    m_estado.memoria += QByteArray::number(m_estado.nsr).rightJustified(9, '0') + semNsr + "\r\n";
}

void SimuladorRep2::registraPonto(const QDateTime &quando, const QString &pis)
{
    // Type 3 record: time stamp, then the PIS completed to 12 characters with '0'.
    acrescentaRegistro("3" + dataHoraAfd(quando) +
                       paraCp1252(CompletaTexto(pis, 12, Lado::Esquerda, QStringLiteral("0"))));
}

void SimuladorRep2::atende(const QByteArray &req)
{
    // Once derruba-apos pages have been served, every request goes unanswered.
    if (m_defeitos.derrubaAposPaginas >= 0 && m_paginas >= m_defeitos.derrubaAposPaginas)
        return; // the line is down
    const QByteArray cmd = req.mid(1, 3);
    const QByteArray p = req.mid(4);
    // A fixed reply takes precedence over the command's own handling, so that handling's side
    // effects, such as clearing memory or storing data, do not happen.
    if (m_defeitos.respostaFixa.contains(cmd)) {
        responde(m_defeitos.respostaFixa.value(cmd));
        return;
    }
    if (cmd == "TCM") {
        responde(respostaStatus());
    } else if (cmd == "CLK") {
        responde(trataRelogio(p));
    } else if (cmd == "EMP" || cmd == "EMF") {
        responde(trataEmpregador(cmd.at(2), p));
    } else if (cmd == "PME") {
        responde(respostaEmpregador());
    } else if (cmd.startsWith("FU")) {
        responde(trataFuncionario(cmd.at(2), p));
    } else if (cmd == "LMT") {
        responde(respostaLeituraMT());
    } else if (cmd == "SEN") {
        // The password is stored as sent and is not checked.
        m_estado.senha = QString::fromLatin1(p);
        responde(okOu("!OK"));
    } else if (cmd == "IMT") {
        m_estado.funcionarios.clear();
        const QByteArray r = okOu("!OK");
        // Employees are cleared at once, but the reply is sent only after atrasoIniciaMTms, and
        // the defects are applied to it at that time.
        QTimer::singleShot(m_estado.atrasoIniciaMTms, this, [this, r] { responde(r); });
    } else if (cmd == "RMR") {
        m_estado.memoria.clear();
        m_estado.nsr = 0;
        responde(okOu("!OK"));
    } else if (cmd == "BRD") {
        responde(respostaLeTemplate(p));
    } else if (cmd == "WTL") {
        responde(trataGravaTemplate(p));
    } else if (cmd == "VID") {
        // Finger count of the registration, sent as four bytes, each holding two decimal digits of
        // the 8-digit number: 3 gives bytes 0, 0, 0, 3, and 12 gives a last byte of 12.
        const int n = m_estado.templates.value(matriculaDeBCD(p.left(4))).size();
        QByteArray r;
        const QByteArray d = QByteArray::number(n).rightJustified(8, '0');
        for (int k = 0; k < 4; ++k)
            r.append(static_cast<char>(d.mid(k * 2, 2).toInt()));
        responde(r + "\r\n");
    } else if (cmd == "XTL") {
        // A registration with no templates gets "!ER", whatever recusa is set to.
        responde(m_estado.templates.remove(matriculaDeBCD(p.left(4))) > 0 ? okOu("!OK") : QByteArray("!ER"));
    } else if (cmd == "DID") {
        // Free template slots, floored at 0 and capped at 999 to fit three digits: a capacity of
        // 10 with 4 stored gives "006".
        const int livres = qMax(0, m_estado.capacidadeTemplates - m_estado.templatesGravados());
        responde(QByteArray::number(qMin(livres, 999)).rightJustified(3, '0'));
    } else if (cmd == "ZTL") {
        m_estado.templates.clear();
        responde(okOu("!OK"));
    } else if (cmd == "GID") {
        responde(respostaListaTemplates(static_cast<quint8>(p.at(0))));
    } else if (cmd == "MRP") {
        // Big-endian 32-bit address from the first four body bytes.
        const quint32 endereco = static_cast<quint32>(static_cast<quint8>(p.at(0))) << 24 |
                                 static_cast<quint32>(static_cast<quint8>(p.at(1))) << 16 |
                                 static_cast<quint32>(static_cast<quint8>(p.at(2))) << 8 |
                                 static_cast<quint8>(p.at(3));
        // Page-cutting is applied here, before the general defects in responde.
        responde(injetaFalhaPagina(respostaPagina(endereco)));
    } else if (cmd == "UPA") {
        responde(m_estado.memoria.mid(m_estado.ponteiro(), m_estado.cache()) + "\r\n");
    }
}

QByteArray SimuladorRep2::respostaStatus() const
{
    const QDateTime agora = relogio();
    QByteArray r = payloadRelogio(agora);
    // After the clock come the cache (2 bytes) and the pointer (4 bytes), both big-endian, then
    // the 9-digit NSR, the serial completed to 17 with '0', and the battery (2 bytes).
    const quint16 c = m_estado.cache();
    const quint32 pt = m_estado.ponteiro();
    r.append(static_cast<char>(c >> 8)).append(static_cast<char>(c & 0xFF));
    for (int s = 24; s >= 0; s -= 8)
        r.append(static_cast<char>((pt >> s) & 0xFF));
    r += QByteArray::number(m_estado.nsr).rightJustified(9, '0');
    r += paraCp1252(CompletaTexto(m_estado.serial, 17, Lado::Esquerda, QStringLiteral("0")));
    r.append(static_cast<char>(m_estado.bateria >> 8)).append(static_cast<char>(m_estado.bateria & 0xFF));
    // 48 bytes of data; the rest of the reply is line ends.
    while (r.size() < m_defeitos.tamanhoStatus)
        r += (r.size() % 2 == 0) ? '\r' : '\n';
    // Padding alternates CR at even positions and LF at odd ones. The result is always exactly
    // tamanhoStatus bytes, so a small status-bytes value cuts into the data itself.
    return r.left(m_defeitos.tamanhoStatus);
}

QByteArray SimuladorRep2::respostaEmpregador() const
{
    const auto campo = [](const QString &t, int largura) {
        return paraCp1252(CompletaTexto(t, largura, Lado::Direita, QStringLiteral(" ")));
    };
    // Type '1' for tipoEmpregador 1 and '2' for anything else. Each field is padded with blanks to
    // its fixed width.
    QByteArray r(1, m_estado.tipoEmpregador == 1 ? '1' : '2');
    r += campo(m_estado.nomeEmpregador, LarguraNomeEmpregador);
    r += campo(m_estado.cpfCnpj, LarguraCpfCnpj);
    r += campo(m_estado.cei, LarguraCei);
    r += campo(m_estado.local, LarguraLocal);
    return r + "\r\n";
}

QByteArray SimuladorRep2::trataRelogio(const QByteArray &p)
{
    // Body: 14 digits, then a 4-byte check of them. Seconds are at 0, minutes at 2, hours at 4,
    // day at 8, month at 10, and a two-digit year at 12 that is added to 2000; digits 6 and 7 are
    // not read.
    const QByteArray dados = p.left(14);
    if (checkTexto(dados) != p.mid(14, 4))
        return "!ER";
    const auto v = [&](int i) { return dados.mid(i, 2).toInt(); };
    const QDate d(2000 + v(12), v(10), v(8));
    const QTime t(v(4), v(2), v(0));
    // Out-of-range or non-digit parts, such as month 13 or day 00, give invalid values and "!ER".
    if (!d.isValid() || !t.isValid())
        return "!ER";
    const QByteArray r = okOu("!OK");
    // Only an accepted set changes the offset and writes a type 4 record with the old and new
    // times; a refusal leaves the clock alone.
    if (r == "!OK") {
        const QDateTime antes = relogio();
        const QDateTime depois(d, t);
        m_estado.deslocamentoRelogio = QDateTime::currentDateTime().secsTo(depois);
        acrescentaRegistro("4" + dataHoraAfd(antes) + dataHoraAfd(depois));
    }
    return r;
}

QByteArray SimuladorRep2::trataEmpregador(char tipo, const QByteArray &p)
{
    // Body: 278 data bytes ending in CRLF, then a 4-byte check. Name is at 0–149, CPF/CNPJ at
    // 150–163, CEI at 164–175 and local at 176–275.
    const QByteArray dados = p.left(278);
    if (checkTexto(dados) != p.mid(278, 4) || !dados.endsWith("\r\n"))
        return "!ER";
    const QByteArray r = okOu("!OK");
    if (r != "!OK")
        return r;
    const QString t = deCp1252(dados);
    // EMP arrives with 'P' and becomes type 1; EMF, and any other letter, becomes 2.
    m_estado.tipoEmpregador = tipo == 'P' ? 1 : 2;
    m_estado.nomeEmpregador = antesDoPontoEVirgula(t.mid(0, 150));
    m_estado.cpfCnpj = t.mid(150, 14);
    m_estado.cei = t.mid(164, 12);
    m_estado.local = antesDoPontoEVirgula(t.mid(176, 100));
    // Type 2 record: time stamp, type, the CPF/CNPJ and CEI bytes as received, then name and local
    // padded with blanks to 150 and 100.
    acrescentaRegistro(
        "2" + dataHoraAfd(relogio()) + QByteArray(1, m_estado.tipoEmpregador == 1 ? '1' : '2') +
        dados.mid(150, 14) + dados.mid(164, 12) +
        paraCp1252(CompletaTexto(m_estado.nomeEmpregador, 150, Lado::Direita, QStringLiteral(" "))) +
        paraCp1252(CompletaTexto(m_estado.local, 100, Lado::Direita, QStringLiteral(" "))));
    return r;
}

QByteArray SimuladorRep2::trataFuncionario(char modo, const QByteArray &p)
{
    // Body: 80 bytes ending in CRLF (code 6, matricula 8, PIS 12, name 52 with its ';'), then a
    // 4-byte check.
    const QByteArray dados = p.left(80);
    if (checkTexto(dados) != p.mid(80, 4) || !dados.endsWith("\r\n"))
        return "!ER";
    const QString t = deCp1252(dados);
    FuncionarioRep2 f{t.mid(0, 6), t.mid(6, 8), t.mid(14, 12), antesDoPontoEVirgula(t.mid(26, 52))};
    int achado = -1;
    // Employees are matched by PIS; if the PIS appears more than once, the last match is used.
    for (int k = 0; k < m_estado.funcionarios.size(); ++k)
        if (m_estado.funcionarios.at(k).pis == f.pis)
            achado = k;
    // Capacity is checked before any refusal, and only for 'N' with a new PIS, so updating an
    // existing employee never gets "!MT".
    if (modo == 'N' && achado < 0 && m_estado.funcionarios.size() >= m_estado.capacidadeMT)
        return "!MT";
    const QByteArray r = okOu("!OK");
    if (r != "!OK")
        return r;
    // 'E' removes the employee when found and still writes a record when not. Any other mode
    // updates an existing PIS or appends a new one.
    if (modo == 'E') {
        if (achado >= 0)
            m_estado.funcionarios.removeAt(achado);
    } else if (achado >= 0) {
        m_estado.funcionarios[achado] = f;
    } else {
        m_estado.funcionarios.append(f);
    }
    // Type 5 record, in which mode 'N' is written as 'I' and other modes as their own letter.
    const char op = modo == 'N' ? 'I' : modo;
    acrescentaRegistro("5" + dataHoraAfd(relogio()) + QByteArray(1, op) + paraCp1252(f.pis) +
                       paraCp1252(CompletaTexto(f.nome, 52, Lado::Direita, QStringLiteral(" "))));
    return r;
}

QByteArray SimuladorRep2::respostaLeituraMT() const
{
    QByteArray r;
    // Fields are joined without separators and the name gets a ';'. The list ends with "!OK",
    // which okOu does not touch, so with no employees the reply is just "!OK".
    for (const FuncionarioRep2 &f : m_estado.funcionarios)
        r += paraCp1252(f.codigo + f.matricula + f.pis + f.nome + QLatin1Char(';')) + "\r\n";
    return r + "!OK";
}

QByteArray SimuladorRep2::trataGravaTemplate(const QByteArray &p)
{
    // Header: two fixed bytes, the matricula in bytes 2–5, the low byte of the sum of bytes 0–10
    // in byte 11, and LF at 12. The template and its 2-byte check follow.
    const QByteArray cab = p.left(12);
    quint32 soma = 0;
    for (int k = 0; k < 11; ++k)
        soma += static_cast<quint8>(cab.at(k));
    if (cab.left(2) != "\x40\x07" || static_cast<quint8>(cab.at(11)) != (soma & 0xFF) || p.at(12) != '\n')
        return "!ER";
    const QByteArray corpo = p.mid(13, TamanhoTemplate);
    if (corpo.size() != TamanhoTemplate || checkCorpoTemplate(corpo) != p.mid(13 + TamanhoTemplate, 2))
        return "!ER";
    const QString mat = matriculaDeBCD(cab.mid(2, 4));
    // Capacity is checked before the per-registration limit, so a full device gives "!BF" even for
    // a registration whose fingers are also full.
    if (m_estado.templatesGravados() >= m_estado.capacidadeTemplates)
        return "!BF";
    // operator[] creates an empty entry for a new registration. Each failure below removes it, so
    // GID, which lists keys, never shows a registration with no templates.
    auto &dedos = m_estado.templates[mat];
    if (dedos.size() >= m_estado.dedosPorMatricula) {
        if (dedos.isEmpty())
            m_estado.templates.remove(mat);
        return "!LF";
    }
    const QByteArray r = okOu("!OK");
    if (r != "!OK") {
        if (dedos.isEmpty())
            m_estado.templates.remove(mat);
        return r;
    }
    // Takes the lowest finger number not yet used: with fingers 1 and 3 stored, the next one is 2.
    int dedo = 1;
    while (dedos.contains(dedo))
        ++dedo;
    dedos.insert(dedo, corpo);
    return r;
}

QByteArray SimuladorRep2::respostaLeTemplate(const QByteArray &p) const
{
    const QString mat = matriculaDeBCD(p.left(4));
    // Finger 0 asks for every template of the registration, joined together. An unknown finger or
    // registration gets "!NF".
    const int dedo = static_cast<quint8>(p.at(4));
    const auto dedos = m_estado.templates.value(mat);
    QByteArray r;
    if (dedo == 0) {
        for (const QByteArray &t : dedos)
            r += t;
    } else if (dedos.contains(dedo)) {
        r = dedos.value(dedo);
    }
    if (r.isEmpty())
        return "!NF";
    // Trailer: the 16-bit byte sum, high byte first.
    const quint16 s = somaDosBytes(r);
    return r + static_cast<char>(s >> 8) + static_cast<char>(s & 0xFF);
}

QByteArray SimuladorRep2::respostaListaTemplates(quint8 indice) const
{
    const QStringList mats = m_estado.templates.keys();
    // Registrations are listed in the order keys() returns, matriculasPorBloco per block (at least
    // 1): with 10 per block, index 2 covers keys 20 to 29.
    const int bloco = qMax(1, m_estado.matriculasPorBloco);
    const QStringList estes = mats.mid(indice * bloco, bloco);
    // A block past the end is answered with a lone "!".
    if (estes.isEmpty())
        return "!";
    QByteArray r;
    for (const QString &m : estes)
        r += matriculaBCD(m).value_or(QByteArray(4, '\0'));
    return r + '\n';
}

QByteArray SimuladorRep2::respostaPagina(quint32 endereco)
{
    // Memory past the end is filled with 0xFF, so every address yields a full page.
    QByteArray pagina = m_estado.memoria.mid(static_cast<int>(endereco), TamanhoPagina);
    pagina += QByteArray(TamanhoPagina - pagina.size(), '\xFF');
    // The sum is taken before any damage, so a damaged page carries the check of the good one.
    const quint16 s = somaDosBytes(pagina);
    if (m_defeitos.paginasCheckErrado != 0) {
        // A copy damaged on the line: one data byte changed, the check still that
        // of the good page, so storing this copy would be visible in the data.
        pagina[TamanhoPagina / 2] = static_cast<char>(pagina.at(TamanhoPagina / 2) ^ 0x5A);
        // A negative count damages every page, while a positive one counts down to 0.
        if (m_defeitos.paginasCheckErrado > 0)
            --m_defeitos.paginasCheckErrado;
    }
    // Every page served counts toward derruba-apos, damaged or not.
    ++m_paginas;
    return pagina + static_cast<char>(s >> 8) + static_cast<char>(s & 0xFF);
}

QByteArray SimuladorRep2::injetaFalhaPagina(QByteArray resposta) const
{
    // The cut applies to the whole reply, check included, so any N below 514 leaves a short page
    // or one without its check.
    if (m_defeitos.cortaPaginasEm >= 0)
        resposta.truncate(m_defeitos.cortaPaginasEm);
    return resposta;
}

void SimuladorRep2::responde(QByteArray resposta, bool aplicaDefeitos)
{
    // Defects apply in this order: silence, garbage replacing the reply, bytes removed from the
    // end, 0x55 bytes appended, doubling, then delay. With bytes-faltando 1, bytes-extras 2 and
    // resposta-dupla, "!OK" becomes "!O" plus two 0x55 bytes, sent twice.
    if (aplicaDefeitos) {
        if (m_defeitos.silencioso)
            return;
        if (!m_defeitos.lixo.isEmpty())
            resposta = m_defeitos.lixo;
        if (m_defeitos.bytesFaltando > 0)
            resposta.chop(qMin<qsizetype>(m_defeitos.bytesFaltando, resposta.size()));
        if (m_defeitos.bytesExtras > 0)
            resposta += QByteArray(m_defeitos.bytesExtras, '\x55');
        if (m_defeitos.respostaDupla)
            resposta += resposta;
        if (m_defeitos.atrasoMs > 0) {
            // The copy sent later already carries the other defects.
            QTimer::singleShot(m_defeitos.atrasoMs, this, [this, resposta] { escreve(resposta); });
            return;
        }
    }
    escreve(resposta);
}

void SimuladorRep2::escreve(const QByteArray &bytes)
{
    // Nothing is written without an open master, and an empty reply writes nothing.
    if (m_master < 0 || bytes.isEmpty())
        return;
    // The pacing clock restarts only when the queue was empty, so a reply added behind pending
    // bytes continues under the current budget.
    if (m_saida.isEmpty()) {
        m_relogioRitmo.start();
        m_bytesRitmo = 0;
    }
    m_saida += bytes;
    escoa();
}

void SimuladorRep2::escoa()
{
    if (m_master < 0) {
        m_saida.clear();
        m_ritmo->stop();
        return;
    }
    // Without pacing, the whole queue is offered at once. With pacing, the budget is elapsed ms
    // times bitsPorSegundo/10000, plus one, minus what was already sent: at 115200, 10 ms allows
    // 116 bytes in all.
    qint64 permitido = m_saida.size();
    if (m_defeitos.ritmoLinha)
        permitido = qBound<qint64>(
            0,
            static_cast<qint64>(m_relogioRitmo.elapsed() * (qMax(1, m_defeitos.bitsPorSegundo) / 10000.0)) +
                1 - m_bytesRitmo,
            m_saida.size());
    if (permitido > 0) {
        // The write may take fewer bytes than offered, and the rest stays queued for the next
        // tick.
        const ssize_t n = ::write(m_master, m_saida.constData(), static_cast<size_t>(permitido));
        if (n > 0) {
            m_saida.remove(0, static_cast<int>(n));
            m_bytesRitmo += n;
        }
    }
    // The 1 ms timer keeps draining until the queue is empty.
    if (m_saida.isEmpty())
        m_ritmo->stop();
    else if (!m_ritmo->isActive())
        m_ritmo->start();
}

QStringList SimuladorRep2::chavesOpcoes()
{
    // The keys aplicaOpcao accepts, each listed once.
    return {QStringLiteral("serial"),
            QStringLiteral("relogio"),
            QStringLiteral("nsr"),
            QStringLiteral("empregador-tipo"),
            QStringLiteral("empregador-nome"),
            QStringLiteral("empregador-cpfcnpj"),
            QStringLiteral("empregador-cei"),
            QStringLiteral("empregador-local"),
            QStringLiteral("funcionario"),
            QStringLiteral("ponto"),
            QStringLiteral("pontos"),
            QStringLiteral("registro"),
            QStringLiteral("template"),
            QStringLiteral("capacidade-mt"),
            QStringLiteral("capacidade-templates"),
            QStringLiteral("silencioso"),
            QStringLiteral("atraso"),
            QStringLiteral("status-bytes"),
            QStringLiteral("bytes-extras"),
            QStringLiteral("bytes-faltando"),
            QStringLiteral("resposta-dupla"),
            QStringLiteral("lixo"),
            QStringLiteral("recusa"),
            QStringLiteral("resposta"),
            QStringLiteral("check-errado"),
            QStringLiteral("derruba-apos"),
            QStringLiteral("ritmo"),
            QStringLiteral("atraso-imt"),
            QStringLiteral("corta-paginas")};
}

bool SimuladorRep2::carregaArquivo(const QString &caminho, QString *erro)
{
    // Each line is key=value using the keys of aplicaOpcao, and blank lines and lines starting
    // with '#' are skipped. The first bad line stops loading with "path:line: reason", and the
    // lines before it stay applied.
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (erro)
            *erro = caminho + QStringLiteral(": ") + f.errorString();
        return false;
    }
    int numero = 0;
    while (!f.atEnd()) {
        // numero counts every line read, skipped ones included, so an error names the line's real
        // position in the file.
        ++numero;
        // Only the line end and leading blanks go: an AFD record keeps its
        // trailing blanks, which are part of its fixed width.
        QString linha = QString::fromUtf8(f.readLine());
        while (linha.endsWith(QLatin1Char('\n')) || linha.endsWith(QLatin1Char('\r')))
            linha.chop(1);
        if (linha.trimmed().isEmpty() || linha.trimmed().startsWith(QLatin1Char('#')))
            continue;
        while (linha.at(0).isSpace())
            linha.remove(0, 1);
        // Splits at the first '='. A line with no key ("=x") or no '=' fails, with the line itself
        // as the message.
        const int i = linha.indexOf(QLatin1Char('='));
        QString e;
        if (i <= 0 || !aplicaOpcao(linha.left(i), linha.mid(i + 1), &e)) {
            if (erro)
                *erro = QStringLiteral("%1:%2: %3").arg(caminho).arg(numero).arg(e.isEmpty() ? linha : e);
            return false;
        }
    }
    return true;
}

bool SimuladorRep2::aplicaOpcao(const QString &chaveBruta, const QString &valor, QString *erro)
{
    // Keys are trimmed and compared without case. Values arrive as given, and each key decides
    // whether to trim its value.
    const QString chave = chaveBruta.trimmed().toLower();
    const auto falha = [&](const QString &texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    const auto ruim = [&] { return falha(QStringLiteral("valor inválido para %1: %2").arg(chave, valor)); };
    int n = 0;
    if (chave == QLatin1String("serial")) {
        // The serial is completed to 17 characters with '0', the width the status reply sends.
        m_estado.serial = CompletaTexto(valor.trimmed(), 17, Lado::Esquerda, QStringLiteral("0"));
    } else if (chave == QLatin1String("relogio")) {
        const QDateTime dt = QDateTime::fromString(valor.trimmed(), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        if (!dt.isValid())
            return ruim();
        // Stored as an offset from the host clock, so the simulated clock runs on from the given
        // time.
        m_estado.deslocamentoRelogio = QDateTime::currentDateTime().secsTo(dt);
    } else if (chave == QLatin1String("nsr")) {
        if (!inteiro(valor, &n) || n < 0)
            return ruim();
        m_estado.nsr = static_cast<quint32>(n);
    } else if (chave == QLatin1String("empregador-tipo")) {
        // Only 1 and 2 are accepted, and respostaEmpregador sends '1' or '2' from this value.
        if (!inteiro(valor, &n) || (n != 1 && n != 2))
            return ruim();
        m_estado.tipoEmpregador = n;
    } else if (chave == QLatin1String("empregador-nome")) {
        // Name, CEI and local are kept untrimmed, unlike the serial and the CPF/CNPJ.
        m_estado.nomeEmpregador = valor;
    } else if (chave == QLatin1String("empregador-cpfcnpj")) {
        m_estado.cpfCnpj = CompletaTexto(valor.trimmed(), 14, Lado::Esquerda, QStringLiteral("0"));
    } else if (chave == QLatin1String("empregador-cei")) {
        m_estado.cei = valor;
    } else if (chave == QLatin1String("empregador-local")) {
        m_estado.local = valor;
    } else if (chave == QLatin1String("funcionario")) {
        // codigo;matricula;pis;nome
        const QStringList c = valor.split(QLatin1Char(';'));
        if (c.size() != 4)
            return ruim();
        // Appends without checking for an existing PIS. The code is completed to 6, the matricula
        // to 8 and the PIS to 12, each with '0'.
        m_estado.funcionarios.append({CompletaTexto(c[0], 6, Lado::Direita, QStringLiteral("0")),
                                      CompletaTexto(c[1], 8, Lado::Esquerda, QStringLiteral("0")),
                                      CompletaTexto(c[2], 12, Lado::Esquerda, QStringLiteral("0")), c[3]});
    } else if (chave == QLatin1String("ponto")) {
        // dd/MM/yyyy hh:mm;pis
        const QStringList c = valor.split(QLatin1Char(';'));
        // c[1] is read only once dt is valid, and dt is valid only when there are exactly two
        // parts.
        const QDateTime dt = c.size() == 2
                                 ? QDateTime::fromString(c[0].trimmed(), QStringLiteral("dd/MM/yyyy hh:mm"))
                                 : QDateTime();
        if (!dt.isValid())
            return ruim();
        registraPonto(dt, c[1].trimmed());
    } else if (chave == QLatin1String("registro")) {
        // A whole AFD record, NSR included, as the device wrote it.
        const QByteArray linha = paraCp1252(valor);
        bool temNsr = false;
        // The first nine characters must be the NSR. The record is stored as given, and nsr only
        // grows, so later counted records continue after the highest one loaded.
        const uint nsr = linha.left(9).toUInt(&temNsr);
        if (linha.size() < 10 || !temNsr)
            return ruim();
        m_estado.memoria += linha + "\r\n";
        m_estado.nsr = qMax<quint32>(m_estado.nsr, nsr);
    } else if (chave == QLatin1String("pontos")) {
        // N punches, one a minute from the simulated clock backwards.
        if (!inteiro(valor, &n) || n < 0)
            return ruim();
        // Punches end one minute before the simulated clock: with 3, they fall 3, 2 and 1 minutes
        // back. PIS values cycle through 50 numbers starting at 12000000000.
        const QDateTime base = relogio().addSecs(-60LL * n);
        for (int k = 0; k < n; ++k)
            registraPonto(base.addSecs(60LL * k), QStringLiteral("%1").arg(12000000000LL + k % 50));
    } else if (chave == QLatin1String("template")) {
        // matricula;dedo[;hex]
        const QStringList c = valor.split(QLatin1Char(';'));
        int dedo = 0;
        // The finger must be 1–255, and the matricula must convert to BCD.
        if (c.size() < 2 || !matriculaBCD(c[0]) || !inteiro(c[1], &dedo) || dedo < 1 || dedo > 255)
            return ruim();
        QByteArray corpo;
        if (c.size() > 2) {
            const auto b = corpoDeTextoHex(c[2].toLatin1());
            if (!b || b->size() != TamanhoTemplate)
                return ruim();
            corpo = *b;
        } else {
            // Without hex, the template is filled with a pattern based on the finger number, so
            // templates for different fingers differ.
            for (int k = 0; k < TamanhoTemplate; ++k)
                corpo.append(static_cast<char>((k * 7 + dedo) & 0xFF));
        }
        // Keyed by the matricula completed to 8 with '0', and a finger given again replaces its
        // template.
        m_estado.templates[CompletaTexto(c[0].trimmed(), 8, Lado::Esquerda, QStringLiteral("0"))].insert(
            dedo, corpo);
    } else if (chave == QLatin1String("capacidade-mt")) {
        if (!inteiro(valor, &n) || n < 0)
            return ruim();
        m_estado.capacidadeMT = n;
    } else if (chave == QLatin1String("capacidade-templates")) {
        if (!inteiro(valor, &n) || n < 0)
            return ruim();
        m_estado.capacidadeTemplates = n;
    } else if (chave == QLatin1String("silencioso")) {
        m_defeitos.silencioso = booleano(valor);
    } else if (chave == QLatin1String("atraso")) {
        if (!inteiro(valor, &n) || n < 0)
            return ruim();
        m_defeitos.atrasoMs = n;
    } else if (chave == QLatin1String("status-bytes")) {
        // The status size is limited to 0–200 bytes.
        if (!inteiro(valor, &n) || n < 0 || n > 200)
            return ruim();
        m_defeitos.tamanhoStatus = n;
    } else if (chave == QLatin1String("bytes-extras")) {
        if (!inteiro(valor, &n) || n < 0)
            return ruim();
        m_defeitos.bytesExtras = n;
    } else if (chave == QLatin1String("bytes-faltando")) {
        if (!inteiro(valor, &n) || n < 0)
            return ruim();
        m_defeitos.bytesFaltando = n;
    } else if (chave == QLatin1String("resposta-dupla")) {
        m_defeitos.respostaDupla = booleano(valor);
    } else if (chave == QLatin1String("lixo")) {
        const QByteArray b = QByteArray::fromHex(valor.toLatin1());
        // An empty value clears the garbage defect, while a non-empty value that decodes to
        // nothing is rejected.
        if (b.isEmpty() && !valor.trimmed().isEmpty())
            return ruim();
        m_defeitos.lixo = b;
    } else if (chave == QLatin1String("recusa")) {
        // Stored as given; unlike --refuse, this path adds no '!'.
        m_defeitos.recusa = valor.trimmed().toLatin1();
    } else if (chave == QLatin1String("resposta")) {
        // CMD=REPLY, e.g. CLK=!MR
        const int i = valor.indexOf(QLatin1Char('='));
        // The command must be exactly three characters before the '='. It is stored in upper case,
        // and the rest of the value is the reply.
        if (i != 3)
            return ruim();
        m_defeitos.respostaFixa.insert(valor.left(3).toUpper().toLatin1(), valor.mid(4).toLatin1());
    } else if (chave == QLatin1String("check-errado")) {
        // Accepts any integer: a negative value damages every page, and 0 damages none.
        if (!inteiro(valor, &n))
            return ruim();
        m_defeitos.paginasCheckErrado = n;
    } else if (chave == QLatin1String("derruba-apos")) {
        // Accepts any integer, and a negative value keeps the line up.
        if (!inteiro(valor, &n))
            return ruim();
        m_defeitos.derrubaAposPaginas = n;
    } else if (chave == QLatin1String("ritmo")) {
        m_defeitos.ritmoLinha = booleano(valor);
    } else if (chave == QLatin1String("corta-paginas")) {
        if (!inteiro(valor, &n) || n < 0)
            return ruim();
        m_defeitos.cortaPaginasEm = n;
    } else if (chave == QLatin1String("atraso-imt")) {
        if (!inteiro(valor, &n) || n < 0)
            return ruim();
        m_estado.atrasoIniciaMTms = n;
    } else {
        // The message names the key as given, before it was trimmed and lowered.
        return falha(QStringLiteral("opção desconhecida: %1").arg(chaveBruta));
    }
    return true;
}

} // namespace kelvo::sim
