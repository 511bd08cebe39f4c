/*
 * Drives the second-generation REP over a serial line at 115200 baud, 8 data bits, no parity, one
 * stop bit, as a timer-driven state machine. Each public operation claims the engine with inicia,
 * opens the port, clears the reply list and hands a request to EnviaComando, which waits the send
 * pause before writing the framed bytes. aoReceber gathers bytes, consomeByte handles the streamed
 * commands byte by byte, and julga decides by command and byte count when a reply is whole and
 * which handler reads it. Finaliza and then aoFinaliza close the conversation; ColetaAFD chains
 * status, employer read, a second status and page requests through ColetaPaginas.
 */
#include "device/gen2/motorrep2.h"

#include "data/cp1252.h"
#include "data/dmdados.h"
#include "data/sistema.h"
#include "data/textos.h"
#include "device/common/afd.h"
#include "device/common/paginas.h"
#include "device/common/portasserial.h"
#include "device/common/retorno.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTime>

namespace kelvo {

using namespace rep2;

namespace {

QString hex2(quint8 b)
{
    // Two upper-case hexadecimal digits with a leading zero: 10 gives "0A", 255 gives "FF".
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

// The commands judged by julga's default branch: a reply of TamanhoResposta bytes goes straight to
// TrataResposta.
bool ehComandoDeTresBytes(MotorREP2::Comando c)
{
    using C = MotorREP2::Comando;
    switch (c) {
    case C::AcertaDataHora:
    case C::EnviaEmpregador:
    case C::EnviaFuncionario:
    case C::Senha:
    case C::IniciaMT:
    case C::IniciaMRP:
    case C::GravaTemplate:
    case C::ApagaTemplatesMatricula:
    case C::ApagaTodasTemplates:
        return true;
    default:
        return false;
    }
}

// One row of the reply table: the command, the reply bytes to match, the line shown in the replies
// and the result text.
struct LinhaTabela
{
    MotorREP2::Comando comando;
    const char *resposta; // nullptr: any other reply
    const char *linha;
    const char *resultado; // nullptr: no result text
};

// The three-byte replies each command knows.
const LinhaTabela tabelaRespostas[] = {
    {MotorREP2::Comando::AcertaDataHora, "!OK", "DATA/HORA ACERTADAS", "0;Data/hora acertadas"},
    {MotorREP2::Comando::AcertaDataHora, "!MR", "MRP CHEIA - DATA/HORA NÃO ACERTADAS - TROQUE O REP",
     "16;MRP Cheia - Data/hora não acertadas - troque o rep"},
    {MotorREP2::Comando::AcertaDataHora, "!ME",
     "ERRO NA MRP - DATA/HORA NÃO ACERTADAS - CONSULTE SEU FORNECEDOR",
     "17;Erro na MRP - Data/hora não acertadas"},
    {MotorREP2::Comando::EnviaFuncionario, "!OK", "FUNCIONÁRIO ENVIADO", "0;Funcionário enviado"},
    {MotorREP2::Comando::EnviaFuncionario, "!MT", "MT CHEIA - FUNCIONÁRIO NÃO ENVIADO - TROQUE O REP",
     "18;MT Cheia - funcionário não enviado"},
    {MotorREP2::Comando::EnviaFuncionario, "!MR", "MRP CHEIA - FUNCIONÁRIO NÃO ENVIADO - TROQUE O REP",
     "19;MRP Cheia - funcionário não enviado"},
    {MotorREP2::Comando::EnviaFuncionario, "!ME",
     "ERRO NA MRP - FUNCIONÁRIO NÃO ENVIADO - CONSULTE SEU FORNECEDOR",
     "20;Erro na MRP - funcionário não enviado"},
    {MotorREP2::Comando::EnviaEmpregador, "!OK", "EMPRESA ENVIADA", "0;Empresa enviada"},
    {MotorREP2::Comando::EnviaEmpregador, "!MR", "MRP CHEIA - EMPRESA NÃO ENVIADA - TROQUE O REP",
     "21;MRP Cheia - empresa não enviada"},
    {MotorREP2::Comando::EnviaEmpregador, "!ME",
     "ERRO NA MRP - EMPRESA NÃO ENVIADA - CONSULTE SEU FORNECEDOR", "22;Erro na MRP - empresa não enviada"},
    {MotorREP2::Comando::Senha, "!OK", "SENHA ENVIADA", "0;Senha enviada"},
    {MotorREP2::Comando::Senha, nullptr, "SENHA  NÃO FOI ENVIADA", "14;Senha não foi enviada"},
    {MotorREP2::Comando::IniciaMT, "!OK", "MT INICIADA", nullptr},
    {MotorREP2::Comando::IniciaMT, nullptr, "MT NÃO FOI INICIADA", nullptr},
    {MotorREP2::Comando::IniciaMRP, "!OK", "MRP INICIADA", nullptr},
    {MotorREP2::Comando::IniciaMRP, nullptr, "MRP NÃO FOI INICIADA", nullptr},
    {MotorREP2::Comando::GravaTemplate, "!OK", "BIOMETRIA ENVIADA", "0;Biometria enviada"},
    {MotorREP2::Comando::GravaTemplate, "!BF", "MEMÓRIA DE TEMPLATES CHEIA - NÃO FOI POSSÍVEL ENVIAR",
     "24;Memória de templates cheia"},
    {MotorREP2::Comando::GravaTemplate, "!LF", "LIMITE DE DEDOS ESGOTADO PARA ESSA MATRÍCULA!",
     "25;Limite de dedos esgotado para essa matricula"},
    {MotorREP2::Comando::LeTemplate, "!NF", "NÃO EXISTE TEMPLATE PARA ESSA MATRÍCULA/DEDO",
     "29;NÃO EXISTE TEMPLATE PARA ESSA MATRÍCULA/DEDO"},
    {MotorREP2::Comando::ApagaTodasTemplates, "!OK", "TEMPLATES APAGADAS", "0;Biometrias apagadas"},
    {MotorREP2::Comando::ApagaTodasTemplates, "!ER", "ERRO AO APAGAR TEMPLATES",
     "30;Erro ao apagar templates"},
    {MotorREP2::Comando::ApagaTemplatesMatricula, "!OK", "TEMPLATES DA MATRICULA APAGADAS",
     "0;Biometria apagada"},
    {MotorREP2::Comando::ApagaTemplatesMatricula, "!ER", "ERRO AO APAGAR TEMPLATES DA MATRICULA",
     "26;Erro ao apagar templates da matrícula"},
};

} // namespace

// Delegates with the default TemposREP2 timings.
MotorREP2::MotorREP2(QObject *parent) : MotorREP2(TemposREP2(), parent) {}

MotorREP2::MotorREP2(const TemposREP2 &tempos, QObject *parent)
    : MotorREP(parent), m_tempos(tempos), m_porta(new QSerialPort(this))
{
    // log.txt follows CONFIG/debug only; the protocol trace is the first generation's.
    m_rastro.debugCom = false;
    // All five timers are single-shot: each pause or bound fires once and is restarted on purpose.
    for (QTimer *t : {&m_tmTimeout, &m_tmEnvia, &m_tmFinaliza, &m_tmLista, &m_tmLimite}) {
        t->setSingleShot(true);
        // A coarse timer may fire up to 5% early; the pauses are never shorter than stated.
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_tmTimeout, &QTimer::timeout, this, &MotorREP2::aoTimeout);
    connect(&m_tmEnvia, &QTimer::timeout, this, &MotorREP2::aoPausaEnvio);
    connect(&m_tmFinaliza, &QTimer::timeout, this, &MotorREP2::aoFinaliza);
    connect(&m_tmLista, &QTimer::timeout, this, &MotorREP2::aoPausaLista);
    // The overall reply bound shares the time-out handler, so either expiry counts as one failed
    // attempt.
    connect(&m_tmLimite, &QTimer::timeout, this, &MotorREP2::aoTimeout);
    connect(m_porta, &QSerialPort::readyRead, this, &MotorREP2::aoReceber);
    connect(m_porta, &QSerialPort::errorOccurred, this, &MotorREP2::aoErroSerial);
}

MotorREP2::~MotorREP2()
{
    if (m_porta->isOpen())
        m_porta->close();
}

const QString &MotorREP2::legenda()
{
    static const QString t = QStringLiteral("Comunicação com REP - V2.0");
    return t;
}

// --- Link --------------------------------------------------------------------

bool MotorREP2::inicia(const TParametrosComunicacao &p, const QString &titulo)
{
    Q_UNUSED(p);
    // Only one conversation at a time: a second start returns false without touching any state.
    if (m_ativo)
        return false;
    m_ativo = true;
    // Only ColetaAFD chains status and employer into a collection.
    m_coleta = false;
    m_etapa = Etapa::Ocioso;
    m_comando = Comando::Nenhum;
    m_tentativas = 0;
    // Cleared so a conversation that ends without a verdict leaves no result from the previous
    // one.
    defineResultado(QString());
    Q_EMIT legendaAlterada(legenda());
    Q_EMIT tituloAlterado(titulo);
    Q_EMIT situacaoAlterada(QString());
    return true;
}

bool MotorREP2::AbrePorta(int numero)
{
    // Reopening closes first, so the settings below always apply to a fresh open.
    if (m_porta->isOpen())
        m_porta->close();
    const QString dispositivo = dispositivoDaPorta(numero);
    // When dispositivoDaPorta gives no device, the Windows-style name is used: port 3 becomes
    // "COM3".
    m_porta->setPortName(dispositivo.isEmpty() ? QStringLiteral("COM") + QString::number(numero)
                                               : dispositivo);
    m_porta->setBaudRate(QSerialPort::Baud115200);
    m_porta->setDataBits(QSerialPort::Data8);
    m_porta->setParity(QSerialPort::NoParity);
    m_porta->setStopBits(QSerialPort::OneStop);
    m_porta->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_porta->open(QIODevice::ReadWrite)) {
        // Code 1 with the serial library's message; the caller still runs Finaliza so terminou is
        // emitted.
        defineResultado(QStringLiteral("1;Não foi possível abrir a porta de comunicação. Mensagem: ") +
                        m_porta->errorString());
        return false;
    }
    // DTR and RTS held off; a line without modem signals (a pseudo-terminal) refuses, which is harmless.
    m_porta->setDataTerminalReady(false);
    m_porta->setRequestToSend(false);
    // Clears the error left when a line without modem signals refuses DTR or RTS.
    m_porta->clearError();
    return true;
}

bool MotorREP2::iniciaPedido(const TParametrosComunicacao &p, const QString &titulo, Comando comando,
                             const QByteArray &pedido)
{
    // False only when a conversation already runs; a port that fails to open still returns true
    // because Finaliza then ends the started conversation with terminou.
    if (!inicia(p, titulo))
        return false;
    if (!AbrePorta(p.PortaSerial)) {
        Finaliza();
        return true;
    }
    limpaRespostas();
    EnviaComando(comando, pedido);
    return true;
}

void MotorREP2::RegistraLog(const QString &texto)
{
    // Goes to log.txt only when the tracer's log switch is on, since the constructor turns off its
    // protocol trace.
    m_rastro.log(texto);
    // No protocol file for this generation; the call only feeds a mirror
    // (kelvo-rep --trace).
    m_rastro.protocolo(texto);
}

void MotorREP2::ReiniciaRecepcao()
{
    // Drops any partial reply and restarts the time-out with its normal interval.
    m_acumulador.clear();
    m_recebidos = 0;
    m_buffer.clear();
    m_tmTimeout.start(m_tempos.timeout);
}

void MotorREP2::EnviaComando(Comando comando, const QByteArray &texto)
{
    m_comando = comando;
    // Bytes are logged as Windows-1252 text, so the log shows the request as the device reads it.
    RegistraLog(QStringLiteral(">>> ") + deCp1252(texto));
    m_recebidos = 0;
    // The trace line is stamped with the time the request was queued, not the moment it is
    // written.
    const QString traco = linhaTracoEnvio(texto, QTime::currentTime());
    m_tracoEnvio.append(traco);
    Q_EMIT envioRegistrado(traco);
    // ReiniciaRecepcao empties the buffers; both bounds are then stopped, so during the send pause
    // only m_tmEnvia runs.
    ReiniciaRecepcao();
    m_tmTimeout.stop();
    m_tmLimite.stop();
    // Kept until the pause ends; aoPausaEnvio frames and writes it and then clears it.
    m_pendente = texto;
    m_etapa = Etapa::PausaEnvio;
    Q_EMIT situacaoAlterada(QStringLiteral("Enviando..."));
    m_tmEnvia.start(m_tempos.envia);
}

void MotorREP2::aoPausaEnvio()
{
    // A pause timer that fires after the conversation moved on does nothing.
    if (m_etapa != Etapa::PausaEnvio)
        return;
    // Whatever is still queued belongs to an earlier exchange.
    m_porta->clear(QSerialPort::AllDirections);
    m_buffer.clear();
    m_recebidos = 0;
    m_acumulador.clear();
    // The request is sent framed by rep2::quadro, one byte per write call.
    const QByteArray quadroTexto = quadro(m_pendente);
    for (const char c : quadroTexto)
        m_porta->write(&c, 1);
    m_pendente.clear();
    m_etapa = Etapa::Aguardando;
    // IniciaMT waits for the longer of the two time-outs: with timeout 3000 and timeoutIniciaMT
    // 25000 the wait is 25000 ms.
    m_tmTimeout.start(m_comando == Comando::IniciaMT ? qMax(m_tempos.timeout, m_tempos.timeoutIniciaMT)
                                                     : m_tempos.timeout);
    // The overall bound is limiteResposta, or the IniciaMT time-out when that is longer for
    // IniciaMT.
    m_tmLimite.start(
        qMax(m_tempos.limiteResposta, m_comando == Comando::IniciaMT ? m_tempos.timeoutIniciaMT : 0));
}

void MotorREP2::Finaliza()
{
    // Every timer that could restart the conversation is stopped before the closing pause.
    m_tmTimeout.stop();
    m_tmLimite.stop();
    m_tmEnvia.stop();
    m_tmLista.stop();
    m_tentativas = 0;
    // The port stays open and m_ativo stays true until aoFinaliza, so a new operation is refused
    // during the closing pause.
    m_etapa = Etapa::Finalizando;
    Q_EMIT situacaoAlterada(QStringLiteral("Fim da comunicação"));
    Q_EMIT progressoVisivel(false);
    m_tmFinaliza.start(m_tempos.finaliza);
}

void MotorREP2::aoFinaliza()
{
    m_tmFinaliza.stop();
    m_tmTimeout.stop();
    // The port may already be closed by aoErroSerial.
    if (m_porta->isOpen())
        m_porta->close();
    m_etapa = Etapa::Ocioso;
    // m_ativo is cleared before terminou, so a slot reacting to terminou can start the next
    // operation.
    m_ativo = false;
    Q_EMIT terminou();
}

void MotorREP2::aoTimeout()
{
    // Silent past the time-out, or the reply not complete within its bound:
    // one failed attempt of this request.
    if (m_etapa != Etapa::Aguardando && m_etapa != Etapa::PausaEnvio)
        return;
    m_tmTimeout.stop();
    m_tmLimite.stop();
    ++m_tentativas;
    // Only page requests retry: with tentativasPagina 3, the first two time-outs ask for the same
    // page again and the third ends the collection.
    if (m_comando == Comando::ColetaPagina && m_tentativas < m_tempos.tentativasPagina) {
        PedePagina();
        return;
    }
    adicionaResposta(QStringLiteral("TIMEOUT - SEM RESPOSTA"));
    Finaliza();
}

void MotorREP2::aoErroSerial(QSerialPort::SerialPortError e)
{
    // Only the errors of a lost line end the conversation; the others are left to the time-outs.
    if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError && e != QSerialPort::WriteError)
        return;
    // An error while closing or idle is not reported again.
    if (!m_ativo || m_etapa == Etapa::Finalizando || m_etapa == Etapa::Ocioso)
        return;
    // The line is gone (an adapter pulled, the device closed): the link's
    // failure, at once, as the first generation ends it.
    RegistraLog(QStringLiteral("ERRO SERIAL: ") + m_porta->errorString());
    adicionaResposta(QStringLiteral("FALHA NA COMUNICAÇÃO: ") + m_porta->errorString());
    Finaliza();
    // Emitted after Finaliza so this text replaces Finaliza's plain "Fim da comunicação".
    Q_EMIT situacaoAlterada(QStringLiteral("Fim da comunicação - FALHA NA COMUNICAÇÃO"));
    if (m_porta->isOpen())
        m_porta->close();
}

