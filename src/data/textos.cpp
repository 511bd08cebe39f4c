/*
 * Computes and checks the modulus-11 check digits of CPF, CNPJ (numeric or with letters) and PIS,
 * and offers the text helpers around them: digit extraction, zero filling, comparison ignoring
 * leading zeros, repeated case-insensitive replacement, cut-and-pad, and the version and date
 * texts. The check routines share one path: the base is tested for allowed characters, digitoMod11
 * gives one digit, and doisDigitos feeds that digit back to get the second. Nothing keeps state
 * between calls.
 */
#include "data/textos.h"

#include <QStringList>

namespace kelvo {

namespace {

// A character's value is its code minus that of "0", so digits give 0 to 9 and letters give more;
// callers pass only digits or upper-case letters.
int valorDigito(QChar c)
{
    return c.unicode() - '0';
}

// A character of an alphanumeric CNPJ.
bool digitoOuMaiuscula(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool soDigitos(const QString &s)
{
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Modulus 11 with weights 2..maxPeso from the rightmost digit leftwards,
// restarting at 2 after maxPeso.
int digitoMod11(const QString &base, int maxPeso)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = base.size() - 1; i >= 0; --i) {
        soma += valorDigito(base.at(i)) * peso;
        peso = peso == maxPeso ? 2 : peso + 1;
    }
    // Example with base "123" and maxPeso 9: 3×2 + 2×3 + 1×4 = 16, 16 mod 11 = 5, and 11 − 5 = 6.
    // A remainder of 0 or 1 makes 11 or 10, which both become 0.
    const int r = 11 - soma % 11;
    return r >= 10 ? 0 : r;
}

// "00000000000", "11111111111111": pass the modulus but are no document.
bool umSoCaractere(const QString &s)
{
    // True only for a single character repeated; the empty text does not count as one.
    return !s.isEmpty() && s.count(s.at(0)) == s.size();
}

QString doisDigitos(const QString &base, int maxPeso)
{
    const int d1 = digitoMod11(base, maxPeso);
    // The second digit is computed over the base followed by the first digit, so it uses the same
    // weight rule over one more position.
    const int d2 = digitoMod11(base + QString::number(d1), maxPeso);
    return QString::number(d1) + QString::number(d2);
}

} // namespace

QString DigitosCPF(const QString &base9)
{
    // Any non-digit gives the empty result, which never equals two check digits.
    if (!soDigitos(base9))
        return QString();
    return doisDigitos(base9, 1000); // weights keep growing: 2, 3, 4, ...
}

QString DigitosCNPJ(const QString &base12)
{
    // Since 2026 the base may hold upper-case letters, each worth its code
    // minus that of "0" (A = 17), under the same weights.
    for (QChar c : base12) {
        // A lower-case letter or any punctuation gives the empty result, so callers normalise the
        // text first.
        if (!digitoOuMaiuscula(c))
            return QString();
    }
    // Weights restart at 2 after 9, so twelve characters read from the right take 2 to 9 and then
    // 2 to 5.
    return doisDigitos(base12, 9);
}

bool ValidaCPF(const QString &texto)
{
    // Only the first eleven characters count, and more may follow. Positions 9 and 10 must hold
    // the check digits of the first nine.
    if (texto.size() < 11 || !soDigitos(texto.left(11)) || umSoCaractere(texto.left(11)))
        return false;
    return texto.mid(9, 2) == DigitosCPF(texto.left(9));
}

bool ValidaCNPJ(const QString &texto)
{
    // A numeric CNPJ is read exactly as it always was: its digits, whatever
    // else the text holds.
    const QString d = ExtraiNumeros(texto);
    // The first fourteen digits are taken, so extra digits after them are ignored on this path.
    if (d.size() >= 14 && !umSoCaractere(d.left(14)) && d.mid(12, 2) == DigitosCNPJ(d.left(12)))
        return true;
    // The alphanumeric form: letters and digits, lower case taken as upper.
    const QString a = DocumentoNormalizado(texto);
    // This reading is tried only when the numeric one failed. It needs exactly fourteen letters
    // and digits, and the last two must be digits.
    if (a.size() != 14 || !soDigitos(a.right(2)) || umSoCaractere(a))
        return false;
    return a.right(2) == DigitosCNPJ(a.left(12));
}

QString DocumentoNormalizado(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        // Upper-casing first keeps a lower-case letter of an alphanumeric CNPJ; everything outside
        // 0-9 and A-Z is dropped.
        const QChar m = c.toUpper();
        if (digitoOuMaiuscula(m))
            r.append(m);
    }
    return r;
}

