// "Coletar AFD" as the main window runs it (the dialog, then the exchange
// window over the collection), on both generations, with Esc and a window
// close sent while the device conversation runs: during the status, in the
// pause between the status and the collection (the engine idle, the flow
// not), and in the middle of the pages.  The rule: the window refuses every
// close while the collection runs and closes itself at its end; the collection
// ends as an undisturbed one does, every page and line exact.

#include "ambientecoleta.h"
#include "temposteste.h"
#include "testsupport.h"

#include "data/cp1252.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/sistema.h"
#include "device/common/paginas.h"
#include "device/gen1/motorv1.h"
#include "device/gen2/motorrep2.h"
#include "gen2/simulador2.h"
#include "operations/coletaafd.h"
#include "operations/tfcoletaafd.h"
#include "simulador1.h"
#include "tentafechar.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace kelvo;
using namespace kelvo::teste;
using kelvo::sim::SimuladorRep1;
using kelvo::sim::SimuladorRep2;

namespace {

const QString kSerie = QStringLiteral("00004000100054321");
const QString kPis = QStringLiteral("012345678900"); // a valid check digit: the file passes the layout check
constexpr int kMarcacoes = 600; // 42 full pages (two groups of 20 stored while reading) and a cache

} // namespace

class TesteColetaEsc : public QObject, protected AmbienteColeta
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void fecharRecusadoDuranteColeta_data();
    void fecharRecusadoDuranteColeta();

private:
    std::unique_ptr<SimuladorRep1> m_sim1;
    std::unique_ptr<SimuladorRep2> m_sim2;
};

void TesteColetaEsc::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    QString erro;
    QVERIFY2(abreBanco(&erro), qPrintable(erro));
}

void TesteColetaEsc::init()
{
    gravaMensagens();
    limpaColeta(QStringLiteral("11222333000181"));
}

void TesteColetaEsc::cleanup()
{
    m_sim1.reset();
    m_sim2.reset();
    m_escopo.reset();
}

void TesteColetaEsc::cleanupTestCase()
{
    fechaBanco();
}

void TesteColetaEsc::fecharRecusadoDuranteColeta_data()
{
    QTest::addColumn<QString>("modelo");
    QTest::newRow("primeira geração (TCP/IP)") << "REP";
    QTest::newRow("REP2 (serial)") << "REP2";
}

