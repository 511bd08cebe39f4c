// The employee's fingerprint group on the real database, with templates
// captured on libfprint's virtual scanner.

#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "registers/leitores/digitais.h"
#include "registers/leitores/tfmcadastradig.h"
#include "testsupport.h"

#include <QListWidget>
#include <QLocalSocket>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;

namespace {

void comando(const QString &socket, const QByteArray &texto)
{
    QLocalSocket s;
    s.connectToServer(socket);
    QVERIFY2(s.waitForConnected(5000), qPrintable(s.errorString()));
    s.write(texto);
    QVERIFY(s.waitForBytesWritten(5000));
    s.disconnectFromServer();
}

} // namespace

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
    QVERIFY2(teste::criaBancoDoPrograma(*m_banco, &m_dm, &erro), qPrintable(erro));
    m_interacao.limpa();
    m_interacao.respostas.clear();
    m_escopo = new InteracaoNoEscopo(&m_interacao);
    m_tmp = new QTemporaryDir;
    qputenv("FP_VIRTUAL_DEVICE", m_tmp->filePath("leitor").toLocal8Bit());
}

void TestDigitais::cleanup()
{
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
    teste::executa(db, "insert into tbcolaborador (matricula, nome, pis, demitido) values "
                       "('1', 'ANA', '012345678901', 'N')");
    const int id = teste::valor(db, "select max(idcolaborador) from tbcolaborador").toInt();
    for (int d : dedos)
        teste::executa(
            db, QStringLiteral("insert into tbdigital (idcolaborador, dedo, digital) values (%1, %2, 'AB')")
                    .arg(id)
                    .arg(d));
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
    for (int i = 0; i < g.lvDigitais->count(); ++i)
        r << g.lvDigitais->item(i)->data(Qt::UserRole).toInt();
    return r;
}

void TestDigitais::dedoLivre_data()
{
    QTest::addColumn<QList<int>>("dedos");
    QTest::addColumn<int>("livre");
    QTest::newRow("nenhum") << QList<int>{} << 1;
    QTest::newRow("1 2 4") << QList<int>{1, 2, 4} << 3;
    QTest::newRow("2 3") << QList<int>{2, 3} << 1;
    QTest::newRow("1 a 9") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << 10;
    QTest::newRow("todos") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 0;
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
    QCOMPARE(legendas(grupo), QStringList({"Dedo 1", "Dedo 2", "Dedo 3"}));

    grupo.btAdicionar->click();
    TfmCadastraDig *janela = grupo.janelaCaptura();
    QVERIFY(janela->isVisible());
    QSignalSpy pronto(&janela->leitor(), &plataforma::LeitorDigital::aguardandoDedo);
    QSignalSpy andamento(&janela->leitor(), &plataforma::LeitorDigital::andamento);
    janela->btCapturar->click();
    QVERIFY(pronto.wait(10000));
    const QString socket = m_tmp->filePath("leitor");
    const int leituras = andamento.first().at(1).toInt();
    for (int i = 1; i <= leituras; ++i) {
        comando(socket, "SCAN polegar");
        QTRY_COMPARE_WITH_TIMEOUT(andamento.last().at(0).toInt(), i, 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(janela->windowTitle(), QStringLiteral("Verificando..."), 10000);
    comando(socket, "SCAN polegar");
    QTRY_VERIFY_WITH_TIMEOUT(janela->btSalvar->isEnabled(), 10000);
    const QByteArray modelo = janela->modelo();
    janela->btSalvar->click();

    QCOMPARE(legendas(grupo), QStringList({"Dedo 1", "Dedo 2", "Dedo 3", "Dedo 4"}));
    QCOMPARE(dedosNaLista(grupo), QList<int>({1, 2, 3, 4}));
    const QString guardado =
        teste::valor(
            m_banco->conexao(),
            QStringLiteral("select digital from tbdigital where idcolaborador = %1 and dedo = 3").arg(id))
            .toString();
    QCOMPARE(guardado, QString::fromLatin1(modelo.toHex().toUpper()));
    QVERIFY(m_interacao.mensagens.isEmpty());
}

void TestDigitais::recusas_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QStringList>("mensagens");
    const QString gravar = "Favor gravar antes de continuar!";
    QTest::newRow("adicionar editando") << "editando"
                                        << "btAdicionar" << QStringList{gravar};
    QTest::newRow("remover editando") << "editando"
                                      << "btRemover" << QStringList{gravar};
    QTest::newRow("remover todos editando") << "editando"
                                            << "btRemoverTodos" << QStringList{gravar};
    QTest::newRow("adicionar sem colaborador") << "nenhum"
                                               << "btAdicionar" << QStringList{};
    QTest::newRow("adicionar com dez") << "dez"
                                       << "btAdicionar" << QStringList{"Número máximo de digitais atingido!"};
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
    const int id = colaborador(caso == "dez" ? QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} : QList<int>{1, 2});
    if (caso == "editando")
        QVERIFY(dmDados().tbColaborador->edita());
    if (caso == "nenhum")
        dmDados().tbColaborador->abre({{"pidcolaborador", 0}});
    GrupoDigitais grupo(dmDados().tbColaborador);
    grupo.preenche();
    if (grupo.lvDigitais->count() > 0)
        grupo.lvDigitais->setCurrentRow(0);
    const QStringList antes = legendas(grupo);
    grupo.findChild<QPushButton *>(botao)->click();
    QCOMPARE(m_interacao.textos(), mensagens);
    // The capture window never opened, and nothing changed.
    QVERIFY(!grupo.janelaCaptura()->isVisible());
    QCOMPARE(teste::valor(m_banco->conexao(),
                          QStringLiteral("select count(*) from tbdigital where idcolaborador = %1").arg(id))
                 .toInt(),
             caso == "dez" ? 10 : 2);
    QCOMPARE(legendas(grupo), antes);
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
    comando(m_tmp->filePath("leitor"), "UNPLUG");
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
    grupo.lvDigitais->setCurrentRow(1);
    grupo.btRemover->click();
    QCOMPARE(dedosNaLista(grupo), QList<int>({1, 5}));
    QCOMPARE(legendas(grupo), QStringList({"Dedo 1", "Dedo 2"}));
    QVERIFY(m_interacao.mensagens.isEmpty());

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
    teste::executa(m_banco->conexao(), "drop table tbdigital");
    m_interacao.respostas = {true};
    grupo.btRemoverTodos->click();
    QCOMPARE(m_interacao.mensagens.size(), 2);
    QVERIFY2(m_interacao.ultima().startsWith("Não foi possível excluir todas as digitais. Mensagem: "),
             qPrintable(m_interacao.ultima()));
    QCOMPARE(m_interacao.mensagens.last().icone, Icone::Informacao);
    // The list shows what is left: nothing can be read now.
    QCOMPARE(grupo.lvDigitais->count(), 0);
}

QTEST_MAIN(TestDigitais)
#include "test_digitais.moc"
