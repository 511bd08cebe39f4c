// The AFD re-issue on the real database: every kept copy is listed, also one
// whose REP was deleted since; the header's record dates and the size tell a
// period file from a full one; the bytes come back exactly, 0x80-0x9F
// included, whether the column gives bytes (MySQL) or text (a text column in
// Windows-1252, as SQL Server's); Esc closes the window; the save dialog
// opens in the AFD folder with the copy's usual name.

#include "testsupport.h"

#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/sistema.h"
#include "janelas/comum/campodata.h"
#include "operations/coletaafd.h"
#include "operations/reemissaoafd.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace kelvo;
using namespace kelvo::teste;

namespace {

const QString kSerie = QStringLiteral("00004000010000123");

// A kept file: a header with the record dates, one record holding every byte
// 0x80-0x9F and the accented letters, the trailer.
QByteArray arquivoAFD(const QString &primeiro, const QString &ultimo)
{
    QByteArray b = QByteArray("0000000001") + "1" + QByteArray(14, '1') + QByteArray(12, '2') +
                   QByteArray("EMPRESA ").leftJustified(150, ' ') + kSerie.toLatin1() + primeiro.toLatin1() +
                   ultimo.toLatin1() + "010320241200\r\n";
    b += "0000000022" + primeiro.toLatin1() + "0800 ";
    for (int c = 0x80; c <= 0x9F; ++c)
        b.append(char(c));
    b += "\xC7\xE3\xE9\xF5\r\n";
    b += "999999999000000001000000000000000000000000000009\r\n";
    return b;
}

} // namespace

class TesteReemissaoAFD : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void copiaDeRepExcluidoListadaEReemitida();
    void periodoETamanhoDistinguemCopias();
    void bytesAltosDeColunaDeTexto();
    void janelaEscNomePropostoEColunas();
    void datasDigitadasNoFiltro();

private:
    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TdmDados> m_dm;
    InteracaoGravada m_gravada;
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
};

void TesteReemissaoAFD::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    m_pasta = std::make_unique<PastaTeste>();
    m_banco = std::make_unique<BancoTeste>();
    QString erro;
    QVERIFY2(criaBancoDoPrograma(*m_banco, &m_dm, &erro), qPrintable(erro));
}

void TesteReemissaoAFD::init()
{
    m_gravada = InteracaoGravada();
    m_escopo = std::make_unique<InteracaoNoEscopo>(&m_gravada);
    QSqlDatabase db = m_banco->conexao(false);
    for (const char *t : {"tbbackupafd", "tbcoletor", "tblogsistema"})
        executa(db, QStringLiteral("delete from %1").arg(QLatin1String(t)));
}

void TesteReemissaoAFD::cleanupTestCase()
{
    m_escopo.reset();
    m_dm.reset();
    m_banco.reset();
    m_pasta.reset();
}

void TesteReemissaoAFD::copiaDeRepExcluidoListadaEReemitida()
{
    QSqlDatabase db = m_banco->conexao(false);
    executa(db, "insert into tbcoletor (descricao, codigocoletor, modelocoletor, tipocomunicacao) "
                "values ('Portaria', '" +
                    kSerie + "', 'REP', 'T'), ('Fábrica', '00004000010000999', 'REP', 'T')");
    const QDateTime agora = QDateTime::currentDateTime();
    const QByteArray bytes = arquivoAFD("01032024", "01032024");
    const int excluido = m_dm->insereBackupAFD(agora.addSecs(-60), 0, bytes, kSerie);
    const int vivo = m_dm->insereBackupAFD(agora, 0, "abc\r\n", "00004000010000999");
    QVERIFY(excluido && vivo);
    executa(db, "delete from tbcoletor where codigocoletor = '" + kSerie + "'");

    QList<CopiaAFD> copias;
    QVERIFY(ReemissaoAFD::lista(agora.date(), agora.date(), &copias));
    QCOMPARE(copias.size(), 2);
    QCOMPARE(copias.at(0).IdBackupAFD, excluido);
    QVERIFY(copias.at(0).repExcluido);
    QCOMPARE(copias.at(0).descricao, QStringLiteral("REP excluído"));
    QCOMPARE(copias.at(0).idrep, kSerie);
    QVERIFY(!copias.at(1).repExcluido);
    QCOMPARE(copias.at(1).descricao, QStringLiteral("Fábrica"));

    // The window lists it and writes it back byte for byte.
    TFmReemissaoAFD w;
    QCOMPARE(w.grid->rowCount(), 2);
    QCOMPARE(w.grid->item(0, 2)->text(), QStringLiteral("REP excluído"));
    QCOMPARE(w.grid->item(0, 1)->text(), kSerie);
    w.grid->selectRow(0);
    const QString nome = m_pasta->arquivo("excluido.txt");
    w.reemitir(nome);
    QCOMPARE(m_gravada.ultima(), QStringLiteral("AFD salvo com sucesso!"));
    QCOMPARE(lido(nome), bytes);
    QCOMPARE(valor(db, "select mensagem from tblogsistema").toString(),
             QStringLiteral("AFD %1 exportado").arg(excluido));
}

