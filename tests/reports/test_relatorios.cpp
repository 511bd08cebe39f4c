// The five reports on the program's own database, written to PDF by
// kelvo-rep and read back with pdftotext: rows, groups, totals and page
// numbers; the filters, bound as values (names with quotes are data, never
// SQL); the collections of a single day; the punch listing against the
// database routine fclistapontos it replaces, filtered by REP; an empty
// database; 20,000 rows with progress.

#include "testsupport.h"

#include "data/arquivoini.h"
#include "data/dmdados.h"
#include "reports/definicoes.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

using namespace kelvo;
using namespace kelvo::teste;
using namespace kelvo::relatorios;

namespace {

// RepA and RepB are each both the codigocoletor of a collector (Portaria and Fábrica, both of
// company 1) and the idrep of punch rows, so the REP filter can tell the two apart.
const QString RepA = QStringLiteral("00004000010000001");
const QString RepB = QStringLiteral("00004000010000002");
// Each PIS has 12 characters, the width of the PIS field, so it fills positions 23 to 34 of a
// punch record exactly.
const QString PisAna = QStringLiteral("012000000011");
const QString PisJoao = QStringLiteral("012000000022");
const QString PisCarla = QStringLiteral("012000000033");
const QString PisDavi = QStringLiteral("012000000044");
// The phrase has 51 characters. Three copies make 153, and left(150) cuts inside the last word.
// The result fills the company name of company 2, and its first 100 characters fill the workplace.
const QString Longo =
    QStringLiteral("Empresa de Nome Muito Comprido Para Testar Quebras ").repeated(3).left(150);

// One AFD punch record (type 3).
QString punch(int nsr, const QDate &d, const QString &hhmm, const QString &pis)
{
    // Example: punch(1, 2 March 2026, "0800", PisAna) gives "000000001" + "3" + "02032026" +
    // "0800" + "012000000011", 34 characters. That puts the NSR at 1–9, the type at 10, the date
    // at 11–18, the time at 19–22 and the PIS at 23–34, the positions the SQL in this file reads.
    // hhmm must have exactly four digits or the PIS shifts.
    return QStringLiteral("%1").arg(nsr, 9, 10, QLatin1Char('0')) + QLatin1Char('3') +
           d.toString("ddMMyyyy") + hhmm + pis;
}

QString textoPdf(const QString &arquivo)
{
    QProcess t;
    // Writes to stdout ("-") and waits up to a minute. A missing PDF or tool gives empty text,
    // which makes every "present" check fail.
    t.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    t.waitForFinished(60000);
    // Spacing between words depends on the layout reader: compare words.
    return QString::fromUtf8(t.readAllStandardOutput()).simplified();
}

} // namespace

// QtTest runs the slots in declaration order over one database filled by initTestCase.
// pontosPorREPSoDaqueleREP reads the April rows that pontosIguaisAoFclistapontos inserts, so it
// needs that test to run first.
class TesteRelatorios : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cadaRelatorioEmPdf_data();
    void cadaRelatorioEmPdf();
    void semDados_data();
    void semDados();
    void pontosIguaisAoFclistapontos_data();
    void pontosIguaisAoFclistapontos();
    void pontosPorREPSoDaqueleREP();
    void bancoVazio();
    void vinteMilLinhasComProgresso();

private:
    QString ini(const QString &banco);
    int roda(const QString &iniArquivo, const QStringList &args, QString *saida, QString *erros = nullptr);
    void afd(const QString &rep, const QString &conteudo);

    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TdmDados> m_dm;
    QString m_ini;
    // The next NSR for afd(). Every insert in initTestCase and in the April data takes a new
    // value, so NSRs never repeat in this database.
    int m_nsr = 1;
};

