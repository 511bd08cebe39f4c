/*
 * Runs one conversation at a time with a first-generation REP over TCP or a serial line, as a
 * state machine driven by single-shot timers and link signals. Each public operation refuses while
 * busy, stores its inputs in members and calls abreLinkEAnuncia. Once the link is open, anuncia
 * waits a pause, enviaDespertar writes the wake-up byte, and avalia, on the single ready byte,
 * builds the saved command's request with montaPedido and writes it after a second pause. recebe
 * feeds each byte either to a stream consumer or to the reply buffer, and avalia then judges the
 * reply by its byte count. Every ending passes through iniciaFinaliza, then tickFinaliza, which
 * aborts the socket, then fecha, which closes the serial port and emits terminou. The phase in
 * m_fase decides which timer or link event acts, because m_pausa and m_tmLimite serve several
 * stages.
 */
#include "device/gen1/motorv1.h"

#include "data/cp1252.h"
#include "data/sistema.h"
#include "device/common/paginas.h"
#include "device/common/portasserial.h"
#include "device/common/retorno.h"

#include <QSaveFile>
#include <QSerialPort>
#include <QTcpSocket>

namespace kelvo {

using namespace v1;

// Delegates with the default timings of TemporizacaoV1.
MotorV1::MotorV1(QObject *parent) : MotorV1(TemporizacaoV1(), parent) {}

MotorV1::MotorV1(const TemporizacaoV1 &tempos, QObject *parent) : MotorREP(parent), m_tempos(tempos)
{
    // Later calls take the closing delay from this member, not from m_tempos, so EnviaFuncionario
    // can shorten it.
    m_intervaloFinaliza = m_tempos.tmFinaliza;
    // This timer repeats, unlike the single-shot ones below: it keeps firing every tmTimeout until
    // stopped, and tickTimeout counts the silent ticks.
    m_tmTimeout.setInterval(m_tempos.tmTimeout);
    m_tmFinaliza.setSingleShot(true);
    m_pausa.setSingleShot(true);
    m_esperaLink.setSingleShot(true);
    m_tmLimite.setSingleShot(true);
    connect(&m_tmLimite, &QTimer::timeout, this, &MotorV1::aoLimiteResposta);
    connect(&m_tmTimeout, &QTimer::timeout, this, &MotorV1::tickTimeout);
    connect(&m_tmFinaliza, &QTimer::timeout, this, &MotorV1::tickFinaliza);
    connect(&m_pausa, &QTimer::timeout, this, &MotorV1::aoPausa);
    connect(&m_esperaLink, &QTimer::timeout, this, &MotorV1::aoEsperaLink);
    m_tmQuietoBiometria.setSingleShot(true);
    connect(&m_tmQuietoBiometria, &QTimer::timeout, this, &MotorV1::aoQuietoBiometria);

    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &MotorV1::aoConectar);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &MotorV1::aoErroSocket);
    // TCP reads pass serial=false, so no leftover bytes are ever carried between TCP reads.
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { recebe(m_socket->readAll(), false); });

    m_serial = new QSerialPort(this);
    // The line's speed at creation; a speed index outside 0..3 keeps the current one.
    m_serial->setBaudRate(VelocidadeInicialSerial);
    connect(m_serial, &QSerialPort::errorOccurred, this, &MotorV1::aoErroSerial);
    connect(m_serial, &QSerialPort::readyRead, this, [this] { recebe(m_serial->readAll(), true); });
}

MotorV1::~MotorV1()
{
    // Teardown only drops the link: no ending sequence runs and terminou is not emitted.
    m_socket->abort();
    if (m_serial->isOpen())
        m_serial->close();
}

// --- Operations ------------------------------------------------------------

void MotorV1::inicia()
{
    // Leaving Ocioso makes ocupado() true until fecha, and the previous outcome is cleared.
    m_fase = Fase::Abrindo;
    defineRetorno(QString());
}

