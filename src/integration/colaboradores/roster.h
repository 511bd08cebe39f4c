#pragma once
// The device roster (tbcolabrep: which employee PIS the system knows to be in
// the REP with a given code), the transfer list worked out from it, and the
// device list a REP's working-memory read leaves in a file.
//
// Every value that comes from a person, a file or a device is bound.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kelvo {

class TdmDados;
class MarcaColaboradorNoEscopo;

// Action codes of the transfer (also the device's action of EnviaFuncionario).
enum AcaoColaborador : int
{
    AcaoInclusao = 0,
    AcaoEdicao = 1,
    AcaoExclusao = 2
};
// "Inclusão", "Edição", "Exclusão"; empty for any other code.
QString textoAcao(int acao);
// The code of an action text; -1 when it is none of the three.
int codigoAcao(const QString &texto);

// One employee row of the transfer list.
struct ColaboradorListado
{
    int idcolaborador = 0;
    QString nome;
    QString proximidade;
    QString pis;
    QString codigo;
    bool demitido = false;
    bool noRelogio = false; // the PIS is on this REP's roster
    int acao = AcaoInclusao;
};

struct FiltroColaboradores
{
    QString codigocoletor;
    int idempresa = 0;
    bool filtraEmpresa = true; // CONFIG/FILTRAEMPRESA
    int iddepto = 0;           // 0: no department filter
    QString nome;              // part of the name, taken literally ("%", "_" and quotes included)
    bool inclusao = true;      // the three action boxes
    bool edicao = true;
    bool exclusao = true;
};

// The list in name order (rows a dismissed employee not on the REP would give,
// and rows whose action box is unchecked, are left out).  False with *erro on
// a database error.
bool listaColaboradores(TdmDados &dm, const FiltroColaboradores &f, QList<ColaboradorListado> *lista,
                        QString *erro);
// Export mode: every employee not dismissed, of every company, in name order,
// optionally of one department.
bool listaColaboradoresExportacao(TdmDados &dm, int iddepto, QList<ColaboradorListado> *lista, QString *erro);

// ---- roster rows ----
bool naEscala(TdmDados &dm, const QString &pis, const QString &codigocoletor, bool *existe, QString *erro);
// Appends the row when missing.
bool incluiNaEscala(TdmDados &dm, const QString &pis, const QString &codigocoletor, QString *erro);
// Deletes the row when present.
bool excluiDaEscala(TdmDados &dm, const QString &pis, const QString &codigocoletor, QString *erro);
// The roster after one employee was sent successfully: an inclusion or an
// edit appends the row when missing, an exclusion deletes it.  On a database
// error shows "Falha ao gravar dados (0001). ..." (information) and returns false.
bool registraEnvio(TdmDados &dm, const QString &pis, const QString &codigocoletor, int acao);

// ---- device list (working-memory read) ----
// One line: code in columns 1-6, badge number 7-14, PIS 15-26, name from 27
// with every ";" removed (and the blanks the device pads it with).
struct LinhaListaREP
{
    QString codigo;
    QString proximidade;
    QString pis;
    QString nome;
};
struct ListaREP
{
    QList<LinhaListaREP> linhas; // employees, in file order
    int ignoradas = 0;           // blank lines and the end marker "!OK"
    QStringList recusadas;       // "linha N: motivo" for lines that are no employee
};
// Parses the text of a device list (Windows-1252 bytes, CR LF or LF).  A line
// is refused when it is too short to hold a PIS or its PIS holds anything but
// digits.  No database access.
ListaREP interpretaListaREP(const QByteArray &conteudo);

// A file name in `pasta` that no other run can be using ("rcolab" + seconds,
// hours, minutes + a part of its own + ".tmp"); the file is created empty so
// the name stays taken.  Empty when it cannot be created.
QString reservaArquivoListaREP(const QString &pasta);

// Makes the REP's list the roster of `codigocoletor` in one transaction:
// the REP's roster rows are deleted, each employee is found by PIS (a new one
// with matricula = PIS when none) and given the line's code, badge number,
// name and PIS and the REP's company, posted with the employee rules
// suspended, and the roster row added.  On any failure the transaction is
// rolled back and the roster and employees stay as they were; *erro tells
// why.  `progresso` (may be empty) is told "Verificando n/total".
struct ResultadoListaREP
{
    int criados = 0;
    int atualizados = 0;
    int naEscala = 0; // roster rows of the REP afterwards
};
bool aplicaListaREP(TdmDados &dm, const ListaREP &lista, const QString &codigocoletor, int idempresa,
                    ResultadoListaREP *resultado, QString *erro,
                    const std::function<void(int, int)> &progresso = {});

// The same work one employee at a time, so a window can repaint its count
// between two employees while the one transaction stays open: `inicia` opens
// it and deletes the REP's roster rows, each `aplicaProxima` applies the next
// line and, after the last, commits.  A failure rolls everything back (*erro
// tells why); so does destroying an application left half-way.  The employee
// rules stay suspended from `inicia` to the end.
class AplicacaoListaREP
{
public:
    AplicacaoListaREP(TdmDados &dm, ListaREP lista, QString codigocoletor, int idempresa);
    ~AplicacaoListaREP();
    AplicacaoListaREP(const AplicacaoListaREP &) = delete;
    AplicacaoListaREP &operator=(const AplicacaoListaREP &) = delete;

    bool inicia(QString *erro);
    bool aplicaProxima(QString *erro);
    bool concluida() const { return m_estado == Estado::Gravada; }
    int feitas() const { return m_feitas; }
    int total() const { return int(m_lista.linhas.size()); }
    const ResultadoListaREP &resultado() const { return m_resultado; }

private:
    enum class Estado
    {
        Parada,
        Aberta,
        Gravada,
        Desfeita
    };
    bool desfaz(const QString &motivo, QString *erro);
    bool termina(QString *erro);

    TdmDados &m_dm;
    ListaREP m_lista;
    QString m_codigocoletor;
    int m_idempresa;
    Estado m_estado = Estado::Parada;
    int m_feitas = 0;
    std::unique_ptr<MarcaColaboradorNoEscopo> m_marca;
    ResultadoListaREP m_resultado;
};

} // namespace kelvo
