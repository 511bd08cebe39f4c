// The punch listing of 200 employees over 30 days on two REPs: built to PDF
// from one ordered scan (what the program does) and, on the same data, the
// per-row query that calls fclistapontos for every person and day (each call
// scanning tbafd).  Prints both times and their ratio at each size, and the
// peak memory of the process.
//   bench_relatorio [PUNCHES...]     default 10000 100000; server from KELVO_TEST_DB

#include "data/dmdados.h"
#include "reports/definicoes.h"
#include "reports/pdf.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace kelvo;
using namespace kelvo::teste;
using namespace kelvo::relatorios;

namespace {

const QString Sql = QStringLiteral(
    "select distinct substring(tbafd.conteudo,23,12) as pis, "
    "concat(substring(tbafd.conteudo,11,2),'/',substring(tbafd.conteudo,13,2),'/"
    "',substring(tbafd.conteudo,15,4)) "
    "as dia, "
    "concat(substring(tbafd.conteudo,15,4),substring(tbafd.conteudo,13,2),substring(tbafd.conteudo,11,2)) "
    "as anomesdia, tbcolaborador.nome, fclistapontos(concat(substring(tbafd.conteudo,15,4),"
    "substring(tbafd.conteudo,13,2),substring(tbafd.conteudo,11,2)),substring(tbafd.conteudo,23,12)) as "
    "pontos "
    "from tbafd inner join tbcolaborador on tbcolaborador.pis = substring(tbafd.conteudo,23,12) "
    "where "
    "concat(substring(tbafd.conteudo,15,4),substring(tbafd.conteudo,13,2),substring(tbafd.conteudo,11,2)) "
    "between :dini and :dfim order by nome, pis, anomesdia");

QString pis(int p)
{
    return QStringLiteral("%1").arg(600000000000LL + p, 12, 10, QLatin1Char('0'));
}

bool preenche(QSqlDatabase db, int punches)
{
    QSqlQuery q(db);
    q.exec("delete from tbafd");
    q.exec("delete from tbcolaborador");
    QStringList v;
    for (int p = 0; p < 200; ++p)
        v << QStringLiteral("('%1', 'Colaborador %2', '%3')")
                 .arg(p)
                 .arg(p, 3, 10, QLatin1Char('0'))
                 .arg(pis(p));
    if (!q.exec("insert into tbcolaborador (matricula, nome, pis) values " + v.join(',')))
        return false;
    const QDate inicio(2026, 3, 1);
    v.clear();
    for (int i = 0; i < punches; ++i) {
        const int pessoa = i % 200, dia = (i / 200) % 30, vez = i / 6000;
        const QString c = QStringLiteral("%1").arg(i + 1, 9, 10, QLatin1Char('0')) + "3" +
                          inicio.addDays(dia).toString("ddMMyyyy") +
                          QStringLiteral("%1%2")
                              .arg(6 + vez / 2, 2, 10, QLatin1Char('0'))
                              .arg((vez % 2) * 30 + pessoa % 7, 2, 10, QLatin1Char('0')) +
                          pis(pessoa);
        const QString rep = i % 2 ? "00004000010000001" : "00004000010000002";
        v << QStringLiteral("('%1', '%2', '%3', now())").arg(c.left(9), rep, c);
        if (v.size() == 2000 || i == punches - 1) {
            if (!q.exec("insert into tbafd (nsr, idrep, conteudo, datahoracoleta) values " + v.join(','))) {
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
                return false;
            }
            v.clear();
        }
    }
    return true;
}

long picoMemoriaKb()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<int> tamanhos;
    for (int i = 1; i < argc; ++i)
        tamanhos << QString::fromLatin1(argv[i]).toInt();
    if (tamanhos.isEmpty())
        tamanhos = {10000, 100000};
    if (!servidor().valido) {
        std::fprintf(stderr, "KELVO_TEST_DB is not set\n");
        return 1;
    }
    BancoTeste banco(QStringLiteral("kelvo_bench"));
    std::unique_ptr<TdmDados> dm;
    QString e;
    if (!criaBancoDoPrograma(banco, &dm, &e)) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        return 1;
    }
    QTemporaryDir dir;
    for (int n : tamanhos) {
        if (!preenche(dm->ConexaoBD(), n))
            return 1;
        Filtros f;
        f.de = QDate(2026, 3, 1);
        f.ate = QDate(2026, 3, 31);
        QElapsedTimer t;
        t.start();
        auto c = preparaRelatorio(TipoRelatorio::Pontos, f, &e);
        if (!c) {
            std::fprintf(stderr, "%s\n", qPrintable(e));
            return 1;
        }
        EscritorPdf pdf(dir.filePath(QStringLiteral("pontos.pdf")), QStringLiteral("Listagem de pontos"));
        c->destino = [&pdf](Pagina &&p) { pdf.adiciona(p); };
        c->executa();
        pdf.fecha(&e);
        const qint64 nosso = t.elapsed();
        const int linhas = c->linhas(), paginas = c->paginas();

        t.restart();
        QSqlQuery q(dm->ConexaoBD());
        q.setForwardOnly(true);
        // The routine's wide result makes the server's DISTINCT table large;
        // on disk it fails on MariaDB 10.11 ("Error on delete of
        // #sql-temptable...MAI") from about 10,000 punches: keep it in memory.
        q.exec("set session tmp_table_size = 1073741824, max_heap_table_size = 1073741824");
        // The per-row query grows with the square of the punches: stop it
        // after KELVO_BENCH_LIMITE seconds (default 600) and say so.
        const int limite = qEnvironmentVariableIntValue("KELVO_BENCH_LIMITE") > 0
                               ? qEnvironmentVariableIntValue("KELVO_BENCH_LIMITE")
                               : 600;
        q.exec(QStringLiteral("set session max_statement_time = %1").arg(limite));
        // Text protocol with the period written in: the dates are the
        // benchmark's own constants.
        QString sql = Sql;
        sql.replace(":dini", "'20260301'").replace(":dfim", "'20260331'");
        if (!q.exec(sql)) {
            std::printf("%d punches: listing to PDF %lld ms (%d rows, %d pages); per-row fclistapontos query "
                        "stopped unfinished after %d s (%s); ratio above %.0fx; peak memory %ld MB\n",
                        n, nosso, linhas, paginas, limite, qPrintable(q.lastError().databaseText()),
                        nosso > 0 ? limite * 1000.0 / nosso : 0.0, picoMemoriaKb() / 1024);
            std::fflush(stdout);
            continue;
        }
        int linhasRotina = 0;
        while (q.next())
            ++linhasRotina;
        const qint64 rotina = t.elapsed();
        std::printf("%d punches: listing to PDF %lld ms (%d rows, %d pages); per-row fclistapontos query "
                    "only %lld ms "
                    "(%d rows); ratio %.1fx; peak memory %ld MB\n",
                    n, nosso, linhas, paginas, rotina, linhasRotina, nosso > 0 ? double(rotina) / nosso : 0.0,
                    picoMemoriaKb() / 1024);
        std::fflush(stdout);
    }
    return 0;
}
