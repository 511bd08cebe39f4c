/*
 * Wires the register windows into the main window. Menu actions, a toolbar action and a left-panel
 * button each call an abre function, which runs a register window modally and deletes it when exec
 * returns. The REP window can be pointed at one REP by setting a parameter on the data module's
 * collector table before it opens, and the main window's list is read again after it closes. The
 * main window's selection signal enables and disables both "Alterar" actions, and they do nothing
 * without a selected REP.
 */
#include "app/acoescadastros.h"

#include "app/mainwindow.h"
#include "data/dataset.h"
#include "data/dmdados.h"
#include "registers/registros.h"
#include "registers/tfusuario.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

namespace kelvo {

namespace {
template <typename Janela> void abre(TfmMain &janela)
{
    // The window is parented to the main window, but the unique_ptr deletes it as soon as exec
    // returns, so every call builds a fresh window.
    auto w = std::make_unique<Janela>(&janela);
    w->exec();
}
} // namespace

void abreEmpresas(TfmMain &janela)
{
    abre<TfEmpresa>(janela);
}

void abreDepartamentos(TfmMain &janela)
{
    abre<TfDepto>(janela);
}

void abreColaboradores(TfmMain &janela)
{
    abre<TfColaborador>(janela);
}

void abreReps(TfmMain &janela, int idcoletor)
{
    // Only a positive id sets the parameter; with 0 the table's parameter is left untouched.
    if (idcoletor > 0)
        dmDados().tbColetor->defineParametro(QStringLiteral("pidcoletor"), idcoletor);
    abre<TfColetor>(janela);
    // Reloads the REP list once the window has closed, whatever was changed in it.
    janela.atualizaLista();
}

void abreUsuarios(TfmMain &janela)
{
    abre<TfUsuario>(janela);
}

void instalaAcoesCadastros(TfmMain &janela)
{
    auto nova = [&janela](const QString &texto, const QString &nome) {
        auto *a = new QAction(texto, &janela);
        a->setObjectName(nome);
        return a;
    };
    QAction *empresas = nova(QStringLiteral("&Empresas"), QStringLiteral("actEmpresas"));
    QAction *deptos = nova(QStringLiteral("&Departamentos"), QStringLiteral("actDepartamentos"));
    QAction *colabs = nova(QStringLiteral("&Colaboradores"), QStringLiteral("actColaboradores"));
    QAction *reps = nova(QStringLiteral("&REP"), QStringLiteral("actCadastroRep"));
    QObject::connect(empresas, &QAction::triggered, &janela, [&janela] { abreEmpresas(janela); });
    QObject::connect(deptos, &QAction::triggered, &janela, [&janela] { abreDepartamentos(janela); });
    QObject::connect(colabs, &QAction::triggered, &janela, [&janela] { abreColaboradores(janela); });
    QObject::connect(reps, &QAction::triggered, &janela, [&janela] { abreReps(janela); });
    QMenu *cad = janela.menuCadastros();
    // New actions go before the menu's first existing action. value(0) gives nullptr on an empty
    // menu, and insertActions then appends.
    QAction *antes = cad->actions().value(0); // "Sai&r" stays last
    cad->insertActions(antes, {empresas, deptos, colabs, reps});
    cad->insertSeparator(antes);

    // "Alterar equipamento" / "Alterar" on the selected REP.
    QAction *alterar = nova(QStringLiteral("Alterar equipamento"), QStringLiteral("actAlterarEquipamento"));
    alterar->setIcon(janela.style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    QObject::connect(alterar, &QAction::triggered, &janela, [&janela] {
        const int id = janela.idColetorSelecionado();
        // The id is checked again, so triggering with no REP selected opens nothing.
        if (id > 0)
            abreReps(janela, id);
    });
    QToolBar *barra = janela.barraFerramentas();
    barra->insertAction(barra->actions().value(0), alterar);
    if (auto *menuRep = janela.findChild<QMenu *>(QStringLiteral("mnRep"))) {
        QAction *alterarMenu = nova(QStringLiteral("Alterar"), QStringLiteral("actAlterar"));
        // The menu entry forwards to the toolbar action, so both go through the same selection
        // check.
        QObject::connect(alterarMenu, &QAction::triggered, alterar, &QAction::trigger);
        menuRep->insertAction(menuRep->actions().value(0), alterarMenu);
        // selecaoMudou's bool drives the enabled state from then on, and the explicit setEnabled
        // below sets it for the current selection.
        QObject::connect(&janela, &TfmMain::selecaoMudou, alterarMenu, &QAction::setEnabled);
        alterarMenu->setEnabled(janela.idColetorSelecionado() > 0);
    }
    QObject::connect(&janela, &TfmMain::selecaoMudou, alterar, &QAction::setEnabled);
    alterar->setEnabled(janela.idColetorSelecionado() > 0);

    // The left button for the employees.
    if (auto *painel = janela.findChild<QWidget *>(QStringLiteral("pnBotoes"))) {
        if (auto *lp = qobject_cast<QVBoxLayout *>(painel->layout())) {
            auto *b = new QPushButton(janela.style()->standardIcon(QStyle::SP_DirHomeIcon),
                                      QStringLiteral("Co&laboradores"), painel);
            b->setObjectName(QStringLiteral("btColaboradores"));
            b->setToolTip(QStringLiteral("Acessa o cadastro de colaboradores"));
            b->setMinimumHeight(40);
            // The button goes before the layout's last item. With an empty layout, qMax keeps the
            // index at 0.
            lp->insertWidget(qMax(0, lp->count() - 1), b);
            QObject::connect(b, &QPushButton::clicked, &janela, [&janela] { abreColaboradores(janela); });
        }
    }

    // Configurações › Usuários.
    QAction *usuarios = nova(QStringLiteral("Usuários"), QStringLiteral("actUsuarios"));
    QObject::connect(usuarios, &QAction::triggered, &janela, [&janela] { abreUsuarios(janela); });
    janela.menuConfiguracoes()->addAction(usuarios);
}

} // namespace kelvo
