// Punch import into Horatrix RH: an AFD of N punches (default 100,000) of 500
// employees, imported through the notes window (offscreen), into a company
// database whose `pontos` has its index on (nsr, rep).  Prints the punches per
// second and the elapsed time at 10,000 and at N punches, for the first import
// (every punch written) and for the second (every punch noted as existing, so
// the notes window fills with two notes per punch).
#include "data/dmdados.h"
#include "data/interacao.h"
#include "device/common/afd.h"
#include "horatrixteste.h"
#include "integration/rh/horatrixconexao.h"
#include "integration/rh/janelas/tfnotasimportacao.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

using namespace kelvo;
using namespace kelvo::teste;

namespace {

// Ten-digit base 2000000000 + i·97, then a check digit from the weighted sum mod 11 (remainder
// below 2 gives 0, else 11 − remainder); for i = 0 the sum is 2·3 = 6, so the digit is 5 and the
// PIS is 20000000005.
QString pisDe(int i)
{
    const QString base = QStringLiteral("%1").arg(2000000000LL + i * 97LL, 10, 10, QLatin1Char('0'));
    static const int pesos[] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int soma = 0;
    for (int k = 0; k < 10; ++k)
        soma += base.at(k).digitValue() * pesos[k];
    const int r = soma % 11;
    return base + QString::number(r < 2 ? 0 : 11 - r);
}

// A value of -1 means the mark was never reached.
struct Marcas
{
    qint64 em10k = -1;
    qint64 total = -1;
};

// Hands the import to the notes window, shows it, starts the clock and clicks its import button,
// then runs a local event loop until the import reports completion; the notes count is the row
// count of the window's model afterwards.
Marcas importa(std::unique_ptr<ImportacaoAFD> imp, int pontos, int *notas)
{
    TfNotasImportacao janela(std::move(imp));
    janela.show();
    Marcas m;
    QElapsedTimer relogio;
    QEventLoop laco;
    // Records the time only once, the first time the punch number reaches min(10000, pontos); with
    // 5,000 punches the mark falls at the last punch, so it equals the total.
    QObject::connect(&janela.importacao(), &ImportacaoAFD::progresso, &laco, [&](int linha) {
        // line 1 is the header: punch k is line k + 1
        if (m.em10k < 0 && linha - 1 >= qMin(10000, pontos))
            m.em10k = relogio.elapsed();
    });
    QObject::connect(&janela.importacao(), &ImportacaoAFD::importacaoConcluida, &laco, [&] {
        m.total = relogio.elapsed();
        laco.quit();
    });
    // Started just before the click, so the window's creation and showing are not counted.
    relogio.start();
    janela.btImportar()->click();
    laco.exec();
    *notas = janela.modelo()->rowCount();
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int pontos = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    const int pessoas = 500;
    if (!servidor().valido) {
        out << "KELVO_TEST_DB não definido" << Qt::endl;
        return 1;
    }
    PastaTeste pasta;
    InteracaoGravada gravada;
    gravada.respostaPadrao = true;
    InteracaoNoEscopo escopo(&gravada);
    BancoTeste banco;
    std::unique_ptr<TdmDados> dm;
    QString erro;
    HoratrixTeste hr;
    if (!criaBancoDoPrograma(banco, &dm, &erro) || !hr.criaVazio(&erro)) {
        out << erro << Qt::endl;
        return 1;
    }
    QSqlQuery q(hr.principal());
    // Company 1 carries the same document that the AFD header is written with below, so the file's
    // employer matches the company.
    q.exec("insert into controleempresa (codigoempresa, documento, cei) values (1, '11222333000181', '')");
    QStringList linhas;
    // Each employee's PIS is pisDe(i), the same one the punch records carry for person i.
    for (int i = 0; i < pessoas; ++i)
        linhas << QStringLiteral("('Pessoa %1', '%2', '%3', '', '', 0, null, '2020-01-01')")
                      .arg(i)
                      .arg(10000 + i)
                      .arg(pisDe(i));
    QSqlQuery e(hr.empresa(1));
    if (!e.exec("insert into arquivo (nom_user, des_docto, pis, memoria, cpf, ativo, demissao, dta_cadastro) "
                "values " +
                linhas.join(','))) {
        out << e.lastError().text() << Qt::endl;
        return 1;
    }

    // The AFD: four punches a day for each person, day after day.
    EmpregadorAFD emp;
    emp.tipo = "1";
    emp.cpfcnpj = "11222333000181";
    emp.cei = "000000000000";
    emp.nome = "Empresa do teste de carga";
    const QString arquivo = pasta.arquivo("afd.txt");
    QFile f(arquivo);
    f.open(QIODevice::WriteOnly);
    ContadoresAFD c;
    // The trailer's count of type-3 records equals the punches written.
    c.tipo3 = pontos;
    f.write(cabecalhoAFD(emp, "00004000000000101", "", "", QDateTime::currentDateTime()).toLatin1() + "\r\n");
    const QDateTime inicio(QDate(2026, 1, 5), QTime(8, 0));
    for (int k = 0; k < pontos; ++k) {
        const int pessoa = k % pessoas;
        const int marca = k / pessoas;
        // Punch k belongs to person k % 500 and is that person's punch k / 500; four punches a day
        // at 8:00, 11:00, 14:00 and 17:00, shifted by person % 50 minutes. For k = 1501: person 1,
        // punch 3, day 0, 17:01.
        const QDateTime t = inicio.addDays(marca / 4).addSecs((marca % 4) * 3 * 3600 + pessoa % 50 * 60);
        f.write((QStringLiteral("%1").arg(k + 1, 9, 10, QLatin1Char('0')) + "3" + t.toString("ddMMyyyyHHmm") +
                 "0" + pisDe(pessoa) + "\r\n")
                    .toLatin1());
    }
    f.write(trailerAFD(c).toLatin1() + "\r\n");
    f.close();

    // Both passes import the same file, so the second meets every punch already written by the
    // first.
    for (int passada = 1; passada <= 2; ++passada) {
        QElapsedTimer analise;
        analise.start();
        // Analysis is timed apart from the import.
        auto imp = AnalisaAFDIntegracao(arquivo);
        const qint64 msAnalise = analise.elapsed();
        if (!imp || !imp->importavel()) {
            out << "o arquivo não é importável" << Qt::endl;
            return 1;
        }
        int notas = 0;
        const Marcas m = importa(std::move(imp), pontos, &notas);
        out << (passada == 1 ? "1ª importação (todos gravados)" : "2ª importação (todos já existentes)")
            << ": " << pontos << " marcações, " << pessoas << " colaboradores" << Qt::endl;
        out << "  análise: " << msAnalise << " ms" << Qt::endl;
        out << "  tempo em 10.000: " << m.em10k << " ms; em " << pontos << ": " << m.total << " ms"
            << Qt::endl;
        // For 100,000 punches in 20,000 ms: 5,000 punches per second and 2,000 ms per 10,000; a
        // zero total or zero punches prints 0 rather than dividing.
        out << "  marcações/s: " << (m.total > 0 ? qint64(pontos) * 1000 / m.total : 0)
            << "; média por 10.000: " << (pontos > 0 ? m.total * 10000 / pontos : 0) << " ms" << Qt::endl;
        out << "  notas na janela: " << notas << Qt::endl;
    }
    // Counted once, after both passes, so it shows what the second pass added on top of the first.
    QSqlQuery t(hr.empresa(1));
    t.exec("select count(*) from pontos");
    t.next();
    out << "pontos gravados: " << t.value(0).toLongLong() << Qt::endl;
    // The program's data module is released before the Horatrix connections are closed.
    dm.reset();
    ConexoesHoratrix::fechaTudo();
    return 0;
}
