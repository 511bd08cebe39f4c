/*
 * Builds the main window: one item model of registered REPs, shown either as a details tree or as
 * an icon/list view, plus the toolbar, menus, REP popup and left buttons created from the command
 * table. Both views share one selection model, and that selection is the common state:
 * idColetorSelecionado reads the REP key from it, selecaoMudou reports changes to it, and every
 * REP command and the REP menu check it before acting. atualizaLista reloads the rows from
 * tbcoletor and keeps the selected REP selected. The constructor creates the commands before
 * applying a view, and the first show loads the list and the saved view mode.
 */
#include "app/principal/mainwindow.h"

#include "app/acoes/acoesrep.h"
#include "app/principal/comandos.h"
#include "data/interacao.h"
#include "data/sistema.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace kelvo {

namespace {
// The picture of a REP in the list: a terminal with a small clock face.
QIcon iconeRep()
{
    // Three pixmap sizes are drawn on the same 16-unit grid, with u the pixels per unit (1, 2 or
    // 3), so QIcon can pick the size a view asks for: a rounded body, a screen strip near the top
    // and a clock circle with two hands.
    QIcon icone;
    for (int lado : {16, 32, 48}) {
        QPixmap p(lado, lado);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        const qreal u = lado / 16.0;
        g.setPen(QPen(QColor(0x06, 0x2a, 0x4d), u));
        g.setBrush(QColor(0x0b, 0x4f, 0x8a));
        g.drawRoundedRect(QRectF(1.5 * u, 0.5 * u, 13 * u, 15 * u), 2 * u, 2 * u);
        g.setBrush(QColor(0xcf, 0xe2, 0xf3));
        g.drawRect(QRectF(3.5 * u, 2.5 * u, 9 * u, 4 * u));
        g.setPen(QPen(QColor(0xff, 0xc1, 0x07), u));
        g.setBrush(Qt::NoBrush);
        const QPointF c(8 * u, 11 * u);
        g.drawEllipse(c, 3 * u, 3 * u);
        g.drawLine(c, c + QPointF(0, -2 * u));
        g.drawLine(c, c + QPointF(1.5 * u, 0));
        // end finishes painting on the pixmap before it is added to the icon.
        g.end();
        icone.addPixmap(p);
    }
    return icone;
}
} // namespace