// Only this entry point resets the status repeat count, so repeats started through repete draw on
// the same budget of maxRepeticoesStatus.
bool MotorV1::Status(const TParametrosComunicacao &p)
{
    if (ocupado())
        return false;
    m_repeticoesStatus = 0;
    iniciaStatus(p);
    return true;
}

void MotorV1::iniciaStatus(const TParametrosComunicacao &p)
{
    // A repeat arrives with the phase still mid-conversation, so only the result is cleared and
    // the phase changes in abreLinkEAnuncia.
    if (m_fase == Fase::Ocioso)
        inicia();
    else
        defineRetorno(QString());
    m_rastro.log(QStringLiteral("ComandoREP 09"));
    // marca=true makes linkAberto set m_comandoRepeticao to CMD_STATUS, which is what lets
    // timeouts and the reply bound repeat the status.
    abreLinkEAnuncia(p, CMD_STATUS, true);
}

bool MotorV1::AcertaDataHora(const TParametrosComunicacao &p, const QString &dia, const QString &mes,
                             const QString &ano, const QString &hora, const QString &minuto,
                             const QString &segundo)
{
    if (ocupado())
        return false;
    inicia();
    m_rastro.log(QStringLiteral("ComandoREP 08"));
    QDateTime dh;
    // An invalid date ends the conversation without opening the link; true still means the
    // operation was accepted, and its outcome is the return text once terminou is emitted.
    if (!converteDataHora(dia, mes, ano, hora, minuto, segundo, &dh)) {
        defineRetorno(retornoDoCodigo(RetDataHora));
        finalizaComunicacao();
        return true;
    }
    m_dataHora = dh;
    abreLinkEAnuncia(p, CMD_ACERTADH, true);
    return true;
}

bool MotorV1::EnviaFuncionario(const TParametrosComunicacao &p, const QString &codigo,
                               const QString &matricula, const QString &pis, const QString &nome, int acao)
{
    if (ocupado())
        return false;
    inicia();
    m_rastro.log(QStringLiteral("ComandoREP 07"));
    // Stays short for the rest of this engine's life.
    m_intervaloFinaliza = m_tempos.tmFinalizaCurto;
    // An empty text means the data were accepted; otherwise the text is the result and the link is
    // never opened.
    const QString recusa = verificaFuncionario(codigo, matricula, pis, acao);
    if (!recusa.isEmpty()) {
        defineRetorno(recusa);
        finalizaComunicacao();
        return true;
    }
    m_codigo = codigo;
    m_matricula = matricula;
    m_pis = pis;
    m_nome = nome;
    m_acao = acao;
    abreLinkEAnuncia(p, CMD_ENVIAFUNC, true);
    return true;
}

bool MotorV1::LeituraMT(const TParametrosComunicacao &p, const QString &arquivo)
{
    if (ocupado())
        return false;
    inicia();
    m_rastro.log(QStringLiteral("ComandoREP 06"));
    // A blank or whitespace-only file name is refused before any bytes are sent.
    if (arquivo.trimmed().isEmpty()) {
        defineRetorno(retornoDoCodigo(RetNomeArquivo));
        finalizaComunicacao();
        return true;
    }
    m_arquivoMT = arquivo;
    // Both buffers are cleared so lines of an earlier listing are never written into this file.
    m_listagem.clear();
    m_linhaPendente.clear();
    // marca=false: repete does nothing for this command, so silent ticks only count toward
    // ticksSemResposta.
    abreLinkEAnuncia(p, CMD_LEITURAMT, false);
    return true;
}

