#pragma once
// The employee files of a remote installation: the send file (.envkelvo) this
// system writes for a REP it cannot reach, and the return file (.retkelvo) the
// remote side writes back.  One encoded line (Codifica) per record:
//
//   send:   "NUMEROREP: " + REP code, then one line per employee
//   return: "RETORNO NUMEROREP: " + 17-character REP number, then one line per employee
//
// An employee line joins code, badge number, PIS, name and the action code
// (one digit: 0, 1 or 2) with "@@@@@@@@", each field as stored (no padding).

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kelvo {

class TdmDados;

struct ColaboradorArquivo
{
    QString codigo;
    QString proximidade;
    QString pis;
    QString nome;
    int acao = 0;
};

QString separadorArquivoKelvo(); // "@@@@@@@@"
QString linhaColaboradorArquivo(const ColaboradorArquivo &c);

// The file name with ".envkelvo" appended when it has no extension.
QString nomeArquivoEnvio(const QString &nome);

// Writes the send file whole or not at all (a failed write leaves no file
// that looks complete, and an existing file as it was).  Shows "Arquivo gerado
// com sucesso!" (information) or why it failed (error).  `progresso` (may be
// empty) is told each line written as (n, total); `terminou` (may be empty)
// is called once the work is over, before the closing message (a window
// hides its progress there).
bool GeraArquivoEnvio(const QString &arquivo, const QString &codigocoletor,
                      const QList<ColaboradorArquivo> &itens,
                      const std::function<void(int, int)> &progresso = {},
                      const std::function<void()> &terminou = {});

// A return file read and checked, before anything is applied.
struct ArquivoRetorno
{
    bool valido = false;              // read, and its header is a return header
    QString mensagem;                 // why not (the text shown)
    QString codigocoletor;            // characters 20 to 36 of the decoded header
    QList<ColaboradorArquivo> linhas; // lines that decoded to five fields with an action 0, 1 or 2
    QStringList recusadas;            // "linha N: motivo" for the others
    int linhasColaboradores = 0;      // employee lines in the file
};
ArquivoRetorno leArquivoRetorno(const QString &arquivo);

// Reads and applies a return file to the roster of the REP the file names, in
// one transaction; shows its messages.  "Arquivo importado com sucesso!" only
// when every employee line was applied; otherwise how many lines were applied
// and refused.  Returns true when the file was applied (all lines or part),
// with the REP code the file named in *codigocoletor.  `progresso` and
// `terminou` as for GeraArquivoEnvio.
struct ResultadoRetorno
{
    bool aplicado = false;
    QString codigocoletor;
    int aplicadas = 0;
    int recusadas = 0;
    QString mensagem; // the closing message shown
};
ResultadoRetorno AplicaArquivoRetorno(TdmDados &dm, const QString &arquivo,
                                      const std::function<void(int, int)> &progresso = {},
                                      const std::function<void()> &terminou = {});

} // namespace kelvo
