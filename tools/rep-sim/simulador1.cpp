/*
 * Simulates the first-generation device over a local TCP socket or a pseudo-terminal. Incoming
 * bytes from either path go to recebe, which waits for a "#" wake-up, gathers a request until
 * tamanhoPedido says it is whole, and asks responde (or respondeTemplates) for the reply. Replies
 * pass through the fault settings and then enviaResposta, envia, escreveAgora and despeja, which
 * queue them in m_saida and pace them at the line speed. One of escutaTCP or criaPty must be
 * called before any traffic arrives; m_estado holds the device data and m_defeitos the
 * misbehaviour.
 */
#include "simulador1.h"

#include "data/cp1252.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kelvo::sim {

namespace {
// Numbers wider than two digits are not cut, e.g. 7 gives "07" but 123 stays "123".
QByteArray doisDigitos(int v)
{
    return QByteArray::number(v).rightJustified(2, '0');
}

// The byte sum wraps modulo 256.
quint8 soma8(const QByteArray &b)
{
    quint8 s = 0;
    for (char c : b)
        s = quint8(s + quint8(c));
    return s;
}

// The last four characters must be the upper-case hex of the 8-bit sum of the bytes from
// inicioCarga up to them. For a 21-byte CLK request that is bytes 3 to 16, and a sum of 0x3A must
// read "003A"; since the sum fits in one byte, the first two digits are always "00".
bool somaConfere(const QByteArray &pedido, int inicioCarga)
{
    const QByteArray carga = pedido.mid(inicioCarga, pedido.size() - inicioCarga - 4);
    const QByteArray soma = QByteArray::number(soma8(carga), 16).toUpper().rightJustified(4, '0');
    return pedido.right(4) == soma;
}

// Converts to CP1252, then pads with blanks or cuts to exactly largura bytes.
QByteArray cp(const QString &t, int largura)
{
    return paraCp1252(t).leftJustified(largura, ' ', true);
}
} // namespace

void EstadoRep1::adicionaRegistro(const QByteArray &linhaSemFim)
{
    memoria += linhaSemFim + "\r\n";
}

// Each record is a 9-digit NSR, type "3", the time as ddMMyyyyhhmm and a 12-character PIS,
// zero-padded on the left. nsr is raised before each record, so with nsr at 4 and n = 2 the
// records carry NSRs 5 and 6, one minute apart.
void EstadoRep1::geraMarcacoes(int n, const QDateTime &inicio, const QString &pis)
{
    for (int i = 0; i < n; ++i) {
        ++nsr;
        const QDateTime dh = inicio.addSecs(60LL * i);
        adicionaRegistro(QByteArray::number(nsr).rightJustified(9, '0') + '3' +
                         dh.toString(QStringLiteral("ddMMyyyyhhmm")).toLatin1() +
                         paraCp1252(pis).rightJustified(12, '0'));
    }
}

SimuladorRep1::SimuladorRep1(QObject *parent) : QObject(parent)
{
    // The single-shot precise timer only re-runs despeja while paced output is still waiting.
    m_ritmo = new QTimer(this);
    m_ritmo->setSingleShot(true);
    m_ritmo->setTimerType(Qt::PreciseTimer);
    connect(m_ritmo, &QTimer::timeout, this, &SimuladorRep1::despeja);
}

SimuladorRep1::~SimuladorRep1()
{
    delete m_notificador;
    if (m_mestre >= 0)
        ::close(m_mestre);
    if (m_escravo >= 0)
        ::close(m_escravo);
}

// Listens on the loopback address only; port 0 lets the system pick one, which portaTCP reads
// back.
bool SimuladorRep1::escutaTCP(quint16 porta, QString *erro)
{
    m_servidor = new QTcpServer(this);
    connect(m_servidor, &QTcpServer::newConnection, this, &SimuladorRep1::novaConexao);
    if (!m_servidor->listen(QHostAddress::LocalHost, porta)) {
        if (erro)
            *erro = m_servidor->errorString();
        return false;
    }
    return true;
}

quint16 SimuladorRep1::portaTCP() const
{
    return m_servidor ? m_servidor->serverPort() : 0;
}