bool ValidaPIS(const QString &texto)
{
    const QString d = ExtraiNumeros(texto);
    // At least eleven digits must remain after punctuation is dropped. The first ten are weighted
    // and the eleventh is the check digit; any further digits only count in the size check below.
    if (d.size() < 11)
        return false;
    bool ok = false;
    const qulonglong valor = d.toULongLong(&ok);
    // A run of digits too long for a 64-bit signed value is refused.
    if (!ok || valor > qulonglong(std::numeric_limits<qint64>::max()))
        return false;
    static const int pesos[10] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int soma = 0;
    for (int i = 0; i < 10; ++i)
        soma += valorDigito(d.at(i)) * pesos[i];
    int r = 11 - soma % 11;
    if (r >= 10)
        r = 0;
    // valor != 0 refuses a run of zeros: their sum 0 gives check digit 0, so they would otherwise
    // pass.
    return r == valorDigito(d.at(10)) && valor != 0;
}

QString ExtraiNumeros(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r.append(c);
    }
    return r;
}

QString NumeroComZeros(const QString &texto, int largura)
{
    QString r = ExtraiNumeros(texto);
    // This only fills, never cuts: "12" at width 5 gives "00012", while seven digits at width 5
    // stay seven.
    if (r.size() < largura)
        r.prepend(QString(largura - r.size(), QLatin1Char('0')));
    return r;
}

bool IguaisSemZeros(const QString &a, const QString &b)
{
    auto semZeros = [](const QString &s) {
        // A one-character text is kept as it is, so "0" stays "0". "007" and "7" compare equal,
        // but "0" and "00" do not, because "00" loses both zeros.
        if (s.size() <= 1)
            return s;
        qsizetype i = 0;
        while (i < s.size() && s.at(i) == QLatin1Char('0'))
            ++i;
        return s.mid(i);
    };
    return semZeros(a) == semZeros(b);
}

QString SubstituiTexto(const QString &procurado, const QString &substituto, const QString &texto,
                       bool *recusado)
{
    if (recusado)
        *recusado = false;
    // An empty search text changes nothing and is not counted as refused.
    if (procurado.isEmpty())
        return texto;
    // This test is case-insensitive like the search, because a substitute holding the searched
    // text in any case would be found again on every pass.
    if (substituto.contains(procurado, Qt::CaseInsensitive)) {
        if (recusado)
            *recusado = true;
        return texto;
    }
    // Searching again from the start catches occurrences that a replacement
    // joins together ("with (with (nolock)nolock)").
    QString r = texto;
    qsizetype pos;
    while ((pos = r.indexOf(procurado, 0, Qt::CaseInsensitive)) >= 0)
        r.replace(pos, procurado.size(), substituto);
    return r;
}

QString CompletaTexto(const QString &texto, int tamanho, Lado lado, const QString &preenchimento)
{
    // The text is cut to tamanho first, then padded on the chosen side. A tamanho of 0 or less
    // gives the empty text, and an empty fill pads with spaces.
    QString r = texto.left(qMax(0, tamanho));
    const QString fill = preenchimento.isEmpty() ? QStringLiteral(" ") : preenchimento;
    while (r.size() < tamanho) {
        if (lado == Lado::Direita)
            r.append(fill);
        else
            r.prepend(fill);
    }
    return r;
}

QString VersaoPrograma()
{
    // The three numbers are build definitions, joined with dots.
    return QString::asprintf("%d.%d.%d", KELVO_VERSION_MAJOR, KELVO_VERSION_MINOR, KELVO_VERSION_BUILD);
}

QString DataPorExtenso(const QDate &data)
{
    // dayOfWeek() % 7 puts Sunday (7) at index 0 and Monday at 1, matching this list. The day of
    // the month is written with two digits.
    static const char *const dias[] = {"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"};
    static const char *const meses[] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                        "Maio",     "Junho",     "Julho",    "Agosto",
                                        "Setembro", "Outubro",   "Novembro", "Dezembro"};
    // Qt counts Monday as 1 and Sunday as 7.
    const QString dia = QString::fromUtf8(dias[data.dayOfWeek() % 7]);
    return dia + QStringLiteral(", ") + QStringLiteral("%1").arg(data.day(), 2, 10, QLatin1Char('0')) +
           QStringLiteral(" de ") + QString::fromUtf8(meses[data.month() - 1]) + QStringLiteral(" de ") +
           QString::number(data.year());
}

} // namespace kelvo