TfmMain::TfmMain(const QSqlDatabase &conexao, QWidget *parent) : QMainWindow(parent), m_conexao(conexao)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Configurador Horatrix - Kelvo"));

    // Two columns, description and REP number. Rows are added only by atualizaLista.
    m_modelo = new QStandardItemModel(0, 2, this);
    m_modelo->setHorizontalHeaderLabels({QStringLiteral("Descrição "), QStringLiteral("Nº REP")});

    // One model, two looks: the details list and the icon/list form; both
    // share the selection.
    m_detalhes = new QTreeView(this);
    m_detalhes->setObjectName(QStringLiteral("lvEquipamentos"));
    m_detalhes->setModel(m_modelo);
    m_detalhes->setRootIsDecorated(false);
    m_detalhes->setUniformRowHeights(true);
    m_detalhes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_detalhes->setSelectionMode(QAbstractItemView::SingleSelection);
    m_detalhes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_detalhes->setToolTip(QStringLiteral("Equipamentos cadastrados"));
    m_detalhes->header()->setStretchLastSection(false);
    m_detalhes->setColumnWidth(0, 400);
    m_detalhes->setColumnWidth(1, 150);

    m_icones = new QListView(this);
    m_icones->setObjectName(QStringLiteral("lvEquipamentosIcones"));
    m_icones->setModel(m_modelo);
    // Takes the details view's selection model, so selecting in either look selects the same REP,
    // and every reader of the selection only needs m_detalhes.
    m_icones->setSelectionModel(m_detalhes->selectionModel());
    m_icones->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_icones->setSelectionMode(QAbstractItemView::SingleSelection);
    m_icones->setToolTip(QStringLiteral("Equipamentos cadastrados"));
    m_icones->setViewMode(QListView::IconMode);
    m_icones->setResizeMode(QListView::Adjust);
    m_icones->setIconSize(QSize(48, 48));
    m_icones->setMovement(QListView::Static);

    // Holds both looks; aplicaVisualizacao chooses between them by widget.
    m_vistas = new QStackedWidget(this);
    m_vistas->addWidget(m_detalhes);
    m_vistas->addWidget(m_icones);
    setCentralWidget(m_vistas);

    // Fires on every selection change, including the clearing and reselecting that atualizaLista
    // does, with true when the selection yields a nonzero REP key.
    connect(m_detalhes->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Q_EMIT selecaoMudou(idColetorSelecionado() != 0); });

    m_acoesRep = new AcoesRep(this, this);
    m_acoesRep->setObjectName(QStringLiteral("acoesRep"));
    // Commands that add or remove a REP report it, and the list is read again.
    connect(m_acoesRep, &AcoesRep::listaAlterada, this, [this] { atualizaLista(); });

    m_vistasLista = {m_detalhes, m_icones};
    for (QAbstractItemView *v : std::as_const(m_vistasLista)) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this,
                [this, v](const QPoint &p) { abreMenuRep(v->viewport()->mapToGlobal(p)); });
        // The filter turns Enter on a view into opening the REP menu; see eventFilter.
        v->installEventFilter(this);
    }

    // Must run before aplicaVisualizacao, which checks the view entries created here, and before
    // the size below, which reads the toolbar created here.
    montaComandos();
    aplicaVisualizacao(2);

    // 800 x 520, or wider when the toolbar needs it, so no REP action hides
    // behind its overflow button; never beyond the screen.
    QSize tamanho(qMax(800, m_barra->sizeHint().width() + 24), 520);
    if (QScreen *tela = QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        tamanho = tamanho.boundedTo(area.size() - QSize(16, 48));
        resize(tamanho);
        move(area.center() - QPoint(tamanho.width() / 2, tamanho.height() / 2));
    } else {
        // With no screen, the size is used unbounded and placement is left to the system.
        resize(tamanho);
    }
}

