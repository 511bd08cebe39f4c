/*
 * Runs the employee commands of kelvo-rep. comandoColaboradores checks the options before any
 * connection, connects with an upgrade after connecting, and hands over to executaColaboradores,
 * which parses again and dispatches. The file-return, import and export commands work only on the
 * database and files. The other four load the REP by --code through FluxoColaboradores. Receiving
 * and sending block in a local event loop until the flow signals it has finished. Results print as
 * semicolon-separated lines; the exit status is 0 success, 1 failure, 2 usage.
 */
#include "cli/colaboradores.h"

#include "cli/interacaolinhas.h"
#include "data/arquivoini.h"
#include "data/atualizabanco.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "integration/colaboradores/arquivoskelvo.h"
#include "integration/colaboradores/importacao.h"
#include "integration/colaboradores/roster.h"
#include "operations/conversarep.h" // criaMotorPorModelo

#include <QEventLoop>
#include <QFileInfo>
#include <QSet>

namespace kelvo::cli {

namespace {

const QStringList &comandos()
{
    // Built once on first use; the order does not matter, since it is used only for membership.
    static const QStringList c{QStringLiteral("employees-list"),        QStringLiteral("employees-send"),
                               QStringLiteral("employees-receive"),     QStringLiteral("employees-file-send"),
                               QStringLiteral("employees-file-return"), QStringLiteral("employees-import"),
                               QStringLiteral("employees-export")};
    return c;
}

struct Opcoes
{
    QString codigo;
    QString arquivo;
    QStringList pis;
    int empresa = 0;
    int depto = 0;
};

bool leOpcoes(const QStringList &a, Opcoes *o, QString *erro)
{
    // Every option takes a value, so arguments are consumed in pairs; with "--code 7 --pis" the
    // last one fails with "falta o valor de --pis".
    for (int i = 0; i < a.size(); ++i) {
        const QString x = a.at(i);
        if (i + 1 >= a.size()) {
            *erro = QStringLiteral("falta o valor de ") + x;
            return false;
        }
        const QString v = a.at(++i);
        bool ok = true;
        // A repeated option overwrites, except --pis, which accumulates one PIS per occurrence.
        if (x == QLatin1String("--code"))
            o->codigo = v.trimmed();
        else if (x == QLatin1String("--file"))
            o->arquivo = v;
        else if (x == QLatin1String("--pis"))
            o->pis << v.trimmed();
        else if (x == QLatin1String("--company"))
            o->empresa = v.toInt(&ok);
        else if (x == QLatin1String("--dept"))
            o->depto = v.toInt(&ok);
        else {
            *erro = QStringLiteral("argumento desconhecido: ") + x;
            return false;
        }
        // Only --company and --dept clear ok; for example "--company abc" gives "--company precisa
        // de um número: abc".
        if (!ok) {
            *erro = x + QStringLiteral(" precisa de um número: ") + v;
            return false;
        }
    }
    return true;
}

// What each command needs.
bool exigidas(const QString &c, const Opcoes &o, QString *erro)
{
    // Only the three file-or-database commands work without a REP code.
    const bool precisaCodigo = c != QLatin1String("employees-file-return") &&
                               c != QLatin1String("employees-import") &&
                               c != QLatin1String("employees-export");
    // Containing "file" covers both employees-file-send and employees-file-return.
    const bool precisaArquivo = c.contains(QLatin1String("file")) || c == QLatin1String("employees-import") ||
                                c == QLatin1String("employees-export");
    // The checks run in order and only the first missing piece is reported.
    if (precisaCodigo && o.codigo.isEmpty())
        *erro = QStringLiteral("falta --code");
    else if (precisaArquivo && o.arquivo.trimmed().isEmpty())
        *erro = QStringLiteral("falta --file");
    else if (c == QLatin1String("employees-import") && o.empresa <= 0)
        *erro = QStringLiteral("falta --company (a empresa que recebe os colaboradores)");
    else if (!o.pis.isEmpty() && c != QLatin1String("employees-send") &&
             c != QLatin1String("employees-file-send"))
        *erro = QStringLiteral("--pis só vale para employees-send e employees-file-send");
    else
        return true;
    return false;
}

// The transfer list of the REP, as the window lists it on opening.
bool listaDoColetor(const ColetorColaboradores &c, QList<ColaboradorListado> *l)
{
    FiltroColaboradores f;
    f.codigocoletor = c.codigocoletor;
    f.idempresa = c.idempresa;
    // Filtering by the REP's company is on unless CONFIG/FILTRAEMPRESA says otherwise.
    f.filtraEmpresa =
        ArquivoConfig().leBooleano(QStringLiteral("CONFIG"), QStringLiteral("FILTRAEMPRESA"), true);
    QString e;
    if (!listaColaboradores(dmDados(), f, l, &e)) {
        erro(e);
        return false;
    }
    return true;
}

// The listed rows, or those of the PIS given (a PIS not listed is an error line).
QList<ColaboradorListado> escolhidos(const QList<ColaboradorListado> &l, const QStringList &pis,
                                     QTextStream &saida, bool *faltou)
{
    *faltou = false;
    if (pis.isEmpty())
        return l;
    QList<ColaboradorListado> r;
    for (const QString &p : pis) {
        bool achou = false;
        for (const ColaboradorListado &c : l) {
            // A PIS matches as typed or left-padded with zeros to 12 digits, so "123" also finds
            // "000000000123".
            if (c.pis == p || c.pis == p.rightJustified(12, QLatin1Char('0'))) {
                r << c;
                achou = true;
                break;
            }
        }
        if (!achou) {
            // The miss goes to the normal output as a result line; the remaining PIS are still
            // processed, and faltou later makes the exit 1.
            saida << p << ";;Colaborador não listado para este REP" << Qt::endl;
            *faltou = true;
        }
    }
    return r;
}

int roda(FluxoColaboradores &f, bool receber, const QList<ItemEnvioColaborador> &itens)
{
    QEventLoop laco;
    // The queued connection delivers quit through the loop; even if concluida is emitted before
    // exec starts, the queued quit still stops the loop instead of leaving it waiting.
    QObject::connect(&f, &FluxoColaboradores::concluida, &laco, &QEventLoop::quit, Qt::QueuedConnection);
    // When the flow refuses to start, the loop is never entered.
    if (!(receber ? f.receber() : f.enviar(itens)))
        return 1;
    laco.exec();
    return 0;
}

} // namespace

bool ehComandoColaboradores(const QString &comando)
{
    return comandos().contains(comando);
}

QString usoColaboradores()
{
    return QStringLiteral("kelvo-rep [--ini ARQUIVO] [--user U --password S] COMANDO\n"
                          "  employees-list --code C\n"
                          "  employees-send --code C [--pis PIS]...\n"
                          "  employees-receive --code C\n"
                          "  employees-file-send --code C --file F [--pis PIS]...\n"
                          "  employees-file-return --file F\n"
                          "  employees-import --file F --company ID\n"
                          "  employees-export --file F [--dept ID]\n");
}

int executaColaboradores(const QString &c, const QStringList &argumentos, QTextStream &saida,
                         QTextStream &erros, FabricaMotorColaboradores fabrica)
{
    Opcoes o;
    QString e;
    if (!leOpcoes(argumentos, &o, &e) || !exigidas(c, o, &e)) {
        erros << e << Qt::endl << usoColaboradores();
        return 2;
    }
    InteracaoLinhas linhas(saida);
    InteracaoNoEscopo escopo(&linhas);
    TdmDados &dm = dmDados();

    if (c == QLatin1String("employees-file-return")) {
        const ResultadoRetorno r = AplicaArquivoRetorno(dm, o.arquivo);
        // Success needs the file applied with no refused line.
        return r.aplicado && r.recusadas == 0 ? 0 : 1;
    }
    if (c == QLatin1String("employees-import")) {
        QList<LinhaImportacao> l;
        if (!abreArquivoImportacao(dm, o.arquivo, &l))
            return 1;
        if (l.isEmpty()) {
            saida << "O arquivo não tem linhas." << Qt::endl;
            return 1;
        }
        // Every line is chosen. A negative count is shown as 0 below and gives exit 1, as does any
        // line that was not imported.
        const int n = importaColaboradores(dm, l, QList<bool>(l.size(), true), o.empresa);
        for (const LinhaImportacao &x : std::as_const(l))
            saida << x.pis << ';'
                  << (x.situacao == LinhaImportacao::Situacao::Importada ? QStringLiteral("importado")
                                                                         : x.observacoes)
                  << Qt::endl;
        saida << "Importados: " << qMax(n, 0) << " de " << l.size() << Qt::endl;
        return n == l.size() ? 0 : 1;
    }
    if (c == QLatin1String("employees-export")) {
        QList<ColaboradorListado> l;
        if (!listaColaboradoresExportacao(dm, o.depto, &l, &e)) {
            erro(e);
            return 1;
        }
        // The name given is passed through nomeArquivoExportacao, and the resulting name is the
        // one reported.
        const QString arquivo = nomeArquivoExportacao(o.arquivo);
        if (!exportaColaboradores(dm, arquivo, l, QStringLiteral("kelvo-rep")))
            return 1;
        for (const ColaboradorListado &x : std::as_const(l))
            saida << x.pis << ';' << x.nome << Qt::endl;
        saida << "Exportados: " << l.size() << " em " << arquivo << Qt::endl;
        return 0;
    }

    // Without an injected factory, the engine is created from the REP's model.
    FluxoColaboradores fluxo(fabrica ? std::move(fabrica) : FabricaMotorColaboradores(criaMotorPorModelo));
    // An unknown REP code ends the command with status 1.
    if (!fluxo.carregaColetor(o.codigo))
        return 1;
    if (c == QLatin1String("employees-receive")) {
        if (roda(fluxo, true, {}) != 0)
            return 1;
        const auto &r = fluxo.resultado();
        if (!r.sucesso)
            return 1;
        saida << "Recebidos: " << (r.lista.criados + r.lista.atualizados) << " colaborador(es) ("
              << r.lista.criados << " novo(s), " << r.lista.atualizados << " atualizado(s))" << Qt::endl;
        // A receive that succeeded but refused some lines still exits 1.
        return r.linhasRecusadas == 0 ? 0 : 1;
    }
    QList<ColaboradorListado> l;
    // Listing, file-send and send all work from the REP's transfer list, filtered as in the
    // window.
    if (!listaDoColetor(fluxo.coletor(), &l))
        return 1;
    if (c == QLatin1String("employees-list")) {
        for (const ColaboradorListado &x : std::as_const(l))
            saida << x.pis << ';' << x.nome << ';' << textoAcao(x.acao) << Qt::endl;
        saida << l.size() << " colaborador(es)" << Qt::endl;
        return 0;
    }
    bool faltou = false;
    const QList<ColaboradorListado> sel = escolhidos(l, o.pis, saida, &faltou);
    if (c == QLatin1String("employees-file-send")) {
        QList<ColaboradorArquivo> itens;
        for (const ColaboradorListado &x : sel)
            itens.append({x.codigo, x.proximidade, x.pis, x.nome, x.acao});
        // The file is written with the REP's code from the loaded register, not with the typed
        // --code.
        if (!GeraArquivoEnvio(nomeArquivoEnvio(o.arquivo), fluxo.coletor().codigocoletor, itens))
            return 1;
        for (const ColaboradorArquivo &x : std::as_const(itens))
            saida << x.pis << ';' << x.acao << Qt::endl;
        return faltou ? 1 : 0;
    }
    // employees-send
    if (sel.isEmpty()) {
        saida << "Nenhum colaborador para enviar." << Qt::endl;
        return 1;
    }
    QList<ItemEnvioColaborador> itens;
    for (const ColaboradorListado &x : sel)
        itens.append({x.idcolaborador, x.codigo, x.proximidade, x.pis, x.nome, x.acao});
    // The index i refers to itens, so each finished item prints as "pis;acao;retorno" in the order
    // the flow reports them.
    QObject::connect(&fluxo, &FluxoColaboradores::itemConcluido, &fluxo,
                     [&](int i, bool, const QString &retorno) {
                         saida << itens.at(i).pis << ';' << itens.at(i).acao << ';' << retorno << Qt::endl;
                     });
    if (roda(fluxo, false, itens) != 0)
        return 1;
    const auto &r = fluxo.resultado();
    // The count is printed only when the REP was reached.
    if (r.conectou)
        saida << "Enviados: " << r.enviados << " de " << itens.size() << Qt::endl;
    // Missing PIS make the run a failure even when every listed item was sent.
    return r.sucesso && !faltou ? 0 : 1;
}

int comandoColaboradores(const QString &comando, const QStringList &argumentos, const OpcoesBanco &banco,
                         QTextStream &saida, QTextStream &erros)
{
    // A usage error is told before any connection is tried.
    Opcoes o;
    QString e;
    if (!leOpcoes(argumentos, &o, &e) || !exigidas(comando, o, &e)) {
        erros << e << Qt::endl << usoColaboradores();
        return 2;
    }
    preparaConfigBanco(banco);
    TdmDados dm;
    // The database upgrade runs as part of connecting, before any command uses the data.
    dm.aposConectar = [] { AtualizaBanco(); };
    ErroBanco erro;
    if (!dm.conecta(&erro)) {
        // The connection error goes to the normal output, not the error stream.
        saida << erro.texto() << Qt::endl;
        return 1;
    }
    // No factory is passed, so the engine is chosen by model.
    return executaColaboradores(comando, argumentos, saida, erros);
}

} // namespace kelvo::cli
