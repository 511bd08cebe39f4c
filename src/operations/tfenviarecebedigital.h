#pragma once
// The fingerprint transfer window ("Enviar/Receber digitais") over
// FluxoDigitais, and the main window's call abreEnviaRecebeDigital.

#include "operations/digitais.h"

#include <QDialog>
#include <QTimer>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo {

// Two pages: "Banco de dados" (the templates stored for the REP's roster, one
// row per template) and "Digitais no Equipamento" (one row per device key).
class TfEnviaRecebeDigital : public QDialog
{
    Q_OBJECT
public:
    TfEnviaRecebeDigital(const ColetorREP &coletor, QSqlDatabase db, QWidget *parent = nullptr);
    ~TfEnviaRecebeDigital() override;

    FluxoDigitais &fluxo() { return *m_fluxo; }

    // The toolbar actions; each shows the device conversation while it runs.
    void Enviar();
    void Receber();
    void Excluir();
    // The lists, rebuilt from the database and from the device.
    void preencheBanco();
    void preencheEquipamento();

    // Context-menu actions of the device list.
    void marcaSomenteNovas();
    void marcaSomenteNaoAutorizadas();

    QLabel *lbTitulo;
    QLabel *lbContador;
    QToolBar *barra;
    QAction *actEnviar;
    QAction *actReceber;
    QAction *actExcluir;
    QAction *actFechar;
    QProgressBar *ProgressBar1;
    QTabWidget *paginas;
    QTreeWidget *lvDigitaisBanco;
    QTreeWidget *lvDigitaisEquipamento;
    QLineEdit *edPesquisaBanco;
    QLineEdit *edPesquisaEquipamento;
    QLabel *lbDigitaisEquipamento;
    // Each change of a search field restarts its timer; the search runs when it fires.
    QTimer *tmPesquisaBanco;
    QTimer *tmPesquisaEquipamento;

    static QIcon icone(IconeDigital i);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void aoTrocarPagina(int indice);
    void aoMarcar(QTreeWidgetItem *item, int coluna);
    void pesquisa(QTreeWidget *lista, QLineEdit *campo);
    void menuContexto(QTreeWidget *lista, const QPoint &pos, bool equipamento);
    QList<int> marcadas(QTreeWidget *lista) const;
    // Starts a run with `inicia` and shows the device conversation while it
    // goes on; the flow's statuses land on `linhas` of `lista` (none when
    // null).  False when it did not start (the reason, if any, said).
    bool executa(QTreeWidget *lista, const QList<int> &linhas, const std::function<bool()> &inicia);
    // The device keys of `linhas` of the device list.
    QList<ItemDigital> itensDoEquipamento(const QList<int> &linhas) const;
    void defineLinha(QTreeWidgetItem *item, IconeDigital icone, const QString &situacao);
    void limpaSituacaoEquipamento();
    // The closing word of a run: how many rows went, and where to look when not all did.
    void informaResultado(FluxoDigitais::Acao acao, const QList<ItemDigital> &itens);

    ColetorREP m_coletor;
    QSqlDatabase m_db;
    FluxoDigitais *m_fluxo;
    QList<int> m_linhasDoFluxo; // rows of the run going on
    QTreeWidget *m_listaDoFluxo = nullptr;
    bool m_propagando = false;
    bool m_aberta = false;
    int m_entradasEquipamento = 0; // entries of the device's owner list, as last read
};

// "Enviar/Receber digitais" on the REP with key `idcoletor`: a model "REP2"
// gets the message that fingerprints use the first-generation link.
void abreEnviaRecebeDigital(QWidget *parent, int idcoletor);

} // namespace kelvo