bool MotorV1::EnviaEmpregador(const TParametrosComunicacao &p, const QString &nome, const QString &cpfcnpj,
                              const QString &cei, const QString &local, int tipo)
{
    if (ocupado())
        return false;
    inicia();
    m_rastro.log(QStringLiteral("ComandoREP 05"));
    const QString recusa = verificaEmpregador(nome, cpfcnpj, cei, local, tipo);
    if (!recusa.isEmpty()) {
        defineRetorno(recusa);
        finalizaComunicacao();
        return true;
    }
    m_empNome = nome;
    m_empCpfCnpj = cpfcnpj;
    m_empCei = cei;
    m_empLocal = local;
    m_empTipo = tipo;
    abreLinkEAnuncia(p, CMD_ENVIAEMP, false);
    return true;
}

bool MotorV1::RecebeEmpregador(const TParametrosComunicacao &p)
{
    if (ocupado())
        return false;
    inicia();
    m_rastro.log(QStringLiteral("ComandoREP 04"));
    // Cleared here because the same buffers also serve the line stream of LeituraMT.
    m_linhaPendente.clear();
    m_listagem.clear();
    abreLinkEAnuncia(p, CMD_RECEBEEMP, false);
    return true;
}

// --- Link ------------------------------------------------------------------

void MotorV1::abreLinkEAnuncia(const TParametrosComunicacao &p, int comando, bool marca)
{
    // Kept so a status repeat can reopen the link with the same parameters.
    m_parametros = p;
    m_tipoLink = p.Tipo;
    m_marcaPendente = comando;
    m_marcaAoAbrir = marca;

    if (m_tipoLink == TParametrosComunicacao::TipoTCP) {
        defineLegenda(QStringLiteral("Comunicação com REP - V1.0  -  TCP/IP"));
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            linkAberto();
            return;
        }
        // Any half-open or failed earlier socket is dropped before a fresh connection attempt.
        m_socket->abort();
        m_fase = Fase::Conectando;
        // The wait is armed before connecting, so aoEsperaLink ends the conversation if neither
        // connected nor an error arrives within esperaConexao.
        m_esperaLink.start(m_tempos.esperaConexao);
        m_socket->connectToHost(p.IP, quint16(p.PortaIP));
        return;
    }

    // The COM number only names the port in texts; the real device comes from dispositivoDaPorta,
    // and an empty device means the number has no port.
    const QString nome = QStringLiteral("COM") + QString::number(p.PortaSerial);
    defineLegenda(QStringLiteral("Comunicação com REP - V1.0  -  ") + nome);
    // An already open port is reused with the settings it had.
    if (!m_serial->isOpen()) {
        const QString dispositivo = dispositivoDaPorta(p.PortaSerial);
        QString erro;
        if (dispositivo.isEmpty()) {
            erro = QStringLiteral("a porta ") + nome + QStringLiteral(" não existe neste computador");
        } else {
            m_serial->setPortName(dispositivo);
            const int indice = velocidadeAtual();
            // An index outside 0..3 keeps the port's current speed.
            if (indice >= 0 && indice <= 3)
                m_serial->setBaudRate(baudRatePorIndice(indice));
            m_serial->setDataBits(QSerialPort::Data8);
            m_serial->setParity(QSerialPort::NoParity);
            m_serial->setStopBits(QSerialPort::OneStop);
            m_serial->setFlowControl(QSerialPort::NoFlowControl);
            // In Qt a read buffer size of 0 means an unlimited buffer, so incoming bytes are never
            // dropped by the port.
            m_serial->setReadBufferSize(0);
            if (!m_serial->open(QIODevice::ReadWrite)) {
                erro = m_serial->errorString();
            } else {
                // Not every line supports the modem signals (a pseudo-terminal does not).
                m_serial->setDataTerminalReady(false);
                m_serial->setRequestToSend(false);
                m_serial->clearError();
            }
        }
        // Any failure to find or open the port ends with result code 1 and the port's error text.
        if (!erro.isEmpty()) {
            defineRetorno(QStringLiteral("1;Não foi possível abrir a porta de comunicação. Mensagem: ") +
                          erro);
            finalizaComunicacao();
            return;
        }
    }
    linkAberto();
}

