// The device actions in the main window: enabled only with a REP selected, the
// REP menu refusing to open without one, and the two "Exibir" menus in step.
#include "app/acoes/acoesoperacoes.h"
#include "app/acoes/acoesrep.h"
#include "app/principal/mainwindow.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "testsupport.h"

#include <QAction>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::teste;

// Qt Test fixture for the main window's device actions and menus. The database with two REP rows
// is built once for the class. Each test builds its own TfmMain on that connection.
class TestJanelaAcoes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void semSelecaoTudoDesabilitado();
    void visualizacaoListaNosDoisMenus();
    void entradasPresentes();
    void enterAbreMenuRep();
    void barraInteiraNaTela();

private:
    // Looks up an action by object name among the window's children. It returns null when no child
    // has that name, so the callers that dereference it at once crash rather than fail if a name
    // changes.
    QAction *acao(const QString &nome) const { return m_janela->findChild<QAction *>(nome); }
    QStringList textos(const QMenu *m) const;

    // The fields are declared in dependency order: the data module uses the database, which lives
    // in the test folder, and the window uses the data module. cleanupTestCase tears them down
    // from the bottom up.
    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TdmDados> m_dm;
    // Holds the messages and questions the code under test would show. The tests read it back to
    // tell whether a handler asked anything.
    InteracaoGravada m_gravada;
    // Built on the address of m_gravada, so m_gravada must outlive it. It is rebuilt in every init
    // and reset before the rest in cleanupTestCase.
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
    std::unique_ptr<TfmMain> m_janela;
};

void TestJanelaAcoes::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    m_pasta = std::make_unique<PastaTeste>();
    m_banco = std::make_unique<BancoTeste>();
    QString erro;
    // On failure QVERIFY2 prints the error text the function filled in. On success m_dm holds the
    // data module every test passes to TfmMain.
    QVERIFY2(criaBancoDoPrograma(*m_banco, &m_dm, &erro), qPrintable(erro));
    QSqlDatabase db = m_banco->conexao(false);
    // Two REP rows with different models and link types. The tests below expect exactly these two
    // in the window's list.
    executa(db,
            "insert into tbcoletor (descricao, codigocoletor, modelocoletor, tipocomunicacao, portaserial) "
            "values ('Portaria', '00004000200012345', 'REP2', 'S', 1), "
            "('Refeitório', '00004000100012345', 'REP', 'T', 0)");
}

void TestJanelaAcoes::cleanupTestCase()
{
    // The explicit order drops the window before the data module it was built on, and the database
    // before the folder holding it.
    m_janela.reset();
    m_escopo.reset();
    m_dm.reset();
    m_banco.reset();
    m_pasta.reset();
}

void TestJanelaAcoes::init()
{
    // Drops the window left by the previous test, so each test starts from a window it builds
    // itself with a fresh recording.
    m_janela.reset();
    m_gravada = InteracaoGravada();
    m_escopo = std::make_unique<InteracaoNoEscopo>(&m_gravada);
}

QStringList TestJanelaAcoes::textos(const QMenu *m) const
{
    QStringList r;
    // Separators are skipped, so the comparisons against this helper list only real entries.
    for (const QAction *a : m->actions())
        if (!a->isSeparator())
            r << a->text();
    return r;
}

