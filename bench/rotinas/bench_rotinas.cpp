// What a user waits for after "Coletar AFD", side by side in one run, on a
// real server:
//   - the split (spTransfereMrpAfd + spTransfereCacheAfd) of 1,000 and of
//     10,000 newly stored pages;
//   - the split after one more collection of a REP that already holds 10,000
//     converted pages: the highest page read again and one new page, stored
//     through the page store as a collection stores them;
//   - the AFD build (GeraAFD: stored pages read back, plus the cache) of 1,000
//     and of 10,000 stored pages;
// each with its time and the peak memory of this process during that step
// (the routines run in the server; the build runs here).
//   bench_rotinas                 server from KELVO_TEST_DB

#include "data/criabanco.h"
#include "data/interacao.h"
#include "device/common/afd.h"
#include "device/common/paginas.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

using namespace kelvo;
using namespace kelvo::teste;

namespace {

QString nsr(int n)
{
    return QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0'));
}

// The memory text of `paginas` pages of 512 characters, and the records it holds whole.
QString memoria(int paginas, int *registros)
{
    const int tamanho = paginas * 512;
    QString texto;
    texto.reserve(tamanho + 400);
    int n = 0;
    quint32 semente = 12345;
    while (texto.size() < tamanho) {
        ++n;
        semente = semente * 1103515245u + 12345u;
        const int sorteio = (semente >> 16) % 200;
        const int dia = 1 + (n / 400) % 28, minuto = n % 1440;
        const QString data = QStringLiteral("%1%2%3")
                                 .arg(dia, 2, 10, QLatin1Char('0'))
                                 .arg(1 + (n / 11200) % 12, 2, 10, QLatin1Char('0'))
                                 .arg(2024);
        const QString hora = QStringLiteral("%1%2")
                                 .arg(minuto / 60, 2, 10, QLatin1Char('0'))
                                 .arg(minuto % 60, 2, 10, QLatin1Char('0'));
        const QString pis =
            QStringLiteral("%1").arg(100000000000LL + (semente % 500), 12, 10, QLatin1Char('0'));
        QString r;
        if (sorteio == 0) // employer
            r = nsr(n) + QLatin1Char('2') + data + hora + QLatin1Char('1') + QString(14, QLatin1Char('1')) +
                QString(12, QLatin1Char('0')) + QString(150, QLatin1Char('E')) +
                QString(100, QLatin1Char('L'));
        else if (sorteio == 1) // clock set
            r = nsr(n) + QLatin1Char('4') + data + hora + data + hora;
        else if (sorteio == 2) // employee
            r = nsr(n) + QLatin1Char('5') + data + hora + QLatin1Char('I') + pis +
                QString(52, QLatin1Char('N'));
        else
            r = nsr(n) + QLatin1Char('3') + data + hora + pis;
        texto += r + QStringLiteral("\r\n");
    }
    *registros = n;
    return texto;
}

bool roda(QSqlDatabase db, const QString &sql, const QVariantList &valores = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (q.exec())
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(60)), qPrintable(q.lastError().text()));
    return false;
}

int conta(QSqlDatabase db, const QString &rep)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select count(*) from tbafd where idrep = ?"));
    q.addBindValue(rep);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// Peak resident memory of this process since the last call, in MiB: the
// kernel's high-water mark is read, then reset for the next step.
double picoMemoria()
{
    double kib = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &l : status.readAll().split('\n'))
            if (l.startsWith("VmHWM:"))
                kib = l.mid(6).trimmed().split(' ').value(0).toDouble();
    QFile zera(QStringLiteral("/proc/self/clear_refs"));
    if (zera.open(QIODevice::WriteOnly))
        zera.write("5");
    return kib / 1024.0;
}

// A device's memory as the collection sees it: full pages below the pointer
// and the cache (the records after the last full page).
struct Memoria
{
    QString texto; // every page, then the cache
    int paginas = 0;
    QString cache;
    int registros = 0; // whole records in pages and cache
};

Memoria memoriaDe(const QString &texto, int paginas)
{
    Memoria m;
    m.paginas = paginas;
    m.texto = texto.left(paginas * TamanhoPagina);
    // The cache ends at a record's end, less than a page after the pointer.
    const QString resto = texto.mid(paginas * TamanhoPagina, TamanhoPagina);
    m.cache = resto.left(resto.lastIndexOf(QStringLiteral("\r\n")) + 2);
    m.registros = int((m.texto + m.cache).count(QStringLiteral("\r\n")));
    return m;
}

QList<TMRPmemoria> paginasDe(const QString &texto, int de, int ate)
{
    QList<TMRPmemoria> r;
    for (int p = de; p < ate; ++p)
        r.append({chavePagina(quint32(p) * TamanhoPagina), texto.mid(p * TamanhoPagina, TamanhoPagina)});
    return r;
}

struct Medida
{
    double segundos = 0;
    double mib = 0;
};

// The split the collection runs after the device is read: pages, then cache.
bool divide(QSqlDatabase db, const QString &rep, const QString &cache, Medida *m)
{
    picoMemoria();
    QElapsedTimer t;
    t.start();
    const bool ok = roda(db, QStringLiteral("call spTransfereMrpAfd(?)"), {rep}) &&
                    roda(db, QStringLiteral("call spTransfereCacheAfd(?, ?)"), {rep, cache});
    m->segundos = t.elapsed() / 1000.0;
    m->mib = picoMemoria();
    return ok;
}

