/*
 * Builds a device's AFD file from the text of its stored memory pages. It splits the text into
 * records, drops a record cut short at the end, and keeps the records inside the requested period
 * whose dates and times are valid. It then frames them with a header line and a trailer of
 * per-type counts, and writes the result in CP1252 through a save-and-rename. A record's type is
 * its tenth character, and the record's full size and date positions follow from that type.
 * GeraAFD drives the whole path and stores what it produced in the process-wide last-collection
 * state that callers read afterwards.
 */
#include "device/common/afd.h"

#include "data/cp1252.h"
#include "data/sistema.h"
#include "data/textos.h"
#include "device/common/paginas.h"
#include "device/common/retorno.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kelvo {

int tamanhoRegistroAFD(QChar tipo)
{
    // Full length of a record by its type; an unknown type gives 0, which registroInacabado treats
    // as complete.
    switch (tipo.unicode()) {
    case u'2':
        return 299;
    case u'3':
        return 34;
    case u'4':
        return 34;
    case u'5':
        return 87;
    default:
        return 0;
    }
}

QChar tipoRegistroAFD(const QString &linha)
{
    // A line shorter than ten characters gives the null character, which linhaAFDValida refuses.
    return linha.size() >= 10 ? linha.at(9) : QChar();
}

QStringList divideLinhasAFD(const QString &texto, bool *terminaEmQuebra)
{
    QStringList linhas;
    QString atual;
    bool quebra = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // CR, LF and CR LF each end one line. Two breaks in a row yield an empty line, which later
        // fails the type check.
        if (c == u'\r' || c == u'\n') {
            linhas.append(atual);
            atual.clear();
            if (c == u'\r' && i + 1 < texto.size() && texto.at(i + 1) == u'\n')
                ++i;
            // terminaEmQuebra reports whether the text's very last character was a break, the sign
            // that its last line is whole.
            quebra = true;
        } else {
            atual.append(c);
            quebra = false;
        }
    }
    // Text after the final break becomes a last line; an empty text gives no lines.
    if (!atual.isEmpty())
        linhas.append(atual);
    if (terminaEmQuebra)
        *terminaEmQuebra = quebra;
    return linhas;
}

bool registroInacabado(const QString &linha)
{
    if (linha.size() < 10)
        return true; // not even the type has arrived
    const int completo = tamanhoRegistroAFD(tipoRegistroAFD(linha));
    // Example: a type 3 line of 20 characters is short of 34, so it is unfinished. A line of
    // unknown type is unfinished only while it has fewer than ten characters.
    return completo > 0 && linha.size() < completo;
}

QString chaveDataAFD(const QString &linha)
{
    // Reorders the date at index 10, written as day, month and four-digit year, into year, month,
    // day, so plain text comparison follows calendar order.
    return linha.mid(14, 4) + linha.mid(12, 2) + linha.mid(10, 2);
}

bool linhaNoPeriodo(const QString &linha, const QDate &inicio, const QDate &fim)
{
    const QString chave = chaveDataAFD(linha);
    // Both ends of the period are inclusive.
    return chave >= inicio.toString(QStringLiteral("yyyyMMdd")) &&
           chave <= fim.toString(QStringLiteral("yyyyMMdd"));
}