void SimuladorRep1::novaConexao()
{
    // Every pending connection is taken, and each resets the wake-up, template-data,
    // partial-request, output and dropped state. The lambdas check s against m_cliente, so a
    // replaced socket's late data or hang-up does not touch the current client.
    while (QTcpSocket *s = m_servidor->nextPendingConnection()) {
        // One client at a time: a new connection replaces the old one.
        if (m_cliente) {
            m_cliente->abort();
            m_cliente->deleteLater();
        }
        m_cliente = s;
        m_acordado = false;
        m_aguardaTemplate = false;
        m_pedido.clear();
        m_saida.clear();
        m_derrubada = false;
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            if (s == m_cliente)
                recebe(s->readAll());
        });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            if (s == m_cliente)
                m_cliente = nullptr;
            s->deleteLater();
        });
    }
}

bool SimuladorRep1::criaPty(QString *erro)
{
    // Non-blocking, so lePty can read until the master is empty without stalling the event loop.
    m_mestre = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_mestre < 0 || ::grantpt(m_mestre) != 0 || ::unlockpt(m_mestre) != 0) {
        if (erro)
            *erro = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    m_caminhoPty = QString::fromLocal8Bit(::ptsname(m_mestre));
    // Keeping the device side open lets clients come and go without a hang-up
    // on this side; raw mode so nothing is echoed or translated.
    m_escravo = ::open(m_caminhoPty.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_escravo < 0) {
        if (erro)
            *erro = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    termios t{};
    if (::tcgetattr(m_escravo, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(m_escravo, TCSANOW, &t);
    }
    // Reads are driven by the master side; nothing is written to the slave descriptor, which is
    // used only to keep the line up and to read its settings.
    m_notificador = new QSocketNotifier(m_mestre, QSocketNotifier::Read, this);
    connect(m_notificador, &QSocketNotifier::activated, this, &SimuladorRep1::lePty);
    return true;
}

void SimuladorRep1::lePty()
{
    char buf[1024];
    // Reads until read returns 0 or fails, e.g. with EAGAIN once the non-blocking master has
    // nothing more to give.
    for (;;) {
        const ssize_t n = ::read(m_mestre, buf, sizeof buf);
        if (n > 0) {
            recebe(QByteArray(buf, int(n)));
            continue;
        }
        break;
    }
}

// Reports the output speed the client last set on the line: 0 with no pseudo-terminal or when the
// settings cannot be read.
int SimuladorRep1::velocidadePty() const
{
    termios t{};
    if (m_escravo < 0 || ::tcgetattr(m_escravo, &t) != 0)
        return 0;
    switch (::cfgetospeed(&t)) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return -1; // a speed this list does not name
    }
}

// The first three characters of each request; for FU and EM requests the third is the mode byte,
// and template data blocks give their first three data bytes.
QList<QByteArray> SimuladorRep1::comandos() const
{
    QList<QByteArray> r;
    for (const QByteArray &p : m_pedidos)
        r.append(p.left(3));
    return r;
}

// Clearing m_derrubada also lets a line that was dropped serve requests again.
void SimuladorRep1::limpaRegistro()
{
    m_despertares = 0;
    m_pedidos.clear();
    m_trocas = 0;
    m_paginasServidas = 0;
    m_derrubada = false;
}

// Returns the full request length once its command is matched, 0 while the bytes so far can still
// grow into a command, and -1 otherwise. "C" and "CL" give 0, "CLK" gives 21, and "CX" gives -1.
// "FU" and "EM" match on two letters, so any mode byte is accepted.
int SimuladorRep1::tamanhoPedido(const QByteArray &p)
{
    static const struct
    {
        const char *cmd;
        int tamanho;
    } tabela[] = {{"TCM", 3},  {"LMT", 3}, {"PME", 3}, {"UPA", 3}, {"GID", 3}, {"CLK", 21}, {"FU", 87},
                  {"EM", 285}, {"MRP", 7}, {"VID", 7}, {"XTL", 7}, {"WTL", 7}, {"BRD", 7}};
    bool prefixo = false;
    for (const auto &e : tabela) {
        const QByteArray c(e.cmd);
        if (p.size() >= c.size() && p.startsWith(c))
            return e.tamanho;
        if (c.startsWith(p))
            prefixo = true;
    }
    return prefixo ? 0 : -1;
}

// Handles one byte at a time, and the order of checks matters. A dropped line swallows everything.
// Template data is taken raw, with no wake-up. "#" counts as a wake-up only between requests;
// inside one it is an ordinary byte. A silent device still counts wake-ups. A byte that fits no
// command discards the request and needs a fresh wake-up.
void SimuladorRep1::recebe(const QByteArray &dados)
{
    for (char b : dados) {
        if (m_derrubada)
            continue;
        if (m_aguardaTemplate) {
            recebeDadosTemplate(b);
            continue;
        }
        if (m_pedido.isEmpty() && b == '#') {
            ++m_despertares;
            if (m_defeitos.silencioso)
                continue;
            m_acordado = true;
            envia(m_defeitos.despertarDuplo ? QByteArrayLiteral("!!") : QByteArrayLiteral("!"),
                  m_defeitos.atrasoDespertarMs);
            continue;
        }
        if (!m_acordado || m_defeitos.silencioso)
            continue;
        m_pedido.append(b);
        const int tamanho = tamanhoPedido(m_pedido);
        if (tamanho < 0) {
            m_pedido.clear();
            m_acordado = false;
            continue;
        }
        if (tamanho == 0 || m_pedido.size() < tamanho)
            continue;
        const QByteArray pedido = m_pedido;
        m_pedido.clear();
        m_acordado = false;
        // The request is recorded and signalled even when the ignore or drop settings keep it from
        // being answered.
        m_pedidos.append(pedido);
        Q_EMIT pedidoRecebido(pedido);
        if (m_defeitos.ignoraPedidos ||
            (m_defeitos.ignoraAposPaginas >= 0 && m_paginasServidas >= m_defeitos.ignoraAposPaginas))
            continue;
        // The exchange limit counts answered exchanges only; the page limit applies only to MRP
        // requests.
        if ((m_defeitos.derrubaAposTrocas >= 0 && m_trocas >= m_defeitos.derrubaAposTrocas) ||
            (pedido.startsWith("MRP") && m_defeitos.derrubaAposPaginas >= 0 &&
             m_paginasServidas >= m_defeitos.derrubaAposPaginas)) {
            derruba();
            continue;
        }
        QByteArray r = responde(pedido);
        // An empty reply sends nothing and is not counted: this covers a failed checksum and an
        // unknown command.
        if (r.isEmpty())
            continue;
        ++m_trocas;
        // Faults apply in this order: garbage replaces the reply, then "X" bytes are appended,
        // then bytes are cut from the end. "!OK" with two extra bytes and one missing becomes
        // "!OKX".
        if (!m_defeitos.lixo.isEmpty())
            r = m_defeitos.lixo;
        if (m_defeitos.bytesExtras > 0)
            r += QByteArray(m_defeitos.bytesExtras, 'X');
        if (m_defeitos.bytesFaltando > 0)
            r.chop(qMin<qsizetype>(m_defeitos.bytesFaltando, r.size()));
        enviaResposta(r);
    }
}

void SimuladorRep1::enviaResposta(const QByteArray &r)
{
    // With batch sizes set, each batch goes pausaLotesMs after the one before, and the rest
    // follows one pause after the last batch. A 10-byte reply with batches 4,3, no delay and a 50
    // ms pause sends 4 bytes at once, 3 at 50 ms and 3 at 100 ms.
    if (m_defeitos.lotes.isEmpty()) {
        envia(r, m_defeitos.atrasoMs);
        return;
    }
    qsizetype pos = 0;
    int atraso = m_defeitos.atrasoMs;
    for (int tamanho : std::as_const(m_defeitos.lotes)) {
        if (pos >= r.size())
            break;
        envia(r.mid(pos, tamanho), atraso);
        pos += tamanho;
        atraso += m_defeitos.pausaLotesMs;
    }
    if (pos < r.size())
        envia(r.mid(pos), atraso);
}

// The enrolment is taken from the bytes after the three-letter command. XTL removes every template
// of the enrolment. WTL answers "!" and switches recebe into template-data mode for the next
// bytes.
QByteArray SimuladorRep1::respondeTemplates(const QByteArray &p)
{
    if (p == "GID")
        return respostaListaTemplates(m_estado.templates);
    const QString matricula = matriculaDoPedido(p.mid(3));
    if (p.startsWith("VID")) {
        // A flagged enrolment gets four 0xFF bytes and two zero bytes in place of the count.
        if (m_defeitos.templates.contagemInvalida.contains(matricula))
            return QByteArray(4, char(0xFF)) + QByteArray(2, '\0');
        return respostaNumTemplates(m_estado.templates, matricula);
    }
    if (p.startsWith("XTL")) {
        if (m_defeitos.templates.recusaApagar)
            return QByteArrayLiteral("!ER");
        m_estado.templates.porMatricula.remove(matricula);
        return QByteArrayLiteral("!OK");
    }
    if (p.startsWith("BRD"))
        return respostaRecebeBiometria(m_estado.templates, matricula);
    if (p.startsWith("WTL")) {
        // The go-ahead; the template data follows without a wake-up.
        m_matriculaEnvio = matricula;
        m_aguardaTemplate = true;
        return QByteArrayLiteral("!");
    }
    return QByteArray();
}

// Collects exactly TamanhoDadosTemplate bytes, then answers once. The reply counts as an exchange
// and goes through batching and delay, but not through the garbage, extra-byte or missing-byte
// faults.
void SimuladorRep1::recebeDadosTemplate(char byte)
{
    m_pedido.append(byte);
    if (m_pedido.size() < TamanhoDadosTemplate)
        return;
    const QByteArray dados = m_pedido;
    m_pedido.clear();
    m_aguardaTemplate = false;
    m_pedidos.append(dados);
    Q_EMIT pedidoRecebido(dados);
    const QByteArray modelo = modeloDosDados(dados);
    QByteArray r;
    if (modelo.isEmpty())
        r = QByteArrayLiteral("!ER"); // the sum did not match: nothing stored
    else if (!m_defeitos.templates.recusaEnvio.isEmpty())
        r = m_defeitos.templates.recusaEnvio;
    else
        r = m_estado.templates.adiciona(m_matriculaEnvio, modelo);
    ++m_trocas;
    enviaResposta(r);
}

// Layout: 14 ASCII digits (seconds, minutes, hours, weekday, day, month, two-digit year), a 2-byte
// big-endian cache size, a 4-byte big-endian pointer, a 9-digit NSR, a 17-byte serial and a 2-byte
// battery value, 48 bytes in all. Weekday maps Monday (1) to 2 and Sunday (7) to 1. The result is
// then zero-padded or cut to tamanhoStatus.
QByteArray SimuladorRep1::respostaStatus() const
{
    const QDateTime dh = m_estado.relogio();
    const QDate d = dh.date();
    const QTime t = dh.time();
    QByteArray r = doisDigitos(t.second()) + doisDigitos(t.minute()) + doisDigitos(t.hour()) +
                   doisDigitos(d.dayOfWeek() % 7 + 1) + doisDigitos(d.day()) + doisDigitos(d.month()) +
                   doisDigitos(d.year() % 100);
    const quint16 cache = m_estado.cache();
    const quint32 ptr = m_estado.ponteiro();
    r += char(cache >> 8);
    r += char(cache & 0xFF);
    r += char(ptr >> 24);
    r += char((ptr >> 16) & 0xFF);
    r += char((ptr >> 8) & 0xFF);
    r += char(ptr & 0xFF);
    // right(9) keeps the last nine digits of an NSR that has grown past nine.
    r += QByteArray::number(m_estado.nsr).rightJustified(9, '0').right(9);
    r += cp(m_estado.serial, 17);
    r += char(m_estado.bateria >> 8);
    r += char(m_estado.bateria & 0xFF);
    const int tamanho = m_defeitos.tamanhoStatus;
    if (tamanho > r.size())
        r += QByteArray(tamanho - r.size(), '\0');
    else
        r.truncate(tamanho);
    return r;
}

// The working memory keeps one employee per PIS, as the device does: many
// employees have no badge number, so the enrolment cannot be the key.
QByteArray SimuladorRep1::aplicaFuncionario(char modo, const FuncionarioRep1 &f)
{
    // The scan does not stop at the first match, so with duplicate PIS entries the last one is the
    // one changed or removed.
    int idx = -1;
    for (int i = 0; i < m_estado.funcionarios.size(); ++i)
        if (m_estado.funcionarios[i].pis == f.pis)
            idx = i;
    // Removing an absent PIS still answers "!OK"; the capacity check applies only when a new
    // employee is added.
    if (modo == 'E') {
        if (idx >= 0)
            m_estado.funcionarios.removeAt(idx);
    } else if (idx >= 0) {
        m_estado.funcionarios[idx] = f;
    } else {
        if (m_estado.funcionarios.size() >= m_estado.capacidadeMT)
            return QByteArrayLiteral("!MT");
        m_estado.funcionarios.append(f);
    }
    return QByteArrayLiteral("!OK");
}

QByteArray SimuladorRep1::responde(const QByteArray &p)
{
    // With a refusal set, CLK, FU and EM answer it without changing any state; the other commands
    // are not affected.
    const QByteArray ok = m_defeitos.recusa.isEmpty() ? QByteArrayLiteral("!OK") : m_defeitos.recusa;
    if (p == "TCM")
        return respostaStatus();
    if (p.startsWith("CLK")) {
        if (!somaConfere(p, 3))
            return QByteArray();
        // The 14 payload digits are seconds, minutes, hours, two unread digits, day, month and
        // year, with 2000 added to the year. An impossible date such as month 13 answers "!ME".
        const QByteArray c = p.mid(3, 14);
        auto v = [&](int i) { return c.mid(i, 2).toInt(); };
        const QDateTime dh(QDate(2000 + v(12), v(10), v(8)), QTime(v(4), v(2), v(0)));
        if (!dh.isValid())
            return QByteArrayLiteral("!ME");
        if (ok == "!OK")
            m_estado.acertaRelogio(dh);
        return ok;
    }
    if (p.startsWith("FU")) {
        if (!somaConfere(p, 3))
            return QByteArray();
        FuncionarioRep1 f;
        // The 78-byte payload is code 6, enrolment 8, PIS 12 and name 52; the mode is the byte
        // right after "FU".
        const QString carga = deCp1252(p.mid(3, 78));
        f.codigo = carga.mid(0, 6);
        f.matricula = carga.mid(6, 8);
        f.pis = carga.mid(14, 12);
        f.nome = carga.mid(26, 52);
        if (ok != "!OK")
            return ok;
        return aplicaFuncionario(p.at(2), f);
    }
    if (p.startsWith("EM")) {
        if (!somaConfere(p, 3))
            return QByteArray();
        if (ok != "!OK")
            return ok;
        const QString carga = deCp1252(p.mid(3, 276));
        // "P" stores type 1 and any other mode type 2; the 276-byte payload is name 150, CPF/CNPJ
        // 14, CEI 12 and place 100.
        m_estado.tipoEmpregador = p.at(2) == 'P' ? '1' : '2';
        m_estado.nomeEmpregador = carga.mid(0, 150);
        m_estado.cpfCnpj = carga.mid(150, 14);
        m_estado.cei = carga.mid(164, 12);
        m_estado.local = carga.mid(176, 100);
        return ok;
    }
    if (p == "PME") {
        // 1 + 150 + 14 + 12 + 100 + 2 = 279 bytes; right() keeps the last digits of a stored value
        // that is too long.
        QByteArray r(1, m_estado.tipoEmpregador);
        r += cp(m_estado.nomeEmpregador, 150);
        r += paraCp1252(m_estado.cpfCnpj).rightJustified(14, '0').right(14);
        r += paraCp1252(m_estado.cei).rightJustified(12, '0').right(12);
        r += cp(m_estado.local, 100);
        r += "  ";
        return r;
    }
    if (p == "LMT") {
        QByteArray r;
        // One CP1252 record with CR LF per employee, then "!OK"; an empty working memory answers
        // just "!OK".
        for (const FuncionarioRep1 &f : std::as_const(m_estado.funcionarios))
            r += paraCp1252(f.codigo + f.matricula + f.pis + f.nome) + "\r\n";
        return r + "!OK";
    }
    if (p.startsWith("MRP")) {
        // The address is four big-endian bytes. An address at or past the end gives a page of all
        // 0xFF, and a short final page is filled with 0xFF. The 16-bit sum goes after the 512
        // bytes, so a page reply is 514 bytes.
        const quint32 end = (quint32(quint8(p.at(3))) << 24) | (quint32(quint8(p.at(4))) << 16) |
                            (quint32(quint8(p.at(5))) << 8) | quint32(quint8(p.at(6)));
        QByteArray pagina = m_estado.memoria.mid(end, 512);
        if (end >= quint32(m_estado.memoria.size()))
            pagina.clear();
        pagina = pagina.leftJustified(512, '\xFF', true);
        quint16 soma = 0;
        for (char c : pagina)
            soma = quint16(soma + quint8(c));
        // One bit is flipped after the sum is taken. A positive count goes down with each page,
        // while -1 damages every page.
        if (m_defeitos.paginasSomaErrada != 0) {
            // The sum stays the intact page's: the damaged byte makes the check fail.
            pagina[PosicaoByteDanificado] = char(pagina.at(PosicaoByteDanificado) ^ 0x01);
            if (m_defeitos.paginasSomaErrada > 0)
                --m_defeitos.paginasSomaErrada;
        }
        ++m_paginasServidas;
        return pagina + char(soma >> 8) + char(soma & 0xFF);
    }
    if (p == "UPA") {
        // Only the bytes past the last full page are sent, followed by their 16-bit sum; with an
        // empty cache the reply is just two zero bytes.
        const QByteArray cache = m_estado.memoria.mid(m_estado.ponteiro());
        quint16 soma = 0;
        for (char c : cache)
            soma = quint16(soma + quint8(c));
        return cache + char(soma >> 8) + char(soma & 0xFF);
    }
    return respondeTemplates(p);
}

void SimuladorRep1::envia(const QByteArray &bytes, int atrasoMs)
{
    // Each delayed chunk has its own timer, so chunks with equal delays go out in the order they
    // were queued.
    if (atrasoMs > 0)
        QTimer::singleShot(atrasoMs, this, [this, bytes] { escreveAgora(bytes); });
    else
        escreveAgora(bytes);
}

void SimuladorRep1::escreveAgora(const QByteArray &bytes)
{
    if (m_derrubada)
        return;
    // The pacing clock restarts only when the queue is empty, so the allowance of a reply is
    // counted from when it starts.
    if (m_saida.isEmpty()) {
        m_relogioRitmo.start();
        m_bytesRitmados = 0;
    }
    m_saida += bytes;
    despeja();
}

void SimuladorRep1::despeja()
{
    if (m_saida.isEmpty())
        return;
    qsizetype n = m_saida.size();
    if (m_defeitos.ritmoBps > 0) {
        // 10 bits a byte on an 8N1 line.
        const qint64 permitidos =
            m_relogioRitmo.elapsed() * m_defeitos.ritmoBps / 10000 + 1 - m_bytesRitmados;
        n = qBound<qsizetype>(0, permitidos, m_saida.size());
    }
    qsizetype escritos = 0;
    if (n > 0) {
        // The TCP client takes priority over the pseudo-terminal; with neither, the queued bytes
        // are thrown away.
        if (m_cliente) {
            escritos = m_cliente->write(m_saida.constData(), n);
        } else if (m_mestre >= 0) {
            const ssize_t w = ::write(m_mestre, m_saida.constData(), size_t(n));
            escritos = w > 0 ? w : 0;
        } else {
            escritos = m_saida.size(); // nobody to write to
        }
    }
    if (escritos > 0) {
        m_saida.remove(0, escritos);
        m_bytesRitmados += escritos;
    }
    // Whatever a partial write or the pacing held back is retried after 1 ms.
    if (!m_saida.isEmpty())
        m_ritmo->start(1);
}

void SimuladorRep1::derruba()
{
    // The queued output and any partial request are thrown away; from now on recebe ignores every
    // byte until limpaRegistro or a new TCP connection clears the flag.
    m_derrubada = true;
    m_saida.clear();
    m_pedido.clear();
    m_acordado = false;
    m_aguardaTemplate = false;
    // TCP: the connection is closed; serial: the line falls silent.
    if (m_cliente)
        m_cliente->disconnectFromHost();
}

bool SimuladorRep1::carregaEstado(const QString &arquivo, QString *erro)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    int marcacoes = 0;
    // Lines are applied in order, and an unknown key or a bad template stops the load with the
    // earlier lines already applied.
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString linha : linhas) {
        // Only the line end goes: an AFD record keeps its trailing blanks,
        // which are part of its fixed width.
        if (linha.endsWith(QLatin1Char('\r')))
            linha.chop(1);
        const QString aparada = linha.trimmed();
        if (aparada.isEmpty() || aparada.startsWith(QLatin1Char('#')))
            continue;
        // Only the leading blanks go, so a "registro" value keeps its trailing blanks.
        while (!linha.isEmpty() && linha.at(0).isSpace())
            linha.remove(0, 1);
        const QString chave = linha.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        // The value is everything after the first "=", so values may contain "=" themselves.
        const QString valor = linha.section(QLatin1Char('='), 1);
        if (chave == QLatin1String("serial"))
            m_estado.serial = valor;
        else if (chave == QLatin1String("relogio"))
            m_estado.acertaRelogio(
                QDateTime::fromString(valor.trimmed(), QStringLiteral("dd/MM/yyyy hh:mm:ss")));
        else if (chave == QLatin1String("nsr"))
            m_estado.nsr = valor.trimmed().toUInt();
        else if (chave == QLatin1String("empregador.tipo"))
            m_estado.tipoEmpregador = valor.trimmed() == QLatin1String("2") ? '2' : '1';
        else if (chave == QLatin1String("empregador.nome"))
            m_estado.nomeEmpregador = valor + QLatin1Char(';');
        else if (chave == QLatin1String("empregador.cpfcnpj"))
            m_estado.cpfCnpj = valor.trimmed().rightJustified(14, QLatin1Char('0'));
        else if (chave == QLatin1String("empregador.cei"))
            m_estado.cei = valor.trimmed().rightJustified(12, QLatin1Char('0'));
        else if (chave == QLatin1String("empregador.local"))
            m_estado.local = valor + QLatin1Char(';');
        else if (chave == QLatin1String("funcionario")) {
            const QStringList c = valor.split(QLatin1Char(';'));
            FuncionarioRep1 fu;
            fu.codigo = c.value(0).leftJustified(6, QLatin1Char('0'), true);
            fu.matricula = c.value(1).rightJustified(8, QLatin1Char('0'), true);
            fu.pis = c.value(2).rightJustified(12, QLatin1Char('0'), true);
            fu.nome = (c.value(3) + QLatin1Char(';')).leftJustified(52, QLatin1Char(' '), true);
            m_estado.funcionarios.append(fu);
        } else if (chave == QLatin1String("registro"))
            m_estado.adicionaRegistro(paraCp1252(valor));
        else if (chave == QLatin1String("marcacoes"))
            marcacoes = valor.trimmed().toInt();
        else if (chave == QLatin1String("capacidademt"))
            m_estado.capacidadeMT = valor.trimmed().toInt();
        else if (chave == QLatin1String("template")) {
            // matrícula;768 hexadecimal digits
            const QString m =
                valor.section(QLatin1Char(';'), 0, 0).trimmed().rightJustified(8, QLatin1Char('0'));
            // Same check as the --template option: the hex must decode to exactly 384 bytes.
            const QByteArray t = QByteArray::fromHex(valor.section(QLatin1Char(';'), 1).trimmed().toLatin1());
            if (t.size() != 384) {
                if (erro)
                    *erro = QStringLiteral("template de tamanho inválido: ") + m;
                return false;
            }
            m_estado.templates.adiciona(m, t);
        } else if (chave == QLatin1String("capacidadetemplates"))
            m_estado.templates.capacidade = valor.toInt();
        else {
            if (erro)
                *erro = QStringLiteral("chave desconhecida: ") + chave;
            return false;
        }
    }
    // As on the command line, file punches are generated after every line is read, starting one
    // day before the final clock.
    if (marcacoes > 0)
        m_estado.geraMarcacoes(marcacoes, m_estado.relogio().addDays(-1));
    return true;
}

} // namespace kelvo::sim