void TestJanelaAcoes::semSelecaoTudoDesabilitado()
{
    m_janela = std::make_unique<TfmMain>(m_dm->ConexaoBD());
    m_janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_janela.get()));
    // Both rows from initTestCase are loaded. An id of 0 means nothing is selected when the window
    // opens.
    QCOMPARE(m_janela->quantidadeEquipamentos(), 2);
    QCOMPARE(m_janela->idColetorSelecionado(), 0);

    auto *opcoes = m_janela->findChild<QPushButton *>("btOpcoes");
    QVERIFY(opcoes);
    const QList<QAction *> barra = m_janela->barraFerramentas()->actions();
    QVERIFY(barra.contains(acao("actStatus")));
    QVERIFY(barra.contains(acao("actEnviarDataHora")));
    QVERIFY(barra.contains(acao("actExcluir")));
    QVERIFY(barra.contains(acao("actEnviarReceberEmpresa")));
    QVERIFY(barra.contains(acao("actColetarAFD")));
    QVERIFY(barra.contains(acao("actEnviarReceberDigitais")));
    // Checks eight actions and the options button against one expected state, returning false at
    // the first mismatch. Two of the actions are checked here but not required on the toolbar
    // above.
    auto todosHabilitados = [&](bool esperado) {
        for (const char *n :
             {"actStatus", "actEnviarDataHora", "actExcluir", "actEnviarReceberEmpresa", "actColetarAFD",
              "actEnviarReceberDigitais", "actEnviarReceberDigitaisRep", "actDiagnosticoREP2"})
            if (acao(n)->isEnabled() != esperado)
                return false;
        return opcoes->isEnabled() == esperado;
    };
    QVERIFY(todosHabilitados(false));
    // Adding a REP and scanning for one must stay usable with no selection.
    QVERIFY(m_janela->findChild<QPushButton *>("btNovoRep")->isEnabled());
    QVERIFY(m_janela->findChild<QPushButton *>("btAutoscan")->isEnabled());

    // The pop-up menu does not open without a REP.
    auto *menuRep = m_janela->findChild<QMenu *>("mnRep");
    QVERIFY(menuRep);
    QTreeView *lista = m_janela->lvEquipamentos();
    // Emitting the signal directly stands in for a right-click. The point is in the list's
    // viewport coordinates.
    Q_EMIT lista->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(!menuRep->isVisible());
    // A trigger that still arrives does nothing (no question asked).
    acao("actExcluir")->setEnabled(true);
    acao("actExcluir")->trigger();
    QVERIFY(m_gravada.mensagens.isEmpty());

    lista->setCurrentIndex(m_janela->modeloEquipamentos()->index(0, 0));
    QVERIFY(m_janela->idColetorSelecionado() > 0);
    QVERIFY(todosHabilitados(true));
    Q_EMIT lista->customContextMenuRequested(QPoint(5, 5));
    // QTRY_VERIFY keeps running the event loop until the popup shows or the timeout passes.
    QTRY_VERIFY(menuRep->isVisible());
    // Closed here so the popup does not stay open into the later steps.
    menuRep->close();

    // Only the selection is cleared, not the current index. The actions must still turn off, so
    // their state follows the selection.
    m_janela->selecao()->clearSelection();
    QVERIFY(todosHabilitados(false));

    // Clicking a REP in the icon look selects it as well.
    m_janela->aplicaVisualizacao(0);
    auto *icones = m_janela->findChild<QListView *>("lvEquipamentosIcones");
    const QModelIndex primeiro = m_janela->modeloEquipamentos()->index(0, 0);
    // The click lands at the centre of the first item's rectangle inside the viewport, as a real
    // mouse click would.
    QTest::mouseClick(icones->viewport(), Qt::LeftButton, {}, icones->visualRect(primeiro).center());
    QVERIFY(m_janela->idColetorSelecionado() > 0);
    QVERIFY(todosHabilitados(true));

    // The list is read again after every action on the REP (a company
    // received, a collection): the REP stays selected, the second one too.
    const int id = m_janela->idColetorSelecionado();
    QVERIFY(m_janela->atualizaLista());
    QCOMPARE(m_janela->idColetorSelecionado(), id);
    QVERIFY(todosHabilitados(true));
    const QModelIndex segundo = m_janela->modeloEquipamentos()->index(1, 0);
    // Picking the second row and checking that it survives a reload shows that the selection is
    // restored by id and not simply reset to the first row.
    QTest::mouseClick(icones->viewport(), Qt::LeftButton, {}, icones->visualRect(segundo).center());
    const int outro = m_janela->idColetorSelecionado();
    QVERIFY(outro > 0 && outro != id);
    QVERIFY(m_janela->atualizaLista());
    QCOMPARE(m_janela->idColetorSelecionado(), outro);
    // Without a selection nothing gets selected.
    m_janela->selecao()->clearSelection();
    QVERIFY(m_janela->atualizaLista());
    QCOMPARE(m_janela->idColetorSelecionado(), 0);
    QVERIFY(todosHabilitados(false));
}

