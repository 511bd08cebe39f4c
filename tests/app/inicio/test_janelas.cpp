// The start-up windows without a database: first-run window, login window,
// splash / About box, and the first-run dialogue's decisions.

#include "app/inicio/configinicial.h"
#include "app/inicio/configsistema.h"
#include "app/inicio/idioma.h"
#include "app/inicio/inicio.h"
#include "app/inicio/interacaodesktop.h"
#include "app/inicio/login.h"
#include "app/principal/mainwindow.h"
#include "app/principal/splash.h"
#include "data/arquivoini.h"
#include "data/sistema.h"
#include "data/textos.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace kelvo;

namespace {
// The label a form row shows for a field.
QString rotulo(QWidget *campo)
{
    // findChild searches every descendant of the field's parent, so the first QFormLayout found
    // there is used; a field with no such layout gives an empty string.
    auto *form = campo->parentWidget()->findChild<QFormLayout *>();
    if (!form)
        return QString();
    // labelForField gives whatever widget was set as the row's label; no label, or a label that is
    // not a QLabel, yields an empty string.
    auto *l = qobject_cast<QLabel *>(form->labelForField(campo));
    return l ? l->text() : QString();
}

// Runs `acao` once the modal window is up.
void quandoAbrir(QDialog &janela, std::function<void()> acao)
{
    // A zero-delay timer fires on the next pass of the event loop, which is the loop that exec()
    // of the modal window runs. The timer is parented to the window, so it goes away with it. The
    // lambda captures the window by reference, so the window must outlive the timer.
    QTimer::singleShot(0, &janela, [&janela, acao] {
        // The first pass can come before the dialogue is mapped, so QTRY_VERIFY keeps processing
        // events until it is visible. If it times out, it returns from the lambda and acao never
        // runs.
        QTRY_VERIFY(janela.isVisible());
        acao();
    });
}
} // namespace

// QTest runs each private slot as a test in declared order. A slot ending in _data supplies the
// rows for the slot of the same name, which reads them back with QFETCH.
class TestJanelas : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void configInicialConteudo();
    void configInicialTipoHabilitaPorta();
    void configInicialPortaInvalida_data();
    void configInicialPortaInvalida();
    void dialogoCancelado();
    void dialogoRepeteAteConseguirEGrava_data();
    void dialogoRepeteAteConseguirEGrava();
    void dialogoComJanelaMantemConteudo();
    void loginRecusaVazios_data();
    void loginRecusaVazios();
    void loginEnterAvanca();
    void loginSemBotoesNaBarraDeTitulo();
    void configInicialFocoNoCampoDoErro_data();
    void configInicialFocoNoCampoDoErro();
    void perguntaDestrutivaPadraoNao();
    void splash();
    void sobreNaJanelaPrincipal();
    void janelaDesktopDaPrimeiraExecucao();
    void trazParaFrente();
    // Last: it changes the process's locale and translations.
    void idiomaPortugues();
};

