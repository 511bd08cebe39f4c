#pragma once
// "Enviar/Receber Colaborador": the employees of a REP's company with the
// action each needs on the device (from the roster tbcolabrep), sent one by
// one, received back from the REP (Ctrl+Shift+F2 enables "&Receber"), or moved
// through the remote-installation files.  In export mode ("Exportação De
// Colaboradores") the same window writes the fixed-width export file.
//
// The device conversation runs on the flow's engine while the window stays
// responsive: its waiting panel shows the running count and a progress bar,
// and the window cannot be closed until the conversation has ended.

#include "integration/colaboradores/fluxocolaboradores.h"
#include "integration/colaboradores/roster.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;

namespace kelvo {

class ListaMarcada;

class TfEnviaRecebeColaborador : public QDialog
{
    Q_OBJECT
public:
    // The REP's company and code, and the label "REP: " + description.
    TfEnviaRecebeColaborador(int idempresa, const QString &codigocoletor, const QString &rotuloRep,
                             QWidget *parent = nullptr, FabricaMotorColaboradores fabrica = {});
    ~TfEnviaRecebeColaborador() override;

    // Export mode: every active employee, "Exportar" instead of Enviar/Receber.
    void defineModoExportacao(bool exportacao);
    bool modoExportacao() const { return m_exportacao; }

    // Refills the list from the database (the filters as they are).
    void preencheLista();

    // Toolbar actions.  A file name given skips the file dialog.
    void enviar();
    void receber();
    void enviarArquivo(const QString &arquivo = QString());
    void receberArquivo(const QString &arquivo = QString());
    void exportar(const QString &arquivo = QString());
    // The action menu: with `todosMarcados` (Shift held) on every checked row,
    // otherwise on the current row.
    void aplicaAcao(int acao, bool todosMarcados);
    void defineDepartamento(int iddepto, const QString &nome);

    // From the start of a device action until the window has taken its outcome.
    bool emConversa() const { return m_ocupado; }
    QString codigocoletor() const { return m_codigocoletor; }
    const QList<ColaboradorListado> &colaboradores() const { return m_lista; }
    FluxoColaboradores *fluxo() const { return m_fluxo; }

    QLabel *rotuloPesquisa;
    QLabel *lbRep;
    QLabel *lbContagem; // rows listed and checked
    QLineEdit *edPesquisa;
    QCheckBox *ckInclusao, *ckEdicao, *ckExclusao;
    ListaMarcada *lvFuncs;
    QLineEdit *edDepartamento;
    QToolButton *btDepartamento;
    QWidget *pnAguarde;
    QLabel *lbAguarde;
    QProgressBar *pbProgresso;
    QToolBar *barra;
    QAction *actEnviar, *actReceber, *actExportar, *actEnviarArquivo, *actReceberArquivo, *actFechar;
    QAction *sepArquivos;
    QTimer *tmPesquisa;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void reject() override;

private:
    void mostraAguarde(bool visivel, const QString &texto = QString(), int maximo = 0);
    void mostraContagem();
    void ocupado(bool sim, bool listaLegivel = false);
    void aoConcluir();
    QList<ItemEnvioColaborador> itensMarcados(QList<int> *linhas) const;
    void escolheDepartamento();

    int m_idempresa;
    QString m_codigocoletor;
    bool m_exportacao = false;
    bool m_filtraEmpresa = true;
    int m_iddepto = 0;
    bool m_mostrado = false;
    bool m_ocupado = false;
    QList<ColaboradorListado> m_lista;
    QList<int> m_linhasEnvio; // list row of each item being sent
    FabricaMotorColaboradores m_fabrica;
    FluxoColaboradores *m_fluxo = nullptr;
};

// The main window's "Enviar/Receber Colaborador" on a REP (by its key).
void abreEnviaRecebeColaborador(QWidget *parent, int idcoletor);
// The main window's "E&xportar colaboradores".
void abreExportacaoColaboradores(QWidget *parent);

} // namespace kelvo
