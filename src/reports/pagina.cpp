/*
 * Measures and wraps report text in millimetres and paints a laid-out page onto any QPainter.
 * Widths and heights come from font metrics taken once at a 200-pixel size and scaled by the ratio
 * of the class's point size to that pixel size, so layout never depends on a device. pintaPagina
 * then scales each item's millimetre rectangle by the caller's pixels per millimetre and builds
 * the font at the matching pixel size, so painted text keeps the proportions it was measured with.
 */
#include "reports/pagina.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace kelvo::relatorios {

namespace {
// Points of each size class.
double pontos(Fonte f)
{
    // Titulo is 14 points; Normal and Negrito are both 10.
    return f == Fonte::Titulo ? 14.0 : 10.0;
}
double mmPorPonto()
{
    return 25.4 / 72.0;
}
// Layout measures at a large pixel size and scales down: less rounding.
constexpr double PixelsMedida = 200.0;

// Each metrics object is built on the first call and reused for every later measurement.
const QFontMetricsF &metricas(Fonte f)
{
    static const QFontMetricsF normal(fonteRelatorio(Fonte::Normal, PixelsMedida));
    static const QFontMetricsF negrito(fonteRelatorio(Fonte::Negrito, PixelsMedida));
    static const QFontMetricsF titulo(fonteRelatorio(Fonte::Titulo, PixelsMedida));
    return f == Fonte::Normal ? normal : f == Fonte::Negrito ? negrito : titulo;
}
// mm per measured pixel for the class.
double escala(Fonte f)
{
    // Example for Normal: 10 × 0.3528 / 200 ≈ 0.01764 mm per measured pixel, so a 200-pixel
    // advance is about 3.53 mm, the size of a 10-point font.
    return pontos(f) * mmPorPonto() / PixelsMedida;
}
} // namespace

QFont fonteRelatorio(Fonte f, double pixels)
{
    QFont fonte(QStringLiteral("Arial"));
    fonte.setStyleHint(QFont::SansSerif);
    // Rounded and kept at least 1, since a pixel size must be positive; Negrito and Titulo are
    // both bold.
    fonte.setPixelSize(qMax(1, qRound(pixels)));
    fonte.setBold(f != Fonte::Normal);
    // Same advances on screen, printer and PDF.
    fonte.setHintingPreference(QFont::PreferNoHinting);
    // Any letter spacing turns ligatures off: "fi" stays two letters that a
    // reader of the PDF can search for.
    fonte.setLetterSpacing(QFont::AbsoluteSpacing, 0.02);
    return fonte;
}

double alturaLinha(Fonte f)
{
    return metricas(f).height() * escala(f);
}

double larguraTexto(const QString &texto, Fonte f)
{
    return metricas(f).horizontalAdvance(texto) * escala(f);
}

QStringList quebraTexto(const QString &texto, double largura, Fonte f, int maxLinhas)
{
    QStringList linhas;
    QString t = texto;
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    t = t.trimmed();
    // Blank text or a non-positive width still yields one empty line, so callers can take value(0)
    // safely.
    if (t.isEmpty() || largura <= 0)
        return {QString()};
    // A small reserve: fonts differ slightly between devices.
    const double cabe = largura * 0.97;
    while (!t.isEmpty()) {
        if (larguraTexto(t, f) <= cabe) {
            linhas << t;
            break;
        }
        // Longest prefix that fits.
        int n = 1;
        // Binary search over prefix lengths; n starts at 1 so even a character wider than the
        // column is emitted and the loop always advances.
        int lo = 1, hi = int(t.size());
        while (lo <= hi) {
            const int m = (lo + hi) / 2;
            if (larguraTexto(t.left(m), f) <= cabe) {
                n = m;
                lo = m + 1;
            } else {
                hi = m - 1;
            }
        }
        int corte = n;
        // Looking one character past the prefix lets a blank right after it count. Example: "ab
        // cd" with n = 3 gives "ab c", blank at 2, line "ab", rest "cd". With no blank the word is
        // cut at n.
        const int branco = int(t.left(n + 1).lastIndexOf(QLatin1Char(' ')));
        if (branco > 0)
            corte = branco;
        linhas << t.left(corte).trimmed();
        t = t.mid(corte).trimmed();
    }
    // maxLinhas ≤ 0 means no limit. Otherwise the overflow lines are joined onto the last kept
    // line, which is chopped until it plus "…" fits.
    if (maxLinhas > 0 && linhas.size() > maxLinhas) {
        QString ultima = linhas.mid(maxLinhas - 1).join(QLatin1Char(' '));
        linhas = linhas.mid(0, maxLinhas - 1);
        const QString reticencias = QStringLiteral("…");
        while (!ultima.isEmpty() && larguraTexto(ultima + reticencias, f) > cabe)
            ultima.chop(1);
        linhas << ultima.trimmed() + reticencias;
    }
    return linhas;
}

void pintaPagina(QPainter &p, const Pagina &pagina, double pontosPorMm, QPointF origem)
{
    auto ret = [&](const QRectF &r) {
        return QRectF(origem.x() + r.x() * pontosPorMm, origem.y() + r.y() * pontosPorMm,
                      r.width() * pontosPorMm, r.height() * pontosPorMm);
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The white sheet goes down first so every item paints over it.
    p.fillRect(ret(QRectF(0, 0, LarguraPagina, AlturaPagina)), Qt::white);
    for (const Item &i : pagina.itens) {
        const QRectF r = ret(i.ret);
        switch (i.tipo) {
        case Item::Retangulo:
            p.fillRect(r, i.cor);
            break;
        case Item::Linha: {
            QPen caneta(Qt::black);
            // A quarter-millimetre pen, never under one device pixel; a Linha is drawn along the
            // top edge of its zero-height rectangle.
            caneta.setWidthF(qMax(1.0, 0.25 * pontosPorMm));
            p.setPen(caneta);
            p.drawLine(r.topLeft(), r.topRight());
            break;
        }
        case Item::Texto:
            p.setPen(Qt::black);
            // Pixel size is the point size in mm times pixels per mm; at 600 dpi (≈23.6 px/mm)
            // Normal is about 83 pixels.
            p.setFont(fonteRelatorio(i.fonte, pontos(i.fonte) * mmPorPonto() * pontosPorMm));
            // Clipped to its cell: a text never reaches the next column.
            p.save();
            p.setClipRect(r);
            // Wrapping was already done at layout, so each item is one line.
            p.drawText(r, i.alinhamento | Qt::TextSingleLine, i.texto);
            p.restore();
            break;
        }
    }
    p.restore();
}

} // namespace kelvo::relatorios