// Checks the first-run window as constructed, before any data is given: the title, the header
// label, each form label (read through rotulo), the combo items, the defaults (localhost, SQL
// Server selected, port 3309, checkbox off) and the button texts.
void TestJanelas::configInicialConteudo()
{
    TfConfigSistema j;
    QCOMPARE(j.windowTitle(), QString("Configurações iniciais"));
    auto *cab = j.findChild<QLabel *>("lbCabecalho");
    QVERIFY(cab);
    QCOMPARE(cab->text(), QString("Configurações iniciais"));
    QCOMPARE(j.edHost()->text(), QString("localhost"));
    QCOMPARE(rotulo(j.edHost()), QString("Endereço IP do servidor:"));
    QCOMPARE(rotulo(j.edBanco()), QString("Nome da base de dados:"));
    QCOMPARE(rotulo(j.cbTipoBanco()), QString("Tipo de banco de dados:"));
    QCOMPARE(j.cbTipoBanco()->count(), 2);
    QCOMPARE(j.cbTipoBanco()->itemText(0), QString("MySQL"));
    QCOMPARE(j.cbTipoBanco()->itemText(1), QString("SQL Server"));
    QCOMPARE(j.cbTipoBanco()->currentText(), QString("SQL Server"));
    QCOMPARE(rotulo(j.edPorta()), QString("Porta:"));
    QCOMPARE(j.edPorta()->text(), QString("3309"));
    QCOMPARE(j.ckMascarado()->text(), QString("Usar conexão ao banco de dados mascarada ??"));
    QVERIFY(!j.ckMascarado()->isChecked());
    QCOMPARE(
        j.ckMascarado()->toolTip(),
        QString("Para cada instalação, apenas um computador deverá comunicar com os equipamentos. Se tiver "
                "dúvidas sobre essa opção, deixe DESMARCADO"));
    QCOMPARE(rotulo(j.edUsuario()), QString("Usuario:"));
    QCOMPARE(rotulo(j.edSenha()), QString("Senha:"));
    QVERIFY(j.edUsuario()->text().isEmpty());
    QVERIFY(j.edSenha()->text().isEmpty());
    // Both credential boxes echo as passwords, so neither the user nor the password shows what was
    // typed.
    QCOMPARE(j.edUsuario()->echoMode(), QLineEdit::Password);
    QCOMPARE(j.edSenha()->echoMode(), QLineEdit::Password);
    QCOMPARE(j.btOK()->text(), QString("OK"));
    QCOMPARE(j.btCancelar()->text(), QString("Cancelar"));

    // The database box is filled for the first run.
    DadosConfigInicial d;
    // A default-built DadosConfigInicial fills the database box with "kelvo" and keeps SQL Server.
    // dados() reads the dialect back from the combo.
    j.setDados(d);
    QCOMPARE(j.edBanco()->text(), QString("kelvo"));
    QCOMPARE(j.dados().dialeto, Dialeto::SQLServer);
}

// The port box follows the type combo. Index 0 (MySQL) enables it and index 1 (SQL Server)
// disables it, and dados() reports the matching Dialeto after each change.
void TestJanelas::configInicialTipoHabilitaPorta()
{
    TfConfigSistema j;
    QVERIFY(!j.edPorta()->isEnabled()); // SQL Server selected
    j.cbTipoBanco()->setCurrentIndex(0);
    QVERIFY(j.edPorta()->isEnabled());
    QCOMPARE(j.dados().dialeto, Dialeto::MySQL);
    j.cbTipoBanco()->setCurrentIndex(1);
    QVERIFY(!j.edPorta()->isEnabled());
    QCOMPARE(j.dados().dialeto, Dialeto::SQLServer);
}

// Each row pairs a typed port with whether OK must accept it. " 3309 " passes, which shows
// surrounding spaces are trimmed. Letters, empty, 0, 70000 (above 65535) and a decimal are all
// refused.
void TestJanelas::configInicialPortaInvalida_data()
{
    QTest::addColumn<QString>("porta");
    QTest::addColumn<bool>("aceita");
    QTest::newRow("numero") << "3306" << true;
    QTest::newRow("com espacos") << " 3309 " << true;
    QTest::newRow("letras") << "33a9" << false;
    QTest::newRow("vazia") << "" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("grande demais") << "70000" << false;
    QTest::newRow("decimal") << "3306.5" << false;
}

void TestJanelas::configInicialPortaInvalida()
{
    QFETCH(QString, porta);
    QFETCH(bool, aceita);
    // InteracaoGravada records messages instead of showing boxes, and InteracaoNoEscopo installs
    // it for this scope. Without them, a refused port would block the test on a modal box.
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TfConfigSistema j;
    // MySQL is chosen first because the port box is disabled while SQL Server is selected.
    j.cbTipoBanco()->setCurrentIndex(0);
    j.edPorta()->setText(porta);
    // The window is shown rather than exec'd, so the click returns at once. Acceptance then hides
    // the window, and a refusal leaves it open, which is what the isVisible check relies on.
    j.show();
    QTest::mouseClick(j.btOK(), Qt::LeftButton);
    QCOMPARE(j.result() == QDialog::Accepted, aceita);
    QCOMPARE(j.isVisible(), !aceita);
    if (aceita) {
        QVERIFY(g.mensagens.isEmpty());
    } else {
        // A refused port raises exactly one warning, titled "Aviso", with the text from
        // mensagemPortaInvalida.
        QCOMPARE(g.mensagens.size(), 1);
        QCOMPARE(g.mensagens[0].texto, mensagemPortaInvalida());
        QCOMPARE(g.mensagens[0].icone, Icone::Aviso);
        QCOMPARE(g.mensagens[0].titulo, QString("Aviso"));
    }
}