void MotorREP2::aoReceber()
{
    // The bytes are read and dropped so they cannot be taken for the next reply.
    if (m_etapa != Etapa::Aguardando) {
        // Bytes outside a wait (a late or doubled reply) are not judged.
        m_porta->readAll();
        return;
    }
    // Bytes alone do not reset the attempts: only a complete reply does.
    m_tmTimeout.start();
    Q_EMIT situacaoAlterada(QStringLiteral("Recebendo informações "));
    // peek leaves the bytes in place for the read loop below.
    if (m_rastro.espelhoProtocolo)
        m_rastro.protocolo(
            QStringLiteral("<<< ") +
            QString::fromLatin1(m_porta->peek(m_porta->bytesAvailable()).toHex(' ').toUpper()));
    // One byte at a time, so consomeByte can stop at the exact byte that completes a streamed
    // reply.
    while (m_porta->bytesAvailable() > 0) {
        m_tmTimeout.start();
        char c = 0;
        if (m_porta->read(&c, 1) != 1)
            break;
        ++m_recebidos;
        m_buffer.append(c);
        if (m_mostrarBytes) {
            const QString l = QStringLiteral("<<<< ") + hex2(static_cast<quint8>(c)) +
                              QStringLiteral("    bytes: ") + QString::number(m_recebidos);
            m_tracoEnvio.append(l);
            Q_EMIT envioRegistrado(l);
        }
        // False means the conversation ended on this byte; later bytes stay queued and are dropped
        // by the next aoReceber or by the clear before the next send.
        if (!consomeByte(c))
            return;
    }
    // Judged once per batch, on the whole count received so far.
    julga();
}

