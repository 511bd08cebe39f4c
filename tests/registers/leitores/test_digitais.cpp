// The employee's fingerprint group on the real database, with templates
// captured on libfprint's virtual scanner.

#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "leitoresteste.h"
#include "registers/leitores/digitais.h"
#include "registers/leitores/leitorescolaborador.h"
#include "registers/leitores/tfleitorserial.h"
#include "registers/leitores/tfleributton.h"
#include "registers/leitores/tfmcadastradig.h"
#include "registers/registros.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace kelvo;

using teste::comandoAoLeitorVirtual;

class TestDigitais : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void dedoLivre_data();
    void dedoLivre();
    void adicionaNoPrimeiroDedoLivre();
    void recusas_data();
    void recusas();
    void capturaInterrompidaNaoMudaNada();
    void removeERemoveTodos();
    void falhaAoRemoverTodos();
    void botoesDosLeitores();
    void janelaDoColaborador();

private:
    int colaborador(const QList<int> &dedos);
    QStringList legendas(const GrupoDigitais &g) const;
    QList<int> dedosNaLista(const GrupoDigitais &g) const;

    teste::PastaTeste *m_pasta = nullptr;
    teste::BancoTeste *m_banco = nullptr;
    std::unique_ptr<TdmDados> m_dm;
    InteracaoGravada m_interacao;
    InteracaoNoEscopo *m_escopo = nullptr;
    QTemporaryDir *m_tmp = nullptr;
};

void TestDigitais::init()
{
    KELVO_EXIGE_SERVIDOR();
    m_pasta = new teste::PastaTeste;
    m_banco = new teste::BancoTeste;
    QString erro;
    // Builds the program's schema in the test database along with the data module, which m_dm owns
    // until cleanup.
    QVERIFY2(teste::criaBancoDoPrograma(*m_banco, &m_dm, &erro), qPrintable(erro));
    m_interacao.limpa();
    // Clearing the queued answers makes each test start with none, and the refused case in recusas
    // depends on that.
    m_interacao.respostas.clear();
    // Messages and questions shown during a test are recorded in m_interacao through this scope
    // object, and the assertions read them there.
    m_escopo = new InteracaoNoEscopo(&m_interacao);
    m_tmp = new QTemporaryDir;
    // Each test gets its own virtual scanner socket path under m_tmp.
    qputenv("FP_VIRTUAL_DEVICE", m_tmp->filePath("leitor").toLocal8Bit());
}

void TestDigitais::cleanup()
{
    // Teardown runs in the reverse order of init: the scanner folder, the message scope, the data
    // module, then the database and the test folder.
    qunsetenv("FP_VIRTUAL_DEVICE");
    delete m_tmp;
    delete m_escopo;
    m_escopo = nullptr;
    m_dm.reset();
    delete m_banco;
    m_banco = nullptr;
    delete m_pasta;
    m_pasta = nullptr;
}

int TestDigitais::colaborador(const QList<int> &dedos)
{
    QSqlDatabase db = m_banco->conexao();
    // Inserts one employee, and its id is read back as the highest id in the table.
    teste::executa(db, "insert into tbcolaborador (matricula, nome, pis, demitido) values "
                       "('1', 'ANA', '012345678900', 'N')");
    const int id = teste::valor(db, "select max(idcolaborador) from tbcolaborador").toInt();
    // Each finger gets a row with a placeholder template, since these tests use only the finger
    // numbers.
    for (int d : dedos)
        teste::executa(
            db, QStringLiteral("insert into tbdigital (idcolaborador, dedo, digital) values (%1, %2, 'AB')")
                    .arg(id)
                    .arg(d));
    // The fingerprint group reads the employee dataset, so it is opened on the new id.
    dmDados().tbColaborador->abre({{"pidcolaborador", id}});
    return id;
}

QStringList TestDigitais::legendas(const GrupoDigitais &g) const
{
    QStringList r;
    for (int i = 0; i < g.lvDigitais->count(); ++i)
        r << g.lvDigitais->item(i)->text();
    return r;
}

QList<int> TestDigitais::dedosNaLista(const GrupoDigitais &g) const
{
    QList<int> r;
    // Each row carries its finger number in Qt::UserRole, and this number can differ from its
    // caption.
    for (int i = 0; i < g.lvDigitais->count(); ++i)
        r << g.lvDigitais->item(i)->data(Qt::UserRole).toInt();
    return r;
}