void TfmMain::montaComandos()
{
    m_barra = addToolBar(QStringLiteral("Equipamento"));
    m_barra->setObjectName(QStringLiteral("tbEquipamento"));
    m_barra->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_barra->setMovable(false);

    m_menuRep = new QMenu(this);
    m_menuRep->setObjectName(QStringLiteral("mnRep"));

    auto *painel = new QWidget(this);
    painel->setObjectName(QStringLiteral("pnBotoes"));
    auto *botoes = new QVBoxLayout(painel);

    // Menus by place and path ("Con&figurações/&Exibir"); the top of the REP
    // menu is its own menu.
    QHash<QString, QMenu *> menus[4];
    menus[int(Comando::Onde::MenuRep)].insert(QString(), m_menuRep);
    auto menuDe = [&menus](const Comando &c) { return menus[int(c.onde)].value(c.menu); };
    QHash<QString, QAction *> acoes; // by object name, for a command placed twice
    // Actions and push buttons enabled only with a REP selected, kept as QObject so both kinds fit
    // in one list.
    QList<QObject *> precisamRep;
    // One action group per menu that holds view entries; groups are exclusive by default, so one
    // mode per menu is checked at a time.
    QHash<QMenu *, QActionGroup *> grupos;

    // A command on a REP runs only while one is selected (a trigger that
    // still arrives without one does nothing).
    auto executa = [this](const Comando &c) {
        // faz and precisaRep are copied into the slot, so it does not refer back to the table
        // entry. Commands that need no REP get 0 even when one is selected.
        return [this, faz = c.faz, precisa = c.precisaRep] {
            const int id = idColetorSelecionado();
            if (precisa && id <= 0)
                return;
            faz(*this, precisa ? id : 0);
        };
    };

    for (const Comando &c : comandosDaJanelaPrincipal()) {
        using Onde = Comando::Onde;
        using Tipo = Comando::Tipo;
        // SP_CustomBase stands for no icon.
        const QIcon icone = c.icone == QStyle::SP_CustomBase ? QIcon() : style()->standardIcon(c.icone);
        if (c.onde == Onde::Botoes) {
            auto *b = new QPushButton(icone, c.texto, painel);
            b->setObjectName(c.nome);
            b->setToolTip(c.dica);
            b->setMinimumHeight(40);
            botoes->addWidget(b);
            connect(b, &QPushButton::clicked, this, executa(c));
            if (c.precisaRep)
                precisamRep << b;
            continue;
        }
        QMenu *pai = c.onde == Onde::Barra ? nullptr : menuDe(c);
        // A menu line whose path was not opened by an earlier submenu line is reported and
        // skipped. A top-level Menus line, with an empty path, has no parent and goes to the menu
        // bar.
        if (c.onde != Onde::Barra && !pai && !(c.onde == Onde::Menus && c.menu.isEmpty())) {
            qWarning("Comando \"%s\": menu \"%s\" ainda não aberto na tabela", qPrintable(c.texto),
                     qPrintable(c.menu));
            continue;
        }
        switch (c.tipo) {
        case Tipo::Submenu: {
            QMenu *m = pai ? pai->addMenu(c.texto) : menuBar()->addMenu(c.texto);
            m->setObjectName(c.nome);
            // Registered under its full path within its place: "&Exibir" in "Con&figurações"
            // becomes "Con&figurações/&Exibir". A top-level submenu is registered under its
            // caption alone.
            menus[int(c.onde)].insert(c.menu.isEmpty() ? c.texto : c.menu + QLatin1Char('/') + c.texto, m);
            break;
        }
        case Tipo::Separador:
            // A separator without a parent menu is added to the toolbar.
            if (pai)
                pai->addSeparator();
            else
                m_barra->addSeparator();
            break;
        case Tipo::Visualizacao: {
            // Taking the reference inserts a null entry on first use, so each menu's group is
            // created only once and owned by that menu.
            QActionGroup *&grupo = grupos[pai];
            if (!grupo) {
                grupo = new QActionGroup(pai);
                m_gruposVisualizacao << grupo;
            }
            QAction *a = pai->addAction(c.texto);
            a->setCheckable(true);
            // Checks against the mode applied so far; aplicaVisualizacao rechecks every group
            // whenever the mode changes.
            a->setChecked(c.modo == m_modo);
            // The mode stored as data is what aplicaVisualizacao matches when it checks entries.
            a->setData(c.modo);
            grupo->addAction(a);
            const int modo = c.modo;
            connect(a, &QAction::triggered, this, [this, modo] { escolheVisualizacao(modo); });
            break;
        }
        case Tipo::Acao: {
            // A name seen before reuses that action, so its caption, icon, tooltip and slot come
            // from the first line with the name; later lines only place it again. For example,
            // actExcluir is created by its toolbar line and just added to the REP menu by the
            // second.
            QAction *a = acoes.value(c.nome);
            if (!a) {
                a = new QAction(icone, c.texto, this);
                a->setObjectName(c.nome);
                if (!c.dica.isEmpty())
                    a->setToolTip(c.dica);
                connect(a, &QAction::triggered, this, executa(c));
                acoes.insert(c.nome, a);
                if (c.precisaRep)
                    precisamRep << a;
            }
            if (pai)
                pai->addAction(a);
            else
                m_barra->addAction(a);
            break;
        }
        }
    }

    botoes->addStretch();
    auto *doca = new QDockWidget(this);
    doca->setObjectName(QStringLiteral("dkBotoes"));
    doca->setTitleBarWidget(new QWidget(doca));
    doca->setFeatures(QDockWidget::NoDockWidgetFeatures);
    doca->setWidget(painel);
    addDockWidget(Qt::LeftDockWidgetArea, doca);

    // Each entry is cast to its kind because the list mixes actions and push buttons.
    auto habilita = [precisamRep](bool haSelecao) {
        for (QObject *o : precisamRep) {
            if (auto *a = qobject_cast<QAction *>(o))
                a->setEnabled(haSelecao);
            else if (auto *w = qobject_cast<QWidget *>(o))
                w->setEnabled(haSelecao);
        }
    };
    // Everything starts disabled because the list stays empty until the first show loads it.
    habilita(false);
    connect(this, &TfmMain::selecaoMudou, this, habilita);
}

