// The report engine without a database: cells wrapped inside their columns and
// never overlapping, groups with their counted footers, page breaks with the
// page number, an empty report with its headers, slices on the event loop that
// hand finished pages on at once, and the same pages read back from a PDF.

#include "testsupport.h"

#include "reports/pdf.h"
#include "reports/relatorio.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace kelvo::relatorios;

namespace {

// Hands out the given rows in order, one per call, then reports the end.
class FonteLista : public FonteLinhas
{
public:
    explicit FonteLista(QList<Linha> l) : m_l(std::move(l)) {}
    bool proxima(Linha *l) override
    {
        if (m_i >= m_l.size())
            return false;
        *l = m_l.at(m_i++);
        return true;
    }

private:
    QList<Linha> m_l;
    int m_i = 0;
};

// Four columns, 40+18+30+102 = 190 wide, with two group levels: company outside, department
// inside. The titles come with the groups.
Definicao definicaoGrupos()
{
    Definicao d;
    d.titulo = QStringLiteral("Relatório de Colaboradores");
    d.titulos = Definicao::Titulos::NosGrupos;
    d.colunas = {{QStringLiteral("Matricula"), 40},
                 {QStringLiteral("Codigo"), 18},
                 {QStringLiteral("PIS"), 30},
                 {QStringLiteral("Nome"), 102}};
    d.grupos = {{QStringLiteral("Total Da Empresa  : "), false},
                {QStringLiteral("Total Do Departamento  : "), true}};
    return d;
}

// A row carries the group keys, the header text shown when each group starts, and the four cells.
Linha linha(const QString &empresa, const QString &depto, const QStringList &celulas)
{
    return Linha{{empresa, depto},
                 {QStringLiteral("Empresa : ") + empresa, QStringLiteral("Departamento : ") + depto},
                 celulas};
}

// Builds the whole report in one call, collecting each page as the builder hands it over.
QList<Pagina> constroi(Definicao d, QList<Linha> linhas)
{
    QList<Pagina> paginas;
    ConstrutorRelatorio c(std::move(d), std::make_unique<FonteLista>(std::move(linhas)));
    c.destino = [&](Pagina &&p) { paginas << p; };
    c.executa();
    return paginas;
}

// Every text item of every page, in order, so tests can check what was written and in what order.
QStringList textos(const QList<Pagina> &paginas)
{
    QStringList t;
    for (const Pagina &p : paginas)
        for (const Item &i : p.itens)
            if (i.tipo == Item::Texto)
                t << i.texto;
    return t;
}

} // namespace

class TestePaginas : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void celulasNaoSeSobrepoem_data();
    void celulasNaoSeSobrepoem();
    void gruposEContagens();
    void quebraDePaginaENumero();
    void relatorioVazioTemCabecalho();
    void assincronoEntregaPaginasAoTerminar();
    void pdfLidoDeVolta();
};

void TestePaginas::celulasNaoSeSobrepoem_data()
{
    QTest::addColumn<QString>("texto");
    QTest::newRow("aspas") << QStringLiteral("Padaria O'Brien \"Pão Quente\" & Filhos");
    QTest::newRow("acentos") << QStringLiteral("Ação Çedilha Ãngela Útil Ênfase ü ß");
    // Twenty-character pieces repeated eight times make 160 characters, and left(150) cuts to 150
    // with spaces for wrapping. The next row has no space at all, so it must be broken inside the
    // word.
    QTest::newRow("150 com espaços") << QStringLiteral("Nome Muito Comprido ").repeated(8).left(150);
    QTest::newRow("150 sem espaços") << QStringLiteral("W").repeated(150);
    QTest::newRow("vazio") << QString();
}

