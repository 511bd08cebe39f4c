/*
 * Lays detail rows out into A4 pages, keeping a cursor m_y in mm on the open page. passo pulls
 * rows from the source and hands each to detalhe, which writes footers of groups whose keys
 * changed, opens the new group headers and places the wrapped cells; garanteEspaco closes the page
 * and opens another when a band would pass the footer line. Each closed page gets its rule,
 * supplier label and number and goes at once to destino. finaliza writes the open footers, the
 * summary and the last page; iniciaAssincrono repeats passo on the event loop.
 */
#include "reports/relatorio.h"

#include <QTimer>

namespace kelvo::relatorios {

namespace {
constexpr double Folga = 1.0;       // mm above and below the text of a row
constexpr double EntreBandas = 1.5; // mm before a group header or the summary
} // namespace

QString rotuloFornecedor()
{
    return QStringLiteral("Configurador Horatrix - Kelvo");
}

ConstrutorRelatorio::ConstrutorRelatorio(Definicao definicao, std::unique_ptr<FonteLinhas> fonte,
                                         QDateTime emissao, QObject *parent)
    : QObject(parent), m_def(std::move(definicao)), m_fonte(std::move(fonte)), m_emissao(emissao)
{
    // One row counter per group level, indexed like m_def.grupos.
    for (int i = 0; i < m_def.grupos.size(); ++i)
        m_contagens << 0;
}

ConstrutorRelatorio::~ConstrutorRelatorio() = default;

// Example: with a 4 mm line, content may reach 297 − 10 − 4 − 2 = 281 mm.
double ConstrutorRelatorio::fimUtil() const
{
    // The footer band: a rule and one line.
    return AlturaPagina - Margem - alturaLinha(Fonte::Normal) - 2.0;
}

double ConstrutorRelatorio::alturaTitulos() const
{
    // A bold line, padding above and below, and 0.5 mm for the rule that titulosColunas draws
    // under it.
    return alturaLinha(Fonte::Negrito) + 2 * Folga + 0.5;
}

void ConstrutorRelatorio::novaPagina()
{
    m_pagina = Pagina();
    // Pages are numbered from 1; passo reads m_numeroPagina == 0 as no page opened yet.
    m_pagina.numero = ++m_numeroPagina;
    m_paginaAberta = true;
    const double largura = LarguraPagina - 2 * Margem;
    double y = Margem;
    const double ht = alturaLinha(Fonte::Titulo);
    Item titulo;
    titulo.ret = QRectF(Margem, y, largura * 0.65, ht);
    titulo.texto = m_def.titulo;
    titulo.fonte = Fonte::Titulo;
    titulo.alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
    m_pagina.itens << titulo;
    Item emissao;
    emissao.ret = QRectF(Margem + largura * 0.65, y, largura * 0.35, ht);
    emissao.texto = QStringLiteral("Emissão ") + m_emissao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    emissao.alinhamento = Qt::AlignRight | Qt::AlignVCenter;
    m_pagina.itens << emissao;
    y += ht + 1;
    for (const QString &l : m_def.linhasCabecalho) {
        Item i;
        i.ret = QRectF(Margem, y, largura, alturaLinha(Fonte::Normal));
        i.texto = l;
        i.alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
        m_pagina.itens << i;
        y += alturaLinha(Fonte::Normal) + 0.5;
    }
    Item regra;
    regra.tipo = Item::Linha;
    regra.ret = QRectF(Margem, y + 0.5, largura, 0);
    m_pagina.itens << regra;
    // Content starts 1 mm below the header rule.
    m_y = y + 1.5;
    // Under NosGrupos no page draws titles here; they come only from group headers whose
    // titulosColunas is set.
    if (m_def.titulos == Definicao::Titulos::CadaPagina ||
        (m_def.titulos == Definicao::Titulos::PrimeiraPagina && m_numeroPagina == 1))
        titulosColunas(0);
}

void ConstrutorRelatorio::fechaPagina()
{
    // Closing twice does nothing, so finaliza can close unconditionally.
    if (!m_paginaAberta)
        return;
    const double largura = LarguraPagina - 2 * Margem;
    // Footer rule 1 mm below the usable area, its text 0.5 mm below the rule.
    const double y = fimUtil() + 1.0;
    Item regra;
    regra.tipo = Item::Linha;
    regra.ret = QRectF(Margem, y, largura, 0);
    m_pagina.itens << regra;
    const double h = alturaLinha(Fonte::Normal);
    if (m_def.rotuloFornecedor) {
        Item f;
        f.ret = QRectF(Margem, y + 0.5, largura * 0.7, h);
        f.texto = rotuloFornecedor();
        f.alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
        m_pagina.itens << f;
    }
    Item n;
    n.ret = QRectF(Margem + largura * 0.7, y + 0.5, largura * 0.3, h);
    n.texto = QStringLiteral("Pagina ") + QString::number(m_pagina.numero);
    n.alinhamento = Qt::AlignRight | Qt::AlignVCenter;
    m_pagina.itens << n;
    m_paginaAberta = false;
    // The page is moved out; without a destino it is dropped.
    if (destino)
        destino(std::move(m_pagina));
    m_pagina = Pagina();
}

void ConstrutorRelatorio::garanteEspaco(double altura)
{
    if (!m_paginaAberta) {
        novaPagina();
        return;
    }
    if (m_y + altura > fimUtil()) {
        fechaPagina();
        novaPagina();
    }
}

void ConstrutorRelatorio::titulosColunas(double recuo)
{
    double x = Margem + recuo;
    const double h = alturaTitulos();
    for (const Coluna &c : m_def.colunas) {
        Item i;
        // Inset 0.5 mm on each side, keeping 1 mm between neighbouring columns.
        i.ret = QRectF(x + 0.5, m_y, c.largura - 1.0, h);
        // Cut to one line ending in "…" when it doesn't fit.
        i.texto = quebraTexto(c.titulo, c.largura - 1.0, Fonte::Negrito, 1).value(0);
        i.fonte = Fonte::Negrito;
        i.alinhamento = c.alinhamento | Qt::AlignVCenter;
        m_pagina.itens << i;
        x += c.largura;
    }
    Item regra;
    regra.tipo = Item::Linha;
    regra.ret = QRectF(Margem + recuo, m_y + h, x - Margem - recuo, 0);
    m_pagina.itens << regra;
    m_y += h + 0.5;
}

double ConstrutorRelatorio::alturaBanda(const QString &texto, Fonte fonte, double recuo, double minima) const
{
    // Wraps exactly as textoBanda does, so the measured height matches the drawn one.
    const int n = int(quebraTexto(texto, LarguraPagina - 2 * Margem - recuo, fonte, 2).size());
    return qMax(minima, n * alturaLinha(fonte) + 2 * Folga);
}

void ConstrutorRelatorio::textoBanda(const QString &texto, Fonte fonte, double recuo, double minima)
{
    const double largura = LarguraPagina - 2 * Margem - recuo;
    const QStringList linhas = quebraTexto(texto, largura, fonte, 2);
    const double h = alturaLinha(fonte);
    const double altura = qMax(minima, linhas.size() * h + 2 * Folga);
    // Lines are centred vertically when minima exceeds the text's own height.
    double y = m_y + (altura - h * linhas.size()) / 2;
    for (const QString &l : linhas) {
        Item i;
        i.ret = QRectF(Margem + recuo, y, largura, h);
        i.texto = l;
        i.fonte = fonte;
        i.alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
        m_pagina.itens << i;
        y += h;
    }
    m_y += altura;
}

void ConstrutorRelatorio::fechaGrupos(int aPartirDe)
{
    // Innermost level first: with groups A and B and a change at level 0, B's footer precedes A's.
    // Footers are indented 4 mm per level.
    for (int g = int(m_def.grupos.size()) - 1; g >= aPartirDe; --g) {
        const double h = alturaLinha(Fonte::Negrito) + 2 * Folga;
        garanteEspaco(h);
        textoBanda(m_def.grupos[g].rotuloRodape + QString::number(m_contagens[g]), Fonte::Negrito, g * 4.0,
                   h);
        // Reset so the next group at this level counts from zero.
        m_contagens[g] = 0;
    }
}

void ConstrutorRelatorio::detalhe(const Linha &l)
{
    // Group changes: close the inner groups first, then open the new headers.
    int mudou = -1;
    // Finds the outermost level whose key changed; all deeper levels reopen too. On the first row
    // level 0 is taken, so every header opens. Absent keys compare as empty strings.
    for (int g = 0; g < m_def.grupos.size(); ++g) {
        if (m_primeira || l.chaves.value(g) != m_chavesAtuais.value(g)) {
            mudou = g;
            break;
        }
    }
    // No footers exist before the first row.
    if (mudou >= 0 && !m_primeira)
        fechaGrupos(mudou);

    // The cells, wrapped inside their columns.
    QList<QStringList> celulas;
    // At least one line even when a row has no cells.
    int linhasTexto = 1;
    for (int c = 0; c < m_def.colunas.size(); ++c) {
        const QStringList q = quebraTexto(l.celulas.value(c), m_def.colunas[c].largura - 1.0, Fonte::Normal,
                                          m_def.maxLinhasCelula);
        linhasTexto = qMax(linhasTexto, int(q.size()));
        celulas << q;
    }
    const double hl = alturaLinha(Fonte::Normal);
    const double alturaDetalhe = linhasTexto * hl + 2 * Folga;

    if (mudou >= 0) {
        for (int g = mudou; g < m_def.grupos.size(); ++g) {
            const double hc = alturaBanda(l.cabecalhos.value(g), Fonte::Negrito, g * 4.0, 0) + EntreBandas;
            // A group header stays with its column titles and first row.
            double junto = hc + alturaDetalhe;
            if (m_def.grupos[g].titulosColunas)
                junto += alturaTitulos();
            garanteEspaco(junto);
            // The gap plus a band of at least hc − EntreBandas makes exactly the hc that was
            // reserved.
            m_y += EntreBandas;
            textoBanda(l.cabecalhos.value(g), Fonte::Negrito, g * 4.0, hc - EntreBandas);
            if (m_def.grupos[g].titulosColunas)
                titulosColunas(0);
        }
    }
    m_chavesAtuais = l.chaves;
    m_primeira = false;

    // With no group change this is where a row that doesn't fit moves to a new page; after headers
    // the earlier reservation already holds.
    garanteEspaco(alturaDetalhe);
    double largura = 0;
    for (const Coluna &c : m_def.colunas)
        largura += c.largura;
    // Alternating background, the coloured one first.
    if (m_linhas % 2 == 0) {
        Item fundo;
        fundo.tipo = Item::Retangulo;
        fundo.ret = QRectF(Margem, m_y, largura, alturaDetalhe);
        fundo.cor = m_def.corAlternada;
        m_pagina.itens << fundo;
    }
    double x = Margem;
    for (int c = 0; c < m_def.colunas.size(); ++c) {
        const Coluna &col = m_def.colunas[c];
        double y = m_y + Folga;
        for (const QString &t : celulas[c]) {
            Item i;
            i.ret = QRectF(x + 0.5, y, col.largura - 1.0, hl);
            i.texto = t;
            i.alinhamento = col.alinhamento | Qt::AlignVCenter;
            m_pagina.itens << i;
            y += hl;
        }
        x += col.largura;
    }
    m_y += alturaDetalhe;
    ++m_linhas;
    // Every level increments, so each footer counts the rows since its group opened.
    for (int &n : m_contagens)
        ++n;
    // Called after the row is placed, so the summary asked later sees every printed row.
    if (m_def.aoImprimir)
        m_def.aoImprimir(l);
}

void ConstrutorRelatorio::finaliza()
{
    // Footers only when some row arrived.
    if (!m_primeira)
        fechaGrupos(0);
    // The summary lines and their gap are reserved together so they stay on one page.
    if (m_def.resumo) {
        const QStringList r = m_def.resumo();
        double total = EntreBandas;
        for (const QString &t : r)
            total += alturaBanda(t, Fonte::Negrito, 0, 0);
        garanteEspaco(total);
        m_y += EntreBandas;
        for (const QString &t : r)
            textoBanda(t, Fonte::Negrito, 0, 0);
    }
    if (!m_paginaAberta && m_numeroPagina == 0)
        novaPagina(); // an empty report still has its headers
    fechaPagina();
    m_terminado = true;
}

bool ConstrutorRelatorio::passo(int maxLinhas)
{
    if (m_terminado)
        return true;
    // Cancelling ends without finaliza: the open page is never handed to destino.
    if (m_cancelado) {
        m_terminado = true;
        return true;
    }
    if (m_numeroPagina == 0)
        novaPagina();
    Linha l;
    for (int n = 0; n < maxLinhas; ++n) {
        if (!m_fonte->proxima(&l)) {
            // A source error ends the build without finaliza, so no last page or summary is
            // produced; erro() returns the message.
            if (m_fonte->erro.isEmpty())
                finaliza();
            else
                m_terminado = true;
            return true;
        }
        detalhe(l);
    }
    // False after a full slice even if the source is exhausted; the next call finds the end.
    return false;
}

void ConstrutorRelatorio::executa()
{
    while (!passo(1000)) {
    }
}

void ConstrutorRelatorio::cancela()
{
    m_cancelado = true;
}

void ConstrutorRelatorio::iniciaAssincrono(int linhasPorPasso)
{
    // A zero-delay timer lets pending events run between slices; bound to this, it is dropped if
    // the builder is destroyed. progresso carries the total row count so far.
    QTimer::singleShot(0, this, [this, linhasPorPasso] {
        const bool fim = passo(linhasPorPasso);
        Q_EMIT progresso(m_linhas);
        if (fim)
            Q_EMIT concluido();
        else
            iniciaAssincrono(linhasPorPasso);
    });
}

} // namespace kelvo::relatorios
