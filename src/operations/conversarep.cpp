/*
 * Reads a tbcoletor row into what a device flow needs and runs one conversation with a REP's
 * engine. The model's generation picks both the engine (`criaMotorPorModelo`) and the link
 * parameters (`parametrosDoColetor`). `ConversaREP::inicia` creates the engine through the
 * factory, then goes through the Status and Operacao stages. Each stage ends when the engine's
 * `terminou` arrives, queued, in `aoTerminarMotor`. `conclui` stops the runner, stores the result,
 * copies it to RetornoComunicacao and emits `conversaEncerrada` and then `concluida`. Failures
 * found inside `inicia` are sent through a zero timer, so `concluida` never comes before `inicia`
 * returns.
 */
#include "operations/conversarep.h"

#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "device/common/retorno.h"
#include "device/gen1/motorv1.h"
#include "device/gen2/motorrep2.h"

#include <QTimer>

namespace kelvo {

MotorREP *criaMotorPorModelo(const QString &modelo, QObject *parent)
{
    // A generation other than 1 or 2 yields nullptr, which `inicia` reports as ModeloDesconhecido.
    switch (geracaoDoModelo(modelo)) {
    case 1:
        return new MotorV1(parent);
    case 2:
        return new MotorREP2(parent);
    default:
        return nullptr;
    }
}

TParametrosComunicacao parametrosDoColetor(const QString &modelo, const LinhaColetor &linha)
{
    // The second generation uses only the row's serial port number; the row's link type, IP and IP
    // port are ignored.
    if (geracaoDoModelo(modelo) == 2)
        return parametrosSerial(linha.portaserial.toInt());
    return preencheParametros(linha);
}

ColetorREP coletorDoRegistro(const Dataset &ds)
{
    ColetorREP c;
    c.idcoletor = ds.inteiro(QStringLiteral("idcoletor"));
    c.codigocoletor = ds.texto(QStringLiteral("codigocoletor")).trimmed();
    c.descricao = ds.texto(QStringLiteral("descricao")).trimmed();
    c.modelocoletor = ds.texto(QStringLiteral("modelocoletor")).trimmed();
    c.idempresa = ds.inteiro(QStringLiteral("idempresa"));
    LinhaColetor linha;
    linha.tipocomunicacao = ds.texto(QStringLiteral("tipocomunicacao"));
    linha.ip = ds.texto(QStringLiteral("ip"));
    linha.portaip = ds.valor(QStringLiteral("portaip"));
    linha.portaserial = ds.valor(QStringLiteral("portaserial"));
    c.parametros = parametrosDoColetor(c.modelocoletor, linha);
    return c;
}

std::optional<ColetorREP> coletorDoCadastro(int idcoletor, bool exigeEmpresa)
{
    // The data module's shared dataset is used, so a pending edit is cancelled before it is
    // reopened on the key, and it stays on that row afterwards.
    Dataset &ds = *dmDados().tbColetor;
    if (ds.editando())
        ds.cancela();
    if (!ds.abre({{QStringLiteral("pidcoletor"), idcoletor}})) {
        erro(ds.erro());
        return std::nullopt;
    }
    if (ds.vazio()) {
        informa(QStringLiteral("REP não encontrado no cadastro."));
        return std::nullopt;
    }
    const ColetorREP c = coletorDoRegistro(ds);
    // The company check is applied only when the caller asks for it; without it a row with
    // idempresa 0 is returned.
    if (exigeEmpresa && c.idempresa == 0) {
        informa(QStringLiteral("Receba a empresa deste coletor, antes de continuar"));
        return std::nullopt;
    }
    return c;
}

// ---------------------------------------------------------------- ConversaREP

ConversaREP::ConversaREP(QObject *parent) : QObject(parent), m_fabrica(criaMotorPorModelo) {}

ConversaREP::~ConversaREP()
{
    // The engine is created with this runner as its parent; the QPointer is null when the engine
    // is already gone.
    if (m_motor)
        delete m_motor.data();
}

bool ConversaREP::inicia(const ColetorREP &coletor, Operacao operacao)
{
    // A runner holds only one conversation at a time.
    if (m_etapa != Etapa::Parado)
        return false;
    // The previous engine stays alive after a conversation so that `motor()` can still be read. It
    // is disconnected so a late `terminou` cannot reach the new conversation, and deleted later
    // because it may still be inside its own handler.
    if (m_motor) {
        m_motor->disconnect(this);
        m_motor->deleteLater();
        m_motor = nullptr;
    }
    m_coletor = coletor;
    m_operacao = std::move(operacao);
    m_resultado = ResultadoConversa();
    RetornoComunicacao.clear();
    m_motor = m_fabrica ? m_fabrica(coletor.modelocoletor, this) : nullptr;
    // Unknown model: the stage is set to Status rather than Parado so that `conclui` accepts the
    // queued end and `emAndamento` is true until then.
    if (!m_motor) {
        m_etapa = Etapa::Status;
        QTimer::singleShot(0, this, [this] {
            conclui(ResultadoConversa::Situacao::ModeloDesconhecido,
                    retornoDoCodigo(RetEquipamentoNaoIdentificado));
        });
        return true;
    }
    // Queued: the flow handles the end after the engine's own handlers.
    connect(m_motor, &MotorREP::terminou, this, &ConversaREP::aoTerminarMotor, Qt::QueuedConnection);
    Q_EMIT motorCriado(m_motor);
    // With `defineVerificaStatus(false)`, both the status request and the serial-number check are
    // skipped.
    if (!m_verificaStatus) {
        iniciaOperacao();
        return true;
    }
    m_etapa = Etapa::Status;
    // A false return means the engine refused to start: the result is Ocupado with an empty
    // retorno, delivered through the queue.
    if (!m_motor->Status(m_coletor.parametros))
        QTimer::singleShot(0, this, [this] { conclui(ResultadoConversa::Situacao::Ocupado, QString()); });
    return true;
}

void ConversaREP::iniciaOperacao()
{
    m_etapa = Etapa::Operacao;
    // A missing operation, or one that refuses to start, also ends as Ocupado.
    if (!m_operacao || !m_operacao(*m_motor, m_coletor.parametros))
        QTimer::singleShot(0, this, [this] { conclui(ResultadoConversa::Situacao::Ocupado, QString()); });
}

void ConversaREP::aoTerminarMotor()
{
    if (!m_motor)
        return;
    const QString r = m_motor->retorno();
    // A failed status, or a serial number that differs from codigocoletor once both are trimmed,
    // ends the conversation. Otherwise RetornoComunicacao is cleared so that only the operation's
    // result is left in it.
    if (m_etapa == Etapa::Status) {
        m_resultado.retornoStatus = r;
        if (!retornoSucesso(r)) {
            conclui(ResultadoConversa::Situacao::FalhaStatus, r);
            return;
        }
        m_resultado.numeroSerie = numeroSerieDoStatus(r);
        if (m_resultado.numeroSerie.trimmed() != m_coletor.codigocoletor.trimmed()) {
            conclui(ResultadoConversa::Situacao::ColetorDiferente, r);
            return;
        }
        RetornoComunicacao.clear();
        iniciaOperacao();
        return;
    }
    // A `terminou` that arrives while the runner is Parado falls through and is ignored.
    if (m_etapa == Etapa::Operacao)
        conclui(retornoSucesso(r) ? ResultadoConversa::Situacao::Sucesso
                                  : ResultadoConversa::Situacao::FalhaOperacao,
                r);
}

void ConversaREP::conclui(ResultadoConversa::Situacao situacao, const QString &retorno)
{
    // This guard makes the two signals fire only once per conversation.
    if (m_etapa == Etapa::Parado)
        return;
    m_etapa = Etapa::Parado;
    m_resultado.situacao = situacao;
    m_resultado.retorno = retorno;
    RetornoComunicacao = retorno;
    Q_EMIT conversaEncerrada();
    Q_EMIT concluida();
}

} // namespace kelvo
