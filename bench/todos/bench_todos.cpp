// The nightly collection of many clocks: eight simulated first-generation REPs
// over TCP on loopback, each with the same number of full memory pages, with
// the engines' own timings, in a database made by the program's own creation
// code.  Collected first one after another (one `kelvo-rep collect --rep ID`
// after the other, as a script without --all would), then all at once by
// `kelvo-rep collect --all`; the pages stored are cleared before each part so
// both read every page.  Prints each REP's time, the sum, the --all time and
// the ratio of the --all time to the slowest single REP (the goal: at most 1.3).
//   bench_todos [PAGES]        (default 30; server from KELVO_TEST_DB)

#include "data/arquivoini.h"
#include "paginasargumento.h"
#include "simulador1.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kelvo;
using namespace kelvo::teste;
using kelvo::sim::SimuladorRep1;

namespace {

constexpr int kReps = 8;
constexpr int kTamanhoRegistro = 36; // a punch record and its CR LF
constexpr int kTamanhoPagina = 512;

// Runs kelvo-rep to its end while this loop serves the simulators.
int roda(const QStringList &args, QString *saida)
{
    QProcess p;
    QEventLoop laco;
    QObject::connect(&p, &QProcess::finished, &laco, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &laco, [&laco](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            laco.quit();
    });
    p.start(QStringLiteral(KELVO_BIN_DIR "/kelvo-rep"), args);
    laco.exec();
    *saida = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool limpa(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const char *t : {"tbmemoriarep", "tbafd", "tbbackupafd"})
        if (!q.exec(QStringLiteral("delete from %1").arg(QLatin1String(t)))) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return false;
        }
    return true;
}

int contaPaginas(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("select count(*) from tbmemoriarep")) && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Servidor s = servidor();
    if (!s.valido) {
        std::fprintf(stderr, "KELVO_TEST_DB não definido (scripts/bench inicia um servidor)\n");
        return 1;
    }
    const int paginas = paginasDoArgumento(argc, argv, 30);

    PastaTeste pasta;
    BancoTeste banco(QStringLiteral("kelvo_bench"));
    QString erro;
    if (!criaBancoDoPrograma(banco, &erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 1;
    }
    QSqlDatabase db = banco.conexao(false);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("insert into tbempresa (razaosocial, tipopessoafj, cpfcnpj, cei) values "
                               "('PADARIA PAO DOURADO LTDA', 'J', '11222333000181', '')"))) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return 1;
    }

    // Whole pages and a short cache: every REP reads `paginas` pages.
    const int marcacoes = (paginas * kTamanhoPagina + 100) / kTamanhoRegistro;
    std::vector<std::unique_ptr<SimuladorRep1>> sims;
    QList<int> ids;
    for (int i = 0; i < kReps; ++i) {
        auto sim = std::make_unique<SimuladorRep1>();
        if (!sim->escutaTCP(0, &erro)) {
            std::fprintf(stderr, "simulador: %s\n", qPrintable(erro));
            return 1;
        }
        const QString serie = QStringLiteral("000040001000%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        sim->estado().serial = serie;
        sim->estado().cpfCnpj = QStringLiteral("11222333000181");
        sim->estado().nomeEmpregador = QStringLiteral("PADARIA PAO DOURADO LTDA").leftJustified(150);
        sim->estado().geraMarcacoes(marcacoes, QDateTime(QDate(2026, 2, 2), QTime(7, 0)));
        q.prepare(QStringLiteral("insert into tbcoletor (descricao, codigocoletor, idempresa, modelocoletor, "
                                 "tipocomunicacao, ip, portaip) select :d, :c, max(idempresa), 'REP', 'T', "
                                 "'127.0.0.1', :p from tbempresa"));
        q.bindValue(QStringLiteral(":d"), QStringLiteral("REP %1").arg(i + 1));
        q.bindValue(QStringLiteral(":c"), serie);
        q.bindValue(QStringLiteral(":p"), int(sim->portaTCP()));
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return 1;
        }
        ids << q.lastInsertId().toInt();
        sims.push_back(std::move(sim));
    }
    const QString ini = pasta.arquivo(QStringLiteral("sistema.INI"));
    {
        ArquivoIni cfg(ini);
        cfg.escreveTexto(QStringLiteral("BDADOS"), QStringLiteral("HostName"), s.host);
        cfg.escreveTexto(QStringLiteral("BDADOS"), QStringLiteral("Database"), banco.nome());
        cfg.escreveInteiro(QStringLiteral("BDADOS"), QStringLiteral("PORTA"), s.porta);
        cfg.escreveInteiro(QStringLiteral("BANCO"), QStringLiteral("qualbanco"), 0);
    }
    const QStringList base{QStringLiteral("--ini"),      ini,     QStringLiteral("--user"), s.usuario,
                           QStringLiteral("--password"), s.senha, QStringLiteral("collect")};
    const QString afd = pasta.arquivo(QStringLiteral("afd"));
    QDir().mkpath(afd);

    std::printf("%d REPs de primeira geração por TCP, %d páginas cada (%d registros), tempos do protocolo\n",
                kReps, paginas, marcacoes);
    int falhas = 0;
    QString saida;

    // One after another.
    if (!limpa(db))
        return 1;
    double soma = 0, maisLento = 0;
    for (int i = 0; i < kReps; ++i) {
        QElapsedTimer t;
        t.start();
        const int r =
            roda(base + QStringList{QStringLiteral("--rep"), QString::number(ids[i]),
                                    QStringLiteral("--file"), afd + QStringLiteral("/um%1.txt").arg(i + 1)},
                 &saida);
        const double seg = t.elapsed() / 1000.0;
        soma += seg;
        maisLento = qMax(maisLento, seg);
        std::printf("  REP %d sozinho: %.2f s%s\n", i + 1, seg, r == 0 ? "" : " (FALHOU)");
        if (r != 0) {
            ++falhas;
            std::fprintf(stderr, "%s\n", qPrintable(saida));
        }
    }
    const int paginasUm = contaPaginas(db);
    std::printf("um depois do outro: %.2f s no total; o mais lento: %.2f s; %d páginas gravadas\n", soma,
                maisLento, paginasUm);

    // All at once.
    if (!limpa(db))
        return 1;
    QElapsedTimer t;
    t.start();
    const int r = roda(base + QStringList{QStringLiteral("--all"), QStringLiteral("--folder"), afd}, &saida);
    const double todos = t.elapsed() / 1000.0;
    const int paginasTodos = contaPaginas(db);
    std::printf("collect --all: %.2f s; %d páginas gravadas%s\n", todos, paginasTodos,
                r == 0 ? "" : " (FALHOU)");
    if (r != 0) {
        ++falhas;
        std::fprintf(stderr, "%s\n", qPrintable(saida));
    }
    std::printf("razão collect --all / REP mais lento sozinho: %.2f (meta: no máximo 1,3); "
                "um depois do outro / collect --all: %.1f vezes\n",
                todos / maisLento, soma / todos);
    if (paginasUm != kReps * paginas || paginasTodos != kReps * paginas) {
        std::fprintf(stderr, "esperadas %d páginas gravadas em cada parte\n", kReps * paginas);
        ++falhas;
    }
    return falhas == 0 ? 0 : 1;
}