// Writes a sistema.INI in a folder named after the database, pointing kelvo-rep at the test server
// and that database. The user and password are not written here; roda passes them on the command
// line.
QString TesteRelatorios::ini(const QString &banco)
{
    const Servidor s = servidor();
    const QString pasta = m_pasta->arquivo(banco);
    QDir().mkpath(pasta);
    const QString arquivo = pasta + QStringLiteral("/sistema.INI");
    ArquivoIni cfg(arquivo);
    cfg.escreveTexto("BDADOS", "HostName", s.host);
    cfg.escreveTexto("BDADOS", "Database", banco);
    cfg.escreveInteiro("BDADOS", "PORTA", s.porta);
    cfg.escreveInteiro("BANCO", "qualbanco", 0);
    return arquivo;
}

// Runs kelvo-rep's "report" command with the INI and credentials, followed by the report name and
// its options. Returns -1 if the process has not ended within five minutes, otherwise its exit
// code. Without erros, stderr is appended to *saida so a message can be found whichever stream
// carried it.
int TesteRelatorios::roda(const QString &iniArquivo, const QStringList &args, QString *saida, QString *erros)
{
    const Servidor s = servidor();
    QProcess p;
    p.start(QStringLiteral(KELVO_BIN_DIR) + "/kelvo-rep",
            QStringList{"--ini", iniArquivo, "--user", s.usuario, "--password", s.senha, "report"} + args);
    if (!p.waitForFinished(300000))
        return -1;
    *saida = QString::fromUtf8(p.readAllStandardOutput());
    const QString e = QString::fromUtf8(p.readAllStandardError());
    if (erros)
        *erros = e;
    else
        *saida += e;
    return p.exitCode();
}

void TesteRelatorios::afd(const QString &rep, const QString &conteudo)
{
    QSqlQuery q(m_dm->ConexaoBD());
    q.prepare("insert into tbafd (nsr, idrep, conteudo, datahoracoleta) values (?, ?, ?, now())");
    // The nsr column takes the record's first nine characters, its zero-padded NSR. All values are
    // bound, and the collection time is the server's now().
    q.addBindValue(conteudo.left(9));
    q.addBindValue(rep);
    q.addBindValue(conteudo);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

void TesteRelatorios::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    m_pasta = std::make_unique<PastaTeste>();
    m_banco = std::make_unique<BancoTeste>();
    QString e;
    QVERIFY2(criaBancoDoPrograma(*m_banco, &m_dm, &e), qPrintable(e));
    m_ini = ini(m_banco->nome());
    QSqlDatabase db = m_dm->ConexaoBD();
    QSqlQuery q(db);
    // Each insert binds its values in order. The quotes in names and the department that reads
    // like an SQL statement are therefore stored as text, and every report test later checks that
    // tbafd still exists.
    auto insere = [&](const QString &sql, const QVariantList &v) {
        QVERIFY(q.prepare(sql));
        for (const QVariant &x : v)
            q.addBindValue(x);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    };
    const QString empresa = "insert into tbempresa (idempresa, razaosocial, tipopessoafj, cpfcnpj, cei, "
                            "localtrabalho) values (?, ?, ?, ?, ?, ?)";
    insere(empresa, {1, "Padaria O'Brien \"Pão\"", "J", "11222333000181", "", "Rua das Flores, 100"});
    insere(empresa, {2, Longo, "F", "12345678909", "123456789012", Longo.left(100)});
    const QString depto = "insert into tbdepto (iddepto, nomedepto, codigoexporta) values (?, ?, ?)";
    insere(depto, {1, "Produção", "P1"});
    insere(depto, {2, "Vendas'; drop table tbafd; --", "V2"});
    const QString colab =
        "insert into tbcolaborador (matricula, codigo, nome, pis, idempresa, iddepto, demitido) "
        "values (?, ?, ?, ?, ?, ?, 'N')";
    // Ana and João are in company 1, department 1; Carla is in company 1, department 2; Davi is in
    // company 2, department 1. This gives the totals 2, 1, 3 and 1 that the employees report
    // expects.
    insere(colab, {"1001", "001", "Ana Souza", PisAna, 1, 1});
    insere(colab, {"1002", "002", "João D'Ávila", PisJoao, 1, 1});
    insere(colab, {"1003", "003", "Carla \"Cacá\" Lima", PisCarla, 1, 2});
    // "Davi " ten times is exactly 50 characters, the last one a space.
    insere(colab, {"1004", "004", QStringLiteral("Davi ").repeated(10).left(50), PisDavi, 2, 1});
    const QString coletor =
        "insert into tbcoletor (idcoletor, descricao, codigocoletor, idempresa, modelocoletor) "
        "values (?, ?, ?, ?, 'REP')";
    insere(coletor, {1, "Portaria", RepA, 1});
    insere(coletor, {2, "Fábrica", RepB, 1});
    const QString log =
        "insert into tblogcoleta (datahorainicio, datahorafim, idcoletor, sucesso) values (?, ?, ?, ?)";
    auto dt = [](const char *t) {
        return QDateTime::fromString(QString::fromLatin1(t), "yyyy-MM-dd HH:mm:ss");
    };
    // The logs bracket 2 March: 10:00 on the 1st, exactly 00:00:00 and 23:59:59 on the 2nd, and
    // 00:00:00 on the 3rd. The 23:59:59 log is Fábrica's, unsuccessful and with a null end, while
    // the others are Portaria's and successful.
    insere(log, {dt("2026-03-01 10:00:00"), dt("2026-03-01 10:01:00"), 1, "S"});
    insere(log, {dt("2026-03-02 00:00:00"), dt("2026-03-02 00:01:00"), 1, "S"});
    insere(log, {dt("2026-03-02 23:59:59"), QVariant(), 2, "N"});
    insere(log, {dt("2026-03-03 00:00:00"), dt("2026-03-03 00:02:00"), 1, "S"});
    const QDate d2(2026, 3, 2), d3(2026, 3, 3);
    // Ana's 08:00 on the 2nd is punched on both REPs. The listing for 2–3 March shows it once, so
    // Ana has 08:00 and 12:00 on the 2nd and 08:00 on the 3rd, and João has 07:30: 4 punches by 2
    // people.
    afd(RepA, punch(m_nsr++, d2, "0800", PisAna));
    afd(RepA, punch(m_nsr++, d2, "1200", PisAna));
    afd(RepB, punch(m_nsr++, d2, "0800", PisAna));
    afd(RepA, punch(m_nsr++, d3, "0800", PisAna));
    afd(RepB, punch(m_nsr++, d2, "0730", PisJoao));
}

