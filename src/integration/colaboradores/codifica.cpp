#include "integration/colaboradores/codifica.h"

#include "data/cp1252.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace kelvo {

namespace {
// Bit masks in the order their digits appear (odd positions 1, 3, ..., 15).
constexpr int kMascaras[8] = {4, 2, 128, 1, 8, 64, 32, 16};
const char kHex[] = "0123456789ABCDEF";

int valorHex(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}
} // namespace

QString Codifica(const QString &linha)
{
    // Seeded from the clock once per line; the counter keeps two lines encoded
    // within the same millisecond apart.
    static quint32 contador = 0;
    QRandomGenerator aleatorio(quint32(QDateTime::currentMSecsSinceEpoch()) ^ (++contador * 2654435761u));
    const QByteArray bytes = paraCp1252(linha);
    QString saida;
    saida.reserve(bytes.size() * 4);
    for (char ch : bytes) {
        const int c = quint8(ch);
        // 16 binary digits: bit, noise, bit, noise ...; two groups of 8.
        int grupos[2] = {0, 0};
        for (int k = 0; k < 16; ++k) {
            int digito;
            if (k % 2 == 0)
                digito = (c & kMascaras[k / 2]) ? 1 : 0;
            else
                digito = aleatorio.bounded(1000) % 2 == 0 ? 1 : 0; // even: "1", odd: "0"
            if (digito)
                grupos[k / 8] |= 1 << (k % 8);
        }
        for (int g : grupos) {
            saida += QLatin1Char(kHex[g >> 4]);
            saida += QLatin1Char(kHex[g & 15]);
        }
    }
    return saida;
}

QString Decodifica(const QString &linha)
{
    // Up to a carriage return (a line read with its CR still attached).
    qsizetype fim = linha.indexOf(QLatin1Char('\r'));
    if (fim < 0)
        fim = linha.size();
    if (fim % 4 != 0)
        return QString();
    QByteArray bytes;
    bytes.reserve(fim / 4);
    for (qsizetype i = 0; i < fim; i += 4) {
        int bits = 0; // 16 binary digits, digit k (from 0) in bit k
        for (int g = 0; g < 2; ++g) {
            const int alto = valorHex(linha.at(i + g * 2));
            const int baixo = valorHex(linha.at(i + g * 2 + 1));
            if (alto < 0 || baixo < 0)
                return QString();
            bits |= ((alto << 4) | baixo) << (g * 8);
        }
        int c = 0;
        for (int k = 0; k < 8; ++k)
            if (bits & (1 << (k * 2)))
                c |= kMascaras[k];
        bytes += char(c);
    }
    return deCp1252(bytes);
}

} // namespace kelvo
