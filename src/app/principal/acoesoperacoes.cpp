// Collection, employer transfer, AFD re-issue, the technician's REP2
// diagnostic and the manual, put into the main window beside the device
// actions.
#include "app/principal/acoesoperacoes.h"

#include "app/principal/mainwindow.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "device/common/parametros.h"
#include "device/gen2/diagnosticorep2.h"
#include "operations/enviarecebeempresa.h"
#include "operations/reemissaoafd.h"
#include "operations/tfcoletaafd.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

namespace kelvo {

// Built from the directory of the running executable, so the manual is looked for at <executable
// dir>/manual/index.html wherever the program is installed. Nothing here checks that the file
// exists.
QString caminhoManual()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/manual/index.html");
}

void abrirDiagnosticoDoColetor(QWidget *parent, int idcoletor)
{
    QSqlQuery q(dmDados().ConexaoBD());
    q.prepare(QStringLiteral("select * from tbcoletor where idcoletor = :pidcoletor"));
    q.bindValue(QStringLiteral(":pidcoletor"), idcoletor);
    // The REP's row is read from tbcoletor by its key. A failed query or an unknown key returns
    // with no message at all.
    if (!q.exec() || !q.next())
        return;
    const QSqlRecord r = q.record();
    // The model is compared after trimming and upper-casing, so a padded or lower-case value such
    // as " rep2 " still counts as REP2. Any other model gets the message and no window.
    if (r.value(QStringLiteral("modelocoletor")).toString().trimmed().toUpper() != QLatin1String("REP2")) {
        informa(QStringLiteral("O diagnóstico está disponível apenas para REPs da nova geração (modelo REP2)."));
        return;
    }
    // The whole record goes through preencheParametros, and its result is what the diagnostic
    // window receives.
    abrirDiagnosticoREP2(parent, preencheParametros(r));
}

void instalaAcoesOperacoes(TfmMain &janela)
{
    QStyle *estilo = janela.style();
    // Wraps a (parent, REP key) function so it runs on the selected REP and then reloads the list,
    // because these windows can change the REP's row. With a key of 0 or less the trigger does
    // nothing.
    auto comSelecao = [&janela](void (*f)(QWidget *, int)) {
        return [&janela, f] {
            const int id = janela.idColetorSelecionado();
            if (id > 0) {
                f(&janela, id);
                janela.atualizaLista();
            }
        };
    };
    auto novaAcao = [&janela](const QString &texto, const QString &nome, const QIcon &icone) {
        auto *a = new QAction(icone, texto, &janela);
        a->setObjectName(nome);
        return a;
    };

    QAction *empresa = novaAcao(QStringLiteral("Enviar/Receber Empresa"), QStringLiteral("actEnviarReceberEmpresa"),
                                estilo->standardIcon(QStyle::SP_DirHomeIcon));
    QObject::connect(empresa, &QAction::triggered, &janela,
                     comSelecao([](QWidget *p, int id) { abreEnviaRecebeEmpresa(p, id); }));
    QAction *coleta = novaAcao(QStringLiteral("Coletar AFD"), QStringLiteral("actColetarAFD"),
                               estilo->standardIcon(QStyle::SP_ArrowDown));
    QObject::connect(coleta, &QAction::triggered, &janela,
                     comSelecao([](QWidget *p, int id) { coletarAFD(p, id); }));
    QAction *diagnostico = novaAcao(QStringLiteral("Diagnóstico (técnico)"), QStringLiteral("actDiagnosticoREP2"),
                                    QIcon());
    QObject::connect(diagnostico, &QAction::triggered, &janela,
                     comSelecao([](QWidget *p, int id) { abrirDiagnosticoDoColetor(p, id); }));
    // These three are enabled and disabled together with the selection by habilita below.
    // Relatórios and the manual are never disabled here.
    const QList<QAction *> precisamRep{empresa, coleta, diagnostico};

    janela.barraFerramentas()->addAction(empresa);
    janela.barraFerramentas()->addAction(coleta);
    // The REP menu is found by object name, so it must already exist. Without it, the company and
    // collection actions stay on the toolbar only, and the diagnostic is placed nowhere.
    if (auto *menuRep = janela.findChild<QMenu *>(QStringLiteral("mnRep"))) {
        QAction *antesDoExibir = nullptr;
        // Finds the last separator, the one before Exibir. With the menu built by instalaAcoesRep,
        // the result reads: Excluir, Status do REP, Enviar data/hora, Enviar/Receber Empresa,
        // Coletar AFD, a new separator, Diagnóstico, then the old separator and Exibir. With no
        // separator the pointer stays null and every insert appends.
        for (QAction *a : menuRep->actions())
            if (a->isSeparator())
                antesDoExibir = a;
        menuRep->insertAction(antesDoExibir, empresa);
        menuRep->insertAction(antesDoExibir, coleta);
        menuRep->insertSeparator(antesDoExibir);
        menuRep->insertAction(antesDoExibir, diagnostico);
    }

    // Relatórios, before Ajuda.
    auto *relatorios = new QMenu(QStringLiteral("Relatórios"), &janela);
    relatorios->setObjectName(QStringLiteral("mnRelatorios"));
    QAction *reemissao = relatorios->addAction(QStringLiteral("&Reemissão de AFD"));
    reemissao->setObjectName(QStringLiteral("actReemissaoAFD"));
    QObject::connect(reemissao, &QAction::triggered, &janela, [&janela] { abrirReemissaoAFD(&janela); });
    // Inserted before Ajuda's own menu action, so Relatórios sits directly to the left of Ajuda in
    // the menu bar.
    janela.menuBar()->insertMenu(janela.menuAjuda()->menuAction(), relatorios);

    QAction *manual = new QAction(QStringLiteral("&Manual online"), &janela);
    manual->setObjectName(QStringLiteral("actManual"));
    // value(0) gives Ajuda's first entry, or null when the menu is empty, in which case
    // insertAction appends.
    janela.menuAjuda()->insertAction(janela.menuAjuda()->actions().value(0), manual);
    QObject::connect(manual, &QAction::triggered, &janela, [] {
        const QString arquivo = caminhoManual();
        // A missing file and a failed hand-off to the desktop both end in the same warning, which
        // names the path that was tried.
        if (!QFileInfo::exists(arquivo) || !QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo)))
            avisa(QStringLiteral("Não foi possível abrir o manual: ") + arquivo);
    });

    auto habilita = [precisamRep](bool haSelecao) {
        for (QAction *a : precisamRep)
            a->setEnabled(haSelecao);
    };
    // Sets the starting state before connecting, since selecaoMudou reports only later changes.
    habilita(janela.idColetorSelecionado() > 0);
    QObject::connect(&janela, &TfmMain::selecaoMudou, &janela, habilita);
}

} // namespace kelvo
