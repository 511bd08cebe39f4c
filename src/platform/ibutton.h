#pragma once
// The iButton library: a 1-Wire line reached through the Linux w1 subsystem.
// The kernel's w1 driver shows each bus master as a folder "w1_bus_master<N>"
// under /sys/bus/w1/devices, with the file "w1_master_slaves" listing the
// devices it found on its line, one folder name "FF-SSSSSSSSSSSS" each (family
// code and 48-bit serial number in hexadecimal).  The six operations below are
// those the iButton reader window uses: start an exchange on a port, set the
// line up, find the next device, read its ROM, release the port, end the
// exchange.  Port n is the n-th bus master in number order.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace kelvo::plataforma {

// CRC-8 of the 1-Wire ROM (Dallas/Maxim, x^8 + x^5 + x^4 + 1, reflected, start 0).
std::uint8_t crc8Dallas(const std::uint8_t *dados, int tamanho);
inline std::uint8_t crc8Dallas(const QByteArray &dados)
{
    return crc8Dallas(reinterpret_cast<const std::uint8_t *>(dados.constData()), int(dados.size()));
}

// The eight ROM bytes of a slave folder name ("01-0000012ab3cd"): family code,
// serial number least significant byte first, CRC computed.  Empty when the
// name is not such a folder name.
QByteArray romDoNomeW1(const QString &nome);

// The folder holding the bus masters: KELVO_W1_DEVICES when set, else
// /sys/bus/w1/devices.  Tests and demonstrations point it elsewhere.
QString pastaW1();
void definirPastaW1(const QString &pasta); // empty: back to the default

// The search state kept between exchanges, so that successive searches walk
// every device on the line in turn and then start again.
struct EstadoIButton
{
    QByteArray ultimaRom; // the device the last search found; empty: start over
    QByteArray romAtual;  // what TMRom will read
};

// The ROM as TMRom gives it: slots 0-7 = family, serial (LSB first), CRC.
using RomIButton = std::array<std::uint16_t, 8>;

// An exchange handle greater than 0 when port `porta` (1 = first bus master)
// exists.  `tipoAdaptador` is accepted for the caller's settings; the kernel
// driver already knows its adapter.
long TMExtendedStartSession(int porta, int tipoAdaptador);
// 1 when the line can be searched, 0 otherwise.
int TMSetup(long sessao);
// 1 when a device was found (its ROM ready for TMRom); 0 when the search has
// passed the last device or the line cannot be read (and starts over).
int TMNext(long sessao, EstadoIButton &estado);
// Fills `rom` with the device TMNext found; 1 on success.
int TMRom(long sessao, EstadoIButton &estado, RomIButton &rom);
int TMClose(long sessao);
int TMEndSession(long sessao);

// Why the last operation on this thread found nothing: empty when it did, or a
// Portuguese sentence naming the folder or file that could not be read.
QString ultimoProblemaIButton();

} // namespace kelvo::plataforma