bool MotorREP2::consomeByte(char byte)
{
    // The cache is collected until it holds m_cache + 2 characters: with m_cache 100, the 102nd
    // character ends the collection.
    if (m_comando == Comando::ColetaCache) {
        m_ultimaPagina += deCp1252(QByteArray(1, byte));
        if (m_ultimaPagina.size() == m_cache + 2) {
            fimDaColeta();
            return false;
        }
        return true;
    }
    // Every other command only buffers; julga reads m_buffer after the batch.
    if (m_comando != Comando::LeituraMT)
        return true;
    m_acumulador += deCp1252(QByteArray(1, byte));
    // A line ends once both CR and LF are anywhere in the text; the last two characters are
    // dropped as the line end.
    if (m_acumulador.contains(QLatin1Char('\r')) && m_acumulador.contains(QLatin1Char('\n'))) {
        adicionaResposta(m_acumulador.left(m_acumulador.size() - 2));
        m_acumulador.clear();
        m_tmLimite.start(m_tempos.limiteResposta); // a whole line came: the bound starts again
    } else if (m_acumulador == QLatin1String("!OK")) {
        adicionaResposta(m_acumulador);
        m_tmTimeout.stop();
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves the old file whole.
        QSaveFile f(m_arquivoMT);
        QByteArray conteudo;
        // Every reply line of this read goes to the file, the closing "!OK" included, each in
        // Windows-1252 with CRLF.
        for (const QString &l : std::as_const(m_respostas))
            conteudo += paraCp1252(l) + "\r\n";
        if (f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size() && f.commit())
            defineResultado(QStringLiteral("0;Leitura realizada com sucesso"));
        else
            defineResultado(QStringLiteral("8;Não foi possível gravar o arquivo. Mensagem: ") +
                            f.errorString());
        Finaliza();
        return false;
    }
    return true;
}