void TestDigitais::dedoLivre_data()
{
    QTest::addColumn<QList<int>>("dedos");
    QTest::addColumn<int>("livre");
    // dedoLivre gives the lowest finger from 1 to 10 that is not in the list, or 0 when all ten
    // are taken, so 1, 2 and 4 give 3.
    QTest::newRow("nenhum") << QList<int>{} << 1;
    QTest::newRow("1 2 4") << QList<int>{1, 2, 4} << 3;
    QTest::newRow("2 3") << QList<int>{2, 3} << 1;
    QTest::newRow("1 a 9") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << 10;
    QTest::newRow("todos") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 0;
    // Odd rows must never make a taken finger look free.
    QTest::newRow("dedo 0 gravado") << QList<int>{0, 1, 2} << 3;
    QTest::newRow("dedo repetido") << QList<int>{1, 1, 2} << 3;
    QTest::newRow("fora de ordem") << QList<int>{2, 1} << 3;
}

void TestDigitais::dedoLivre()
{
    QFETCH(QList<int>, dedos);
    QFETCH(int, livre);
    QCOMPARE(kelvo::dedoLivre(dedos), livre);
}

void TestDigitais::adicionaNoPrimeiroDedoLivre()
{
    const int id = colaborador({1, 2, 4});
    GrupoDigitais grupo(dmDados().tbColaborador);
    grupo.preenche();
    // Captions are numbered by position, so fingers 1, 2 and 4 show as Dedo 1 to Dedo 3.
    QCOMPARE(legendas(grupo), QStringList({"Dedo 1", "Dedo 2", "Dedo 3"}));

    grupo.btAdicionar->click();
    // The group keeps one capture window, which the test reaches here to drive it.
    TfmCadastraDig *janela = grupo.janelaCaptura();
    QVERIFY(janela->isVisible());
    QSignalSpy pronto(&janela->leitor(), &plataforma::LeitorDigital::aguardandoDedo);
    QSignalSpy andamento(&janela->leitor(), &plataforma::LeitorDigital::andamento);
    janela->btCapturar->click();
    QVERIFY(pronto.wait(10000));
    const QString socket = m_tmp->filePath("leitor");
    // The number of scans needed comes with the first progress signal.
    const int leituras = andamento.first().at(1).toInt();
    for (int i = 1; i <= leituras; ++i) {
        comandoAoLeitorVirtual(socket, "SCAN polegar");
        QTRY_COMPARE_WITH_TIMEOUT(andamento.last().at(0).toInt(), i, 10000);
    }
    // After the enrolment scans the window moves to a check, shown in its title, and that check
    // needs one more scan before Salvar is enabled.
    QTRY_COMPARE_WITH_TIMEOUT(janela->windowTitle(), QStringLiteral("Verificando..."), 10000);
    comandoAoLeitorVirtual(socket, "SCAN polegar");
    QTRY_VERIFY_WITH_TIMEOUT(janela->btSalvar->isEnabled(), 10000);
    const QByteArray modelo = janela->modelo();
    // Saving stores the template under the first free finger, 3, and the list then shows four
    // rows.
    janela->btSalvar->click();

    QCOMPARE(legendas(grupo), QStringList({"Dedo 1", "Dedo 2", "Dedo 3", "Dedo 4"}));
    QCOMPARE(dedosNaLista(grupo), QList<int>({1, 2, 3, 4}));
    const QString guardado =
        teste::valor(
            m_banco->conexao(),
            QStringLiteral("select digital from tbdigital where idcolaborador = %1 and dedo = 3").arg(id))
            .toString();
    // The database holds the template as uppercase hex text.
    QCOMPARE(guardado, QString::fromLatin1(modelo.toHex().toUpper()));
    QVERIFY(m_interacao.mensagens.isEmpty());
}

void TestDigitais::recusas_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QStringList>("mensagens");
    const QString gravar = "Favor gravar antes de continuar!";
    // While the employee record is being edited, every change to its fingerprints is blocked until
    // the record is saved.
    QTest::newRow("adicionar editando") << "editando"
                                        << "btAdicionar" << QStringList{gravar};
    QTest::newRow("remover editando") << "editando"
                                      << "btRemover" << QStringList{gravar};
    QTest::newRow("remover todos editando") << "editando"
                                            << "btRemoverTodos" << QStringList{gravar};
    // With no employee open, Adicionar does nothing and shows no message.
    QTest::newRow("adicionar sem colaborador") << "nenhum"
                                               << "btAdicionar" << QStringList{};
    QTest::newRow("adicionar com dez") << "dez"
                                       << "btAdicionar" << QStringList{"Número máximo de digitais atingido!"};
    // With no answers queued, the confirmation counts as a no, so nothing is deleted.
    QTest::newRow("remover todos, resposta não")
        << "nao"
        << "btRemoverTodos"
        << QStringList{"Você tem certeza que deseja excluir todas as digitais deste colaborador?"};
}

