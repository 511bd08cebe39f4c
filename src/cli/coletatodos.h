#pragma once
// kelvo-rep collect --all: every REP of the register that has a company,
// collected for a scheduled run.
//
//   collect --all [--folder DIR] [--jobs N]
//
// Each REP is collected by a child process of this same program running
// `collect --rep ID` (the one-REP flow, with the same settings file and
// account): a REP that crashes or hangs ends only its own child.  REPs on
// different links run at the same time; REPs sharing a link (one serial
// device, or one TCP address) run one after another.  One line per REP as it
// ends, then a closing line; exit status 0 only when every REP succeeded.

#include "cli/banco.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTextStream>
#include <QVariant>

class QProcess;
class QTimer;

namespace kelvo::cli {

struct OpcoesColetaTodos
{
    QString pasta;       // --folder: where the AFD files go (empty: CONFIG/AFDFOLDER)
    int simultaneas = 0; // --jobs (0: one per link, at most ColetaTodos::MaxSimultaneasPadrao)
};

// True when the arguments after "collect" ask for every REP.
bool ehColetaTodos(const QStringList &argumentos);
bool leOpcoesColetaTodos(const QStringList &argumentos, OpcoesColetaTodos *opcoes, QString *erro);
QString usoColetaTodos();

// One REP of the register as the run sees it.
struct RepDaColeta
{
    int idcoletor = 0;
    QString codigo;
    QString descricao;
    bool semEmpresa = false;
    // The link the REP is reached on: REPs with the same link are collected
    // one after another ("tcp:host:port", "serial:/dev/...", "COM<n>").
    QString ligacao;
    // Set when the register row itself keeps the REP from being collected.
    QString problema;
};

// The REPs of tbcoletor (data module connected), in code order, each with its
// link and the problems of its row (duplicate code, missing or invalid
// address, unknown link type).  False with the database's message.
bool repsDoCadastro(QList<RepDaColeta> *reps, QString *erro);

struct ResultadoRep
{
    RepDaColeta rep;
    bool sucesso = false;
    int paginas = -1;   // pages read and stored in this run (-1: unknown)
    int registros = -1; // records in the AFD file (-1: no file)
    QString arquivo;
    QString mensagem; // the failure message
};

// The line printed for a REP.
QString linhaDoResultado(const ResultadoRep &r);

// Runs the children: at most `simultaneas` at once, never two on one link.
class ColetaTodos : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxSimultaneasPadrao = 16;       // connections the database server is given at once
    static constexpr int LimitePadraoSegundos = 4 * 3600; // a child still running then is killed

    // `programa` is run as: programa argumentosBase... collect --rep ID [--file F]
    ColetaTodos(const QString &programa, const QStringList &argumentosBase, QObject *parent = nullptr);
    ~ColetaTodos() override;

    void defineSimultaneas(int n) { m_simultaneas = n; }
    void defineLimite(int segundos) { m_limiteSegundos = segundos; }
    // Folder of the AFD files; empty: the child's own default.
    void definePasta(const QString &pasta) { m_pasta = pasta; }
    void adiciona(const RepDaColeta &rep);
    // Number of links among the REPs added (the default bound of children).
    int ligacoes() const { return int(m_filas.size()); }

    void inicia();

Q_SIGNALS:
    void repConcluido(const kelvo::cli::ResultadoRep &resultado);
    void concluida();

private:
    struct Filho;
    void iniciaProximos();
    void iniciaFilho(const QString &ligacao);
    void aoTerminarFilho(Filho *f, bool morto, const QString &erroProcesso);

    QString m_programa;
    QStringList m_argumentosBase;
    QString m_pasta;
    int m_simultaneas = 1;
    int m_limiteSegundos = LimitePadraoSegundos;
    QStringList m_ordemLigacoes;               // links in the order their first REP came
    QMap<QString, QList<RepDaColeta>> m_filas; // REPs still to start, per link
    QMap<QString, bool> m_ligacaoOcupada;
    QList<Filho *> m_ativos;
    bool m_iniciada = false;
};

// The whole command: settings, main connection, the register, the children.
int comandoColetaTodos(const QStringList &argumentos, const OpcoesBanco &banco, QTextStream &saida,
                       QTextStream &erros);

} // namespace kelvo::cli
