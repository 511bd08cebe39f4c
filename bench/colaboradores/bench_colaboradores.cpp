// "Enviar" of the employee transfer with N employees (default 1000) to the
// simulated REPs of both generations, bytes paced at 115200 bit/s, the
// engines' real default timings, the roster written in a database made by the
// program's own creation code:
//   REP  - MotorV1 on the serial link over a pseudo-terminal (CONFIG/BAUDRATE 3);
//   REP2 - MotorREP2 on its serial link over a pseudo-terminal.
// Prints, per generation, the employees sent, the time per employee, and the
// protocol's floor per employee beside it.
//   bench_colaboradores [N]        (server from KELVO_TEST_DB)

#include "data/arquivoini.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "data/textos.h"
#include "device/common/retorno.h"
#include "device/gen1/motorv1.h"
#include "device/gen2/motorrep2.h"
#include "gen2/simulador2.h"
#include "integration/colaboradores/fluxocolaboradores.h"
#include "simulador1.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace kelvo;
using namespace kelvo::teste;

namespace {

constexpr int kBitsPorSegundo = 115200;
constexpr int kPortaCom = 7;

QString pis(int k)
{
    const QString base = QString::number(1300000000LL + 37LL * k);
    for (int d = 0; d <= 9; ++d)
        if (ValidaPIS(base + QString::number(d)))
            return QLatin1Char('0') + base + QString::number(d);
    return QLatin1Char('0') + base + QLatin1Char('0');
}

struct Medida
{
    bool terminou = false;
    int enviados = 0;
    int falhas = 0;
    double envioS = 0; // first send started -> last send answered
    double totalS = 0; // status included
    int naEscala = 0;
};

Medida mede(const QString &codigo, const QString &modelo, const QList<ItemEnvioColaborador> &itens,
            int limiteS)
{
    Medida m;
    FluxoColaboradores fluxo([](const QString &mod, QObject *pai) -> MotorREP * {
        if (mod == QLatin1String("REP"))
            return new MotorV1(pai);
        return new MotorREP2(pai);
    });
    if (!fluxo.carregaColetor(codigo))
        return m;
    Q_UNUSED(modelo);
    QEventLoop laco;
    QElapsedTimer relogio;
    qint64 inicio = -1, fim = -1;
    QObject::connect(&fluxo, &FluxoColaboradores::itemIniciado, &laco, [&](int i, int) {
        if (i == 0)
            inicio = relogio.nsecsElapsed();
    });
    QObject::connect(&fluxo, &FluxoColaboradores::itemConcluido, &laco, [&](int i, bool, const QString &) {
        if (i == itens.size() - 1)
            fim = relogio.nsecsElapsed();
        if ((i + 1) % 100 == 0) {
            std::printf("  %d enviados\n", i + 1);
            std::fflush(stdout);
        }
    });
    QObject::connect(&fluxo, &FluxoColaboradores::concluida, &laco, [&] {
        m.terminou = true;
        laco.quit();
    });
    QTimer::singleShot(limiteS * 1000, &laco, &QEventLoop::quit);
    relogio.start();
    if (!fluxo.enviar(itens))
        return m;
    if (!m.terminou)
        laco.exec();
    m.totalS = relogio.nsecsElapsed() / 1e9;
    if (inicio >= 0 && fim >= 0)
        m.envioS = (fim - inicio) / 1e9;
    m.enviados = fluxo.resultado().enviados;
    m.falhas = fluxo.resultado().falhas;
    QSqlQuery q(dmDados().ConexaoBD());
    q.prepare(QStringLiteral("select count(*) from tbcolabrep where codigocoletor = ?"));
    q.addBindValue(codigo);
    if (q.exec() && q.next())
        m.naEscala = q.value(0).toInt();
    return m;
}

// The floor of one employee: the pauses the engine's own timers impose on one
// send conversation, plus its bytes on the wire (8N1: ten bits a byte).
//   REP  (MotorV1): pausaDespertar, the wake-up "#" answered by "!",
//        pausaAntesEnvio + pausaEnvio, the 87-byte request, the 3-byte reply,
//        then tmFinalizaCurto and esperaFechamento before the link is closed
//        and the next conversation may start.
//   REP2 (MotorREP2): envia before the request, the framed request, the reply,
//        then finaliza before the port is closed.
struct Piso
{
    QString pausas;
    int pausasMs = 0;
    int bytes = 0;
    double segundos() const { return pausasMs / 1000.0 + bytes * 10.0 / kBitsPorSegundo; }
};

bool relata(const char *titulo, const Medida &m, const Piso &piso, int n)
{
    std::printf("%s\n", titulo);
    const double s = m.enviados > 0 ? m.envioS / m.enviados : 0;
    std::printf(
        "  %d colaboradores enviados (%d falhas) em %.1f s (%.1f s com o status): %.3f s/colaborador, "
        "%.2f colaboradores/s\n",
        m.enviados, m.falhas, m.envioS, m.totalS, s, s > 0 ? 1 / s : 0.0);
    std::printf(
        "  piso do protocolo: %.3f s/colaborador = pausas %d ms (%s) + linha %.2f ms (%d bytes a %d bit/s)\n",
        piso.segundos(), piso.pausasMs, qPrintable(piso.pausas), piso.bytes * 10000.0 / kBitsPorSegundo,
        piso.bytes, kBitsPorSegundo);
    if (s > 0)
        std::printf("  medido / piso: %.1f%% (%.1f ms a mais por colaborador); na escala do REP: %d\n",
                    100 * s / piso.segundos(), (s - piso.segundos()) * 1000, m.naEscala);
    std::fflush(stdout);
    return m.terminou && m.enviados == n && m.naEscala == n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!servidor().valido) {
        std::fprintf(stderr, "KELVO_TEST_DB não definido (scripts/bench inicia um servidor)\n");
        return 2;
    }
    int n = 1000;
    if (argc > 1) {
        bool ok = false;
        const int v = QString::fromLocal8Bit(argv[1]).toInt(&ok);
        if (ok && v > 0 && v < 100000)
            n = v;
        else
            std::fprintf(stderr, "argumento \"%s\" ignorado: %d colaboradores\n", argv[1], n);
    }
    PastaTeste pasta;
    BancoTeste banco(QStringLiteral("kelvo_bcolab"));
    std::unique_ptr<TdmDados> dm;
    QString erro;
    if (!criaBancoDoPrograma(banco, &dm, &erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 1;
    }
    InteracaoGravada gravada;
    InteracaoNoEscopo escopo(&gravada);
    QSqlDatabase db = dm->ConexaoBD();
    executa(db,
            QStringLiteral("insert into tbempresa (razaosocial, tipopessoafj, cpfcnpj) values ('Padaria Pão "
                           "Dourado Ltda', 'J', '11222333000181')"));
    const int idempresa = valor(db, QStringLiteral("select max(idempresa) from tbempresa")).toInt();
    QList<ItemEnvioColaborador> itens;
    for (int k = 0; k < n; ++k)
        itens.append({0, QString::number(k % 1000000), QString::number(10000 + k), pis(k),
                      QStringLiteral("Colaborador Número %1 da Silva").arg(k + 1), AcaoInclusao});
    const QString porta = QStringLiteral("COM") + QString::number(kPortaCom);
    // Every send conversation takes well under three seconds even on a loaded machine.
    const int limiteS = 120 + 3 * n;
    std::printf("%d colaboradores por REP, linha %d bit/s, tempos do programa\n", n, kBitsPorSegundo);
    std::fflush(stdout);
    bool ok = true;
    {
        sim::SimuladorRep1 sim;
        if (!sim.criaPty(&erro)) {
            std::fprintf(stderr, "pseudo-terminal: %s\n", qPrintable(erro));
            return 1;
        }
        sim.estado().serial = QStringLiteral("00004000100077701");
        sim.estado().capacidadeMT = n + 10;
        sim.defeitos().ritmoBps = kBitsPorSegundo;
        ArquivoConfig().escreveTexto(QStringLiteral("PORTAS"), porta, sim.caminhoPty());
        ArquivoConfig().escreveInteiro(QStringLiteral("CONFIG"), QStringLiteral("BAUDRATE"), 3);
        releConfiguracaoSerial();
        executa(db, QStringLiteral(
                        "insert into tbcoletor (descricao, codigocoletor, modelocoletor, tipocomunicacao, "
                        "portaserial, idempresa) values ('REP', '00004000100077701', 'REP', 'S', %1, %2)")
                        .arg(kPortaCom)
                        .arg(idempresa));
        const Medida m = mede(QStringLiteral("00004000100077701"), QStringLiteral("REP"), itens, limiteS);
        const TemporizacaoV1 t;
        Piso p;
        p.pausasMs =
            t.pausaDespertar + t.pausaAntesEnvio + t.pausaEnvio + t.tmFinalizaCurto + t.esperaFechamento;
        p.pausas =
            QStringLiteral("pausaDespertar %1 + pausaAntesEnvio %2 + pausaEnvio %3 + tmFinalizaCurto %4 + "
                           "esperaFechamento %5")
                .arg(t.pausaDespertar)
                .arg(t.pausaAntesEnvio)
                .arg(t.pausaEnvio)
                .arg(t.tmFinalizaCurto)
                .arg(t.esperaFechamento);
        p.bytes = 1 + 1 + 87 + 3;
        ok = relata("REP (MotorV1, serial em pseudo-terminal)", m, p, n) && ok;
        if (sim.estado().funcionarios.size() != n) {
            std::fprintf(stderr, "REP: %lld colaboradores na memória de trabalho\n",
                         qlonglong(sim.estado().funcionarios.size()));
            ok = false;
        }
    }
    {
        sim::SimuladorRep2 sim;
        if (!sim.abre(&erro)) {
            std::fprintf(stderr, "pseudo-terminal: %s\n", qPrintable(erro));
            return 1;
        }
        sim.aplicaOpcao(QStringLiteral("serial"), QStringLiteral("00004000200077702"));
        sim.estado().capacidadeMT = n + 10;
        sim.defeitos().ritmoLinha = true;
        sim.defeitos().bitsPorSegundo = kBitsPorSegundo;
        ArquivoConfig().escreveTexto(QStringLiteral("PORTAS"), porta, sim.caminho());
        executa(db, QStringLiteral(
                        "insert into tbcoletor (descricao, codigocoletor, modelocoletor, tipocomunicacao, "
                        "portaserial, idempresa) values ('REP2', '00004000200077702', 'REP2', 'S', %1, %2)")
                        .arg(kPortaCom)
                        .arg(idempresa));
        const qsizetype antes = sim.recebido().size();
        Q_UNUSED(antes);
        const Medida m = mede(QStringLiteral("00004000200077702"), QStringLiteral("REP2"), itens, limiteS);
        const TemposREP2 t;
        Piso p;
        p.pausasMs = t.envia + t.finaliza;
        p.pausas = QStringLiteral("envia %1 + finaliza %2").arg(t.envia).arg(t.finaliza);
        // What the device received for one employee (the frame and its opening), and "!OK".
        const QList<QByteArray> req = sim.requisicoes();
        int bytesPedido = 0;
        for (const QByteArray &r : req)
            if (r.contains("#FU")) {
                bytesPedido = int(r.size()) + 1; // the "$" that opens the frame
                break;
            }
        p.bytes = bytesPedido + 3;
        ok = relata("REP2 (MotorREP2, serial em pseudo-terminal)", m, p, n) && ok;
    }
    if (!gravada.textos().isEmpty())
        std::printf("mensagens: %s\n", qPrintable(gravada.textos().join(QStringLiteral(" | "))));
    return ok ? 0 : 1;
}
