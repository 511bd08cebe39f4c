/*
 * Parses the arguments of the four fingerprint commands and finds the REP by its collector code in
 * the collector table. Each command then runs one or two FluxoDigitais actions, and roda runs each
 * action in a local event loop that the flow's concluida signal ends. fingerprints-list and
 * fingerprints-receive first list the device, and receive then filters that listing and runs a
 * second action. fingerprints-send builds its items from the database rows for the collector, and
 * fingerprints-erase builds them from the keys alone. Receive, send and erase share the closing
 * per-item report. comandoDigitais prepares settings, the interaction and the connection before
 * any of this.
 */
#include "cli/digitaiscli.h"

#include "data/atualizabanco.h"
#include "data/criabanco.h"
#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "operations/coletaafd.h"
#include "operations/digitais.h"

#include <QEventLoop>
#include <QFileInfo>

namespace kelvo::cli {

namespace {
// Command names routed here by ehComandoDigitais. executaDigitais treats any name other than list,
// receive or send as erase, so a new name added here also needs its own branch there.
const QStringList &comandos()
{
    static const QStringList c{QStringLiteral("fingerprints-list"), QStringLiteral("fingerprints-send"),
                               QStringLiteral("fingerprints-receive"), QStringLiteral("fingerprints-erase")};
    return c;
}

// Usage errors exit with 2, which keeps them apart from operational failures, which exit with 1.
int usoErro(QTextStream &erros, const QString &motivo)
{
    erros << "kelvo-rep: " << motivo << Qt::endl << usoDigitais();
    erros.flush();
    return 2;
}

// Keeps each printed row on one line by replacing every CR and LF with a space. For example,
// "falha\r\nrede" becomes "falha  rede" with two spaces.
QString semQuebras(QString t)
{
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

// Runs one flow action to its end.
bool roda(FluxoDigitais &fluxo, const std::function<bool()> &inicia)
{
    // QEventLoop::quit has no effect before exec() starts. The queued connection posts it instead,
    // so a concluida emitted during inicia() still ends the loop once exec runs.
    QEventLoop laco;
    QObject::connect(&fluxo, &FluxoDigitais::concluida, &laco, &QEventLoop::quit, Qt::QueuedConnection);
    // When the action does not start, the loop is never entered. Callers then report
    // fluxo.falha().
    if (!inicia())
        return false;
    laco.exec();
    return true;
}
} // namespace

bool ehComandoDigitais(const QString &comando)
{
    return comandos().contains(comando);
}

QString usoDigitais()
{
    return QStringLiteral(
        "  fingerprints-list --code C                 \"matrícula;nome;quantidade\" por linha\n"
        "  fingerprints-send --code C [--key K]...    digitais do banco (do roteiro do REP)\n"
        "  fingerprints-receive --code C [--key K]... digitais do REP para o banco\n"
        "  fingerprints-erase --code C --key K...\n");
}

int executaDigitais(const QString &comando, const QStringList &a, QTextStream &saida, QTextStream &erros,
                    FabricaMotor fabrica)
{
    QString codigo;
    QStringList chaves;
    // Every option takes a value, so the loop consumes the arguments in flag/value pairs.
    for (int i = 0; i < a.size(); ++i) {
        // A last word with nothing after it gets this message, even when it is not a known flag.
        if (i + 1 >= a.size())
            return usoErro(erros, QStringLiteral("falta o valor de ") + a.at(i));
        if (a.at(i) == QLatin1String("--code"))
            codigo = a.at(++i).trimmed();
        else if (a.at(i) == QLatin1String("--key")) {
            // An empty result from chaveDaProximidade means the key is rejected. The message gives
            // the limit as up to 8 digits.
            const QString k = digitais::chaveDaProximidade(a.at(++i));
            if (k.isEmpty())
                return usoErro(erros, QStringLiteral("matrícula inválida (até 8 dígitos): ") + a.at(i));
            chaves << k;
        } else
            return usoErro(erros, QStringLiteral("argumento desconhecido: ") + a.at(i));
    }
    // --code is required for every command. Keys are optional except for erase.
    if (codigo.isEmpty())
        return usoErro(erros, QStringLiteral("falta --code"));
    if (comando == QLatin1String("fingerprints-erase") && chaves.isEmpty())
        return usoErro(erros, QStringLiteral("fingerprints-erase precisa de pelo menos uma --key"));

    // An id of 0, a failed open filtered on pidcoletor, or an empty result all give the same "not
    // registered" message with exit 1.
    const int id = FluxoColetaAFD::idPorCodigo(codigo);
    Dataset &ds = *dmDados().tbColetor;
    if (id == 0 || !ds.abre({{QStringLiteral("pidcoletor"), id}}) || ds.vazio()) {
        erros << "REP não cadastrado: " << codigo << Qt::endl;
        return 1;
    }
    const ColetorREP coletor = coletorDoRegistro(ds);
    FluxoDigitais fluxo(dmDados().ConexaoBD());
    // An empty fabrica, which is the header's default, leaves the flow's own factory in place. A
    // supplied one replaces it.
    if (fabrica)
        fluxo.defineFabrica(std::move(fabrica));

    // Prints the flow's failure text on one line and exits 1. It is used when an action fails to
    // start or leaves a non-empty falha.
    auto falhaGeral = [&]() {
        erros << semQuebras(fluxo.falha()) << Qt::endl;
        return 1;
    };

    if (comando == QLatin1String("fingerprints-list") || comando == QLatin1String("fingerprints-receive")) {
        // Receive also lists first, because it takes its items from the device listing.
        if (!roda(fluxo, [&] { return fluxo.listar(coletor); }) || !fluxo.falha().isEmpty())
            return falhaGeral();
        if (comando == QLatin1String("fingerprints-list")) {
            // The list command prints "key;name;count" per device row and then the total entries.
            // It returns 0 without reaching the shared report.
            for (const digitais::LinhaEquipamento &l : fluxo.linhasEquipamento())
                saida << l.chave << ';' << l.nome() << ';' << l.quantidade << Qt::endl;
            saida << "Digitais no equipamento: " << fluxo.entradasEquipamento() << Qt::endl;
            return 0;
        }
        QList<ItemDigital> itens;
        // Without --key every listed row is received. With keys, only the rows whose chave is
        // among them are received.
        for (const digitais::LinhaEquipamento &l : fluxo.linhasEquipamento()) {
            if (!chaves.isEmpty() && !chaves.contains(l.chave))
                continue;
            ItemDigital d;
            d.chave = l.chave;
            d.nome = l.nome();
            itens << d;
        }
        // A requested key missing from the listing is reported on erros, but the other keys still
        // proceed.
        for (const QString &k : std::as_const(chaves)) {
            bool tem = false;
            for (const ItemDigital &d : std::as_const(itens))
                tem = tem || d.chave == k;
            if (!tem)
                erros << k << ": o equipamento não tem digitais desta matrícula" << Qt::endl;
        }
        // With nothing to receive, the exit is 0 when no keys were asked (an empty device) and 1
        // when keys were asked and none matched.
        if (itens.isEmpty()) {
            saida << "Recebidas: 0 de 0" << Qt::endl;
            return chaves.isEmpty() ? 0 : 1;
        }
        if (!roda(fluxo, [&] { return fluxo.receber(coletor, itens); }) || !fluxo.falha().isEmpty())
            return falhaGeral();
    } else if (comando == QLatin1String("fingerprints-send")) {
        QList<digitais::DigitalBanco> banco;
        QString erro;
        // A failure while reading the collector's database fingerprints prints its text and exits
        // 1.
        if (!digitais::digitaisDoColetor(dmDados().ConexaoBD(), coletor.codigocoletor, &banco, &erro)) {
            erros << erro << Qt::endl;
            return 1;
        }
        QList<ItemDigital> itens;
        // Each matching database row becomes its own item, carrying key, collaborator id, finger
        // and name.
        for (const digitais::DigitalBanco &b : std::as_const(banco)) {
            if (!chaves.isEmpty() && !chaves.contains(b.chave()))
                continue;
            ItemDigital d;
            d.chave = b.chave();
            d.idcolaborador = b.idcolaborador;
            d.dedo = b.dedo;
            d.nome = b.nome;
            itens << d;
        }
        if (itens.isEmpty()) {
            saida << "Nenhuma digital para enviar" << Qt::endl;
            return chaves.isEmpty() ? 0 : 1;
        }
        fluxo.definePausaEnvio(0);
        if (!roda(fluxo, [&] { return fluxo.enviar(coletor, itens); }) || !fluxo.falha().isEmpty())
            return falhaGeral();
    } else {
        // Erase items carry only the key. The check above guarantees at least one.
        QList<ItemDigital> itens;
        for (const QString &k : std::as_const(chaves)) {
            ItemDigital d;
            d.chave = k;
            itens << d;
        }
        if (!roda(fluxo, [&] { return fluxo.excluir(coletor, itens); }) || !fluxo.falha().isEmpty())
            return falhaGeral();
    }

    // The shared report lists the flow's final items. Each line shows the key, or "(sem
    // matrícula)" when it is empty, then the name, the finger (send only) and the status text.
    int feitos = 0;
    for (const ItemDigital &d : fluxo.itens()) {
        saida << (d.chave.isEmpty() ? QStringLiteral("(sem matrícula)") : d.chave) << ';' << d.nome;
        if (comando == QLatin1String("fingerprints-send"))
            saida << ';' << d.dedo;
        saida << ';' << semQuebras(d.situacao) << Qt::endl;
        if (d.icone == IconeDigital::Feito)
            ++feitos;
    }
    // List has already returned, so the last alternative here can only be erase.
    const QString verbo = comando == QLatin1String("fingerprints-send")      ? QStringLiteral("Enviadas")
                          : comando == QLatin1String("fingerprints-receive") ? QStringLiteral("Recebidas")
                                                                             : QStringLiteral("Excluídas");
    // For example, 3 items with 2 marked Feito print "Enviadas: 2 de 3". The exit code comes from
    // fluxo.sucesso(), not from this count.
    saida << verbo << ": " << feitos << " de " << fluxo.itens().size() << Qt::endl;
    return fluxo.sucesso() ? 0 : 1;
}

// Order matters: settings, then an echoing InteracaoGravada installed for the scope, then the
// connection with AtualizaBanco after connecting. Only then does executaDigitais run, on the data
// module that dm keeps connected until the call returns.
int comandoDigitais(const QString &comando, const QStringList &argumentos, const OpcoesBanco &banco,
                    QTextStream &saida, QTextStream &erros)
{
    preparaConfigBanco(banco);
    InteracaoGravada silenciosa;
    silenciosa.ecoar = true;
    InteracaoNoEscopo escopo(&silenciosa);
    TdmDados dm;
    dm.aposConectar = [] { AtualizaBanco(); };
    ErroBanco erro;
    if (!dm.conecta(&erro)) {
        erros << erro.texto() << Qt::endl;
        return 1;
    }
    return executaDigitais(comando, argumentos, saida, erros);
}

} // namespace kelvo::cli
