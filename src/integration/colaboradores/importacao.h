#pragma once
// Employee import by the stored layout (tbimportacolab, one row) and the
// fixed-width export file.  No widgets: the import window, the export mode of
// the transfer window and kelvo-rep drive these routines; messages go through
// the interaction interface ("AVISO" boxes).

#include <QList>
#include <QString>
#include <functional>

namespace kelvo {

class TdmDados;
struct ColaboradorListado;

QString tituloAvisoImportacao(); // "AVISO"

struct LayoutImportacao
{
    int PosNome = 1, QtdNome = 1;
    int PosMatricula = 1, QtdMatricula = 1;
    int PosPIS = 1, QtdPIS = 1;
    int PosIButton = 1, QtdIbutton = 1;
};
// The stored layout; false when the table is empty (or on a database error,
// with *erro).
bool leLayoutImportacao(TdmDados &dm, LayoutImportacao *layout, QString *erro = nullptr);

// One line of an import file cut by the layout.
struct LinhaImportacao
{
    QString nome;
    QString matricula;
    QString pis; // prefixed with "0" up to 12 characters
    QString ibutton;
    bool emBranco = false; // the line held nothing but blanks
    QString observacoes;
    enum class Situacao
    {
        Parada,
        Importando,
        Importada,
        Recusada
    };
    Situacao situacao = Situacao::Parada;
};

// Cuts one line by the layout (positions from 1; a field past the line's end
// is empty or short; blanks inside the width stay).
LinhaImportacao cortaLinha(const QString &linha, const LayoutImportacao &layout);

// The text of an import file: UTF-8 when the bytes are valid UTF-8 (a BOM is
// dropped), Windows-1252 otherwise.  False (and *erro) for a file that holds
// NUL bytes (not a text file).
bool textoImportacao(const QByteArray &bytes, QString *texto, QString *erro);

// "&Abrir arquivo": the file must exist ("Arquivo Não Existe !!") and the
// layout be stored ("Layout De Importação Não Cadastrado !!"); every line
// (blank ones too) becomes a row.  False when the opening stopped (message shown).
bool abreArquivoImportacao(TdmDados &dm, const QString &arquivo, QList<LinhaImportacao> *linhas);

// "&Importar": the marked rows in order.  A blank line is refused with an
// observation; a known PIS gives "Já existente no cadastro!"; the others are
// inserted into `idempresa` with bound values (a database error goes to the
// row's observations).  Shows "Nenhum Colaborador Selecionado !!" when no row
// is marked, else "Colaboradores Importados !!", and logs the inserts.
// Returns the number of employees inserted (-1 when none was marked).
int importaColaboradores(TdmDados &dm, QList<LinhaImportacao> &linhas, const QList<bool> &marcadas,
                         int idempresa, const QString &formulario = QStringLiteral("FmImportaColab"),
                         const std::function<void(int)> &linhaMudou = {});

// ---- export ----
// One line: name in 51, proximity in 21, PIS in 13, code in 7, each cut and
// padded on the right with blanks; CR LF.
QByteArray linhaExportacao(const ColaboradorListado &c);
// The file name with ".txt" appended when it has no extension.
QString nomeArquivoExportacao(const QString &nome);
// Writes the lines whole or not at all (Windows-1252).  No row: "Selecione ao
// menos um colaborador !!"; success: "Colaboradores exportados com sucesso !!"
// and the log entry; failure: "Erro Ao Exportar Os Colaboradores !!".
bool exportaColaboradores(TdmDados &dm, const QString &arquivo, const QList<ColaboradorListado> &linhas,
                          const QString &formulario = QStringLiteral("fEnviaRecebeColaborador"));

} // namespace kelvo
