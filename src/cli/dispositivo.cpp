/*
 * Dispatches kelvo-rep. executaKelvoRep reads global options up to the first bare word, which
 * becomes the command. Database, collection, employee, report, Horatrix, AFD-check and fingerprint
 * commands go to their own modules with the login options, and they never use the line, model or
 * trace options read here. Device commands continue in this file: the settings file is applied,
 * the line and model are checked, argument counts are validated, and only then does a MotorREP
 * from criaMotorPorModelo run one action. If the engine is still talking after the call, the
 * application's event loop runs until terminou. RetornoComunicacao is then printed and turned into
 * the exit code.
 */
#include "cli/dispositivo.h"

#include "cli/afdcheck.h"
#include "cli/banco.h"
#include "cli/colaboradores.h"
#include "cli/coleta.h"
#include "cli/relatorio.h"
#include "cli/horatrix.h"
#include "cli/coletatodos.h"
#include "cli/digitaiscli.h"
#include "cli/templates.h"
#include "data/sistema.h"
#include "device/common/portasserial.h"
#include "device/common/retorno.h"
#include "operations/coletaafd.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <memory>

namespace kelvo::cli {

namespace {
// These are the device commands handled directly here. Template commands are accepted as well,
// through ehComandoTemplate.
const QStringList &comandosDispositivo()
{
    static const QStringList c{QStringLiteral("status"),        QStringLiteral("clock"),
                               QStringLiteral("employer-send"), QStringLiteral("employer-read"),
                               QStringLiteral("employee-send"), QStringLiteral("mt-read")};
    return c;
}

// Holds the chosen line. It stays Nenhuma until --tcp, --serial or --com is given, and each of
// those replaces the whole value, so the last one given wins.
struct Linha
{
    enum Tipo
    {
        Nenhuma,
        TCP,
        Serial,
        Com
    } tipo = Nenhuma;
    QString valor;
};

int usoErro(QTextStream &erros, const QString &motivo)
{
    erros << "kelvo-rep: " << motivo << "\n" << usoKelvoRep();
    erros.flush();
    return 2;
}

// toInt's result is stored even when conversion fails, as 0, so callers must check the returned
// flag.
bool inteiro(const QString &t, int *v)
{
    bool ok = false;
    *v = t.toInt(&ok);
    return ok;
}
} // namespace

bool ehComandoDispositivo(const QString &comando)
{
    return comandosDispositivo().contains(comando) || ehComandoTemplate(comando);
}

// Concatenates the device lines, the template usage, the database and report lines, the employee
// usage minus its first line (section from index 1), and the fingerprint usage.
QString usoKelvoRep()
{
    return QStringLiteral(
        "uso: kelvo-rep [--ini ARQUIVO] [--trace] LINHA [--model REP|REP2] COMANDO [ARGUMENTOS]\n"
        "  LINHA: --tcp HOST[:PORTA] | --serial DISPOSITIVO | --com N      (REP2: só serial)\n"
        "  status\n"
        "  clock [DD MM AAAA HH NN SS]                 (hora do computador quando omitida)\n"
        "  employer-send NOME CPFCNPJ CEI LOCAL TIPO   (TIPO 0 = CNPJ, 1 = CPF)\n"
        "  employer-read\n"
        "  employee-send CODIGO MATRICULA PIS NOME ACAO   (ACAO 0 inclui, 1 altera, 2 exclui)\n"
        "  mt-read ARQUIVO\n") +
           usoTemplates() +
           QStringLiteral(
        "kelvo-rep [--ini ARQUIVO] [--user U --password S] COMANDO\n"
        "  db-check | db-create | db-upgrade\n"
        "  collect (--rep ID | --code CODIGOCOLETOR) [--file F] [--from DD/MM/AAAA --to DD/MM/AAAA]\n"
        "  collect --all [--folder PASTA] [--jobs N]   todos os REPs com empresa, em paralelo por linha\n"
        "  report NOME --pdf ARQUIVO [--from D --to D] [--company ID] [--dept ID] [--pis PIS] [--rep CODIGO]\n"
        "         [--situation collected|not-collected|both]\n"
        "         NOME: companies | departments | employees | collections | punches\n"
        "  mail --to ENDEREÇOS --subject TEXTO [--body TEXTO] [--attach ARQUIVO]...\n"
        "  hr-detect | hr-import-afd --file ARQUIVO\n"
        "  afd-check ARQUIVO                           confere um AFD (Portaria 1510 ou 671)\n") +
           usoColaboradores().section(QLatin1Char('\n'), 1) + usoDigitais();
}

int executaKelvoRep(const QStringList &a, QTextStream &saida, QTextStream &erros)
{
    QString ini, usuario, senha, modelo = QStringLiteral("REP"), comando;
    bool rastrear = false;
    Linha linha;
    QStringList args;
    int i = 0;
    // --trace and --help take no value. Any other word starting with "--" consumes the next word,
    // even one that itself starts with "--". The first other word is the command, and everything
    // after it goes unread into args.
    for (; i < a.size(); ++i) {
        const QString &x = a.at(i);
        const bool temValor = i + 1 < a.size();
        if (x == QLatin1String("--trace")) {
            rastrear = true;
        } else if (x == QLatin1String("--help") || x == QLatin1String("-h")) {
            saida << usoKelvoRep();
            return 0;
        } else if (x.startsWith(QLatin1String("--"))) {
            if (!temValor)
                return usoErro(erros, QStringLiteral("opção sem valor: ") + x);
            const QString v = a.at(++i);
            if (x == QLatin1String("--ini"))
                ini = v;
            else if (x == QLatin1String("--user"))
                usuario = v;
            else if (x == QLatin1String("--password"))
                senha = v;
            else if (x == QLatin1String("--model"))
                modelo = v.toUpper();
            else if (x == QLatin1String("--tcp"))
                linha = {Linha::TCP, v};
            else if (x == QLatin1String("--serial"))
                linha = {Linha::Serial, v};
            else if (x == QLatin1String("--com"))
                linha = {Linha::Com, v};
            else
                return usoErro(erros, QStringLiteral("opção desconhecida: ") + x);
        } else {
            comando = x;
            args = a.mid(i + 1);
            break;
        }
    }
    // The command is empty when only options were given.
    if (comando.isEmpty())
        return usoErro(erros, QStringLiteral("falta o comando"));

    // Non-device commands are dispatched before the settings file and line are applied here, so
    // they receive the file only through OpcoesBanco.
    OpcoesBanco banco{ini, usuario, senha};
    if (ehComandoBanco(comando))
        return comandoBanco(comando, banco, saida, erros);
    if (ehComandoColeta(comando))
        return ehColetaTodos(args) ? comandoColetaTodos(args, banco, saida, erros)
                                   : comandoColeta(args, banco, saida, erros);
    if (ehComandoColaboradores(comando))
        return comandoColaboradores(comando, args, banco, saida, erros);
    if (ehComandoRelatorio(comando))
        return comandoRelatorio(comando, args, banco, saida, erros);
    if (ehComandoHoratrix(comando))
        return comandoHoratrix(comando, args, banco, saida, erros);
    if (comando == QLatin1String("afd-check"))
        return comandoAfdCheck(args, banco, saida, erros);
    if (ehComandoDigitais(comando))
        return comandoDigitais(comando, args, banco, saida, erros);
    if (!ehComandoDispositivo(comando))
        return usoErro(erros, QStringLiteral("comando desconhecido: ") + comando);

    if (!ini.isEmpty()) {
        // Traces and work files go beside the settings file given.
        definirPastaPrograma(QFileInfo(ini).absolutePath());
        abrirArquivoConfig(QFileInfo(ini).absoluteFilePath());
    }
    // Runs even without --ini, and after any switch of the settings file, so it reads the file
    // that is actually in use.
    releConfiguracaoSerial();

    // The model is upper-cased when read, so "rep2" is accepted. REP is the default.
    if (modelo != QLatin1String("REP") && modelo != QLatin1String("REP2"))
        return usoErro(erros, QStringLiteral("modelo desconhecido: ") + modelo);
    TParametrosComunicacao p;
    switch (linha.tipo) {
    case Linha::Nenhuma:
        return usoErro(erros, QStringLiteral("falta a linha: --tcp, --serial ou --com"));
    case Linha::TCP: {
        if (modelo == QLatin1String("REP2"))
            return usoErro(erros, QStringLiteral("o modelo REP2 só se comunica pela serial"));
        QString host = linha.valor;
        int porta = TParametrosComunicacao::PortaIPPadrao;
        const int dois = host.lastIndexOf(QLatin1Char(':'));
        if (dois >= 0) {
            // The port must parse and lie in 1..65535. For example, "host:0" and "host:abc" are
            // both rejected.
            if (!inteiro(host.mid(dois + 1), &porta) || porta < 1 || porta > 65535)
                return usoErro(erros, QStringLiteral("porta TCP inválida: ") + host.mid(dois + 1));
            host = host.left(dois);
        }
        // An input like ":3000" leaves the host empty.
        if (host.isEmpty())
            return usoErro(erros, QStringLiteral("falta o endereço do equipamento"));
        p = parametrosTCP(host, porta);
        break;
    }
    case Linha::Serial:
        // The device name goes through registraPortaDaSessao, and its result feeds
        // parametrosSerial, as a --com number does.
        p = parametrosSerial(registraPortaDaSessao(linha.valor));
        break;
    case Linha::Com: {
        int n = 0;
        // Non-numeric or negative numbers are rejected. 0 is accepted.
        if (!inteiro(linha.valor, &n) || n < 0)
            return usoErro(erros, QStringLiteral("número de porta inválido: ") + linha.valor);
        p = parametrosSerial(n);
        break;
    }
    }

    // Argument counts before the engine exists: a usage error sends nothing.
    const QMap<QString, QList<int>> contagens{
        {QStringLiteral("status"), {0}},        {QStringLiteral("clock"), {0, 6}},
        {QStringLiteral("employer-send"), {5}}, {QStringLiteral("employer-read"), {0}},
        {QStringLiteral("employee-send"), {5}}, {QStringLiteral("mt-read"), {1}}};
    // Template commands supply their own accepted counts. clock accepts 0 or 6 arguments.
    const QList<int> aceitas =
        ehComandoTemplate(comando) ? argumentosTemplate(comando) : contagens.value(comando);
    if (!aceitas.contains(int(args.size())))
        return usoErro(erros, QStringLiteral("número de argumentos errado para ") + comando);
    int numero = 0;
    // The fifth argument, TIPO or ACAO, must be an integer. Its range is not checked here.
    if ((comando == QLatin1String("employer-send") || comando == QLatin1String("employee-send")) &&
        !inteiro(args.at(4), &numero))
        return usoErro(erros, QStringLiteral("valor inválido: ") + args.at(4));

    std::unique_ptr<MotorREP> motor(criaMotorPorModelo(modelo));
    // A null engine means the model has no device implementation. This is treated as a usage
    // error.
    if (!motor)
        return usoErro(erros, QStringLiteral("modelo sem equipamento disponível: ") + modelo);
    // Each protocol line is mirrored to erros and flushed immediately. The lambda holds erros by
    // reference, and erros outlives the local motor.
    if (rastrear) {
        motor->rastro().espelhoProtocolo = [&erros](const QString &l) {
            erros << l << "\n";
            erros.flush();
        };
    }

    if (comando == QLatin1String("status")) {
        motor->Status(p);
    } else if (comando == QLatin1String("clock")) {
        QStringList v = args;
        // Without arguments, the computer's current time is formatted and split into the same six
        // fields the manual form takes: day, month, year, hour, minute, second.
        if (v.isEmpty()) {
            const QDateTime agora = QDateTime::currentDateTime();
            v = agora.toString(QStringLiteral("dd MM yyyy hh mm ss")).split(QLatin1Char(' '));
        }
        motor->AcertaDataHora(p, v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (comando == QLatin1String("employer-send")) {
        motor->EnviaEmpregador(p, args[0], args[1], args[2], args[3], numero);
    } else if (comando == QLatin1String("employer-read")) {
        motor->RecebeEmpregador(p);
    } else if (comando == QLatin1String("employee-send")) {
        motor->EnviaFuncionario(p, args[0], args[1], args[2], args[3], numero);
    } else if (comando == QLatin1String("mt-read")) {
        motor->LeituraMT(p, args[0]);
    } else if (ehComandoTemplate(comando)) {
        QString erro;
        // A failure with an error text is a usage error (exit 2). A failure without text falls
        // through and prints RetornoComunicacao.
        if (!iniciaComandoTemplate(comando, args, *motor, p, &erro) && !erro.isEmpty())
            return usoErro(erros, erro);
    }
    // Actions that finish inside the call skip the loop. The quit is queued so that it takes
    // effect once exec is running.
    if (motor->emConversa()) {
        QObject::connect(motor.get(), &MotorREP::terminou, QCoreApplication::instance(),
                         &QCoreApplication::quit, Qt::QueuedConnection);
        QCoreApplication::exec();
    }
    // The return is printed before any template data. The exit is 0 only when codigoDoRetorno
    // yields 0.
    saida << RetornoComunicacao << "\n";
    imprimeDadosTemplate(comando, *motor, saida);
    saida.flush();
    return codigoDoRetorno(RetornoComunicacao) == 0 ? 0 : 1;
}

} // namespace kelvo::cli