void TestJanelas::dialogoCancelado()
{
    // PastaTeste gives a fresh folder for the configuration file, so the final read sees only what
    // this test wrote.
    teste::PastaTeste pasta;
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    bool testou = false;
    // The first callback plays a window closed with Cancel by returning false. The second is the
    // connection test, and testou shows it is never reached.
    const auto r =
        dialogoPrimeiraExecucao([](DadosConfigInicial &) { return false; }, [&] { return testou = true; });
    QCOMPARE(r, ResultadoPrimeiraExecucao::Cancelado);
    QVERIFY(!testou);
    QCOMPARE(g.mensagens.size(), 1);
    QCOMPARE(g.mensagens[0].texto, QString("Não é possível continuar sem configurar o sistema"));
    QCOMPARE(g.mensagens[0].icone, Icone::Erro);
    // Nothing was written.
    QVERIFY(ArquivoConfig().leTexto("BDADOS", "HostName").isEmpty());
}

// Columns are the combo index used as the dialect, the masked flag, and the Database value
// expected both in configBanco() and in the file. In the masked SQL Server row, Database is a
// connection string built from the host and base instead of the bare name.
void TestJanelas::dialogoRepeteAteConseguirEGrava_data()
{
    QTest::addColumn<int>("dialeto");
    QTest::addColumn<bool>("mascarado");
    QTest::addColumn<QString>("database");
    QTest::newRow("mysql") << 0 << false << "base1";
    QTest::newRow("sql server mascarado") << 1 << true
                                          << "Provider=SQLNCLI.1;Persist Security Info=True;Initial "
                                             "Catalog=base1;Data Source=srv01;adLockOptimistic";
}

void TestJanelas::dialogoRepeteAteConseguirEGrava()
{
    QFETCH(int, dialeto);
    QFETCH(bool, mascarado);
    QFETCH(QString, database);
    teste::PastaTeste pasta;
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);

    int vezes = 0;
    int testes = 0;
    // pede fills every field the window would and always returns true. vezes counts how many times
    // the dialogue asks.
    const auto pede = [&](DadosConfigInicial &d) {
        ++vezes;
        d.host = "srv01";
        d.banco = "base1";
        d.dialeto = static_cast<Dialeto>(dialeto);
        d.porta = "3310";
        d.mascarado = mascarado;
        d.usuario = "operador";
        d.senha = "s3nh@";
        return true;
    };
    // Fails twice, then the settings work.
    const auto testa = [&] {
        ++testes;
        // The typed values are what the test uses.
        const ConfigBanco &c = configBanco();
        // Each attempt first checks that configBanco() already holds the typed values. This shows
        // they are applied before the test runs, not only after it succeeds.
        if (c.host != "srv01" || c.usuarioLogin != "operador" || c.usuarioMascarado != "operador" ||
            c.senhaLogin != "s3nh@" || c.database != database || c.NomeBanco != "base1" || c.porta != 3310)
            return false;
        // The nolock suffix is set only for dialect 1 (SQL Server); with MySQL it must be empty.
        if (c.SufixoNolock != (dialeto == 1 ? QString("with (nolock)") : QString()))
            return false;
        // True only on the third call makes dialogoPrimeiraExecucao go round again after each
        // failure: 2 failures plus 1 success give vezes = testes = 3.
        return testes >= 3;
    };
    QCOMPARE(dialogoPrimeiraExecucao(pede, testa), ResultadoPrimeiraExecucao::Configurado);
    QCOMPARE(vezes, 3);
    QCOMPARE(testes, 3);
    // The retries and the success record no message at all.
    QVERIFY(g.mensagens.isEmpty());

    // The file in the test folder is read directly, so this checks what reached disk and not only
    // the in-memory configuration.
    ArquivoIni ini(pasta.arquivo("sistema.INI"));
    QCOMPARE(ini.leTexto("BDADOS", "HostName"), QString("srv01"));
    QCOMPARE(ini.leTexto("BDADOS", "Database"), database);
    QCOMPARE(ini.leTexto("BDADOS", "PORTA"), QString("3310"));
    // The unit id is written as 1, and qualbanco holds the dialect index as text.
    QCOMPARE(ini.leTexto("UNIDADE", "vgidunidade"), QString("1"));
    QCOMPARE(ini.leTexto("BANCO", "qualbanco"), QString::number(dialeto));
    QCOMPARE(ini.leTexto("BANCO", "mascarado"), QString(mascarado ? "1" : "0"));
    // User and password are not stored as typed; the file must hold exactly the fixed texts shown.
    QCOMPARE(ini.leTexto("BANCO", "User"), QString("b3BlcmFkb3I="));
    QCOMPARE(ini.leTexto("BANCO", "Senha"), QString("czNuaEA="));
}