void TesteColetaEsc::fecharRecusadoDuranteColeta()
{
    QFETCH(QString, modelo);
    const bool primeira = modelo == QLatin1String("REP");
    QSqlDatabase db = m_banco->conexao(false);
    const QDateTime inicio(QDate(2026, 3, 2), QTime(6, 0));
    QByteArray memoria;
    if (primeira) {
        m_sim1 = std::make_unique<SimuladorRep1>();
        QVERIFY(m_sim1->escutaTCP());
        auto &e = m_sim1->estado();
        e.serial = kSerie;
        e.tipoEmpregador = '1';
        e.nomeEmpregador = QStringLiteral("EMPRESA TESTE").leftJustified(150);
        e.cpfCnpj = QStringLiteral("11222333000181");
        e.cei = QStringLiteral("000000000000");
        e.geraMarcacoes(kMarcacoes, inicio, kPis);
        memoria = e.memoria;
        executa(db,
                QStringLiteral("insert into tbcoletor (descricao, codigocoletor, idempresa, modelocoletor, "
                               "tipocomunicacao, ip, portaip, portaserial) select 'REP DO GALPAO', '%1', "
                               "max(idempresa), 'REP', 'T', '127.0.0.1', %2, 7 from tbempresa")
                    .arg(kSerie)
                    .arg(m_sim1->portaTCP()));
    } else {
        m_sim2 = std::make_unique<SimuladorRep2>();
        QVERIFY(m_sim2->abre());
        QVERIFY(ArquivoConfig().escreveTexto("PORTAS", "COM7", m_sim2->caminho()));
        m_sim2->aplicaOpcao("serial", kSerie);
        m_sim2->aplicaOpcao("empregador-tipo", "1");
        m_sim2->aplicaOpcao("empregador-nome", "EMPRESA TESTE");
        m_sim2->aplicaOpcao("empregador-cpfcnpj", "11222333000181");
        m_sim2->aplicaOpcao("empregador-cei", "000000000000");
        for (int i = 0; i < kMarcacoes; ++i)
            m_sim2->registraPonto(inicio.addSecs(60 * i), kPis);
        memoria = m_sim2->estado().memoria;
        executa(db,
                QStringLiteral("insert into tbcoletor (descricao, codigocoletor, idempresa, modelocoletor, "
                               "tipocomunicacao, portaserial) select 'REP DA PORTARIA', '%1', "
                               "max(idempresa), 'REP2', 'S', 7 from tbempresa")
                    .arg(kSerie));
    }
    const int rep = valor(db, "select max(idcoletor) from tbcoletor").toInt();
    QCOMPARE(memoria.size() / TamanhoPagina, 42);

    // The three attempts, each at a point the conversation itself reaches.
    QList<Tentativa> tentativas;
    auto fabrica = [&](const QString &m, QObject *parent) -> MotorREP * {
        MotorREP *motor = nullptr;
        if (m.toUpper() == QLatin1String("REP"))
            motor = new MotorV1(temposRapidosV1(), parent);
        else if (m.toUpper() == QLatin1String("REP2"))
            motor = new MotorREP2(temposRapidosRep2(), parent);
        if (!motor)
            return nullptr;
        // The status has started: the window opens over it.
        QTimer::singleShot(0, motor, [&tentativas, motor] { tentativas << tentaFechar("status", motor); });
        // The status is over and the collection not started yet.
        QObject::connect(motor, &MotorREP::terminou, motor, [&tentativas, motor] {
            if (tentativas.size() == 1)
                tentativas << tentaFechar("entre status e coleta", motor);
        });
        // Half the pages read, the first group stored.
        QObject::connect(motor, &MotorREP::progressoAlterado, motor, [&tentativas, motor](int lidas, int) {
            if (lidas == 21 && tentativas.size() == 2)
                QTimer::singleShot(0, motor,
                                   [&tentativas, motor] { tentativas << tentaFechar("nas páginas", motor); });
        });
        return motor;
    };
    // The dialog proposes the default name; "Coletar" accepts it.
    QString arquivo;
    QTimer::singleShot(0, this, [&arquivo] {
        auto *d = qobject_cast<TfColetaAFD *>(QApplication::activeModalWidget());
        QVERIFY(d);
        arquivo = d->arquivo();
        d->btColetar->click();
    });
    const ResultadoColetaAFD r = coletarAFD(nullptr, rep, fabrica);

    // Every attempt was refused while the collection ran (a window that
    // closed would have ended the action before the later attempts).
    confereTresTentativas(tentativas);
    if (QTest::currentTestFailed())
        return;
    // It closed itself before the closing message.
    QVERIFY(!janelaComunicacaoAberta());

    // The collection ended as an undisturbed one.
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QCOMPARE(r.retorno, QStringLiteral("0;AFD gerado com sucesso"));
    QCOMPARE(m_gravada.textos(), QStringList{QStringLiteral("Coleta realizada com sucesso!")});
    QCOMPARE(r.arquivo, arquivo);
    QCOMPARE(arquivo, nomeArquivoAFDPadrao(kSerie));
    QStringList registros = deCp1252(memoria).split(QStringLiteral("\r\n"));
    QCOMPARE(registros.takeLast(), QString());
    QCOMPARE(registros.size(), kMarcacoes);
    const QByteArray afd = lido(arquivo);
    const QStringList linhas = QString::fromLatin1(afd).split(QStringLiteral("\r\n"));
    QCOMPARE(linhas.size(), kMarcacoes + 3); // header, the records, trailer, and the empty end
    QCOMPARE(linhas.mid(1, kMarcacoes), registros);
    QCOMPARE(linhas.first().mid(187, 17), kSerie);
    QCOMPARE(linhas.first().mid(10, 15), QStringLiteral("111222333000181"));
    QCOMPARE(coluna("select conteudo from tbafd order by nsr"), registros);
    QStringList paginas;
    for (int p = 0; p < 42; ++p)
        paginas << deCp1252(memoria.mid(p * TamanhoPagina, TamanhoPagina));
    QCOMPARE(coluna("select conteudo from tbmemoriarep order by mrp"), paginas);
    QCOMPARE(coluna("select concat(sucesso, ' ', datahorafim is not null) from tblogcoleta"),
             QStringList{QStringLiteral("S 1")});
    QCOMPARE(valor(db, "select Arquivo from tbbackupafd").toByteArray(), afd);
    QCOMPARE(valor(db, "select count(*) from tbbackupafd").toInt(), 1);
}

QTEST_MAIN(TesteColetaEsc)
#include "test_coletaesc.moc"
