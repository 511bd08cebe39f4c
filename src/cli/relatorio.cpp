/*
 * Handles the report and mail commands, and creates the application object for every kelvo-rep
 * run. criaAplicacao finds the command with a scan like the dispatcher's, and builds a
 * QGuiApplication only for report, on the offscreen platform unless QT_QPA_PLATFORM is already
 * set. report parses its filters, connects, and feeds pages from a report builder into a PDF
 * writer in steps of 1000 rows, printing progress on erros. mail fills the email data from the
 * settings file and waits for the sending job in a local event loop.
 */
#include "cli/relatorio.h"

#include "data/atualizabanco.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "reports/definicoes.h"
#include "reports/email.h"
#include "reports/pdf.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>

namespace kelvo::cli {

using namespace kelvo::relatorios;

bool ehComandoRelatorio(const QString &comando)
{
    return comando == QLatin1String("report") || comando == QLatin1String("mail");
}

std::unique_ptr<QCoreApplication> criaAplicacao(int &argc, char **argv)
{
    // The command is the first word that is not an option or an option's value.
    bool relatorio = false;
    // For example, in "--ini x.ini report punches", --ini and x.ini are skipped and report is
    // found. --help and -h are skipped here, although the dispatcher stops at them.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--trace" || a == "--help" || a == "-h")
            continue;
        if (a.startsWith("--")) {
            ++i;
            continue;
        }
        // Only the first bare word counts. mail and every other command get a plain
        // QCoreApplication.
        relatorio = a == "report";
        break;
    }
    if (!relatorio)
        return std::make_unique<QCoreApplication>(argc, argv);
    // A platform already chosen in the environment is left alone.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

namespace {

QString usoRelatorio()
{
    return QStringLiteral(
        "uso: kelvo-rep [--ini ARQUIVO] [--user U --password S] report NOME --pdf ARQUIVO [--from DD/MM/AAAA "
        "--to DD/MM/AAAA] [--company ID] [--dept ID] [--pis PIS] [--rep CODIGO] [--situation "
        "collected|not-collected|both]\n"
        "  NOME: companies | departments | employees | collections | punches\n"
        "uso: kelvo-rep [--ini ARQUIVO] mail --to ENDEREÇOS --subject TEXTO [--body TEXTO] [--attach "
        "ARQUIVO]...\n");
}

int uso(QTextStream &erros, const QString &motivo)
{
    erros << "kelvo-rep: " << motivo << "\n" << usoRelatorio();
    erros.flush();
    return 2;
}

void abreConfiguracao(const OpcoesBanco &banco)
{
    usaPastaDoIni(banco);
}

// The first word is the report name. The rest are option/value pairs.
int relatorio(const QStringList &a, const OpcoesBanco &banco, QTextStream &saida, QTextStream &erros)
{
    if (a.isEmpty())
        return uso(erros, QStringLiteral("falta o nome do relatório"));
    TipoRelatorio tipo;
    if (!tipoPorNome(a.first(), &tipo))
        return uso(erros, QStringLiteral("relatório desconhecido: ") + a.first());
    Filtros f;
    QString pdf, de, ate;
    for (int i = 1; i < a.size(); ++i) {
        const QString &o = a.at(i);
        if (i + 1 >= a.size())
            return uso(erros, QStringLiteral("opção sem valor: ") + o);
        const QString v = a.at(++i);
        // ok starts true, so options with no parsing step always pass this check.
        bool ok = true;
        if (o == QLatin1String("--pdf"))
            pdf = v;
        else if (o == QLatin1String("--from"))
            de = v;
        else if (o == QLatin1String("--to"))
            ate = v;
        else if (o == QLatin1String("--company"))
            f.idempresa = v.toInt(&ok);
        else if (o == QLatin1String("--dept"))
            f.iddepto = v.toInt(&ok);
        else if (o == QLatin1String("--pis")) {
            // The PIS must be 1 to 12 digits and is left-padded with zeros. For example, "12345"
            // becomes "000000012345".
            QString d = v.trimmed();
            for (QChar c : d)
                ok = ok && c.isDigit();
            ok = ok && !d.isEmpty() && d.size() <= 12;
            f.pis = d.rightJustified(12, QLatin1Char('0'));
        } else if (o == QLatin1String("--rep"))
            f.rep = v.trimmed();
        else if (o == QLatin1String("--situation")) {
            if (v == QLatin1String("collected"))
                f.situacao = Situacao::Coletadas;
            else if (v == QLatin1String("not-collected"))
                f.situacao = Situacao::NaoColetadas;
            else if (v == QLatin1String("both"))
                f.situacao = Situacao::Ambas;
            else
                ok = false;
        } else
            return uso(erros, QStringLiteral("opção desconhecida: ") + o);
        // Each value is checked right after it is read, so the first bad option stops parsing.
        if (!ok)
            return uso(erros, QStringLiteral("valor inválido para ") + o + QStringLiteral(": ") + v);
    }
    if (pdf.isEmpty())
        return uso(erros, QStringLiteral("falta --pdf ARQUIVO"));
    const QDate hoje = QDate::currentDate();
    // The default range is the last 7 days up to today for collections, and today only for every
    // other report.
    f.de = tipo == TipoRelatorio::Coletas ? hoje.addDays(-7) : hoje;
    f.ate = hoje;
    if (!de.isEmpty())
        f.de = QDate::fromString(de, QStringLiteral("dd/MM/yyyy"));
    if (!ate.isEmpty())
        f.ate = QDate::fromString(ate, QStringLiteral("dd/MM/yyyy"));
    // fromString returns an invalid date for any other format, which is caught here.
    if (!f.de.isValid() || !f.ate.isValid())
        return uso(erros, QStringLiteral("data inválida (use DD/MM/AAAA)"));
    // A reversed range exits 2 with its own message and no usage text.
    if (f.ate < f.de) {
        erros << "Data inicial é maior que a data final. Favor redefinir" << Qt::endl;
        return 2;
    }

    // The database settings are read first, and then --user/--password override the login before
    // connecting.
    abreConfiguracao(banco);
    leConfigBanco();
    configBanco().usuarioLogin = banco.usuario;
    configBanco().senhaLogin = banco.senha;
    TdmDados dm;
    dm.aposConectar = [] { AtualizaBanco(); };
    ErroBanco eb;
    if (!dm.conecta(&eb)) {
        erros << eb.texto() << Qt::endl;
        return 1;
    }
    QString e;
    auto construtor = preparaRelatorio(tipo, f, &e);
    if (!construtor) {
        erros << e << Qt::endl;
        return 1;
    }
    EscritorPdf escritor(pdf, tituloRelatorio(tipo));
    if (!escritor.aberto()) {
        erros << "Não foi possível gravar o arquivo " << pdf << Qt::endl;
        return 1;
    }
    construtor->destino = [&escritor](Pagina &&p) { escritor.adiciona(p); };
    int proximoAviso = 5000;
    // passo(1000) returns true when the report is done. A progress line goes out once linhas
    // reaches each next multiple of 5000.
    while (!construtor->passo(1000)) {
        if (construtor->linhas() >= proximoAviso) {
            erros << construtor->linhas() << " linhas..." << Qt::endl;
            proximoAviso += 5000;
        }
    }
    if (!construtor->erro().isEmpty()) {
        // On a builder error the writer is closed without asking for its error text, and the exit
        // is 1.
        escritor.fecha(nullptr);
        erros << construtor->erro() << Qt::endl;
        return 1;
    }
    // An empty report exits 1 only when its type has a no-data message. Otherwise an empty PDF is
    // written.
    if (construtor->vazio() && !mensagemSemDados(tipo).isEmpty()) {
        // Nothing is written for an empty report, as nothing is previewed.
        saida << mensagemSemDados(tipo) << Qt::endl;
        return 1;
    }
    if (!escritor.fecha(&e)) {
        erros << "Não foi possível gravar o arquivo " << pdf << ": " << e << Qt::endl;
        return 1;
    }
    saida << "PDF: " << QFileInfo(pdf).absoluteFilePath() << " (" << construtor->paginas() << " página(s), "
          << construtor->linhas() << " linha(s))" << Qt::endl;
    return 0;
}

// Every option takes a value. Repeated --attach accumulates files, each made absolute against the
// current directory, while a repeated --to or --subject replaces the earlier one.
int email(const QStringList &a, const OpcoesBanco &banco, QTextStream &saida, QTextStream &erros)
{
    QString para, assunto, corpo;
    QStringList anexos;
    bool temAssunto = false;
    for (int i = 0; i < a.size(); ++i) {
        const QString &o = a.at(i);
        if (i + 1 >= a.size())
            return uso(erros, QStringLiteral("opção sem valor: ") + o);
        const QString v = a.at(++i);
        if (o == QLatin1String("--to"))
            para = v;
        else if (o == QLatin1String("--subject")) {
            assunto = v;
            temAssunto = true;
        } else if (o == QLatin1String("--body"))
            corpo = v;
        else if (o == QLatin1String("--attach"))
            anexos << QFileInfo(v).absoluteFilePath();
        else
            return uso(erros, QStringLiteral("opção desconhecida: ") + o);
    }
    // The subject may be empty text, but --subject must be given.
    if (para.trimmed().isEmpty() || !temAssunto)
        return uso(erros, QStringLiteral("informe --to e --subject"));
    abreConfiguracao(banco);
    // The email settings file is looked up only after the settings folder has been chosen.
    if (!existeConfigEmail()) {
        erros << "Configurações de email não encontradas: " << arquivoConfigEmail() << Qt::endl;
        return 1;
    }
    DadosEmail d = dadosDaConfig(leConfigEmail());
    d.destinatarios = para;
    d.assunto = assunto;
    // The body is split on newlines into lines. A body that was never given gives one empty line.
    d.corpo = corpo.split(QLatin1Char('\n'));
    d.anexos = anexos;
    d.mostraMensagens = false;
    ThEnviaEmail job(d);
    QEventLoop laco;
    // Queued so that a job finishing during inicia() still ends the loop.
    QObject::connect(&job, &ThEnviaEmail::terminou, &laco, &QEventLoop::quit, Qt::QueuedConnection);
    job.inicia();
    laco.exec();
    // On failure the generic message goes to saida and the job's detail to erros.
    if (!job.sucesso()) {
        saida << mensagemEmailFalhou() << Qt::endl;
        erros << job.detalhe() << Qt::endl;
        return 1;
    }
    saida << mensagemEmailEnviado() << Qt::endl;
    return 0;
}

} // namespace

// Any command other than report goes to mail. ehComandoRelatorio lets only these two through.
int comandoRelatorio(const QString &comando, const QStringList &argumentos, const OpcoesBanco &banco,
                     QTextStream &saida, QTextStream &erros)
{
    if (comando == QLatin1String("report"))
        return relatorio(argumentos, banco, saida, erros);
    return email(argumentos, banco, saida, erros);
}

} // namespace kelvo::cli