void TesteReemissaoAFD::periodoETamanhoDistinguemCopias()
{
    const QDateTime agora = QDateTime::currentDateTime();
    const QByteArray completo = arquivoAFD("15012024", "01032024") + arquivoAFD("01032024", "01032024");
    const QByteArray periodo = arquivoAFD("01032024", "01032024");
    QVERIFY(m_dm->insereBackupAFD(agora.addSecs(-5), 0, completo, kSerie));
    QVERIFY(m_dm->insereBackupAFD(agora, 0, periodo, kSerie));
    QVERIFY(m_dm->insereBackupAFD(agora, 0, "curto\r\n", kSerie)); // no header: no dates, still listed
    QList<CopiaAFD> copias;
    QVERIFY(ReemissaoAFD::lista(agora.date(), agora.date(), &copias));
    QCOMPARE(copias.size(), 3);
    QCOMPARE(copias.at(0).primeiroRegistro, QDate(2024, 1, 15));
    QCOMPARE(copias.at(0).ultimoRegistro, QDate(2024, 3, 1));
    QCOMPARE(copias.at(0).tamanho, qint64(completo.size()));
    QCOMPARE(copias.at(1).primeiroRegistro, QDate(2024, 3, 1));
    QCOMPARE(copias.at(1).tamanho, qint64(periodo.size()));
    QVERIFY(!copias.at(2).primeiroRegistro.isValid());
    QCOMPARE(copias.at(2).tamanho, qint64(7));

    TFmReemissaoAFD w;
    QCOMPARE(w.grid->horizontalHeaderItem(3)->text(), QStringLiteral("Registros de"));
    QCOMPARE(w.grid->item(0, 3)->text(), QStringLiteral("15/01/2024 a 01/03/2024"));
    QCOMPARE(w.grid->item(1, 3)->text(), QStringLiteral("01/03/2024 a 01/03/2024"));
    QCOMPARE(w.grid->item(0, 4)->text(),
             QStringLiteral("%1 bytes")
                 .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(completo.size())));
}

void TesteReemissaoAFD::bytesAltosDeColunaDeTexto()
{
    // A text column in Windows-1252 (MariaDB's latin1 is that code page)
    // hands the file back as text, as SQL Server's "text" column does; the
    // bytes must come back unchanged, 0x80-0x9F and the five undefined
    // positions included.
    QSqlDatabase db = m_banco->conexao(false);
    executa(db, "alter table tbbackupafd modify Arquivo longtext character set latin1 not null");
    const QByteArray bytes = arquivoAFD("01032024", "01032024");
    const int id = m_dm->insereBackupAFD(QDateTime::currentDateTime(), 0, bytes, kSerie);
    QVERIFY(id);
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("select Arquivo from tbbackupafd")) && q.next());
    QCOMPARE(q.value(0).typeId(), int(QMetaType::QString)); // the path this case is about
    QVERIFY(q.value(0).toString().contains(QChar(0x20AC)));

    const QString nome = m_pasta->arquivo("texto.txt");
    QString e;
    const bool ok = ReemissaoAFD::grava(id, nome, &e);
    executa(db, "alter table tbbackupafd modify Arquivo longblob not null");
    QVERIFY2(ok, qPrintable(e));
    QCOMPARE(lido(nome), bytes);
    QList<CopiaAFD> copias;
    QVERIFY(ReemissaoAFD::lista(QDate::currentDate(), QDate::currentDate(), &copias));
    QCOMPARE(copias.value(0).primeiroRegistro, QDate(2024, 3, 1));
}