void TestJanelas::dialogoComJanelaMantemConteudo()
{
    teste::PastaTeste pasta;
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    // One window object serves every showing, which is what lets typed values survive from one
    // attempt to the next.
    TfConfigSistema janela;
    int mostrada = 0;
    QStringList vistos;
    const auto pede = [&](DadosConfigInicial &d) {
        ++mostrada;
        // The action is queued before mostraConfigSistema opens the window modally, so it runs
        // once the window is up. The first showing types MySQL settings and presses OK; the later
        // showing only reads the boxes and cancels.
        quandoAbrir(janela, [&] {
            vistos << janela.edHost()->text() + "|" + janela.edUsuario()->text();
            if (mostrada == 1) {
                janela.edHost()->setText("192.168.0.9");
                janela.cbTipoBanco()->setCurrentIndex(0);
                janela.edPorta()->setText("3307");
                janela.edUsuario()->setText("ADMIN");
                janela.edSenha()->setText("x");
                QTest::mouseClick(janela.btOK(), Qt::LeftButton);
            } else {
                QTest::mouseClick(janela.btCancelar(), Qt::LeftButton);
            }
        });
        return mostraConfigSistema(janela, d);
    };
    // The connection test always fails, so the first OK leads to a second showing, and cancelling
    // there ends the dialogue as Cancelado.
    const auto r = dialogoPrimeiraExecucao(pede, [] { return false; });
    QCOMPARE(r, ResultadoPrimeiraExecucao::Cancelado);
    QCOMPARE(mostrada, 2);
    // The second showing kept what was typed in the first.
    QCOMPARE(vistos, QStringList({"localhost|", "192.168.0.9|ADMIN"}));
    // The port typed in the first showing stays, and so does its enabled state from choosing
    // MySQL.
    QCOMPARE(janela.edPorta()->text(), QString("3307"));
    QVERIFY(janela.edPorta()->isEnabled());
    // ultima() gives the text of the latest recorded message, here the refusal to go on without
    // configuration.
    QCOMPARE(g.ultima(), QString("Não é possível continuar sem configurar o sistema"));
}

// Rows give login, password, the expected warning and the objectName that must then have focus.
// Text made only of spaces counts as empty. The last row has no message, which means it must be
// accepted.
void TestJanelas::loginRecusaVazios_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");
    QTest::newRow("login vazio") << ""
                                 << "x"
                                 << "Favor informar login!"
                                 << "edLogin";
    QTest::newRow("login em branco") << "   "
                                     << "x"
                                     << "Favor informar login!"
                                     << "edLogin";
    QTest::newRow("senha vazia") << "ADMIN"
                                 << ""
                                 << "Favor informar a senha!"
                                 << "edSenha";
    QTest::newRow("senha em branco") << "ADMIN"
                                     << "  "
                                     << "Favor informar a senha!"
                                     << "edSenha";
    QTest::newRow("completo") << "ADMIN"
                              << " x "
                              << ""
                              << "";
}

