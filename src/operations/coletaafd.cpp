/*
 * Collects an AFD file from a REP device and records it in the database. Helpers resolve the AFD
 * folder and the default file name, pick the message for a device return, and move the collected
 * lines into tbafd through two stored procedures. FluxoColetaAFD runs one collection at a time:
 * carregaColetor must succeed first, inicia logs the start and hands the device conversation to
 * ConversaREP, and aoConcluirConversa routes the result to aposColeta or falha. Every started run
 * ends in conclui, which clears the running flag and emits concluida.
 */
#include "operations/coletaafd.h"

#include "afdcheck/confereafd.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "device/common/afd.h"
#include "device/common/retorno.h"
#include "device/gen1/motorv1.h"
#include "device/gen2/motorrep2.h"
#include "integration/rh/horatrixafd.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace kelvo {

// Uses CONFIG/AFDFOLDER, or the program folder when that is missing or blank. Backslashes become
// slashes and a trailing slash is added. Returns an empty string when the folder cannot be
// created.
QString pastaAFD()
{
    QString pasta =
        ArquivoConfig().leTexto(QStringLiteral("CONFIG"), QStringLiteral("AFDFOLDER"), PastaPrograma());
    if (pasta.trimmed().isEmpty())
        pasta = PastaPrograma();
    pasta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    if (!QDir().mkpath(pasta))
        return QString();
    return pasta;
}

// The name is "AFD", then the trimmed code, "_", the date as yyMMdd and ".txt"; for example, code
// " 42 " gives AFD42_yyMMdd.txt in the AFD folder.
QString nomeArquivoAFDPadrao(const QString &codigocoletor, const QDate &hoje)
{
    QString pasta = pastaAFD();
    if (pasta.isEmpty()) // the folder cannot be made: the program folder
        pasta = PastaPrograma();
    return pasta + QStringLiteral("AFD") + codigocoletor.trimmed() + QStringLiteral("_") +
           hoje.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".txt");
}

// retorno has the form "code;text". The text after the first ';' wins when it carries "Mensagem: "
// or when the table has nothing for the code; otherwise the table message is used. A return with
// no ';' has empty text, so the table message is returned.
QString mensagemDaFalha(const QString &retorno)
{
    const QString tabela = MensagemRetorno(retorno);
    const QString texto = retorno.section(QLatin1Char(';'), 1);
    if (retorno.isEmpty())
        return tabela;
    if (texto.contains(QStringLiteral("Mensagem: ")) || (tabela.isEmpty() && !texto.isEmpty()))
        return texto;
    return tabela;
}

// SQL Server takes exec and other servers take call. The first procedure that fails returns its
// error and the second is not run; an empty result means both ran.
QString transfereParaTbAfd(const QString &codigocoletor, const QString &cache)
{
    TdmDados &dm = dmDados();
    const bool sqlServer = dm.sqlServer();
    ErroBanco erro;
    const QString mrp = sqlServer ? QStringLiteral("exec spTransferemrpafd :pidrep")
                                  : QStringLiteral("call spTransferemrpafd(:pidrep)");
    if (!dm.executa(mrp, {{QStringLiteral("pidrep"), codigocoletor}}, &erro))
        return erro.texto();
    const QString cacheSql = sqlServer ? QStringLiteral("exec spTransfereCacheAfd :pidrep, :pconteudo")
                                       : QStringLiteral("call spTransfereCacheAfd(:pidrep, :pconteudo)");
    if (!dm.executa(cacheSql,
                    {{QStringLiteral("pidrep"), codigocoletor}, {QStringLiteral("pconteudo"), cache}}, &erro))
        return erro.texto();
    return QString();
}

// ---------------------------------------------------------------- FluxoColetaAFD

FluxoColetaAFD::FluxoColetaAFD(QObject *parent) : QObject(parent)
{
    connect(&m_conversa, &ConversaREP::motorCriado, this, &FluxoColetaAFD::motorCriado);
    connect(&m_conversa, &ConversaREP::concluida, this, &FluxoColetaAFD::aoConcluirConversa);
}

FluxoColetaAFD::~FluxoColetaAFD() = default;

bool FluxoColetaAFD::carregaColetor(int idcoletor)
{
    // Reset first, so a failed lookup leaves idcoletor at 0 and inicia refuses to start.
    m_coletor = ColetorAFD();
    const std::optional<ColetorREP> c = coletorDoCadastro(idcoletor, true);
    if (!c)
        return false;
    m_coletor = *c;
    return true;
}