void TestDigitais::recusas()
{
    QFETCH(QString, caso);
    QFETCH(QString, botao);
    QFETCH(QStringList, mensagens);
    // The employee gets two fingers, or all ten for the case that must reach the limit.
    const int id = colaborador(caso == "dez" ? QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} : QList<int>{1, 2});
    if (caso == "editando")
        QVERIFY(dmDados().tbColaborador->edita());
    // Reopening on id 0 leaves the dataset with no employee.
    if (caso == "nenhum")
        dmDados().tbColaborador->abre({{"pidcolaborador", 0}});
    GrupoDigitais grupo(dmDados().tbColaborador);
    grupo.preenche();
    // Row 0 is selected so Remover has a target and is refused only for the reason under test.
    if (grupo.lvDigitais->count() > 0)
        grupo.lvDigitais->setCurrentRow(0);
    const QStringList antes = legendas(grupo);
    // Buttons are found by object name, so the names in the rows must match the group's.
    grupo.findChild<QPushButton *>(botao)->click();
    QCOMPARE(m_interacao.textos(), mensagens);
    // The capture window never opened, and nothing changed.
    QVERIFY(!grupo.janelaCaptura()->isVisible());
    QCOMPARE(teste::valor(m_banco->conexao(),
                          QStringLiteral("select count(*) from tbdigital where idcolaborador = %1").arg(id))
                 .toInt(),
             caso == "dez" ? 10 : 2);
    QCOMPARE(legendas(grupo), antes);
    // Leaves edit mode so the next test does not start on a pending edit.
    dmDados().tbColaborador->cancela();
}

void TestDigitais::capturaInterrompidaNaoMudaNada()
{
    const int id = colaborador({1});
    GrupoDigitais grupo(dmDados().tbColaborador);
    grupo.preenche();
    grupo.btAdicionar->click();
    TfmCadastraDig *janela = grupo.janelaCaptura();
    QSignalSpy pronto(&janela->leitor(), &plataforma::LeitorDigital::aguardandoDedo);
    janela->btCapturar->click();
    QVERIFY(pronto.wait(10000));
    // Unplugging while the window waits for a finger must show the disconnect message and add
    // nothing.
    comandoAoLeitorVirtual(m_tmp->filePath("leitor"), "UNPLUG");
    QTRY_COMPARE_WITH_TIMEOUT(m_interacao.textos(),
                              QStringList{"O leitor de digitais foi desconectado durante a leitura."}, 10000);
    janela->btCancelar->click();
    QCOMPARE(teste::valor(m_banco->conexao(),
                          QStringLiteral("select count(*) from tbdigital where idcolaborador = %1").arg(id))
                 .toInt(),
             1);
    QCOMPARE(legendas(grupo), QStringList{"Dedo 1"});
}

void TestDigitais::removeERemoveTodos()
{
    const int id = colaborador({1, 3, 5});
    GrupoDigitais grupo(dmDados().tbColaborador);
    grupo.preenche();
    // Row 1 holds finger 3, and removing it leaves fingers 1 and 5, which are renumbered as Dedo 1
    // and Dedo 2.
    grupo.lvDigitais->setCurrentRow(1);
    grupo.btRemover->click();
    QCOMPARE(dedosNaLista(grupo), QList<int>({1, 5}));
    QCOMPARE(legendas(grupo), QStringList({"Dedo 1", "Dedo 2"}));
    QVERIFY(m_interacao.mensagens.isEmpty());

    // One queued yes confirms the removal of all the fingerprints.
    m_interacao.respostas = {true};
    grupo.btRemoverTodos->click();
    QCOMPARE(m_interacao.textos(),
             QStringList{"Você tem certeza que deseja excluir todas as digitais deste colaborador?"});
    QCOMPARE(grupo.lvDigitais->count(), 0);
    QCOMPARE(teste::valor(m_banco->conexao(),
                          QStringLiteral("select count(*) from tbdigital where idcolaborador = %1").arg(id))
                 .toInt(),
             0);
}