void TestePaginas::celulasNaoSeSobrepoem()
{
    QFETCH(QString, texto);
    QList<Linha> linhas;
    for (int i = 0; i < 5; ++i)
        linhas << linha(texto, texto, {texto, texto, texto, texto});
    Definicao d = definicaoGrupos();
    const QList<Coluna> colunas = d.colunas;
    const QList<Pagina> paginas = constroi(d, linhas);
    QVERIFY(!paginas.isEmpty());
    for (const Pagina &p : paginas) {
        QList<QRectF> ocupados;
        for (const Item &i : p.itens) {
            // Empty texts take no room and are left out of the check.
            if (i.tipo != Item::Texto || i.texto.isEmpty())
                continue;
            // Every text fits the box it is clipped to...
            QVERIFY2(larguraTexto(i.texto, i.fonte) <= i.ret.width() + 0.01,
                     qPrintable(QStringLiteral("%1 > %2: %3")
                                    .arg(larguraTexto(i.texto, i.fonte))
                                    .arg(i.ret.width())
                                    .arg(i.texto)));
            QVERIFY(i.ret.right() <= LarguraPagina - Margem + 0.01);
            // ...and no two boxes share any area.
            for (const QRectF &r : ocupados)
                QVERIFY2(!r.intersected(i.ret).isValid() || r.intersected(i.ret).width() < 0.01 ||
                             r.intersected(i.ret).height() < 0.01,
                         qPrintable(i.texto));
            ocupados << i.ret;
        }
    }
    // Long texts are wrapped, at most three lines a cell, and cut with "…".
    if (texto.size() == 150) {
        const QStringList t = textos(paginas);
        QVERIFY(t.contains(QStringLiteral("…")) || std::any_of(t.cbegin(), t.cend(), [](const QString &s) {
                    return s.endsWith(QStringLiteral("…"));
                }));
    }
    // colunas is copied but not read further.
    Q_UNUSED(colunas);
}

void TestePaginas::gruposEContagens()
{
    QList<Linha> l;
    l << linha("A", "D1", {"1", "", "", "Ana"}) << linha("A", "D1", {"2", "", "", "Bia"})
      << linha("A", "D2", {"3", "", "", "Caio"}) << linha("B", "D1", {"4", "", "", "Davi"});
    const QStringList t = textos(constroi(definicaoGrupos(), l));
    const QStringList esperado{"Empresa : A",
                               "Departamento : D1",
                               "Ana",
                               "Bia",
                               "Total Do Departamento  : 2",
                               "Departamento : D2",
                               "Caio",
                               "Total Do Departamento  : 1",
                               "Total Da Empresa  : 3",
                               "Empresa : B",
                               "Departamento : D1",
                               "Davi",
                               "Total Do Departamento  : 1",
                               "Total Da Empresa  : 1"};
    // The bands in this order.
    int de = 0;
    for (const QString &e : esperado) {
        // Each expected text must come after the previous one, so the band order is checked while
        // other texts may sit in between. The totals count rows: company A has 2 in D1 and 1 in
        // D2, giving 3.
        const int k = int(t.indexOf(e, de));
        QVERIFY2(k >= 0, qPrintable(e));
        de = k + 1;
    }
}

void TestePaginas::quebraDePaginaENumero()
{
    QList<Linha> l;
    for (int i = 0; i < 300; ++i)
        l << linha("A", "D", {QString::number(i), "", "", QStringLiteral("Pessoa %1").arg(i)});
    const QList<Pagina> p = constroi(definicaoGrupos(), l);
    // 300 rows cannot fit on a few pages. Each page must carry its number from 1, the "Pagina"
    // text, and the title.
    QVERIFY(p.size() >= 5);
    for (int i = 0; i < p.size(); ++i) {
        QCOMPARE(p[i].numero, i + 1);
        QVERIFY(textos({p[i]}).contains(QStringLiteral("Pagina %1").arg(i + 1)));
        QVERIFY(textos({p[i]}).contains(QStringLiteral("Relatório de Colaboradores")));
    }
    QVERIFY(textos(p).contains(QStringLiteral("Total Da Empresa  : 300")));
}

