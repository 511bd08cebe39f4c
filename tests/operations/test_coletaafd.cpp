// The "Coletar AFD" flow on the real database created by the program's own
// creation code: the collection log, the serial number check, the stored
// routines, the kept copy, the closing messages, failures that leave the log
// row "N" and lose nothing, the re-issue, the dialog's checks and kelvo-rep
// collect.
//
// The device side is a stand-in engine holding a punch memory: it answers the
// status and runs the page collection through the same shared code the engines
// use (ColetaPaginas: real page store, real AFD build); the flow cannot tell it
// from an engine.

#include "ambientecoleta.h"
#include "testsupport.h"

#include "cli/coleta.h"
#include "data/cp1252.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/sistema.h"
#include "device/common/afd.h"
#include "device/common/paginas.h"
#include "device/common/retorno.h"
#include "device/janela/janelacomunicacao.h"
#include "janelas/comum/campodata.h"
#include "operations/coletaafd.h"
#include "operations/reemissaoafd.h"
#include "operations/tfcoletaafd.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace kelvo;
using namespace kelvo::teste;

namespace {

// Runs the AFD collection flow against the program's real database, with MotorTeste in place of a
// device. Dispositivo holds the punch memory as text. MotorTeste answers the status and serves
// that memory in 512-character pages through ColetaPaginas, so the page rows, tbafd rows, kept
// copies and log rows are the ones the flow really writes. Each test starts from init, which
// clears the collection tables and inserts three REPs. Most tests reach the flow through coleta(),
// which swaps in the engine factory and records the files the flow would open. Messages and
// answers to questions go through m_gravada, so a test reads what the operator would have seen and
// scripts the replies.
const QString kSerie = QStringLiteral("00004000010000123");

// Formats an NSR as nine zero-padded digits, e.g. nsr(15) gives "000000015", the key that the
// tbafd checks query by.
QString nsr(int n)
{
    return QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0'));
}
// Builds one line of 36 characters: 9 (NSR) + 1 ("3") + 8 (ddMMyyyy) + 4 (hhmm) + 12 + 2 (CR LF).
// The page arithmetic in the tests rests on this length: e.g. 40 lines give 1440 characters, which
// is two 512-character pages plus 416 characters in the cache.
QString reg3(int n, const QString &data, const QString &hora = QStringLiteral("0800"))
{
    return nsr(n) + QStringLiteral("3") + data + hora + QStringLiteral("012345678900") +
           QStringLiteral("\r\n");
}

// A device's punch memory: full pages below the pointer, the rest in the cache.
struct Dispositivo
{
    // The serial that the status reports; any value other than the REP's kSerie makes the flow
    // refuse before it collects.
    QString serie = kSerie;
    // The punch memory as text: everything up to the last multiple of 512 characters is served as
    // pages, and the rest is served as cache.
    QString memoria;
    QString retornoStatus;   // when set, the status ends with it
    QString retornoColeta;   // when set, the collection ends with it before any page
    bool silencioso = false; // the status never gets an answer: empty result
    // Counts the ColetaAFD calls that got past the busy check, so a test can prove that no
    // collection was asked for.
    int coletas = 0;
    // What the last collection was asked for.
    QString filtro;
    QDate inicio;
    QDate fim;
};

// Stands in for a device: only Status and ColetaAFD do work, each starting at once and answering
// on a later event-loop turn through defineRetorno and terminou; every other command returns
// false.
class MotorTeste : public MotorREP
{
public:
    // Keeps a reference to the test's Dispositivo, so the counters and the recorded request land
    // in m_disp; the engine must not outlive it.
    MotorTeste(Dispositivo &d, QObject *parent) : MotorREP(parent), m_d(d) {}

    bool Status(const TParametrosComunicacao &) override
    {
        // One exchange at a time: a call made while another is running returns false without
        // touching the device state.
        if (m_ativo)
            return false;
        m_ativo = true;
        // The return stays empty from the start of the call until the deferred reply sets it.
        defineRetorno(QString());
        // The reply comes on a zero-delay timer, so it always arrives after Status has returned
        // true and the caller is back in the event loop.
        QTimer::singleShot(0, this, [this] {
            // Silence takes precedence and gives an empty return. Otherwise a scripted
            // retornoStatus replaces the default answer, whose last field is m_d.serie, the value
            // the flow compares with the REP's code.
            defineRetorno(m_d.silencioso                ? QString()
                          : m_d.retornoStatus.isEmpty() ? QStringLiteral("0;10/01/24 08:00:00;000000001;") +
                                                              m_d.serie + QStringLiteral(";")
                                                        : m_d.retornoStatus);
            termina();
        });
        return true;
    }

    bool ColetaAFD(const TParametrosComunicacao &, const QString &arquivo, const QString &filtro,
                   const QDate &inicio, const QDate &fim) override
    {
        if (m_ativo)
            return false;
        m_ativo = true;
        // Counted and recorded before the deferred work, so even a collection that ends in a
        // failure return shows up in coletas, filtro, inicio and fim.
        ++m_d.coletas;
        m_d.filtro = filtro;
        m_d.inicio = inicio;
        m_d.fim = fim;
        defineRetorno(QString());
        PedidoAFD pedido;
        pedido.arquivo = arquivo;
        // The filter value "S" turns the period on; any other value collects the whole memory.
        pedido.filtro = FiltroPeriodo{filtro == QLatin1String("S"), inicio, fim};
        pedido.numeroSerie = m_d.serie;
        // The employer data is fixed; its CNPJ is the one that init passes to limpaColeta.
        pedido.empregador = EmpregadorAFD{"1", "12345678000195", "000000000000", "EMPRESA TESTE"};
        QTimer::singleShot(0, this, [this, pedido] {
            // A scripted retornoColeta ends the exchange before any page is read or stored.
            if (!m_d.retornoColeta.isEmpty()) {
                defineRetorno(m_d.retornoColeta);
                termina();
                return;
            }
            // Pages go through the real ArmazemPaginas on the program's connection, so
            // tbmemoriarep holds what this collection stored, and a later collection finds those
            // rows.
            const ArmazemPaginas armazem(dmDados().ConexaoBD(), Dialeto::MySQL);
            ColetaPaginas c(armazem);
            c.inicia(pedido);
            // Rounds the memory length down to whole pages: 1440 characters give 1024, which is
            // two pages; the 416 characters left over go to concluiCache below.
            const quint32 ponteiro = quint32(m_d.memoria.size() / 512 * 512);
            ColetaPaginas::Acao a = c.comecaPaginas(ponteiro);
            // ColetaPaginas names each address it wants. The page is cut from memory at that
            // address, converted to Windows-1252 and followed by its checksum, high byte first,
            // before being handed back.
            while (a == ColetaPaginas::Acao::PedePagina) {
                QByteArray b = paraCp1252(m_d.memoria.mid(int(c.enderecoAtual()), 512));
                const quint16 soma = somaPagina(b);
                b.append(char(soma >> 8));
                b.append(char(soma & 0xFF));
                a = c.recebePagina(b);
            }
            // A failure returns ColetaPaginas' own error text; otherwise the characters after the
            // last full page are handed over as cache, and concluiCache's result becomes the
            // return.
            defineRetorno(a == ColetaPaginas::Acao::Falha ? c.retorno()
                                                          : c.concluiCache(m_d.memoria.mid(int(ponteiro))));
            m_coletaConcluida = c.coletaConcluida();
            termina();
        });
        return true;
    }

