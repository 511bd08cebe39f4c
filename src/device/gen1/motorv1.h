#pragma once
// First-generation REP engine: one conversation at a time over TCP/IP or a
// serial line, run as an explicit state machine on single-shot timers (no
// nested event loops).  Every request is preceded by the wake-up handshake
// ("#" answered by exactly one "!"); replies are judged by their byte count
// after each received batch; a response timer counts silent ticks.  The
// outcome is left in RetornoComunicacao; `terminou` is emitted once the link
// is closed.

#include "device/common/motor.h"
#include "device/gen1/protocolo1.h"
#include "device/gen1/templates1.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QSqlDatabase>
#include <QTimer>
#include <memory>

class QTcpSocket;
class QSerialPort;

namespace kelvo {

class ArmazemPaginas;
class ColetaPaginas;

// Every duration and repeat limit of the first-generation link, with the value
// the protocol uses.  Tests may pass shorter ones; the programs use these.
struct TemporizacaoV1
{
    int tmTimeout = 2000;        // response tick, after the last byte or the previous tick
    int ticksSemResposta = 6;    // silent ticks that end a conversation
    int tmFinaliza = 200;        // end of conversation -> link closed
    int tmFinalizaCurto = 100;   // set by the employee and template operations
    int esperaConexao = 10000;   // TCP connection wait
    int pausaDespertar = 300;    // before the wake-up byte
    int pausaAntesEnvio = 10;    // before remembering the request
    int pausaEnvio = 300;        // before writing the request
    int esperaFechamento = 500;  // between closing the socket and the serial port
    int maxRepeticoesStatus = 5; // status repeats in one conversation (then: no answer)
    // Page (or cache) requests repeated after silent ticks with no page read in
    // between; then the collection ends as with a silent device (no answer).
    int maxRepeticoesColeta = 5;
    // A reply still incomplete this long after its request counts as a failed
    // attempt (repeated like a silent one, or the end), however its bytes
    // trickle in.  Well above the longest reply's wire time (a full cache at
    // 9600 bit/s: about 70 s); a stream (the working-memory list) gets it per line.
    int limiteResposta = 120000;
    // A receive-templates reply whose length is already whole (2 past a
    // multiple of 384) is judged complete only after this quiet interval with
    // no further byte: a batch may end there while more templates are coming.
    int quietoBiometria = 250;
};

// The serial line's speed when the engine is created (bit/s).
constexpr int VelocidadeInicialSerial = 115200;

class MotorV1 : public MotorREP
{
    Q_OBJECT
public:
    explicit MotorV1(QObject *parent = nullptr);
    explicit MotorV1(const TemporizacaoV1 &tempos, QObject *parent = nullptr);
    ~MotorV1() override;

    bool Status(const TParametrosComunicacao &p) override;
    bool AcertaDataHora(const TParametrosComunicacao &p, const QString &dia, const QString &mes,
                        const QString &ano, const QString &hora, const QString &minuto,
                        const QString &segundo) override;
    bool EnviaFuncionario(const TParametrosComunicacao &p, const QString &codigo, const QString &matricula,
                          const QString &pis, const QString &nome, int acao) override;
    bool LeituraMT(const TParametrosComunicacao &p, const QString &arquivo) override;
    bool EnviaEmpregador(const TParametrosComunicacao &p, const QString &nome, const QString &cpfcnpj,
                         const QString &cei, const QString &local, int tipo) override;
    bool RecebeEmpregador(const TParametrosComunicacao &p) override;
    // Collection (motorv1coleta.cpp): status -> employer -> collection status ->
    // pages -> cache status -> cache -> AFD file, through the shared page
    // collection (device/common/paginas.h).
    bool ColetaAFD(const TParametrosComunicacao &p, const QString &arquivo, const QString &filtro,
                   const QDate &inicio, const QDate &fim) override;
    // The connection whose parameters the page store copies (default: the data
    // module's main connection).
    void defineConexaoPrincipal(const QSqlDatabase &db) { m_principal = db; }
    // The cache text of the last collection, without its two trailing bytes.
    QString textoCache() const { return m_textoCache; }

    // Fingerprint templates (motorv1templates.cpp).  The matrícula is the
    // employee's device key (up to 8 digits); each operation marks itself.
    bool ListaTemplates(const TParametrosComunicacao &p);
    bool RecebeNumTemplates(const TParametrosComunicacao &p, const QString &matricula);
    bool ApagaTemplates(const TParametrosComunicacao &p, const QString &matricula);
    // Sends one template, given as its stored text (768 hexadecimal digits);
    // the finger number does not go on the wire.
    bool EnviaBiometria(const TParametrosComunicacao &p, const QString &matricula, int dedo,
                        const QString &digital);
    // Receives the matrícula's templates; the caller stores them (templatesRecebidos).
    bool RecebeBiometria(const TParametrosComunicacao &p, const QString &matricula);
    // What the last template operations learned; kept until the next one of the same kind.
    const QStringList &listaTemplates() const { return m_listaTemplates; }
    int numeroTemplates() const { return m_numeroTemplates; }
    const QStringList &templatesRecebidos() const { return m_templatesRecebidos; }

    bool emConversa() const override { return m_fase != Fase::Ocioso; }

