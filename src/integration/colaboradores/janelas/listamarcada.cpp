/*
 * A check-box list built on QTreeWidget. Column 0 of each top-level row holds a check box, the
 * row's integer key (in Qt::UserRole) and a status number (in a second role) that picks its icon.
 * Checking or unchecking a row, by hand or through defineMarcada, emits itemChanged for column 0;
 * the hook set up in the constructor then repaints the row. pinta blocks the widget's signals
 * while it sets the backgrounds, so repainting does not loop back into itself. mousePressEvent
 * passes each left click on a row to clique, which keeps the last clicked row as the anchor for
 * Shift ranges.
 */
#include "integration/colaboradores/janelas/listamarcada.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>

namespace kelvo {

namespace {
// Maps a status number to a standard style icon: 1 play, 2 apply, 3 critical. 0 and any other
// number give an empty icon, so a row without a status shows no image.
QIcon iconeSituacao(const QStyle *s, int imagem)
{
    switch (imagem) {
    case 1:
        return s->standardIcon(QStyle::SP_MediaPlay);
    case 2:
        return s->standardIcon(QStyle::SP_DialogApplyButton);
    case 3:
        return s->standardIcon(QStyle::SP_MessageBoxCritical);
    default:
        return QIcon();
    }
}
// The role for the status number on column 0. It is kept apart from Qt::UserRole, which holds the
// row's key.
constexpr int PapelImagem = Qt::UserRole + 1;
} // namespace

ListaMarcada::ListaMarcada(const QStringList &colunas, QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("lvFuncs"));
    setColumnCount(int(colunas.size()));
    setHeaderLabels(colunas);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With a custom policy the lambda below pops m_menu at the click point, mapped from viewport
    // coordinates to the screen.
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setStretchLastSection(true);
    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("Selecionar todos"), this, &ListaMarcada::selecionaTodos);
    m_menu->addAction(QStringLiteral("Desmarcar todos"), this, &ListaMarcada::desmarcaTodos);
    m_menu->addAction(QStringLiteral("Inverter seleção"), this, &ListaMarcada::inverteSelecao);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->popup(viewport()->mapToGlobal(p)); });
    // Only column 0 holds the check box, so a change in any other column (such as text set by a
    // window) does not repaint the row.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *i, int c) {
        if (c == 0)
            pinta(i);
    });
}

QColor ListaMarcada::corMarcada()
{
    return QColor(225, 245, 255);
}

QTreeWidgetItem *ListaMarcada::adiciona(const QStringList &textos, int chave)
{
    auto *i = new QTreeWidgetItem(textos);
    // Adds the check box and removes in-place editing, whatever flags the item had before.
    i->setFlags((i->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    i->setData(0, Qt::UserRole, chave);
    i->setCheckState(0, Qt::Unchecked);
    addTopLevelItem(i);
    // Status 0 at first, so a new row shows no icon. The row is the last one because
    // addTopLevelItem appends.
    defineImagem(topLevelItemCount() - 1, 0);
    // The check state was set before the item was in the tree, so no itemChanged reached the
    // repaint hook; the row is painted here instead.
    pinta(i);
    return i;
}

void ListaMarcada::defineImagem(int linha, int imagem)
{
    if (QTreeWidgetItem *i = topLevelItem(linha)) {
        i->setData(0, PapelImagem, imagem);
        i->setIcon(0, iconeSituacao(style(), imagem));
    }
}

int ListaMarcada::imagem(int linha) const
{
    const QTreeWidgetItem *i = topLevelItem(linha);
    // -1 marks a row that does not exist. Existing rows give the number stored by defineImagem.
    return i ? i->data(0, PapelImagem).toInt() : -1;
}

bool ListaMarcada::marcada(int linha) const
{
    const QTreeWidgetItem *i = topLevelItem(linha);
    return i && i->checkState(0) == Qt::Checked;
}

void ListaMarcada::defineMarcada(int linha, bool marcada)
{
    // An out-of-range row is ignored. A real state change emits itemChanged, which repaints the
    // row and lets windows recount.
    if (QTreeWidgetItem *i = topLevelItem(linha))
        i->setCheckState(0, marcada ? Qt::Checked : Qt::Unchecked);
}

QList<int> ListaMarcada::linhasMarcadas() const
{
    QList<int> r;
    for (int k = 0; k < topLevelItemCount(); ++k)
        if (marcada(k))
            r << k;
    return r;
}

void ListaMarcada::selecionaTodos()
{
    for (int k = 0; k < topLevelItemCount(); ++k)
        defineMarcada(k, true);
}

void ListaMarcada::desmarcaTodos()
{
    for (int k = 0; k < topLevelItemCount(); ++k)
        defineMarcada(k, false);
}

void ListaMarcada::inverteSelecao()
{
    // Each row is flipped on its own: 3 of 5 rows checked becomes the other 2 checked.
    for (int k = 0; k < topLevelItemCount(); ++k)
        defineMarcada(k, !marcada(k));
}

void ListaMarcada::clique(int linha, bool shift)
{
    // Example: anchor row 2, then Shift-click on row 5 flips rows 2 to 5, both ends included. The
    // anchor then moves to 5. A plain click only moves the anchor.
    if (shift && m_ultimoClique >= 0 && linha >= 0) {
        for (int k = qMin(linha, m_ultimoClique); k <= qMax(linha, m_ultimoClique); ++k)
            defineMarcada(k, !marcada(k));
    }
    m_ultimoClique = linha;
}

void ListaMarcada::mousePressEvent(QMouseEvent *e)
{
    // The base handler runs first, so selection and the current item are already updated. Only
    // left clicks that land on a row reach clique; a click on empty space leaves the anchor alone.
    QTreeWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    const QModelIndex ix = indexAt(e->position().toPoint());
    if (ix.isValid())
        clique(ix.row(), e->modifiers() & Qt::ShiftModifier);
}

void ListaMarcada::pinta(QTreeWidgetItem *item)
{
    // Unchecked rows get an explicit white brush, not the default background.
    const QBrush fundo = item->checkState(0) == Qt::Checked ? QBrush(corMarcada()) : QBrush(Qt::white);
    // Without the blocker each setBackground would emit itemChanged. That would re-enter pinta for
    // column 0 and fire the windows' count slots once per column.
    const QSignalBlocker b(this);
    for (int c = 0; c < columnCount(); ++c)
        item->setBackground(c, fundo);
}

} // namespace kelvo
