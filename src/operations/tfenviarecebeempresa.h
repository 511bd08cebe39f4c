#pragma once
// The "Enviar/Receber Empresa" window over FluxoEnviaRecebeEmpresa, and the
// main window's call abreEnviaRecebeEmpresa(parent, idcoletor).

#include "operations/enviarecebeempresa.h"

#include <QColor>
#include <QDialog>

class QAction;
class QLabel;
class QTableView;
class QToolBar;
class QWidget;

namespace kelvo {

class ModeloEmpresas;

// The window: header "Empresas", toolbar "&Enviar", "&Receber", "&Fechar", and
// the read-only company list with the linked company's row painted blue.
class TfEnviaRecebeEmpresa : public QDialog
{
    Q_OBJECT
public:
    explicit TfEnviaRecebeEmpresa(const QString &codigocoletor, QWidget *parent = nullptr);
    ~TfEnviaRecebeEmpresa() override;

    FluxoEnviaRecebeEmpresa &fluxo() { return *m_fluxo; }

    // The toolbar actions (each shows the device conversation modally while it runs).
    void Enviar();
    void Receber();

    QLabel *lbTitulo;
    QToolBar *barra;
    QAction *actEnviar;
    QAction *actReceber;
    QAction *actFechar;
    QTableView *grade;

    // Background and text colour of the linked company's row.
    static QColor corLigada();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void executa(bool iniciou);
    void sincronizaSelecao();

    FluxoEnviaRecebeEmpresa *m_fluxo;
    ModeloEmpresas *m_modelo;
    bool m_aberta = false;
};

// The main window's "Enviar/Receber Empresa" on the REP with key `idcoletor`:
// re-opens tbColetor on it, shows the window modally and frees it.
void abreEnviaRecebeEmpresa(QWidget *parent, int idcoletor);

} // namespace kelvo
