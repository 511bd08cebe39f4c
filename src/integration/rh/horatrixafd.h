#pragma once
// The AFD hand-over to Horatrix RH: the analysis of a collected AFD file
// against the HR company list (notes on every check), and the punch import
// into the matched company's `pontos` table.  No widgets: the notes window
// (janelas/) and kelvo-rep show the notes and drive the import.
//
//     auto imp = AnalisaAFDIntegracao(arquivo);      // questions, messages, notes
//     if (imp) { ... show imp->notas(), call imp->ImportaPontos() on "Importar" ... }
//
// The import runs on single-shot timers, a batch of lines per turn, so the
// window repaints between batches; a failed statement is retried after a pause
// (a timer too), and a second start while it runs is refused.

#include "data/conexao.h"

#include <QFile>
#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>

namespace kelvo {

enum class CorNota
{
    Preto,
    Vermelho, // 255, 0, 0
    Verde,    // 0, 128, 0
    Laranja,  // 255, 128, 0
    Azul      // 0, 0, 255
};
// The colour as 0xRRGGBB.
quint32 rgbNota(CorNota cor);

struct NotaImportacao
{
    QString texto;
    CorNota cor = CorNota::Preto;
    bool negrito = false;
    int tamanho = 10;
};

// Pauses and tries of the import, in one place.  Tests may pass shorter ones.
struct TemposImportacao
{
    int tentativas = 5;          // tries of each statement
    int esperaConsultaMs = 1000; // after a failed lookup: reconnect after this pause
    int esperaInsercaoMs = 300;  // between tries of the insert
    int linhasPorVez = 200;      // lines handled before the window repaints
};

// One company of the HR company list.
struct EmpresaHoratrix
{
    QString documento;
    int codigoempresa = 0;
    QString cei;
};

// Reads the HR company list on ConexaoHoratrix (the statement of the dialect).
bool leEmpresasHoratrix(QList<EmpresaHoratrix> *empresas, ErroBanco *erro = nullptr);

// Reads an AFD file line by line, whatever it holds: lines end at LF (a CR
// before it is dropped); a line longer than `maximo` bytes is cut and marked,
// so a file without line breaks never loads whole.
class LeitorLinhasAFD
{
public:
    explicit LeitorLinhasAFD(int maximo = 4096) : m_maximo(maximo) {}
    bool abre(const QString &arquivo);
    bool proxima(QString *linha, bool *cortada = nullptr);
    qint64 posicao() const { return m_arquivo.pos(); }
    qint64 tamanho() const { return m_arquivo.size(); }
    void fecha() { m_arquivo.close(); }

private:
    QFile m_arquivo;
    int m_maximo;
};

class ImportacaoAFD : public QObject
{
    Q_OBJECT
public:
    explicit ImportacaoAFD(QObject *parent = nullptr);
    ~ImportacaoAFD() override;

    void defineTempos(const TemposImportacao &t) { m_tempos = t; }
    const TemposImportacao &tempos() const { return m_tempos; }

    // Steps 5 to 8 of the analysis: every line checked, the notes written,
    // the importable flag set.  False only when the file cannot be read.
    bool analisa(const QString &arquivo, const QList<EmpresaHoratrix> &empresas);

    QString arquivo() const { return m_arquivo; }
    bool importavel() const { return m_importavel; }
    int linhas() const { return m_linhas; }
    // The company the header matched (codigoempresa 0 when none).
    const EmpresaHoratrix &empresa() const { return m_empresa; }

    // Adds one note.
    void NotaImportacao(const QString &texto, CorNota cor, bool negrito, int tamanho);
    void notaVazia() { NotaImportacao(QString(), CorNota::Preto, false, 10); }
    const QVector<kelvo::NotaImportacao> &notas() const { return m_notas; }

    // "Importar": starts the punch import on ConexaoEmpHoratrix (already
    // pointed at the company).  False when not importable, already running
    // or already done.
    bool ImportaPontos();
    bool emAndamento() const { return m_emAndamento; }
    bool concluida() const { return m_concluida; }
    int linhaAtual() const { return m_linhaImport; }

    struct Resumo
    {
        int pontos = 0;      // punch lines read
        int gravados = 0;    // written to pontos
        int naoGravados = 0; // importable but not written (failure, incomplete line)
        int existentes = 0;  // already in pontos
        int semColaborador = 0;
        int inativos = 0;
    };
    const Resumo &resumo() const { return m_resumo; }
    // "Arquivo importado!" when every importable punch was written; else how
    // many were and were not.
    QString mensagemFinal() const;
    bool sucesso() const { return m_concluida && m_resumo.naoGravados == 0 && !m_arquivoFalhou; }

Q_SIGNALS:
    // Notes [primeira, ultima] were added (in batches while importing).
    void notasAdicionadas(int primeira, int ultima);
    void progresso(int linha);
    void importacaoConcluida();

private:
    enum class Passo
    {
        Inicio,
        Horario,
        Contagem,
        Insercao
    };
    void turno();
    bool trataLinha(const QString &linha, bool cortada); // false: waiting for a retry
    bool trataPonto(const QString &linha);
    void falhou(const ErroBanco &erro, bool consulta);
    bool preparaConsultas(ErroBanco *erro);
    bool executaHorario(const QDate &dia, const QString &matricula, ErroBanco *erro);
    void avisaNotas();
    void termina();

    TemposImportacao m_tempos;
    QString m_arquivo;
    bool m_importavel = false;
    int m_linhas = 0;
    EmpresaHoratrix m_empresa;
    QVector<kelvo::NotaImportacao> m_notas;
    int m_notasAvisadas = 0;

    // import state
    std::unique_ptr<LeitorLinhasAFD> m_leitor;
    bool m_emAndamento = false;
    bool m_concluida = false;
    bool m_arquivoFalhou = false;
    int m_linhaImport = 0;
    QString m_numeroRep;
    QString m_linhaPendente; // the line waiting for a retry
    bool m_temPendente = false;
    int m_tentativa = 0;
    bool m_aposFalhaInsercao = false;
    ErroBanco m_ultimoErro;
    bool m_falhaConsulta = false;
    std::unique_ptr<QSqlQuery> m_qyEmp, m_qyHorario, m_qyChamada, m_qyConta, m_qyInsere;
    QTimer m_timer;
    Resumo m_resumo;
};

// The whole analysis of a collected file: the file must exist, the HR main
// database must exist and open, its company list must open, the user must
// answer Yes to "Banco de dados do Horatrix RH foi encontrado. Deseja importar
// AFD para o Horatrix?"; then the notes, and for an importable file the company
// connection.  nullptr when it stopped (its message already shown).
std::unique_ptr<ImportacaoAFD> AnalisaAFDIntegracao(const QString &arquivo);

// Where the desktop shows the notes window for an analysed file (the window
// takes the object).  Without it, EntregaAFDIntegracao only analyses.
using ApresentaNotas = std::function<void(std::unique_ptr<ImportacaoAFD>)>;
void definirApresentacaoNotas(ApresentaNotas f);

// The hand-over after a successful collection with records, by INTEGRA/NIVEL:
// 0 at once, 1 after a Yes to the question, anything else nothing.  True when
// the file was handed to the analysis.
bool EntregaAFDIntegracao(const QString &arquivo);

} // namespace kelvo