    // Commands that the collection tests never use; each one is refused at once.
    bool AcertaDataHora(const TParametrosComunicacao &, const QString &, const QString &, const QString &,
                        const QString &, const QString &, const QString &) override
    {
        return false;
    }
    bool EnviaFuncionario(const TParametrosComunicacao &, const QString &, const QString &, const QString &,
                          const QString &, int) override
    {
        return false;
    }
    bool LeituraMT(const TParametrosComunicacao &, const QString &) override { return false; }
    bool EnviaEmpregador(const TParametrosComunicacao &, const QString &, const QString &, const QString &,
                         const QString &, int) override
    {
        return false;
    }
    bool RecebeEmpregador(const TParametrosComunicacao &) override { return false; }
    // True from a started call until termina runs.
    bool emConversa() const override { return m_ativo; }

private:
    void termina()
    {
        // Clears the busy flag before emitting terminou, so a slot that reacts by starting the
        // next command (the collection after the status) is not refused by the m_ativo check.
        m_ativo = false;
        Q_EMIT terminou();
    }
    Dispositivo &m_d;
    bool m_ativo = false;
};

} // namespace

// m_banco, m_pasta, m_dm, m_gravada and m_escopo, together with abreBanco, fechaBanco,
// gravaMensagens and limpaColeta, come from AmbienteColeta.
class TesteColetaAFD : public QObject, protected AmbienteColeta
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void recusaRepSemEmpresa();
    void nomeDoArquivoPadrao();
    void coletaCompletaEDuasVezes();
    void periodoSemRegistros();
    void numeroDeSerieDiferente();
    void modeloDesconhecido();
    void falhaDoDispositivo_data();
    void falhaDoDispositivo();
    void pastaSemGravacaoEProximaRecupera();
    void bancoRecusaPaginaEProximaRecupera();
    void mensagemDaFalhaMostraMotivo_data();
    void mensagemDaFalhaMostraMotivo();
    void reemissao();
    void janelaDeReemissao();
    void dialogoDaColeta();
    void nomeDigitadoGanhaExtensao_data();
    void nomeDigitadoGanhaExtensao();
    void acaoDaJanelaPrincipal();
    void datasDigitadasNaColeta();
    void registroInacabadoNoFimDaMemoria();
    void entregaAoRHAposColeta_data();
    void entregaAoRHAposColeta();
    void conferenciaAposColeta_data();
    void conferenciaAposColeta();
    void comandoCollect_data();
    void comandoCollect();
    void comandoCollectExecuta();

private:
    // Runs the flow to its end; the interaction answers from m_gravada.
    ResultadoColetaAFD coleta(int idcoletor, const QString &arquivo, bool filtro = false, QDate de = {},
                              QDate ate = {});
    // Counts the tblogcoleta rows that carry the given sucesso flag, "S" or "N".
    int log(const QString &sucesso) const;
    // Counts all rows of a table. The name is pasted into the query text, and the callers pass
    // only fixed table names.
    int linhas(const QString &tabela) const;

    // The device that every MotorTeste built by these tests reads and records into; init resets
    // it.
    Dispositivo m_disp;
    int m_rep = 0;        // a REP with company, model "TESTE"
    int m_semEmpresa = 0; // idempresa 0
    // A REP with a company, whose model "XYZ" the test factory passes on to criaMotorPorModelo.
    int m_outroModelo = 0;
    // The files the flow asked to open; coleta() records them here instead of opening them.
    QStringList m_abertos;
};

void TesteColetaAFD::initTestCase()
{
    KELVO_EXIGE_SERVIDOR();
    QString erro;
    // Opens the database once for the whole case; on failure, every test stops with the reason.
    QVERIFY2(abreBanco(&erro), qPrintable(erro));
}

void TesteColetaAFD::init()
{
    gravaMensagens();
    QSqlDatabase db = m_banco->conexao(false);
    // Drops the trigger from bancoRecusaPaginaEProximaRecupera here as well. A failed check in
    // that test returns before its own drop, and the trigger would then refuse page rows in every
    // later test.
    executa(db, "drop trigger if exists recusa");
    limpaColeta(QStringLiteral("12345678000195"), true, {QStringLiteral("tblogsistema")});
    // The REPs with a company use the newest tbempresa row.
    const int emp = valor(db, "select max(idempresa) from tbempresa").toInt();
    // Inserts a REP with tipocomunicacao 'S' and portaserial 7 and returns its new id. It returns
    // 0 when the insert fails, which the QVERIFY below turns into a failed init.
    auto rep = [&](const QString &codigo, int idempresa, const QString &modelo) {
        QSqlQuery q(db);
        q.prepare(
            "insert into tbcoletor (descricao, codigocoletor, idempresa, modelocoletor, tipocomunicacao, "
            "portaserial) values (:d, :c, :e, :m, 'S', 7)");
        q.bindValue(":d", "REP " + codigo);
        q.bindValue(":c", codigo);
        q.bindValue(":e", idempresa);
        q.bindValue(":m", modelo);
        if (!q.exec())
            return 0;
        // max(idcoletor) is the row just inserted, since nothing else inserts REPs in between.
        return valor(db, "select max(idcoletor) from tbcoletor").toInt();
    };
    m_rep = rep(kSerie, emp, "TESTE");
    m_semEmpresa = rep("00004000010000999", 0, "TESTE");
    m_outroModelo = rep("00004000010000888", emp, "XYZ");
    QVERIFY(m_rep && m_semEmpresa && m_outroModelo);
    // A fresh device for each test: the default serial, empty memory, no scripted failures and
    // zeroed counters.
    m_disp = Dispositivo();
    m_abertos.clear();
}

void TesteColetaAFD::cleanup()
{
    m_escopo.reset();
}

void TesteColetaAFD::cleanupTestCase()
{
    fechaBanco();
}

