/*
 * Builds and reads the encoded employee files exchanged with a remote installation, and applies a
 * return file to the roster. GeraArquivoEnvio encodes a header and one line per employee with
 * Codifica and writes the whole file through QSaveFile. leArquivoRetorno decodes a return file
 * line by line, checks the header and each line's fields, and sorts the lines into accepted
 * records and refusal reasons. AplicaArquivoRetorno takes that result and applies each accepted
 * record to the REP's roster inside one database transaction. It reports through informa, avisa or
 * erro, and calls the optional progress and end callbacks.
 */
#include "integration/colaboradores/arquivoskelvo.h"

#include "data/dmdados.h"
#include "data/interacao.h"
#include "integration/colaboradores/codifica.h"
#include "integration/colaboradores/roster.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>

namespace kelvo {

namespace {
const QString kCabecalhoEnvio = QStringLiteral("NUMEROREP: ");
const QString kCabecalhoRetorno = QStringLiteral("RETORNO NUMEROREP: ");

// Lines of a text file as a string list loads them: split at line ends, the
// CR of a CR LF dropped, no line after the last line end.
QList<QByteArray> linhasDoArquivo(const QByteArray &conteudo)
{
    // Splitting content that ends in a line end leaves an empty last element, which is dropped.
    // For example, "a\r\nb\r\n" gives ["a\r", "b\r", ""], then ["a\r", "b\r"], then ["a", "b"].
    // Empty content gives [""], which becomes an empty list.
    QList<QByteArray> linhas = conteudo.split('\n');
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    for (QByteArray &l : linhas)
        if (l.endsWith('\r'))
            l.chop(1);
    return linhas;
}
} // namespace

QString separadorArquivoKelvo()
{
    return QStringLiteral("@@@@@@@@");
}

QString linhaColaboradorArquivo(const ColaboradorArquivo &c)
{
    // The field order here must match the positions 0 to 4 that leArquivoRetorno reads back. For
    // example, {"12", "345", p, "Ana", 1} gives "12@@@@@@@@345@@@@@@@@" + p +
    // "@@@@@@@@Ana@@@@@@@@1".
    return QStringList{c.codigo, c.proximidade, c.pis, c.nome, QString::number(c.acao)}.join(
        separadorArquivoKelvo());
}

QString nomeArquivoEnvio(const QString &nome)
{
    // "envio" becomes "envio.envkelvo", while "envio.txt" keeps its own extension.
    return QFileInfo(nome).suffix().isEmpty() ? nome + QStringLiteral(".envkelvo") : nome;
}

bool GeraArquivoEnvio(const QString &arquivo, const QString &codigocoletor,
                      const QList<ColaboradorArquivo> &itens, const std::function<void(int, int)> &progresso,
                      const std::function<void()> &terminou)
{
    // Latin-1 is enough for the file bytes because Codifica emits only hexadecimal digits. The
    // header is encoded like every employee line.
    QByteArray conteudo = Codifica(kCabecalhoEnvio + codigocoletor).toLatin1() + "\r\n";
    for (int i = 0; i < itens.size(); ++i) {
        // Progress is reported while the content is built in memory, before anything is written. A
        // count that reaches the total therefore does not mean the file is on disk.
        if (progresso)
            progresso(i + 1, itens.size());
        conteudo += Codifica(linhaColaboradorArquivo(itens.at(i))).toLatin1() + "\r\n";
    }
    // The file appears only once every line is on disk.
    QSaveFile f(arquivo);
    // The three steps short-circuit, so commit runs only after a full write. Without a commit,
    // QSaveFile discards its temporary file and leaves any existing file unchanged.
    const bool gravou = f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size() && f.commit();
    // The end callback runs on both success and failure, always before the closing message.
    if (terminou)
        terminou();
    if (!gravou) {
        erro(QStringLiteral("Não foi possível gravar o arquivo \"") + arquivo +
             QStringLiteral("\". Mensagem: ") + f.errorString());
        return false;
    }
    informa(QStringLiteral("Arquivo gerado com sucesso!"));
    return true;
}

ArquivoRetorno leArquivoRetorno(const QString &arquivo)
{
    ArquivoRetorno r;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        r.mensagem = QStringLiteral("Não foi possível ler o arquivo \"") + arquivo +
                     QStringLiteral("\". Mensagem: ") + f.errorString();
        return r;
    }
    const QList<QByteArray> linhas = linhasDoArquivo(f.readAll());
    if (linhas.isEmpty()) {
        r.mensagem = QStringLiteral("Arquivo não contém informações!");
        return r;
    }
    const QString cabecalho = Decodifica(QString::fromLatin1(linhas.first()));
    // "RETORNO NUMEROREP: " is 19 characters long, so index 19 starts the 17 characters that
    // follow the prefix. A shorter header gives fewer characters, and a header with nothing after
    // the prefix gives an empty code.
    r.codigocoletor = cabecalho.mid(19, 17).trimmed();
    if (!cabecalho.startsWith(kCabecalhoRetorno) || r.codigocoletor.isEmpty()) {
        // The code is cleared so that an invalid result never carries a partly read REP code.
        r.codigocoletor.clear();
        r.mensagem = QStringLiteral("Arquivo não contém informações válidas!");
        return r;
    }
    r.valido = true;
    // This count includes every line after the header, whether accepted or refused.
    r.linhasColaboradores = linhas.size() - 1;
    for (int i = 1; i < linhas.size(); ++i) {
        const QString numero = QStringLiteral("linha ") + QString::number(i + 1) + QStringLiteral(": ");
        const QString texto = Decodifica(QString::fromLatin1(linhas.at(i)));
        // Decodifica returns empty text for malformed input, so an empty line or a malformed line
        // both end up here.
        if (texto.isEmpty()) {
            r.recusadas << numero + QStringLiteral("ilegível");
            continue;
        }
        const QStringList campos = texto.split(separadorArquivoKelvo());
        if (campos.size() != 5) {
            r.recusadas << numero + (campos.size() < 5 ? QStringLiteral("incompleta")
                                                       : QStringLiteral("campos demais"));
            continue;
        }
        const QString acao = campos.at(4).trimmed();
        const QString pis = campos.at(2).trimmed();
        // The action must be exactly one character from '0' to '2' after trimming. "3", "10" and
        // "" are all refused.
        if (acao.size() != 1 || acao.at(0) < QLatin1Char('0') || acao.at(0) > QLatin1Char('2')) {
            r.recusadas << numero + QStringLiteral("ação inválida");
            continue;
        }
        if (pis.isEmpty() || pis.size() > 12) {
            r.recusadas << numero + QStringLiteral("PIS inválido");
            continue;
        }
        // Only the PIS and the action are trimmed; code, badge and name are kept as decoded.
        r.linhas << ColaboradorArquivo{campos.at(0), campos.at(1), pis, campos.at(3), acao.toInt()};
    }
    return r;
}

