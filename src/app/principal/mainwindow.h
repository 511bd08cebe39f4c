#pragma once
// The main window "Configurador Horatrix - Kelvo": the list of registered REPs
// and the menus, toolbar and buttons from which every action starts.  They are
// built from the table of comandos.cpp; a command on a REP runs on
// idColetorSelecionado().

#include <QMainWindow>
#include <QSqlDatabase>

class QAbstractItemView;
class QActionGroup;
class QListView;
class QMenu;
class QStackedWidget;
class QStandardItemModel;
class QToolBar;
class QTreeView;
class QItemSelectionModel;

namespace kelvo {

class AcoesRep;

class TfmMain : public QMainWindow
{
    Q_OBJECT
public:
    // Column of the REP list that holds the REP key (idcoletor) in Qt::UserRole.
    static constexpr int kPapelIdColetor = Qt::UserRole + 1;

    // `conexao`: the program's main connection, on which the list is read.
    explicit TfmMain(const QSqlDatabase &conexao, QWidget *parent = nullptr);

    // Reads tbcoletor again into the list (ordered by description).  False
    // (and the list left empty) when the query fails.
    bool atualizaLista();

    // Key of the selected REP, 0 when none is selected.
    int idColetorSelecionado() const;
    int quantidadeEquipamentos() const;
    QStandardItemModel *modeloEquipamentos() const { return m_modelo; }
    QTreeView *lvEquipamentos() const { return m_detalhes; }
    QItemSelectionModel *selecao() const;

    // View of the list: 0 large icons, 1 list, 2 details (CONFIG/VISUALIZACAO).
    void aplicaVisualizacao(int modo);
    // Picked by the user: applied and stored.
    void escolheVisualizacao(int modo);
    int visualizacao() const { return m_modo; }

    QMenu *menuCadastros() const;
    QMenu *menuConfiguracoes() const;
    QMenu *menuExibir() const;
    QMenu *menuAjuda() const;
    // The list's pop-up menu, also opened by the "&Opções" button and Enter.
    QMenu *menuRep() const { return m_menuRep; }
    QToolBar *barraFerramentas() const { return m_barra; }
    // Opens the REP menu at `global`; nothing happens without a selected REP.
    void abreMenuRep(const QPoint &global);

    // The device actions the commands run; they live as long as the window.
    AcoesRep *acoesRep() const { return m_acoesRep; }

    // Asks before the window closes; false keeps it open.
    bool confirmaSaida();

    // Brings the window forward (a second copy of the program was started).
    void trazParaFrente();

Q_SIGNALS:
    void selecaoMudou(bool haSelecao);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // Builds the menus, toolbar, REP menu and buttons from the command table.
    void montaComandos();

    QSqlDatabase m_conexao;
    QStandardItemModel *m_modelo;
    QStackedWidget *m_vistas;
    QTreeView *m_detalhes;
    QListView *m_icones;
    QList<QAbstractItemView *> m_vistasLista; // details and icon looks
    QMenu *m_menuRep = nullptr;
    AcoesRep *m_acoesRep = nullptr;
    QList<QActionGroup *> m_gruposVisualizacao; // one per "Exibir" menu, actions in mode order
    int m_modo = 2;
    QToolBar *m_barra = nullptr;
    bool m_primeiraExibicao = true;
};

} // namespace kelvo
