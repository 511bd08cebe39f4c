/*
 * Parses and runs the one-REP collect command. comandoColeta checks the options and prepares the
 * database settings, then opens the main connection, which upgrades the schema on connect.
 * executaColeta then finds the REP by id or by code, loads it into a FluxoColetaAFD and runs a
 * local event loop until the flow emits concluida. Every result goes out as a single line. On
 * success that line is "AFD: <path>", which the collect --all parent reads to find each child's
 * file.
 */
#include "cli/coleta.h"

#include "cli/interacaolinhas.h"
#include "data/atualizabanco.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"

#include <QEventLoop>
#include <QFileInfo>

namespace kelvo::cli {

bool ehComandoColeta(const QString &comando)
{
    return comando == QLatin1String("collect");
}

QString usoColeta()
{
    return QStringLiteral("uso: kelvo-rep [--ini ARQUIVO] [--user U --password P] collect (--rep ID | --code "
                          "CODIGOCOLETOR) [--file ARQUIVO] [--from DD/MM/AAAA --to DD/MM/AAAA]");
}

// Resets *o first, so options left out keep their defaults. A flag given twice keeps its last
// value.
bool leOpcoesColeta(const QStringList &argumentos, OpcoesColeta *o, QString *erro)
{
    *o = OpcoesColeta();
    QString de, ate;
    for (int i = 0; i < argumentos.size(); ++i) {
        const QString a = argumentos.at(i);
        // Consumes the flag's value by advancing i, so the value is never read as a flag. For
        // ["--code","A1"], i goes from 0 to 1 and the loop ends. A flag in last position fails
        // with "falta o valor de".
        auto valor = [&](QString *destino) {
            if (i + 1 >= argumentos.size()) {
                *erro = QStringLiteral("falta o valor de ") + a;
                return false;
            }
            *destino = argumentos.at(++i);
            return true;
        };
        QString v;
        if (a == QLatin1String("--rep")) {
            if (!valor(&v))
                return false;
            bool ok = false;
            o->idcoletor = v.toInt(&ok);
            // Rejects text that is not a number, and rejects zero or a negative id. "--rep 0" and
            // "--rep x" both fail.
            if (!ok || o->idcoletor <= 0) {
                *erro = QStringLiteral("--rep precisa de um número de REP cadastrado: ") + v;
                return false;
            }
        } else if (a == QLatin1String("--code")) {
            if (!valor(&o->codigo))
                return false;
        } else if (a == QLatin1String("--file")) {
            if (!valor(&o->arquivo))
                return false;
        } else if (a == QLatin1String("--from")) {
            if (!valor(&de))
                return false;
        } else if (a == QLatin1String("--to")) {
            if (!valor(&ate))
                return false;
        } else {
            *erro = QStringLiteral("argumento desconhecido: ") + a;
            return false;
        }
    }
    // The two booleans are equal when both options are given or neither is, so exactly one is
    // required. "--rep 3 --code A" fails, and so does a code made only of spaces with no --rep.
    if ((o->idcoletor > 0) == !o->codigo.trimmed().isEmpty()) {
        *erro = QStringLiteral("informe --rep ou --code (um dos dois)");
        return false;
    }
    // The period needs both ends or neither.
    if (de.isEmpty() != ate.isEmpty()) {
        *erro = QStringLiteral("o período precisa de --from e --to");
        return false;
    }
    if (!de.isEmpty()) {
        o->de = QDate::fromString(de, QStringLiteral("dd/MM/yyyy"));
        o->ate = QDate::fromString(ate, QStringLiteral("dd/MM/yyyy"));
        if (!o->de.isValid() || !o->ate.isValid()) {
            *erro = QStringLiteral("data inválida (use DD/MM/AAAA): ") + (o->de.isValid() ? ate : de);
            return false;
        }
        // Equal dates are accepted as a one-day period.
        if (o->ate < o->de) {
            *erro = QStringLiteral("Data inicial é maior que a data final. Favor redefinir");
            return false;
        }
        o->filtro = true;
    }
    return true;
}

int executaColeta(const OpcoesColeta &o, QTextStream &saida, QTextStream &erros, FabricaMotor fabrica)
{
    InteracaoLinhas console(saida);
    InteracaoNoEscopo escopo(&console);
    FluxoColetaAFD fluxo;
    if (fabrica)
        fluxo.defineFabrica(std::move(fabrica));
    int id = o.idcoletor;
    // An id of 0 means --code was given, since the parser requires exactly one of the two. A
    // lookup result of 0 means no REP has that code.
    if (id == 0) {
        id = FluxoColetaAFD::idPorCodigo(o.codigo.trimmed());
        if (id == 0) {
            // Every outcome is the run's result line on standard output.
            saida << "REP não cadastrado: " << o.codigo << Qt::endl;
            return 1;
        }
    }
    if (!fluxo.carregaColetor(id))
        return 1;
    // A blank --file falls back to the default name built from the register's code of the loaded
    // REP.
    const QString arquivo = o.arquivo.trimmed().isEmpty()
                                ? nomeArquivoAFDPadrao(fluxo.coletor().codigocoletor)
                                : o.arquivo.trimmed();
    QEventLoop laco;
    // The connection is queued, so the quit is posted as an event. A concluida emitted before
    // laco.exec() still ends the loop once it runs, whereas a direct quit before exec would be
    // lost.
    QObject::connect(&fluxo, &FluxoColetaAFD::concluida, &laco, &QEventLoop::quit, Qt::QueuedConnection);
    if (!fluxo.inicia(arquivo, o.filtro, o.de, o.ate)) {
        saida << "A coleta não pôde começar." << Qt::endl;
        return 1;
    }
    laco.exec();
    const ResultadoColetaAFD &r = fluxo.resultado();
    // A failure with an empty retorno prints nothing and still exits 1.
    if (!r.sucesso()) {
        if (!r.retorno.isEmpty())
            erros << r.retorno << Qt::endl;
        return 1;
    }
    saida << "AFD: " << r.arquivo << Qt::endl;
    return 0;
}

int comandoColeta(const QStringList &argumentos, const OpcoesBanco &banco, QTextStream &saida,
                  QTextStream &erros)
{
    OpcoesColeta o;
    QString e;
    // A parse error prints the reason and the usage text, and exits 2 before any settings or
    // connection are touched.
    if (!leOpcoesColeta(argumentos, &o, &e)) {
        erros << e << Qt::endl << usoColeta() << Qt::endl;
        return 2;
    }
    preparaConfigBanco(banco);
    TdmDados dm;
    // Every opening of the main connection brings the schema up to date.
    dm.aposConectar = [] { AtualizaBanco(); };
    ErroBanco erro;
    if (!dm.conecta(&erro)) {
        // On standard output too: a scheduled run's log reads one place.
        saida << "Não foi possível conectar ao banco de dados. Mensagem: " << erro.texto() << Qt::endl;
        return 1;
    }
    return executaColeta(o, saida, erros);
}

} // namespace kelvo::cli
