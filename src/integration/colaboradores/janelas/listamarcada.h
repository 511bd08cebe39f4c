#pragma once
// The report-style list with check boxes of the employee windows: checked rows
// painted light blue, a status image per row (0 idle, 1 in progress, 2 done,
// 3 failed), Shift-click inverting the checks from the previously clicked row,
// and the pop-up entries "Selecionar todos", "Desmarcar todos", "Inverter seleção".

#include <QTreeWidget>

class QMenu;

namespace kelvo {

class ListaMarcada : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ListaMarcada(const QStringList &colunas, QWidget *parent = nullptr);

    static QColor corMarcada(); // blue 255, green 245, red 225

    QTreeWidgetItem *adiciona(const QStringList &textos, int chave);
    void defineImagem(int linha, int imagem);
    int imagem(int linha) const;
    bool marcada(int linha) const;
    void defineMarcada(int linha, bool marcada);
    QList<int> linhasMarcadas() const;
    int quantidadeMarcada() const { return int(linhasMarcadas().size()); }

    void selecionaTodos();
    void desmarcaTodos();
    void inverteSelecao();
    // A click on `linha`; with Shift held every row from the previously clicked
    // one to this one has its check inverted.
    void clique(int linha, bool shift);

    // The pop-up menu; windows add their own entries before the three.
    QMenu *menu() const { return m_menu; }

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    void pinta(QTreeWidgetItem *item);
    QMenu *m_menu;
    int m_ultimoClique = -1;
};

} // namespace kelvo