void TesteRelatorios::cadaRelatorioEmPdf_data()
{
    // Each row gives the report with its options, texts that must appear in the PDF's text and
    // texts that must not.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("presentes");
    QTest::addColumn<QStringList>("ausentes");
    QTest::newRow("empresas") << QStringList{"companies"}
                              << QStringList{"Relatório de Empresas",
                                             "Nome",
                                             "Tipo",
                                             "CPF/CNPJ",
                                             "CEI",
                                             "Local",
                                             "Padaria O'Brien \"Pão\"",
                                             "11222333000181",
                                             "Empresa de Nome Muito",
                                             "Configurador Horatrix - Kelvo",
                                             "Pagina 1",
                                             "Emissão "}
                              << QStringList{};
    QTest::newRow("departamentos") << QStringList{"departments"}
                                   << QStringList{"Relatório de Departamentos", "Codigo Exportação",
                                                  "Produção", "Vendas'; drop table tbafd; --", "V2"}
                                   << QStringList{};
    // Produção of company 1 has Ana and João (2) and Vendas has Carla (1), so company 1 totals 3.
    // Company 2 has only Davi (1).
    QTest::newRow("colaboradores") << QStringList{"employees"}
                                   << QStringList{"Empresa : Padaria O'Brien \"Pão\"",
                                                  "Departamento : Produção",
                                                  "Matricula",
                                                  "Ana Souza",
                                                  "João D'Ávila",
                                                  "Total Do Departamento  : 2",
                                                  "Total Do Departamento  : 1",
                                                  "Total Da Empresa  : 3",
                                                  "Total Da Empresa  : 1",
                                                  "Carla \"Cacá\" Lima"}
                                   << QStringList{};
    // With company 1 and department 2 only Carla remains; Ana is in department 1 and Davi is in
    // company 2.
    QTest::newRow("colaboradores de um depto")
        << QStringList{"employees", "--company", "1", "--dept", "2"}
        << QStringList{"Carla \"Cacá\" Lima", "Total Da Empresa  : 1"} << QStringList{"Ana Souza", "Davi"};
    // Only the 00:00:00 Portaria log and the 23:59:59 Fábrica log fall on 2 March: one per
    // collector, two for the company. The midnight of the 3rd and the log of the 1st must be left
    // out.
    QTest::newRow("coletas de um só dia")
        << QStringList{"collections", "--from", "02/03/2026", "--to", "02/03/2026"}
        << QStringList{"Relatório de Coletas",
                       "Empresa : Padaria O'Brien",
                       "Coletor : Portaria",
                       "Coletor : Fábrica",
                       "02/03/2026 00:00:00",
                       "02/03/2026 23:59:59",
                       "Nº de coletas do coletor: 1",
                       "Coletas da empresa: 2",
                       "Inicio",
                       "Coletado"}
        << QStringList{"03/03/2026 00:00:00", "01/03/2026"};
    // "collected" over 1–3 March leaves the three successful logs, all Portaria's, so Fábrica and
    // its 23:59:59 log drop out.
    QTest::newRow("coletas coletadas") << QStringList{"collections", "--from",      "01/03/2026", "--to",
                                                      "03/03/2026",  "--situation", "collected"}
                                       << QStringList{"Coletas da empresa: 3", "Nº de coletas do coletor: 3"}
                                       << QStringList{"Fábrica", "23:59:59"};
    // The footer line that the companies report carries must not appear in the punch listing.
    QTest::newRow("pontos") << QStringList{"punches", "--from", "02/03/2026", "--to", "03/03/2026"}
                            << QStringList{"Listagem de pontos",
                                           "Período: 02/03/2026 a 03/03/2026",
                                           "Data",
                                           "PIS",
                                           "Pontos",
                                           "- 08:00 - 12:00",
                                           "- 07:30",
                                           "Total de colaboradores: 2",
                                           "Total de pontos: 4",
                                           "Pagina 1"}
                            << QStringList{"Configurador Horatrix - Kelvo"};
    // The PIS is given without its leading zero and still selects Ana alone: 08:00 and 12:00 on
    // the 2nd plus 08:00 on the 3rd make 3 punches.
    QTest::newRow("pontos de uma pessoa")
        << QStringList{"punches", "--from", "01/03/2026", "--to", "31/03/2026", "--pis", "12000000011"}
        << QStringList{"Total de colaboradores: 1", "Total de pontos: 3"} << QStringList{"João"};
}

