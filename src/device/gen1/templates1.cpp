/*
 * Encodes and decodes the first-generation fingerprint-template messages. It covers checking the
 * registration and packing it into BCD for the requests, reading the owner list byte by byte, and
 * reading the count, erase and send replies. It also turns template hex into bytes with a checksum
 * and splits a received reply into hex templates. LeitorListaTemplates keeps the partial entry and
 * the entries read between calls until limpa clears them.
 */
#include "device/gen1/templates1.h"

#include <QSet>

namespace kelvo::v1 {

namespace {
QByteArray comMatricula(const char *comando, const QString &matricula)
{
    // Gives the three-letter command followed by four BCD bytes.
    return QByteArray(comando) + matriculaBCD(matricula);
}

QString hexDoByte(quint8 b)
{
    // Gives two uppercase hex digits; for example, 10 gives "0A".
    return QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}
int valorHex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}
} // namespace

// Accepts up to eight ASCII digits; an empty registration passes.
QString verificaMatriculaTemplate(const QString &matricula)
{
    bool digitos = true;
    for (const QChar c : matricula)
        digitos = digitos && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (matricula.size() > 8 || !digitos)
        return QStringLiteral("4;Tamanho inválido para o campo matrícula");
    return QString();
}

QByteArray matriculaBCD(const QString &matricula)
{
    // Left-filled with '0' to 8 characters; with truncate on, a longer text keeps its first 8. For
    // example, "1234" gives bytes 0x00 0x00 0x12 0x34, and a non-digit becomes a 0 nibble.
    const QString m = matricula.rightJustified(8, QLatin1Char('0'), true);
    QByteArray r;
    for (int i = 0; i < 8; i += 2) {
        const int alto = m.at(i).digitValue();
        const int baixo = m.at(i + 1).digitValue();
        r.append(char(((alto < 0 ? 0 : alto) << 4) | (baixo < 0 ? 0 : baixo)));
    }
    return r;
}

QByteArray pedidoListaTemplates()
{
    return QByteArrayLiteral("GID");
}
QByteArray pedidoNumTemplates(const QString &matricula)
{
    return comMatricula("VID", matricula);
}
QByteArray pedidoApagaTemplates(const QString &matricula)
{
    return comMatricula("XTL", matricula);
}
QByteArray pedidoIniciaEnvioBiometria(const QString &matricula)
{
    return comMatricula("WTL", matricula);
}
QByteArray pedidoRecebeBiometria(const QString &matricula)
{
    return comMatricula("BRD", matricula);
}

// --- Owner list --------------------------------------------------------------

LeitorListaTemplates::Passo LeitorListaTemplates::consome(char byte)
{
    // LF ends the list, and a partial entry is kept only when it is not blank.
    if (byte == '\n') {
        m_ultimo = m_pendente;
        if (!m_pendente.trimmed().isEmpty())
            m_entradas.append(m_pendente);
        m_pendente.clear();
        return Passo::Fim;
    }
    // Each byte goes in front of those already read: the last pair comes first.
    m_pendente.prepend(hexDoByte(quint8(byte)));
    // Eight hex characters make four bytes; for example, bytes 01 02 03 04 give "04030201".
    if (m_pendente.size() < 8)
        return Passo::Continua;
    m_ultimo = m_pendente;
    m_pendente.clear();
    // When the limit is already reached, the new entry is dropped and Excesso is returned.
    if (m_entradas.size() >= MaxEntradasListaTemplates)
        return Passo::Excesso;
    m_entradas.append(m_ultimo);
    return Passo::Entrada;
}

void LeitorListaTemplates::limpa()
{
    m_pendente.clear();
    m_ultimo.clear();
    m_entradas.clear();
}

// --- Count, erase, send ------------------------------------------------------