namespace {
bool numero(const QString &linha, int inicio, int tamanho, int *valor)
{
    // Fails past the end of the line or on any non-digit, leaving *valor untouched; no sign is
    // accepted.
    if (inicio + tamanho > linha.size())
        return false;
    int v = 0;
    for (int i = inicio; i < inicio + tamanho; ++i) {
        const QChar c = linha.at(i);
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    *valor = v;
    return true;
}
} // namespace

bool dataHoraAFDValida(const QString &linha, int pos)
{
    // pos counts from 1, so position 11 is index 10. From there day, month, year, hour and minute
    // follow in 2, 2, 4, 2 and 2 digits.
    const int i = pos - 1;
    int dia, mes, ano, hora, minuto;
    if (!numero(linha, i, 2, &dia) || !numero(linha, i + 2, 2, &mes) || !numero(linha, i + 4, 4, &ano) ||
        !numero(linha, i + 8, 2, &hora) || !numero(linha, i + 10, 2, &minuto))
        return false;
    // QDate::isValid checks the day against the month and leap years.
    return ano >= 1 && QDate::isValid(ano, mes, dia) && hora < 24 && minuto < 60;
}

bool linhaAFDValida(const QString &linha)
{
    const QChar tipo = tipoRegistroAFD(linha);
    // QChar::isDigit also accepts digits of other scripts; the 0x7F bound keeps only 0 to 9.
    if (!tipo.isDigit() || tipo.unicode() > 0x7F)
        return false;
    switch (tipo.unicode()) {
    case u'2':
    case u'3':
    case u'5':
        return dataHoraAFDValida(linha, 11);
    case u'4':
        // Type 4 carries two date-times, at positions 11 and 23. Other digit types are accepted
        // without a date check.
        return dataHoraAFDValida(linha, 11) && dataHoraAFDValida(linha, 23);
    default:
        return true;
    }
}

QString cabecalhoAFD(const EmpregadorAFD &empregador, const QString &numeroSerie,
                     const QString &primeiraLinha, const QString &ultimaLinha, const QDateTime &agora)
{
    auto campo = [](const QString &t, int n) {
        return CompletaTexto(t, n, Lado::Direita, QStringLiteral(" "));
    };
    // Each field is cut or space-padded to its width, so the header always has 232 characters. The
    // first and last records give the period bounds from their eight date characters.
    return QStringLiteral("0000000001") + campo(empregador.tipo, 1) + campo(empregador.cpfcnpj, 14) +
           campo(empregador.cei, 12) + campo(empregador.nome, 150) + campo(numeroSerie, 17) +
           campo(primeiraLinha.mid(10, 8), 8) + campo(ultimaLinha.mid(10, 8), 8) +
           agora.toString(QStringLiteral("ddMMyyyyHHmm"));
}

QString trailerAFD(const ContadoresAFD &c)
{
    auto n9 = [](int v) { return QStringLiteral("%1").arg(v, 9, 10, QLatin1Char('0')); };
    // The trailer is nine nines, then four counts zero-filled to nine digits, then a closing 9.
    return QStringLiteral("999999999") + n9(c.tipo2) + n9(c.tipo3) + n9(c.tipo4) + n9(c.tipo5) +
           QStringLiteral("9");
}

ConteudoAFD montaAFD(const QString &textoMemoria, const EmpregadorAFD &empregador, const QString &numeroSerie,
                     const FiltroPeriodo &filtro, const QDateTime &agora)
{
    ConteudoAFD r;
    bool terminaEmQuebra = false;
    QStringList linhas = divideLinhasAFD(textoMemoria, &terminaEmQuebra);
    // The memory read so far may end inside a record; it is completed by the
    // next collection and must not enter this file as a short record.
    if (!terminaEmQuebra && !linhas.isEmpty() && registroInacabado(linhas.last()))
        linhas.removeLast();

    // The period filter runs before the validity check, and both drop lines without notice. The
    // order of the memory text is kept, repeats included.
    for (const QString &linha : std::as_const(linhas)) {
        if (filtro.ativo && !linhaNoPeriodo(linha, filtro.inicio, filtro.fim))
            continue;
        if (!linhaAFDValida(linha))
            continue;
        r.linhas.append(linha);
    }
    // With no record left, the result has an empty text and zero counts, and GeraAFD then writes
    // an empty file.
    if (r.linhas.isEmpty() || r.linhas.first().isEmpty())
        return r;

    // Every line, header and trailer included, ends in CR LF, whatever breaks the memory text
    // used.
    const QString fim = QStringLiteral("\r\n");
    QString t = cabecalhoAFD(empregador, numeroSerie, r.linhas.first(), r.linhas.last(), agora) + fim;
    for (const QString &linha : std::as_const(r.linhas)) {
        t += linha + fim;
        // Only types 2 to 5 are counted; records of other digit types enter the file but no
        // counter.
        switch (tipoRegistroAFD(linha).unicode()) {
        case u'2':
            ++r.contadores.tipo2;
            break;
        case u'3':
            ++r.contadores.tipo3;
            break;
        case u'4':
            ++r.contadores.tipo4;
            break;
        case u'5':
            ++r.contadores.tipo5;
            break;
        default:
            break;
        }
    }
    t += trailerAFD(r.contadores) + fim;
    r.texto = t;
    return r;
}

QString gravaArquivoAFD(const QString &arquivo, const QByteArray &bytes)
{
    const QString prefixo = QStringLiteral("8;Não foi possível gravar o arquivo. Mensagem: ");
    // A blank name returns the name error code. Other failures return "8;" with the system
    // message, and success returns the empty text.
    if (arquivo.trimmed().isEmpty())
        return retornoDoCodigo(RetNomeArquivo);
    QSaveFile f(arquivo);
    // Same folder and rename: a failure leaves any earlier file as it was.
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        return prefixo + f.errorString();
    if (f.write(bytes) != bytes.size()) {
        // The message is read before cancelWriting, so it is the write failure's own.
        const QString e = f.errorString();
        f.cancelWriting();
        return prefixo + e;
    }
    if (!f.commit())
        return prefixo + f.errorString();
    return QString();
}

UltimaColetaAFD &ultimaColetaAFD()
{
    // Created on first use and shared by every caller in the process; each GeraAFD call with a
    // file name overwrites it.
    static UltimaColetaAFD u;
    return u;
}

QString arquivoMrpTmp()
{
    return PastaPrograma() + QStringLiteral("mrp.TMP");
}

QString GeraAFD(const PedidoAFD &pedido, const QString &textoPaginas, ConteudoAFD *conteudo)
{
    if (pedido.arquivo.trimmed().isEmpty())
        return retornoDoCodigo(RetNomeArquivo);
    // The work file holds the stored pages while the file is built; it never
    // outlives the build.
    const QString tmp = arquivoMrpTmp();
    // Any leftover work file is removed first. If the work file cannot be opened, the build still
    // goes on.
    QFile::remove(tmp);
    {
        QFile f(tmp);
        if (f.open(QIODevice::WriteOnly))
            f.write(paraCp1252(textoPaginas));
    }
    // The cache text follows the stored pages directly, with no break added between them.
    const ConteudoAFD c = montaAFD(textoPaginas + pedido.cache, pedido.empregador, pedido.numeroSerie,
                                   pedido.filtro, QDateTime::currentDateTime());
    const QString erro = gravaArquivoAFD(pedido.arquivo, paraCp1252(c.texto));
    QFile::remove(tmp);
    if (conteudo)
        *conteudo = c;
    // The last-collection state is written even when the file could not be written, with gerado
    // false.
    UltimaColetaAFD &u = ultimaColetaAFD();
    u.gerado = erro.isEmpty();
    u.numeroSerie = pedido.numeroSerie;
    u.cache = pedido.cache;
    u.arquivo = pedido.arquivo;
    u.contadores = c.contadores;
    u.linhas = c.linhas.size();
    return erro.isEmpty() ? retornoAFDGerado() : erro;
}

QString GeraAFD(const PedidoAFD &pedido, const ArmazemPaginas &armazem, ConteudoAFD *conteudo)
{
    if (pedido.arquivo.trimmed().isEmpty())
        return retornoDoCodigo(RetNomeArquivo);
    QString paginas;
    // The pages are read by serial number. A read error is returned as a database read result, and
    // no file is touched.
    const QString erro = armazem.conteudoPaginas(pedido.numeroSerie, &paginas);
    if (!erro.isEmpty())
        return retornoErroLeituraBanco(erro);
    return GeraAFD(pedido, paginas, conteudo);
}

} // namespace kelvo
