// The device actions put into the main window (buttons, toolbar, REP menu).
#include "app/acoes/acoesrep.h"

#include "app/principal/mainwindow.h"

#include <QAction>
#include <QDockWidget>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace kelvo {

// ------------------------------------------------------------- main window

AcoesRep *instalaAcoesRep(TfmMain &janela)
{
    // The window owns the actions object. Each time it reports that the REP list changed, the
    // window reads tbcoletor again.
    auto *acoes = new AcoesRep(&janela, &janela);
    acoes->setObjectName(QStringLiteral("acoesRep"));
    QObject::connect(acoes, &AcoesRep::listaAlterada, &janela, [&janela] { janela.atualizaLista(); });
    QStyle *estilo = janela.style();

    // Every action is parented to the window and given an object name, so other code, such as
    // instalaAcoesOperacoes, can find it with findChild.
    auto novaAcao = [&janela](const QString &texto, const QString &nome, const QIcon &icone = QIcon()) {
        auto *a = new QAction(icone, texto, &janela);
        a->setObjectName(nome);
        return a;
    };
    // Actions that need a REP run on the selected one; without a selection
    // they are disabled, and a trigger that still arrives does nothing.
    auto comSelecao = [&janela](void (*f)(AcoesRep *, int), AcoesRep *a) {
        // The function pointer is copied into each returned slot; the captureless lambdas passed
        // below convert to it.
        return [&janela, f, a] {
            const int id = janela.idColetorSelecionado();
            if (id > 0)
                f(a, id);
        };
    };

    QAction *status = novaAcao(QStringLiteral("Status"), QStringLiteral("actStatus"),
                               estilo->standardIcon(QStyle::SP_MessageBoxInformation));
    // Connected with acoes as the context object, so the connection ends if the actions object is
    // destroyed before the window.
    QObject::connect(status, &QAction::triggered, acoes,
                     comSelecao([](AcoesRep *a, int id) { a->mostraStatus(id); }, acoes));
    QAction *dataHora = novaAcao(QStringLiteral("Enviar data/hora"), QStringLiteral("actEnviarDataHora"),
                                 estilo->standardIcon(QStyle::SP_BrowserReload));
    QObject::connect(dataHora, &QAction::triggered, acoes,
                     comSelecao([](AcoesRep *a, int id) { a->enviaDataHora(id); }, acoes));
    QAction *excluir = novaAcao(QStringLiteral("Excluir"), QStringLiteral("actExcluir"),
                                estilo->standardIcon(QStyle::SP_TrashIcon));
    QObject::connect(excluir, &QAction::triggered, acoes,
                     comSelecao([](AcoesRep *a, int id) { a->exclui(id); }, acoes));
    // Only these three follow the selection, plus the Opções button in habilita. Novo REP,
    // Autoscan and Configurações > Opções are never disabled here.
    const QList<QAction *> precisamRep{excluir, status, dataHora};

    // Toolbar.
    QToolBar *barra = janela.barraFerramentas();
    barra->addAction(excluir);
    barra->addAction(status);
    barra->addAction(dataHora);

    // REP menu: the list's pop-up and the "&Opções" button.
    auto *menuRep = new QMenu(&janela);
    menuRep->setObjectName(QStringLiteral("mnRep"));
    menuRep->addAction(excluir);
    // A separate action with its own caption that forwards to Status, so the menu reads "Status do
    // REP" while the toolbar reads "Status". It is not in precisamRep, but the menu cannot open
    // without a selection anyway.
    QAction *statusMenu = menuRep->addAction(QStringLiteral("Status do REP"));
    statusMenu->setObjectName(QStringLiteral("actStatusRep"));
    QObject::connect(statusMenu, &QAction::triggered, status, &QAction::trigger);
    menuRep->addAction(dataHora);
    menuRep->addSeparator();
    QMenu *exibir = menuRep->addMenu(QStringLiteral("Exibir"));
    exibir->setObjectName(QStringLiteral("mnExibirRep"));
    janela.preencheMenuExibir(exibir, QStringLiteral("Icones grandes"));

    // Shared by the context menu of each list view and by the Opções button, so both open the same
    // menu at a screen position.
    auto abreMenuRep = [&janela, menuRep](const QPoint &global) {
        if (janela.idColetorSelecionado() <= 0)
            return; // no REP selected: the menu does not open
        menuRep->popup(global);
    };
    QList<QAbstractItemView *> vistas{janela.lvEquipamentos()};
    // The icon view gets the same popup only when a child with that object name exists.
    if (auto *icones = janela.findChild<QListView *>(QStringLiteral("lvEquipamentosIcones")))
        vistas << icones;
    for (QAbstractItemView *v : vistas) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(v, &QWidget::customContextMenuRequested, menuRep,
                         [v, abreMenuRep](const QPoint &p) { abreMenuRep(v->viewport()->mapToGlobal(p)); });
    }

    // Left buttons.
    auto *painel = new QWidget(&janela);
    painel->setObjectName(QStringLiteral("pnBotoes"));
    auto *lp = new QVBoxLayout(painel);
    auto botao = [painel, lp](const QString &texto, const QString &dica, const QString &nome,
                              const QIcon &icone) {
        auto *b = new QPushButton(icone, texto, painel);
        b->setObjectName(nome);
        b->setToolTip(dica);
        b->setMinimumHeight(40);
        lp->addWidget(b);
        return b;
    };
    QPushButton *novo =
        botao(QStringLiteral("Novo &REP"), QStringLiteral("Adiciona equipamento"),
              QStringLiteral("btNovoRep"), estilo->standardIcon(QStyle::SP_FileDialogNewFolder));
    QObject::connect(novo, &QPushButton::clicked, acoes, [acoes] { acoes->novoRep(); });
    QPushButton *autoscan =
        botao(QStringLiteral("&Autoscan"), QStringLiteral("Identificar coletor (apenas comunicação RS232)"),
              QStringLiteral("btAutoscan"), estilo->standardIcon(QStyle::SP_BrowserReload));
    QObject::connect(autoscan, &QPushButton::clicked, acoes, [acoes] { acoes->autoscan(); });
    QPushButton *opcoes =
        botao(QStringLiteral("&Opções"), QStringLiteral("Ativa o menu com as opções do coletor"),
              QStringLiteral("btOpcoes"), estilo->standardIcon(QStyle::SP_FileDialogDetailedView));
    QObject::connect(opcoes, &QPushButton::clicked, menuRep,
                     [&janela, abreMenuRep] { abreMenuRep(janela.pos() + QPoint(100, 100)); });
    lp->addStretch();
    auto *doca = new QDockWidget(&janela);
    doca->setObjectName(QStringLiteral("dkBotoes"));
    // An empty title-bar widget hides the dock's title, and no features means it cannot be closed,
    // moved or floated, so the buttons stay fixed at the left.
    doca->setTitleBarWidget(new QWidget(doca));
    doca->setFeatures(QDockWidget::NoDockWidgetFeatures);
    doca->setWidget(painel);
    janela.addDockWidget(Qt::LeftDockWidgetArea, doca);

    // Configurações > &Opções, first in its menu.
    QAction *config = novaAcao(QStringLiteral("&Opções"), QStringLiteral("actOpcoes"));
    QObject::connect(config, &QAction::triggered, acoes, [acoes] { acoes->opcoes(); });
    QMenu *menuConfig = janela.menuConfiguracoes();
    // value(0) is the first existing entry, or null for an empty menu, which makes insertAction
    // append instead.
    menuConfig->insertAction(menuConfig->actions().value(0), config);

    // Also covers the Opções button, since it opens the REP menu and so needs a selection too.
    auto habilita = [precisamRep, opcoes](bool haSelecao) {
        for (QAction *a : precisamRep)
            a->setEnabled(haSelecao);
        opcoes->setEnabled(haSelecao);
    };
    // Starting state first; selecaoMudou reports only later changes.
    habilita(janela.idColetorSelecionado() > 0);
    QObject::connect(&janela, &TfmMain::selecaoMudou, acoes, habilita);
    return acoes;
}

} // namespace kelvo
