/*
 * Checks an AFD file against the record layouts of Portaria 1510 and 671 as it streams in.
 * alimenta takes pieces of any size, splits them at CR, LF or CR LF, and hands each finished line
 * to verificaLinha. That routes the line to cabecalho, trailer or registro by its NSR and type
 * byte. Every finding goes through acha, which totals it in m_resumo and forwards a bounded number
 * to the callback. The last NSR, the type 7 hash chain, the line-end counts and the header dates
 * carry between lines. termina must follow the last piece to flush the final line and run the
 * file-wide checks.
 */
#include "afdcheck/verificaafd.h"

#include "data/cp1252.h"
#include "data/textos.h"

#include <QCryptographicHash>
#include <QFile>

#include <cstring>

namespace kelvo {

namespace {

// Record lengths per type (index = type), 0 = no such record in the layout.
constexpr std::array<int, 10> Tamanhos1510{0, 232, 299, 34, 34, 87, 0, 0, 0, 46};
// Index 1 is the header and 9 the trailer. registro accepts only types 2 to 8 with a non-zero
// entry, so type 8 is refused in both layouts and types 6 and 7 exist only in 671. The largest
// entry, 331, is the figure quoted in the over-long line message.
constexpr std::array<int, 10> Tamanhos671{0, 302, 331, 50, 73, 118, 36, 137, 0, 64};
// Length of the digital-signature line that a 671 file may carry after its trailer; see
// verificaLinha.
constexpr int TamanhoAssinatura671 = 100;

bool digito(char c)
{
    return c >= '0' && c <= '9';
}
bool hexa(char c)
{
    return digito(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Field at 1-based position `pos`, `tam` bytes; present only when the line is
// long enough to hold it whole.
bool tem(const QByteArray &l, int pos, int tam)
{
    // For example, pos 207 with tam 10 needs at least 216 bytes. A field cut short by the line end
    // therefore counts as absent, and its check is skipped.
    return l.size() >= pos - 1 + tam;
}
QByteArray campo(const QByteArray &l, int pos, int tam)
{
    // mid clips at the line end, so without a tem check a short line yields a shorter or empty
    // field.
    return l.mid(pos - 1, tam);
}
bool soDigitos(const QByteArray &b)
{
    for (char c : b)
        if (!digito(c))
            return false;
    // An empty field is not numeric, which also rejects a field taken past the end of the line.
    return !b.isEmpty();
}
int numero(const QByteArray &l, int pos, int tam)
{
    // toInt gives 0 for non-numeric text, so callers test soDigitos first to tell a bad field from
    // a real zero.
    return campo(l, pos, tam).toInt();
}

QString mostra(const QByteArray &b)
{
    // A field as the user sees it: cp1252, control bytes made visible.
    QString s = deCp1252(b);
    // Every byte below 0x20, and DEL, becomes a middle dot, so a stray tab shows up in the message
    // instead of disturbing it.
    for (QChar &c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QChar(0x00B7);
    return s;
}

QString data(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// A line that is valid UTF-8 and holds at least one multi-byte sequence: text
// written in UTF-8 where the layouts ask for ISO 8859-1.
bool pareceUtf8(const QByteArray &l)
{
    // Set only once a valid multi-byte sequence is seen, so a pure ASCII line returns false.
    bool multibyte = false;
    const auto *p = reinterpret_cast<const unsigned char *>(l.constData());
    const qsizetype n = l.size();
    // Lead bytes C2 to DF, E0 to EF and F0 to F4 announce one, two or three continuation bytes.
    // Any other byte at or above 0x80 in lead position ends the scan as not UTF-8. For example, C3
    // A3 passes, while a lone E3 followed by 'o' fails, because E3 needs two bytes of the form
    // 10xxxxxx.
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int seguintes = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            seguintes = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            seguintes = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            seguintes = 3;
        } else {
            return false;
        }
        // i + k >= n catches a sequence cut off by the end of the line, which counts as not UTF-8.
        for (int k = 1; k <= seguintes; ++k)
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
        multibyte = true;
        i += seguintes + 1;
    }
    return multibyte;
}

} // namespace

QString nomeLeiaute(LeiauteAFD l)
{
    switch (l) {
    case LeiauteAFD::Portaria1510:
        return QStringLiteral("Portaria 1510/2009");
    case LeiauteAFD::Portaria671:
        return QStringLiteral("Portaria 671/2021");
    default:
        return QStringLiteral("não reconhecido");
    }
}

QString nomeTipoAchado(TipoAchado t)
{
    switch (t) {
    case TipoAchado::Arquivo:
        return QStringLiteral("Arquivo");
    case TipoAchado::Tamanho:
        return QStringLiteral("Tamanho do registro");
    case TipoAchado::Nsr:
        return QStringLiteral("NSR");
    case TipoAchado::DataHora:
        return QStringLiteral("Data e hora");
    case TipoAchado::Documento:
        return QStringLiteral("PIS, CPF ou CNPJ");
    case TipoAchado::Operacao:
        return QStringLiteral("Tipo de operação");
    case TipoAchado::Campo:
        return QStringLiteral("Conteúdo de campo");
    case TipoAchado::Cabecalho:
        return QStringLiteral("Cabeçalho");
    case TipoAchado::Trailer:
        return QStringLiteral("Trailer");
    case TipoAchado::Cadastro:
        return QStringLiteral("Cadastro");
    case TipoAchado::Hash:
        return QStringLiteral("Hash SHA-256");
    case TipoAchado::Crc:
        return QStringLiteral("CRC-16");
    }
    // Reached only for a value outside the enumerators listed above.
    return QString();
}

QString textoAchado(const AchadoAFD &a)
{
    const QString onde = a.linha > 0 ? QStringLiteral("linha %1").arg(a.linha) : QStringLiteral("arquivo");
    return onde + QStringLiteral(": ") + (a.erro ? QString() : QStringLiteral("aviso: ")) + a.texto;
}

QStringList ResumoAFD::texto() const
{
    QStringList r;
    r << QStringLiteral("Leiaute: %1").arg(nomeLeiaute(leiaute));
    r << QStringLiteral("Linhas: %1 (%2 bytes)").arg(linhas).arg(bytes);
    QStringList tipos;
    // porTipo is indexed by record type, with 1 the header and 9 the trailer. Types never seen are
    // left out of the list.
    for (int t = 1; t <= 9; ++t)
        if (porTipo[t] > 0)
            tipos << QStringLiteral("tipo %1: %2").arg(t).arg(porTipo[t]);
    r << QStringLiteral("Registros: %1")
             .arg(tipos.isEmpty() ? QStringLiteral("nenhum") : tipos.join(QStringLiteral(", ")));
    // primeiraData and ultimaData are the earliest and latest record dates, not those of the first
    // and last lines, so an out-of-order file still gets its true span.
    if (primeiraData.isValid())
        r << QStringLiteral("Período: %1 a %2").arg(data(primeiraData), data(ultimaData));
    if (!documentoEmpregador.isEmpty() || !nomeEmpregador.isEmpty()) {
        const QString tipo = tipoEmpregador == QLatin1String("1")   ? QStringLiteral("CNPJ ")
                             : tipoEmpregador == QLatin1String("2") ? QStringLiteral("CPF ")
                                                                    : QString();
        r << QStringLiteral("Empregador: %1%2 - %3").arg(tipo, documentoEmpregador, nomeEmpregador);
    }
    if (!numeroRep.isEmpty())
        r << QStringLiteral("REP: %1").arg(numeroRep);
    // Set only when cabecalho found a lookup to use. It stays false when no lookups were given,
    // and also when the file has no header.
    if (!cadastroConsultado)
        r << QStringLiteral("Cadastro: empregador e REP não conferidos (sem banco de dados)");
    QString totais = QStringLiteral("Erros: %1; avisos: %2").arg(erros).arg(avisos);
    if (naoListados > 0)
        totais += QStringLiteral(" (%1 não listados)").arg(naoListados);
    r << totais;
    return r;
}

VerificadorAFD::VerificadorAFD(std::function<void(const AchadoAFD &)> aoAchar, CadastroAFD cadastro)
    : m_aoAchar(std::move(aoAchar)), m_cadastro(std::move(cadastro))
{
    // alimenta never lets m_linha grow past LimiteLinha, so this one reservation covers every
    // line.
    m_linha.reserve(LimiteLinha);
}

void VerificadorAFD::acha(qint64 linha, TipoAchado tipo, const QString &texto, bool erro)
{
    // Totals count every finding, including those not passed on, so erros and avisos in the
    // summary stay exact.
    if (erro)
        ++m_resumo.erros;
    else
        ++m_resumo.avisos;
    // Once errors plus warnings exceed LimiteAchados, further findings only bump naoListados and
    // never reach the callback. This bounds the list for a badly broken file.
    if (m_resumo.erros + m_resumo.avisos > LimiteAchados) {
        ++m_resumo.naoListados;
        return;
    }
    // Without a callback, findings are only counted.
    if (!m_aoAchar)
        return;
    AchadoAFD a;
    a.linha = linha;
    a.tipo = tipo;
    a.erro = erro;
    a.texto = texto;
    // The line's text is attached only when the finding is about the line held in m_linhaAtual.
    // termina points m_numeroAtual at the saved header or trailer before its cross-checks, and at
    // 0 for file-wide findings, which then carry no text. At most 400 bytes are shown.
    if (linha > 0 && linha == m_numeroAtual)
        a.conteudo = mostra(m_linhaAtual.left(400));
    m_aoAchar(a);
}

void VerificadorAFD::alimenta(const char *d, qint64 n)
{
    // Counts every byte fed, terminators included; termina uses it to recognise an empty file.
    m_resumo.bytes += n;
    qint64 i = 0;
    while (i < n) {
        // A CR is known to end a line only once the next byte is seen. Followed by LF, it ends a
        // CR LF line ('X', counted as neither lone CR nor lone LF) and the LF is consumed.
        // Otherwise it ends a CR-only line and the current byte starts the next one. The wait may
        // span two calls when the CR is the last byte of a piece.
        if (m_crPendente) {
            m_crPendente = false;
            if (d[i] == '\n') {
                linhaCompleta('X');
                ++i;
                continue;
            }
            linhaCompleta('\r');
        }
        // The next line end in this piece.
        const char *inicio = d + i;
        const qint64 resto = n - i;
        const void *cr = std::memchr(inicio, '\r', size_t(resto));
        const void *lf = std::memchr(inicio, '\n', size_t(resto));
        const char *fim = nullptr;
        // Takes whichever of CR and LF comes first. If neither is in the rest of the piece, fim
        // stays null and the whole rest belongs to the current line.
        if (cr && lf)
            fim = static_cast<const char *>(cr < lf ? cr : lf);
        else
            fim = static_cast<const char *>(cr ? cr : lf);
        const qint64 pedaco = fim ? fim - inicio : resto;
        // Only the first NUL is noted, with the number of the line holding it (lines completed so
        // far plus one). From then on, linhaCompleta stops checking lines and termina reports the
        // file as not text.
        if (!m_binario && std::memchr(inicio, '\0', size_t(pedaco))) {
            m_binario = true;
            ++m_linhasBinarias;
            m_primeiraBinaria = m_resumo.linhas + 1;
        }
        // At most LimiteLinha bytes are stored while m_tamanhoLinha adds the full length. A file
        // with no line breaks thus uses bounded memory, and verificaLinha can still report its
        // true size.
        const qint64 cabe = qMin<qint64>(pedaco, LimiteLinha - m_linha.size());
        if (cabe > 0)
            m_linha.append(inicio, cabe);
        m_tamanhoLinha += pedaco;
        // No terminator is left in this piece, so the line continues in the next call or is
        // flushed by termina.
        if (!fim)
            break;
        // Skips the terminator itself; for a CR the decision waits for the next byte.
        i += pedaco + 1;
        if (*fim == '\n')
            linhaCompleta('\n');
        else
            m_crPendente = true;
    }
}

// fim is '\n' for LF alone, '\r' for CR alone, 'X' for CR LF and 0 for a last line without a
// terminator. Only the first two are counted, and the first line of each kind is remembered for
// termina's messages.
void VerificadorAFD::linhaCompleta(char fim)
{
    // Line numbers advance even for lines that are not checked, so the numbers in findings match
    // the file.
    const qint64 n = ++m_resumo.linhas;
    if (fim == '\n') {
        if (m_finsLF++ == 0)
            m_primeiroLF = n;
    } else if (fim == '\r') {
        if (m_finsCR++ == 0)
            m_primeiroCR = n;
    }
    if (!m_binario) {
        // Kept so acha can attach the text of the line a finding is about.
        m_linhaAtual = m_linha;
        m_numeroAtual = n;
        verificaLinha(m_linha, n);
    }
    // Both are reset here, after the check, because verificaLinha reads m_tamanhoLinha for the
    // true length.
    m_linha.clear();
    m_tamanhoLinha = 0;
}

void VerificadorAFD::verificaLinha(const QByteArray &bruta, qint64 n)
{
    // A copy, since a BOM on the first line is cut off before field positions are read.
    QByteArray l = bruta;
    qint64 tamanho = m_tamanhoLinha;
    if (n == 1 && l.startsWith("\xEF\xBB\xBF")) {
        acha(n, TipoAchado::Arquivo,
             QStringLiteral("O arquivo começa com a marca do UTF-8 (BOM); o AFD é texto ISO 8859-1."));
        l = l.mid(3);
        tamanho -= 3;
    }
    if (tamanho == 0) {
        acha(n, TipoAchado::Arquivo, QStringLiteral("Linha em branco."));
        return;
    }
    // Past LimiteLinha the stored text is truncated, so no field check would be meaningful. The
    // reported size is the real one, taken from m_tamanhoLinha.
    if (tamanho > LimiteLinha) {
        acha(
            n, TipoAchado::Tamanho,
            QStringLiteral("Linha de %1 bytes: nenhum registro do AFD passa de 331 bytes (o arquivo não está "
                           "dividido em linhas?).")
                .arg(tamanho));
        return;
    }
    // Only the first control byte of a line is reported. CR and LF never reach here because
    // alimenta splits on them, so this catches bytes such as TAB.
    for (qsizetype k = 0; k < l.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(l.at(k));
        if (c < 0x20 || c == 0x7f) {
            acha(n, TipoAchado::Arquivo,
                 QStringLiteral("Caractere de controle (código %1) na posição %2: o AFD é texto.")
                     .arg(c)
                     .arg(k + 1));
            break;
        }
    }
    // Counted per line but reported once, by termina, with the total and the first line.
    if (pareceUtf8(l) && m_linhasUtf8++ == 0)
        m_primeiraUtf8 = n;

    const bool depoisDoTrailer = m_temTrailer;
    if (depoisDoTrailer) {
        // In a 671 file, the first 100-byte line after the trailer that does not start like a
        // trailer is taken as the signature and not checked. Any other line after the trailer is
        // reported.
        if (m_resumo.leiaute == LeiauteAFD::Portaria671 && !m_temAssinatura &&
            l.size() == TamanhoAssinatura671 && !l.startsWith("999999999")) {
            m_temAssinatura = true; // the digital signature closes a 671 file
            return;
        }
        // Reported, not counted: the trailer's counts cover what comes before it.
        acha(n, TipoAchado::Trailer,
             QStringLiteral("Linha depois do trailer: o trailer é o último registro."));
        return;
    }
    // The trailer is recognised by its all-nines NSR alone, before any length check, so a short or
    // malformed trailer is still handled by trailer().
    if (l.startsWith("999999999")) {
        trailer(l, n);
        return;
    }
    // Below ten bytes there is no room for the nine-byte NSR plus the type byte at position 10.
    if (l.size() < 10) {
        acha(n, TipoAchado::Tamanho,
             QStringLiteral("Linha de %1 bytes: curta demais para um registro (NSR e tipo).").arg(l.size()));
        return;
    }
    // A header needs both the zero NSR and type '1'. A type 1 line with another NSR falls through
    // to registro, which refuses type 1.
    if (l.startsWith("000000000") && l.at(9) == '1') {
        cabecalho(l, n);
        return;
    }
    // When the header is missing or not first, the first record settles the layout instead. It is
    // never changed afterwards, since decideLeiaute runs only while it is unknown.
    if (m_resumo.leiaute == LeiauteAFD::Desconhecido)
        decideLeiaute(l);
    if (n == 1)
        acha(n, TipoAchado::Cabecalho,
             QStringLiteral("A primeira linha não é o cabeçalho (registro tipo 1)."));
    // l.at(9) is position 10, the record type.
    registro(l, n, l.at(9));
}

void VerificadorAFD::decideLeiaute(const QByteArray &l)
{
    // Defaults to 1510 when nothing marks the line as 671. For example, a record with
    // "2024-03-10T08:15:00-0300" at position 11 has '-' at position 15 and 'T' at position 21, so
    // it is read as 671. The 1510 form "100320240815" at the same place is not.
    bool p671 = false;
    if (l.startsWith("000000000") && l.size() > 9 && l.at(9) == '1') {
        // 671 header: dates "AAAA-MM-DD" at 207 and the layout version "003".
        p671 = l.size() == Tamanhos671[1] || (tem(l, 207, 10) && l.at(210) == '-' && l.at(213) == '-');
    } else if (l.startsWith("999999999")) {
        // A trailer is judged by length alone: 64 bytes means 671.
        p671 = l.size() == Tamanhos671[9];
    } else if (l.size() > 9) {
        // 671 records carry "AAAA-MM-DDThh:mm:00-0300" at 11; 1510 "ddmmaaaahhmm".
        p671 = l.at(9) == '6' || l.at(9) == '7' || (tem(l, 11, 24) && l.at(14) == '-' && l.at(20) == 'T');
    }
    m_resumo.leiaute = p671 ? LeiauteAFD::Portaria671 : LeiauteAFD::Portaria1510;
}

bool VerificadorAFD::dataDDMM(const QByteArray &l, qint64 n, int pos, QDate *d, const QString &nome)
{
    // A field cut off by the line end is skipped silently, because the callers have already
    // reported the wrong line length.
    if (!tem(l, pos, 8))
        return false;
    const QByteArray c = campo(l, pos, 8);
    if (!soDigitos(c)) {
        acha(n, TipoAchado::DataHora,
             QStringLiteral("%1 \"%2\" não é uma data ddmmaaaa.").arg(nome, mostra(c)));
        return false;
    }
    // ddmmaaaa takes the day from bytes 1 and 2, the month from 3 and 4 and the year from 5 to 8.
    // For example, "31022024" builds 31/02/2024, which QDate rejects, giving the "não existe"
    // message.
    const QDate x(c.mid(4, 4).toInt(), c.mid(2, 2).toInt(), c.left(2).toInt());
    if (!x.isValid()) {
        acha(n, TipoAchado::DataHora,
             QStringLiteral("%1 %2/%3/%4 não existe.")
                 .arg(nome, QString::fromLatin1(c.left(2)), QString::fromLatin1(c.mid(2, 2)),
                      QString::fromLatin1(c.mid(4, 4))));
        return false;
    }
    if (d)
        *d = x;
    return true;
}

bool VerificadorAFD::horaHHMM(const QByteArray &l, qint64 n, int pos, const QString &nome)
{
    if (!tem(l, pos, 4))
        return false;
    const QByteArray c = campo(l, pos, 4);
    // Accepts hours 00 to 23 and minutes 00 to 59, so "2400" and "1260" both fail.
    if (!soDigitos(c) || c.left(2).toInt() > 23 || c.mid(2, 2).toInt() > 59) {
        acha(n, TipoAchado::DataHora,
             QStringLiteral("%1 \"%2\" não é uma hora hhmm que exista.").arg(nome, mostra(c)));
        return false;
    }
    return true;
}

bool VerificadorAFD::dataISO(const QByteArray &l, qint64 n, int pos, QDate *d, const QString &nome)
{
    if (!tem(l, pos, 10))
        return false;
    const QByteArray c = campo(l, pos, 10);
    // The shape is checked first, so a malformed field gets the form message rather than "não
    // existe".
    const bool forma = soDigitos(c.left(4)) && c.at(4) == '-' && soDigitos(c.mid(5, 2)) && c.at(7) == '-' &&
                       soDigitos(c.mid(8, 2));
    if (!forma) {
        acha(n, TipoAchado::DataHora,
             QStringLiteral("%1 \"%2\" não é uma data AAAA-MM-DD.").arg(nome, mostra(c)));
        return false;
    }
    const QDate x(c.left(4).toInt(), c.mid(5, 2).toInt(), c.mid(8, 2).toInt());
    if (!x.isValid()) {
        acha(n, TipoAchado::DataHora, QStringLiteral("%1 %2 não existe.").arg(nome, mostra(c)));
        return false;
    }
    if (d)
        *d = x;
    return true;
}

bool VerificadorAFD::dataHoraISO(const QByteArray &l, qint64 n, int pos, QDate *d, const QString &nome)
{
    if (!tem(l, pos, 24))
        return false;
    const QByteArray c = campo(l, pos, 24);
    // AAAA-MM-DDThh:mm:00ZZZZZ
    const bool forma = soDigitos(c.left(4)) && c.at(4) == '-' && soDigitos(c.mid(5, 2)) && c.at(7) == '-' &&
                       soDigitos(c.mid(8, 2)) && c.at(10) == 'T' && soDigitos(c.mid(11, 2)) &&
                       c.at(13) == ':' && soDigitos(c.mid(14, 2)) && c.at(16) == ':' &&
                       soDigitos(c.mid(17, 2)) && (c.at(19) == '+' || c.at(19) == '-') &&
                       soDigitos(c.mid(20, 4));
    if (!forma) {
        acha(n, TipoAchado::DataHora,
             QStringLiteral("%1 \"%2\" não está na forma AAAA-MM-DDThh:mm:00-hhmm.").arg(nome, mostra(c)));
        return false;
    }
    // Offsets inside the field are: year 0 to 3, month 5 and 6, day 8 and 9, hour 11 and 12,
    // minute 14 and 15, seconds 17 and 18, sign 19, and zone hhmm 20 to 23. For
    // "2024-03-10T08:15:00-0300" the date is 10/03/2024 and the zone is -03:00.
    const QDate x(c.left(4).toInt(), c.mid(5, 2).toInt(), c.mid(8, 2).toInt());
    const bool horaOk = c.mid(11, 2).toInt() <= 23 && c.mid(14, 2).toInt() <= 59;
    // The zone may reach 14 hours, so "+1500" is rejected.
    const bool fusoOk = c.mid(20, 2).toInt() <= 14 && c.mid(22, 2).toInt() <= 59;
    if (!x.isValid() || !horaOk || !fusoOk) {
        acha(n, TipoAchado::DataHora, QStringLiteral("%1 %2 não existe.").arg(nome, mostra(c)));
        return false;
    }
    // Seconds are checked after the date, time and zone, so "08:15:30" in an otherwise valid value
    // gets its own message.
    if (c.mid(17, 2) != "00") {
        acha(n, TipoAchado::DataHora,
             QStringLiteral("%1 %2: os segundos são sempre \"00\".").arg(nome, mostra(c)));
        return false;
    }
    if (d)
        *d = x;
    return true;
}

void VerificadorAFD::documentoEmpregador(const QByteArray &l, qint64 n, int posTipo, int posDoc)
{
    // In every caller posTipo is just before posDoc, so this length check also covers the type
    // byte.
    if (!tem(l, posDoc, 14))
        return;
    const char tipo = l.at(posTipo - 1);
    const QByteArray doc = campo(l, posDoc, 14);
    if (tipo == '1') {
        if (!ValidaCNPJ(QString::fromLatin1(doc)))
            acha(n, TipoAchado::Documento,
                 QStringLiteral("CNPJ do empregador \"%1\" inválido (dígito verificador).").arg(mostra(doc)));
    } else if (tipo == '2') {
        // A CPF sits right-aligned in the 14-byte field; cpf checks the three leading bytes and
        // the last 11 digits.
        cpf(l, n, posDoc, 14, QStringLiteral("CPF do empregador"));
    } else {
        acha(n, TipoAchado::Campo,
             QStringLiteral("Tipo de identificador do empregador \"%1\": deve ser 1 (CNPJ) ou 2 (CPF).")
                 .arg(mostra(QByteArray(1, tipo))));
    }
}

void VerificadorAFD::pis(const QByteArray &l, qint64 n, int pos)
{
    if (!tem(l, pos, 12))
        return;
    const QByteArray c = campo(l, pos, 12);
    // Eleven digits in a twelve-digit field: the first is "0".
    if (!soDigitos(c) || c.at(0) != '0' || !ValidaPIS(QString::fromLatin1(c.mid(1))))
        acha(n, TipoAchado::Documento,
             QStringLiteral("PIS \"%1\" inválido (dígito verificador).").arg(mostra(c)));
}

void VerificadorAFD::cpf(const QByteArray &l, qint64 n, int pos, int tamanho, const QString &nome)
{
    if (!tem(l, pos, tamanho))
        return;
    const QByteArray c = campo(l, pos, tamanho);
    // Eleven digits, the rest of a wider field zeros or blanks on the left.
    bool frente = true;
    // The tamanho - 11 leading bytes must be '0' or blank: none for an 11-byte field, one for 12
    // and three for 14. The last 11 bytes go to ValidaCPF.
    for (char x : c.left(tamanho - 11))
        frente = frente && (x == '0' || x == ' ');
    if (!frente || !ValidaCPF(QString::fromLatin1(c.right(11))))
        acha(n, TipoAchado::Documento,
             QStringLiteral("%1 \"%2\" inválido (dígito verificador).").arg(nome, mostra(c)));
}

void VerificadorAFD::crc(const QByteArray &l, qint64 n, int pos)
{
    if (!tem(l, pos, 4))
        return;
    const QByteArray c = campo(l, pos, 4);
    // Only the form is checked; the CRC value itself is not computed.
    for (char x : c) {
        if (!hexa(x)) {
            acha(n, TipoAchado::Crc,
                 QStringLiteral("CRC-16 \"%1\" fora da forma: quatro dígitos hexadecimais.").arg(mostra(c)));
            return;
        }
    }
}

void VerificadorAFD::dataRegistro(const QDate &d)
{
    // m_primeiroRegistro and m_ultimoRegistro follow file order for termina's header comparison,
    // while the summary keeps the minimum and maximum dates.
    if (!m_primeiroRegistro.isValid())
        m_primeiroRegistro = d;
    m_ultimoRegistro = d;
    if (!m_resumo.primeiraData.isValid() || d < m_resumo.primeiraData)
        m_resumo.primeiraData = d;
    if (!m_resumo.ultimaData.isValid() || d > m_resumo.ultimaData)
        m_resumo.ultimaData = d;
}

void VerificadorAFD::cabecalho(const QByteArray &l, qint64 n)
{
    ++m_resumo.porTipo[1];
    if (m_temCabecalho)
        acha(n, TipoAchado::Cabecalho, QStringLiteral("Segundo cabeçalho no arquivo."));
    else if (n != 1)
        acha(n, TipoAchado::Cabecalho, QStringLiteral("O cabeçalho não está na primeira linha."));
    if (m_temCabecalho)
        return;
    m_temCabecalho = true;
    m_linhaCabecalho = n;
    // Saved so termina can show the header alongside the date mismatches it reports later.
    m_textoCabecalho = l.left(400);
    // When the header comes first, it decides the layout for the whole file.
    if (m_resumo.leiaute == LeiauteAFD::Desconhecido)
        decideLeiaute(l);
    const bool p671 = m_resumo.leiaute == LeiauteAFD::Portaria671;
    const int esperado = p671 ? Tamanhos671[1] : Tamanhos1510[1];
    if (l.size() != esperado)
        acha(n, TipoAchado::Tamanho,
             QStringLiteral("Cabeçalho com %1 bytes; o leiaute da %2 pede %3.")
                 .arg(l.size())
                 .arg(nomeLeiaute(m_resumo.leiaute))
                 .arg(esperado));

    // The employer identifier type is at 11 and the document at 12 in both layouts. The name and
    // REP number shift by two bytes in 671.
    documentoEmpregador(l, n, 11, 12);
    m_resumo.tipoEmpregador = QString::fromLatin1(campo(l, 11, 1));
    // These trimmed texts are what the registry lookups receive below.
    m_resumo.documentoEmpregador = mostra(campo(l, 12, 14)).trimmed();
    const int posNome = p671 ? 40 : 38;
    const int posRep = p671 ? 190 : 188;
    m_resumo.nomeEmpregador = mostra(campo(l, posNome, 150)).trimmed();
    m_resumo.numeroRep = mostra(campo(l, posRep, 17)).trimmed();

    if (p671) {
        // The 671 fields are: start and end dates at 207 and 217, generation date-time at 227,
        // layout version at 251, the manufacturer's identifier type at 254 and document at 255,
        // and the CRC at 299.
        dataISO(l, n, 207, &m_cabInicio, QStringLiteral("Data inicial do cabeçalho"));
        dataISO(l, n, 217, &m_cabFim, QStringLiteral("Data final do cabeçalho"));
        dataHoraISO(l, n, 227, nullptr, QStringLiteral("Data e hora da geração"));
        if (tem(l, 251, 3) && campo(l, 251, 3) != "003")
            acha(n, TipoAchado::Campo,
                 QStringLiteral("Versão do leiaute \"%1\": deve ser \"003\".").arg(mostra(campo(l, 251, 3))));
        if (tem(l, 255, 14)) {
            // l.at(253) is position 254, and the tem check for position 255 guarantees it exists.
            const char t = l.at(253);
            const QByteArray doc = campo(l, 255, 14);
            if (t == '1') {
                if (!ValidaCNPJ(QString::fromLatin1(doc)))
                    acha(n, TipoAchado::Documento,
                         QStringLiteral(
                             "CNPJ do fabricante ou desenvolvedor \"%1\" inválido (dígito verificador).")
                             .arg(mostra(doc)));
            } else if (t == '2') {
                cpf(l, n, 255, 14, QStringLiteral("CPF do fabricante ou desenvolvedor"));
            } else {
                acha(n, TipoAchado::Campo,
                     QStringLiteral(
                         "Tipo de identificador do fabricante \"%1\": deve ser 1 (CNPJ) ou 2 (CPF).")
                         .arg(mostra(QByteArray(1, t))));
            }
        }
        crc(l, n, 299);
    } else {
        // The 1510 fields are: start and end dates at 205 and 213, generation date at 221 and
        // generation time at 229.
        dataDDMM(l, n, 205, &m_cabInicio, QStringLiteral("Data inicial do cabeçalho"));
        dataDDMM(l, n, 213, &m_cabFim, QStringLiteral("Data final do cabeçalho"));
        dataDDMM(l, n, 221, nullptr, QStringLiteral("Data da geração"));
        horaHHMM(l, n, 229, QStringLiteral("Hora da geração"));
    }

    // The flag tells the summary whether the registry comparisons below ran.
    if (m_cadastro.empresaCadastrada || m_cadastro.repCadastrado)
        m_resumo.cadastroConsultado = true;
    // A document or REP number missing from the registry is a warning (erro false), not an error,
    // and an empty field is not looked up.
    if (m_cadastro.empresaCadastrada && !m_resumo.documentoEmpregador.isEmpty() &&
        !m_cadastro.empresaCadastrada(m_resumo.documentoEmpregador))
        acha(n, TipoAchado::Cadastro,
             QStringLiteral("Nenhuma empresa cadastrada com o CPF/CNPJ %1 do cabeçalho.")
                 .arg(m_resumo.documentoEmpregador),
             false);
    if (m_cadastro.repCadastrado && !m_resumo.numeroRep.isEmpty() &&
        !m_cadastro.repCadastrado(m_resumo.numeroRep))
        acha(n, TipoAchado::Cadastro,
             QStringLiteral("Nenhum REP cadastrado com o número %1 do cabeçalho.").arg(m_resumo.numeroRep),
             false);
}

void VerificadorAFD::registro(const QByteArray &l, qint64 n, char tipo)
{
    const bool p671 = m_resumo.leiaute == LeiauteAFD::Portaria671;
    const auto &tamanhos = p671 ? Tamanhos671 : Tamanhos1510;
    // A non-digit type byte becomes 0, so it fails the type check below.
    const int t = digito(tipo) ? tipo - '0' : 0;

    // NSR: one more than the record before, from whatever the first one is
    // (a file for a period starts in the middle of the memory).
    const QByteArray nsrTexto = campo(l, 1, 9);
    if (!soDigitos(nsrTexto)) {
        acha(n, TipoAchado::Nsr, QStringLiteral("NSR \"%1\" não é numérico.").arg(mostra(nsrTexto)));
    } else {
        // m_nsr holds the highest NSR seen. For example, after 5, NSR 7 gives "falta o registro 6"
        // and 8 gives "faltam 2 registros". A lower NSR such as 3 is reported but leaves m_nsr at
        // 5, so a following 6 passes.
        const quint64 nsr = nsrTexto.toULongLong();
        if (nsr == 0)
            acha(n, TipoAchado::Nsr, QStringLiteral("NSR zero: a sequência começa em 1."));
        else if (m_temNsr && nsr == m_nsr)
            acha(n, TipoAchado::Nsr, QStringLiteral("NSR %1 repetido.").arg(nsr));
        else if (m_temNsr && nsr < m_nsr)
            acha(n, TipoAchado::Nsr,
                 QStringLiteral("NSR %1 fora de ordem: o anterior é %2.").arg(nsr).arg(m_nsr));
        else if (m_temNsr && nsr > m_nsr + 1)
            acha(n, TipoAchado::Nsr,
                 nsr - m_nsr == 2 ? QStringLiteral("NSR %1 depois de %2: falta o registro %3.")
                                        .arg(nsr)
                                        .arg(m_nsr)
                                        .arg(m_nsr + 1)
                                  : QStringLiteral("NSR %1 depois de %2: faltam %3 registros.")
                                        .arg(nsr)
                                        .arg(m_nsr)
                                        .arg(nsr - m_nsr - 1));
        // Only a higher NSR moves the reference; the first numeric NSR, even zero, starts it.
        if (!m_temNsr || nsr > m_nsr)
            m_nsr = nsr;
        m_temNsr = true;
    }

    // The NSR is checked before the type. A record of unknown type therefore still advances the
    // sequence, but it is neither counted in porTipo nor checked further.
    if (t < 2 || t > 8 || tamanhos[t] == 0) {
        acha(n, TipoAchado::Campo,
             QStringLiteral("Tipo de registro \"%1\" não existe no leiaute da %2.")
                 .arg(mostra(QByteArray(1, tipo)), nomeLeiaute(m_resumo.leiaute)));
        return;
    }
    ++m_resumo.porTipo[t];
    // A wrong length is reported but the fields are still read; each check skips a field the line
    // is too short to hold.
    if (l.size() != tamanhos[t])
        acha(n, TipoAchado::Tamanho,
             QStringLiteral("Registro tipo %1 com %2 bytes; o leiaute pede %3.")
                 .arg(t)
                 .arg(l.size())
                 .arg(tamanhos[t]));

    QDate d;
    // In 1510, the date ddmmaaaa is at 11 and the time at 19. By type: employer at 23 and 24, PIS
    // at 23, adjusted date and time at 23 and 31, or operation at 23 with PIS at 24.
    if (!p671) {
        const bool dataOk = dataDDMM(l, n, 11, &d, QStringLiteral("Data do registro"));
        horaHHMM(l, n, 19, QStringLiteral("Hora do registro"));
        if (dataOk)
            dataRegistro(d);
        switch (t) {
        case 2:
            documentoEmpregador(l, n, 23, 24);
            break;
        case 3:
            pis(l, n, 23);
            break;
        case 4:
            dataDDMM(l, n, 23, nullptr, QStringLiteral("Data ajustada"));
            horaHHMM(l, n, 31, QStringLiteral("Hora ajustada"));
            break;
        case 5:
            if (tem(l, 23, 1) && !QByteArray("IAE").contains(l.at(22)))
                acha(n, TipoAchado::Operacao,
                     QStringLiteral("Tipo de operação \"%1\": deve ser I, A ou E.")
                         .arg(mostra(campo(l, 23, 1))));
            pis(l, n, 24);
            break;
        }
        return;
    }

    // In 671, every record has its date-time at 11; the fields and CRC position after it depend on
    // the type.
    if (dataHoraISO(l, n, 11, &d, QStringLiteral("Data e hora do registro")))
        dataRegistro(d);
    switch (t) {
    case 2:
        cpf(l, n, 35, 14, QStringLiteral("CPF do responsável"));
        documentoEmpregador(l, n, 49, 50);
        crc(l, n, 328);
        break;
    case 3:
        cpf(l, n, 35, 12, QStringLiteral("CPF do empregado"));
        crc(l, n, 47);
        break;
    case 4:
        dataHoraISO(l, n, 35, nullptr, QStringLiteral("Data e hora ajustada"));
        cpf(l, n, 59, 11, QStringLiteral("CPF do responsável"));
        crc(l, n, 70);
        break;
    case 5:
        if (tem(l, 35, 1) && !QByteArray("IAE").contains(l.at(34)))
            acha(n, TipoAchado::Operacao,
                 QStringLiteral("Tipo de operação \"%1\": deve ser I, A ou E.").arg(mostra(campo(l, 35, 1))));
        cpf(l, n, 36, 12, QStringLiteral("CPF do empregado"));
        cpf(l, n, 104, 11, QStringLiteral("CPF do responsável"));
        crc(l, n, 115);
        break;
    case 6:
        if (tem(l, 35, 2) && (!soDigitos(campo(l, 35, 2)) || numero(l, 35, 2) < 1 || numero(l, 35, 2) > 8))
            acha(n, TipoAchado::Campo,
                 QStringLiteral("Tipo de evento \"%1\": deve ser de 01 a 08.").arg(mostra(campo(l, 35, 2))));
        break;
    case 7: {
        cpf(l, n, 35, 12, QStringLiteral("CPF do empregado"));
        dataHoraISO(l, n, 47, nullptr, QStringLiteral("Data e hora da gravação"));
        if (tem(l, 71, 2) && (!soDigitos(campo(l, 71, 2)) || numero(l, 71, 2) < 1 || numero(l, 71, 2) > 5))
            acha(n, TipoAchado::Campo,
                 QStringLiteral("Identificador do coletor \"%1\": deve ser de 01 a 05.")
                     .arg(mostra(campo(l, 71, 2))));
        if (tem(l, 73, 1) && l.at(72) != '0' && l.at(72) != '1')
            acha(n, TipoAchado::Campo,
                 QStringLiteral("Marcação on-line/off-line \"%1\": deve ser 0 ou 1.")
                     .arg(mostra(campo(l, 73, 1))));
        if (!tem(l, 74, 64))
            break;
        // The hash occupies positions 74 to 137, right after fields 1 to 7.
        const QByteArray hash = campo(l, 74, 64);
        bool forma = true;
        for (char x : hash)
            forma = forma && hexa(x);
        if (!forma) {
            acha(n, TipoAchado::Hash,
                 QStringLiteral("Código hash fora da forma: 64 dígitos hexadecimais do SHA-256."));
        } else {
            // SHA-256 of fields 1 to 7 followed by the previous type 7 record's hash.
            const QByteArray base = campo(l, 1, 73) + (m_temHash ? m_hashAnterior : QByteArray());
            // The chain uses the previous hash as written in the file, not as recomputed. toHex
            // gives lower case, hence the case-insensitive comparison.
            const QByteArray calculado = QCryptographicHash::hash(base, QCryptographicHash::Sha256).toHex();
            if (calculado.compare(hash, Qt::CaseInsensitive) != 0) {
                // For the first type 7 record in the file, the previous link lies outside the
                // file, so a mismatch there is only a warning.
                if (m_temHash)
                    acha(n, TipoAchado::Hash,
                         QStringLiteral("Código hash não confere com os campos e o hash do registro tipo 7 "
                                        "anterior (SHA-256 calculado: %1).")
                             .arg(QString::fromLatin1(calculado)));
                else
                    acha(n, TipoAchado::Hash,
                         QStringLiteral("Código hash do primeiro registro tipo 7 do arquivo não conferido: o "
                                        "registro anterior da cadeia não está no arquivo."),
                         false);
            }
        }
        // Stored even after a mismatch or a bad form, so each later record is checked against its
        // own predecessor and one broken hash is reported once.
        m_hashAnterior = hash;
        m_temHash = true;
        break;
    }
    }
}

void VerificadorAFD::trailer(const QByteArray &l, qint64 n)
{
    // Counted even for a second trailer, which is then reported and otherwise ignored.
    ++m_resumo.porTipo[9];
    if (m_temTrailer) {
        acha(n, TipoAchado::Trailer, QStringLiteral("Segundo trailer no arquivo."));
        return;
    }
    m_temTrailer = true;
    m_linhaTrailer = n;
    // A file with neither header nor records gets its layout from the trailer's length.
    if (m_resumo.leiaute == LeiauteAFD::Desconhecido)
        decideLeiaute(l);
    const bool p671 = m_resumo.leiaute == LeiauteAFD::Portaria671;
    const int esperado = p671 ? Tamanhos671[9] : Tamanhos1510[9];
    if (l.size() != esperado)
        acha(n, TipoAchado::Tamanho,
             QStringLiteral("Trailer com %1 bytes; o leiaute da %2 pede %3.")
                 .arg(l.size())
                 .arg(nomeLeiaute(m_resumo.leiaute))
                 .arg(esperado));
    // The type "9" closes the trailer (position 46 or 64), not position 10.
    if (tem(l, esperado, 1) && l.at(esperado - 1) != '9')
        acha(n, TipoAchado::Campo, QStringLiteral("Trailer sem o tipo \"9\" na posição %1.").arg(esperado));
    const int ultimoTipo = p671 ? 7 : 5;
    for (int t = 2; t <= ultimoTipo; ++t) {
        // Counts follow the NSR in nine-byte fields: type 2 at 10, 3 at 19, 4 at 28 and 5 at 37,
        // and in 671 also 6 at 46 and 7 at 55. The closing '9' therefore lands at 46 or 64.
        const int pos = 10 + (t - 2) * 9;
        // A trailer cut short stops at the first missing count.
        if (!tem(l, pos, 9))
            break;
        const QByteArray c = campo(l, pos, 9);
        if (!soDigitos(c)) {
            acha(n, TipoAchado::Trailer,
                 QStringLiteral("Quantidade de registros tipo %1 \"%2\" não é numérica.")
                     .arg(t)
                     .arg(mostra(c)));
            // A non-numeric count is reported and leaves that type's stored count untouched.
            continue;
        }
        m_trailer[t] = c.toLongLong();
        // Set when at least one count was read, so termina compares counts only then.
        m_trailerLido = true;
    }
    m_textoTrailer = l.left(400);
}

void VerificadorAFD::termina()
{
    // Flushes a final CR-only line, or a last line with no terminator, which is passed as fim 0
    // and counted as no line-end kind.
    if (m_crPendente) {
        m_crPendente = false;
        linhaCompleta('\r');
    } else if (m_tamanhoLinha > 0 || !m_linha.isEmpty()) {
        linhaCompleta(0);
    }
    // File-wide findings carry no line text.
    m_numeroAtual = 0;
    // An empty or binary file gets that single finding and none of the checks below.
    if (m_resumo.bytes == 0) {
        acha(0, TipoAchado::Arquivo,
             QStringLiteral("Arquivo vazio: não há cabeçalho, registros nem trailer."));
        return;
    }
    if (m_binario) {
        acha(m_primeiraBinaria, TipoAchado::Arquivo,
             QStringLiteral("O arquivo não é texto (bytes nulos a partir da linha %1): não é um AFD.")
                 .arg(m_primeiraBinaria));
        return;
    }
    // Lone LF and lone CR endings are errors for 671 and warnings otherwise, since p671 is passed
    // as the error flag. Each kind is reported once, with its count and first line.
    const bool p671 = m_resumo.leiaute == LeiauteAFD::Portaria671;
    // 671 asks for CR LF in so many words; 1510 files of other programs may differ.
    if (m_finsLF > 0)
        acha(m_primeiroLF, TipoAchado::Arquivo,
             QStringLiteral("%1 linha(s) terminam só com LF, sem CR (a primeira: linha %2); o AFD usa CR LF.")
                 .arg(m_finsLF)
                 .arg(m_primeiroLF),
             p671);
    if (m_finsCR > 0)
        acha(m_primeiroCR, TipoAchado::Arquivo,
             QStringLiteral("%1 linha(s) terminam só com CR, sem LF (a primeira: linha %2); o AFD usa CR LF.")
                 .arg(m_finsCR)
                 .arg(m_primeiroCR),
             p671);
    if (m_linhasUtf8 > 0)
        acha(m_primeiraUtf8, TipoAchado::Arquivo,
             QStringLiteral("%1 linha(s) em UTF-8 (a primeira: linha %2); o AFD é ISO 8859-1 e as posições "
                            "dos campos contam bytes.")
                 .arg(m_linhasUtf8)
                 .arg(m_primeiraUtf8));

    // A missing trailer is reported at the last line number.
    if (!m_temTrailer) {
        acha(m_resumo.linhas, TipoAchado::Trailer,
             QStringLiteral("O arquivo não termina com o trailer (registro \"999999999\")."));
    } else if (m_trailerLido) {
        // The saved trailer text stands in for the current line, so each count mismatch shows it.
        // Types 2 to 5 are compared for 1510 and 2 to 7 for 671.
        m_linhaAtual = m_textoTrailer;
        m_numeroAtual = m_linhaTrailer;
        const int ultimoTipo = p671 ? 7 : 5;
        for (int t = 2; t <= ultimoTipo; ++t)
            if (m_trailer[t] != m_resumo.porTipo[t])
                acha(m_linhaTrailer, TipoAchado::Trailer,
                     QStringLiteral("O trailer conta %1 registro(s) tipo %2; o arquivo tem %3.")
                         .arg(m_trailer[t])
                         .arg(t)
                         .arg(m_resumo.porTipo[t]));
    }
    // Header dates are compared with the first and last records in file order, not the earliest
    // and latest. This happens only when a header and at least one valid record date exist.
    if (m_temCabecalho && m_primeiroRegistro.isValid()) {
        m_linhaAtual = m_textoCabecalho;
        m_numeroAtual = m_linhaCabecalho;
        if (m_cabInicio.isValid() && m_cabInicio != m_primeiroRegistro)
            acha(m_linhaCabecalho, TipoAchado::Cabecalho,
                 QStringLiteral("Data inicial do cabeçalho %1 difere da data do primeiro registro, %2.")
                     .arg(data(m_cabInicio), data(m_primeiroRegistro)));
        if (m_cabFim.isValid() && m_cabFim != m_ultimoRegistro)
            acha(m_linhaCabecalho, TipoAchado::Cabecalho,
                 QStringLiteral("Data final do cabeçalho %1 difere da data do último registro, %2.")
                     .arg(data(m_cabFim), data(m_ultimoRegistro)));
    }
}

bool verificaArquivoAFD(const QString &caminho, VerificadorAFD &verificador, QString *erro,
                        const std::function<void(qint64, qint64)> &progresso)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        if (erro)
            *erro = QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(caminho, f.errorString());
        return false;
    }
    const qint64 total = f.size();
    // Reads in 1 MiB blocks and reports (bytes read, file size) after each one.
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    qint64 lidos = 0;
    for (;;) {
        const qint64 n = f.read(bloco.data(), bloco.size());
        // On an open or read error termina is not called; the caller gets false with erro set.
        if (n < 0) {
            if (erro)
                *erro = QStringLiteral("Erro ao ler o arquivo %1: %2").arg(caminho, f.errorString());
            return false;
        }
        if (n == 0)
            break;
        verificador.alimenta(bloco.constData(), n);
        lidos += n;
        if (progresso)
            progresso(lidos, total);
    }
    // Runs only once the whole file has been fed, because termina flushes the last line.
    verificador.termina();
    return true;
}

} // namespace kelvo