void TestDigitais::falhaAoRemoverTodos()
{
    colaborador({1, 2});
    GrupoDigitais grupo(dmDados().tbColaborador);
    grupo.preenche();
    // With the table dropped, the delete fails after the question is answered yes.
    teste::executa(m_banco->conexao(), "drop table tbdigital");
    m_interacao.respostas = {true};
    grupo.btRemoverTodos->click();
    // There are two messages: the question, then the failure, which uses the information icon.
    QCOMPARE(m_interacao.mensagens.size(), 2);
    QVERIFY2(m_interacao.ultima().startsWith("Não foi possível excluir todas as digitais. Mensagem: "),
             qPrintable(m_interacao.ultima()));
    QCOMPARE(m_interacao.mensagens.last().icone, Icone::Informacao);
    // The list shows what is left: nothing can be read now.
    QCOMPARE(grupo.lvDigitais->count(), 0);
}

void TestDigitais::botoesDosLeitores()
{
    const int id = colaborador({});
    Dataset *ds = dmDados().tbColaborador;
    QWidget janela;
    auto *l = new QVBoxLayout(&janela);
    // The three layouts receive the reader controls, and LeitoresColaborador is given them with
    // the window as parent.
    auto *a1 = new QHBoxLayout;
    auto *a2 = new QHBoxLayout;
    auto *a3 = new QVBoxLayout;
    l->addLayout(a1);
    l->addLayout(a2);
    l->addLayout(a3);
    LeitoresColaborador leitores(ds, a1, a2, a3, &janela);
    QVERIFY(leitores.digitais->title() == QStringLiteral("Digitais"));

    // Browsing: the buttons do nothing.
    leitores.btIButton->click();
    leitores.btProximidade->click();
    QVERIFY(!leitores.janelaIButton());
    QVERIFY(!leitores.janelaCartao());
    QVERIFY(m_interacao.mensagens.isEmpty());

    // No card port can be opened: the reason, no window, the record as it was.
    ArquivoConfig().escreveTexto("COM", "PORTAPROX", "4");
    // The card reader is set on port 4 while COM4 has no device written, so opening fails and the
    // message names COM4.
    ArquivoConfig().escreveTexto("PORTAS", "COM1", "/dev/nao-existe-kelvo");
    QVERIFY(ds->edita());
    leitores.btProximidade->click();
    QVERIFY(!leitores.janelaCartao());
    QCOMPARE(m_interacao.mensagens.size(), 1);
    QCOMPARE(m_interacao.mensagens.first().icone, Icone::Erro);
    QVERIFY(
        m_interacao.ultima().startsWith("Não foi possível abrir a porta do leitor de cartão: a porta COM4 "));
    // A failed open leaves the field null even in edit mode.
    QVERIFY(ds->nulo("proximidade"));

    // A card on the configured port.
    const int mestre = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(mestre >= 0 && ::grantpt(mestre) == 0 && ::unlockpt(mestre) == 0);
    // Mapping COM4 to the pseudo-terminal's slave lets the same click open a real port.
    ArquivoConfig().escreveTexto("PORTAS", "COM4", QString::fromLocal8Bit(::ptsname(mestre)));
    leitores.btProximidade->click();
    QVERIFY(leitores.janelaCartao());
    QVERIFY(::write(mestre, "00A1B2C3\r", 9) == 9);
    // From 00A1B2C3 the last six bytes, A1B2C3, become the card, and OK copies it into
    // proximidade.
    QTRY_COMPARE_WITH_TIMEOUT(leitores.janelaCartao()->cartao(), QStringLiteral("A1B2C3"), 5000);
    leitores.janelaCartao()->findChild<QPushButton *>("btOk")->click();
    QCOMPARE(ds->texto("proximidade"), QStringLiteral("A1B2C3"));
    ::close(mestre);

    // No 1-Wire adapter: OK refuses, Cancelar leaves the record as it was.
    QTemporaryDir arvore;
    // The tree starts empty, so no adapter is found.
    plataforma::definirPastaW1(arvore.path());
    m_interacao.limpa();
    leitores.btIButton->click();
    QVERIFY(leitores.janelaIButton());
    // The code is six characters taken from position 7 of the twelve-digit serial, so 0000012AB3CD
    // gives 2AB3CD.
    QCOMPARE(leitores.janelaIButton()->inicioCodigo, 7);
    QCOMPARE(leitores.janelaIButton()->tamanhoCodigo, 6);
    QTRY_VERIFY_WITH_TIMEOUT(leitores.janelaIButton()->situacao().startsWith("Nenhum adaptador 1-Wire"),
                             5000);
    leitores.janelaIButton()->findChild<QPushButton *>("btOk")->click();
    // OK with nothing read is refused with a message.
    QCOMPARE(m_interacao.textos(), QStringList{"Não foi possível ler o ibutton."});
    leitores.janelaIButton()->findChild<QPushButton *>("btCancelar")->click();
    QVERIFY(ds->nulo("codigo"));
    QVERIFY(ds->nulo("ibutton12"));

    // An iButton on the line.
    QDir().mkpath(arvore.filePath("w1_bus_master1"));
    QFile lista(arvore.filePath("w1_bus_master1/w1_master_slaves"));
    QVERIFY(lista.open(QIODevice::WriteOnly));
    // The same folder now holds a master with one device, so the next click reads it.
    lista.write("01-0000012ab3cd\n");
    lista.close();
    leitores.btIButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(leitores.janelaIButton()->codigo(), QStringLiteral("2AB3CD"), 5000);
    leitores.janelaIButton()->findChild<QPushButton *>("btOk")->click();
    QCOMPARE(ds->texto("codigo"), QStringLiteral("2AB3CD"));
    QCOMPARE(ds->texto("ibutton12"), QStringLiteral("0000012AB3CD"));
    // Saving must write the fields filled by all three readers, and the query joins them with
    // slashes to check them in one value.
    QVERIFY2(ds->grava(), qPrintable(m_interacao.textos().join(" / ") + ds->erro()));
    QCOMPARE(teste::valor(
                 m_banco->conexao(),
                 QStringLiteral("select concat(codigo, '/', ibutton12, '/', proximidade) from tbcolaborador "
                                "where idcolaborador = %1")
                     .arg(id))
                 .toString(),
             QStringLiteral("2AB3CD/0000012AB3CD/A1B2C3"));
    plataforma::definirPastaW1({});
}