ResultadoColetaAFD TesteColetaAFD::coleta(int idcoletor, const QString &arquivo, bool filtro, QDate de,
                                          QDate ate)
{
    FluxoColetaAFD fluxo;
    // The factory builds MotorTeste for model "TESTE" only. Any other model goes to the program's
    // own factory, which is how m_outroModelo reaches the unknown-model path.
    fluxo.defineFabrica([this](const QString &modelo, QObject *parent) -> MotorREP * {
        if (modelo == QLatin1String("TESTE"))
            return new MotorTeste(m_disp, parent);
        return criaMotorPorModelo(modelo, parent);
    });
    // Opening the collected file is recorded, not done, so the tests can check when the flow would
    // open it.
    fluxo.abreArquivo = [this](const QString &a) { m_abertos << a; };
    // A REP that the flow refuses to load (one without a company, for example) ends here with the
    // result the flow set, before any device call.
    if (!fluxo.carregaColetor(idcoletor))
        return fluxo.resultado();
    // The spy is created before inicia, so a completion signalled while inicia is still running is
    // not missed.
    QSignalSpy fim(&fluxo, &FluxoColetaAFD::concluida);
    if (!fluxo.inicia(arquivo, filtro, de, ate))
        return fluxo.resultado();
    // Waits up to ten seconds for the asynchronous exchange, and only if it has not finished
    // already; on timeout, the result is returned as it stands.
    if (fim.isEmpty())
        fim.wait(10000);
    return fluxo.resultado();
}

int TesteColetaAFD::log(const QString &sucesso) const
{
    return valor(m_banco->conexao(false),
                 QStringLiteral("select count(*) from tblogcoleta where sucesso = '%1'").arg(sucesso))
        .toInt();
}

int TesteColetaAFD::linhas(const QString &tabela) const
{
    return valor(m_banco->conexao(false), QStringLiteral("select count(*) from ") + tabela).toInt();
}