void TesteRelatorios::cadaRelatorioEmPdf()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, presentes);
    QFETCH(QStringList, ausentes);
    const QString pdf = m_pasta->arquivo(QStringLiteral("r.pdf"));
    // The PDF path is the same for every row, so a file left by an earlier row is removed before
    // it could be read.
    QFile::remove(pdf);
    QString saida;
    // The report name stays first and "--pdf" with the path follows it. For example, {"employees",
    // "--company", "1"} runs as "employees --pdf r.pdf --company 1".
    QCOMPARE(roda(m_ini, QStringList{args.first(), "--pdf", pdf} + args.mid(1), &saida), 0);
    QVERIFY2(saida.startsWith("PDF: "), qPrintable(saida));
    const QString texto = textoPdf(pdf);
    for (const QString &p : presentes)
        QVERIFY2(texto.contains(p.simplified()), qPrintable(p + "\n---\n" + texto));
    for (const QString &a : ausentes)
        QVERIFY2(!texto.contains(a), qPrintable(a + "\n---\n" + texto));
    // tbafd still exists after every report, which shows the department name written as a drop
    // statement was handled as data.
    QCOMPARE(QSqlQuery(m_dm->ConexaoBD()).exec("select 1 from tbafd"), true);
}

void TesteRelatorios::semDados_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mensagem");
    // Company 99 has no rows, and no log falls in January 2020. The two reports capitalise the
    // message differently.
    QTest::newRow("colaboradores") << QStringList{"employees", "--company", "99"}
                                   << QStringLiteral("Sem Dados Para O Relatório !!");
    QTest::newRow("coletas") << QStringList{"collections", "--from", "01/01/2020", "--to", "02/01/2020"}
                             << QStringLiteral("Sem dados para o relatório !!");
}