void TestJanelas::loginRecusaVazios()
{
    QFETCH(QString, login);
    QFETCH(QString, senha);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TfmLogin j;
    // Before typing anything, checks the window title and that the password echoes masked.
    QCOMPARE(j.windowTitle(), QString("Horatrix - Kelvo"));
    QCOMPARE(j.edSenha()->echoMode(), QLineEdit::Password);
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    // Focus can arrive a few events after the window is exposed, so the check is retried until the
    // login box has it.
    QTRY_COMPARE(QApplication::focusWidget(), j.edLogin());
    j.edLogin()->setText(login);
    j.edSenha()->setText(senha);
    QTest::mouseClick(j.btOK(), Qt::LeftButton);
    // An empty mensagem marks the row that must be accepted.
    if (mensagem.isEmpty()) {
        QCOMPARE(j.result(), int(QDialog::Accepted));
        QVERIFY(g.mensagens.isEmpty());
        // Not trimmed: the texts are taken as typed.
        QCOMPARE(j.senha(), QString(" x "));
    } else {
        // A refusal keeps the window open and moves focus to the box that was empty.
        QVERIFY(j.isVisible());
        QCOMPARE(g.mensagens.size(), 1);
        QCOMPARE(g.mensagens[0].texto, mensagem);
        QCOMPARE(g.mensagens[0].icone, Icone::Aviso);
        QCOMPARE(QApplication::focusWidget()->objectName(), foco);
    }
}

void TestJanelas::loginEnterAvanca()
{
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TfmLogin j;
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    // The window is activated and the box focused explicitly, so the key events go through focus
    // handling the way typing would.
    j.activateWindow();
    j.edLogin()->setFocus();
    QTest::keyClicks(j.edLogin(), "ADMINISTRADOR");
    // Return in the login box only moves focus to the password box; the window stays open.
    QTest::keyClick(j.edLogin(), Qt::Key_Return);
    QVERIFY(j.isVisible()); // Enter in the login box only moves on
    QCOMPARE(QApplication::focusWidget(), j.edSenha());
    QTest::keyClicks(j.edSenha(), "BRAVELUX");
    // Return in the password box accepts the window, and login() and senha() return what was
    // typed.
    QTest::keyClick(j.edSenha(), Qt::Key_Return);
    QCOMPARE(j.result(), int(QDialog::Accepted));
    QCOMPARE(j.login(), QString("ADMINISTRADOR"));
    QCOMPARE(j.senha(), QString("BRAVELUX"));

    // Esc cancels.
    TfmLogin k;
    k.show();
    QVERIFY(QTest::qWaitForWindowExposed(&k));
    // Escape sent to the dialogue itself rejects it and hides it.
    QTest::keyClick(&k, Qt::Key_Escape);
    QCOMPARE(k.result(), int(QDialog::Rejected));
    QVERIFY(!k.isVisible());
}

void TestJanelas::loginSemBotoesNaBarraDeTitulo()
{
    TfmLogin j;
    const Qt::WindowFlags f = j.windowFlags();
    // CustomizeWindowHint with WindowTitleHint gives a title bar, and the loop requires each
    // button hint to be off.
    QVERIFY(f & Qt::CustomizeWindowHint);
    QVERIFY(f & Qt::WindowTitleHint);
    for (Qt::WindowType botao :
         {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
          Qt::WindowSystemMenuHint, Qt::WindowContextHelpButtonHint})
        QVERIFY(!(f & botao));
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(j.minimumSize(), j.maximumSize()); // nothing to maximize
}

