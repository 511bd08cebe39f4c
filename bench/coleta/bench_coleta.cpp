// "Coletar AFD" page by page from the simulated REPs, with the bytes paced at
// 115200 bit/s and the engines' real default timings, for both generations:
//   REP  - MotorV1 on the serial link over a pseudo-terminal (CONFIG/BAUDRATE 3);
//   REP2 - MotorREP2 on its serial link over a pseudo-terminal.
// Each collection starts with ColetaAFD on an empty page store, so every page of
// the memory is read and stored in tbmemoriarep of a database made by the
// program's own creation code.  Prints, per generation, the pages collected, the
// time of the page phase, pages per second, and the protocol's floor beside it.
//   bench_coleta [PAGES]        (default 300; server from KELVO_TEST_DB)

#include "data/cp1252.h"
#include "data/criabanco.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "data/textos.h"
#include "device/common/afd.h"
#include "device/common/paginas.h"
#include "device/common/parametros.h"
#include "device/common/retorno.h"
#include "device/gen1/motorv1.h"
#include "device/gen1/protocolo1.h"
#include "device/gen2/motorrep2.h"
#include "device/gen2/protocolo2.h"
#include "gen2/simulador2.h"
#include "paginasargumento.h"
#include "simulador1.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <iterator>

using namespace kelvo;
using namespace kelvo::teste;
using kelvo::sim::SimuladorRep1;
using kelvo::sim::SimuladorRep2;