void TesteReemissaoAFD::janelaEscNomePropostoEColunas()
{
    const QString pasta = m_pasta->arquivo("afds");
    ArquivoConfig().escreveTexto(QStringLiteral("CONFIG"), QStringLiteral("AFDFOLDER"), pasta);
    const QDateTime quando(QDate::currentDate(), QTime(9, 30));
    QVERIFY(m_dm->insereBackupAFD(quando, 0, arquivoAFD("01032024", "01032024"), kSerie));

    auto *w = new TFmReemissaoAFD;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TFmReemissaoAFD> vivo(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->grid->rowCount(), 1);
    QCOMPARE(w->grid->columnWidth(0), 150);
    QCOMPARE(w->grid->columnWidth(2), 300);
    QCOMPARE(TFmReemissaoAFD::nomeProposto(w->copias().at(0)),
             pasta + "/AFD" + kSerie + "_" + quando.toString("yyMMdd") + ".txt");

    // The save dialog: in the AFD folder, the name proposed; cancelled here.
    QString diretorio, arquivo;
    connect(w, &TFmReemissaoAFD::dialogoAberto, this, [&](QFileDialog *d) {
        QTimer::singleShot(0, d, [&, d] {
            diretorio = d->directory().absolutePath();
            if (auto *nome = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                arquivo = nome->text();
            d->reject();
        });
    });
    w->reemitir();
    QCOMPARE(diretorio, QDir(pasta).absolutePath());
    QCOMPARE(arquivo, "AFD" + kSerie + "_" + quando.toString("yyMMdd") + ".txt");
    QVERIFY(m_gravada.mensagens.isEmpty()); // cancelled: nothing said, nothing written

    // Esc closes the window.
    w->activateWindow();
    QTest::keyClick(w->grid, Qt::Key_Escape);
    QTRY_VERIFY(vivo.isNull());
}

// The period typed as an operator types it: an impossible date is refused on
// "Filtrar" and the list stays as it was; whole dates typed after a click list
// that period; Esc still closes the window over a wrong date.
void TesteReemissaoAFD::datasDigitadasNoFiltro()
{
    QVERIFY(m_dm->insereBackupAFD(QDateTime(QDate(2024, 3, 1), QTime(9, 30)), 0,
                                  arquivoAFD("01032024", "01032024"), kSerie));
    auto *w = new TFmReemissaoAFD;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TFmReemissaoAFD> vivo(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(w->grid->rowCount(), 0); // today's copies: none
    auto clica = [](CampoData *campo) {
        QLineEdit *t = campo->edTexto;
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() - 8, t->height() / 2));
    };
    QPushButton *filtrar = w->btFiltrar;

    clica(w->edInicio);
    QTest::keyClicks(w->edInicio->edTexto, "01032024");
    QTest::keyClick(w->edInicio->edTexto, Qt::Key_Tab);
    QVERIFY(w->edFim->edTexto->hasFocus());
    QTest::keyClicks(w->edFim->edTexto, "30022024");
    QTest::mouseClick(filtrar, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(
        m_gravada.textos(),
        QStringList{QStringLiteral("Data final inválida: 30/02/2024. Em fevereiro de 2024 o dia vai de 01 a "
                                   "29. Informe uma data existente no formato dd/mm/aaaa.")});
    QCOMPARE(w->grid->rowCount(), 0);
    QVERIFY(w->edFim->edTexto->hasFocus());
    // The refused text is selected: the fix is typed over it.
    QTest::keyClicks(w->edFim->edTexto, "01032024");
    QTest::mouseClick(filtrar, Qt::LeftButton);
    QCOMPARE(w->grid->rowCount(), 1);
    QCOMPARE(m_gravada.textos().size(), 1);

    clica(w->edInicio);
    QTest::keyClicks(w->edInicio->edTexto, "31022024");
    QTest::keyClick(w->edInicio->edTexto, Qt::Key_Escape);
    QTRY_VERIFY(vivo.isNull());
    QCOMPARE(m_gravada.textos().size(), 1);
}

QTEST_MAIN(TesteReemissaoAFD)
#include "test_reemissaoafd.moc"