ResultadoRetorno AplicaArquivoRetorno(TdmDados &dm, const QString &arquivo,
                                      const std::function<void(int, int)> &progresso,
                                      const std::function<void()> &terminou)
{
    ResultadoRetorno res;
    const ArquivoRetorno r = leArquivoRetorno(arquivo);
    if (!r.valido) {
        if (terminou)
            terminou();
        res.mensagem = r.mensagem;
        // A file that cannot be used is shown as information, not as an error, and nothing touches
        // the database.
        informa(r.mensagem);
        return res;
    }
    res.codigocoletor = r.codigocoletor;
    // The refusal count starts with the lines refused while reading. The roster refusals below are
    // added to it.
    res.recusadas = r.recusadas.size();
    QSqlDatabase db = dm.ConexaoBD();
    if (!db.transaction()) {
        if (terminou)
            terminou();
        res.mensagem = db.lastError().text();
        erro(res.mensagem);
        return res;
    }
    for (int i = 0; i < r.linhas.size(); ++i) {
        const ColaboradorArquivo &c = r.linhas.at(i);
        if (progresso)
            progresso(i + 1, r.linhas.size());
        QString e;
        // Any action other than AcaoExclusao goes through incluiNaEscala. The error text e is not
        // kept in the result.
        const bool ok = c.acao == AcaoExclusao ? excluiDaEscala(dm, c.pis, r.codigocoletor, &e)
                                               : incluiNaEscala(dm, c.pis, r.codigocoletor, &e);
        ++(ok ? res.aplicadas : res.recusadas);
    }
    const bool gravou = db.commit();
    // The commit error is captured before the rollback, which could replace lastError.
    const QString erroCommit = gravou ? QString() : db.lastError().text();
    if (terminou)
        terminou();
    if (!gravou) {
        db.rollback();
        // Nothing was persisted, so no line counts as applied. The refusal count is left as it
        // was.
        res.aplicadas = 0;
        res.mensagem = QStringLiteral("O arquivo não foi importado: ") + erroCommit;
        erro(res.mensagem);
        return res;
    }
    res.aplicado = true;
    // Full success requires zero refusals, which includes the lines refused while reading the
    // file.
    if (res.recusadas == 0) {
        res.mensagem = QStringLiteral("Arquivo importado com sucesso!");
        informa(res.mensagem);
    } else {
        res.mensagem = QStringLiteral("Arquivo importado em parte: %1 linha(s) aplicada(s) e %2 linha(s) "
                                      "recusada(s) (ilegíveis, incompletas ou com ação inválida).")
                           .arg(res.aplicadas)
                           .arg(res.recusadas);
        avisa(res.mensagem);
    }
    return res;
}

} // namespace kelvo
