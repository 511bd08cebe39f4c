#pragma once
// Fingerprint templates over the first-generation link: request bytes, the
// owner list, the count, erase and send answers, the template data and the
// receive reply.  Plain functions; the engine (motorv1templates.cpp) does the
// I/O and the fingerprint flow (operations/digitais.h) the storing.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo::v1 {

constexpr int TamanhoTemplate = 384;                 // bytes on the wire
constexpr int DigitosTemplate = 2 * TamanhoTemplate; // hexadecimal digits stored
constexpr int MaxDedos = 10;                         // fingers per matrícula
// The longest receive reply a device can give: ten templates and the 2 final bytes.
constexpr int MaxRespostaBiometria = MaxDedos * TamanhoTemplate + 2;
// Owner entries accepted in one list (a device holds far fewer); a list that
// goes on past it ends the conversation without a verdict.
constexpr int MaxEntradasListaTemplates = 65536;

// Empty when the matrícula can go on the wire; otherwise the result text
// ("4;Tamanho inválido para o campo matrícula").  Besides the length, only
// decimal digits can be packed two per byte.
QString verificaMatriculaTemplate(const QString &matricula);
// The matrícula padded with "0" to 8 digits, packed two digits per byte, first
// pair first: 1234 -> 00 00 12 34.
QByteArray matriculaBCD(const QString &matricula);
// "VID", "XTL", "WTL" or "BRD" + the 4 matrícula bytes; "GID".
QByteArray pedidoListaTemplates();
QByteArray pedidoNumTemplates(const QString &matricula);
QByteArray pedidoApagaTemplates(const QString &matricula);
QByteArray pedidoIniciaEnvioBiometria(const QString &matricula);
QByteArray pedidoRecebeBiometria(const QString &matricula);

// The owner list, read byte by byte until LF.  Each entry is 4 bytes, the
// packed matrícula with its last pair first.
class LeitorListaTemplates
{
public:
    enum class Passo
    {
        Continua, // more bytes expected
        Entrada,  // an entry of 8 digits was completed (pendenteLida())
        Fim,      // LF: the list is complete
        Excesso,  // more entries than any device holds: the reply is rejected
    };
    Passo consome(char byte);
    const QStringList &entradas() const { return m_entradas; }
    // The entry just completed (on Entrada), or the text pending at the LF (on Fim).
    QString ultimoTexto() const { return m_ultimo; }
    void limpa();

private:
    QString m_pendente;
    QString m_ultimo;
    QStringList m_entradas;
};

// The 6-byte count reply: bytes 1 to 4 each a pair of decimal digits, most
// significant first.  `digitos` gets the joined digits as read (a byte above
// 99 shows as its decimal value); false when they do not form a count.
constexpr int TamanhoRespostaNumTemplates = 6;
bool interpretaNumTemplates(const QByteArray &resposta, int *contagem, QString *digitos);
QString retornoNumTemplates(bool valido, int contagem);

// The 3-byte answers; empty for an answer that is none of the listed ones.
QString respostaApagaTemplates(const QByteArray &resposta);
QString respostaEnviaBiometria(const QByteArray &resposta);

// The bytes sent after the device's go-ahead: the template bytes and their
// 8-bit sum as two upper-case hexadecimal digits.  False (with the reason in
// Portuguese) when the stored text is not one whole template in hexadecimal.
bool dadosTemplate(const QString &hex, QByteArray *dados, QString *erro = nullptr);

// The receive reply is whole when its length exceeds a multiple of 384 by
// exactly 2 (no template: 2 bytes).
bool respostaBiometriaCompleta(int contagem);
// The templates of a whole receive reply as 768 upper-case hexadecimal digits
// each, in wire order (the 2 final bytes dropped).
QStringList templatesDaResposta(const QByteArray &resposta);

// The lowest finger 1 to 10 not among `dedos`; 0 when all ten are taken.
int dedoLivre(const QList<int> &dedos);

} // namespace kelvo::v1
