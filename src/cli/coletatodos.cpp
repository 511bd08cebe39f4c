/*
 * Implements collect --all. It reads every row of tbcoletor and sorts each one: rows without a
 * company are skipped, rows with a register problem are reported as failures, and the rest are
 * queued under the string of their link. ColetaTodos keeps a FIFO queue and a busy flag per link.
 * It launches this same program as "collect --rep ID" for each REP, up to the concurrency bound,
 * and never runs two children on one link at once. When a child ends, ColetaTodos builds a
 * ResultadoRep from its exit status and output, emits repConcluido and starts more children. It
 * emits concluida once nothing is active. The command prints each line as it arrives and then a
 * summary.
 */
#include "cli/coletatodos.h"

#include "data/atualizabanco.h"
#include "data/dmdados.h"
#include "data/sistema.h"
#include "device/common/afd.h"
#include "device/common/parametros.h"
#include "device/common/portasserial.h"
#include "operations/coletaafd.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <chrono>

namespace kelvo::cli {

bool ehColetaTodos(const QStringList &argumentos)
{
    // "--all" is matched anywhere among the arguments after collect.
    return argumentos.contains(QLatin1String("--all"));
}

QString usoColetaTodos()
{
    return QStringLiteral(
        "uso: kelvo-rep [--ini ARQUIVO] [--user U --password P] collect --all [--folder PASTA] "
        "[--jobs N]");
}

bool leOpcoesColetaTodos(const QStringList &argumentos, OpcoesColetaTodos *o, QString *erro)
{
    *o = OpcoesColetaTodos();
    for (int i = 0; i < argumentos.size(); ++i) {
        const QString a = argumentos.at(i);
        // "--all" is skipped wherever it sits. Any other flag, including --rep or --code, is an
        // error.
        if (a == QLatin1String("--all"))
            continue;
        if (a != QLatin1String("--folder") && a != QLatin1String("--jobs")) {
            *erro = QStringLiteral("argumento desconhecido com --all: ") + a;
            return false;
        }
        if (i + 1 >= argumentos.size()) {
            *erro = QStringLiteral("falta o valor de ") + a;
            return false;
        }
        const QString v = argumentos.at(++i);
        if (a == QLatin1String("--folder")) {
            if (v.trimmed().isEmpty()) {
                *erro = QStringLiteral("--folder precisa de uma pasta");
                return false;
            }
            o->pasta = v;
        } else {
            bool ok = false;
            o->simultaneas = v.toInt(&ok);
            // "--jobs 0" is rejected because 0 stays the "not given" default, which the command
            // turns into one child per link.
            if (!ok || o->simultaneas < 1) {
                *erro = QStringLiteral("--jobs precisa de um número maior que zero: ") + v;
                return false;
            }
        }
    }
    return true;
}

namespace {

// The link a register row names, or the reason it names none.
QString ligacaoDaLinha(const LinhaColetor &linha, QString *problema)
{
    // The returned string is the key that serializes REPs: rows that produce equal strings are
    // collected one after another. The type is trimmed and upper-cased, so " t" counts as TCP.
    const QString tipo = linha.tipocomunicacao.trimmed().toUpper();
    if (tipo == QLatin1String("T")) {
        const QString ip = linha.ip.trimmed();
        if (ip.isEmpty()) {
            *problema = QStringLiteral("O REP não tem endereço IP no cadastro.");
            return QString();
        }
        // A host name or an address: no spaces, no characters a name cannot have.
        static const QRegularExpression nome(QStringLiteral("^[A-Za-z0-9._:-]+$"));
        QHostAddress endereco;
        if (!nome.match(ip).hasMatch() ||
            (ip.front().isDigit() && ip.count(QLatin1Char('.')) == 3 && !endereco.setAddress(ip))) {
            *problema =
                QStringLiteral("Endereço IP inválido no cadastro do REP: \"") + ip + QStringLiteral("\".");
            return QString();
        }
        bool ok = true;
        const QString textoPorta = linha.portaip.toString().trimmed();
        // An empty port takes the default. "3000" gives 3000, "70000" fails the range check, and
        // "abc" fails the toInt check.
        const int porta =
            textoPorta.isEmpty() ? TParametrosComunicacao::PortaIPPadrao : textoPorta.toInt(&ok);
        if (!ok || porta < 1 || porta > 65535) {
            *problema = QStringLiteral("Porta IP inválida no cadastro do REP: \"") + textoPorta +
                        QStringLiteral("\".");
            return QString();
        }
        // The host is lower-cased, so "REP1" and "rep1" on the same port share one link,
        // "tcp:rep1:3000".
        return QStringLiteral("tcp:") + ip.toLower() + QLatin1Char(':') + QString::number(porta);
    }
    if (tipo == QLatin1String("S")) {
        const TParametrosComunicacao p = preencheParametros(linha);
        if (p.PortaSerial <= 0) {
            *problema = QStringLiteral("O REP não tem porta serial no cadastro.");
            return QString();
        }
        // Two numbers mapped to one device (or to links to it) are one port.
        const QString dispositivo = dispositivoDaPorta(p.PortaSerial);
        // With no device known for the number, the link is keyed only by "COM" and the number.
        if (dispositivo.isEmpty())
            return QStringLiteral("COM") + QString::number(p.PortaSerial);
        // canonicalFilePath resolves links and returns empty when the path does not exist; in that
        // case the device path is kept as it is.
        const QString canonico = QFileInfo(dispositivo).canonicalFilePath();
        return QStringLiteral("serial:") + (canonico.isEmpty() ? dispositivo : canonico);
    }
    *problema = QStringLiteral("Tipo de comunicação inválido no cadastro do REP: \"") +
                linha.tipocomunicacao.trimmed() + QStringLiteral("\".");
    return QString();
}

// Records of an AFD file: every line but the header and the trailer.
int registrosDoArquivo(const QString &arquivo)
{
    QFile f(arquivo);
    // Returns -1 when the file cannot be opened. linhaDoResultado then prints 0 records.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int n = 0;
    for (const QString &linha : divideLinhasAFD(QString::fromLatin1(f.readAll()))) {
        // The trailer starts with nine 9s; the header is the type-1 line.
        const QChar tipo = tipoRegistroAFD(linha);
        // Lines whose record type comes back null are not counted either.
        if (!tipo.isNull() && tipo != QLatin1Char('1') && !linha.startsWith(QLatin1String("999999999")))
            ++n;
    }
    return n;
}

QString agoraNoServidor()
{
    // The start time is taken from the database server's clock instead of this machine's. The
    // query text is chosen by server kind.
    const QVariant v = dmDados().valor(dmDados().sqlServer() ? QStringLiteral("select getdate()")
                                                             : QStringLiteral("select now()"));
    // An unreadable value gives an empty string, which makes paginasDesde report -1 ("unknown").
    return v.toDateTime().isValid() ? v.toDateTime().toString(Qt::ISODate) : QString();
}

// Pages of the REP stored since `desde` (server time): those this run read.
int paginasDesde(const QString &codigo, const QString &desde)
{
    // Returns -1 when the start time is unknown or the data module is not connected.
    if (desde.isEmpty() || !dmDados().conectado())
        return -1;
    ErroBanco e;
    // The idrep column is matched against the REP's code, not its idcoletor. Rows stored at or
    // after the child's start are counted.
    const QVariant v = dmDados().valor(
        QStringLiteral("select count(*) from tbmemoriarep where idrep = :pidrep and dthcoleta >= :pdesde"),
        {{QStringLiteral("pidrep"), codigo},
         {QStringLiteral("pdesde"), QDateTime::fromString(desde, Qt::ISODate)}},
        &e);
    // A null value, such as from a failed query, gives -1.
    return v.isNull() ? -1 : v.toInt();
}

// The line of the child's output that says why it failed: the last message the
// flow showed, else the last error line.
QString mensagemDoFilho(const QString &saida, const QString &erros)
{
    // Standard output is searched before standard error, each from its last line back. The "AFD: "
    // line is skipped. For output "Conectando\nAFD: x", the result is "Conectando".
    for (const QString &fonte : {saida, erros}) {
        const QStringList linhas = fonte.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (auto it = linhas.crbegin(); it != linhas.crend(); ++it) {
            const QString l = it->trimmed();
            if (!l.isEmpty() && !l.startsWith(QLatin1String("AFD: ")))
                return l;
        }
    }
    return QString();
}

} // namespace

bool repsDoCadastro(QList<RepDaColeta> *reps, QString *erro)
{
    reps->clear();
    QSqlQuery q(dmDados().ConexaoBD());
    // Ordering by code and then by id keeps the ids of duplicate codes in ascending order in the
    // message below.
    if (!q.exec(QStringLiteral("select idcoletor, codigocoletor, descricao, idempresa, tipocomunicacao, ip, "
                               "portaip, portaserial from tbcoletor order by codigocoletor, idcoletor"))) {
        *erro = q.lastError().text();
        return false;
    }
    QMap<QString, QList<int>> porCodigo; // positions of the REPs with a company, by code
    while (q.next()) {
        const QSqlRecord r = q.record();
        RepDaColeta rep;
        rep.idcoletor = r.value(QStringLiteral("idcoletor")).toInt();
        rep.codigo = r.value(QStringLiteral("codigocoletor")).toString().trimmed();
        rep.descricao = r.value(QStringLiteral("descricao")).toString().trimmed();
        // A null or zero idempresa marks the row as without a company. Such rows get no link and
        // no problem, and they stay out of the duplicate check.
        rep.semEmpresa = r.value(QStringLiteral("idempresa")).toInt() == 0;
        if (!rep.semEmpresa) {
            // With no code there is no key to store pages under, so the link is not even computed.
            if (rep.codigo.isEmpty())
                rep.problema = QStringLiteral("O REP não tem código no cadastro.");
            else
                rep.ligacao = ligacaoDaLinha(linhaColetorDe(r), &rep.problema);
            // Rows that already have a link problem are still recorded, so a duplicate code is
            // reported on every row that shares it.
            if (!rep.codigo.isEmpty())
                porCodigo[rep.codigo].append(int(reps->size()));
        }
        reps->append(rep);
    }
    // Pages are stored under the code: two rows with one code would mix their
    // memories, so neither is collected until the register is put right.
    for (auto it = porCodigo.cbegin(); it != porCodigo.cend(); ++it) {
        if (it->size() < 2)
            continue;
        QStringList ids;
        for (int i : *it)
            ids << QString::number(reps->at(i).idcoletor);
        // This message replaces any earlier problem on the row. If code "7" sits on REPs 3 and 9,
        // both rows get "(REPs 3, 9)".
        for (int i : *it)
            (*reps)[i].problema = QStringLiteral("O código ") + it.key() +
                                  QStringLiteral(" está em mais de um REP do cadastro (REPs ") +
                                  ids.join(QStringLiteral(", ")) + QStringLiteral("); corrija o cadastro.");
    }
    return true;
}

QString linhaDoResultado(const ResultadoRep &r)
{
    // Example line: "REP 7 - Portaria: coletado, 12 página(s) lida(s), 340 registro(s) no arquivo
    // /afd/x.txt".
    QString l =
        QStringLiteral("REP ") + (r.rep.codigo.isEmpty() ? QStringLiteral("(sem código)") : r.rep.codigo);
    if (!r.rep.descricao.isEmpty())
        l += QStringLiteral(" - ") + r.rep.descricao;
    l += QStringLiteral(": ");
    if (!r.sucesso)
        return l + QStringLiteral("falhou: ") + r.mensagem;
    // A negative record count (no file) prints as 0. A negative page count prints as unknown.
    l += QStringLiteral("coletado, ") +
         (r.paginas < 0 ? QStringLiteral("páginas lidas não conhecidas")
                        : QString::number(r.paginas) + QStringLiteral(" página(s) lida(s)")) +
         QStringLiteral(", ") + QString::number(qMax(r.registros, 0)) +
         QStringLiteral(" registro(s) no arquivo ") + r.arquivo;
    return l;
}

// ---------------------------------------------------------------- ColetaTodos

struct ColetaTodos::Filho
{
    RepDaColeta rep;
    // Created with ColetaTodos as parent, so QObject ownership frees any process this code has not
    // deleted.
    QProcess *processo = nullptr;
    // Parented to the process, so the timer goes away with it.
    QTimer *limite = nullptr;
    QString inicioNoServidor;
    // Set by the timeout before the kill, so the finished handler reports a timeout rather than an
    // abnormal end.
    bool morto = false;
};

ColetaTodos::ColetaTodos(const QString &programa, const QStringList &argumentosBase, QObject *parent)
    : QObject(parent), m_programa(programa), m_argumentosBase(argumentosBase)
{
}

ColetaTodos::~ColetaTodos()
{
    // Each handler is disconnected before the kill, so finished cannot re-enter aoTerminarFilho
    // during destruction. Each kill is waited on for up to 5 s. REPs still queued are dropped.
    for (Filho *f : std::as_const(m_ativos)) {
        f->processo->disconnect(this);
        f->processo->kill();
        f->processo->waitForFinished(5000);
        delete f;
    }
}

void ColetaTodos::adiciona(const RepDaColeta &rep)
{
    // The first REP of a link fixes that link's place in the start order. Later REPs on the same
    // link join the end of its queue.
    if (!m_filas.contains(rep.ligacao))
        m_ordemLigacoes.append(rep.ligacao);
    m_filas[rep.ligacao].append(rep);
}

void ColetaTodos::inicia()
{
    // Starting with nothing added still emits concluida through the queued timer, so the caller's
    // loop exits once it runs.
    m_iniciada = true;
    iniciaProximos();
}

void ColetaTodos::iniciaProximos()
{
    // Walks the links in first-seen order and starts at most one child per free link that has
    // queued REPs, stopping at the bound. qMax turns a bound of 0 into 1.
    for (const QString &ligacao : std::as_const(m_ordemLigacoes)) {
        if (m_ativos.size() >= qMax(1, m_simultaneas))
            break;
        if (!m_ligacaoOcupada.value(ligacao) && !m_filas.value(ligacao).isEmpty())
            iniciaFilho(ligacao);
    }
    if (m_ativos.isEmpty()) {
        // Queued: the last line is printed before the caller hears the end.
        QTimer::singleShot(0, this, &ColetaTodos::concluida);
    }
}

void ColetaTodos::iniciaFilho(const QString &ligacao)
{
    auto *f = new Filho;
    // takeFirst keeps each link's queue FIFO. The link is marked busy before launch, so the same
    // pass cannot start it twice.
    f->rep = m_filas[ligacao].takeFirst();
    m_ligacaoOcupada[ligacao] = true;
    m_ativos.append(f);
    // Taken before launch, so pages the child stores count for this run.
    f->inicioNoServidor = agoraNoServidor();

    QStringList args = m_argumentosBase;
    // For example: "--ini /etc/k.ini collect --rep 12 --file /afd/<default name>".
    args << QStringLiteral("collect") << QStringLiteral("--rep") << QString::number(f->rep.idcoletor);
    if (!m_pasta.isEmpty())
        args << QStringLiteral("--file")
             << QDir(m_pasta).filePath(QFileInfo(nomeArquivoAFDPadrao(f->rep.codigo)).fileName());

    f->processo = new QProcess(this);
    f->limite = new QTimer(f->processo);
    f->limite->setSingleShot(true);
    connect(f->limite, &QTimer::timeout, this, [f] {
        f->morto = true;
        f->processo->kill();
    });
    // A killed child also ends here, with morto already set by the timeout.
    connect(f->processo, &QProcess::finished, this, [this, f] { aoTerminarFilho(f, f->morto, QString()); });
    connect(f->processo, &QProcess::errorOccurred, this, [this, f](QProcess::ProcessError e) {
        // Other process errors, such as a crash, arrive through finished. Only a failure to start
        // needs this path.
        if (e == QProcess::FailedToStart)
            aoTerminarFilho(f, false, f->processo->errorString());
    });
    // The time limit starts before the process does, so a start that hangs is covered too.
    f->limite->start(std::chrono::seconds(m_limiteSegundos));
    f->processo->start(m_programa, args);
}

void ColetaTodos::aoTerminarFilho(Filho *f, bool morto, const QString &erroProcesso)
{
    // A child already handled is no longer in m_ativos, so a second signal for it does nothing.
    if (!m_ativos.removeOne(f))
        return;
    f->limite->stop();
    ResultadoRep r;
    r.rep = f->rep;
    const QString saida = QString::fromUtf8(f->processo->readAllStandardOutput());
    const QString erros = QString::fromUtf8(f->processo->readAllStandardError());
    const bool normal = erroProcesso.isEmpty() && !morto && f->processo->exitStatus() == QProcess::NormalExit;
    // The last "AFD: " line wins. The path is the text after the five-character prefix, trimmed.
    for (const QString &l : saida.split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("AFD: ")))
            r.arquivo = l.mid(5).trimmed();
    // Success needs a normal exit with code 0, no start error and no timeout kill.
    r.sucesso = normal && f->processo->exitCode() == 0;
    if (r.sucesso) {
        r.registros = registrosDoArquivo(r.arquivo);
    } else if (!erroProcesso.isEmpty()) {
        r.mensagem =
            QStringLiteral("não foi possível iniciar a coleta (") + erroProcesso + QStringLiteral(").");
    } else if (morto) {
        const int t = m_limiteSegundos;
        // The limit shows in the largest whole unit: 14400 gives "4 h", 120 gives "2 min", 90
        // gives "90 s".
        const QString limite = t % 3600 == 0 ? QString::number(t / 3600) + QStringLiteral(" h")
                               : t % 60 == 0 ? QString::number(t / 60) + QStringLiteral(" min")
                                             : QString::number(t) + QStringLiteral(" s");
        r.mensagem =
            QStringLiteral("a coleta não terminou em ") + limite +
            QStringLiteral(" e foi interrompida; as páginas já gravadas ficam para a próxima coleta.");
    } else if (f->processo->exitStatus() != QProcess::NormalExit) {
        r.mensagem = QStringLiteral("a coleta terminou de forma anormal.");
        const QString m = mensagemDoFilho(saida, erros);
        if (!m.isEmpty())
            r.mensagem += QStringLiteral(" Última mensagem: ") + m;
    } else {
        r.mensagem = mensagemDoFilho(saida, erros);
        if (r.mensagem.isEmpty())
            r.mensagem = QStringLiteral("a coleta terminou sem sucesso (código ") +
                         QString::number(f->processo->exitCode()) + QStringLiteral(").");
    }
    // Computed for every result, though linhaDoResultado shows pages only on success.
    r.paginas = paginasDesde(r.rep.codigo, f->inicioNoServidor);
    // The link is freed before iniciaProximos, so the next REP on it can start right away.
    m_ligacaoOcupada[f->rep.ligacao] = false;
    // deleteLater is used because this runs inside the process's own signal, and deleting the
    // sender while it emits is not allowed.
    f->processo->deleteLater();
    delete f;
    // Emitted before more children start, so this REP's line prints first.
    Q_EMIT repConcluido(r);
    iniciaProximos();
}