void TestePaginas::relatorioVazioTemCabecalho()
{
    Definicao d;
    d.titulo = QStringLiteral("Listagem de pontos");
    d.titulos = Definicao::Titulos::CadaPagina;
    d.linhasCabecalho << QStringLiteral("Período: 01/03/2026 a 02/03/2026");
    d.colunas = {{QStringLiteral("Data"), 22}, {QStringLiteral("PIS"), 28}};
    d.resumo = [] { return QStringList{QStringLiteral("Total de pontos: 0")}; };
    // With no rows, one page still comes out with title, period line, column titles, summary and
    // page number, and vazio() reports true.
    ConstrutorRelatorio c(d, std::make_unique<FonteLista>(QList<Linha>()));
    QList<Pagina> p;
    c.destino = [&](Pagina &&x) { p << x; };
    c.executa();
    QVERIFY(c.vazio());
    QCOMPARE(p.size(), 1);
    const QStringList t = textos(p);
    for (const char *e : {"Listagem de pontos", "Período: 01/03/2026 a 02/03/2026", "Data", "PIS",
                          "Total de pontos: 0", "Pagina 1"})
        QVERIFY2(t.contains(QString::fromUtf8(e)), e);
}

void TestePaginas::assincronoEntregaPaginasAoTerminar()
{
    QList<Linha> l;
    for (int i = 0; i < 3000; ++i)
        l << linha("A", "D", {QString::number(i), "", "", "x"});
    ConstrutorRelatorio c(definicaoGrupos(), std::make_unique<FonteLista>(l));
    int paginasDuranteProgresso = 0;
    int paginas = 0;
    c.destino = [&](Pagina &&) { ++paginas; };
    QSignalSpy progresso(&c, &ConstrutorRelatorio::progresso);
    QSignalSpy fim(&c, &ConstrutorRelatorio::concluido);
    // Notes how many pages had been handed on while rows were still coming. A count above zero
    // shows pages leave before the build ends.
    connect(&c, &ConstrutorRelatorio::progresso, this, [&](int linhas) {
        if (linhas < 3000)
            paginasDuranteProgresso = paginas;
    });
    // 3000 rows in slices of 500 give at least six progress signals, the last one saying 3000.
    c.iniciaAssincrono(500);
    QVERIFY(fim.wait(30000));
    QVERIFY(progresso.size() >= 6);
    QCOMPARE(progresso.last().at(0).toInt(), 3000);
    // Pages leave the builder as they fill: it keeps none of them.
    QVERIFY(paginasDuranteProgresso > 0);
    QCOMPARE(c.paginas(), paginas);
}

void TestePaginas::pdfLidoDeVolta()
{
    QList<Linha> l;
    for (int i = 0; i < 120; ++i)
        l << linha(QStringLiteral("Padaria Pão Dourado"), "Produção",
                   {QString::number(i), "", "", QStringLiteral("João D'Ávila %1").arg(i)});
    const QList<Pagina> p = constroi(definicaoGrupos(), l);
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("r.pdf"));
    QString e;
    QVERIFY2(gravaPdf(p, arquivo, QStringLiteral("Relatório de Colaboradores"), &e), qPrintable(e));
    QProcess t;
    // "-" sends the text to stdout. -layout keeps the lines in page order.
    t.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    QVERIFY(t.waitForFinished(30000));
    // Spacing between words depends on the layout reader: compare words.
    const QString texto = QString::fromUtf8(t.readAllStandardOutput()).simplified();
    for (const QString &s : {QStringLiteral("Empresa : Padaria Pão Dourado"),
                             QStringLiteral("João D'Ávila 119"), QStringLiteral("Pagina 2"),
                             QStringLiteral("Total Do Departamento  : 120"), QStringLiteral("Emissão ")})
        QVERIFY2(texto.contains(s.simplified()), qPrintable(s));
    // An unwritable file: the message, no file.
    QVERIFY(!gravaPdf(p, dir.filePath(QStringLiteral("nao/existe/r.pdf")), QString(), &e));
    QVERIFY(!e.isEmpty());
}

int main(int argc, char **argv)
{
    // Measuring text with fonts needs a QGuiApplication, but these tests create no widgets.
    QGuiApplication app(argc, argv);
    TestePaginas t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_paginasrelatorio.moc"
