/*
 * Runs the employee send and receive actions against one REP as a state machine driven by
 * ConversaREP's concluida signal. carregaColetor must succeed before enviar or receber will start
 * anything. aoConcluirConversa dispatches on m_etapa: to aposEnvio, which starts the next item's
 * conversation, or to aposLeitura, which reads the device list and hands it to AplicacaoListaREP.
 * That object is then stepped by zero-delay timers in aplicaPasso. Every path ends in conclui,
 * which resets the stage, removes the list file and emits the closing signals, while m_resultado
 * collects counts, the last return and the message shown.
 */
#include "integration/colaboradores/fluxocolaboradores.h"

#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "device/common/retorno.h"

#include <QFile>
#include <QTimer>

namespace kelvo {

namespace {
const QString kOcupado = QStringLiteral("O equipamento está ocupado com outra comunicação.");
} // namespace

// When the factory is empty, the runner keeps whatever engine factory it already has. The work
// folder starts as the program folder.
FluxoColaboradores::FluxoColaboradores(FabricaMotorColaboradores fabrica, QObject *parent)
    : QObject(parent), m_conversa(new ConversaREP(this)), m_pasta(PastaPrograma())
{
    if (fabrica)
        m_conversa->defineFabrica(std::move(fabrica));
    connect(m_conversa, &ConversaREP::motorCriado, this, &FluxoColaboradores::motorCriado);
    connect(m_conversa, &ConversaREP::concluida, this, &FluxoColaboradores::aoConcluirConversa);
}

FluxoColaboradores::~FluxoColaboradores()
{
    // Only a list file left by an action still in progress remains here, because conclui clears
    // the name when it removes the file.
    if (!m_arquivoLista.isEmpty())
        QFile::remove(m_arquivoLista);
}

bool FluxoColaboradores::carregaColetor(const QString &codigocoletor)
{
    Dataset ds(QStringLiteral("qyColetorColaboradores"));
    ds.defineSql(QStringLiteral("select * from tbcoletor where codigocoletor = :pcodigocoletor"));
    // The code is trimmed both in the query parameter and in the "not registered" message.
    if (!ds.abre({{QStringLiteral("pcodigocoletor"), codigocoletor.trimmed()}})) {
        erro(ds.erro());
        return false;
    }
    if (ds.vazio()) {
        informa(QStringLiteral("REP não cadastrado: ") + codigocoletor.trimmed());
        return false;
    }
    const ColetorREP c = coletorDoRegistro(ds);
    if (c.idempresa == 0) {
        informa(QStringLiteral("Receba a empresa deste coletor, antes de continuar"));
        return false;
    }
    if (geracaoDoModelo(c.modelocoletor) == 0) {
        informa(QStringLiteral("A comunicação com REP do modelo \"") + c.modelocoletor.trimmed() +
                QStringLiteral("\" não está disponível nesta versão."));
        return false;
    }
    // m_coletor is replaced only after every check passes, so a failed load keeps the REP loaded
    // before.
    m_coletor = c;
    return true;
}

bool FluxoColaboradores::enviar(const QList<ItemEnvioColaborador> &itens)
{
    // Items are stored only when no action is running, so a call made mid-run cannot overwrite the
    // list being sent.
    if (itens.isEmpty() || m_etapa != Etapa::Parado)
        return false;
    m_itens = itens;
    return inicia(Acao::Enviar);
}

bool FluxoColaboradores::receber()
{
    return inicia(Acao::Receber);
}

bool FluxoColaboradores::inicia(Acao acao)
{
    // An idcoletor of 0 means carregaColetor never succeeded.
    if (m_etapa != Etapa::Parado || m_coletor.idcoletor == 0 || m_conversa->emAndamento())
        return false;
    m_resultado = Resultado();
    m_resultado.acao = acao;
    // The index starts at -1 so that the first increment in enviaProximo selects item 0.
    m_indice = -1;
    // The status and the REP-number check come first, once per action.
    m_conversa->defineVerificaStatus(true);
    if (acao == Acao::Enviar) {
        m_etapa = Etapa::Envio;
        enviaProximo();
        return true;
    }
    // An empty name means no list file could be reserved in m_pasta.
    m_arquivoLista = reservaArquivoListaREP(m_pasta);
    m_etapa = Etapa::Leitura;
    if (m_arquivoLista.isEmpty()) {
        // Nothing can be read into a list that cannot be written: the action
        // ends with the message, as any failure of the run does.
        const QString mensagem =
            QStringLiteral("Não foi possível criar o arquivo da lista de colaboradores do REP na pasta \"") +
            m_pasta + QStringLiteral("\".");
        // The failure is posted to the event loop, so receber still returns true and the caller
        // gets concluida later, as it would for any other failure. The stage is already Leitura in
        // the meantime.
        QTimer::singleShot(0, this, [this, mensagem] { falha(mensagem); });
        return true;
    }
    // The name is copied into the lambda because m_arquivoLista is cleared when the action ends.
    const QString arquivo = m_arquivoLista;
    return m_conversa->inicia(m_coletor, [arquivo](MotorREP &m, const TParametrosComunicacao &p) {
        return m.LeituraMT(p, arquivo);
    });
}

void FluxoColaboradores::aoConcluirConversa()
{
    // Completions that arrive in the Parado or Aplicacao stages are ignored.
    if (m_etapa == Etapa::Envio)
        aposEnvio();
    else if (m_etapa == Etapa::Leitura)
        aposLeitura();
}

// The status step decided: the status failed, another device is on the line,
// or the engine would not start.  True when it did (message shown, flow over).
bool FluxoColaboradores::falhouAntesDaOperacao()
{
    const ResultadoConversa &r = m_conversa->resultado();
    m_resultado.retorno = r.retorno;
    switch (r.situacao) {
    case ResultadoConversa::Situacao::FalhaStatus:
        falha(MensagemRetorno(r.retorno));
        return true;
    case ResultadoConversa::Situacao::ColetorDiferente:
        // The true argument makes the mismatch a warning (avisa) instead of information.
        falha(mensagemColetorDiferente(r.numeroSerie, true), true);
        return true;
    case ResultadoConversa::Situacao::Ocupado:
    // These three situations all end with the busy-device message.
    case ResultadoConversa::Situacao::ModeloDesconhecido:
    case ResultadoConversa::Situacao::NaoIniciada:
        falha(kOcupado);
        return true;
    default:
        // Any other situation means the operation itself ran, so the device was reached and its
        // REP number matched.
        m_resultado.conectou = true;
        return false;
    }
}

void FluxoColaboradores::enviaProximo()
{
    ++m_indice;
    // All items are done, and the action succeeds only if no item failed. An empty list never gets
    // here because enviar refuses it.
    if (m_indice >= m_itens.size()) {
        conclui(m_resultado.falhas == 0);
        return;
    }
    // The item is copied because the lambda runs after this call returns.
    const ItemEnvioColaborador c = m_itens.at(m_indice);
    Q_EMIT itemIniciado(m_indice, m_itens.size());
    // The device's badge number is the proximity card number.
    const bool iniciou = m_conversa->inicia(m_coletor, [c](MotorREP &m, const TParametrosComunicacao &p) {
        return m.EnviaFuncionario(p, c.codigo, c.proximidade, c.pis, c.nome, c.acao);
    });
    if (!iniciou)
        falha(kOcupado);
}

void FluxoColaboradores::aposEnvio()
{
    // Only item 0's conversation included the status step, so only its result can be a
    // pre-operation failure.
    if (m_indice == 0 && falhouAntesDaOperacao())
        return;
    // The status was read once: the next employees go straight to the device.
    m_conversa->defineVerificaStatus(false);
    const ResultadoConversa &r = m_conversa->resultado();
    m_resultado.retorno = r.retorno;
    const ItemEnvioColaborador &c = m_itens.at(m_indice);
    const bool ok = retornoSucesso(r.retorno);
    if (ok) {
        ++m_resultado.enviados;
        // A database failure was shown; the device holds the employee all the same.
        registraEnvio(dmDados(), c.pis, m_coletor.codigocoletor, c.acao);
    } else {
        ++m_resultado.falhas;
    }
    Q_EMIT itemConcluido(m_indice, ok, r.retorno);
    // Each completed send starts the next one, so the items go out strictly in order, one
    // conversation at a time.
    enviaProximo();
}

void FluxoColaboradores::aposLeitura()
{
    // A read is always the action's first conversation, so the status outcome is checked every
    // time.
    if (falhouAntesDaOperacao())
        return;
    const QString r = m_conversa->resultado().retorno;
    m_resultado.retorno = r;
    if (!retornoSucesso(r)) {
        falha(MensagemRetorno(r));
        return;
    }
    // The device part is over: the exchange window closes before the roster work.
    Q_EMIT conversaEncerrada();
    QFile f(m_arquivoLista);
    if (!f.open(QIODevice::ReadOnly)) {
        falha(QStringLiteral("A lista de colaboradores do REP não pôde ser lida (") + f.errorString() +
              QStringLiteral("); os colaboradores deste REP não foram alterados."));
        return;
    }
    const ListaREP lista = interpretaListaREP(f.readAll());
    f.close();
    // The file is removed as soon as it is parsed, before the roster is touched.
    QFile::remove(m_arquivoLista);
    m_arquivoLista.clear();
    m_resultado.linhasRecusadas = lista.recusadas.size();
    m_recusadas = lista.recusadas;
    // The roster work goes one employee per turn of the event loop, so the
    // window repaints its count; the transaction stays open until the last.
    m_aplicacao =
        std::make_unique<AplicacaoListaREP>(dmDados(), lista, m_coletor.codigocoletor, m_coletor.idempresa);
    m_etapa = Etapa::Aplicacao;
    QString e;
    if (!m_aplicacao->inicia(&e)) {
        // If the application cannot start, the flow ends through falhaAplicacao instead of
        // scheduling any step.
        falhaAplicacao(e);
        return;
    }
    QTimer::singleShot(0, this, &FluxoColaboradores::aplicaPasso);
}

void FluxoColaboradores::aplicaPasso()
{
    // A step still queued after the flow ended or failed returns without doing anything.
    if (m_etapa != Etapa::Aplicacao || !m_aplicacao)
        return;
    AplicacaoListaREP &a = *m_aplicacao;
    // With 0 done out of 3, this announces verificando(1, 3). Nothing is announced on the final
    // call, which only finishes.
    if (a.feitas() < a.total())
        Q_EMIT verificando(a.feitas() + 1, a.total());
    QString e;
    if (!a.aplicaProxima(&e)) {
        falhaAplicacao(e);
        return;
    }
    if (!a.concluida()) {
        QTimer::singleShot(0, this, &FluxoColaboradores::aplicaPasso);
        return;
    }
    m_resultado.lista = a.resultado();
    m_aplicacao.reset();
    if (!m_recusadas.isEmpty()) {
        // The count covers every refused line, but at most the first 10 reasons are listed, joined
        // with '\r'.
        m_resultado.mensagem = QString::number(m_recusadas.size()) +
                               QStringLiteral(" linha(s) da lista do REP não eram colaboradores e foram "
                                              "ignoradas:\r") +
                               m_recusadas.mid(0, 10).join(QLatin1Char('\r'));
        avisa(m_resultado.mensagem);
    }
    // Refused list lines still count as success, because they only produce the warning above.
    conclui(true);
}

void FluxoColaboradores::falhaAplicacao(const QString &e)
{
    // The application object is released before the messages, so a queued aplicaPasso finds it
    // gone.
    m_aplicacao.reset();
    falha(QStringLiteral("Os colaboradores do REP não foram gravados; nada foi alterado.\rMensagem: ") + e);
}

void FluxoColaboradores::falha(const QString &mensagem, bool comoAviso)
{
    m_resultado.mensagem = mensagem;
    // The exchange window closes before the message.
    Q_EMIT conversaEncerrada();
    if (comoAviso)
        avisa(mensagem);
    else
        informa(mensagem);
    conclui(false);
}

void FluxoColaboradores::conclui(bool sucesso)
{
    m_resultado.sucesso = sucesso;
    // The stage returns to Parado before the signals, so a concluida handler can start a new
    // action.
    m_etapa = Etapa::Parado;
    if (!m_arquivoLista.isEmpty()) {
        QFile::remove(m_arquivoLista);
        m_arquivoLista.clear();
    }
    Q_EMIT conversaEncerrada();
    Q_EMIT concluida();
}

} // namespace kelvo