void MotorREP2::julga()
{
    const int n = m_recebidos;
    switch (m_comando) {
    case Comando::Status:
        // Waits for more bytes until statusCompleto accepts the count.
        if (statusCompleto(n))
            trataStatus();
        return;
    case Comando::RecebeEmpregador:
        // Only an exact count of TamanhoEmpregador bytes is read as the employer.
        if (n == TamanhoEmpregador)
            trataEmpregador();
        return;
    case Comando::LeTemplate:
        // A status reply begins with "!"; a template reply is 384 * n + 2 bytes.
        if (n == TamanhoResposta && m_buffer.startsWith('!'))
            TrataResposta(m_buffer.left(3));
        else if (const int quantos = templatesNaResposta(n))
            trataLeTemplate(quantos);
        return;
    case Comando::ContaTemplates:
        // An exact count of TamanhoContaTemplates bytes gives the count text built by
        // numeroTemplates.
        if (n == TamanhoContaTemplates) {
            m_tmTimeout.stop();
            adicionaResposta(QStringLiteral("TEMPLATES DA MATRICULA: ") + numeroTemplates(m_buffer));
            Finaliza();
        }
        return;
    case Comando::TemplatesDisponiveis:
        if (n == TamanhoResposta) {
            m_tmTimeout.stop();
            adicionaResposta(QStringLiteral("TEMPLATES DISPONÍVEIS PARA CADASTRO: ") +
                             deCp1252(m_buffer.left(3)));
            Finaliza();
        }
        return;
    case Comando::ListaTemplates:
        // The list is read as it streams, whatever the byte count.
        trataListaTemplates();
        return;
    case Comando::ColetaStatus:
        if (statusCompleto(n))
            trataColetaStatus();
        return;
    case Comando::ColetaPagina:
        // The page reply may be longer; trataPagina keeps only its first TamanhoRespostaPagina
        // bytes.
        if (n >= TamanhoRespostaPagina)
            trataPagina();
        return;
    case Comando::LeituraMT:
    case Comando::ColetaCache:
        return; // consumed byte by byte
    default:
        // A reply of any other length keeps waiting until the time-out.
        if (ehComandoDeTresBytes(m_comando) && n == TamanhoResposta)
            TrataResposta(m_buffer.left(3));
        return;
    }
}