int FluxoColetaAFD::idPorCodigo(const QString &codigocoletor)
{
    // Returns 0 when the query fails or finds no collector.
    Dataset &ds = *dmDados().qyLocalizaColetor;
    if (!ds.abre({{QStringLiteral("pcodigocoletor"), codigocoletor}}) || ds.vazio())
        return 0;
    return ds.inteiro(QStringLiteral("idcoletor"));
}

bool FluxoColetaAFD::inicia(const QString &arquivo, bool filtro, const QDate &inicio, const QDate &fim)
{
    // Refuses while a run is active or no collector is loaded; in that case nothing is emitted.
    if (m_emAndamento || m_coletor.idcoletor == 0)
        return false;
    m_resultado = ResultadoColetaAFD();
    m_arquivo = arquivo;
    m_resultado.arquivo = arquivo;
    m_filtro = filtro;
    m_inicio = inicio;
    m_fim = fim;
    // Clears the shared last-collection state and the communication return before the new run.
    ultimaColetaAFD() = UltimaColetaAFD();
    RetornoComunicacao.clear();

    // The collection log: appended, its key from the server.
    ErroBanco e;
    // The log row starts as "N"; aposColeta marks it "S" only after the transfer succeeds.
    m_resultado.idlogcoleta = dmDados().insereLogColeta(QDateTime::currentDateTime(), m_coletor.idcoletor,
                                                        QStringLiteral("N"), QVariant(), QVariant(), &e);
    m_emAndamento = true;
    m_conversaEncerrada = false;
    if (m_resultado.idlogcoleta == 0) {
        // The failure is deferred to the event loop, so the caller receives true first and its
        // concluida handler runs after inicia returns.
        QTimer::singleShot(0, this, [this, e] {
            falha(QStringLiteral("Não foi possível registrar a coleta no banco de dados. Mensagem: ") +
                      e.texto(),
                  true);
        });
        return true;
    }
    // The serial number the device reports must be this REP's before any page
    // is read: the pages are stored under the one, the lines split under the other.
    const QString filtroTexto = m_filtro ? QStringLiteral("S") : QStringLiteral("N");
    // ConversaREP calls this with the engine for the device's generation; the filter goes as "S"
    // or "N" with the period dates.
    m_conversa.inicia(m_coletor, [this, filtroTexto](MotorREP &m, const TParametrosComunicacao &p) {
        return m.ColetaAFD(p, m_arquivo, filtroTexto, m_inicio, m_fim);
    });
    return true;
}

void FluxoColetaAFD::aoConcluirConversa()
{
    const ResultadoConversa &c = m_conversa.resultado();
    m_resultado.retorno = c.retorno;
    using S = ResultadoConversa::Situacao;
    switch (c.situacao) {
    case S::Sucesso:
        aposColeta();
        return;
    case S::ModeloDesconhecido:
        // Neither generation: say so rather than "no answer from the terminal".
        falha(MensagemRetorno(c.retorno) + QStringLiteral(" (modelo \"") + m_coletor.modelocoletor +
              QStringLiteral("\")"));
        return;
    case S::Ocupado:
        // An empty status means the device is busy; a status here means the model cannot collect
        // the AFD.
        falha(c.retornoStatus.isEmpty() ? QStringLiteral("O equipamento está ocupado com outra comunicação.")
                                        : QStringLiteral("Este modelo de REP ainda não coleta o AFD."));
        return;
    case S::ColetorDiferente:
        // Uses avisa rather than falha's informa, then concludes directly.
        encerraConversa();
        m_resultado.situacao = ResultadoColetaAFD::Situacao::Falhou;
        m_resultado.mensagem = mensagemColetorDiferente(c.numeroSerie);
        avisa(m_resultado.mensagem);
        conclui();
        return;
    case S::FalhaStatus:
    case S::FalhaOperacao:
    case S::NaoIniciada:
        falha(mensagemDaFalha(c.retorno));
        return;
    }
}

