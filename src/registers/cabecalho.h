#pragma once
// The blue header of the register and search windows: the title in large
// white bold letters over the header colour, a white-to-blue strip along the
// bottom edge, and room at the right for a search box.

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace kelvo {

class CabecalhoCadastro : public QWidget
{
    Q_OBJECT
public:
    static QColor cor() { return QColor(51, 94, 168); }

    explicit CabecalhoCadastro(const QString &titulo, QWidget *parent = nullptr);
    QLabel *titulo() const { return m_titulo; }
    // Adds a widget at the right end.
    void adicionaADireita(QWidget *w);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_titulo;
    QHBoxLayout *m_layout;
};

// The application title for window captions.
QString tituloAplicacao();

} // namespace kelvo
