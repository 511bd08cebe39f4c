#pragma once
// One laid-out report page: texts and filled rectangles placed in millimetres
// on an A4 sheet.  The same page is painted on the preview, on a printer and
// into a PDF file, so what the user sees is what is printed.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;
class QFont;

namespace kelvo::relatorios {

// A4 portrait, in millimetres.
constexpr double LarguraPagina = 210.0;
constexpr double AlturaPagina = 297.0;
constexpr double Margem = 10.0;

enum class Fonte
{
    Normal,  // Arial 10
    Negrito, // Arial 10 bold
    Titulo   // Arial 14 bold
};

struct Item
{
    enum Tipo
    {
        Texto,
        Retangulo,
        Linha
    } tipo = Texto;
    QRectF ret; // mm
    QString texto;
    Fonte fonte = Fonte::Normal;
    int alinhamento = 0; // Qt::Alignment flags
    QColor cor;          // fill of a rectangle
};

struct Pagina
{
    int numero = 0;
    QList<Item> itens;
};

// The font of a size class at a pixel size (pixel sizes measure the same on any
// device, so layout and painting agree).
QFont fonteRelatorio(Fonte f, double pixels);
// Height in mm of a line of text of this font.
double alturaLinha(Fonte f);
// Width in mm of a text in this font.
double larguraTexto(const QString &texto, Fonte f);
// Breaks a text into lines that fit `largura` mm: at blanks where it can, inside
// a word where it must.  More than `maxLinhas` lines: the last kept line is cut
// and ends in "…".
QStringList quebraTexto(const QString &texto, double largura, Fonte f, int maxLinhas);

// Paints a page on a painter whose device has `pontosPorMm` device pixels per
// millimetre, with the sheet's top left corner at `origem` (device pixels).
void pintaPagina(QPainter &p, const Pagina &pagina, double pontosPorMm, QPointF origem = {});

} // namespace kelvo::relatorios