void TestDigitais::janelaDoColaborador()
{
    const int id = colaborador({2});
    TfColaborador janela;
    // Opening the employee window on the id gives it its reader controls.
    QVERIFY(janela.abreNaChave(id));
    janela.show();
    LeitoresColaborador *l = janela.leitores;
    QVERIFY(l);
    QCOMPARE(l->digitais->title(), QStringLiteral("Digitais"));
    // Finger 2 shows as Dedo 1, because the caption follows position while the row's data holds
    // the finger.
    QCOMPARE(legendas(*l->digitais), QStringList{"Dedo 1"});
    QCOMPARE(dedosNaLista(*l->digitais), QList<int>{2});
    QVERIFY(janela.findChild<QToolButton *>("btLerIbutton"));
    QVERIFY(janela.findChild<QToolButton *>("btLerProximidade"));

    // Only while editing.
    l->btIButton->click();
    QVERIFY(!l->janelaIButton());
    // alterar puts the record in edit mode, which the reader buttons require.
    janela.alterar();
    QVERIFY(janela.dataset()->editando());
    QTemporaryDir arvore;
    plataforma::definirPastaW1(arvore.path());
    // In edit mode the same button opens the iButton window, and the empty tree gives the
    // no-adapter text.
    l->btIButton->click();
    QVERIFY(l->janelaIButton());
    QTRY_VERIFY_WITH_TIMEOUT(l->janelaIButton()->situacao().startsWith("Nenhum adaptador 1-Wire"), 5000);
    l->janelaIButton()->findChild<QPushButton *>("btCancelar")->click();
    plataforma::definirPastaW1({});

    // A fingerprint needs the record saved first.
    l->digitais->btAdicionar->click();
    QCOMPARE(m_interacao.textos(), QStringList{"Favor gravar antes de continuar!"});
    // cancelar leaves edit mode so the window can move to another record.
    janela.cancelar();

    // Another employee shows: the list follows.
    const int outro = colaborador({});
    // Switching to another employee empties the list, and coming back fills it again.
    QVERIFY(janela.abreNaChave(outro));
    QCOMPARE(l->digitais->lvDigitais->count(), 0);
    QVERIFY(janela.abreNaChave(id));
    QCOMPARE(legendas(*l->digitais), QStringList{"Dedo 1"});
}

QTEST_MAIN(TestDigitais)
#include "test_digitais.moc"
