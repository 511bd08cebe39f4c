#pragma once
// One way to pick and drive a registered REP's engine.
//
// - `ColetorREP`: what a device flow needs of a tbcoletor row (its code, model,
//   company and link parameters), read in one place (`coletorDoRegistro`).
// - `criaMotorPorModelo`: the engine of a model ("REP" first generation,
//   "REP2" new generation).
// - `ConversaREP`: the conversation runner.  It creates the engine of the REP,
//   asks its status, checks that the device on the line is this REP (serial
//   number = codigocoletor), runs the flow's operation on the same engine and
//   ends with a typed result.  Each runner owns its engine (and, for a
//   collection, the engine's own database connections), so several runners of
//   different REPs may run at once in one process.
//
//     ConversaREP conversa;                                   // or with a test factory
//     connect(&conversa, &ConversaREP::concluida, ...);
//     conversa.inicia(coletor, [&](MotorREP &m, const TParametrosComunicacao &p) {
//         return m.RecebeEmpregador(p);
//     });
//     ... event loop (JanelaComunicacao shown modally, or the tool's loop) ...
//     const ResultadoConversa &r = conversa.resultado();      // r.retorno, r.situacao
//
// Questions and refusals belong to the flow that uses the runner; the runner
// shows nothing.  RetornoComunicacao holds the result of the deciding step when
// `concluida` is emitted, as it did before for every caller that reads it.

#include "device/common/afd.h"
#include "device/common/motor.h"
#include "device/common/parametros.h"
#include "device/common/retorno.h" // numeroSerieDoStatus, mensagemColetorDiferente

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace kelvo {

class Dataset;

// The engine of a model; nullptr for any other model.
using FabricaMotor = std::function<MotorREP *(const QString &modelo, QObject *parent)>;
MotorREP *criaMotorPorModelo(const QString &modelo, QObject *parent = nullptr);

// The link parameters of a tbcoletor row for its model: the new generation
// talks over the row's serial port only; the first generation over the row's
// link (TCP/IP or serial).
TParametrosComunicacao parametrosDoColetor(const QString &modelo, const LinhaColetor &linha);

// What a device flow needs of a tbcoletor row.
struct ColetorREP
{
    int idcoletor = 0;
    QString codigocoletor; // trimmed
    QString descricao;
    QString modelocoletor;
    int idempresa = 0;
    TParametrosComunicacao parametros;
};
// From the current row of a dataset over tbcoletor.
ColetorREP coletorDoRegistro(const Dataset &ds);
// The REP of a register row, for a window or flow about to talk to it: the
// data module's tbColetor opened on the key (an edit in it cancelled) and left
// on that row.  nullopt after telling the user why: the database error, "REP
// não encontrado no cadastro.", or, when `exigeEmpresa`, "Receba a empresa
// deste coletor, antes de continuar".
std::optional<ColetorREP> coletorDoCadastro(int idcoletor, bool exigeEmpresa);

struct ResultadoConversa
{
    enum class Situacao
    {
        NaoIniciada,
        Sucesso,            // the operation's result starts with "0"
        ModeloDesconhecido, // neither "REP" nor "REP2": retorno "28;Equipamento não identificado"
        Ocupado,            // the engine refused to start
        FalhaStatus,        // the status failed (retorno says why; empty: no answer)
        ColetorDiferente,   // another device is on the line (numeroSerie)
        FalhaOperacao,      // the operation's result is a failure
    };
    Situacao situacao = Situacao::NaoIniciada;
    QString retorno;       // the result of the step that decided (status or operation)
    QString retornoStatus; // the status result
    QString numeroSerie;   // the device's serial number from the status
    bool sucesso() const { return situacao == Situacao::Sucesso; }
};

class ConversaREP : public QObject
{
    Q_OBJECT
public:
    // Starts an operation on the engine; false when it did not start.
    using Operacao = std::function<bool(MotorREP &motor, const TParametrosComunicacao &p)>;

    explicit ConversaREP(QObject *parent = nullptr);
    ~ConversaREP() override;

    // Tests and kelvo-rep may give engines with other timings.
    void defineFabrica(FabricaMotor fabrica) { m_fabrica = std::move(fabrica); }
    // False when the status is to be skipped (the operation runs at once).
    void defineVerificaStatus(bool sim) { m_verificaStatus = sim; }

    // Status, serial-number check, operation.  False when a conversation of
    // this runner is running; otherwise `concluida` follows (never before
    // this returns).
    bool inicia(const ColetorREP &coletor, Operacao operacao);
    bool emAndamento() const { return m_etapa != Etapa::Parado; }

    const ColetorREP &coletor() const { return m_coletor; }
    const ResultadoConversa &resultado() const { return m_resultado; }
    // The engine of the last conversation (for a window mirroring its texts, or
    // the data it learned); kept until the next start or the runner's end.
    MotorREP *motor() const { return m_motor; }

Q_SIGNALS:
    void motorCriado(kelvo::MotorREP *motor);
    // The device conversation is over (link closed); emitted once, before
    // `concluida`, so an exchange window closes before the flow's messages.
    void conversaEncerrada();
    void concluida();

private:
    enum class Etapa
    {
        Parado,
        Status,
        Operacao
    };
    void aoTerminarMotor();
    void iniciaOperacao();
    void conclui(ResultadoConversa::Situacao situacao, const QString &retorno);

    FabricaMotor m_fabrica;
    bool m_verificaStatus = true;
    ColetorREP m_coletor;
    Operacao m_operacao;
    QPointer<MotorREP> m_motor;
    Etapa m_etapa = Etapa::Parado;
    ResultadoConversa m_resultado;
};

} // namespace kelvo