void TesteRelatorios::semDados()
{
    QFETCH(QStringList, args);
    QFETCH(QString, mensagem);
    const QString pdf = m_pasta->arquivo(QStringLiteral("vazio.pdf"));
    QString saida;
    // With nothing to print, the program exits 1, prints the message and writes no PDF.
    QCOMPARE(roda(m_ini, QStringList{args.first(), "--pdf", pdf} + args.mid(1), &saida), 1);
    QVERIFY2(saida.contains(mensagem), qPrintable(saida));
    QVERIFY(!QFile::exists(pdf));
}

void TesteRelatorios::pontosIguaisAoFclistapontos_data()
{
    QTest::addColumn<QString>("pis");
    QTest::newRow("todos") << QString();
    QTest::newRow("uma pessoa") << QStringLiteral("012000000033");
}

void TesteRelatorios::pontosIguaisAoFclistapontos()
{
    // April: both REPs, repeated times across REPs, lines that are not punches
    // on the same days, and a day of 30 punches of one person.
    static bool preenchido = false;
    if (!preenchido) {
        preenchido = true;
        // The fixed seed 17 gives the same sequence on every run, so the data and its counts are
        // reproducible.
        QRandomGenerator r(17);
        const QStringList pis{PisAna, PisJoao, PisCarla, PisDavi};
        for (int dia = 1; dia <= 10; ++dia) {
            const QDate d(2026, 4, dia);
            for (const QString &p : pis) {
                // Each person gets up to four punches a day at 07, 10, 13 or 16 h, with minutes 00
                // or 30. Each punch is skipped one time in five and placed on a REP chosen at
                // random.
                for (int k = 0; k < 4; ++k) {
                    if (r.bounded(5) == 0)
                        continue;
                    const QString hora = QStringLiteral("%1%2")
                                             .arg(7 + k * 3, 2, 10, QLatin1Char('0'))
                                             .arg(r.bounded(2) * 30, 2, 10, QLatin1Char('0'));
                    afd(r.bounded(2) ? RepA : RepB, punch(m_nsr++, d, hora, p));
                }
            }
            // A clock change (type 4) whose text carries a PIS-like field.
            afd(RepA, QStringLiteral("%1").arg(m_nsr++, 9, 10, QLatin1Char('0')) + "4" +
                          d.toString("ddMMyyyy") + "0900" + PisDavi + "0901");
        }
        // Carla's hour is 6 + k/4 and her minutes (k%4)*10, so k=0 is 06:00, k=5 is 07:10 and k=29
        // is 13:10. All 30 times differ.
        for (int k = 0; k < 30; ++k)
            afd(RepA, punch(m_nsr++, QDate(2026, 4, 11),
                            QStringLiteral("%1%2")
                                .arg(6 + k / 4, 2, 10, QLatin1Char('0'))
                                .arg((k % 4) * 10, 2, 10, QLatin1Char('0')),
                            PisCarla));
    }
    QFETCH(QString, pis);
    // The listing as the routine gives it, one call per person and day.
    QString sql =
        "select distinct substring(tbafd.conteudo,23,12) as pis, "
        "concat(substring(tbafd.conteudo,11,2),'/',substring(tbafd.conteudo,13,2),'/',"
        "substring(tbafd.conteudo,15,4)) as dia, "
        "concat(substring(tbafd.conteudo,15,4),substring(tbafd.conteudo,13,2),substring(tbafd.conteudo,"
        "11,2)) as anomesdia, tbcolaborador.nome, "
        "fclistapontos(concat(substring(tbafd.conteudo,15,4),substring(tbafd.conteudo,13,2),"
        "substring(tbafd.conteudo,11,2)),substring(tbafd.conteudo,23,12)) as pontos from tbafd "
        "inner join tbcolaborador on tbcolaborador.pis = substring(tbafd.conteudo,23,12) "
        "where concat(substring(tbafd.conteudo,15,4),substring(tbafd.conteudo,13,2),"
        "substring(tbafd.conteudo,11,2)) between :dini and :dfim";
    // pis here is filtered as the employee's PIS, which the join makes equal to the record's
    // positions 23–34.
    if (!pis.isEmpty())
        sql += " and pis = :ppis";
    sql += " order by nome, pis, anomesdia";
    QSqlQuery q(m_dm->ConexaoBD());
    QVERIFY(q.prepare(sql));
    // Dates are compared as yyyyMMdd text. The fixed width makes text order equal date order, so
    // "20260411" lies between "20260401" and "20260430".
    q.bindValue(":dini", "20260401");
    q.bindValue(":dfim", "20260430");
    if (!pis.isEmpty())
        q.bindValue(":ppis", pis);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QStringList esperado;
    while (q.next())
        esperado << q.value("dia").toString() + "|" + q.value("pis").toString() + "|" +
                        q.value("nome").toString().trimmed() + "|" + q.value("pontos").toString();
    // Same period and PIS through the program's own linhasPontos, with no REP filter.
    Filtros f;
    f.de = QDate(2026, 4, 1);
    f.ate = QDate(2026, 4, 30);
    f.pis = pis;
    QString e;
    QStringList obtido;
    for (const LinhaPontos &l : linhasPontos(f, &e))
        obtido << l.dia + "|" + l.pis + "|" + l.nome + "|" + l.pontos;
    QVERIFY2(e.isEmpty(), qPrintable(e));
    // The lower bounds stop two equally empty lists from passing the comparison.
    QVERIFY(esperado.size() >= (pis.isEmpty() ? 35 : 9));
    QCOMPARE(obtido, esperado);
    // The day of 30 punches is whole.
    if (!pis.isEmpty())
        QVERIFY(
            std::any_of(obtido.cbegin(), obtido.cend(), [](const QString &s) { return s.count(':') == 30; }));
}