void TesteColetaAFD::recusaRepSemEmpresa()
{
    const ResultadoColetaAFD r = coleta(m_semEmpresa, m_pasta->arquivo("x.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::NaoIniciada);
    QCOMPARE(m_gravada.textos(), QStringList{"Receba a empresa deste coletor, antes de continuar"});
    QCOMPARE(m_gravada.mensagens.first().icone, Icone::Informacao);
    // Refused before the log: there is no tblogcoleta row and no device call.
    QCOMPARE(linhas("tblogcoleta"), 0);
    QCOMPARE(m_disp.coletas, 0);
}

void TesteColetaAFD::nomeDoArquivoPadrao()
{
    // The default name is the AFD folder, then "AFD", the serial, "_" and the date as yyMMdd, so 5
    // March 2024 gives "_240305". Before the setting is changed below, that folder is the test
    // folder.
    QCOMPARE(nomeArquivoAFDPadrao(kSerie, QDate(2024, 3, 5)),
             m_pasta->caminho() + "AFD" + kSerie + "_240305.txt");
    // A missing folder (and its parents) is created; a folder without separator gets one.
    const QString pasta = m_pasta->caminho() + "afd/2024/marco";
    ArquivoConfig().escreveTexto("CONFIG", "AFDFOLDER", pasta);
    QCOMPARE(nomeArquivoAFDPadrao(kSerie, QDate(2024, 3, 5)), pasta + "/AFD" + kSerie + "_240305.txt");
    QVERIFY(QDir(pasta).exists());
    // Without the setting: the program folder.
    ArquivoConfig().escreveTexto("CONFIG", "AFDFOLDER", QString());
    QCOMPARE(nomeArquivoAFDPadrao("7", QDate(2024, 12, 31)), PastaPrograma() + "AFD7_241231.txt");
}

void TesteColetaAFD::coletaCompletaEDuasVezes()
{
    for (int n = 1; n <= 40; ++n) // 40 * 36 = 1440: two pages and a cache, records cut at both boundaries
        m_disp.memoria += reg3(n, "10012024");
    const QString arquivo = m_pasta->arquivo("AFD1.txt");
    ResultadoColetaAFD r = coleta(m_rep, arquivo);
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Coleta realizada com sucesso!"));
    QCOMPARE(m_abertos, QStringList{arquivo});
    QCOMPARE(log("S"), 1);
    // A successful run closes its log row with an end time.
    QVERIFY(valor(m_banco->conexao(false), "select datahorafim from tblogcoleta").toDateTime().isValid());
    QCOMPARE(linhas("tbafd"), 40);
    QCOMPARE(linhas("tbbackupafd"), 1);
    // The kept copy holds exactly the bytes that were written to the file.
    QCOMPARE(valor(m_banco->conexao(false), "select Arquivo from tbbackupafd").toByteArray(), lido(arquivo));
    QCOMPARE(valor(m_banco->conexao(false), "select idrep from tbbackupafd").toString(), kSerie);
    // 42 lines: a header, the 40 records and a trailer.
    QCOMPARE(lido(arquivo).count("\r\n"), 42);
    // tbafd keeps each line without its CR LF.
    QCOMPARE(valor(m_banco->conexao(false), "select conteudo from tbafd where nsr = '000000015'").toString(),
             reg3(15, "10012024").trimmed());

    // The device writes on; collected again: one tbafd row per NSR.
    for (int n = 41; n <= 70; ++n)
        m_disp.memoria += reg3(n, "11012024");
    ArquivoConfig().escreveBooleano("CONFIG", "VERAFD", false);
    r = coleta(m_rep, m_pasta->arquivo("AFD2.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QCOMPARE(m_abertos.size(), 1); // VERAFD off: not opened
    QCOMPARE(linhas("tbafd"), 70);
    // The distinct count proves that a second collection over the same memory stored no NSR twice.
    QCOMPARE(valor(m_banco->conexao(false), "select count(distinct nsr) from tbafd").toInt(), 70);
    QCOMPARE(log("S"), 2);
    QCOMPARE(linhas("tbbackupafd"), 2);
    // The second file covers the whole memory, 70 records plus header and trailer, not only the
    // new records.
    QCOMPARE(lido(m_pasta->arquivo("AFD2.txt")).count("\r\n"), 72);
    // And once more with nothing new.
    QCOMPARE(coleta(m_rep, m_pasta->arquivo("AFD3.txt")).situacao,
             ResultadoColetaAFD::Situacao::ComRegistros);
    QCOMPARE(linhas("tbafd"), 70);
    // Only whole pages reach tbmemoriarep: 70 * 36 = 2520 characters, and 2520 / 512 is 4 in
    // integer division; the rest stays in the cache.
    QCOMPARE(linhas("tbmemoriarep"), 70 * 36 / 512);
}

void TesteColetaAFD::periodoSemRegistros()
{
    for (int n = 1; n <= 20; ++n)
        m_disp.memoria += reg3(n, "10012024");
    const QString arquivo = m_pasta->arquivo("AFDvazio.txt");
    // A period in 2025, against records dated 10/01/2024, leaves nothing to write.
    const ResultadoColetaAFD r = coleta(m_rep, arquivo, true, QDate(2025, 1, 1), QDate(2025, 1, 1));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::SemRegistros);
    QCOMPARE(m_gravada.textos(),
             QStringList{"Coleta foi realizada, porém não existem registros no período informado!"});
    QCOMPARE(lido(arquivo), QByteArray());
    QCOMPARE(linhas("tbbackupafd"), 0);
    QCOMPARE(log("S"), 1);
    QVERIFY(m_abertos.isEmpty());
    // The lines still reach tbafd: the period restricts the file only.
    QCOMPARE(linhas("tbafd"), 20);

    // One day: only that day's lines, header dates those of the kept lines.
    m_disp.memoria += reg3(21, "11012024") + reg3(22, "12012024");
    QCOMPARE(coleta(m_rep, arquivo, true, QDate(2024, 1, 11), QDate(2024, 1, 11)).situacao,
             ResultadoColetaAFD::Situacao::ComRegistros);
    const QByteArray b = lido(arquivo);
    QCOMPARE(b.count("\r\n"), 3);
    // Both header dates read 11012024, the one day kept, and not 10/01 or 12/01 from the other
    // records.
    QCOMPARE(b.mid(204, 16), QByteArray("1101202411012024"));
}

void TesteColetaAFD::numeroDeSerieDiferente()
{
    // The status reports a serial other than the REP's code.
    m_disp.serie = QStringLiteral("00004000010000777");
    m_disp.memoria = reg3(1, "10012024");
    const ResultadoColetaAFD r = coleta(m_rep, m_pasta->arquivo("AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    QCOMPARE(m_gravada.ultima(),
             QStringLiteral(
                 "O coletor selecionado é diferente do que está ligado.\rCódigo do REP: 00004000010000777"));
    QCOMPARE(m_gravada.mensagens.last().icone, Icone::Aviso);
    QCOMPARE(m_disp.coletas, 0); // refused before any page is read
    QCOMPARE(linhas("tbmemoriarep"), 0);
    // A refusal still leaves its log row, marked "N".
    QCOMPARE(log("N"), 1);
    QCOMPARE(log("S"), 0);
}

void TesteColetaAFD::modeloDesconhecido()
{
    const ResultadoColetaAFD r = coleta(m_outroModelo, m_pasta->arquivo("AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    // The result keeps the raw return, code and text; the message shown adds the model name.
    QCOMPARE(r.retorno, QStringLiteral("28;Equipamento não identificado"));
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Equipamento não identificado (modelo \"XYZ\")"));
    QCOMPARE(log("N"), 1);
}

void TesteColetaAFD::falhaDoDispositivo_data()
{
    QTest::addColumn<bool>("silencioso");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("coleta");
    QTest::addColumn<QString>("mensagem");
    // Each row scripts one point of failure: silence at the status, an error answer to the status,
    // or an error return from the collection before any page. The last column is the message the
    // operator sees.
    QTest::newRow("sem resposta") << true << ""
                                  << ""
                                  << "Não houve resposta do terminal";
    QTest::newRow("porta") << false
                           << "1;Não foi possível abrir a porta de comunicação. Mensagem: sem permissão"
                           << ""
                           << "Não foi possível abrir a porta de comunicação. Mensagem: sem permissão";
    QTest::newRow("sem empregador") << false << ""
                                    << "23;Envie o empregador"
                                    << "Envie o empregador antes de coletar";
    // Code 23 has a message of its own in the flow, while this code 31 is shown with its text
    // exactly as it came.
    QTest::newRow("memoria reiniciada") << false << ""
                                        << "31;A memória do REP não corresponde às páginas"
                                        << "A memória do REP não corresponde às páginas";
}

void TesteColetaAFD::falhaDoDispositivo()
{
    QFETCH(bool, silencioso);
    QFETCH(QString, status);
    QFETCH(QString, coleta);
    QFETCH(QString, mensagem);
    m_disp.memoria = reg3(1, "10012024");
    m_disp.silencioso = silencioso;
    m_disp.retornoStatus = status;
    m_disp.retornoColeta = coleta;
    const ResultadoColetaAFD r = this->coleta(m_rep, m_pasta->arquivo("AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    QCOMPARE(m_gravada.ultima(), mensagem);
    // Device failures are shown with the information icon, unlike the warning icon of the serial
    // mismatch.
    QCOMPARE(m_gravada.mensagens.last().icone, Icone::Informacao);
    QCOMPARE(log("N"), 1);
    QCOMPARE(log("S"), 0);
    QCOMPARE(linhas("tbafd"), 0);
    QCOMPARE(linhas("tbbackupafd"), 0);
    // No file is created when the device fails.
    QVERIFY(!QFile::exists(m_pasta->arquivo("AFD.txt")));
}

void TesteColetaAFD::pastaSemGravacaoEProximaRecupera()
{
    // 30 records make 1080 characters: two full pages, so two page rows, and a cache.
    for (int n = 1; n <= 30; ++n)
        m_disp.memoria += reg3(n, "10012024");
    // A folder that does not exist makes the file write fail after the pages were read.
    const ResultadoColetaAFD r = coleta(m_rep, m_pasta->arquivo("nao/existe/AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    QVERIFY2(m_gravada.ultima().startsWith("Não foi possível gravar o arquivo. Mensagem: "),
             qPrintable(m_gravada.ultima()));
    QCOMPARE(log("N"), 1);
    QCOMPARE(log("S"), 0);
    QCOMPARE(linhas("tbafd"), 0);
    QCOMPARE(linhas("tbbackupafd"), 0);
    QCOMPARE(linhas("tbmemoriarep"), 2); // the pages read stay stored

    // On the retry, tbmemoriarep stays at 2 rows and all 30 records reach tbafd; the earlier
    // failed log row is left as it was.
    QCOMPARE(coleta(m_rep, m_pasta->arquivo("AFD.txt")).situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QCOMPARE(linhas("tbafd"), 30);
    QCOMPARE(linhas("tbmemoriarep"), 2);
    QCOMPARE(log("N"), 1);
    QCOMPARE(log("S"), 1);
}

void TesteColetaAFD::bancoRecusaPaginaEProximaRecupera()
{
    for (int n = 1; n <= 50; ++n) // three full pages
        m_disp.memoria += reg3(n, "10012024");
    QSqlDatabase db = m_banco->conexao(false);
    // The trigger raises SQLSTATE 45000 with the text "disco cheio" for the page row whose mrp is
    // '00000400', and lets every other row through.
    executa(db,
            "create trigger recusa before insert on tbmemoriarep for each row "
            "begin if new.mrp = '00000400' then signal sqlstate '45000' set message_text = 'disco cheio'; "
            "end if; end");
    const ResultadoColetaAFD r = coleta(m_rep, m_pasta->arquivo("AFD.txt"));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::Falhou);
    // The database's own error text must reach the operator inside the flow's message.
    QVERIFY2(m_gravada.ultima().contains("disco cheio"), qPrintable(m_gravada.ultima()));
    QVERIFY(m_gravada.ultima().startsWith("Não foi possível gravar as páginas coletadas no banco de dados."));
    QCOMPARE(log("N"), 1);
    QCOMPARE(linhas("tbafd"), 0);
    QCOMPARE(linhas("tbmemoriarep"), 2); // the pages before the refused one
    QVERIFY(!QFile::exists(m_pasta->arquivo("AFD.txt")));

    // With the trigger gone, the retry stores the third page and stores every record once.
    executa(db, "drop trigger recusa");
    QCOMPARE(coleta(m_rep, m_pasta->arquivo("AFD.txt")).situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QCOMPARE(linhas("tbmemoriarep"), 3);
    QCOMPARE(linhas("tbafd"), 50);
    QCOMPARE(valor(db, "select count(distinct nsr) from tbafd").toInt(), 50);
}

void TesteColetaAFD::mensagemDaFalhaMostraMotivo_data()
{
    QTest::addColumn<QString>("retorno");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("vazio") << ""
                           << "Não houve resposta do terminal";
    QTest::newRow("tabela") << "23;Envie o empregador"
                            << "Envie o empregador antes de coletar";
    QTest::newRow("com motivo") << "8;Não foi possível gravar o arquivo. Mensagem: x"
                                << "Não foi possível gravar o arquivo. Mensagem: x";
    QTest::newRow("fora da tabela") << "31;A memória do REP não corresponde"
                                    << "A memória do REP não corresponde";
}

void TesteColetaAFD::mensagemDaFalhaMostraMotivo()
{
    QFETCH(QString, retorno);
    QFETCH(QString, mensagem);
    QCOMPARE(mensagemDaFalha(retorno), mensagem);
}

void TesteColetaAFD::reemissao()
{
    QSqlDatabase db = m_banco->conexao(false);
    const QDate hoje = QDate::currentDate();
    QByteArray bytes("0000000001");
    bytes.append(char(0x80));
    bytes.append("\xE7\xE3\r\n", 4);
    auto guarda = [&](const QDateTime &quando) { return m_dm->insereBackupAFD(quando, 0, bytes, kSerie); };
    // The four copies fall one second on either side of today's bounds. Only 00:00:00 and 23:59:59
    // of today fall in a one-day period, so both ends are inclusive and cover whole days.
    const int ontem = guarda(QDateTime(hoje.addDays(-1), QTime(23, 59, 59)));
    const int cedo = guarda(QDateTime(hoje, QTime(0, 0, 0)));
    const int tarde = guarda(QDateTime(hoje, QTime(23, 59, 59)));
    const int amanha = guarda(QDateTime(hoje.addDays(1), QTime(0, 0, 0)));
    QVERIFY(ontem && cedo && tarde && amanha);
    QList<CopiaAFD> copias;
    QVERIFY(ReemissaoAFD::lista(hoje, hoje, &copias));
    QCOMPARE(copias.size(), 2);
    // The earlier copy comes first.
    QCOMPARE(copias.at(0).IdBackupAFD, cedo);
    QCOMPARE(copias.at(1).IdBackupAFD, tarde);
    // The description is the REP's tbcoletor descricao: "REP" followed by a space and the code, as
    // init inserted it.
    QCOMPARE(copias.at(0).descricao, "REP " + kSerie);
    QVERIFY(ReemissaoAFD::lista(hoje.addDays(-1), hoje.addDays(1), &copias));
    QCOMPARE(copias.size(), 4);

    const QString nome = m_pasta->arquivo("reemitido.txt");
    // The copy holds 0x80 and two more bytes above 0x7F; the file must come back with them
    // unchanged.
    QVERIFY(ReemissaoAFD::grava(tarde, nome));
    QCOMPARE(lido(nome), bytes);
    QString e;
    // A missing folder fails the write and fills the error text.
    QVERIFY(!ReemissaoAFD::grava(tarde, m_pasta->arquivo("falta/x.txt"), &e));
    QVERIFY(!e.isEmpty());
    Q_UNUSED(db);
}

void TesteColetaAFD::janelaDeReemissao()
{
    const QDate hoje = QDate::currentDate();
    TFmReemissaoAFD vazia;
    vazia.reemitir(m_pasta->arquivo("r.txt"));
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Escolha um registro para reemitir o AFD!"));
    QCOMPARE(m_gravada.mensagens.last().titulo, QStringLiteral("AVISO"));
    QCOMPARE(m_gravada.mensagens.last().icone, Icone::Aviso);

    const int id = m_dm->insereBackupAFD(QDateTime(hoje, QTime(10, 0)), 0, QByteArray("abc\r\n"), kSerie);
    TFmReemissaoAFD w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Reemissão de AFD"));
    QCOMPARE(w.grid->rowCount(), 1);
    QCOMPARE(w.grid->item(0, 1)->text(), kSerie);
    QCOMPARE(w.grid->horizontalHeaderItem(0)->text(), QStringLiteral("Emissão"));
    QCOMPARE(w.actReemitir->shortcut(), QKeySequence(Qt::Key_F3));
    w.reemitir(m_pasta->arquivo("r.txt"));
    QCOMPARE(m_gravada.ultima(), QStringLiteral("AFD salvo com sucesso!"));
    QCOMPARE(lido(m_pasta->arquivo("r.txt")), QByteArray("abc\r\n"));
    // Each re-issue is logged in tblogsistema with the copy's id, and with the window title as the
    // form.
    QCOMPARE(valor(m_banco->conexao(false), "select mensagem from tblogsistema").toString(),
             QStringLiteral("AFD %1 exportado").arg(id));
    QCOMPARE(valor(m_banco->conexao(false), "select formulario from tblogsistema").toString(),
             QStringLiteral("Reemissão de AFD"));
    // A missing folder gives the error message instead of the success message.
    w.reemitir(m_pasta->arquivo("falta/r.txt"));
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Erro ao salvar o AFD!"));

    // Another period: the list empties.
    w.edInicio->defineData(hoje.addDays(-3));
    w.edFim->defineData(hoje.addDays(-2));
    w.filtrar();
    QCOMPARE(w.grid->rowCount(), 0);
}

void TesteColetaAFD::nomeDigitadoGanhaExtensao_data()
{
    QTest::addColumn<QString>("digitado"); // relative to the test folder
    QTest::addColumn<QString>("aceito");   // empty: refused
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("sem extensão") << "coleta"
                                  << "coleta.txt"
                                  << "";
    QTest::newRow("com extensão") << "coleta.afd"
                                  << "coleta.afd"
                                  << "";
    QTest::newRow("pasta inexistente") << "nao-existe/coleta"
                                       << ""
                                       << "A pasta do arquivo não existe: ";
    QTest::newRow("só a pasta") << "/"
                                << ""
                                << "Defina o nome do arquivo";
}

void TesteColetaAFD::nomeDigitadoGanhaExtensao()
{
    QFETCH(QString, digitado);
    QFETCH(QString, aceito);
    QFETCH(QString, mensagem);
    TfColetaAFD d;
    // The "/" row passes the test folder itself, which leaves no file name.
    const QString caminho = digitado == "/" ? m_pasta->arquivo("") : m_pasta->arquivo(digitado);
    d.defineArquivo(caminho);
    // The box shows the start of the path.
    QCOMPARE(d.edArquivo->cursorPosition(), 0);
    d.coletar();
    if (aceito.isEmpty()) {
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY2(m_gravada.ultima().startsWith(mensagem), qPrintable(m_gravada.ultima()));
        return;
    }
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // An accepted name without an extension gets ".txt"; a name that already has an extension
    // keeps it.
    QCOMPARE(d.arquivo(), m_pasta->arquivo(aceito));
}

void TesteColetaAFD::dialogoDaColeta()
{
    QApplication::setApplicationDisplayName("Configurador Kelvo");
    TfColetaAFD d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Configurador Kelvo"));
    // The period fields start disabled and set to today's date, until the filter box is checked.
    QVERIFY(!d.edDe->isEnabled());
    QCOMPARE(d.edDe->data(), QDate::currentDate());
    QCOMPARE(d.edDe->edTexto->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    d.cbFiltrar->setChecked(true);
    QVERIFY(d.edDe->isEnabled() && d.edA->isEnabled());
    d.edDe->defineData(QDate(2024, 1, 11));
    d.edA->defineData(QDate(2024, 1, 10));
    d.defineArquivo(m_pasta->arquivo("AFD.txt"));
    d.coletar();
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Data inicial é maior que a data final. Favor redefinir"));
    QCOMPARE(d.result(), int(QDialog::Rejected));

    d.edA->defineData(QDate(2024, 1, 11)); // the same day is a valid period
    // A name made only of blanks counts as no name.
    d.defineArquivo("  ");
    d.coletar();
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Defina o nome do arquivo"));

    QFile f(m_pasta->arquivo("AFD.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    d.defineArquivo(m_pasta->arquivo("AFD.txt"));
    // The overwrite question is answered No, then Yes: No leaves the dialog rejected, and Yes
    // accepts it with the period chosen above.
    m_gravada.respostas = {false};
    d.coletar();
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Arquivo AFD já existe. Deseja substituir?"));
    QCOMPARE(d.result(), int(QDialog::Rejected));
    m_gravada.respostas = {true};
    d.coletar();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(d.filtro());
    QCOMPARE(d.inicio(), QDate(2024, 1, 11));
    // comExtensao adds ".txt" only to a name that has no extension.
    QCOMPARE(TfColetaAFD::comExtensao("/x/AFD1"), QStringLiteral("/x/AFD1.txt"));
    QCOMPARE(TfColetaAFD::comExtensao("/x/AFD1.dat"), QStringLiteral("/x/AFD1.dat"));
}

void TesteColetaAFD::acaoDaJanelaPrincipal()
{
    for (int n = 1; n <= 20; ++n)
        m_disp.memoria += reg3(n, "10012024");
    ArquivoConfig().escreveBooleano("CONFIG", "VERAFD", false);
    // Every model gets MotorTeste here.
    auto fabrica = [this](const QString &, QObject *parent) -> MotorREP * {
        return new MotorTeste(m_disp, parent);
    };
    // The progress window is gone before the closing message is shown.
    struct ComJanelas : InteracaoGravada
    {
        // The texts of messages shown while a JanelaComunicacao was still visible; the test
        // expects none.
        QStringList abertas;
        void mensagem(const QString &texto, Icone icone, const QString &titulo) override
        {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && qobject_cast<JanelaComunicacao *>(w))
                    abertas << texto;
            InteracaoGravada::mensagem(texto, icone, titulo);
        }
    } comJanelas;
    InteracaoNoEscopo escopo(&comJanelas);
    // The dialog proposes the default name; "Coletar" accepts it.
    QString proposto;
    // coletarAFD blocks in the modal dialog, so the zero-delay timer runs inside the dialog's own
    // event loop and plays the operator's part.
    QTimer::singleShot(0, this, [&] {
        auto *d = qobject_cast<TfColetaAFD *>(QApplication::activeModalWidget());
        QVERIFY(d);
        proposto = d->arquivo();
        d->btColetar->click();
    });
    const ResultadoColetaAFD r = coletarAFD(nullptr, m_rep, fabrica);
    // The proposed name is the default for the REP's serial and today's date.
    QCOMPARE(proposto, nomeArquivoAFDPadrao(kSerie));
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QCOMPARE(r.arquivo, proposto);
    // 20 records plus header and trailer.
    QCOMPARE(lido(proposto).count("\r\n"), 22);
    QCOMPARE(log("S"), 1);
    QCOMPARE(comJanelas.ultima(), QStringLiteral("Coleta realizada com sucesso!"));
    QCOMPARE(comJanelas.abertas, QStringList());

    // "Cancelar" ends the action: no log row, no collection.
    QTimer::singleShot(0, this, [] {
        auto *d = qobject_cast<TfColetaAFD *>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->btCancelar->click();
    });
    QCOMPARE(coletarAFD(nullptr, m_rep, fabrica).situacao, ResultadoColetaAFD::Situacao::NaoIniciada);
    QCOMPARE(linhas("tblogcoleta"), 1);
    // A REP without company: refused before the dialog.
    QCOMPARE(coletarAFD(nullptr, m_semEmpresa, fabrica).situacao, ResultadoColetaAFD::Situacao::NaoIniciada);
    QCOMPARE(comJanelas.ultima(), QStringLiteral("Receba a empresa deste coletor, antes de continuar"));
}

// The period typed in the dialog as an operator types it: an impossible date
// is refused where it is typed and nothing is collected; a whole date typed
// after a click is collected as typed.
void TesteColetaAFD::datasDigitadasNaColeta()
{
    for (int n = 1; n <= 20; ++n)
        m_disp.memoria += reg3(n, "10012024");
    ArquivoConfig().escreveBooleano("CONFIG", "VERAFD", false);
    auto fabrica = [this](const QString &, QObject *parent) -> MotorREP * {
        return new MotorTeste(m_disp, parent);
    };
    // A click over the year of a date field.
    auto clica = [](CampoData *campo) {
        QLineEdit *t = campo->edTexto;
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() - 8, t->height() / 2));
    };

    // 31/02 and Enter: the message, the dialog stays with the text as typed
    // and the focus in it; Esc then closes it as before.
    QStringList durante;
    // These are captured inside the timer while the dialog is still up, and checked after
    // coletarAFD returns, because a failed QVERIFY inside the lambda only leaves the lambda.
    bool aberto = false;
    bool foco = false;
    QString mostrado;
    QTimer::singleShot(0, this, [&] {
        auto *d = qobject_cast<TfColetaAFD *>(QApplication::activeModalWidget());
        QVERIFY(d);
        QVERIFY(QTest::qWaitForWindowActive(d));
        // The checkbox is clicked near its left edge, as a person would click it; this enables the
        // date fields.
        QTest::mouseClick(d->cbFiltrar, Qt::LeftButton, {}, QPoint(8, d->cbFiltrar->height() / 2));
        QVERIFY(d->edDe->isEnabled());
        clica(d->edDe);
        QTest::keyClicks(d->edDe->edTexto, "31022026");
        QTest::keyClick(d->edDe->edTexto, Qt::Key_Return);
        // Lets the refusal message be shown before the state is read.
        QCoreApplication::processEvents();
        durante = m_gravada.textos();
        aberto = d->isVisible();
        foco = d->edDe->edTexto->hasFocus();
        mostrado = d->edDe->edTexto->displayText();
        QTest::keyClick(d->edDe->edTexto, Qt::Key_Escape);
    });
    QCOMPARE(coletarAFD(nullptr, m_rep, fabrica).situacao, ResultadoColetaAFD::Situacao::NaoIniciada);
    // 2026 is not a leap year, so its February runs only to 28.
    QCOMPARE(durante,
             QStringList{QStringLiteral("Data inicial inválida: 31/02/2026. Em fevereiro de 2026 o dia "
                                        "vai de 01 a 28. Informe uma data existente no formato "
                                        "dd/mm/aaaa.")});
    QVERIFY(aberto);
    QVERIFY(foco);
    QCOMPARE(mostrado, QStringLiteral("31/02/2026"));
    QCOMPARE(m_gravada.textos(), durante); // Esc says nothing more
    QCOMPARE(m_disp.coletas, 0);
    QCOMPARE(linhas("tblogcoleta"), 0);

    // The same with a click on "Coletar" over an incomplete end date, then
    // "Cancelar".
    m_gravada.limpa();
    QTimer::singleShot(0, this, [&] {
        auto *d = qobject_cast<TfColetaAFD *>(QApplication::activeModalWidget());
        QVERIFY(d);
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->cbFiltrar->click();
        clica(d->edA);
        // Only four digits are typed, so the year is still blank and shows as ____ in the message.
        QTest::keyClicks(d->edA->edTexto, "1001");
        QTest::mouseClick(d->btColetar, Qt::LeftButton);
        QCoreApplication::processEvents();
        durante = m_gravada.textos();
        foco = d->edA->edTexto->hasFocus();
        // "Cancelar" by mouse closes it over the wrong date without a word.
        // A person's click: the events queued by the press run before the release.
        QTest::mousePress(d->btCancelar, Qt::LeftButton);
        QCoreApplication::processEvents();
        QTest::mouseRelease(d->btCancelar, Qt::LeftButton);
        aberto = d->isVisible();
        // If the click left the dialog open, it is rejected here so that coletarAFD returns and
        // the case fails on aberto instead of hanging.
        if (aberto)
            d->reject();
    });
    QCOMPARE(coletarAFD(nullptr, m_rep, fabrica).situacao, ResultadoColetaAFD::Situacao::NaoIniciada);
    QCOMPARE(durante,
             QStringList{QStringLiteral("Data final incompleta: 10/01/____. Informe o dia e o mês com "
                                        "dois dígitos e o ano com quatro, no formato dd/mm/aaaa.")});
    QVERIFY(foco);
    QVERIFY(!aberto);
    QCOMPARE(m_gravada.textos(), durante);
    QCOMPARE(m_disp.coletas, 0);

    // Whole dates typed after a click (start) and after Tab (end), then
    // Enter: collected for that period.
    m_gravada.limpa();
    QTimer::singleShot(0, this, [&] {
        auto *d = qobject_cast<TfColetaAFD *>(QApplication::activeModalWidget());
        QVERIFY(d);
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->cbFiltrar->click();
        clica(d->edDe);
        QTest::keyClicks(d->edDe->edTexto, "09012024");
        QTest::keyClick(d->edDe->edTexto, Qt::Key_Tab);
        QTest::keyClicks(d->edA->edTexto, "10012024");
        QTest::keyClick(d->edA->edTexto, Qt::Key_Return);
    });
    const ResultadoColetaAFD r = coletarAFD(nullptr, m_rep, fabrica);
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QCOMPARE(m_disp.coletas, 1);
    // The typed period reaches the device as filter "S" with 9 and 10 January 2024.
    QCOMPARE(m_disp.filtro, QStringLiteral("S"));
    QCOMPARE(m_disp.inicio, QDate(2024, 1, 9));
    QCOMPARE(m_disp.fim, QDate(2024, 1, 10));
    QCOMPARE(m_gravada.ultima(), QStringLiteral("Coleta realizada com sucesso!"));
}

void TesteColetaAFD::registroInacabadoNoFimDaMemoria()
{
    // The memory read ends inside record 30: it stays out of the file and of
    // tbafd until the next collection brings it whole.
    for (int n = 1; n <= 29; ++n)
        m_disp.memoria += reg3(n, "10012024");
    const QString inteiro = reg3(30, "10012024");
    // Only the first 20 of record 30's 36 characters: 29 * 36 + 20 = 1064 characters, which is two
    // pages plus a 40-character cache holding the last 20 characters of record 29 and the first 20
    // of record 30.
    m_disp.memoria += inteiro.left(20);
    QCOMPARE(coleta(m_rep, m_pasta->arquivo("AFD1.txt")).situacao,
             ResultadoColetaAFD::Situacao::ComRegistros);
    // 31 lines: header, records 1 to 29 and trailer; the cut record is left out of both the file
    // and tbafd.
    QCOMPARE(lido(m_pasta->arquivo("AFD1.txt")).count("\r\n"), 31);
    QCOMPARE(linhas("tbafd"), 29);

    // The rest of record 30 and the whole of record 31 complete the memory, so the next file has
    // all 31 records and tbafd gets record 30 whole.
    m_disp.memoria += inteiro.mid(20) + reg3(31, "10012024");
    QCOMPARE(coleta(m_rep, m_pasta->arquivo("AFD2.txt")).situacao,
             ResultadoColetaAFD::Situacao::ComRegistros);
    QCOMPARE(lido(m_pasta->arquivo("AFD2.txt")).count("\r\n"), 33);
    QCOMPARE(linhas("tbafd"), 31);
    QCOMPARE(valor(m_banco->conexao(false), "select conteudo from tbafd where nsr = '000000030'").toString(),
             inteiro.trimmed());
}

void TesteColetaAFD::entregaAoRHAposColeta_data()
{
    QTest::addColumn<int>("nivel");
    QTest::addColumn<bool>("pergunta");
    QTest::newRow("1: pergunta") << 1 << true;
    QTest::newRow("2: nada") << 2 << false;
}

// The HR hand-over still follows a collection with records (level 1 asks
// first; answered No it stops there, so no HR database is touched).
void TesteColetaAFD::entregaAoRHAposColeta()
{
    QFETCH(int, nivel);
    QFETCH(bool, pergunta);
    // Level 1 asks before the hand-over and level 2 does not ask; the question is scripted to be
    // answered No.
    ArquivoConfig().escreveInteiro("INTEGRA", "NIVEL", nivel);
    m_gravada.respostas = {false};
    for (int n = 1; n <= 3; ++n)
        m_disp.memoria += reg3(n, "10012024");
    const ResultadoColetaAFD r = coleta(m_rep, m_pasta->arquivo("AFDrh.txt"));
    // Level 2 is written back before any check, so a failure below does not leave level 1 in place
    // for later tests.
    ArquivoConfig().escreveInteiro("INTEGRA", "NIVEL", 2);
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QCOMPARE(m_gravada.textos().first(), QStringLiteral("Coleta realizada com sucesso!"));
    int perguntas = 0;
    // Counts the messages that were questions.
    for (const auto &m : m_gravada.mensagens)
        perguntas += m.pergunta;
    QCOMPARE(perguntas, pergunta ? 1 : 0);
    // When there was a question, it is the last message, and its text is checked.
    if (pergunta)
        QVERIFY(m_gravada.ultima().contains("Horatrix"));
}

void TesteColetaAFD::conferenciaAposColeta_data()
{
    QTest::addColumn<QString>("ruim");
    QTest::addColumn<int>("linhaRuim");
    QTest::newRow("limpo") << QString() << 0;
    // A PIS whose check digit is wrong: the layout refuses the record.
    QTest::newRow("pis invalido") << nsr(6) + "3" + "10012024" + "0800" + "012345678901" + "\r\n" << 7;
}

void TesteColetaAFD::conferenciaAposColeta()
{
    QFETCH(QString, ruim);
    QFETCH(int, linhaRuim);
    for (int n = 1; n <= 5; ++n)
        m_disp.memoria += reg3(n, "10012024");
    m_disp.memoria += ruim;
    const QString arquivo = m_pasta->arquivo("AFDconf.txt");
    const ResultadoColetaAFD r = coleta(m_rep, arquivo);
    QCOMPARE(r.situacao, ResultadoColetaAFD::Situacao::ComRegistros);
    QVERIFY(m_gravada.textos().contains("Coleta realizada com sucesso!"));
    if (ruim.isEmpty()) {
        QCOMPARE(m_gravada.ultima(), QStringLiteral("Coleta realizada com sucesso!"));
        QVERIFY(r.avisoConferencia.isEmpty());
        return;
    }
    // The warning follows the success, as a warning; the file keeps the record as sent.
    QCOMPARE(m_gravada.textos().size(), 2);
    QCOMPARE(m_gravada.ultima(), r.avisoConferencia);
    QCOMPARE(m_gravada.mensagens.last().icone, Icone::Aviso);
    QVERIFY2(r.avisoConferencia.startsWith("O AFD coletado tem 1 erro(s)"), qPrintable(r.avisoConferencia));
    QVERIFY2(r.avisoConferencia.contains(QStringLiteral("linha %1").arg(linhaRuim)),
             qPrintable(r.avisoConferencia));
    QVERIFY(lido(arquivo).contains(ruim.toLatin1()));
    // The warning does not stop the file from being opened.
    QCOMPARE(m_abertos, QStringList{arquivo});
}

void TesteColetaAFD::comandoCollect_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("valido");
    // Exactly one of --rep and --code is required. --from needs --to, must be a real date and must
    // not be later than --to. Unknown options and a non-numeric --rep are refused.
    QTest::newRow("rep") << QStringList{"--rep", "3"} << true;
    QTest::newRow("codigo e periodo")
        << QStringList{"--code", "X", "--from", "01/01/2024", "--to", "02/01/2024"} << true;
    QTest::newRow("nenhum") << QStringList{"--file", "a.txt"} << false;
    QTest::newRow("os dois") << QStringList{"--rep", "3", "--code", "X"} << false;
    QTest::newRow("so inicio") << QStringList{"--rep", "3", "--from", "01/01/2024"} << false;
    QTest::newRow("invertido") << QStringList{"--rep", "3", "--from", "02/01/2024", "--to", "01/01/2024"}
                               << false;
    QTest::newRow("data invalida") << QStringList{"--rep", "3", "--from", "31/02/2024", "--to", "01/03/2024"}
                                   << false;
    QTest::newRow("desconhecido") << QStringList{"--rep", "3", "--xyz"} << false;
    QTest::newRow("rep sem numero") << QStringList{"--rep", "abc"} << false;
}

void TesteColetaAFD::comandoCollect()
{
    QFETCH(QStringList, args);
    QFETCH(bool, valido);
    cli::OpcoesColeta o;
    QString e;
    QCOMPARE(cli::leOpcoesColeta(args, &o, &e), valido);
    // The error text is filled exactly when the options are refused.
    QCOMPARE(e.isEmpty(), valido);
}

void TesteColetaAFD::comandoCollectExecuta()
{
    for (int n = 1; n <= 20; ++n)
        m_disp.memoria += reg3(n, "10012024");
    auto fabrica = [this](const QString &modelo, QObject *parent) -> MotorREP * {
        // Models other than "TESTE" get no engine at all here.
        return modelo == QLatin1String("TESTE") ? new MotorTeste(m_disp, parent) : nullptr;
    };
    const QString arquivo = m_pasta->arquivo("agendado.txt");
    // An existing file with other content: the command replaces it without asking, unlike the
    // dialog.
    QFile velho(arquivo);
    QVERIFY(velho.open(QIODevice::WriteOnly));
    velho.write("antigo");
    velho.close();
    cli::OpcoesColeta o;
    QString e;
    QVERIFY(cli::leOpcoesColeta({"--code", kSerie, "--file", arquivo}, &o, &e));
    QString saida, erros;
    QTextStream s(&saida), er(&erros);
    // Exit code 0 on success, and the output names the collected file.
    QCOMPARE(cli::executaColeta(o, s, er, fabrica), 0);
    QVERIFY2(saida.contains("Coleta realizada com sucesso!"), qPrintable(saida));
    QVERIFY(saida.contains("AFD: " + arquivo));
    QCOMPARE(lido(arquivo).count("\r\n"), 22); // replaced without a question
    QCOMPARE(linhas("tbafd"), 20);

    // Failures exit non-zero.
    saida.clear();
    // Each failure below exits with 1: a serial mismatch, an unknown code and a REP without a
    // company.
    m_disp.serie = "00004000010000777";
    QCOMPARE(cli::executaColeta(o, s, er, fabrica), 1);
    QVERIFY(saida.contains("O coletor selecionado é diferente do que está ligado."));
    QVERIFY(cli::leOpcoesColeta({"--code", "NAOEXISTE"}, &o, &e));
    QCOMPARE(cli::executaColeta(o, s, er, fabrica), 1);
    QVERIFY(cli::leOpcoesColeta({"--rep", QString::number(m_semEmpresa)}, &o, &e));
    QCOMPARE(cli::executaColeta(o, s, er, fabrica), 1);
}

QTEST_MAIN(TesteColetaAFD)
#include "test_coletaafd.moc"