void TestJanelaAcoes::visualizacaoListaNosDoisMenus()
{
    // Written before the window is built so the constructor reads it. The value 1 is the list
    // look, which reuses the icon QListView in ListMode.
    ArquivoConfig().escreveInteiro("CONFIG", "VISUALIZACAO", 1);
    m_janela = std::make_unique<TfmMain>(m_dm->ConexaoBD());
    m_janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_janela.get()));
    QCOMPARE(m_janela->visualizacao(), 1);
    auto *icones = m_janela->findChild<QListView *>("lvEquipamentosIcones");
    QVERIFY(icones);
    QCOMPARE(icones->viewMode(), QListView::ListMode);
    QVERIFY(icones->isVisible());

    // Concatenates the texts of every checked action. If two entries were marked the string would
    // not equal a single name, so each compare also proves there is only one mark.
    auto marcado = [](const QMenu *m) {
        QString t;
        for (const QAction *a : m->actions())
            if (a->isChecked())
                t += a->text();
        return t;
    };
    const QMenu *exibirConfig = m_janela->menuExibir();
    const QMenu *exibirRep = m_janela->findChild<QMenu *>("mnExibirRep");
    QVERIFY(exibirRep);
    // This local lambda hides the member textos and keeps separators. The exact three-entry lists
    // therefore also show that these menus have no separators.
    auto textos = [](const QMenu *m) {
        QStringList t;
        for (const QAction *a : m->actions())
            t << a->text();
        return t;
    };
    QCOMPARE(textos(exibirConfig), QStringList({"Ícones grandes", "Lista", "Detalhes"}));
    // The REP menu spells "Icones" without the accent, unlike the one under Configurações. Both
    // spellings are pinned by these compares.
    QCOMPARE(textos(exibirRep), QStringList({"Icones grandes", "Lista", "Detalhes"}));
    QCOMPARE(marcado(exibirConfig), QStringLiteral("Lista"));
    QCOMPARE(marcado(exibirRep), QStringLiteral("Lista"));

    // Picking "Detalhes" in the REP menu stores 2 and moves both marks.
    for (QAction *a : exibirRep->actions())
        if (a->text() == QLatin1String("Detalhes"))
            a->trigger();
    // The default of -1 would show up if the key had not been written at all.
    QCOMPARE(ArquivoConfig().leInteiro("CONFIG", "VISUALIZACAO", -1), 2);
    QCOMPARE(marcado(exibirConfig), QStringLiteral("Detalhes"));
    QCOMPARE(marcado(exibirRep), QStringLiteral("Detalhes"));
    // The "Detalhes" look shows the tree view.
    QVERIFY(m_janela->lvEquipamentos()->isVisible());
    // And back through the other menu: the large icons, marked in both.
    exibirConfig->actions().at(0)->trigger();
    QCOMPARE(ArquivoConfig().leInteiro("CONFIG", "VISUALIZACAO", -1), 0);
    QCOMPARE(marcado(exibirConfig), QStringLiteral("Ícones grandes"));
    QCOMPARE(marcado(exibirRep), QStringLiteral("Icones grandes"));
}

void TestJanelaAcoes::entradasPresentes()
{
    // The window is never shown here. Menus and buttons are only inspected.
    m_janela = std::make_unique<TfmMain>(m_dm->ConexaoBD());
    const QMenu *menuRep = m_janela->findChild<QMenu *>("mnRep");
    // The member textos drops separators, so only the entries themselves are compared.
    QCOMPARE(textos(menuRep),
             (QStringList{"Alterar", "Excluir", "Status do REP", "Enviar data/hora", "Enviar/Receber Empresa",
                          "Enviar/Receber Colaborador", "Coletar AFD", "Enviar/Receber Digitais",
                          "Diagnóstico (técnico)", "Exibir"}));
    QVERIFY(m_janela->findChild<QAction *>("actAlterarEquipamento"));
    // Relatórios stands before Ajuda; the manual ships beside the program.
    QStringList menus;
    for (QAction *a : m_janela->menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, (QStringList{"&Cadastros", "Con&figurações", "R&elatórios", "&Utilitarios", "A&juda"}));
    // Every top-level menu and left button has its own access key.
    QStringList teclas;
    for (QAction *a : m_janela->menuBar()->actions())
        teclas << a->text().mid(a->text().indexOf(QLatin1Char('&')) + 1, 1).toLower();
    for (const char *b : {"btNovoRep", "btAutoscan", "btOpcoes", "btColaboradores"}) {
        const QString t = m_janela->findChild<QPushButton *>(b)->text();
        teclas << t.mid(t.indexOf(QLatin1Char('&')) + 1, 1).toLower();
    }
    // Equal sizes of the set and the list mean no key repeats. Keys are lowered first, so "R" and
    // "r" count as the same.
    QCOMPARE(QSet<QString>(teclas.begin(), teclas.end()).size(), teclas.size());
    QCOMPARE(textos(m_janela->menuCadastros()),
             (QStringList{"&Empresas", "&Departamentos", "&Colaboradores", "&REP", "Sai&r"}));
    QCOMPARE(textos(m_janela->menuConfiguracoes()), (QStringList{"&Opções", "La&yout importação", "&Exibir",
                                                                 "Usuários", "&Integração com Horatrix RH"}));
    auto *relatorios = m_janela->findChild<QMenu *>("mnRelatorios");
    QVERIFY(relatorios);
    QCOMPARE(textos(relatorios), (QStringList{"&Cadastros", "Cole&tas", "Listagem de pontos",
                                              "&Reemissão de AFD", "&Analisar AFD"}));
    auto *cadastros = m_janela->findChild<QMenu *>("mnRelatoriosCadastros");
    QVERIFY(cadastros);
    QCOMPARE(textos(cadastros), (QStringList{"&Empresas", "&Departamentos", "&Colaboradores"}));
    QCOMPARE(textos(m_janela->menuAjuda()), (QStringList{"&Manual online", "&Sobre"}));
    QVERIFY(caminhoManual().endsWith(QLatin1String("/manual/index.html")));
    // KELVO_BIN_DIR points at the build's program folder. The manual file must exist there, not
    // just be named by caminhoManual.
    QVERIFY(QFileInfo::exists(QStringLiteral(KELVO_BIN_DIR "/manual/index.html")));
    QCOMPARE(m_janela->menuConfiguracoes()->actions().value(0)->text(), QStringLiteral("&Opções"));
    auto *novo = m_janela->findChild<QPushButton *>("btNovoRep");
    QCOMPARE(novo->text(), QStringLiteral("Novo &REP"));
    QCOMPARE(novo->toolTip(), QStringLiteral("Adiciona equipamento"));
    QCOMPARE(m_janela->findChild<QPushButton *>("btAutoscan")->toolTip(),
             QStringLiteral("Identificar coletor (apenas comunicação RS232)"));
    QCOMPARE(m_janela->findChild<QPushButton *>("btOpcoes")->toolTip(),
             QStringLiteral("Ativa o menu com as opções do coletor"));
}

