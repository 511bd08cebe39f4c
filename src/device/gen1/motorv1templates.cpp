// The five fingerprint-template operations of the first-generation engine as
// steps of its state machine: list (a stream read until LF), count, erase,
// send (the go-ahead byte, then the template data without a wake-up) and
// receive (blocks of 384 plus 2, judged whole after a quiet interval).

#include "device/common/retorno.h"
#include "device/gen1/motorv1.h"

namespace kelvo {

using namespace v1;

// Shared start for the five template operations. It returns false only when busy. It logs the
// marker, shortens the finishing interval and checks the registration for every operation except
// the list. It stores the registration for montaPedidoTemplate, then opens the link and sends the
// request. A rejected registration still returns true, and its result is reported through
// defineRetorno.
bool MotorV1::iniciaTemplate(const TParametrosComunicacao &p, int comando, const QString &marcador,
                             const QString &matricula)
{
    if (ocupado())
        return false;
    inicia();
    m_rastro.log(marcador);
    // Stays short for the rest of this engine's life.
    m_intervaloFinaliza = m_tempos.tmFinalizaCurto;
    if (comando != CMD_LISTATEMPLATES) {
        const QString recusa = verificaMatriculaTemplate(matricula);
        if (!recusa.isEmpty()) {
            defineRetorno(recusa);
            finalizaComunicacao();
            return true;
        }
    }
    m_matriculaTemplate = matricula;
    abreLinkEAnuncia(p, comando, true);
    return true;
}

// Busy is checked before the reader and list are cleared, so that a list already being received is
// not wiped. iniciaTemplate checks busy again.
bool MotorV1::ListaTemplates(const TParametrosComunicacao &p)
{
    if (ocupado())
        return false;
    m_leitorLista.limpa();
    m_listaTemplates.clear();
    return iniciaTemplate(p, CMD_LISTATEMPLATES, QStringLiteral("ComandoREP 27"), QString());
}

bool MotorV1::RecebeNumTemplates(const TParametrosComunicacao &p, const QString &matricula)
{
    if (ocupado())
        return false;
    // Zeroed only after the busy check, so that a count a running command is still reading is not
    // touched.
    m_numeroTemplates = 0;
    return iniciaTemplate(p, CMD_RECEBENUMTEMPLATES, QStringLiteral("ComandoREP 28"), matricula);
}

// Has no state of its own to reset, so the busy check is left to iniciaTemplate.
bool MotorV1::ApagaTemplates(const TParametrosComunicacao &p, const QString &matricula)
{
    return iniciaTemplate(p, CMD_APAGATEMPLATES, QStringLiteral("ComandoREP 26"), matricula);
}

bool MotorV1::EnviaBiometria(const TParametrosComunicacao &p, const QString &matricula, int dedo,
                             const QString &digital)
{
    // The finger number is not part of the send request.
    Q_UNUSED(dedo)
    if (ocupado())
        return false;
    QString erro;
    // The && means the template is converted only for a valid registration. An invalid
    // registration skips this branch, and iniciaTemplate reports the registration error instead. A
    // valid conversion leaves the bytes in m_dadosTemplate for the send step.
    if (verificaMatriculaTemplate(matricula).isEmpty() && !dadosTemplate(digital, &m_dadosTemplate, &erro)) {
        // Nothing that did not come whole from a device goes to one.
        inicia();
        m_rastro.log(QStringLiteral("ComandoREP 25"));
        m_intervaloFinaliza = m_tempos.tmFinalizaCurto;
        defineRetorno(montaRetorno(RetDigitalInvalida, erro));
        finalizaComunicacao();
        return true;
    }
    return iniciaTemplate(p, CMD_INICIAENVIABIO, QStringLiteral("ComandoREP 25"), matricula);
}

bool MotorV1::RecebeBiometria(const TParametrosComunicacao &p, const QString &matricula)
{
    if (ocupado())
        return false;
    m_templatesRecebidos.clear();
    return iniciaTemplate(p, CMD_RECEBEBIO, QStringLiteral("ComandoREP 29"), matricula);
}

// Builds the request bytes from the stored registration. CMD_ENVIABIO is not listed because
// avaliaTemplates sends the template data itself. Any command not listed gives an empty array.
QByteArray MotorV1::montaPedidoTemplate(int comando) const
{
    switch (comando) {
    case CMD_LISTATEMPLATES:
        return pedidoListaTemplates();
    case CMD_RECEBENUMTEMPLATES:
        return pedidoNumTemplates(m_matriculaTemplate);
    case CMD_APAGATEMPLATES:
        return pedidoApagaTemplates(m_matriculaTemplate);
    case CMD_INICIAENVIABIO:
        return pedidoIniciaEnvioBiometria(m_matriculaTemplate);
    case CMD_RECEBEBIO:
        return pedidoRecebeBiometria(m_matriculaTemplate);
    default:
        return QByteArray();
    }
}

// Called for each byte of the list. It returns false while the list goes on and true once a result
// is set and communication is ending. Only Fim copies the reader's entries into m_listaTemplates.
bool MotorV1::consomeListaTemplates(char byte)
{
    const QString passo = QStringLiteral("|||| [") + nomeComando(m_comando) + QStringLiteral("]  ");
    switch (m_leitorLista.consome(byte)) {
    case LeitorListaTemplates::Passo::Continua:
        return false;
    case LeitorListaTemplates::Passo::Entrada:
        m_rastro.protocolo(passo + QStringLiteral("recebendo lista de templates"));
        m_rastro.protocolo(QStringLiteral("      (") + m_leitorLista.ultimoTexto() + QLatin1Char(')'));
        return false;
    case LeitorListaTemplates::Passo::Fim:
        m_rastro.protocolo(passo + QStringLiteral("digitais recebidas com sucesso: "));
        m_rastro.protocolo(QStringLiteral("      (") + m_leitorLista.ultimoTexto() + QLatin1Char(')'));
        m_listaTemplates = m_leitorLista.entradas();
        defineRetorno(QStringLiteral("0;Digitais recebidas com sucesso"));
        break;
    case LeitorListaTemplates::Passo::Excesso:
        // Bytes with no LF far past what any device holds: nothing is kept.
        m_rastro.protocolo(passo + QStringLiteral("lista de templates longa demais"));
        m_leitorLista.limpa();
        defineRetorno(montaRetorno(
            RetRespostaTemplates,
            QStringLiteral("A lista de digitais do equipamento não terminou - nada foi recebido")));
        break;
    }
    // Both ways out, the end of the list and the overflow, stop the timeout before finishing, so
    // it cannot fire on a finished command.
    m_tmTimeout.stop();
    finalizaComunicacao();
    return true;
}

// Judges the reply built up so far against m_contagem. It returns true when the current command is
// one of the template commands and false for any other, which leaves that command to the caller.
// Count replies are judged at TamanhoRespostaNumTemplates bytes, erase and send replies at exactly
// 3 bytes, and the send go-ahead at 1 byte.
bool MotorV1::avaliaTemplates()
{
    const QString tratamento =
        QStringLiteral("|||| TRATARESPOSTA [") + nomeComando(m_comando) + QStringLiteral("] ");
    switch (m_comando) {
    case CMD_RECEBENUMTEMPLATES:
        if (m_contagem >= TamanhoRespostaNumTemplates) {
            int n = 0;
            QString digitos;
            const bool ok = interpretaNumTemplates(m_resposta, &n, &digitos);
            m_rastro.protocolo(tratamento + QStringLiteral(" Número de templates: ") + digitos);
            if (ok)
                m_numeroTemplates = n;
            // An unreadable count still ends the command, with error 27, and m_numeroTemplates
            // keeps its earlier value.
            defineRetorno(retornoNumTemplates(ok, n));
            finalizaComunicacao();
        }
        return true;
    case CMD_APAGATEMPLATES:
        if (m_contagem == 3) {
            m_rastro.protocolo(tratamento + QStringLiteral(" Resposta: ") + QString::fromLatin1(m_resposta));
            const QString r = respostaApagaTemplates(m_resposta);
            // A three-byte reply that is not recognised sets no result and does not finish, so the
            // engine keeps waiting.
            if (!r.isEmpty()) {
                defineRetorno(r);
                finalizaComunicacao();
            }
        }
        return true;
    case CMD_INICIAENVIABIO:
        if (m_contagem == 1) {
            // The go-ahead (any byte): the template data goes at once, without a wake-up.
            m_comando = CMD_ENVIABIO;
            m_rastro.log(QStringLiteral("ComandoREP 21"));
            // The buffer and the count are cleared so that the three-byte reply to the data is
            // counted from zero.
            m_resposta.clear();
            m_contagem = 0;
            enviaPedido(m_dadosTemplate);
        }
        return true;
    case CMD_ENVIABIO:
        if (m_contagem == 3) {
            m_rastro.protocolo(tratamento + QString::fromLatin1(m_resposta));
            const QString r = respostaEnviaBiometria(m_resposta);
            if (!r.isEmpty()) {
                defineRetorno(r);
                finalizaComunicacao();
            }
        }
        return true;
    case CMD_RECEBEBIO:
        m_rastro.log(QStringLiteral("LOOP RECEBEBIO"));
        // Each new byte stops the quiet timer, which is restarted only when the count is whole
        // blocks plus 2. The reply is therefore judged only after a quiet interval at a complete
        // length. For example, if TamanhoTemplate is 384, the timer restarts at 386 and 770 bytes
        // but not at 387.
        m_tmQuietoBiometria.stop();
        if (m_contagem > MaxRespostaBiometria) {
            // Longer than ten templates: no device sends it; nothing is kept.
            m_rastro.protocolo(tratamento + QStringLiteral(" Resposta longa demais: ") +
                               QString::number(m_contagem) + QStringLiteral(" bytes"));
            defineRetorno(montaRetorno(
                RetRespostaTemplates,
                QStringLiteral("O equipamento enviou mais que dez digitais - nada foi gravado")));
            finalizaComunicacao();
        } else if (respostaBiometriaCompleta(m_contagem)) {
            m_tmQuietoBiometria.start(m_tempos.quietoBiometria);
        }
        return true;
    default:
        return false;
    }
}

// Runs when the quiet timer fires. It checks the command, the phase and the length again, since
// the state may have changed between the start of the timer and its firing.
void MotorV1::aoQuietoBiometria()
{
    if (m_comando != CMD_RECEBEBIO || m_fase != Fase::AguardaResposta ||
        !respostaBiometriaCompleta(m_contagem))
        return;
    terminaBiometria();
}

// Splits the reply into one uppercase hex string per template block, logs each one and reports
// success.
void MotorV1::terminaBiometria()
{
    m_rastro.log(QStringLiteral("ENTREI NO LOOP RECEBEBIO COM ") + QString::number(m_contagem) +
                 QStringLiteral(" BYTES"));
    m_rastro.protocolo(QStringLiteral("|||| TRATARESPOSTA [") + nomeComando(m_comando) +
                       QStringLiteral("]  Iniciando verificação de templates. Bytes recebidos: ") +
                       QString::number(m_contagem));
    m_templatesRecebidos = templatesDaResposta(m_resposta);
    for (int i = 0; i < m_templatesRecebidos.size(); ++i)
        m_rastro.protocolo(QStringLiteral("         Template ") + QString::number(i + 1) +
                           QStringLiteral(":  ") + m_templatesRecebidos.at(i));
    defineRetorno(QStringLiteral("0;Biometria recebida com sucesso!"));
    finalizaComunicacao();
}

} // namespace kelvo