void MotorV1::linkAberto()
{
    // Stops the TCP connection wait; harmless when serial.
    m_esperaLink.stop();
    if (m_marcaAoAbrir)
        m_comandoRepeticao = m_marcaPendente;
    anuncia(m_marcaPendente);
}

// Every step, repeats included, starts with the wake-up handshake: m_comando is set to
// CMD_INICIASERIAL so the first bytes are judged as the handshake, while the real command waits in
// m_comandoSalvo.
void MotorV1::anuncia(int comando)
{
    const QString t = tituloComando(comando);
    if (!t.isNull())
        defineTitulo(t);
    // A bound still running from the previous reply would otherwise fire during the new handshake.
    m_tmLimite.stop();
    m_resposta.clear();
    m_contagem = 0;
    m_comandoSalvo = comando;
    m_comando = CMD_INICIASERIAL;
    // A full tick for the new request: storing the last reply's pages may have
    // taken longer than one, and a tick already due would count against a
    // request not yet sent.
    if (m_tmTimeout.isActive())
        m_tmTimeout.start();
    m_rastro.log(QStringLiteral("ComandoREP 11"));
    m_fase = Fase::PausaDespertar;
    m_pausa.start(m_tempos.pausaDespertar);
}

void MotorV1::enviaDespertar()
{
    m_rastro.log(QStringLiteral(">>>>   #"));
    m_fase = Fase::AguardaDespertar;
    // The bound covers the wake-up too: bytes of an abandoned reply that keep
    // trickling would otherwise hold the handshake open.
    m_tmLimite.start(m_tempos.limiteResposta);
    escreve(QByteArray(1, ByteDespertar));
    // The tick timer starts with the first wake-up and then keeps running across steps until an
    // ending stops it.
    if (!m_tmTimeout.isActive())
        m_tmTimeout.start();
}

void MotorV1::enviaPedido(const QByteArray &pedido)
{
    m_pedidoEmEnvio = pedido;
    m_fase = Fase::PausaEnvio;
    // Both pauses run as one wait: with the defaults, 10 + 300 = 310 ms between the ready byte and
    // the request.
    m_pausa.start(m_tempos.pausaAntesEnvio + m_tempos.pausaEnvio);
}

void MotorV1::escrevePedido()
{
    // The request is copied out of the pending slot before writing.
    m_ultimoPedido = m_pedidoEmEnvio;
    const QString texto = deCp1252(m_ultimoPedido);
    m_rastro.log(QStringLiteral(">>>>   ") + texto);
    m_rastro.protocolo(QStringLiteral(">>>>  ") + texto);
    m_fase = Fase::AguardaResposta;
    m_tmLimite.start(m_tempos.limiteResposta);
    escreve(m_ultimoPedido);
    defineSituacao(QStringLiteral("Enviando..."));
}

// Builds the bytes of the request for a step from the inputs stored by the operation that started
// it; the two collection status steps reuse the plain status request, and any step not listed is
// built by the template code.
QByteArray MotorV1::montaPedido(int comando) const
{
    switch (comando) {
    case CMD_STATUS:
        return pedidoStatus();
    case CMD_ACERTADH:
        return pedidoAcertaDataHora(m_dataHora);
    case CMD_ENVIAFUNC:
        return pedidoFuncionario(m_codigo, m_matricula, m_pis, m_nome, m_acao);
    case CMD_LEITURAMT:
        return pedidoLeituraMT();
    case CMD_ENVIAEMP:
        return pedidoEmpregador(m_empNome, m_empCpfCnpj, m_empCei, m_empLocal, m_empTipo);
    case CMD_RECEBEEMP:
        return pedidoRecebeEmpregador();
    case CMD_COLETASTATUS:
    case CMD_COLETACACHESTATUS:
        return pedidoStatus();
    case CMD_COLETAMRP: {
        // "MRP" and the page address, most significant byte first (zero bytes included).
        const quint32 e = m_coletaPaginas ? m_coletaPaginas->enderecoAtual() : 0;
        QByteArray r = QByteArrayLiteral("MRP");
        // For example page address 258 gives "MRP" followed by the bytes 0x00, 0x00, 0x01, 0x02.
        for (int d = 24; d >= 0; d -= 8)
            r.append(char((e >> d) & 0xFF));
        return r;
    }
    case CMD_COLETACACHE:
        return QByteArrayLiteral("UPA");
    default:
        return montaPedidoTemplate(comando);
    }
}