// ---------------------------------------------------------------- the command

int comandoColetaTodos(const QStringList &argumentos, const OpcoesBanco &banco, QTextStream &saida,
                       QTextStream &erros)
{
    OpcoesColetaTodos o;
    QString e;
    // Bad arguments print the reason and the usage text, and exit 2 before any connection.
    if (!leOpcoesColetaTodos(argumentos, &o, &e)) {
        erros << e << Qt::endl << usoColetaTodos() << Qt::endl;
        return 2;
    }
    preparaConfigBanco(banco);
    releConfiguracaoSerial();
    QString pasta;
    if (!o.pasta.isEmpty()) {
        // Made absolute and created once, including missing parents. If creation fails, the run
        // ends with 1 before any REP is touched.
        pasta = QFileInfo(o.pasta).absoluteFilePath();
        if (!QDir().mkpath(pasta)) {
            saida << "Não foi possível criar a pasta dos arquivos AFD: " << pasta << Qt::endl;
            return 1;
        }
    }
    TdmDados dm;
    // Brought up to date once here, so the children find nothing to upgrade.
    dm.aposConectar = [] { AtualizaBanco(); };
    ErroBanco erro;
    if (!dm.conecta(&erro)) {
        saida << "Não foi possível conectar ao banco de dados. Mensagem: " << erro.texto() << Qt::endl;
        return 1;
    }
    QList<RepDaColeta> reps;
    if (!repsDoCadastro(&reps, &e)) {
        saida << "Não foi possível ler o cadastro de REPs. Mensagem: " << e << Qt::endl;
        return 1;
    }

    QStringList base;
    // The children read the same settings file, named by its full path.
    if (!banco.ini.isEmpty())
        base << QStringLiteral("--ini") << QFileInfo(banco.ini).absoluteFilePath();
    if (!banco.usuario.isEmpty())
        base << QStringLiteral("--user") << banco.usuario << QStringLiteral("--password") << banco.senha;
    // Each child is this same executable.
    ColetaTodos coleta(QCoreApplication::applicationFilePath(), base);
    coleta.definePasta(pasta);
    bool ok = false;
    // KELVO_COLETA_LIMITE, in seconds, replaces the 4-hour limit. A value that is not a number, or
    // is zero or less, is ignored.
    const int limite = qEnvironmentVariableIntValue("KELVO_COLETA_LIMITE", &ok);
    if (ok && limite > 0)
        coleta.defineLimite(limite);

    int coletados = 0, falhas = 0, semEmpresa = 0;
    // Counts and prints both register problems and children's results, so both count toward the
    // exit status.
    auto imprime = [&](const ResultadoRep &r) {
        r.sucesso ? ++coletados : ++falhas;
        saida << linhaDoResultado(r) << Qt::endl;
    };
    for (const RepDaColeta &rep : std::as_const(reps)) {
        if (rep.semEmpresa) {
            // REPs without a company are neither collected nor counted as failures, so they never
            // change the exit status.
            ++semEmpresa;
            saida << "REP " << rep.codigo << (rep.descricao.isEmpty() ? QString() : " - " + rep.descricao)
                  << ": ignorado, sem empresa (receba a empresa deste coletor)." << Qt::endl;
        } else if (!rep.problema.isEmpty()) {
            ResultadoRep r;
            r.rep = rep;
            r.mensagem = rep.problema;
            // A register problem is reported as a failure without starting a child.
            imprime(r);
        } else {
            coleta.adiciona(rep);
        }
    }
    // Without --jobs, the bound is one child per link, capped at MaxSimultaneasPadrao: 3 links
    // give 3, and 40 links give 16.
    coleta.defineSimultaneas(
        o.simultaneas > 0 ? o.simultaneas : qMin(coleta.ligacoes(), int(ColetaTodos::MaxSimultaneasPadrao)));

    QEventLoop laco;
    // Using coleta as the context ties the connection's lifetime to coleta.
    QObject::connect(&coleta, &ColetaTodos::repConcluido, &coleta, imprime);
    QObject::connect(&coleta, &ColetaTodos::concluida, &laco, &QEventLoop::quit);
    coleta.inicia();
    laco.exec();

    saida << "Coleta de todos os REPs: " << coletados << " coletado(s), " << falhas << " com falha, "
          << semEmpresa << " sem empresa (ignorado(s))." << Qt::endl;
    // Any failed REP, including one that failed on a register problem, makes the exit status 1.
    return falhas == 0 ? 0 : 1;
}

} // namespace kelvo::cli