void TestJanelaAcoes::enterAbreMenuRep()
{
    m_janela = std::make_unique<TfmMain>(m_dm->ConexaoBD());
    m_janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_janela.get()));
    QTreeView *lista = m_janela->lvEquipamentos();
    QMenu *menuRep = m_janela->menuRep();
    // Nothing selected: Enter opens nothing.
    lista->setFocus();
    QTest::keyClick(lista, Qt::Key_Return);
    QVERIFY(!menuRep->isVisible());

    // The second row this time, so opening the menu is not tied to the first item.
    lista->setCurrentIndex(m_janela->modeloEquipamentos()->index(1, 0));
    QTest::keyClick(lista, Qt::Key_Return);
    QTRY_VERIFY(menuRep->isVisible());
    // The keyboard goes on in the menu: Esc closes it, the REP stays selected.
    QTest::keyClick(menuRep, Qt::Key_Escape);
    QTRY_VERIFY(!menuRep->isVisible());
    QVERIFY(m_janela->idColetorSelecionado() > 0);

    // The same key in the icon look.
    m_janela->aplicaVisualizacao(1);
    auto *icones = m_janela->findChild<QListView *>("lvEquipamentosIcones");
    icones->setFocus();
    // The icon look is tried with the keypad Enter, the tree with Return, so both keys are
    // covered.
    QTest::keyClick(icones, Qt::Key_Enter);
    QTRY_VERIFY(menuRep->isVisible());
    menuRep->close();
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestJanelaAcoes)
#include "test_janelaacoes.moc"

// The window opens wide enough that no toolbar action hides behind the
// overflow button, and never wider than the screen.
void TestJanelaAcoes::barraInteiraNaTela()
{
    m_janela = std::make_unique<TfmMain>(m_dm->ConexaoBD());
    m_janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_janela.get()));
    const QRect tela = m_janela->screen()->availableGeometry();
    QVERIFY(m_janela->width() <= tela.width());
    // The lower bound is the smaller of 800 and the screen width minus 16. On a 1366-wide screen
    // that is 800; on a 700-wide one it is 684.
    QVERIFY(m_janela->width() >= qMin(800, tela.width() - 16));
    QToolBar *barra = m_janela->barraFerramentas();
    // Skips when the toolbar's preferred width plus 24 exceeds the usable width. Example: a hint
    // of 1300 on a 1280 screen gives 1324 > 1264.
    if (barra->sizeHint().width() + 24 > tela.width() - 16)
        QSKIP("screen narrower than the toolbar");
    for (QAction *a : barra->actions()) {
        if (a->isSeparator())
            continue;
        QWidget *botao = barra->widgetForAction(a);
        // A missing or hidden button fails with the action's text as the message, naming which
        // entry was pushed out.
        QVERIFY2(botao && botao->isVisible(), qPrintable(a->text()));
    }
}