void MotorV1::escreve(const QByteArray &bytes)
{
    // On TCP the write is issued whatever the socket's state; on serial, nothing is written while
    // the port is closed.
    if (m_tipoLink == TParametrosComunicacao::TipoTCP)
        m_socket->write(bytes);
    else if (m_serial->isOpen())
        m_serial->write(bytes);
}

void MotorV1::aoPausa()
{
    // The single pause timer serves three stages, told apart by the phase; a pause firing in any
    // other phase is ignored.
    switch (m_fase) {
    case Fase::PausaDespertar:
        enviaDespertar();
        break;
    case Fase::PausaEnvio:
        escrevePedido();
        break;
    case Fase::Fechando:
        fecha();
        break;
    default:
        break;
    }
}

// --- Receiving -------------------------------------------------------------

bool MotorV1::ehFluxo(int comando) const
{
    return comando == CMD_LEITURAMT || comando == CMD_COLETAMRP || comando == CMD_COLETACACHE ||
           comando == CMD_LISTATEMPLATES;
}

void MotorV1::recebe(const QByteArray &dados, bool serial)
{
    // Bytes are taken only while a handshake or a request is in progress.
    switch (m_fase) {
    case Fase::Ocioso:
    case Fase::Abrindo:
    case Fase::Conectando:
    case Fase::Finalizando:
    case Fase::Fechando:
        // No conversation listens: late bytes of an ended one are dropped.
        m_restoSerial.clear();
        return;
    default:
        break;
    }
    // Serial bytes left over after a finished stream unit are handled before the new ones.
    const QByteArray lote = serial ? m_restoSerial + dados : dados;
    m_restoSerial.clear();
    bool unidadeTerminada = false;
    for (qsizetype i = 0; i < lote.size(); ++i) {
        const char b = lote.at(i);
        // Each byte resets the silent-tick count and restarts the tick timer, so ticks measure
        // silence since the last byte.
        m_tentativas = 0;
        m_tmTimeout.start();
        defineSituacao(QStringLiteral("Recebendo informações "));
        // The count also grows for bytes past TamanhoBufferResposta that are not kept, so judging
        // by count still works for long replies.
        ++m_contagem;
        m_rastro.ambos(QStringLiteral("<<<< [") + nomeComando(m_comando) + QStringLiteral("]  ") +
                       QString::number(quint8(b)) + QStringLiteral(" (") + deCp1252(QByteArray(1, b)) +
                       QLatin1Char(')'));
        if (ehFluxo(m_comando)) {
            if (consomeFluxo(b)) {
                unidadeTerminada = true;
                // Serial: the rest stays for the next batch; TCP: the rest of this read is dropped.
                if (serial)
                    m_restoSerial = lote.mid(i + 1);
                break;
            }
        } else if (m_resposta.size() < TamanhoBufferResposta) {
            m_resposta.append(b);
        }
    }
    // avalia runs once per batch, after all its bytes; a finished stream unit has already moved to
    // the next step or to the ending, so it is skipped then.
    if (!unidadeTerminada)
        avalia();
}