void MotorREP2::TrataResposta(const QByteArray &tres)
{
    // Both bounds end here: Finaliza below stops the overall one.
    m_tmTimeout.stop();
    const QString texto = deCp1252(tres);
    adicionaResposta(QStringLiteral("Resposta: ") + texto);
    const LinhaTabela *achada = nullptr;
    // The first row of this command that matches wins, so a catch-all row with no reply bytes must
    // follow the command's specific rows, as Senha's does.
    for (const LinhaTabela &l : tabelaRespostas) {
        if (l.comando != m_comando)
            continue;
        if (!l.resposta || tres == l.resposta) {
            achada = &l;
            break;
        }
    }
    // A reply the command does not list ends the conversation without a result.
    if (achada) {
        adicionaResposta(QString::fromUtf8(achada->linha));
        // IniciaMT and IniciaMRP rows have no result text, so those answers leave the result
        // empty.
        if (achada->resultado)
            defineResultado(QString::fromUtf8(achada->resultado));
    }
    Finaliza();
}

void MotorREP2::trataStatus()
{
    m_tmTimeout.stop();
    // Kept in m_status, since a collection later files its pages under the serial number read
    // here.
    m_status = interpretaStatus(m_buffer);
    for (const QString &l : m_status.linhas())
        adicionaResposta(l);
    defineResultado(m_status.resultado());
    // In a collection the status is followed by the employer read instead of ending.
    if (m_coleta) {
        EnviaComando(Comando::RecebeEmpregador, QByteArrayLiteral("#PME"));
        return;
    }
    Finaliza();
}

void MotorREP2::trataEmpregador()
{
    m_tmTimeout.stop();
    m_empregador = interpretaEmpregador(m_buffer);
    for (const QString &l : m_empregador.linhas())
        adicionaResposta(l);
    defineResultado(m_empregador.resultado());
    // An empty employer ends the collection after its result is set.
    if (m_coleta && !m_empregador.vazio()) {
        ColetaStatus();
        return;
    }
    Finaliza();
}

void MotorREP2::trataLeTemplate(int quantos)
{
    m_tmTimeout.stop();
    // Uses the matrícula padded to 8 digits: matrícula "1234" and finger "3" give
    // "template00001234_3.dig".
    const QString nome = nomeArquivoTemplate(m_matricula, m_dedo);
    QString falha;
    // A later template of the same reply replaces the earlier one.
    for (int i = 0; i < quantos; ++i) {
        QSaveFile f(PastaPrograma() + nome);
        const QByteArray texto = textoHex(m_buffer.mid(i * TamanhoTemplate, TamanhoTemplate));
        // Only the last failure's message is kept.
        if (!(f.open(QIODevice::WriteOnly) && f.write(texto) == texto.size() && f.commit()))
            falha = f.errorString();
    }
    if (falha.isEmpty()) {
        adicionaResposta(QStringLiteral("Arquivo gravado: ") + nome);
    } else {
        adicionaResposta(QStringLiteral("Não foi possível gravar o arquivo. Mensagem: ") + falha);
        defineResultado(QStringLiteral("8;Não foi possível gravar o arquivo. Mensagem: ") + falha);
    }
    // Emitted even when the write failed, so the window rereads the folder in both cases.
    Q_EMIT arquivosTemplateAlterados();
    Finaliza();
}

void MotorREP2::trataListaTemplates()
{
    m_tmTimeout.stop();
    // A "!" first in a block means no entries from this index on.
    if (m_inicioBloco && m_buffer.startsWith('!')) {
        // The device's answer to an index past its last block.
        adicionaResposta(QStringLiteral("NÃO EXISTEM TEMPLATES NA MEMÓRIA!"));
        Finaliza();
        return;
    }
    bool fimDeBloco = false;
    // Each byte's hex is put in front, so bytes 34 12 00 00 give the entry "00001234"; every 8
    // digits make one entry.
    for (const char c : std::as_const(m_buffer)) {
        if (c == '\n') {
            fimDeBloco = true;
            break;
        }
        // Any byte before the LF means the block had content, so a later "!" is no longer read as
        // the answer for no templates.
        m_inicioBloco = false;
        m_acumulador.prepend(hex2(static_cast<quint8>(c)));
        if (m_acumulador.size() == 8) {
            adicionaResposta(m_acumulador);
            m_acumulador.clear();
        }
    }
    // The buffer is emptied after each batch, and m_acumulador keeps a half entry until the next
    // batch.
    m_buffer.clear();
    if (!fimDeBloco) {
        // A block that stops half way must still end in a time-out.
        m_tmTimeout.start(m_tempos.timeout);
        return;
    }
    if (m_indiceLista == 0xFF) {
        // The index is one byte: there is no block after 255.
        Finaliza();
        return;
    }
    // The next block is asked for only after the list pause, through aoPausaLista.
    m_etapa = Etapa::PausaLista;
    m_tmLista.start(m_tempos.pausaListaTemplates);
}

void MotorREP2::aoPausaLista()
{
    // A list pause that fires after the conversation moved on does nothing.
    if (m_etapa != Etapa::PausaLista)
        return;
    // A half entry left at the end of a block is dropped.
    m_acumulador.clear();
    ++m_indiceLista;
    m_inicioBloco = true;
    // EnviaComando resets the reception, so the next block starts from empty buffers.
    EnviaComando(Comando::ListaTemplates, requisicaoListaTemplates(m_indiceLista));
}

// --- Collection ----------------------------------------------------------------