void TfmMain::abreMenuRep(const QPoint &global)
{
    // Shared by the context menus of both views, the Enter key and the Opções button.
    if (idColetorSelecionado() <= 0)
        return; // no REP selected: the menu does not open
    m_menuRep->popup(global);
}

QMenu *TfmMain::menuCadastros() const
{
    // These menu getters look up the object names that the table's submenu lines assign; a name
    // missing from the table yields null.
    return findChild<QMenu *>(QStringLiteral("mnCadastros"));
}

QMenu *TfmMain::menuConfiguracoes() const
{
    return findChild<QMenu *>(QStringLiteral("mnConfiguracoes"));
}

QMenu *TfmMain::menuExibir() const
{
    return findChild<QMenu *>(QStringLiteral("mnExibir"));
}

QMenu *TfmMain::menuAjuda() const
{
    return findChild<QMenu *>(QStringLiteral("mnAjuda"));
}

bool TfmMain::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter on a REP of the list opens its menu beside the item, as the
    // right button does.
    if (evento->type() == QEvent::KeyPress) {
        // The static_cast relies on the KeyPress check just above.
        auto *tecla = static_cast<QKeyEvent *>(evento);
        auto *vista = qobject_cast<QAbstractItemView *>(objeto);
        // Only plain Enter or Return with a REP selected is taken. Any other key, or any key
        // without a selection, goes on to the base class and the view.
        if (vista && (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) &&
            tecla->modifiers() == Qt::NoModifier && idColetorSelecionado() > 0) {
            QRect r = vista->visualRect(vista->currentIndex());
            // An index that is not visible has an invalid rectangle, and the menu then opens at
            // the viewport's top-left corner.
            if (!r.isValid())
                r = QRect(QPoint(0, 0), QSize(1, 1));
            abreMenuRep(vista->viewport()->mapToGlobal(r.bottomLeft()));
            // Returning true consumes the key, so the view does not act on it as well.
            return true;
        }
    }
    return QMainWindow::eventFilter(objeto, evento);
}

void TfmMain::aplicaVisualizacao(int modo)
{
    // Mode 0 wraps icons left to right in a 140 x 84 grid. Mode 1 is a compact list with 16 px
    // icons flowing top to bottom into columns. Mode 2 is the details tree.
    switch (modo) {
    case 0:
        m_icones->setViewMode(QListView::IconMode);
        m_icones->setFlow(QListView::LeftToRight);
        m_icones->setWrapping(true);
        m_icones->setIconSize(QSize(48, 48));
        m_icones->setGridSize(QSize(140, 84));
        m_icones->setWordWrap(true);
        m_vistas->setCurrentWidget(m_icones);
        break;
    case 1:
        m_icones->setViewMode(QListView::ListMode);
        m_icones->setFlow(QListView::TopToBottom);
        m_icones->setWrapping(true);
        m_icones->setIconSize(QSize(16, 16));
        // An empty size removes the grid set by mode 0.
        m_icones->setGridSize(QSize());
        m_vistas->setCurrentWidget(m_icones);
        break;
    case 2:
        m_vistas->setCurrentWidget(m_detalhes);
        break;
    default:
        return; // any other stored value keeps the current look
    }
    // Checks the matching entry in every view group, in the Configurações and REP menus alike;
    // exclusive groups uncheck the other entries.
    m_modo = modo;
    for (QActionGroup *g : std::as_const(m_gruposVisualizacao))
        for (QAction *a : g->actions())
            if (a->data().toInt() == modo)
                a->setChecked(true);
}