bool MotorV1::consomeFluxo(char byte)
{
    // Collection and template streams have their own consumers; only the working-memory listing is
    // handled here.
    if (m_comando == CMD_COLETAMRP || m_comando == CMD_COLETACACHE)
        return consomeColeta(byte);
    if (m_comando == CMD_LISTATEMPLATES)
        return consomeListaTemplates(byte);
    if (m_comando == CMD_LEITURAMT) {
        m_linhaPendente.append(byte);
        // A line ends once it contains both CR and LF, and chopped(2) drops its last two bytes, so
        // "ABC\r\n" is stored as "ABC".
        if (m_linhaPendente.contains('\r') && m_linhaPendente.contains('\n')) {
            m_listagem.append(m_linhaPendente.chopped(2));
            m_linhaPendente.clear();
            m_tmLimite.start(m_tempos.limiteResposta); // a whole line came: the bound starts again
        } else if (m_linhaPendente == "!OK") {
            terminaLeituraMT();
            return true;
        }
    }
    return false;
}

void MotorV1::terminaLeituraMT()
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile f(m_arquivoMT);
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok) {
        for (const QByteArray &linha : std::as_const(m_listagem)) {
            f.write(linha);
            f.write("\r\n");
        }
        ok = f.commit();
    }
    // Success gives code 0; a failure to open, write or commit gives code 8 with the file's error
    // text.
    if (ok)
        defineRetorno(QStringLiteral("0;Leitura realizada com sucesso"));
    else
        defineRetorno(QStringLiteral("8;Não foi possível gravar o arquivo. Mensagem: ") + f.errorString());
    m_tmTimeout.stop();
    finalizaComunicacao();
}

void MotorV1::avalia()
{
    switch (m_comando) {
    case CMD_INICIASERIAL:
        // The handshake succeeds only when exactly one byte has arrived and it is the ready byte;
        // otherwise it is left to the ticks or to the reply bound.
        if (m_contagem == 1 && m_resposta.at(0) == ByteProntoDespertar) {
            m_comando = m_comandoSalvo;
            m_rastro.log(QStringLiteral("ComandoREP 17"));
            m_resposta.clear();
            m_contagem = 0;
            enviaPedido(montaPedido(m_comando));
        }
        break;
    case CMD_STATUS:
        if (statusCompleto(m_contagem)) {
            interpretaStatus(m_resposta, &m_status);
            defineRetorno(retornoStatus(m_status));
            // In a collection the link stays open: the employer request follows at once, and
            // clearing m_comandoRepeticao stops timeouts from repeating the status.
            if (m_coleta) {
                // The collection goes on to the employer (kept for the AFD header).
                m_comandoRepeticao = SEM_COMANDO;
                m_rastro.log(QStringLiteral("ComandoREP 04"));
                m_linhaPendente.clear();
                m_listagem.clear();
                anuncia(CMD_RECEBEEMP);
                break;
            }
            finalizaComunicacao();
        }
        break;
    case CMD_ACERTADH:
    case CMD_ENVIAFUNC:
    case CMD_ENVIAEMP:
        // These replies are three bytes long; an empty text from the parser leaves the
        // conversation open until its ticks or bound run out.
        if (m_contagem == 3) {
            m_rastro.protocolo(QStringLiteral("|||| TRATARESPOSTA [") + nomeComando(m_comando) +
                               QStringLiteral("] ") + deCp1252(m_resposta));
            const QString r = m_comando == CMD_ACERTADH    ? respostaAcertaDataHora(m_resposta)
                              : m_comando == CMD_ENVIAFUNC ? respostaFuncionario(m_resposta)
                                                           : respostaEmpregador(m_resposta);
            if (!r.isEmpty()) {
                defineRetorno(r);
                finalizaComunicacao();
            }
        }
        break;
    case CMD_RECEBEEMP:
        if (m_contagem == TamanhoRespostaEmpregador) {
            interpretaEmpregador(m_resposta, &m_empregador);
            defineRetorno(retornoEmpregador(m_empregador));
            // The collection goes on only when the employer reply gave a success result.
            if (m_coleta && retornoSucesso(m_retorno)) {
                iniciaColetaStatus();
                break;
            }
            m_tmTimeout.stop();
            finalizaComunicacao();
        }
        break;
    case CMD_COLETASTATUS:
        if (statusCompleto(m_contagem))
            trataColetaStatus();
        break;
    case CMD_COLETACACHESTATUS:
        if (statusCompleto(m_contagem))
            trataColetaCacheStatus();
        break;
    default:
        // Any other step is a template step, judged by the template code.
        avaliaTemplates();
        break;
    }
}