bool geraAfd(const ArmazemPaginas &armazem, const QString &rep, const QString &cache, const QString &arquivo,
             Medida *m, int *linhas)
{
    PedidoAFD pedido;
    pedido.arquivo = arquivo;
    pedido.numeroSerie = rep;
    pedido.cache = cache;
    pedido.empregador = {QStringLiteral("1"), QString(14, QLatin1Char('1')), QString(12, QLatin1Char('0')),
                         QStringLiteral("EMPRESA DE TESTE")};
    ConteudoAFD conteudo;
    picoMemoria();
    QElapsedTimer t;
    t.start();
    const QString r = GeraAFD(pedido, armazem, &conteudo);
    m->segundos = t.elapsed() / 1000.0;
    m->mib = picoMemoria();
    *linhas = int(conteudo.linhas.size());
    if (!r.startsWith(QStringLiteral("0;"))) {
        std::fprintf(stderr, "GeraAFD: %s\n", qPrintable(r));
        return false;
    }
    return true;
}

void linha(const char *o_que, const Medida &m, const QString &extra)
{
    // Padded by characters, not bytes: the texts have accents.
    std::printf("%s %8.2f s %8.1f MiB  %s\n", qPrintable(QString::fromUtf8(o_que).leftJustified(66)),
                m.segundos, m.mib, qPrintable(extra));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const Servidor s = servidor();
    if (!s.valido) {
        std::fprintf(stderr, "KELVO_TEST_DB não definido (scripts/bench inicia um servidor)\n");
        return 2;
    }
    PastaTeste pasta;
    BancoTeste banco(QStringLiteral("kelvo_bench"));
    QString erro;
    if (!criaBancoDoPrograma(banco, &erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 1;
    }
    QSqlDatabase db = banco.conexao(false);
    const ArmazemPaginas armazem(db, Dialeto::MySQL);

    // One text for every REP: the 1,000-page REP holds the start of the
    // 10,000-page one, which grows by one page in its next collection.
    int total = 0;
    const QString texto = memoria(10002, &total);
    const QString repMil = QStringLiteral("00004000000001000");
    const QString repDezMil = QStringLiteral("00004000000010000");
    const Memoria mil = memoriaDe(texto, 1000);
    const Memoria dezMil = memoriaDe(texto, 10000);
    const Memoria seguinte = memoriaDe(texto, 10001);
    int falhas = 0;
    auto confere = [&](const QString &rep, int esperadas) {
        const int n = conta(db, rep);
        if (n != esperadas) {
            std::fprintf(stderr, "%s: %d linhas em tbafd, esperadas %d\n", qPrintable(rep), n, esperadas);
            ++falhas;
        }
        return QStringLiteral("%1 linhas").arg(n);
    };

    std::printf("%s %10s %12s\n", qPrintable(QStringLiteral("etapa").leftJustified(66)), "tempo",
                "pico (cliente)");
    QElapsedTimer t;
    for (const auto &[rep, m] : {std::pair{repMil, &mil}, std::pair{repDezMil, &dezMil}}) {
        int gravadas = 0;
        picoMemoria();
        t.start();
        erro = armazem.gravaPaginas(rep, paginasDe(m->texto, 0, m->paginas), &gravadas);
        const Medida gravacao{t.elapsed() / 1000.0, picoMemoria()};
        if (!erro.isEmpty() || gravadas != m->paginas) {
            std::fprintf(stderr, "gravação: %s\n", qPrintable(erro));
            return 1;
        }
        linha(qPrintable(QStringLiteral("gravação de %L1 páginas (armazém de páginas)").arg(m->paginas)),
              gravacao, QString());
        Medida d;
        if (!divide(db, rep, m->cache, &d))
            return 1;
        linha(qPrintable(QStringLiteral("divisão de %L1 páginas novas + cache").arg(m->paginas)), d,
              confere(rep, m->registros));
    }

    // One more collection of the 10,000-page REP: the highest stored page is
    // read again and one new page follows; the cache is the new one.
    {
        int gravadas = 0;
        erro = armazem.gravaPaginas(repDezMil, paginasDe(seguinte.texto, 9999, 10001), &gravadas);
        if (!erro.isEmpty() || gravadas != 2) {
            std::fprintf(stderr, "gravação: %s\n", qPrintable(erro));
            return 1;
        }
        Medida d;
        if (!divide(db, repDezMil, seguinte.cache, &d))
            return 1;
        linha("divisão após nova coleta (10.000 convertidas, 1 relida + 1 nova)", d,
              confere(repDezMil, seguinte.registros));
    }

    for (const auto &[rep, m] : {std::pair{repMil, &mil}, std::pair{repDezMil, &seguinte}}) {
        Medida g;
        int linhas = 0;
        if (!geraAfd(armazem, rep, m->cache, pasta.arquivo(QStringLiteral("AFD%1.txt").arg(rep)), &g,
                     &linhas))
            return 1;
        if (linhas != m->registros) {
            std::fprintf(stderr, "GeraAFD %s: %d registros, esperados %d\n", qPrintable(rep), linhas,
                         m->registros);
            ++falhas;
        }
        const qint64 bytes = QFile(pasta.arquivo(QStringLiteral("AFD%1.txt").arg(rep))).size();
        linha(qPrintable(QStringLiteral("GeraAFD de %L1 páginas + cache").arg(m->paginas)), g,
              QStringLiteral("%1 registros, %2 KiB").arg(linhas).arg(bytes / 1024));
    }
    return falhas ? 1 : 0;
}