void FluxoColetaAFD::aposColeta()
{
    encerraConversa();
    // This engine's own build: other collections may run in this process.
    const UltimaColetaAFD coleta = motor() ? motor()->coletaConcluida() : UltimaColetaAFD();
    // The run needs a generated file whose reported serial number equals the collector's code.
    // With no engine, a default UltimaColetaAFD is checked instead.
    if (!coleta.gerado || coleta.numeroSerie.trimmed() != m_coletor.codigocoletor) {
        falha(mensagemColetorDiferente(coleta.numeroSerie));
        return;
    }
    TdmDados &dm = dmDados();

    // The lines reach tbafd before the log says the collection succeeded.
    const QString erroTransf = transfereParaTbAfd(m_coletor.codigocoletor, coleta.cache);
    if (!erroTransf.isEmpty()) {
        falha(QStringLiteral(
                  "O AFD foi gravado, mas não foi possível transferir as marcações para o banco de dados. "
                  "Mensagem: ") +
                  erroTransf,
              true);
        return;
    }
    ErroBanco e;
    if (!dm.atualizaLogColeta(m_resultado.idlogcoleta, QStringLiteral("S"), QDateTime::currentDateTime(),
                              &e)) {
        falha(QStringLiteral("Não foi possível registrar o fim da coleta no banco de dados. Mensagem: ") +
                  e.texto(),
              true);
        return;
    }

    // The kept copy: appended, never loaded.
    bool comRegistros = true;
    QByteArray bytes;
    QFile f(m_arquivo);
    // Backup problems only inform the operator; the collection still counts. An empty file means
    // no records in the period, while a file that cannot be opened keeps comRegistros true.
    if (!f.open(QIODevice::ReadOnly)) {
        informa(QStringLiteral("Não foi possível gerar o arquivo de backup da coleta do AFD. Mensagem: ") +
                f.errorString());
    } else {
        bytes = f.readAll();
        f.close();
        if (bytes.isEmpty()) {
            comRegistros = false;
        } else {
            m_resultado.idbackupafd =
                dm.insereBackupAFD(QDateTime::currentDateTime(), 0, bytes, m_coletor.codigocoletor, &e);
            // 0 means the backup row was not inserted.
            if (m_resultado.idbackupafd == 0)
                informa(QStringLiteral(
                            "Não foi possível gerar o arquivo de backup da coleta do AFD. Mensagem: ") +
                        e.texto());
        }
    }

    if (comRegistros) {
        m_resultado.situacao = ResultadoColetaAFD::Situacao::ComRegistros;
        m_resultado.mensagem = QStringLiteral("Coleta realizada com sucesso!");
        informa(m_resultado.mensagem);
        // Records the layout refuses get a short warning; the file stays as
        // the device sent it (it is the legal evidence).
        m_resultado.avisoConferencia = avisoConferenciaColeta(confereAFD(bytes));
        if (!m_resultado.avisoConferencia.isEmpty())
            avisa(m_resultado.avisoConferencia);
        // abreArquivo is optional. The file opens only when it is set and CONFIG/VERAFD is true
        // (the default).
        if (abreArquivo &&
            ArquivoConfig().leBooleano(QStringLiteral("CONFIG"), QStringLiteral("VERAFD"), true))
            abreArquivo(m_arquivo);
        // By INTEGRA/NIVEL, the file goes to the Horatrix RH import.
        EntregaAFDIntegracao(m_arquivo);
    } else {
        m_resultado.situacao = ResultadoColetaAFD::Situacao::SemRegistros;
        m_resultado.mensagem =
            QStringLiteral("Coleta foi realizada, porém não existem registros no período informado!");
        informa(m_resultado.mensagem);
    }
    conclui();
}

void FluxoColetaAFD::falha(const QString &mensagem, bool erroBanco)
{
    encerraConversa();
    m_resultado.situacao = ResultadoColetaAFD::Situacao::Falhou;
    m_resultado.mensagem = mensagem;
    // Database errors go through erro, and other failures through informa.
    if (erroBanco)
        erro(mensagem);
    else
        informa(mensagem);
    conclui();
}

void FluxoColetaAFD::encerraConversa()
{
    // Several failure routes can reach this, so conversaEncerrada is emitted at most once per run;
    // inicia resets the flag.
    if (m_conversaEncerrada)
        return;
    m_conversaEncerrada = true;
    Q_EMIT conversaEncerrada();
}

void FluxoColetaAFD::conclui()
{
    // The flag is cleared before the signal, so a handler can start a new run from concluida.
    m_emAndamento = false;
    Q_EMIT concluida();
}

} // namespace kelvo