    const TemporizacaoV1 &temporizacao() const { return m_tempos; }
    // Data learned from the replies; kept until the engine is freed.
    const v1::StatusV1 &ultimoStatus() const { return m_status; }
    QString numeroSerie() const override { return m_status.numeroSerie; }
    const v1::EmpregadorV1 &empregador() const { return m_empregador; }
    // The current step and the command under repeat (0 when idle).
    int comandoAtual() const { return m_comando; }
    int comandoRepeticao() const { return m_comandoRepeticao; }
    int tentativas() const { return m_tentativas; }
    // Time-out repeats of the current page or cache request of a collection.
    int repeticoesColeta() const { return m_repeticoesColeta; }
    QString legenda() const { return m_legenda; }
    QString titulo() const { return m_titulo; }
    QString situacao() const { return m_situacao; }

private:
    enum class Fase
    {
        Ocioso,
        Abrindo,          // operation started, link being opened
        Conectando,       // TCP connection wait
        PausaDespertar,   // before the wake-up byte
        AguardaDespertar, // "#" sent, waiting for "!"
        PausaEnvio,       // before writing the request
        AguardaResposta,  // request sent
        Finalizando,      // tmFinaliza running
        Fechando,         // socket closed, waiting before closing the serial port
    };

    void inicia();
    bool ocupado() const { return m_fase != Fase::Ocioso || m_comandoRepeticao != 0; }
    void iniciaStatus(const TParametrosComunicacao &p);
    // Opens the link; on success marks (when asked) and announces `comando`.
    void abreLinkEAnuncia(const TParametrosComunicacao &p, int comando, bool marca);
    void linkAberto();
    void anuncia(int comando);
    void enviaDespertar();
    void enviaPedido(const QByteArray &pedido);
    void escrevePedido();
    QByteArray montaPedido(int comando) const;
    void escreve(const QByteArray &bytes);

    void recebe(const QByteArray &dados, bool serial);
    bool ehFluxo(int comando) const;
    bool consomeFluxo(char byte);
    void avalia();
    void terminaLeituraMT();

    void tickTimeout();
    void repete(); // one failed attempt of a repeatable request
    void aoLimiteResposta();
    void finalizaComunicacao(); // ends the conversation ("comunicação finalizada")
    void semResposta();         // six silent ticks (or the status repeats used up)
    void falhaLink();           // socket or serial line error
    void iniciaFinaliza();
    void tickFinaliza();
    void fecha();

    void defineLegenda(const QString &t);
    void defineTitulo(const QString &t);
    void defineSituacao(const QString &t);

    void aoPausa();
    void aoEsperaLink();
    void aoConectar();
    void aoErroSocket();
    void aoErroSerial();

    TemporizacaoV1 m_tempos;
    Fase m_fase = Fase::Ocioso;
    TParametrosComunicacao m_parametros;
    quint8 m_tipoLink = 0;
    QTcpSocket *m_socket = nullptr;
    QSerialPort *m_serial = nullptr;

    QTimer m_tmTimeout;
    QTimer m_tmFinaliza;
    QTimer m_pausa;      // the single pending pause of the state machine
    QTimer m_esperaLink; // TCP connection wait
    QTimer m_tmLimite;   // the reply's bound (limiteResposta)
    int m_intervaloFinaliza = 200;

    int m_comando = v1::SEM_COMANDO;      // current step
    int m_comandoSalvo = v1::SEM_COMANDO; // step waiting for the handshake
    int m_comandoRepeticao = v1::SEM_COMANDO;
    int m_tentativas = 0;
    int m_repeticoesStatus = 0;
    int m_repeticoesColeta = 0;
    int m_marcaPendente = 0; // step to mark and announce once the link is open
    bool m_marcaAoAbrir = false;
    QByteArray m_resposta; // reply buffer, at most 4096 bytes kept
    int m_contagem = 0;    // bytes received for the current step
    QByteArray m_pedidoEmEnvio;
    QByteArray m_ultimoPedido;
    QByteArray m_restoSerial; // bytes of a serial batch left after a finished stream unit

    // Operation inputs.
    QDateTime m_dataHora;
    QString m_codigo, m_matricula, m_pis, m_nome;
    int m_acao = 0;
    QString m_arquivoMT;
    QByteArray m_linhaPendente;
    QList<QByteArray> m_listagem;
    QString m_empNome, m_empCpfCnpj, m_empCei, m_empLocal;
    int m_empTipo = 0;

    v1::StatusV1 m_status;
    v1::EmpregadorV1 m_empregador;

    // Collection (motorv1coleta.cpp).
    void iniciaColetaStatus();
    void trataColetaStatus();
    void trataColetaCacheStatus();
    bool consomeColeta(char byte);
    void repeteColeta();
    void terminaColeta();
    bool m_coleta = false; // status and employer chain into the collection
    QString m_arquivoAFD;
    bool m_filtroAFD = false;
    QDate m_inicioAFD, m_fimAFD;
    QSqlDatabase m_principal;
    std::unique_ptr<ArmazemPaginas> m_armazem;
    std::unique_ptr<ColetaPaginas> m_coletaPaginas;
    QByteArray m_pagina; // bytes of the page being received
    quint16 m_tamanhoCache = 0;
    QString m_textoCache; // cache bytes as text, one character per byte
    bool m_fasePaginas = false;

    // Fingerprint templates (motorv1templates.cpp).
    bool iniciaTemplate(const TParametrosComunicacao &p, int comando, const QString &marcador,
                        const QString &matricula);
    QByteArray montaPedidoTemplate(int comando) const;
    bool consomeListaTemplates(char byte);
    bool avaliaTemplates(); // true when the step is a template step
    void aoQuietoBiometria();
    void terminaBiometria();
    QString m_matriculaTemplate;
    QByteArray m_dadosTemplate; // template bytes and their sum, for the data step
    v1::LeitorListaTemplates m_leitorLista;
    QStringList m_listaTemplates;
    int m_numeroTemplates = 0;
    QStringList m_templatesRecebidos;
    QTimer m_tmQuietoBiometria;

    QString m_legenda, m_titulo, m_situacao;
};

} // namespace kelvo