// Rows give the combo index, the CampoConfig in error and the objectName expected to take focus.
// Under SQL Server the port box is disabled, so a port error falls back to the host box, and
// Nenhum also lands on the host box.
void TestJanelas::configInicialFocoNoCampoDoErro_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("campo");
    QTest::addColumn<QString>("foco");
    QTest::newRow("porta (MySQL)") << 0 << int(CampoConfig::Porta) << "edPorta";
    QTest::newRow("porta desabilitada (SQL Server): servidor") << 1 << int(CampoConfig::Porta) << "edHost";
    QTest::newRow("usuário") << 0 << int(CampoConfig::Usuario) << "edUsuario";
    QTest::newRow("banco") << 1 << int(CampoConfig::Banco) << "edBanco";
    QTest::newRow("nenhum: o primeiro") << 0 << int(CampoConfig::Nenhum) << "edHost";
}

void TestJanelas::configInicialFocoNoCampoDoErro()
{
    QFETCH(int, tipo);
    QFETCH(int, campo);
    QFETCH(QString, foco);
    TfConfigSistema j;
    j.cbTipoBanco()->setCurrentIndex(tipo);
    j.edUsuario()->setText("ADMIN");
    // focaCampo is called before show(), so the focus request must still hold once the window is
    // exposed.
    j.focaCampo(CampoConfig(campo));
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    QVERIFY(j.focusWidget());
    // campo() maps a CampoConfig to a widget, and the test ties that widget to the expected
    // objectName.
    QCOMPARE(j.focusWidget(), j.campo(CampoConfig(campo)));
    QCOMPARE(j.focusWidget()->objectName(), foco);
    if (foco == "edUsuario")
        QCOMPARE(j.edUsuario()->selectedText(), QString("ADMIN")); // typed over at once
}

void TestJanelas::perguntaDestrutivaPadraoNao()
{
    // The desktop's boxes: a plain question defaults to "Sim", one that
    // destroys something to "Não"; Enter takes the default.
    InteracaoDesktop desktop;
    // Queues a timer that waits for the message box to be the active modal widget, records its
    // default button's text and presses Enter. It must be queued before the blocking call, since
    // nothing else runs until the box closes.
    auto pressionaEnter = [](QString *padrao) {
        QTimer::singleShot(0, [padrao] {
            auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(caixa);
            *padrao = caixa->defaultButton() ? caixa->defaultButton()->text() : QString();
            QTest::keyClick(caixa, Qt::Key_Return);
        });
    };
    QString padrao;
    pressionaEnter(&padrao);
    // Enter on the "Não" default makes perguntaPadraoNao return false.
    QVERIFY(!desktop.perguntaPadraoNao("Deseja realmente excluir? ", "Aviso", Icone::Pergunta));
    QCOMPARE(padrao, QString("Não"));
    pressionaEnter(&padrao);
    // For a plain question the default is "Sim", so Enter makes pergunta return true.
    QVERIFY(desktop.pergunta("Deseja realmente sair do sistema? ", "Aviso", Icone::Pergunta));
    QCOMPARE(padrao, QString("Sim"));
}

void TestJanelas::splash()
{
    TFmSplash s;
    // The splash has a fixed 499×350 size and is frameless.
    QCOMPARE(s.size(), QSize(499, 350));
    QVERIFY(s.windowFlags() & Qt::FramelessWindowHint);
    // Opacity is kept as a fraction. Multiplied by 255 and rounded it must give 230, so it is
    // about 0.90.
    QCOMPARE(qRound(s.windowOpacity() * 255), 230);
    QCOMPARE(s.textoVersao(), "Versão: " + VersaoPrograma());
    auto *rotuloVersao = s.findChild<QLabel *>("lbVersao");
    QVERIFY(rotuloVersao && rotuloVersao->isVisibleTo(&s));

    // At start-up a click does nothing.
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    // Clicks inside the window at start-up must leave it visible.
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(s.isVisible());
    s.close();

    // As the About box a click closes it.
    TFmSplash sobre;
    // setSobre(true) turns the splash into the About box, which closes when clicked.
    sobre.setSobre(true);
    // exec() blocks, so the click is queued to run inside its loop. An Accepted result shows that
    // the click closed the box.
    QTimer::singleShot(0, &sobre, [&] {
        QTRY_VERIFY(sobre.isVisible());
        QTest::mouseClick(&sobre, Qt::LeftButton, {}, QPoint(250, 175));
    });
    QCOMPARE(sobre.exec(), int(QDialog::Accepted));
}

