#pragma once
// The look shared by the iButton and card reader windows: the blue header with
// the title, a line of instruction, the large navy label with what was read, a
// status line for what went wrong, and the OK / Cancelar toolbar.

#include <QDialog>

class QLabel;
class QPushButton;

namespace kelvo {

class JanelaLeitor : public QDialog
{
    Q_OBJECT
public:
    JanelaLeitor(const QString &titulo, const QString &instrucao, QWidget *parent);

    QString textoLido() const;
    QString situacao() const;

protected:
    void mostraLido(const QString &texto);
    void mostraSituacao(const QString &texto);
    virtual void aoOk() = 0;

    QLabel *m_lido = nullptr;
    QLabel *m_situacao = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancelar = nullptr;
};

// The application title, for window captions.
QString tituloDoPrograma();

} // namespace kelvo
