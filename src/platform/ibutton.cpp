/*
 * Provides the iButton session calls on top of the Linux w1 folders: a start call maps a new
 * positive handle to a bus master folder in a process-wide table, and later calls look that handle
 * up. The device list is read again from w1_master_slaves on every setup and search, so each
 * search sees the line as it is at that moment. The search position lives in the caller's
 * EstadoIButton rather than in the session. Failures leave a sentence in a per-thread slot that
 * ultimoProblemaIButton returns.
 */
#include "platform/ibutton.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace kelvo::plataforma {

namespace {

QString &pastaDefinida()
{
    // Empty means no folder was set, so pastaW1 falls back to the environment or the default.
    static QString p;
    return p;
}

QString &problema()
{
    // thread_local: each thread sees only the last problem of its own calls.
    static thread_local QString p;
    return p;
}

// Exchanges in progress: handle -> bus master folder.
QHash<long, QString> &sessoes()
{
    static QHash<long, QString> s;
    return s;
}

// The last handle given out; incremented on every successful start.
long proximaSessao = 0;

// Bus master folders in number order (w1_bus_master2 before w1_bus_master10).
QStringList mestres(const QString &raiz)
{
    static const QRegularExpression nome(QStringLiteral("^w1_bus_master(\\d+)$"));
    QList<QPair<qulonglong, QString>> achados;
    const QStringList entradas = QDir(raiz).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &e : entradas) {
        const auto m = nome.match(e);
        if (m.hasMatch())
            achados.append({m.captured(1).toULongLong(), e});
    }
    // The pairs sort by number first, so master 2 comes before master 10, unlike plain text order.
    std::sort(achados.begin(), achados.end());
    QStringList r;
    for (const auto &a : achados)
        r.append(QDir(raiz).filePath(a.second));
    return r;
}

// The ROMs of the devices the master lists, in search order; false when the
// list cannot be read.
bool escravos(const QString &mestre, QList<QByteArray> &roms)
{
    QFile lista(QDir(mestre).filePath(QStringLiteral("w1_master_slaves")));
    if (!lista.open(QIODevice::ReadOnly)) {
        problema() = QStringLiteral("Não foi possível ler a lista de dispositivos do adaptador 1-Wire (") +
                     lista.fileName() + QStringLiteral("): ") + lista.errorString();
        return false;
    }
    // The kernel's list is small; a bound keeps a strange file from filling memory.
    const QList<QByteArray> linhas = lista.read(64 * 1024).split('\n');
    for (const QByteArray &l : linhas) {
        // Lines that are not slave folder names, including the blank line after the final newline,
        // give an empty ROM and are skipped, and duplicate ROMs are dropped.
        const QByteArray rom = romDoNomeW1(QString::fromLatin1(l.trimmed()));
        if (!rom.isEmpty() && !roms.contains(rom))
            roms.append(rom);
    }
    // The order of the line's own search: by ROM read as a little-endian number.
    std::sort(roms.begin(), roms.end(), [](const QByteArray &a, const QByteArray &b) {
        // Compares from byte 7 (CRC) down to byte 0 (family) as unsigned values, so 0x80 sorts
        // after 0x7F.
        for (int i = 7; i >= 0; --i)
            if (a.at(i) != b.at(i))
                return quint8(a.at(i)) < quint8(b.at(i));
        return false;
    });
    return true;
}

} // namespace

std::uint8_t crc8Dallas(const std::uint8_t *dados, int tamanho)
{
    std::uint8_t crc = 0;
    for (int i = 0; i < tamanho; ++i) {
        std::uint8_t b = dados[i];
        for (int bit = 0; bit < 8; ++bit) {
            // Bits go least significant first; when the low bit of crc XOR data is 1, the shifted
            // crc is XORed with 0x8C. For the single byte 0x01 this gives 0x5E, and an empty input
            // gives 0.
            const bool mistura = (crc ^ b) & 1;
            crc >>= 1;
            if (mistura)
                crc ^= 0x8C;
            b >>= 1;
        }
    }
    return crc;
}