void TestJanelas::sobreNaJanelaPrincipal()
{
    // A default QSqlDatabase gives the main window no open connection.
    TfmMain janela{QSqlDatabase()};
    QAction *sobre = janela.findChild<QAction *>("actSobre");
    QVERIFY(sobre);
    QCOMPARE(sobre->text(), QString("&Sobre"));
    QVERIFY(janela.menuAjuda()->actions().contains(sobre));
    bool eraSobre = false;
    bool eraModal = false;
    // The queued lambda finds the splash that the action opens as a modal widget, records whether
    // it is in About mode and modal, and clicks it. Meanwhile trigger() blocks.
    QTimer::singleShot(0, &janela, [&] {
        QTRY_VERIFY(qobject_cast<TFmSplash *>(QApplication::activeModalWidget()));
        auto *s = qobject_cast<TFmSplash *>(QApplication::activeModalWidget());
        eraSobre = s->sobre();
        eraModal = s->isModal();
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(10, 10));
    });
    sobre->trigger(); // returns when the box closed
    QVERIFY(eraSobre);
    QVERIFY(eraModal);
    // No modal widget remains, so the click closed the box.
    QVERIFY(!QApplication::activeModalWidget());
    // Only entries that do something are in the menus.
    for (QAction *menu : janela.menuBar()->actions())
        QVERIFY2(menu->isEnabled(), qPrintable(menu->text()));
}

void TestJanelas::janelaDesktopDaPrimeiraExecucao()
{
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    // janelasDesktop gives the start-up callbacks the desktop uses; pedeConfig shows the
    // configuration window modally.
    const JanelasInicio j = janelasDesktop();
    QStringList vistos;
    for (int vez = 0; vez < 2; ++vez) {
        // Queued before each pedeConfig call: it reads the database and host boxes, types a new
        // host and cancels, so pedeConfig returns false.
        QTimer::singleShot(0, qApp, [&] {
            QTRY_VERIFY(qobject_cast<TfConfigSistema *>(QApplication::activeModalWidget()));
            auto *w = qobject_cast<TfConfigSistema *>(QApplication::activeModalWidget());
            vistos << w->edBanco()->text() + "|" + w->edHost()->text();
            w->edHost()->setText("servidor2");
            QTest::mouseClick(w->btCancelar(), Qt::LeftButton);
        });
        DadosConfigInicial d;
        // A fresh DadosConfigInicial is passed each time, yet the second showing sees servidor2.
        // The window itself therefore keeps what was typed between calls.
        QVERIFY(!j.pedeConfig(d));
    }
    // Created for the first run with "kelvo"; the second showing keeps what was typed.
    QCOMPARE(vistos, QStringList({"kelvo|localhost", "kelvo|servidor2"}));
}

void TestJanelas::trazParaFrente()
{
    TfmMain janela{QSqlDatabase()};
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    janela.showMinimized();
    QTRY_VERIFY(janela.isMinimized());
    // trazParaFrente must restore a minimized window. QTRY waits because window-state changes
    // arrive asynchronously.
    janela.trazParaFrente();
    QTRY_VERIFY(!janela.isMinimized());
    QVERIFY(janela.isVisible());
}

