#pragma once
// The device side of "Enviar/Receber Colaborador", without widgets: the
// window and kelvo-rep drive the same flow.
//
//     FluxoColaboradores fluxo(fabrica);
//     if (!fluxo.carregaColetor(codigocoletor)) return;   // message shown
//     fluxo.enviar(itens);      // or fluxo.receber()
//     ... the event loop runs ... -> concluida(); resultado() tells how it ended.
//
// Both actions run on the conversation runner (ConversaREP): the device's
// status first (a failure shows its message; a device whose REP number
// differs from the REP's code gets the warning and nothing is sent or
// received), then the operations, each employee on a conversation of its own.
//
// Enviar: one EnviaFuncionario per item in order; a failure marks only that
// item, a success updates the roster (registraEnvio).
//
// Receber: LeituraMT into a file name of this run only; the list is read and
// parsed, and only then the REP's roster is replaced in one transaction
// (AplicacaoListaREP, one employee per turn of the event loop, each announced
// by `verificando`); a missing or unreadable list leaves the roster as it
// was.  The file is deleted once read.

#include "device/common/motor.h"
#include "integration/colaboradores/roster.h"
#include "operations/conversarep.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace kelvo {

class TdmDados;

// The engine of a model ("REP", "REP2"); the runner's factory.
using FabricaMotorColaboradores = FabricaMotor;
using ColetorColaboradores = ColetorREP;

struct ItemEnvioColaborador
{
    int idcolaborador = 0;
    QString codigo;
    QString proximidade;
    QString pis;
    QString nome;
    int acao = AcaoInclusao;
};

class FluxoColaboradores : public QObject
{
    Q_OBJECT
public:
    enum class Acao
    {
        Nenhuma,
        Enviar,
        Receber
    };
    struct Resultado
    {
        Acao acao = Acao::Nenhuma;
        bool sucesso = false;  // every item sent / the list applied
        bool conectou = false; // status read and REP number matched
        QString retorno;       // RetornoComunicacao of the step that decided (status, last send, read)
        QString mensagem;      // the last message shown (empty on success)
        int enviados = 0;
        int falhas = 0;
        ResultadoListaREP lista; // Receber
        int linhasRecusadas = 0; // Receber: lines of the device list that were no employee
    };

    explicit FluxoColaboradores(FabricaMotorColaboradores fabrica, QObject *parent = nullptr);
    ~FluxoColaboradores() override;

    // Reads the REP by code; false (message shown) when it is not registered,
    // has no company ("Receba a empresa deste coletor, antes de continuar"),
    // or its model is neither "REP" nor "REP2".
    bool carregaColetor(const QString &codigocoletor);
    const ColetorColaboradores &coletor() const { return m_coletor; }

    // False when nothing started (no REP loaded, an action running, no items).
    bool enviar(const QList<ItemEnvioColaborador> &itens);
    bool receber();
    bool emAndamento() const { return m_etapa != Etapa::Parado; }
    const Resultado &resultado() const { return m_resultado; }
    MotorREP *motor() const { return m_conversa->motor(); }

    // Where the device list file of Receber is written (default: the program folder).
    void definePastaTrabalho(const QString &pasta) { m_pasta = pasta; }
    QString arquivoLista() const { return m_arquivoLista; }

Q_SIGNALS:
    void motorCriado(kelvo::MotorREP *motor);
    // The whole action's device part is over (before `concluida`), so an
    // exchange window closes before the flow's messages.
    void conversaEncerrada();
    void itemIniciado(int indice, int total); // Enviar: before each send
    void itemConcluido(int indice, bool ok, const QString &retorno);
    void verificando(int linha, int total); // Receber: applying the list
    void concluida();

private:
    enum class Etapa
    {
        Parado,
        Envio,
        Leitura,
        Aplicacao // the list into the roster, one employee per step
    };

    bool inicia(Acao acao);
    void aoConcluirConversa();
    bool falhouAntesDaOperacao();
    void enviaProximo();
    void aposEnvio();
    void aposLeitura();
    void aplicaPasso();
    void falhaAplicacao(const QString &erro);
    void falha(const QString &mensagem, bool comoAviso = false);
    void conclui(bool sucesso);

    ConversaREP *m_conversa;
    ColetorColaboradores m_coletor;
    QString m_pasta;
    QString m_arquivoLista;
    QList<ItemEnvioColaborador> m_itens;
    int m_indice = -1;
    Etapa m_etapa = Etapa::Parado;
    Resultado m_resultado;
    std::unique_ptr<AplicacaoListaREP> m_aplicacao;
    QStringList m_recusadas;
};

} // namespace kelvo