bool MotorREP2::ColetaAFD(const TParametrosComunicacao &p, const QString &arquivo, const QString &filtro,
                          const QDate &inicio, const QDate &fim)
{
    if (!inicia(p, QStringLiteral("Coleta")))
        return false;
    if (!AbrePorta(p.PortaSerial)) {
        Finaliza();
        return true;
    }
    // Only the exact text "S" turns the period filter on.
    m_filtro = filtro == QLatin1String("S");
    m_inicio = inicio;
    m_fim = fim;
    m_coleta = true;
    m_coletaConcluida = UltimaColetaAFD();
    m_arquivoAFD = arquivo;
    m_ultimaPagina.clear();
    // The port is already open here; an empty name ends the conversation with the file-name
    // result.
    if (arquivo.trimmed().isEmpty()) {
        defineResultado(retornoDoCodigo(RetNomeArquivo));
        Finaliza();
        return true;
    }
    // The main database connection is looked up only once and reused by later collections.
    if (!m_principal.isValid())
        m_principal = QSqlDatabase::database(TdmDados::nomeConexaoBD(), false);
    // The old collection is destroyed before the store it refers to is replaced, so it never
    // outlives that store.
    m_coletaPaginas.reset();
    m_armazem = std::make_unique<ArmazemPaginas>(m_principal);
    m_coletaPaginas = std::make_unique<ColetaPaginas>(*m_armazem);
    limpaRespostas();
    // The status comes first; trataStatus sees m_coleta and chains the employer read.
    EnviaComando(Comando::Status, requisicaoStatus(true));
    return true;
}

void MotorREP2::ColetaStatus()
{
    if (m_arquivoAFD.trimmed().isEmpty()) {
        defineResultado(retornoDoCodigo(RetNomeArquivo));
        Finaliza();
        return;
    }
    // The employer read left its result; the collection sets its own.
    defineResultado(QString());
    EnviaComando(Comando::ColetaStatus, requisicaoStatus(false));
}

void MotorREP2::falhaColeta(const QString &resultado)
{
    adicionaResposta(resultado);
    defineResultado(resultado);
    Finaliza();
}

void MotorREP2::trataColetaStatus()
{
    m_tmTimeout.stop();
    const StatusRep2 s = interpretaStatus(m_buffer);
    // The cache size that consomeByte waits for when the cache is asked for.
    m_cache = s.cache;
    // The pages are kept under the number of the device that is on the line.
    PedidoAFD pedido;
    pedido.arquivo = m_arquivoAFD;
    pedido.filtro = FiltroPeriodo{m_filtro, m_inicio, m_fim};
    pedido.empregador = EmpregadorAFD{QString::number(m_empregador.tipo), m_empregador.cpfCnpj,
                                      m_empregador.cei, m_empregador.nome};
    // The serial is taken from the first status of the chain, kept in m_status.
    pedido.numeroSerie = m_status.serial;
    m_coletaPaginas->inicia(pedido);
    m_ultimaPagina.clear();
    switch (m_coletaPaginas->comecaPaginas(s.ponteiro)) {
    case ColetaPaginas::Acao::Falha:
        falhaColeta(m_coletaPaginas->retorno());
        return;
    case ColetaPaginas::Acao::PedeCache:
        m_pedindoCache = true;
        break;
    case ColetaPaginas::Acao::PedePagina:
        m_pedindoCache = false;
        if (m_rastro.debug)
            adicionaResposta(QStringLiteral("Coletando: $") + chavePagina(m_coletaPaginas->enderecoAtual()) +
                             QStringLiteral(" até $") + chavePagina(s.ponteiro));
        Q_EMIT progressoAlterado(0, m_coletaPaginas->totalPaginas());
        Q_EMIT progressoVisivel(true);
        break;
    }
    // The page attempts start from zero for the first request.
    m_tentativas = 0;
    PedePagina();
}

void MotorREP2::PedePagina()
{
    ReiniciaRecepcao();
    // The cache request is sent when ColetaPaginas asked for it, instead of a page.
    if (m_pedindoCache) {
        m_ultimaPagina.clear();
        EnviaComando(Comando::ColetaCache, QByteArrayLiteral("#UPA"));
        return;
    }
    const quint32 endereco = m_coletaPaginas->enderecoAtual();
    if (m_rastro.debug)
        adicionaResposta(QStringLiteral("1 MRP  ") + chavePagina(endereco));
    QByteArray r = QByteArrayLiteral("#MRP");
    // The four address bytes are appended most significant first: 0x00012A00 is sent as 00 01 2A
    // 00.
    for (int s = 24; s >= 0; s -= 8)
        r.append(static_cast<char>((endereco >> s) & 0xFF));
    EnviaComando(Comando::ColetaPagina, r);
}

void MotorREP2::trataPagina()
{
    m_tmTimeout.stop();
    // A complete reply: the attempts of this request start again.
    m_tentativas = 0;
    const int lidas = m_coletaPaginas->paginasLidas();
    // Only the first TamanhoRespostaPagina bytes are handed over, whatever else came.
    const ColetaPaginas::Acao a = m_coletaPaginas->recebePagina(m_buffer.left(TamanhoRespostaPagina));
    if (a == ColetaPaginas::Acao::Falha) {
        falhaColeta(m_coletaPaginas->retorno());
        return;
    }
    // Progress is emitted only when the page count moved.
    if (m_coletaPaginas->paginasLidas() != lidas)
        Q_EMIT progressoAlterado(m_coletaPaginas->paginasLidas(), m_coletaPaginas->totalPaginas());
    // Picks what the next PedePagina sends: the cache or the next page.
    m_pedindoCache = a == ColetaPaginas::Acao::PedeCache;
    PedePagina();
}

void MotorREP2::fimDaColeta()
{
    m_tmTimeout.stop();
    // The two bytes after the cache are not part of it.
    m_ultimaPagina.chop(2);
    const QString r = m_coletaPaginas->concluiCache(m_ultimaPagina);
    // Taken from ColetaPaginas after the cache is stored.
    m_coletaConcluida = m_coletaPaginas->coletaConcluida();
    adicionaResposta(r);
    defineResultado(r);
    Finaliza();
}

// --- Texts --------------------------------------------------------------------

void MotorREP2::adicionaResposta(const QString &linha)
{
    m_respostas.append(linha);
    // The window's reply pane appends each line as it is added.
    Q_EMIT respostaAdicionada(linha);
}

void MotorREP2::limpaRespostas()
{
    m_respostas.clear();
    Q_EMIT respostasLimpas();
}