QByteArray romDoNomeW1(const QString &nome)
{
    // Exactly two hex digits, a dash and twelve hex digits; anything else gives an empty result.
    static const QRegularExpression forma(QStringLiteral("^([0-9A-Fa-f]{2})-([0-9A-Fa-f]{12})$"));
    const auto m = forma.match(nome);
    if (!m.hasMatch())
        return {};
    QByteArray rom(8, '\0');
    rom[0] = char(m.captured(1).toUInt(nullptr, 16));
    const qulonglong serie = m.captured(2).toULongLong(nullptr, 16);
    // For "01-0000012ab3cd" the serial 0x12AB3CD fills bytes 1 to 6 as CD B3 2A 01 00 00.
    for (int i = 0; i < 6; ++i)
        rom[1 + i] = char((serie >> (8 * i)) & 0xFF);
    // The CRC is computed over the first seven bytes rather than read from the device.
    rom[7] = char(crc8Dallas(reinterpret_cast<const std::uint8_t *>(rom.constData()), 7));
    return rom;
}

QString pastaW1()
{
    // An explicit setting wins over KELVO_W1_DEVICES, which wins over the default folder.
    if (!pastaDefinida().isEmpty())
        return pastaDefinida();
    const QString env = qEnvironmentVariable("KELVO_W1_DEVICES");
    return env.isEmpty() ? QStringLiteral("/sys/bus/w1/devices") : env;
}

void definirPastaW1(const QString &pasta)
{
    pastaDefinida() = pasta;
}

QString ultimoProblemaIButton()
{
    return problema();
}

long TMExtendedStartSession(int porta, int tipoAdaptador)
{
    Q_UNUSED(tipoAdaptador);
    // Cleared first so that a successful start leaves no stale problem.
    problema().clear();
    const QString raiz = pastaW1();
    const QStringList m = mestres(raiz);
    if (m.isEmpty()) {
        problema() = QStringLiteral("Nenhum adaptador 1-Wire foi encontrado (") + raiz + QStringLiteral(").");
        return 0;
    }
    if (porta < 1 || porta > m.size()) {
        problema() = QStringLiteral("O adaptador 1-Wire da porta ") + QString::number(porta) +
                     QStringLiteral(" não existe (há ") + QString::number(m.size()) +
                     (m.size() == 1 ? QStringLiteral(" adaptador).") : QStringLiteral(" adaptadores)."));
        return 0;
    }
    // Handles stay positive even after many exchanges.
    if (++proximaSessao <= 0)
        proximaSessao = 1;
    // The session keeps the folder chosen now; renumbering the masters later does not move it.
    sessoes().insert(proximaSessao, m.at(porta - 1));
    return proximaSessao;
}

int TMSetup(long sessao)
{
    const auto it = sessoes().constFind(sessao);
    if (it == sessoes().constEnd())
        return 0;
    QList<QByteArray> roms;
    // Only checks that the list can be read; the ROMs are discarded. An unknown handle gives 0
    // without setting a problem.
    return escravos(*it, roms) ? 1 : 0;
}

int TMNext(long sessao, EstadoIButton &estado)
{
    const auto it = sessoes().constFind(sessao);
    if (it == sessoes().constEnd())
        return 0;
    QList<QByteArray> roms;
    if (!escravos(*it, roms)) {
        // After a read failure the state starts over, so the next search begins at the first
        // device.
        estado = {};
        return 0;
    }
    problema().clear();
    // True when the ROM sorts strictly after the last one found, in the same order escravos uses.
    auto depois = [&](const QByteArray &rom) {
        for (int i = 7; i >= 0; --i)
            if (rom.at(i) != estado.ultimaRom.at(i))
                return quint8(rom.at(i)) > quint8(estado.ultimaRom.at(i));
        return false;
    };
    for (const QByteArray &rom : roms) {
        // With devices A < B < C and the state at B, the result is C; the next call finds nothing,
        // resets and returns 0, and the call after that gives A. If the last device found has left
        // the line, the search goes on with the next one in order.
        if (estado.ultimaRom.size() != 8 || depois(rom)) {
            estado.ultimaRom = rom;
            estado.romAtual = rom;
            return 1;
        }
    }
    // Past the last device: the next search starts from the first again.
    estado = {};
    return 0;
}

int TMRom(long sessao, EstadoIButton &estado, RomIButton &rom)
{
    // Needs a ROM found by TMNext on a known handle.
    if (!sessoes().contains(sessao) || estado.romAtual.size() != 8)
        return 0;
    for (int i = 0; i < 8; ++i)
        rom[i] = quint8(estado.romAtual.at(i));
    return 1;
}

int TMClose(long sessao)
{
    // Only reports whether the handle is known; the session stays until TMEndSession.
    return sessoes().contains(sessao) ? 1 : 0;
}

int TMEndSession(long sessao)
{
    // An unknown or already ended handle gives 0.
    return sessoes().remove(sessao) > 0 ? 1 : 0;
}

} // namespace kelvo::plataforma