namespace {

constexpr int kBitsPorSegundo = 115200;
constexpr int kPortaCom = 7; // COM7, mapped to the simulator's pseudo-terminal in sistema.INI
const QString kSerieRep1 = QStringLiteral("00004000100077701");
const QString kSerieRep2 = QStringLiteral("00004000200077702");
const QString kCnpj = QStringLiteral("11222333000181");
const QString kCei = QStringLiteral("000000000000");
const QString kRazao = QStringLiteral("Padaria Pão Dourado Ltda");
const QString kLocal = QStringLiteral("Rua das Flores, 100 - Centro - São Paulo/SP");

const char *const kNomes[] = {
    "Ana Paula Souza",  "Bruno Henrique Lima", "Carla Ferreira",   "Daniel Oliveira", "Eduarda Santos",
    "Fábio Rodrigues",  "Gabriela Almeida",    "Hugo Pereira",     "Isabela Costa",   "João Victor Ribeiro",
    "Karina Martins",   "Lucas Gonçalves",     "Mariana Carvalho", "Nelson Araújo",   "Otávio Melo",
    "Patrícia Barbosa", "Rafael Rocha",        "Sabrina Dias",     "Thiago Nunes",    "Úrsula Teixeira",
    "Vinícius Moreira", "Wagner Cardoso",      "Yasmin Correia",   "Zilda Monteiro",  "André Cavalcanti",
    "Beatriz Pinto",    "César Azevedo",       "Débora Freitas",   "Emerson Castro",  "Fernanda Ramos",
};

QString dataHora(const QDateTime &dh)
{
    return dh.toString(QStringLiteral("ddMMyyyyhhmm"));
}

// An employee's PIS (12 digits, leading zero) with a valid check digit.
QString pis(int k)
{
    const QString base = QString::number(1200000000LL + 37LL * k);
    for (int d = 0; d <= 9; ++d)
        if (ValidaPIS(base + QString::number(d)))
            return QLatin1Char('0') + base + QString::number(d);
    return QLatin1Char('0') + base + QLatin1Char('0');
}

struct Memoria
{
    QByteArray bytes; // the device's punch memory, records ended by CR LF (cp1252)
    quint32 nsr = 0;  // last NSR written
    int registros = 0;
};

// A device's memory as a shop fills it: the employer record, the inclusion of
// each employee, then four punches a working day for each (the odd one
// forgotten, a few minutes either side of the hour) and one clock change, up to
// `paginas` full pages and a partly filled cache.
Memoria memoriaPonto(int paginas)
{
    Memoria m;
    const qsizetype alvo = qsizetype(paginas) * TamanhoPagina + 200;
    auto acrescenta = [&m](const QString &semNsr) {
        const QString linha =
            CompletaTexto(QString::number(++m.nsr), 9, Lado::Esquerda, QStringLiteral("0")) + semNsr;
        if (linha.size() != tamanhoRegistroAFD(tipoRegistroAFD(linha)) || !linhaAFDValida(linha))
            qFatal("registro AFD mal formado: %s", qPrintable(linha));
        m.bytes += paraCp1252(linha) + "\r\n";
        ++m.registros;
    };
    const QDateTime t0(QDate(2026, 2, 2), QTime(7, 30));
    acrescenta(QLatin1Char('2') + dataHora(t0) + QLatin1Char('1') + kCnpj + kCei +
               CompletaTexto(kRazao, 150, Lado::Direita, QStringLiteral(" ")) +
               CompletaTexto(kLocal, 100, Lado::Direita, QStringLiteral(" ")));
    const int funcionarios = int(std::size(kNomes));
    for (int k = 0; k < funcionarios; ++k)
        acrescenta(QLatin1Char('5') + dataHora(t0.addSecs(60 * k)) + QLatin1Char('I') + pis(k) +
                   CompletaTexto(QString::fromUtf8(kNomes[k]), 52, Lado::Direita, QStringLiteral(" ")));

    QRandomGenerator sorteio(20260202);
    bool relogioAcertado = false;
    for (QDate dia = t0.date().addDays(1); m.bytes.size() < alvo; dia = dia.addDays(1)) {
        if (dia.dayOfWeek() >= 6)
            continue;
        if (!relogioAcertado && dia.dayOfWeek() == 3 && dia > t0.date().addDays(7)) {
            // Seven minutes late, set right before the shift.
            acrescenta(QLatin1Char('4') + dataHora(QDateTime(dia, QTime(6, 53))) +
                       dataHora(QDateTime(dia, QTime(7, 0))));
            relogioAcertado = true;
        }
        QList<QPair<QDateTime, int>> marcas;
        for (int k = 0; k < funcionarios; ++k)
            for (const QTime hora : {QTime(8, 0), QTime(12, 0), QTime(13, 0), QTime(17, 0)}) {
                if (sorteio.bounded(100) < 3)
                    continue; // a forgotten punch
                marcas.append({QDateTime(dia, hora).addSecs(60 * (sorteio.bounded(19) - 9)), k});
            }
        std::sort(marcas.begin(), marcas.end());
        for (const auto &[quando, k] : marcas) {
            if (m.bytes.size() >= alvo)
                break;
            acrescenta(QLatin1Char('3') + dataHora(quando) + pis(k));
        }
    }
    return m;
}

// The protocol's floor for one page: what the engine waits on its own timers
// before every page request, plus the bytes of one page exchange on the wire
// at 115200 bit/s (8N1: ten bits a byte).  Nothing can make a page come faster;
// the database writes (a group of 20 pages at a time), the event loop and the
// pseudo-terminal come on top of it.
//   REP  (MotorV1::anuncia, enviaDespertar, enviaPedido): every request is
//        announced after pausaDespertar, by the wake-up byte "#" answered by
//        "!", then waits pausaAntesEnvio + pausaEnvio before it is written;
//        a page request is "MRP" and the address in 4 bytes.
//   REP2 (MotorREP2::PedePagina, EnviaComando): every request waits `envia`
//        before it is written; a page request is the frame "$" "#MRP" and the
//        address in 4 bytes.
//   Both: the reply is TamanhoRespostaPagina (514) bytes, the page and its sum.
struct Piso
{
    QString pausas; // the pauses, named
    int pausasMs = 0;
    int bytes = 0; // both directions, one page
    double linhaS() const { return bytes * 10.0 / kBitsPorSegundo; }
    double segundosPorPagina() const { return pausasMs / 1000.0 + linhaS(); }
};

Piso pisoRep1(const TemporizacaoV1 &t, int bytesPedido)
{
    Piso p;
    p.pausasMs = t.pausaDespertar + t.pausaAntesEnvio + t.pausaEnvio;
    p.pausas = QStringLiteral("pausaDespertar %1 + pausaAntesEnvio %2 + pausaEnvio %3")
                   .arg(t.pausaDespertar)
                   .arg(t.pausaAntesEnvio)
                   .arg(t.pausaEnvio);
    p.bytes = 1 /* "#" */ + 1 /* "!" */ + bytesPedido + TamanhoRespostaPagina;
    return p;
}

Piso pisoRep2(const TemposREP2 &t)
{
    Piso p;
    p.pausasMs = t.envia;
    p.pausas = QStringLiteral("envia %1").arg(t.envia);
    p.bytes =
        int(rep2::quadro(QByteArrayLiteral("#MRP") + QByteArray(4, '\0')).size()) + TamanhoRespostaPagina;
    return p;
}

struct Medida
{
    bool terminou = false;
    QString retorno;
    int paginas = 0;      // pages the collection set out to read
    int lidas = 0;        // pages read
    double conversaS = 0; // ColetaAFD -> terminou
    double paginasS = 0;  // first page request -> last page read
};

Medida mede(MotorREP &motor, const TParametrosComunicacao &p, const QString &arquivo, int limiteS)
{
    Medida r;
    QEventLoop laco;
    QElapsedTimer relogio;
    qint64 inicioPaginas = -1, fimPaginas = -1;
    // Progress 0 comes right before the first page request; progress at the
    // maximum right after the last page is read (and its group stored).
    QObject::connect(&motor, &MotorREP::progressoAlterado, &laco, [&](int valor, int maximo) {
        const qint64 agora = relogio.nsecsElapsed();
        if (inicioPaginas < 0)
            inicioPaginas = agora;
        r.lidas = valor;
        r.paginas = maximo;
        if (maximo > 0 && valor >= maximo && fimPaginas < 0)
            fimPaginas = agora;
    });
    QObject::connect(&motor, &MotorREP::terminou, &laco, [&] {
        r.terminou = true;
        laco.quit();
    });
    QTimer::singleShot(limiteS * 1000, &laco, &QEventLoop::quit);
    RetornoComunicacao.clear();
    relogio.start();
    if (!motor.ColetaAFD(p, arquivo, QStringLiteral("N"), QDate(), QDate())) {
        r.retorno = QStringLiteral("ColetaAFD não começou");
        return r;
    }
    if (!r.terminou)
        laco.exec();
    r.conversaS = relogio.nsecsElapsed() / 1e9;
    r.retorno = r.terminou ? RetornoComunicacao : QStringLiteral("sem fim em %1 s").arg(limiteS);
    if (inicioPaginas >= 0 && fimPaginas >= 0)
        r.paginasS = (fimPaginas - inicioPaginas) / 1e9;
    return r;
}

int paginasGravadas(QSqlDatabase db, const QString &serie)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select count(*) from tbmemoriarep where idrep = ?"));
    q.addBindValue(serie);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// One plain block per generation; false when the collection did not read and
// store every page.
bool relata(const char *titulo, const Medida &m, const Piso &piso, int esperadas, int gravadas,
            const QString &arquivo, int registros)
{
    std::printf("%s\n", titulo);
    const double sPorPagina = m.lidas > 0 ? m.paginasS / m.lidas : 0;
    std::printf(
        "  coletadas: %d páginas em %.2f s = %.3f páginas/s (%.4f s/página); conversa inteira %.2f s\n",
        m.lidas, m.paginasS, sPorPagina > 0 ? 1 / sPorPagina : 0.0, sPorPagina, m.conversaS);
    std::printf("  piso do protocolo: %.3f páginas/s (%.4f s/página) = pausas %d ms (%s) + linha %.2f ms "
                "(%d bytes a 10 bits / %d bit/s)\n",
                1 / piso.segundosPorPagina(), piso.segundosPorPagina(), piso.pausasMs,
                qPrintable(piso.pausas), piso.linhaS() * 1000, piso.bytes, kBitsPorSegundo);
    if (sPorPagina > 0)
        std::printf("  medido / piso: %.1f%% do tempo mínimo (%.1f ms a mais por página)\n",
                    100 * sPorPagina / piso.segundosPorPagina(),
                    (sPorPagina - piso.segundosPorPagina()) * 1000);
    QFile afd(arquivo);
    const int linhasAfd = afd.open(QIODevice::ReadOnly) ? int(afd.readAll().count("\r\n")) : -1;
    std::printf("  em tbmemoriarep: %d páginas; arquivo AFD: %d linhas; retorno: %s\n", gravadas, linhasAfd,
                qPrintable(m.retorno));
    std::fflush(stdout);
    const bool ok = m.terminou && m.retorno == retornoAFDGerado() && m.lidas == esperadas &&
                    m.paginas == esperadas && gravadas == esperadas && linhasAfd == registros + 2;
    if (!ok)
        std::fprintf(stderr, "%s: esperadas %d páginas lidas e gravadas e %d linhas no AFD\n", titulo,
                     esperadas, registros + 2);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Servidor s = servidor();
    if (!s.valido) {
        std::fprintf(stderr, "KELVO_TEST_DB não definido (scripts/bench inicia um servidor)\n");
        return 2;
    }
    // scripts/bench hands the same arguments to every benchmark: a page count, or nothing.
    int paginas = paginasDoArgumento(argc, argv, 300);
    // The employer and employee records alone take about seven pages.
    if (paginas < 8) {
        std::fprintf(stderr, "no mínimo 8 páginas\n");
        paginas = 8;
    }

    PastaTeste pasta;
    BancoTeste banco(QStringLiteral("kelvo_bench"));
    QString erro;
    if (!criaBancoDoPrograma(banco, &erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 1;
    }
    InteracaoGravada gravada;
    InteracaoNoEscopo escopo(&gravada);
    QSqlDatabase db = banco.conexao(false);

    const Memoria memoria = memoriaPonto(paginas);
    const int esperadas = int(memoria.bytes.size() / TamanhoPagina);
    std::printf("memória: %d registros AFD, %lld bytes = %d páginas e %lld bytes de cache; linha %d bit/s\n",
                memoria.registros, qlonglong(memoria.bytes.size()), esperadas,
                qlonglong(memoria.bytes.size() % TamanhoPagina), kBitsPorSegundo);
    std::fflush(stdout);
    // Each page takes well under two seconds even on a loaded machine.
    const int limiteS = 60 + 2 * esperadas;
    const TParametrosComunicacao serial = parametrosSerial(kPortaCom);
    const QString porta = QStringLiteral("COM") + QString::number(kPortaCom);
    bool ok = true;

    {
        SimuladorRep1 sim;
        QString erro;
        if (!sim.criaPty(&erro)) {
            std::fprintf(stderr, "pseudo-terminal: %s\n", qPrintable(erro));
            return 1;
        }
        sim.estado().serial = kSerieRep1;
        sim.estado().tipoEmpregador = '1';
        sim.estado().cpfCnpj = kCnpj;
        sim.estado().cei = kCei;
        sim.estado().nomeEmpregador = kRazao.leftJustified(150);
        sim.estado().local = kLocal.leftJustified(100);
        sim.estado().memoria = memoria.bytes;
        sim.estado().nsr = memoria.nsr;
        sim.defeitos().ritmoBps = kBitsPorSegundo;
        ArquivoConfig().escreveTexto(QStringLiteral("PORTAS"), porta, sim.caminhoPty());
        ArquivoConfig().escreveInteiro(QStringLiteral("CONFIG"), QStringLiteral("BAUDRATE"), 3);
        releConfiguracaoSerial();
        if (baudRatePorIndice(velocidadeAtual()) != kBitsPorSegundo)
            std::fprintf(stderr, "a porta serial não abre a %d bit/s\n", kBitsPorSegundo);

        MotorV1 motor; // the programs' timings
        motor.defineConexaoPrincipal(db);
        const QString arquivo = pasta.arquivo(QStringLiteral("AFD_REP.txt"));
        const Medida m = mede(motor, serial, arquivo, limiteS);
        // The page request as the device received it (the wake-up byte apart).
        int bytesPedido = 0;
        for (const QByteArray &pedido : sim.pedidos())
            if (pedido.startsWith("MRP")) {
                bytesPedido = int(pedido.size());
                break;
            }
        const Piso piso = pisoRep1(motor.temporizacao(), bytesPedido);
        ok = relata("REP (MotorV1, serial em pseudo-terminal)", m, piso, esperadas,
                    paginasGravadas(db, kSerieRep1), arquivo, memoria.registros) &&
             ok;
    }
    {
        SimuladorRep2 sim;
        QString erro;
        if (!sim.abre(&erro)) {
            std::fprintf(stderr, "pseudo-terminal: %s\n", qPrintable(erro));
            return 1;
        }
        sim.aplicaOpcao(QStringLiteral("serial"), kSerieRep2);
        sim.aplicaOpcao(QStringLiteral("empregador-tipo"), QStringLiteral("1"));
        sim.aplicaOpcao(QStringLiteral("empregador-nome"), kRazao);
        sim.aplicaOpcao(QStringLiteral("empregador-cpfcnpj"), kCnpj);
        sim.aplicaOpcao(QStringLiteral("empregador-cei"), kCei);
        sim.aplicaOpcao(QStringLiteral("empregador-local"), kLocal);
        sim.estado().memoria = memoria.bytes;
        sim.estado().nsr = memoria.nsr;
        sim.defeitos().ritmoLinha = true;
        sim.defeitos().bitsPorSegundo = kBitsPorSegundo;
        ArquivoConfig().escreveTexto(QStringLiteral("PORTAS"), porta, sim.caminho());

        MotorREP2 motor; // the programs' timings
        motor.defineConexaoPrincipal(db);
        const QString arquivo = pasta.arquivo(QStringLiteral("AFD_REP2.txt"));
        const Medida m = mede(motor, serial, arquivo, limiteS);
        ok = relata("REP2 (MotorREP2, serial em pseudo-terminal)", m, pisoRep2(motor.tempos()), esperadas,
                    paginasGravadas(db, kSerieRep2), arquivo, memoria.registros) &&
             ok;
    }
    if (!gravada.textos().isEmpty())
        std::printf("mensagens: %s\n", qPrintable(gravada.textos().join(QStringLiteral(" | "))));
    return ok ? 0 : 1;
}