// --- Time-out and end ------------------------------------------------------

void MotorV1::tickTimeout()
{
    m_rastro.log(QStringLiteral("TMTIMEOUT  ") + QString::number(m_comandoRepeticao) +
                 QStringLiteral(" -  ") + nomeComando(m_comando));
    ++m_tentativas;
    defineSituacao(QStringLiteral("Sem resposta do terminal.... tentativa ") + QString::number(m_tentativas));
    // With the defaults, 6 ticks of 2000 ms end the conversation after 12 s without a byte.
    if (m_tentativas >= m_tempos.ticksSemResposta) {
        semResposta();
        return;
    }
    // Below the limit, repete acts only for the status and page requests; other steps just go on
    // counting.
    repete();
}

void MotorV1::repete()
{
    // A status repeat reruns the whole handshake through iniciaStatus; clearing the mark first
    // lets linkAberto set it again.
    if (m_comandoRepeticao == CMD_STATUS) {
        // A device that answers every wake-up but never the status would keep
        // the conversation alive for ever: the repeats are bounded.
        if (m_repeticoesStatus >= m_tempos.maxRepeticoesStatus) {
            semResposta();
            return;
        }
        ++m_repeticoesStatus;
        m_comandoRepeticao = SEM_COMANDO;
        // A pause pending from the failed attempt must not fire inside the new one.
        m_pausa.stop();
        iniciaStatus(m_parametros);
    } else if (m_comandoRepeticao == CMD_COLETAMRP) {
        // Bounded for the same reason: each "!" to a repeated wake-up resets the ticks.
        if (m_repeticoesColeta >= m_tempos.maxRepeticoesColeta) {
            semResposta();
            return;
        }
        ++m_repeticoesColeta;
        repeteColeta();
    }
}

void MotorV1::aoLimiteResposta()
{
    // The bound also fires in other phases once its reply is no longer awaited; it is ignored
    // there.
    if (m_fase != Fase::AguardaResposta && m_fase != Fase::AguardaDespertar)
        return;
    // Bytes kept coming, but the reply never completed: a failed attempt.
    m_rastro.log(QStringLiteral("LIMITE DA RESPOSTA  ") + nomeComando(m_comando));
    // The repeated attempt starts with its full budget of silent ticks.
    m_tentativas = 0;
    if (m_comandoRepeticao == CMD_STATUS || m_comandoRepeticao == CMD_COLETAMRP)
        repete();
    else
        semResposta();
}

void MotorV1::semResposta()
{
    // No result is set here, so the outcome keeps whatever an earlier step left in it.
    m_tmTimeout.stop();
    m_tentativas = 0;
    defineSituacao(QStringLiteral("Fim da comunicação - Sem resposta do terminal"));
    m_comandoRepeticao = SEM_COMANDO;
    iniciaFinaliza();
}

// Ends like semResposta and falhaLink except for its texts and for hiding the progress indicator.
void MotorV1::finalizaComunicacao()
{
    m_rastro.log(QStringLiteral("comunicação finalizada"));
    m_tmTimeout.stop();
    m_tentativas = 0;
    m_comandoRepeticao = SEM_COMANDO;
    defineSituacao(QStringLiteral("Fim da comunicação"));
    Q_EMIT progressoVisivel(false);
    iniciaFinaliza();
}

void MotorV1::falhaLink()
{
    m_tmTimeout.stop();
    m_tentativas = 0;
    defineSituacao(QStringLiteral("Fim da comunicação - FALHA NA COMUNICAÇÃO"));
    m_comandoRepeticao = SEM_COMANDO;
    iniciaFinaliza();
}