void TesteRelatorios::pontosPorREPSoDaqueleREP()
{
    Filtros f;
    f.de = QDate(2026, 4, 1);
    f.ate = QDate(2026, 4, 30);
    f.rep = RepB;
    QString e;
    // Uses the April rows; on their own, the March rows of RepB would also count.
    const QList<LinhaPontos> linhas = linhasPontos(f, &e);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    QVERIFY(!linhas.isEmpty());
    for (const LinhaPontos &l : linhas) {
        // Only REP B's times of that person and day.
        QSqlQuery q(m_dm->ConexaoBD());
        // The expected times are the distinct RepB type-3 times of that PIS and day, each prefixed
        // " - " and sorted as zero-padded "HH:mm" text, e.g. " - 07:00 - 13:30".
        q.prepare(
            "select distinct concat(substring(conteudo,19,2),':',substring(conteudo,21,2)) as h from tbafd "
            "where idrep = ? and substring(conteudo,10,1) = '3' and substring(conteudo,23,12) = ? and "
            "substring(conteudo,11,8) = ? order by h");
        q.addBindValue(RepB);
        q.addBindValue(l.pis);
        // l.dia is dd/MM/yyyy; without the slashes it is ddMMyyyy, the record's positions 11–18.
        q.addBindValue(QString(l.dia).remove('/'));
        QVERIFY(q.exec());
        QString esperado;
        while (q.next())
            esperado += " - " + q.value(0).toString();
        QCOMPARE(l.pontos, esperado);
    }
    // A REP code with a quote is a value like any other.
    f.rep = QStringLiteral("x' or '1'='1");
    // No REP has this code, so the list is empty. The empty error shows the quote did not break
    // the statement.
    QVERIFY(linhasPontos(f, &e).isEmpty());
    QVERIFY2(e.isEmpty(), qPrintable(e));
}