void TfmMain::escolheVisualizacao(int modo)
{
    aplicaVisualizacao(modo);
    // Saved so the next start opens in the same look; showEvent reads it back.
    ArquivoConfig().escreveInteiro(QStringLiteral("CONFIG"), QStringLiteral("VISUALIZACAO"), modo);
}

bool TfmMain::atualizaLista()
{
    // The REP that was selected stays selected when it is still listed.
    const int selecionado = idColetorSelecionado();
    // Removing the rows also clears the selection, which is why the key is read first.
    m_modelo->removeRows(0, m_modelo->rowCount());
    QSqlQuery q(m_conexao);
    q.setForwardOnly(true);
    // An optional table hint from the database configuration goes between the table name and
    // "order by". With a hint X the text becomes "select * from tbcoletor X order by descricao";
    // with none there is no extra space.
    const QString sufixo =
        configBanco().SufixoNolock.isEmpty() ? QString() : configBanco().SufixoNolock + QLatin1Char(' ');
    if (!q.exec(QStringLiteral("select * from tbcoletor ") + sufixo + QStringLiteral("order by descricao"))) {
        // On failure the list stays empty, the caller gets false, and selecaoMudou is not emitted
        // on this path.
        erro(q.lastError().text());
        return false;
    }
    // Drawn once, on the first reload, and shared by every row after that.
    static const QIcon icone = iconeRep();
    while (q.next()) {
        // Fixed-width columns come back padded; the list shows the text.
        const int id = q.value(QStringLiteral("idcoletor")).toInt();
        auto *descricao = new QStandardItem(icone, q.value(QStringLiteral("descricao")).toString().trimmed());
        // Both cells of a row carry the key under kPapelIdColetor, so whichever selected index
        // comes first yields it.
        descricao->setData(id, kPapelIdColetor);
        auto *numero = new QStandardItem(q.value(QStringLiteral("codigocoletor")).toString().trimmed());
        numero->setData(id, kPapelIdColetor);
        m_modelo->appendRow({descricao, numero});
        // A key of 0 never reselects anything, since 0 means nothing was selected.
        if (id == selecionado && selecionado != 0) {
            const QModelIndex i = m_modelo->index(m_modelo->rowCount() - 1, 0);
            selecao()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
    // Reports the state after the reload, whether or not the old REP was found again.
    Q_EMIT selecaoMudou(idColetorSelecionado() != 0);
    return true;
}

int TfmMain::idColetorSelecionado() const
{
    // The icon and list looks select a single cell, the details look a whole row.
    const QModelIndexList linhas = m_detalhes->selectionModel()->selectedIndexes();
    if (linhas.isEmpty())
        return 0;
    // Returns 0 when nothing is selected. Callers treat any key of 0 or less as no REP.
    return linhas.first().data(kPapelIdColetor).toInt();
}

int TfmMain::quantidadeEquipamentos() const
{
    return m_modelo->rowCount();
}

QItemSelectionModel *TfmMain::selecao() const
{
    return m_detalhes->selectionModel();
}

bool TfmMain::confirmaSaida()
{
    return pergunta(QStringLiteral("Deseja realmente sair do sistema? "));
}

void TfmMain::trazParaFrente()
{
    // showNormal undoes minimizing; show makes a hidden window visible.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    // A modal window open over the main one (a device exchange, a register)
    // is what the user needs to see.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open when the answer is no.
    if (confirmaSaida())
        event->accept();
    else
        event->ignore();
}

void TfmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show loads the list and the saved look, so showing the window again does not
    // reload.
    if (m_primeiraExibicao) {
        m_primeiraExibicao = false;
        atualizaLista();
        aplicaVisualizacao(
            ArquivoConfig().leInteiro(QStringLiteral("CONFIG"), QStringLiteral("VISUALIZACAO"), 0));
        // The toolbar is hidden when no line of the table placed an action on it.
        m_barra->setVisible(!m_barra->actions().isEmpty());
    }
}

} // namespace kelvo