bool interpretaNumTemplates(const QByteArray &resposta, int *contagem, QString *digitos)
{
    QString d;
    // Needs at least four bytes, each holding a value of 0..99 that stands for two decimal digits.
    // For example, 0, 0, 1, 23 gives "00000123", which is 123. *digitos is filled even when it
    // fails.
    bool pares = resposta.size() >= 4;
    for (int i = 0; i < qMin<int>(4, int(resposta.size())); ++i) {
        const int v = quint8(resposta.at(i));
        pares = pares && v <= 99;
        d += QString::number(v).rightJustified(2, QLatin1Char('0'));
    }
    if (digitos)
        *digitos = d;
    bool ok = false;
    const int n = d.toInt(&ok);
    if (!pares || !ok)
        return false;
    if (contagem)
        *contagem = n;
    return true;
}

QString retornoNumTemplates(bool valido, int contagem)
{
    if (!valido)
        return QStringLiteral("27;Número de templates inválido");
    return QStringLiteral("0;Número de templates: ") + QString::number(contagem);
}

QString respostaApagaTemplates(const QByteArray &resposta)
{
    if (resposta == "!OK")
        return QStringLiteral("0;Templates da matrícula apagadas!");
    if (resposta == "!ER")
        return QStringLiteral("26;Erro ao apagar templates da matrícula.");
    return QString();
}

QString respostaEnviaBiometria(const QByteArray &resposta)
{
    if (resposta == "!OK")
        return QStringLiteral("0;Biometria enviada com sucesso!");
    if (resposta == "!BF")
        return QStringLiteral("24;Memória de templates cheia - não foi possível enviar");
    if (resposta == "!FL")
        return QStringLiteral("25;Limite de dedos esgotado para essa matrícula");
    return QString();
}

bool dadosTemplate(const QString &hex, QByteArray *dados, QString *erro)
{
    auto falha = [erro](const QString &t) {
        if (erro)
            *erro = t;
        return false;
    };
    // The sum is the byte total modulo 256, appended as two ASCII hex characters; for example, a
    // total of 0x1FA gives "FA". On failure *dados is left untouched.
    if (hex.size() != DigitosTemplate)
        return falha(QStringLiteral("Digital inválida no banco: %1 dígitos em vez de %2")
                         .arg(hex.size())
                         .arg(DigitosTemplate));
    QByteArray bytes;
    bytes.reserve(TamanhoTemplate + 2);
    quint8 soma = 0;
    for (int i = 0; i < hex.size(); i += 2) {
        const int alto = valorHex(hex.at(i));
        const int baixo = valorHex(hex.at(i + 1));
        if (alto < 0 || baixo < 0)
            return falha(QStringLiteral("Digital inválida no banco: não é hexadecimal"));
        const quint8 v = quint8(alto << 4 | baixo);
        bytes.append(char(v));
        soma = quint8(soma + v);
    }
    bytes.append(hexDoByte(soma).toLatin1());
    if (dados)
        *dados = bytes;
    return true;
}

// --- Receive -------------------------------------------------------------------

bool respostaBiometriaCompleta(int contagem)
{
    // True for k×TamanhoTemplate+2 bytes. A 2-byte reply also passes and yields no templates.
    return contagem > 0 && contagem % TamanhoTemplate == 2;
}

QStringList templatesDaResposta(const QByteArray &resposta)
{
    QStringList r;
    // Only whole blocks are taken and the final 2 bytes are dropped; if TamanhoTemplate is 384,
    // 770 bytes give (770-2)/384 = 2 templates.
    const qsizetype n = (resposta.size() - 2) / TamanhoTemplate;
    for (qsizetype i = 0; i < n; ++i)
        r.append(QString::fromLatin1(resposta.mid(i * TamanhoTemplate, TamanhoTemplate).toHex().toUpper()));
    return r;
}

// Returns the lowest finger from 1 to MaxDedos that is not in the list, or 0 when all are used.
// Duplicates and out-of-range values do not matter.
int dedoLivre(const QList<int> &dedos)
{
    const QSet<int> usados(dedos.cbegin(), dedos.cend());
    for (int d = 1; d <= MaxDedos; ++d)
        if (!usados.contains(d))
            return d;
    return 0;
}

} // namespace kelvo::v1