void MotorREP2::defineResultado(const QString &r)
{
    // Results reach the shared return through defineRetorno, read as RetornoComunicacao.
    defineRetorno(r);
}

// --- Start operations ---------------------------------------------------------

bool MotorREP2::Status(const TParametrosComunicacao &p)
{
    // Differs from StatusManutencao only in the argument given to requisicaoStatus.
    return iniciaPedido(p, QStringLiteral("Status"), Comando::Status, requisicaoStatus(true));
}

bool MotorREP2::StatusManutencao(const TParametrosComunicacao &p)
{
    return iniciaPedido(p, QStringLiteral("Status"), Comando::Status, requisicaoStatus(false));
}

bool MotorREP2::AcertaDataHora(const TParametrosComunicacao &p, const QString &dia, const QString &mes,
                               const QString &ano, const QString &hora, const QString &minuto,
                               const QString &segundo)
{
    if (!inicia(p, QStringLiteral("Envio de data/hora")))
        return false;
    if (!AbrePorta(p.PortaSerial)) {
        Finaliza();
        return true;
    }
    limpaRespostas();
    // An empty optional means the six fields do not form a moment: nothing is sent and the
    // conversation ends with the date/time code.
    const auto momento = montaDataHora(dia, mes, ano, hora, minuto, segundo);
    if (!momento) {
        defineResultado(retornoDoCodigo(RetDataHora));
        Finaliza();
        return true;
    }
    EnviaComando(Comando::AcertaDataHora, requisicaoRelogio(*momento));
    return true;
}

bool MotorREP2::EnviaEmpregador(const TParametrosComunicacao &p, const QString &nome, const QString &cpfcnpj,
                                const QString &cei, const QString &local, int tipo)
{
    if (!inicia(p, QStringLiteral("Envio de empregador")))
        return false;
    // The fields are checked before the port is opened, so a refused employer never touches the
    // line.
    const QString recusa = verificaEmpregador(nome, cpfcnpj, cei, local, tipo);
    if (!recusa.isEmpty()) {
        defineResultado(recusa);
        Finaliza();
        return true;
    }
    if (!AbrePorta(p.PortaSerial)) {
        Finaliza();
        return true;
    }
    limpaRespostas();
    EnviaComando(Comando::EnviaEmpregador, requisicaoEmpregador(nome, cpfcnpj, cei, local, tipo));
    return true;
}

bool MotorREP2::EnviaEmpregadorManutencao(const TParametrosComunicacao &p, const QString &nome,
                                          const QString &cpfcnpj, const QString &cei, const QString &local,
                                          int tipo)
{
    // No field check here; any tipo other than 1 is sent as 0.
    return iniciaPedido(p, QStringLiteral("Envio de empregador"), Comando::EnviaEmpregador,
                        requisicaoEmpregador(nome, cpfcnpj, cei, local, tipo == 1 ? 1 : 0));
}

bool MotorREP2::RecebeEmpregador(const TParametrosComunicacao &p)
{
    return iniciaPedido(p, QStringLiteral("Receber empregador"), Comando::RecebeEmpregador,
                        QByteArrayLiteral("#PME"));
}

bool MotorREP2::EnviaFuncionario(const TParametrosComunicacao &p, const QString &codigo,
                                 const QString &matricula, const QString &pis, const QString &nome, int acao)
{
    if (!inicia(p, QStringLiteral("Envio de funcionário")))
        return false;
    if (!AbrePorta(p.PortaSerial)) {
        Finaliza();
        return true;
    }
    limpaRespostas();
    // Checked after the port is open, so a bad action still goes through the closing pause.
    if (!letraAcao(acao)) {
        // No mode letter exists for it: nothing is sent.
        defineResultado(retornoDoCodigo(RetOperacao));
        Finaliza();
        return true;
    }
    EnviaComando(Comando::EnviaFuncionario, requisicaoFuncionario(codigo, matricula, pis, nome, acao));
    return true;
}

bool MotorREP2::LeituraMT(const TParametrosComunicacao &p, const QString &arquivo)
{
    if (!inicia(p, QStringLiteral("Leitura MT")))
        return false;
    // An empty or blank name is refused before the port is opened.
    if (arquivo.trimmed().isEmpty()) {
        defineResultado(retornoDoCodigo(RetNomeArquivo));
        Finaliza();
        return true;
    }
    if (!AbrePorta(p.PortaSerial)) {
        Finaliza();
        return true;
    }
    limpaRespostas();
    // The target is stored here; consomeByte writes to it when "!OK" arrives.
    m_arquivoMT = arquivo;
    EnviaComando(Comando::LeituraMT, QByteArrayLiteral("#LMT"));
    return true;
}

// --- Maintenance ----------------------------------------------------------------

bool MotorREP2::LeituraMTManutencao(const TParametrosComunicacao &p)
{
    // A copy: LeituraMT sets the target from its argument.
    const QString ultimo = m_arquivoMT;
    // The file last used, the window's mt.txt default until another read names one.
    return LeituraMT(p, ultimo);
}

bool MotorREP2::validaMatricula(const QString &matricula, QByteArray *bcd)
{
    // m_recusa takes the check's text; the return is false only when matriculaBCD gives nothing.
    m_recusa = verificaMatricula(matricula);
    const auto b = matriculaBCD(matricula);
    if (!b)
        return false;
    *bcd = *b;
    // Padded on the left to 8 digits, "1234" becoming "00001234", the form used in template file
    // names.
    m_matricula = CompletaTexto(matricula.trimmed(), 8, Lado::Esquerda, QStringLiteral("0"));
    return true;
}

