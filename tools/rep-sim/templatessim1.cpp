/*
 * Implements the template store and the bytes of the template replies: adiciona checks device
 * capacity before the per-matrícula limit, matrículas travel as packed digit pairs, and sums close
 * the data sent or received.
 */
#include "templatessim1.h"

namespace kelvo::sim {

int TemplatesRep1::total() const
{
    int n = 0;
    for (const QList<QByteArray> &l : porMatricula)
        n += int(l.size());
    return n;
}

QByteArray TemplatesRep1::adiciona(const QString &matricula, const QByteArray &modelo)
{
    // Capacity is checked first, so a full device answers "!BF" even to a matrícula already
    // holding ten.
    if (total() >= capacidade)
        return QByteArrayLiteral("!BF");
    QList<QByteArray> &l = porMatricula[matricula];
    if (l.size() >= 10) {
        if (l.isEmpty())
            porMatricula.remove(matricula);
        return QByteArrayLiteral("!FL");
    }
    l.append(modelo);
    return QByteArrayLiteral("!OK");
}

QString matriculaDoPedido(const QByteArray &bcd4)
{
    // Each byte becomes two hex digits, so 00 00 12 34 gives "00001234".
    return QString::fromLatin1(bcd4.left(4).toHex().toUpper());
}

QByteArray respostaListaTemplates(const TemplatesRep1 &t)
{
    QByteArray r;
    for (auto it = t.porMatricula.cbegin(); it != t.porMatricula.cend(); ++it) {
        QByteArray bcd = QByteArray::fromHex(it.key().toLatin1());
        // Key "00001234" becomes bytes 34 12 00 00, repeated once per template.
        std::reverse(bcd.begin(), bcd.end());
        for (qsizetype i = 0; i < it.value().size(); ++i)
            r += bcd;
    }
    return r + '\n';
}

QByteArray respostaNumTemplates(const TemplatesRep1 &t, const QString &matricula)
{
    int n = t.quantidade(matricula);
    QByteArray r(6, '\0');
    // For 1234, r[3] is 34 and r[2] is 12 as plain byte values; r[4] and r[5] stay zero.
    for (int i = 3; i >= 0; --i) {
        r[i] = char(n % 100);
        n /= 100;
    }
    return r;
}

QByteArray respostaRecebeBiometria(const TemplatesRep1 &t, const QString &matricula)
{
    QByteArray r;
    for (const QByteArray &m : t.porMatricula.value(matricula))
        r += m;
    quint16 soma = 0;
    // The sum wraps modulo 65536 and is sent high byte first.
    for (char c : std::as_const(r))
        soma = quint16(soma + quint8(c));
    return r + char(soma >> 8) + char(soma & 0xFF);
}

QByteArray modeloDosDados(const QByteArray &dados)
{
    if (dados.size() != TamanhoDadosTemplate)
        return QByteArray();
    const QByteArray modelo = dados.left(384);
    quint8 soma = 0;
    for (char c : modelo)
        soma = quint8(soma + quint8(c));
    // A sum of 0x0A gives "0A"; lowercase hex digits in the data never match.
    if (QByteArray::number(soma, 16).toUpper().rightJustified(2, '0') != dados.right(2))
        return QByteArray();
    return modelo;
}

} // namespace kelvo::sim
