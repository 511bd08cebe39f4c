/*
 * Builds the command texts of the second-generation REP protocol and parses its fixed-layout
 * replies, with no I/O of its own. Each requisicao* function joins a command prefix with a
 * payload. Payloads are brought to fixed widths, and some requests add a check value computed over
 * the payload alone. The verifica* functions return an error text, which is empty when the input
 * may be sent. Enrolments travel as the four BCD bytes from matriculaBCD, and the template
 * requests take them already validated. Reply parsers read fixed offsets through byteEm and
 * textoEm, so a short reply yields zeros and empty texts instead of reading past the end.
 */
#include "device/gen2/protocolo2.h"

#include "data/cp1252.h"
#include "data/textos.h"

namespace kelvo::rep2 {

namespace {

// Upper-case hexadecimal, zero-filled to at least digitos characters. The width is only a minimum,
// so hex(0x1FF, 2) gives "1FF"; callers that need exactly two digits mask first, as
// checkCorpoTemplate does.
QString hex(quint32 valor, int digitos)
{
    return QStringLiteral("%1").arg(valor, digitos, 16, QLatin1Char('0')).toUpper();
}

// An index past the end reads as 0, so parsing a short reply gives zero fields instead of failing
// inside at().
quint8 byteEm(const QByteArray &b, int i)
{
    return i < b.size() ? static_cast<quint8>(b.at(i)) : 0;
}

// mid() with a start past the end yields an empty array, so a missing field decodes to an empty
// text.
QString textoEm(const QByteArray &b, int inicio, int tamanho)
{
    return deCp1252(b.mid(inicio, tamanho));
}

// Device texts never carry ";": it would split the result text.
QString semPontoEVirgula(QString t)
{
    return t.replace(QLatin1Char(';'), QLatin1Char(' '));
}

// An empty text counts as not numeric, so a blank field is rejected here; only ASCII 0 to 9 pass.
bool soDigitos(const QString &t)
{
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Accepts both letter cases; -1 marks any other character so that corpoDeTextoHex rejects it.
int valorHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

QByteArray quadro(const QByteArray &comando)
{
    return QByteArray(1, '$') + comando;
}

QByteArray checkTexto(const QByteArray &payload)
{
    return somaVerificacaoTexto(payload);
}

// Sums every byte modulo 256 as two hex digits: bytes FF 02 add up to 0x101 and give "01".
QByteArray checkCorpoTemplate(const QByteArray &corpo)
{
    quint32 soma = 0;
    for (const char c : corpo)
        soma += static_cast<quint8>(c);
    return hex(soma & 0xFF, 2).toLatin1();
}

// Keeps only the last two decimal digits: 47 gives 0x47, and 147 also gives 0x47 because the tens
// are taken modulo 10.
quint8 codigoBCD(int doisDigitos)
{
    return static_cast<quint8>(((doisDigitos / 10) % 10) << 4 | (doisDigitos % 10));
}

// Pairs are read from the right end of the padded text, so "1234" becomes "00001234" and then the
// bytes 34 12 00 00. A sign or any other non-digit makes soDigitos fail.
std::optional<QByteArray> matriculaBCD(const QString &matricula)
{
    const QString m = CompletaTexto(matricula.trimmed(), 8, Lado::Esquerda, QStringLiteral("0"));
    if (!soDigitos(m))
        return std::nullopt;
    QByteArray r;
    for (int par = 3; par >= 0; --par)
        r.append(static_cast<char>(codigoBCD(m.mid(par * 2, 2).toInt())));
    return r;
}

// Reverses matriculaBCD: each byte is printed as two hex digits and put in front, so 34 12 00 00
// gives "00001234".
QString matriculaDeBCD(const QByteArray &quatroBytes)
{
    QString r;
    for (const char c : quatroBytes)
        r.prepend(hex(static_cast<quint8>(c), 2));
    return r;
}

QByteArray requisicaoStatus(bool abertura)
{
    return abertura ? QByteArrayLiteral("$#TCM") : QByteArrayLiteral("#TCM");
}

QByteArray payloadRelogio(const QDateTime &momento)
{
    const QDate d = momento.date();
    const QTime t = momento.time();
    // Qt numbers Monday 1 to Sunday 7, and modulo 7 turns Sunday into 0. The +1 then lifts the
    // range back to 1..7, with Monday as 2.
    const int semana = d.dayOfWeek() % 7 + 1; // Sunday 1 .. Saturday 7
    // Fields run from seconds first to the two-digit year last, so 13:05:09 begins the payload
    // with "090513".
    return QStringLiteral("%1%2%3%4%5%6%7")
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(semana, 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year() % 100, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// The check covers only the payload and not the "#CLK" prefix.
QByteArray requisicaoRelogio(const QDateTime &momento)
{
    const QByteArray p = payloadRelogio(momento);
    return QByteArrayLiteral("#CLK") + p + checkTexto(p);
}

std::optional<QDateTime> montaDataHora(const QString &dia, const QString &mes, const QString &ano,
                                       const QString &hora, const QString &minuto, const QString &segundo)
{
    // Texts are parsed in year, month, day order so that v[0..2] feed QDate directly. A blank or
    // non-numeric text fails toInt and returns nullopt. The year is taken as typed, with no
    // century added, and QDate rejects days that do not exist.
    int v[6];
    const QString *textos[6] = {&ano, &mes, &dia, &hora, &minuto, &segundo};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        v[i] = textos[i]->trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QDate d(v[0], v[1], v[2]);
    if (!d.isValid() || v[3] < 0 || v[3] > 23 || v[4] < 0 || v[4] > 59 || v[5] < 0 || v[5] > 59)
        return std::nullopt;
    return QDateTime(d, QTime(v[3], v[4], v[5], 0));
}

QByteArray payloadEmpregador(const QString &nome, const QString &cpfCnpj, const QString &cei,
                             const QString &local, int tipo)
{
    // The ";" is added before padding, so it ends the name inside the fixed-width field;
    // interpretaEmpregador turns it back into a blank.
    QString p =
        CompletaTexto(nome + QLatin1Char(';'), LarguraNomeEmpregador, Lado::Direita, QStringLiteral(" "));
    // For tipo 1 the number is first filled with "0" to 11 characters and then with blanks to the
    // field width. Any other tipo fills with "0" straight to the field width.
    if (tipo == 1)
        p += CompletaTexto(CompletaTexto(cpfCnpj, 11, Lado::Esquerda, QStringLiteral("0")), LarguraCpfCnpj,
                           Lado::Esquerda, QStringLiteral(" "));
    else
        p += CompletaTexto(cpfCnpj, LarguraCpfCnpj, Lado::Esquerda, QStringLiteral("0"));
    // A blank CEI is sent as spaces, not zeros.
    if (cei.trimmed().isEmpty())
        p += QString(LarguraCei, QLatin1Char(' '));
    else
        p += CompletaTexto(cei, LarguraCei, Lado::Esquerda, QStringLiteral("0"));
    p += CompletaTexto(local + QLatin1Char(';'), LarguraLocal, Lado::Direita, QStringLiteral(" "));
    // The CR LF ends the payload, so it is part of the bytes the check value is computed over.
    return paraCp1252(p) + QByteArrayLiteral("\r\n");
}

QByteArray requisicaoEmpregador(const QString &nome, const QString &cpfCnpj, const QString &cei,
                                const QString &local, int tipo)
{
    const QByteArray p = payloadEmpregador(nome, cpfCnpj, cei, local, tipo);
    // tipo 1 selects the letter "F" and every other value selects "P"; the check spans only the
    // payload.
    return QByteArrayLiteral("#EM") + (tipo == 1 ? "F" : "P") + p + checkTexto(p);
}

QString verificaEmpregador(const QString &nome, const QString &cpfCnpj, const QString &cei,
                           const QString &local, int tipo)
{
    return verificaCamposEmpregador(nome, cpfCnpj, cei, local, tipo);
}

// Any action outside 0..2 yields the byte 0, which requisicaoFuncionario places in the
// action-letter position as it is.
char letraAcao(int acao)
{
    switch (acao) {
    case 0:
        return 'N';
    case 1:
        return 'A';
    case 2:
        return 'E';
    default:
        return 0;
    }
}

QByteArray payloadFuncionario(const QString &codigo, const QString &matricula, const QString &pis,
                              const QString &nome)
{
    // Widths 6, 8, 12 and 52 make a 78-character record before the CR LF. The code is filled on
    // its right side, while the numeric fields are filled on the left.
    const QString p = CompletaTexto(codigo, 6, Lado::Direita, QStringLiteral("0")) +
                      CompletaTexto(matricula, 8, Lado::Esquerda, QStringLiteral("0")) +
                      CompletaTexto(pis, 12, Lado::Esquerda, QStringLiteral("0")) +
                      CompletaTexto(nome + QLatin1Char(';'), 52, Lado::Direita, QStringLiteral(" "));
    return paraCp1252(p) + QByteArrayLiteral("\r\n");
}

QByteArray requisicaoFuncionario(const QString &codigo, const QString &matricula, const QString &pis,
                                 const QString &nome, int acao)
{
    const QByteArray p = payloadFuncionario(codigo, matricula, pis, nome);
    return QByteArrayLiteral("#FU") + QByteArray(1, letraAcao(acao)) + p + checkTexto(p);
}

// Empty, non-numeric or over-12-digit input fails, and so does "999999999999", whose successor
// needs 13 digits. From "41" the result is PIS "000000000042" and enrolment "000042". Widths are
// minimums, so a larger number keeps all its digits in the enrolment.
std::optional<PisIncrementado> incrementaPis(const QString &pis)
{
    const QString t = pis.trimmed();
    if (!soDigitos(t) || t.size() > 12)
        return std::nullopt;
    const qulonglong n = t.toULongLong() + 1;
    if (n > 999999999999ULL)
        return std::nullopt;
    return PisIncrementado{QStringLiteral("%1").arg(n, 12, 10, QLatin1Char('0')),
                           QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'))};
}

// Only the first four characters are sent, and no check value is added; verificaSenha decides what
// may be sent.
QByteArray requisicaoSenha(const QString &senha)
{
    return QByteArrayLiteral("#SEN") + paraCp1252(senha.left(4));
}

QString verificaSenha(const QString &senha)
{
    const QString s = senha.left(4);
    // Order matters here. A non-digit or an empty text reports "Senha inválida" before the length
    // test, so "12a" never reaches it. "12" fails the length test, and "12345" passes because it
    // is cut to "1234".
    if (!soDigitos(s))
        return QStringLiteral("Senha inválida");
    if (s.size() < 4)
        return QStringLiteral("Tem q ter 4 digitos");
    return QString();
}

QString verificaMatricula(const QString &matricula)
{
    // Calling matriculaBCD keeps the validation and the encoding from disagreeing.
    if (!matriculaBCD(matricula))
        return QStringLiteral("Matrícula inválida: use até 8 dígitos numéricos");
    return QString();
}

QString verificaDedo(const QString &dedo)
{
    const QString d = dedo.trimmed();
    // isDigit accepts any Unicode decimal digit; the unicode() bound keeps only the ASCII "0" to
    // "9".
    if (d.size() != 1 || !d.at(0).isDigit() || d.at(0).unicode() > '9')
        return QStringLiteral("Dedo inválido: use um dígito");
    return QString();
}

// The finger goes as a raw byte value after the four BCD bytes, not as an ASCII digit.
QByteArray requisicaoLeTemplate(const QByteArray &bcd, quint8 dedo)
{
    return QByteArrayLiteral("#BRD") + bcd + QByteArray(1, static_cast<char>(dedo));
}

QByteArray requisicaoContaTemplates(const QByteArray &bcd)
{
    return QByteArrayLiteral("#VID") + bcd;
}

QByteArray requisicaoApagaTemplates(const QByteArray &bcd)
{
    return QByteArrayLiteral("#XTL") + bcd;
}

QByteArray requisicaoListaTemplates(quint8 indice)
{
    return QByteArrayLiteral("#GID") + QByteArray(1, static_cast<char>(indice));
}

QByteArray cabecalhoGravaTemplate(const QByteArray &bcd)
{
    QByteArray h;
    h.append('\x40').append('\x07');
    h.append(bcd);
    // The check byte is the sum of every preceding header byte modulo 256. For BCD 34 12 00 00 the
    // sum is 0x17F, which gives 0x7F and a 12-byte header.
    h.append('\x80').append('\x01').append('\x00').append('\x00').append('\x71');
    quint32 soma = 0;
    for (const char c : h)
        soma += static_cast<quint8>(c);
    h.append(static_cast<char>(soma & 0xFF));
    return h;
}

QByteArray requisicaoGravaTemplate(const QByteArray &bcd, const std::optional<QByteArray> &corpo)
{
    // The LF after the header is always sent; the body and its two-character check follow only
    // when a body is given.
    QByteArray r = QByteArrayLiteral("#WTL") + cabecalhoGravaTemplate(bcd) + '\n';
    if (corpo)
        r += *corpo + checkCorpoTemplate(*corpo);
    return r;
}

std::optional<QByteArray> corpoDeTextoHex(const QByteArray &conteudoArquivo)
{
    QByteArray r;
    // Trimming each line also drops the CR of CR LF endings, and blank lines add nothing. An empty
    // file therefore yields an empty body, not nullopt. An odd-length line or any non-hex
    // character, including a space inside a line, rejects the whole file.
    for (QByteArray linha : conteudoArquivo.split('\n')) {
        linha = linha.trimmed();
        if (linha.size() % 2 != 0)
            return std::nullopt;
        for (int i = 0; i < linha.size(); i += 2) {
            const int a = valorHex(linha.at(i));
            const int b = valorHex(linha.at(i + 1));
            if (a < 0 || b < 0)
                return std::nullopt;
            r.append(static_cast<char>(a << 4 | b));
        }
    }
    return r;
}

QByteArray textoHex(const QByteArray &bytes)
{
    return bytes.toHex().toUpper();
}

// Every byte, the last one included, is followed by a blank.
QString linhaTracoEnvio(const QByteArray &bytesEnviados, const QTime &hora)
{
    QString r = hora.toString(QStringLiteral("hh:mm:ss,zzz")) + QStringLiteral("  -  ");
    for (const char c : bytesEnviados)
        r += hex(static_cast<quint8>(c), 2) + QLatin1Char(' ');
    return r;
}

// interpretaStatus has already stripped ";" from the fields, so the four separators here split
// cleanly.
QString StatusRep2::resultado() const
{
    return QStringLiteral("0;") + dataHora + QLatin1Char(';') + nsr + QLatin1Char(';') + serial +
           QLatin1Char(';');
}

QStringList StatusRep2::linhas() const
{
    return {QStringLiteral("STATUS DO EQUIPAMENTO"),    QString(),
            QStringLiteral("Data/Hora: ") + dataHora,   QStringLiteral("Cache: ") + hex(cache, 4),
            QStringLiteral("MRP: ") + hex(ponteiro, 8), QStringLiteral("NSR ATUAL: ") + nsr,
            QStringLiteral("NUMERO SERIAL: ") + serial, QStringLiteral("Bateria: ") + hex(bateria, 4)};
}

// Only the exact sizes count: 51 bytes is not complete.
bool statusCompleto(int recebidos)
{
    return recebidos == TamanhoStatus || recebidos == TamanhoStatusLongo;
}

// ASCII pairs hold seconds at 0, minutes at 2, hour at 4, day at 8, month at 10 and year at 12.
// They are rearranged into date then time, and bytes 6 and 7 are not read. Cache (14-15), pointer
// (16-19) and battery (46-47) are big-endian. The NSR text is at 20-28 and the serial at 29-45.
StatusRep2 interpretaStatus(const QByteArray &r)
{
    StatusRep2 s;
    const auto par = [&](int i) { return semPontoEVirgula(textoEm(r, i, 2)); };
    s.dataHora = par(8) + QLatin1Char('/') + par(10) + QLatin1Char('/') + par(12) + QLatin1Char(' ') +
                 par(4) + QLatin1Char(':') + par(2) + QLatin1Char(':') + par(0);
    s.cache = static_cast<quint16>(byteEm(r, 14) << 8 | byteEm(r, 15));
    s.ponteiro = static_cast<quint32>(byteEm(r, 16)) << 24 | static_cast<quint32>(byteEm(r, 17)) << 16 |
                 static_cast<quint32>(byteEm(r, 18)) << 8 | byteEm(r, 19);
    s.nsr = semPontoEVirgula(textoEm(r, 20, 9));
    s.serial = semPontoEVirgula(textoEm(r, 29, 17));
    s.bateria = static_cast<quint16>(byteEm(r, 46) << 8 | byteEm(r, 47));
    return s;
}

QString EmpregadorRep2::resultado() const
{
    // An all-zero CPF/CNPJ means the device holds no employer, which is reported as code 23.
    if (vazio())
        return QStringLiteral("23;Envie o empregador");
    const QChar bar = QLatin1Char('|');
    return QStringLiteral("0;") + QString::number(tipo) + bar + nome + bar + cpfCnpj + bar + cei + bar +
           local;
}

QStringList EmpregadorRep2::linhas() const
{
    return {QStringLiteral("DADOS DO EMPREGADOR"),
            QString(),
            tipo == 1 ? QStringLiteral("Tipo: CNPJ") : QStringLiteral("Tipo: CPF"),
            QStringLiteral("Nome do empregador: ") + nome,
            QStringLiteral("CPF/CNPJ do empregador: ") + cpfCnpj,
            QStringLiteral("CEI: ") + cei,
            QStringLiteral("LOCAL: ") + local};
}

EmpregadorRep2 interpretaEmpregador(const QByteArray &r)
{
    EmpregadorRep2 e;
    // Byte 0 equal to "1" gives tipo 1; any other value, including a missing byte, gives 2. The
    // fixed text offsets must stay in step with the width constants.
    e.tipo = byteEm(r, 0) == '1' ? 1 : 2;
    e.nome = semPontoEVirgula(textoEm(r, 1, LarguraNomeEmpregador));
    e.cpfCnpj = semPontoEVirgula(textoEm(r, 151, LarguraCpfCnpj));
    e.cei = semPontoEVirgula(textoEm(r, 165, LarguraCei));
    e.local = semPontoEVirgula(textoEm(r, 177, LarguraLocal));
    return e;
}

// Each of the first four bytes becomes a decimal number of at least two digits. The joined text is
// then parsed to drop leading zeros, so bytes 00 00 01 05 give "00000105" and then "105".
QString numeroTemplates(const QByteArray &resposta)
{
    QString digitos;
    for (int i = 0; i < 4; ++i)
        digitos += QStringLiteral("%1").arg(byteEm(resposta, i), 2, 10, QLatin1Char('0'));
    return QString::number(digitos.toULongLong());
}

int templatesNaResposta(int recebidos)
{
    // Two extra bytes follow the templates. 770 = 384*2 + 2 gives 2, 386 gives 1, and 385 or
    // anything below 386 gives 0.
    if (recebidos < TamanhoTemplate + 2 || (recebidos - 2) % TamanhoTemplate != 0)
        return 0;
    return (recebidos - 2) / TamanhoTemplate;
}

} // namespace kelvo::rep2
