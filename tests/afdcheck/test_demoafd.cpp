// The demonstration REPs as a new user meets them: the state the demo
// generator writes, loaded by both simulators, assembled into an AFD by the
// program's own assembly, passes the checker with no finding.  The simulators
// used to drop the records' trailing blanks (type 2 of 242 bytes, type 5 of 46
// to 55), which this catches.
#include "afdcheck/verificaafd.h"
#include "data/cp1252.h"
#include "device/common/afd.h"
#include "gen2/simulador2.h"
#include "simulador1.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;

namespace {
// Feeds the whole AFD to the checker in one call, then calls termina and stores the summary in
// resumo. The findings' texts are joined one per line, so an empty result means no finding.
QString listaAchados(const QByteArray &afd, ResumoAFD *resumo)
{
    QStringList l;
    VerificadorAFD v([&l](const AchadoAFD &a) { l << textoAchado(a); });
    v.alimenta(afd);
    v.termina();
    *resumo = v.resumo();
    return l.join(QLatin1Char('\n'));
}

// Keeps the text before the first ';', or the whole string when there is none.
QString antesDoPontoEVirgula(const QString &t)
{
    return t.section(QLatin1Char(';'), 0, 0);
}
} // namespace

class TestDemoAFD : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void demoPassaNoVerificador_data();
    void demoPassaNoVerificador();

private:
    QTemporaryDir m_dir;
};

// Runs the demo generator with python3 into the temporary directory for a fixed date. Both REP
// state files read below come from this run, and a nonzero exit shows its standard error.
void TestDemoAFD::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(KELVO_SOURCE_DIR "/tools/demo/gera-estado-demo.py"),
                                        m_dir.path(), QStringLiteral("2026-11-02")});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
}

void TestDemoAFD::demoPassaNoVerificador_data()
{
    QTest::addColumn<int>("geracao");
    QTest::newRow("REP (primeira geração)") << 1;
    QTest::newRow("REP2 (nova geração)") << 2;
}

void TestDemoAFD::demoPassaNoVerificador()
{
    QFETCH(int, geracao);
    QByteArray memoria;
    EmpregadorAFD empregador;
    QString serie;
    QString erro;
    // The two generations load different files through different calls and give the employer type
    // differently: a fixed "1" for the first, the stored number for the second.
    if (geracao == 1) {
        sim::SimuladorRep1 s;
        QVERIFY2(s.carregaEstado(m_dir.filePath(QStringLiteral("demo-rep.txt")), &erro), qPrintable(erro));
        memoria = s.estado().memoria;
        empregador = {QStringLiteral("1"), s.estado().cpfCnpj, s.estado().cei,
                      antesDoPontoEVirgula(s.estado().nomeEmpregador)};
        serie = s.estado().serial;
    } else {
        sim::SimuladorRep2 s;
        QVERIFY2(s.carregaArquivo(m_dir.filePath(QStringLiteral("demo-rep2.txt")), &erro), qPrintable(erro));
        memoria = s.estado().memoria;
        empregador = {QString::number(s.estado().tipoEmpregador), s.estado().cpfCnpj, s.estado().cei,
                      s.estado().nomeEmpregador};
        serie = s.estado().serial;
    }
    // These lower bounds require a real memory to be loaded and assembled, so a nearly empty AFD
    // cannot pass the no-finding check below.
    QVERIFY(memoria.size() > 50 * 512);
    const ConteudoAFD afd = montaAFD(deCp1252(memoria), empregador, serie, FiltroPeriodo{});
    QVERIFY(afd.contadores.tipo3 > 1000);
    ResumoAFD resumo;
    // The assembled text is turned back into Windows-1252 bytes, the form the checker reads.
    const QString achados = listaAchados(paraCp1252(afd.texto), &resumo);
    QVERIFY2(achados.isEmpty(), qPrintable(achados.left(2000)));
    QCOMPARE(resumo.leiaute, LeiauteAFD::Portaria1510);
    QCOMPARE(resumo.porTipo[2], 1);
    QCOMPARE(resumo.porTipo[5], 36);
    QCOMPARE(resumo.nomeEmpregador, QStringLiteral("Padaria Pão Dourado Ltda"));
}

QTEST_GUILESS_MAIN(TestDemoAFD)
#include "test_demoafd.moc"