void TesteRelatorios::bancoVazio()
{
    // A fresh database without a data module. Its INI is written in its own folder, apart from the
    // main one.
    BancoTeste vazio;
    QString e;
    QVERIFY2(criaBancoDoPrograma(vazio, &e), qPrintable(e));
    const QString cfg = ini(vazio.nome());
    const QString pdf = m_pasta->arquivo(QStringLiteral("vazio.pdf"));
    QString saida;
    // Each of the four reports exits 1 with the message and writes no PDF. The message is compared
    // without case because the reports capitalise it differently.
    for (const char *r : {"companies", "departments", "employees", "collections"}) {
        QCOMPARE(roda(cfg, {QString::fromLatin1(r), "--pdf", pdf}, &saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("sem dados para o relatório !!"), Qt::CaseInsensitive),
                 qPrintable(saida));
        QVERIFY(!QFile::exists(pdf));
    }
    // The punch listing still shows its headers and totals of zero.
    QCOMPARE(roda(cfg, {"punches", "--pdf", pdf, "--from", "01/01/2026", "--to", "31/01/2026"}, &saida), 0);
    const QString texto = textoPdf(pdf);
    for (const char *s : {"Período: 01/01/2026 a 31/01/2026", "Nome", "Pontos", "Total de colaboradores: 0",
                          "Total de pontos: 0", "Pagina 1"})
        QVERIFY2(texto.contains(QString::fromUtf8(s)), s);
}

void TesteRelatorios::vinteMilLinhasComProgresso()
{
    // A database of its own, so the 20,000 rows leave the shared database's totals unchanged.
    BancoTeste grande;
    QString e;
    QVERIFY2(criaBancoDoPrograma(grande, &e), qPrintable(e));
    QSqlDatabase db = grande.conexao(false);
    QVERIFY(db.isOpen() || db.open());
    // 200 people, 100 days, one punch each: 20,000 rows.
    QStringList valores;
    // Matricula p, name "Pessoa 000" to "Pessoa 199", PIS 500000000000 + p in 12 digits, so p = 7
    // gives "500000000007". The values are generated digits and fixed text, written into the SQL
    // as literals.
    for (int p = 0; p < 200; ++p)
        valores << QStringLiteral("('%1', 'Pessoa %2', '%3')")
                       .arg(p)
                       .arg(p, 3, 10, QLatin1Char('0'))
                       .arg(QStringLiteral("%1").arg(500000000000LL + p, 12, 10, QLatin1Char('0')));
    executa(db, "insert into tbcolaborador (matricula, nome, pis) values " + valores.join(','));
    int nsr = 1;
    const QDate inicio(2025, 1, 1);
    // 100 days from 1 January 2025, one 200-row insert per day, with NSRs running from 1 to
    // 20,000.
    for (int dia = 0; dia < 100; ++dia) {
        valores.clear();
        for (int p = 0; p < 200; ++p) {
            const QString c = punch(nsr, inicio.addDays(dia), "0800",
                                    QStringLiteral("%1").arg(500000000000LL + p, 12, 10, QLatin1Char('0')));
            valores << QStringLiteral("('%1', '%2', '%3', now())").arg(c.left(9), RepA, c);
            ++nsr;
        }
        executa(db, "insert into tbafd (nsr, idrep, conteudo, datahoracoleta) values " + valores.join(','));
    }
    const QString pdf = m_pasta->arquivo(QStringLiteral("grande.pdf"));
    QString saida, erros;
    // stderr is kept apart so the progress lines can be checked on their own.
    QCOMPARE(roda(ini(grande.nome()), {"punches", "--pdf", pdf, "--from", "01/01/2025", "--to", "31/12/2025"},
                  &saida, &erros),
             0);
    QVERIFY2(saida.contains(QStringLiteral("20000 linha(s)")), qPrintable(saida));
    // Progress while it was built.
    QVERIFY2(erros.contains(QStringLiteral("5000 linhas...")) &&
                 erros.contains(QStringLiteral("15000 linhas...")),
             qPrintable(erros));
    const QString texto = textoPdf(pdf);
    // 20,000 rows fill more than one page.
    QVERIFY(texto.contains(QStringLiteral("Pagina 2")));
    QVERIFY(texto.contains(QStringLiteral("Total de colaboradores: 200")));
    QVERIFY(texto.contains(QStringLiteral("Total de pontos: 20000")));
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TesteRelatorios t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_relatorios.moc"
