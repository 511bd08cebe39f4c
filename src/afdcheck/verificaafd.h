#pragma once
// The AFD checker: reads any AFD file (ours or another program's) as bytes,
// recognises the layout of Portaria 1510 or of Portaria 671 and reports what is
// wrong line by line, plus a summary.  It streams: the bytes are fed in pieces,
// only the current line (cut at a fixed size) and a few counters are kept, so
// memory does not grow with the file.  Positions count bytes, as the layouts do;
// text fields are read as Windows-1252 / ISO 8859-1.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <array>
#include <functional>

namespace kelvo {

enum class LeiauteAFD
{
    Desconhecido,
    Portaria1510,
    Portaria671
};
QString nomeLeiaute(LeiauteAFD l);

// What a finding is about: the window filters by it.
enum class TipoAchado
{
    Arquivo,   // the file as a whole: empty, binary, encoding, line ends, layout
    Tamanho,   // record length for its type
    Nsr,       // sequence: not increasing, duplicated, missing
    DataHora,  // a date or time that does not exist or is out of form
    Documento, // PIS, CPF or CNPJ check digits
    Operacao,  // type 5 operation letter
    Campo,     // other field contents: record type, employer type, codes
    Cabecalho, // header present, first, its dates against the records
    Trailer,   // trailer present, last, its counts against the records
    Cadastro,  // header's employer or REP not registered here
    Hash,      // 671 type 7 SHA-256 chain
    Crc,       // 671 CRC-16 field form
};
constexpr int NumeroTiposAchado = 12;
QString nomeTipoAchado(TipoAchado t);

struct AchadoAFD
{
    qint64 linha = 0; // 1-based; 0 for the file as a whole
    TipoAchado tipo = TipoAchado::Arquivo;
    bool erro = true; // false: a warning, which does not make the file wrong
    QString texto;
    QString conteudo; // the line as read (cut when very long)
};

// "linha N: texto" (or "arquivo: texto" for the file as a whole).
QString textoAchado(const AchadoAFD &a);

struct ResumoAFD
{
    LeiauteAFD leiaute = LeiauteAFD::Desconhecido;
    qint64 bytes = 0;
    qint64 linhas = 0;
    std::array<qint64, 10> porTipo{}; // records of type 1..9 (index = type)
    QDate primeiraData, ultimaData;   // earliest and latest record date
    QString tipoEmpregador;           // "1" CNPJ, "2" CPF, as in the header
    QString documentoEmpregador;
    QString nomeEmpregador;
    QString numeroRep;
    qint64 erros = 0;
    qint64 avisos = 0;
    qint64 naoListados = 0; // findings past the listing limit, counted only
    bool cadastroConsultado = false;

    QStringList texto() const; // the summary lines, in Portuguese
};

// Where the header's employer and REP are looked up; either may be empty (no
// database at hand): the check is then left out and the summary says so.
struct CadastroAFD
{
    std::function<bool(const QString &documento)> empresaCadastrada;
    std::function<bool(const QString &numeroRep)> repCadastrado;
};

class VerificadorAFD
{
public:
    // Findings after this many are counted in the summary, not delivered.
    static constexpr qint64 LimiteAchados = 10000;
    // A line is kept up to this many bytes; the rest is counted only.
    static constexpr int LimiteLinha = 2048;

    explicit VerificadorAFD(std::function<void(const AchadoAFD &)> aoAchar, CadastroAFD cadastro = {});

    void alimenta(const char *dados, qint64 tamanho);
    void alimenta(const QByteArray &dados) { alimenta(dados.constData(), dados.size()); }
    // End of the file: the checks that need all of it (trailer, counts, dates).
    void termina();

    const ResumoAFD &resumo() const { return m_resumo; }

private:
    void linhaCompleta(char fim);
    void verificaLinha(const QByteArray &l, qint64 n);
    void cabecalho(const QByteArray &l, qint64 n);
    void registro(const QByteArray &l, qint64 n, char tipo);
    void trailer(const QByteArray &l, qint64 n);
    void decideLeiaute(const QByteArray &l);
    void acha(qint64 linha, TipoAchado tipo, const QString &texto, bool erro = true);
    bool dataDDMM(const QByteArray &l, qint64 n, int pos, QDate *data, const QString &nome);
    bool horaHHMM(const QByteArray &l, qint64 n, int pos, const QString &nome);
    bool dataISO(const QByteArray &l, qint64 n, int pos, QDate *data, const QString &nome);
    bool dataHoraISO(const QByteArray &l, qint64 n, int pos, QDate *data, const QString &nome);
    void documentoEmpregador(const QByteArray &l, qint64 n, int posTipo, int posDoc);
    void pis(const QByteArray &l, qint64 n, int pos);
    void cpf(const QByteArray &l, qint64 n, int pos, int tamanho, const QString &nome);
    void crc(const QByteArray &l, qint64 n, int pos);
    void dataRegistro(const QDate &d);

    std::function<void(const AchadoAFD &)> m_aoAchar;
    CadastroAFD m_cadastro;
    ResumoAFD m_resumo;

    QByteArray m_linha;        // current line, up to LimiteLinha bytes
    qint64 m_tamanhoLinha = 0; // its real length
    bool m_crPendente = false; // a CR ended the last piece: LF may follow
    QByteArray m_linhaAtual;   // the line a finding is about, for its text
    qint64 m_numeroAtual = 0;

    // Line ends met: CR LF, LF alone, CR alone (count and first line of each).
    qint64 m_finsLF = 0, m_primeiroLF = 0, m_finsCR = 0, m_primeiroCR = 0;
    qint64 m_linhasUtf8 = 0, m_primeiraUtf8 = 0;
    qint64 m_linhasBinarias = 0, m_primeiraBinaria = 0;
    bool m_binario = false; // the file is no text: line checks stop

    bool m_temCabecalho = false;
    bool m_temTrailer = false;
    qint64 m_linhaTrailer = 0;
    bool m_temAssinatura = false;
    std::array<qint64, 10> m_trailer{}; // counts the trailer gives
    bool m_trailerLido = false;
    QDate m_cabInicio, m_cabFim;
    qint64 m_linhaCabecalho = 0;
    QDate m_primeiroRegistro, m_ultimoRegistro; // dates of the first and last record
    bool m_temNsr = false;
    quint64 m_nsr = 0;
    QByteArray m_textoCabecalho, m_textoTrailer; // for findings made at the end
    QByteArray m_hashAnterior;                   // last type 7 hash, as written
    bool m_temHash = false;
};

// Reads a file through the checker in pieces.  False with *erro when the file
// cannot be read.  `progresso`, when given, is called with the bytes read so far.
bool verificaArquivoAFD(const QString &caminho, VerificadorAFD &verificador, QString *erro,
                        const std::function<void(qint64 lidos, qint64 total)> &progresso = {});

} // namespace kelvo