void MotorV1::iniciaFinaliza()
{
    // Every pending wait is cancelled so none fires into the ending; the Finalizando phase also
    // makes recebe drop late bytes.
    m_tmLimite.stop();
    m_tmQuietoBiometria.stop();
    m_pausa.stop();
    m_esperaLink.stop();
    m_fase = Fase::Finalizando;
    m_tmFinaliza.start(m_intervaloFinaliza);
}

void MotorV1::tickFinaliza()
{
    m_rastro.log(QStringLiteral("TMFINALIZA"));
    m_tmTimeout.stop();
    m_tmFinaliza.stop();
    m_comandoRepeticao = SEM_COMANDO;
    // The link closes in two steps: the socket now, the serial port after esperaFechamento through
    // the Fechando pause.
    m_socket->abort();
    m_fase = Fase::Fechando;
    m_pausa.start(m_tempos.esperaFechamento);
}

void MotorV1::fecha()
{
    if (m_serial->isOpen())
        m_serial->close();
    m_restoSerial.clear();
    // Ocioso, together with the mark cleared by every ending, makes ocupado() false before
    // terminou is emitted, so a handler may start the next operation.
    m_fase = Fase::Ocioso;
    m_coleta = false;
    Q_EMIT terminou();
}

// --- Link events -----------------------------------------------------------

void MotorV1::aoEsperaLink()
{
    // A wait firing after the connection was made or the conversation ended is ignored.
    if (m_fase != Fase::Conectando)
        return;
    // Not connected within the wait: the conversation ends without a result.
    m_socket->abort();
    finalizaComunicacao();
}

void MotorV1::aoConectar()
{
    m_rastro.log(QStringLiteral("Conectou TCP/IP"));
    // A connection completing after the wait gave up is ignored.
    if (m_fase == Fase::Conectando)
        linkAberto();
}

void MotorV1::aoErroSocket()
{
    // Errors during the ending, such as those raised by aborting the socket, are ignored.
    if (m_fase == Fase::Ocioso || m_fase == Fase::Finalizando || m_fase == Fase::Fechando)
        return;
    m_rastro.log(QStringLiteral("ERRO TCP/IP"));
    // While connecting, the error means the device cannot be reached, and the result is code 1;
    // once connected, an error is a link failure with no new result.
    if (m_fase == Fase::Conectando) {
        // Refused, unknown host, unreachable: the device cannot be reached.
        defineRetorno(QStringLiteral("1;Não foi possível conectar ao equipamento."));
        m_socket->abort();
        finalizaComunicacao();
        return;
    }
    falhaLink();
}

void MotorV1::aoErroSerial()
{
    const QSerialPort::SerialPortError e = m_serial->error();
    // Only resource, read and write errors end a conversation; other serial errors are ignored.
    if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError && e != QSerialPort::WriteError)
        return;
    // Abrindo is excluded because open failures are already reported by abreLinkEAnuncia through
    // the port's error text.
    if (m_fase == Fase::Ocioso || m_fase == Fase::Abrindo || m_fase == Fase::Finalizando ||
        m_fase == Fase::Fechando)
        return;
    m_rastro.log(QStringLiteral("ERRO SERIAL: ") + m_serial->errorString());
    falhaLink();
}

// --- Texts -----------------------------------------------------------------

void MotorV1::defineLegenda(const QString &t)
{
    // Emits only on a change of text; the title and status setters below do the same.
    if (t == m_legenda)
        return;
    m_legenda = t;
    Q_EMIT legendaAlterada(t);
}

void MotorV1::defineTitulo(const QString &t)
{
    if (t == m_titulo)
        return;
    m_titulo = t;
    Q_EMIT tituloAlterado(t);
}

void MotorV1::defineSituacao(const QString &t)
{
    if (t == m_situacao)
        return;
    m_situacao = t;
    Q_EMIT situacaoAlterada(t);
}

} // namespace kelvo