// QTEST_MAIN supplies main(), which creates the application object and runs every slot of
// TestJanelas.
QTEST_MAIN(TestJanelas)
void TestJanelas::idiomaPortugues()
{
    // Qt's own dialogs (saving an AFD, choosing a folder) speak Portuguese too.
    QVERIFY(instalaIdioma(*QCoreApplication::instance()));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    QFileDialog d(nullptr, QStringLiteral("Salvar AFD como..."));
    // Qt's own widget dialog is forced so that its labels exist as child widgets with known object
    // names.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(QFileDialog::AcceptSave);
    const auto *olhar = d.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    QVERIFY(olhar);
    // Only checks that the label no longer reads the English text, not the exact Portuguese
    // wording.
    QVERIFY2(olhar->text() != QLatin1String("Look in:"), qPrintable(olhar->text()));
    const auto *nome = d.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
    QVERIFY(nome);
    QVERIFY2(nome->text() != QLatin1String("File &name:"), qPrintable(nome->text()));
    // The words Qt's translation lacks, and the size and date columns in the
    // Brazilian form, in a dialog as the program shows it.
    QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("Pasta"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "File name:"), QStringLiteral("Nome do arquivo:"));
    teste::PastaTeste pasta;
    // A subfolder plus a file with a known size and time give one row for each column being
    // checked.
    QDir(pasta.caminho()).mkdir("afds");
    QFile f(pasta.arquivo("AFD1.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 1536 bytes is 1.5 × 1024, expected as "1,5 kB" with a comma as the decimal mark.
    f.write(QByteArray(1536, 'x'));
    f.flush();
    // A fixed modification time makes the date column predictable.
    QVERIFY(f.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
    f.close();
    QFileDialog s(nullptr, QStringLiteral("Salvar AFD como..."), pasta.caminho());
    s.setOption(QFileDialog::DontUseNativeDialog);
    // Detail view is needed to get the size, type and date columns.
    s.setViewMode(QFileDialog::Detail);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    auto *detalhes = s.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(detalhes);
    QAbstractItemModel *m = detalhes->model();
    QStringList cabecalhos;
    for (int c = 0; c < m->columnCount(); ++c)
        cabecalhos << m->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(cabecalhos, (QStringList{"Nome", "Tamanho", "Tipo", "Data de modificação"}));
    // linhaDe scans the rows under the view's root index for a name in column 0 and returns -1
    // when it is absent.
    auto linhaDe = [&](const QString &nomeArquivo) {
        const QModelIndex raiz = detalhes->rootIndex();
        for (int r = 0; r < m->rowCount(raiz); ++r)
            if (m->index(r, 0, raiz).data().toString() == nomeArquivo)
                return r;
        return -1;
    };
    // The file model fills in asynchronously, so the test waits until both rows appear.
    QTRY_VERIFY(linhaDe("AFD1.txt") >= 0 && linhaDe("afds") >= 0);
    const QModelIndex raiz = detalhes->rootIndex();
    const int arquivo = linhaDe("AFD1.txt"), subpasta = linhaDe("afds");
    // Column 1 holds the size, 2 the type and 3 the modification date and time, in day/month/year
    // order.
    QCOMPARE(m->index(arquivo, 1, raiz).data().toString(), QStringLiteral("1,5 kB"));
    QCOMPARE(m->index(arquivo, 3, raiz).data().toString(), QStringLiteral("05/03/2026 14:07"));
    QCOMPARE(m->index(subpasta, 2, raiz).data().toString(), QStringLiteral("Pasta"));
    // The file's type column must not fall back to an English word.
    QVERIFY(!m->index(arquivo, 2, raiz).data().toString().contains(QLatin1String("File")));
    // No column cut at the dialog's default size.
    int largura = 0;
    // The section widths are summed and compared with the viewport width, allowing 2 pixels of
    // slack.
    for (int c = 0; c < m->columnCount(); ++c)
        largura += detalhes->header()->sectionSize(c);
    QVERIFY2(largura <= detalhes->viewport()->width() + 2,
             qPrintable(QStringLiteral("%1 > %2").arg(largura).arg(detalhes->viewport()->width())));
    // Dates as they are written in Brazil.
    QDateEdit data(QDate(2026, 3, 5));
    // Without a set display format, QDateEdit shows the date in the installed locale, here
    // day/month/year with slashes.
    QCOMPARE(data.text(), QStringLiteral("05/03/2026"));
}

#include "test_janelas.moc"