bool MotorREP2::EnviaSenha(const TParametrosComunicacao &p, const QString &senha)
{
    // Refused while busy so m_recusa is not overwritten during a conversation.
    if (m_ativo)
        return false;
    m_recusa = verificaSenha(senha);
    // A refused password returns false and starts no conversation; the text stays in m_recusa.
    if (!m_recusa.isEmpty())
        return false;
    return iniciaPedido(p, QStringLiteral("Senha"), Comando::Senha, requisicaoSenha(senha));
}

bool MotorREP2::IniciaMT(const TParametrosComunicacao &p)
{
    if (m_ativo)
        return false;
    return iniciaPedido(p, QStringLiteral("Inicia MT"), Comando::IniciaMT, QByteArrayLiteral("#IMT"));
}

bool MotorREP2::IniciaMRP(const TParametrosComunicacao &p)
{
    return iniciaPedido(p, QStringLiteral("Inicia MRP"), Comando::IniciaMRP, QByteArrayLiteral("#RMR"));
}

bool MotorREP2::LeTemplate(const TParametrosComunicacao &p, const QString &matricula, const QString &dedo)
{
    if (m_ativo)
        return false;
    QByteArray bcd;
    if (!validaMatricula(matricula, &bcd))
        return false;
    // The finger is checked after the matrícula, so m_recusa holds the first refusal met.
    m_recusa = verificaDedo(dedo);
    if (!m_recusa.isEmpty())
        return false;
    // The finger goes on the wire as one byte and is kept as text for the file name.
    const int d = dedo.trimmed().toInt();
    m_dedo = dedo.trimmed();
    return iniciaPedido(p, QStringLiteral("Receber biometria"), Comando::LeTemplate,
                        requisicaoLeTemplate(bcd, static_cast<quint8>(d)));
}

bool MotorREP2::GravaTemplate(const TParametrosComunicacao &p, const QString &matricula,
                              const QString &arquivo)
{
    if (m_ativo)
        return false;
    QByteArray bcd;
    if (!validaMatricula(matricula, &bcd))
        return false;
    // Names that are not absolute are read from the program folder.
    const QString caminho = QFileInfo(arquivo).isAbsolute() ? arquivo : PastaPrograma() + arquivo;
    std::optional<QByteArray> corpo;
    bool existe = QFileInfo::exists(caminho);
    if (existe) {
        QFile f(caminho);
        // An unreadable file is treated as a missing one.
        if (!f.open(QIODevice::ReadOnly)) {
            existe = false;
        } else {
            corpo = corpoDeTextoHex(f.readAll());
            if (!corpo || corpo->size() != TamanhoTemplate) {
                // Sending it would put a body the header does not describe on the wire.
                inicia(p, QStringLiteral("Enviar biometria"));
                limpaRespostas();
                adicionaResposta(QStringLiteral("Arquivo de template inválido: \"") + arquivo +
                                 QLatin1Char('"'));
                Finaliza();
                return true;
            }
        }
    }
    inicia(p, QStringLiteral("Enviar biometria"));
    if (!AbrePorta(p.PortaSerial)) {
        Finaliza();
        return true;
    }
    limpaRespostas();
    // A missing file still sends the request, with no body.
    if (!existe) {
        adicionaResposta(QStringLiteral("Arquivo não existe: \"") + arquivo + QLatin1Char('"'));
        corpo.reset();
    }
    EnviaComando(Comando::GravaTemplate, requisicaoGravaTemplate(bcd, corpo));
    return true;
}

bool MotorREP2::ContaTemplates(const TParametrosComunicacao &p, const QString &matricula)
{
    if (m_ativo)
        return false;
    QByteArray bcd;
    if (!validaMatricula(matricula, &bcd))
        return false;
    return iniciaPedido(p, QStringLiteral("Verifica templates"), Comando::ContaTemplates,
                        requisicaoContaTemplates(bcd));
}

bool MotorREP2::ApagaTemplatesMatricula(const TParametrosComunicacao &p, const QString &matricula)
{
    if (m_ativo)
        return false;
    QByteArray bcd;
    if (!validaMatricula(matricula, &bcd))
        return false;
    return iniciaPedido(p, QStringLiteral("Excluir template"), Comando::ApagaTemplatesMatricula,
                        requisicaoApagaTemplates(bcd));
}

bool MotorREP2::TemplatesDisponiveis(const TParametrosComunicacao &p)
{
    return iniciaPedido(p, QStringLiteral("Templates disponíveis"), Comando::TemplatesDisponiveis,
                        QByteArrayLiteral("#DID"));
}

bool MotorREP2::ApagaTodasTemplates(const TParametrosComunicacao &p)
{
    return iniciaPedido(p, QStringLiteral("Apagar todas as templates"), Comando::ApagaTodasTemplates,
                        QByteArrayLiteral("#ZTL"));
}

bool MotorREP2::ListaTemplates(const TParametrosComunicacao &p)
{
    if (!inicia(p, QStringLiteral("Lista templates")))
        return false;
    if (!AbrePorta(p.PortaSerial)) {
        Finaliza();
        return true;
    }
    limpaRespostas();
    // The list starts at block 0; aoPausaLista asks for each next block up to 255.
    m_indiceLista = 0;
    m_inicioBloco = true;
    EnviaComando(Comando::ListaTemplates, requisicaoListaTemplates(0));
    return true;
}

QStringList MotorREP2::arquivosTemplate()
{
    // Only files of the program folder named template*.dig, sorted by name.
    return QDir(PastaPrograma()).entryList({QStringLiteral("template*.dig")}, QDir::Files, QDir::Name);
}

QString MotorREP2::nomeArquivoTemplate(const QString &matricula, const QString &dedo)
{
    // The inverse of the names the window lists: "template" + matrícula + "_" + finger + ".dig".
    return QStringLiteral("template") + matricula + QLatin1Char('_') + dedo + QStringLiteral(".dig");
}

} // namespace kelvo
