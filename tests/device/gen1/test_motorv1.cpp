// The first-generation engine against the simulated device, on a real TCP
// socket on loopback and on a real pseudo-terminal.

#include "data/sistema.h"
#include "device/common/retorno.h"
#include "device/gen1/motorv1.h"
#include "device/gen1/tfrep.h"
#include "device/janela/janelacomunicacao.h"
#include "linhav1.h"
#include "simulador1.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::sim;

namespace {
// Shortened timings: every pause a few ms, a tick of 300 ms.
TemporizacaoV1 rapida()
{
    TemporizacaoV1 t;
    // The 300 ms tick is the unit the other cases scale from: respostaAposCincoTicks delays the
    // reply by 300 * 11 / 2 = 1650 ms, and respostasRuins cuts the tick to 100 ms where no reply
    // can succeed anyway.
    t.tmTimeout = 300;
    t.tmFinaliza = 10;
    t.tmFinalizaCurto = 5;
    t.esperaConexao = 2000;
    t.pausaDespertar = 5;
    t.pausaAntesEnvio = 1;
    t.pausaEnvio = 5;
    t.esperaFechamento = 5;
    return t;
}

// Reads a log file written under the test folder into its non-empty lines; a missing file yields
// an empty list, so a count or list comparison fails instead of the case crashing.
QStringList linhas(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList r;
    for (const QString &l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        r << l.mid(12); // without the time
    return r;
}
} // namespace

// Each slot with a matching _data slot that calls colunas() runs twice, once over loopback TCP and
// once over the pseudo-terminal; slots without one pick their link inside the body.
class TestMotorV1 : public QObject, private teste::LinhaV1
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void status_data() { colunas(); }
    void status();
    void relogio_data();
    void relogio();
    void relogioInvalidoNadaEnviado_data() { colunas(); }
    void relogioInvalidoNadaEnviado();
    void funcionario_data();
    void funcionario();
    void funcionarioAnaNoFio_data() { colunas(); }
    void funcionarioAnaNoFio();
    void matriculaLongaAntesDoLink_data() { colunas(); }
    void matriculaLongaAntesDoLink();
    void empregadorEnvio_data();
    void empregadorEnvio();
    void empregadorIdaEVolta_data() { colunas(); }
    void empregadorIdaEVolta();
    void empregadorAusente_data() { colunas(); }
    void empregadorAusente();
    void leituraMT_data() { colunas(); }
    void leituraMT();
    void leituraMTVazia_data() { colunas(); }
    void leituraMTVazia();
    void leituraMTArquivoInvalido();
    void despertarDuplo_data() { colunas(); }
    void despertarDuplo();
    void statusSemRespostaRepetido_data() { colunas(); }
    void statusSemRespostaRepetido();
    void statusSoDespertaLimitado_data() { colunas(); }
    void statusSoDespertaLimitado();
    void respostaAposCincoTicks_data() { colunas(); }
    void respostaAposCincoTicks();
    void respostasRuins_data();
    void respostasRuins();
    void linhaDerrubada();
    void respostaGotejandoTermina_data() { colunas(); }
    void respostaGotejandoTermina();
    void escRecusadoDuranteConversa();
    void janelaSegueConversaJaIniciada();
    void portaInexistente();
    void conexaoRecusada();
    void conexaoNaoFeitaNaEspera();
    void velocidadeDaLinha_data();
    void velocidadeDaLinha();
    void finalizaCurtoDepoisDoFuncionario_data() { colunas(); }
    void finalizaCurtoDepoisDoFuncionario();
    void ocupado();
    void segundaOperacaoReabre_data() { colunas(); }
    void segundaOperacaoReabre();
    void rastrosDesligados();
    void rastrosLigados();
    void ritmoDaLinha();
    void temposReaisStatus();
    void janelaFechaSozinha();
};

void TestMotorV1::init()
{
    // A fresh folder and simulator for every case; inicia() also sets RetornoComunicacao to a
    // non-empty value, so a case that expects it empty proves the engine cleared it.
    inicia();
}

void TestMotorV1::cleanup()
{
    encerra();
}

void TestMotorV1::status()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    // The simulator's serial number, record counter and clock are what the status reply must carry
    // back.
    m_sim->estado().serial = QStringLiteral("00004000100099999");
    m_sim->estado().nsr = 1234;
    m_sim->estado().acertaRelogio(QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9)));
    MotorV1 m(rapida());
    QVERIFY(m.Status(p));
    QVERIFY(executa(m));
    // Only the prefix up to the minutes is checked, so the seconds are not compared.
    QVERIFY2(RetornoComunicacao.startsWith(QLatin1String("0;01/03/24 14:05:")),
             qPrintable(RetornoComunicacao));
    // Worked offsets: "0;" is 2 characters and "01/03/24 14:05:ss" is 17, so the rest starts at
    // 19; ';' sits at 19, the 9-digit counter 000001234 at 20–28, ';' at 29 and the 17-character
    // serial at 30–46.
    QCOMPARE(RetornoComunicacao.mid(19), QStringLiteral(";000001234;00004000100099999;"));
    QCOMPARE(RetornoComunicacao.mid(30, 17), QStringLiteral("00004000100099999"));
    QCOMPARE(m.numeroSerie(), QStringLiteral("00004000100099999"));
    // A single status operation sends the device exactly one TCM command.
    QCOMPARE(m_sim->comandos(), QList<QByteArray>{"TCM"});
    QCOMPARE(m.situacao(), QStringLiteral("Fim da comunicação"));
    QCOMPARE(m.titulo(), QStringLiteral("Status"));
    QCOMPARE(m.legenda(), linha == QLatin1String("tcp")
                              ? QStringLiteral("Comunicação com REP - V1.0  -  TCP/IP")
                              : QStringLiteral("Comunicação com REP - V1.0  -  COM7"));
    // A 52-byte status reply is accepted too.
    m_sim->defeitos().tamanhoStatus = 52;
    QVERIFY(m.Status(p));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao.mid(30, 17), QStringLiteral("00004000100099999"));
}

void TestMotorV1::relogio_data()
{
    // Each link gets one accepting row and two refusing rows; a refusal code from the simulator
    // maps to return codes 16 and 17.
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QByteArray>("recusa");
    QTest::addColumn<QString>("esperado");
    for (const char *l : {"tcp", "pty"}) {
        QTest::addRow("%s ok", l) << l << QByteArray() << "0;Data/Hora acertadas";
        QTest::addRow("%s MR", l) << l << QByteArray("!MR") << "16;MRP Cheia - data/hora não acertadas";
        QTest::addRow("%s ME", l) << l << QByteArray("!ME")
                                  << "17;Erro na mrp - data/hora não acertadas - consulte seu fornecedor";
    }
}

void TestMotorV1::relogio()
{
    QFETCH(QString, linha);
    QFETCH(QByteArray, recusa);
    QFETCH(QString, esperado);
    const auto p = prepara(linha);
    m_sim->defeitos().recusa = recusa;
    MotorV1 m(rapida());
    QVERIFY(m.AcertaDataHora(p, "01", "03", "2024", "14", "05", "09"));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, esperado);
    // Trace of the request body: the arguments day 01, month 03, year 2024, 14:05:09 go out as
    // seconds 09, minutes 05, hours 14, day 01, month 03 and two-digit year 24, followed by the
    // four bytes shown.
    QCOMPARE(m_sim->pedidos(), QList<QByteArray>{QByteArray("CLK"
                                                            "09051406010324"
                                                            "00C3")});
    // The simulator's clock only changes when it accepted the request.
    if (recusa.isEmpty())
        QCOMPARE(m_sim->estado().relogio().date(), QDate(2024, 3, 1));
}

void TestMotorV1::relogioInvalidoNadaEnviado()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    MotorV1 m(rapida());
    // 31 February is rejected before any link is opened: the device sees no wake-up and no
    // request.
    QVERIFY(m.AcertaDataHora(p, "31", "02", "2024", "10", "00", "00"));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("2;Formato de data/hora inválido"));
    QCOMPARE(m_sim->despertares(), 0);
    QVERIFY(m_sim->pedidos().isEmpty());
}

void TestMotorV1::funcionario_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QByteArray>("recusa");
    QTest::addColumn<QString>("esperado");
    for (const char *l : {"tcp", "pty"}) {
        // Three refusal codes map to return codes 18, 19 and 20, each with its own text.
        QTest::addRow("%s ok", l) << l << QByteArray() << "0;Funcionário enviado";
        QTest::addRow("%s MT", l) << l << QByteArray("!MT")
                                  << "18;MT cheia - funcionário não enviado - troque o rep";
        QTest::addRow("%s MR", l) << l << QByteArray("!MR")
                                  << "19;MRP cheia - funcionário não enviado - troque o rep";
        QTest::addRow("%s ME", l) << l << QByteArray("!ME")
                                  << "20;Erro na mrp - funcionário não enviado - consulte seu fornecedor";
    }
}

void TestMotorV1::funcionario()
{
    QFETCH(QString, linha);
    QFETCH(QByteArray, recusa);
    QFETCH(QString, esperado);
    const auto p = prepara(linha);
    m_sim->defeitos().recusa = recusa;
    MotorV1 m(rapida());
    QVERIFY(m.EnviaFuncionario(p, "77", "1234", "12345678901", QStringLiteral("JOSÉ"), 0));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, esperado);
    // The timing read back from the engine is still the 5 ms given through rapida().
    QCOMPARE(m.temporizacao().tmFinalizaCurto, 5);
    if (recusa.isEmpty()) {
        QCOMPARE(m_sim->estado().funcionarios.size(), 1);
        // The name is stored followed by its ';' terminator.
        QCOMPARE(m_sim->estado().funcionarios[0].nome.left(5), QStringLiteral("JOSÉ;"));
    }
}

void TestMotorV1::funcionarioAnaNoFio()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    MotorV1 m(rapida());
    // The arguments are deliberately short so the padding of each field shows on the wire.
    QVERIFY(m.EnviaFuncionario(p, "123", "45", "1234567890", "ANA", 0));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Funcionário enviado"));
    // Worked layout: "123" is padded on the right with zeros to 6 characters, "45" on the left to
    // 8 ("00000045"), "1234567890" on the left to 12, and "ANA;" with 48 spaces fills a
    // 52-character name, then CRLF; v1::somaVerificacao of that payload follows it after "FUN".
    const QByteArray carga =
        QByteArray("123000") + "00000045" + "001234567890" + "ANA;" + QByteArray(48, ' ') + "\r\n";
    QCOMPARE(m_sim->pedidos(), QList<QByteArray>{QByteArray("FUN") + carga + v1::somaVerificacao(carga)});
}

void TestMotorV1::matriculaLongaAntesDoLink()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    MotorV1 m(rapida());
    // The second field was 8 characters wide in funcionarioAnaNoFio; nine digits here exceed it,
    // so code 4 comes back with no wake-up sent.
    QVERIFY(m.EnviaFuncionario(p, "1", "123456789", "1", "ANA", 0));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("4;Tamanho inválido para o campo matrícula"));
    QCOMPARE(m_sim->despertares(), 0);
    // MensagemRetorno carries its own text, naming the field in capitals, which differs from the
    // one in RetornoComunicacao.
    QCOMPARE(MensagemRetorno(), QStringLiteral("Tamanho inválido para o campo MATRICULA"));
}

void TestMotorV1::empregadorEnvio_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QByteArray>("recusa");
    QTest::addColumn<QString>("esperado");
    for (const char *l : {"tcp", "pty"}) {
        // Refusals map to codes 21 and 22; every row still sends exactly one request.
        QTest::addRow("%s ok", l) << l << QByteArray() << "0;Empresa enviada";
        QTest::addRow("%s MR", l) << l << QByteArray("!MR")
                                  << "21;MRP cheia - empresa não enviada - troque o rep";
        QTest::addRow("%s ME", l) << l << QByteArray("!ME")
                                  << "22;Erro na mrp - empresa não enviada - consulte seu fornecedor";
    }
}

void TestMotorV1::empregadorEnvio()
{
    QFETCH(QString, linha);
    QFETCH(QByteArray, recusa);
    QFETCH(QString, esperado);
    const auto p = prepara(linha);
    m_sim->defeitos().recusa = recusa;
    MotorV1 m(rapida());
    QVERIFY(m.EnviaEmpregador(p, "ACME", "12345678901", "", "Rua A", 1));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, esperado);
    QCOMPARE(m_sim->pedidos().size(), 1);
    // Offset 153 matches a 3-byte command followed by the 150-character name field seen in
    // empregadorIdaEVolta; the 11-digit document arrives zero-padded on the left to 14 characters.
    QCOMPARE(m_sim->pedidos()[0].mid(153, 14), QByteArray("00012345678901"));
}

void TestMotorV1::empregadorIdaEVolta()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    MotorV1 m(rapida());
    // The name holds non-ASCII letters so the round trip also checks their encoding.
    QVERIFY(m.EnviaEmpregador(p, QStringLiteral("PADARIA SÃO JOÃO"), "12345678000190", "12", "Centro", 0));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Empresa enviada"));
    QVERIFY(m.RecebeEmpregador(p));
    QVERIFY(executa(m));
    // Everything after "0;" is split on '|' into five fields, the first being the "1" checked by
    // left(3).
    const QStringList campos = RetornoComunicacao.mid(2).split(QLatin1Char('|'));
    QCOMPARE(RetornoComunicacao.left(3), QStringLiteral("0;1"));
    QCOMPARE(campos.size(), 5);
    // The terminator comes back as a blank; every field at its full width.
    QCOMPARE(campos[1], QStringLiteral("PADARIA SÃO JOÃO ").leftJustified(150, QLatin1Char(' ')));
    QCOMPARE(campos[2], QStringLiteral("12345678000190"));
    // "12" comes back zero-padded on the left to 12 characters.
    QCOMPARE(campos[3], QStringLiteral("000000000012"));
    QCOMPARE(campos[4], QStringLiteral("Centro ").leftJustified(100, QLatin1Char(' ')));
    // The engine also parses the received employer; its tipo reads 1.
    QCOMPARE(m.empregador().tipo, 1);
}

void TestMotorV1::empregadorAusente()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    MotorV1 m(rapida());
    QVERIFY(m.RecebeEmpregador(p));
    QVERIFY(executa(m));
    // A device holding no employer yields code 23 instead of an empty or garbled record.
    QCOMPARE(RetornoComunicacao, QStringLiteral("23;Envie o empregador"));
    QCOMPARE(MensagemRetorno(), QStringLiteral("Envie o empregador antes de coletar"));
}

void TestMotorV1::leituraMT()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    // The records are stored already in wire layout: 6 + 8 + 12 + 52 characters, the name padded
    // after its ';'.
    FuncionarioRep1 a{"123000", "00000045", "001234567890", QStringLiteral("ANA;").leftJustified(52)};
    FuncionarioRep1 b{"000001", "00000046", "001234567891", QStringLiteral("JOÃO;").leftJustified(52)};
    m_sim->estado().funcionarios = {a, b};
    MotorV1 m(rapida());
    const QString arquivo = m_pasta->arquivo(QStringLiteral("mt.txt"));
    QVERIFY(m.LeituraMT(p, arquivo));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Leitura realizada com sucesso"));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    // The file gets the records verbatim, each ending in CRLF, one byte per character: Ã is the
    // single byte 0xC3, so "JOÃO;" (5 characters) takes 47 spaces and "ANA;" takes 48.
    QCOMPARE(conteudo, QByteArray("12300000000045001234567890ANA;") + QByteArray(48, ' ') + "\r\n" +
                           "00000100000046001234567891JO\xC3O;" + QByteArray(47, ' ') + "\r\n");
}

void TestMotorV1::leituraMTVazia()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    const QString arquivo = m_pasta->arquivo(QStringLiteral("mt.txt"));
    {
        QFile velho(arquivo);
        QVERIFY(velho.open(QIODevice::WriteOnly));
        // Pre-existing content that an empty reading must not leave behind.
        velho.write("conteudo antigo\r\n");
    }
    MotorV1 m(rapida());
    QVERIFY(m.LeituraMT(p, arquivo));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Leitura realizada com sucesso"));
    QVERIFY(QFile::exists(arquivo));
    // With no records the old file is replaced by an empty one, not left as it was nor deleted.
    QCOMPARE(QFileInfo(arquivo).size(), 0);
}

void TestMotorV1::leituraMTArquivoInvalido()
{
    const auto p = prepara(QStringLiteral("tcp"));
    MotorV1 m(rapida());
    // A name of only blanks is code 7 and is refused before the device is woken.
    QVERIFY(m.LeituraMT(p, QStringLiteral("   ")));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("7;Nome de arquivo inválido"));
    QCOMPARE(m_sim->despertares(), 0);
    // A folder that does not exist: code 8 with the system's reason.
    QVERIFY(m.LeituraMT(p, m_pasta->arquivo(QStringLiteral("nao/existe/mt.txt"))));
    QVERIFY(executa(m));
    QVERIFY2(RetornoComunicacao.startsWith(QStringLiteral("8;Não foi possível gravar o arquivo. Mensagem: ")),
             qPrintable(RetornoComunicacao));
    // The fixed prefix is 47 characters, so more than 48 means some reason text follows it.
    QVERIFY(RetornoComunicacao.size() > 48);
}

void TestMotorV1::despertarDuplo()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    // DEBUG turns on log.txt in the test folder; without it no log is written, as
    // rastrosDesligados shows.
    ArquivoConfig().escreveBooleano(QStringLiteral("CONFIG"), QStringLiteral("DEBUG"), true);
    m_sim->defeitos().despertarDuplo = true;
    MotorV1 m(rapida());
    QVERIFY(m.AcertaDataHora(p, "01", "03", "2024", "14", "05", "09"));
    QVERIFY(executa(m));
    // Empty rather than the value inicia() left, so the engine cleared it without a result.
    QVERIFY(RetornoComunicacao.isEmpty());
    QVERIFY(m_sim->pedidos().isEmpty());
    QCOMPARE(m_sim->despertares(), 1);
    // Six ticks without a usable answer end the conversation; only one wake-up reached the device
    // and no request followed it.
    QCOMPARE(linhas(m_pasta->arquivo(QStringLiteral("log.txt"))).filter(QStringLiteral("TMTIMEOUT")).size(),
             6);
    // The command under repeat (the clock marks itself) and the step still waiting for "!".
    QCOMPARE(linhas(m_pasta->arquivo(QStringLiteral("log.txt"))).filter(QStringLiteral("TMTIMEOUT")),
             QStringList(6, QStringLiteral("  -  TMTIMEOUT  102 -  CMD_INICIASERIAL")));
    QCOMPARE(m.situacao(), QStringLiteral("Fim da comunicação - Sem resposta do terminal"));
    QCOMPARE(MensagemRetorno(), QStringLiteral("Não houve resposta do terminal"));
}

void TestMotorV1::statusSemRespostaRepetido()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    // A silent device answers nothing at all, wake-ups included.
    m_sim->defeitos().silencioso = true;
    MotorV1 m(rapida());
    QVERIFY(m.Status(p));
    QVERIFY(executa(m));
    QVERIFY(RetornoComunicacao.isEmpty());
    // The first wake-up and one repeat on each of the first five ticks.
    QCOMPARE(m_sim->despertares(), 6);
    QCOMPARE(m.comandoRepeticao(), 0);
}

void TestMotorV1::statusSoDespertaLimitado()
{
    // A device that answers every wake-up but never the status request.
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    // Every wake-up is answered, so each attempt goes on to send TCM, six in all, and none is
    // answered.
    m_sim->defeitos().ignoraPedidos = true;
    MotorV1 m(rapida());
    QVERIFY(m.Status(p));
    QVERIFY(executa(m));
    QVERIFY(RetornoComunicacao.isEmpty());
    QCOMPARE(m_sim->despertares(), 6);
    QCOMPARE(m_sim->comandos(), QList<QByteArray>(6, "TCM"));
}

void TestMotorV1::respostaAposCincoTicks()
{
    // 5.5 ticks late: five silent ticks are counted, the answer is still served.
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    ArquivoConfig().escreveBooleano(QStringLiteral("CONFIG"), QStringLiteral("DEBUG"), true);
    // 1650 ms: silent ticks fire at 300, 600, 900, 1200 and 1500 ms, five in all, and the reply
    // lands before the sixth at 1800 ms.
    m_sim->defeitos().atrasoMs = rapida().tmTimeout * 11 / 2;
    MotorV1 m(rapida());
    QVERIFY(m.AcertaDataHora(p, "01", "03", "2024", "14", "05", "09"));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Data/Hora acertadas"));
    QCOMPARE(linhas(m_pasta->arquivo(QStringLiteral("log.txt"))).filter(QStringLiteral("TMTIMEOUT")).size(),
             5);
    // All five logged ticks belong to the clock step, since the wake-up was answered at once.
    QCOMPARE(linhas(m_pasta->arquivo(QStringLiteral("log.txt"))).filter(QStringLiteral("TMTIMEOUT")),
             QStringList(5, QStringLiteral("  -  TMTIMEOUT  102 -  CMD_ACERTADH")));
    // The attempt counter is back at 0 after the answer was served.
    QCOMPARE(m.tentativas(), 0);
}

void TestMotorV1::respostasRuins_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<QByteArray>("lixo");
    QTest::addColumn<int>("extras");
    QTest::addColumn<int>("faltando");
    // Each row damages one reply: garbage bytes in place of it, bytes added, or bytes missing;
    // every case must end without any result.
    for (const char *l : {"tcp", "pty"}) {
        QTest::addRow("%s relogio lixo", l) << l << "clock" << QByteArray("XYZ") << 0 << 0;
        QTest::addRow("%s relogio longo", l) << l << "clock" << QByteArray() << 1 << 0;
        QTest::addRow("%s relogio curto", l) << l << "clock" << QByteArray() << 0 << 1;
        QTest::addRow("%s status 51", l) << l << "status" << QByteArray() << 1 << 0;
        QTest::addRow("%s status curto", l) << l << "status" << QByteArray() << 0 << 10;
        QTest::addRow("%s status enorme", l) << l << "status" << QByteArray(5000, 'Z') << 0 << 0;
        QTest::addRow("%s empregador curto", l) << l << "employer" << QByteArray() << 0 << 1;
        QTest::addRow("%s empregador longo", l) << l << "employer" << QByteArray() << 3 << 0;
    }
}

void TestMotorV1::respostasRuins()
{
    QFETCH(QString, linha);
    QFETCH(QString, operacao);
    QFETCH(QByteArray, lixo);
    QFETCH(int, extras);
    QFETCH(int, faltando);
    const auto p = prepara(linha);
    m_sim->defeitos().lixo = lixo;
    m_sim->defeitos().bytesExtras = extras;
    m_sim->defeitos().bytesFaltando = faltando;
    TemporizacaoV1 t = rapida();
    t.tmTimeout = 100; // nothing here answers in time anyway
    MotorV1 m(t);
    // The operations' own return values are not checked; only the conversation's outcome matters
    // here.
    if (operacao == QLatin1String("clock"))
        m.AcertaDataHora(p, "01", "03", "2024", "14", "05", "09");
    else if (operacao == QLatin1String("status"))
        m.Status(p);
    else
        m.RecebeEmpregador(p);
    // executa still has to report the engine idle, so a bad reply must never leave the
    // conversation hanging.
    QVERIFY(executa(m));
    QVERIFY2(RetornoComunicacao.isEmpty(), qPrintable(RetornoComunicacao));
}

void TestMotorV1::linhaDerrubada()
{
    const auto p = prepara(QStringLiteral("tcp"));
    // Zero exchanges: the simulator drops the link before answering anything.
    m_sim->defeitos().derrubaAposTrocas = 0;
    MotorV1 m(rapida());
    QVERIFY(m.Status(p));
    QVERIFY(executa(m));
    QVERIFY(RetornoComunicacao.isEmpty());
    // A dropped link ends with the failure wording and no result, unlike a silent device.
    QCOMPARE(m.situacao(), QStringLiteral("Fim da comunicação - FALHA NA COMUNICAÇÃO"));
    QVERIFY(m_sim->linhaDerrubada());
}

void TestMotorV1::respostaGotejandoTermina()
{
    // One byte a second: every byte restarts the ticks, so only the reply's
    // own bound ends the status (repeated once, then no answer).
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    // 10 bit/s is one byte a second, as the comment above says.
    m_sim->defeitos().ritmoBps = 10;
    TemporizacaoV1 t = rapida();
    t.tmTimeout = 2000;
    // The 2500 ms reply bound is what ends each attempt, since the 2000 ms tick keeps restarting;
    // one repeat allows two attempts.
    t.limiteResposta = 2500;
    t.maxRepeticoesStatus = 1;
    MotorV1 m(t);
    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(m.Status(p));
    QVERIFY(executa(m, 60000));
    // Two bounded attempts plus the pauses must finish well under 40 s; executa is given 60 s so a
    // slow run fails here with its measured time.
    QVERIFY2(relogio.elapsed() < 40000, qPrintable(QString::number(relogio.elapsed())));
    QVERIFY(RetornoComunicacao.isEmpty());
    QCOMPARE(m.situacao(), QStringLiteral("Fim da comunicação - Sem resposta do terminal"));
}

void TestMotorV1::escRecusadoDuranteConversa()
{
    // The window's close rule: Esc (and the title bar's close) are refused
    // while the conversation runs; the window closes itself at its end.
    const auto p = prepara(QStringLiteral("tcp"));
    m_sim->defeitos().silencioso = true;
    TfREP janela(rapida());
    QVERIFY(janela.Status(p));
    bool visivelAposEsc = false;
    // The timer fires 50 ms into exec(), while the silent device keeps the conversation running.
    QTimer::singleShot(50, &janela, [&] {
        QTest::keyClick(&janela, Qt::Key_Escape);
        janela.close();
        // Read right after Esc and close(): still visible means both were refused.
        visivelAposEsc = janela.isVisible();
    });
    // exec() returns only when the window closes itself at the end of the conversation.
    janela.exec();
    QVERIFY(visivelAposEsc);
    QVERIFY(!janela.motor().emConversa());
    QVERIFY(RetornoComunicacao.isEmpty());
    QCOMPARE(janela.textoStatus(), QStringLiteral("Fim da comunicação - Sem resposta do terminal"));
}

// A window that starts following a conversation already under way (the
// exchange window over a flow whose engine has begun) shows its caption and
// step title at once, not a blank band until the next change.
void TestMotorV1::janelaSegueConversaJaIniciada()
{
    const auto p = prepara(QStringLiteral("tcp"));
    m_sim->defeitos().silencioso = true;
    MotorV1 m(rapida());
    QVERIFY(m.Status(p));
    // Status() returns while the conversation is still running, and the caption is already set.
    QVERIFY(!m.legendaAtual().isEmpty());
    JanelaComunicacao janela;
    // The labels are filled at the moment acompanha() is called, not at the next change signal.
    janela.acompanha(&m);
    QCOMPARE(janela.findChild<QLabel *>("lbLegenda")->text(), m.legendaAtual());
    QCOMPARE(janela.findChild<QLabel *>("lbComando")->text(), m.tituloAtual());
    // Lets the conversation finish before the window and the engine go out of scope.
    QVERIFY(executa(m));
}

void TestMotorV1::portaInexistente()
{
    MotorV1 m(rapida());
    // No simulator is prepared; serial index 0 cannot be opened and yields code 1 with the
    // system's message appended.
    QVERIFY(m.Status(parametrosSerial(0)));
    QVERIFY(executa(m));
    QVERIFY2(RetornoComunicacao.startsWith(
                 QStringLiteral("1;Não foi possível abrir a porta de comunicação. Mensagem: ")),
             qPrintable(RetornoComunicacao));
    // COM9 is mapped to a path with no device behind it, giving the same code 1.
    ArquivoConfig().escreveTexto(QStringLiteral("PORTAS"), QStringLiteral("COM9"),
                                 QStringLiteral("/dev/nao-existe"));
    QVERIFY(m.Status(parametrosSerial(9)));
    QVERIFY(executa(m));
    QVERIFY(RetornoComunicacao.startsWith(
        QStringLiteral("1;Não foi possível abrir a porta de comunicação. Mensagem: ")));
    QCOMPARE(MensagemRetorno(), QStringLiteral("Não foi possível abrir a porta de comunicação"));
}

void TestMotorV1::conexaoRecusada()
{
    // A port nobody listens on.
    quint16 porta = 0;
    {
        // The simulator is destroyed at the end of this block, so its port no longer has a
        // listener.
        SimuladorRep1 s;
        QVERIFY(s.escutaTCP());
        porta = s.portaTCP();
    }
    MotorV1 m(rapida());
    QVERIFY(m.Status(parametrosTCP(QStringLiteral("127.0.0.1"), porta)));
    QVERIFY(executa(m));
    // A refused connection has its own fixed text with no system message appended.
    QCOMPARE(RetornoComunicacao, QStringLiteral("1;Não foi possível conectar ao equipamento."));
}

void TestMotorV1::conexaoNaoFeitaNaEspera()
{
    // A listener with a backlog of 0 that never accepts: once one connection
    // waits in its queue, further handshakes are never completed.
    const int escuta = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(escuta >= 0);
    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tam = sizeof end;
    // Port 0 lets the system choose; getsockname then reads back the assigned port.
    QVERIFY(::bind(escuta, reinterpret_cast<sockaddr *>(&end), sizeof end) == 0);
    QVERIFY(::listen(escuta, 0) == 0);
    QVERIFY(::getsockname(escuta, reinterpret_cast<sockaddr *>(&end), &tam) == 0);
    const int cheio = ::socket(AF_INET, SOCK_STREAM, 0);
    // This connection sits in the queue and fills the zero backlog, so the engine's connection
    // attempt stays pending.
    QVERIFY(::connect(cheio, reinterpret_cast<sockaddr *>(&end), sizeof end) == 0);

    ArquivoConfig().escreveBooleano(QStringLiteral("CONFIG"), QStringLiteral("DEBUG"), true);
    TemporizacaoV1 t = rapida();
    t.esperaConexao = 600;
    // With ticks of 5 s, finishing within esperaConexao + 1500 ms can only come from the
    // connection wait giving up.
    t.tmTimeout = 5000; // a conversation that did connect would take far longer
    MotorV1 m(t);
    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(m.Status(parametrosTCP(QStringLiteral("127.0.0.1"), ntohs(end.sin_port))));
    QVERIFY(executa(m, 10000));
    const qint64 decorrido = relogio.elapsed();
    ::close(cheio);
    ::close(escuta);
    QVERIFY2(RetornoComunicacao.isEmpty(), qPrintable(RetornoComunicacao));
    QCOMPARE(m.situacao(), QStringLiteral("Fim da comunicação"));
    QCOMPARE(MensagemRetorno(), QStringLiteral("Não houve resposta do terminal"));
    // Worked bounds: at least 570 ms (95 % of 600) and under 2100 ms.
    QVERIFY2(decorrido >= t.esperaConexao * 95 / 100, qPrintable(QString::number(decorrido)));
    QVERIFY2(decorrido < t.esperaConexao + 1500, qPrintable(QString::number(decorrido)));
    // The log has no "Conectou" line: the engine gave up before any exchange.
    QCOMPARE(linhas(m_pasta->arquivo(QStringLiteral("log.txt"))),
             (QStringList{"  -  ComandoREP 09", "  -  comunicação finalizada", "  -  TMFINALIZA"}));
}

void TestMotorV1::velocidadeDaLinha_data()
{
    // Speed indexes of successive operations on one engine, and the line's speed
    // seen by the device during each.
    QTest::addColumn<QList<int>>("indices");
    QTest::addColumn<QList<int>>("velocidades");
    // Index 5 on a fresh engine gives 115200 bit/s; after index 0 it keeps the 9600 bit/s already
    // in use.
    QTest::newRow("índice 5 na criação") << QList<int>{5} << QList<int>{115200};
    QTest::newRow("índices 0 a 3") << QList<int>{0, 1, 2, 3} << QList<int>{9600, 19200, 57600, 115200};
    QTest::newRow("índice 5 mantém a velocidade em uso") << QList<int>{0, 5} << QList<int>{9600, 9600};
}

void TestMotorV1::velocidadeDaLinha()
{
    QFETCH(QList<int>, indices);
    QFETCH(QList<int>, velocidades);
    const auto p = prepara(QStringLiteral("pty"));
    QList<int> vistas;
    // Records the pseudo-terminal's speed at each request the device receives, one entry per
    // operation.
    connect(m_sim.get(), &SimuladorRep1::pedidoRecebido, this,
            [&vistas, this] { vistas << m_sim->velocidadePty(); });
    MotorV1 m(rapida());
    for (int indice : std::as_const(indices)) {
        // The configured index only takes effect after releConfiguracaoSerial() re-reads it.
        ArquivoConfig().escreveInteiro(QStringLiteral("CONFIG"), QStringLiteral("BAUDRATE"), indice);
        releConfiguracaoSerial();
        QVERIFY(m.Status(p));
        QVERIFY(executa(m));
        QVERIFY(retornoSucesso(RetornoComunicacao));
    }
    // Restores index 3 and re-reads it before the case ends.
    ArquivoConfig().escreveInteiro(QStringLiteral("CONFIG"), QStringLiteral("BAUDRATE"), 3);
    releConfiguracaoSerial();
    QCOMPARE(vistas, velocidades);
}

void TestMotorV1::finalizaCurtoDepoisDoFuncionario()
{
    // The gap between the end of a conversation and the link being closed is
    // tmFinaliza (plus the closing wait); from the employee operation on it is
    // the short one for the rest of the engine's life.
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    TemporizacaoV1 t = rapida();
    t.tmFinaliza = 600;
    t.tmFinalizaCurto = 40;
    MotorV1 m(t);
    QElapsedTimer relogio;
    relogio.start();
    qint64 fimConversa = -1;
    // Stamps the moment the conversation ends; executa() returns when the link closing is done,
    // and the gap between the two is what is measured.
    connect(&m, &MotorREP::situacaoAlterada, this, [&](const QString &s) {
        if (s == QStringLiteral("Fim da comunicação"))
            fimConversa = relogio.elapsed();
    });
    auto intervalo = [&]() -> qint64 {
        fimConversa = -1;
        if (!executa(m))
            return -1;
        // -1 when the engine did not finish or no end was signalled, so the bounds below fail.
        return fimConversa < 0 ? -1 : relogio.elapsed() - fimConversa;
    };

    QVERIFY(m.Status(p));
    const qint64 antes = intervalo();
    QVERIFY(retornoSucesso(RetornoComunicacao));
    QVERIFY(m.EnviaFuncionario(p, "77", "1234", "12345678901", QStringLiteral("JOSÉ"), 0));
    const qint64 funcionario = intervalo();
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Funcionário enviado"));
    QVERIFY(m.Status(p));
    const qint64 depois = intervalo();
    QVERIFY(retornoSucesso(RetornoComunicacao));

    const QString medidas = QStringLiteral("%1 %2 %3").arg(antes).arg(funcionario).arg(depois);
    // Worked bounds: before the employee operation the gap is at least 570 ms (95 % of 600); from
    // it on it is at least 38 ms (95 % of 40) and under 350 ms, well short of 600.
    QVERIFY2(antes >= t.tmFinaliza * 95 / 100, qPrintable(medidas));
    QVERIFY2(funcionario >= t.tmFinalizaCurto * 95 / 100 && funcionario < 350, qPrintable(medidas));
    QVERIFY2(depois >= t.tmFinalizaCurto * 95 / 100 && depois < 350, qPrintable(medidas));
}

void TestMotorV1::ocupado()
{
    const auto p = prepara(QStringLiteral("tcp"));
    MotorV1 m(rapida());
    QVERIFY(m.Status(p));
    // While a conversation runs, a second operation of any kind is refused and sends nothing.
    QVERIFY(!m.Status(p));
    QVERIFY(!m.RecebeEmpregador(p));
    QVERIFY(executa(m));
    QCOMPARE(m_sim->comandos(), QList<QByteArray>{"TCM"});
}

void TestMotorV1::segundaOperacaoReabre()
{
    QFETCH(QString, linha);
    const auto p = prepara(linha);
    MotorV1 m(rapida());
    QVERIFY(m.Status(p));
    QVERIFY(executa(m));
    QVERIFY(retornoSucesso(RetornoComunicacao));
    QVERIFY(m.AcertaDataHora(p, "02", "03", "2024", "08", "00", "00"));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Data/Hora acertadas"));
    // Each operation reaches the device with its own command, so a second one after the first ends
    // opens the link again.
    QCOMPARE(m_sim->comandos(), (QList<QByteArray>{"TCM", "CLK"}));
}

void TestMotorV1::rastrosDesligados()
{
    const auto p = prepara(QStringLiteral("tcp"));
    MotorV1 m(rapida());
    QVERIFY(m.Status(p));
    QVERIFY(executa(m));
    QVERIFY(retornoSucesso(RetornoComunicacao));
    // Without DEBUG and DEBUGCOM neither log file is created.
    QVERIFY(!QFile::exists(m_pasta->arquivo(QStringLiteral("log.txt"))));
    QVERIFY(!QFile::exists(m_pasta->arquivo(QStringLiteral("logPROTOCOLO.txt"))));
}

void TestMotorV1::rastrosLigados()
{
    const auto p = prepara(QStringLiteral("tcp"));
    ArquivoConfig().escreveBooleano(QStringLiteral("CONFIG"), QStringLiteral("DEBUG"), true);
    ArquivoConfig().escreveBooleano(QStringLiteral("CONFIG"), QStringLiteral("DEBUGCOM"), true);
    MotorV1 m(rapida());
    QVERIFY(m.AcertaDataHora(p, "01", "03", "2024", "14", "05", "09"));
    QVERIFY(executa(m));
    QCOMPARE(RetornoComunicacao, QStringLiteral("0;Data/Hora acertadas"));
    const QStringList log = linhas(m_pasta->arquivo(QStringLiteral("log.txt")));
    // ComandoREP lines mark steps; '#' is sent as the wake-up, '!' (33) answers it, and "!OK"
    // arrives byte by byte.
    const QStringList esperado{"  -  ComandoREP 08",
                               "  -  Conectou TCP/IP",
                               "  -  ComandoREP 11",
                               "  -  >>>>   #",
                               "  -  <<<< [CMD_INICIASERIAL]  33 (!)",
                               "  -  ComandoREP 17",
                               "  -  >>>>   CLK0905140601032400C3",
                               "  -  <<<< [CMD_ACERTADH]  33 (!)",
                               "  -  <<<< [CMD_ACERTADH]  79 (O)",
                               "  -  <<<< [CMD_ACERTADH]  75 (K)",
                               "  -  comunicação finalizada",
                               "  -  TMFINALIZA"};
    QCOMPARE(log, esperado);
    const QStringList prot = linhas(m_pasta->arquivo(QStringLiteral("logPROTOCOLO.txt")));
    // The protocol log has the device's bytes, the request and the handled reply, without the step
    // lines and without the wake-up sent.
    const QStringList esperadoProt{
        " - <<<< [CMD_INICIASERIAL]  33 (!)", " - >>>>  CLK0905140601032400C3",
        " - <<<< [CMD_ACERTADH]  33 (!)",     " - <<<< [CMD_ACERTADH]  79 (O)",
        " - <<<< [CMD_ACERTADH]  75 (K)",     " - |||| TRATARESPOSTA [CMD_ACERTADH] !OK"};
    QCOMPARE(prot, esperadoProt);
}

void TestMotorV1::ritmoDaLinha()
{
    // Bytes paced at 9600 bit/s over the pseudo-terminal arrive in many batches.
    const auto p = prepara(QStringLiteral("pty"));
    m_sim->defeitos().ritmoBps = 9600;
    // Index 0 is 9600 bit/s, matching the pace of the simulated device.
    ArquivoConfig().escreveInteiro(QStringLiteral("CONFIG"), QStringLiteral("BAUDRATE"), 0);
    releConfiguracaoSerial();
    // The ';' terminator comes back as a blank, hence "ACME " in the result below.
    m_sim->estado().nomeEmpregador = QStringLiteral("ACME;");
    m_sim->estado().cpfCnpj = QStringLiteral("12345678000190");
    MotorV1 m(rapida());
    QVERIFY(m.RecebeEmpregador(p));
    QVERIFY(executa(m));
    QVERIFY2(RetornoComunicacao.startsWith(QLatin1String("0;1|ACME ")), qPrintable(RetornoComunicacao));
    ArquivoConfig().escreveInteiro(QStringLiteral("CONFIG"), QStringLiteral("BAUDRATE"), 3);
    releConfiguracaoSerial();
}

void TestMotorV1::temposReaisStatus()
{
    // The protocol's own timings end to end, on both links.
    for (const QString linha : {QStringLiteral("tcp"), QStringLiteral("pty")}) {
        // A new simulator for each pass, so the pseudo-terminal pass does not start from the TCP
        // pass's simulator.
        m_sim = std::make_unique<SimuladorRep1>();
        const auto p = prepara(linha);
        // No timings given: the engine runs with its defaults, checked here before use.
        MotorV1 m;
        QCOMPARE(m.temporizacao().tmTimeout, 2000);
        QCOMPARE(m.temporizacao().ticksSemResposta, 6);
        QCOMPARE(m.temporizacao().tmFinaliza, 200);
        QCOMPARE(m.temporizacao().tmFinalizaCurto, 100);
        QCOMPARE(m.temporizacao().esperaConexao, 10000);
        QCOMPARE(m.temporizacao().pausaDespertar, 300);
        QVERIFY(m.Status(p));
        QVERIFY(executa(m));
        // Characters 30–46 of the result are the serial, as in status().
        QCOMPARE(RetornoComunicacao.mid(30, 17), m_sim->estado().serial);
    }
}

void TestMotorV1::janelaFechaSozinha()
{
    const auto p = prepara(QStringLiteral("tcp"));
    TfREP janela(rapida());
    QVERIFY(janela.Status(p));
    // exec() returns by itself once the conversation ends, leaving the window hidden.
    janela.exec();
    QVERIFY(!janela.isVisible());
    QVERIFY(retornoSucesso(RetornoComunicacao));
    QCOMPARE(janela.textoComando(), QStringLiteral("Status"));
    QCOMPARE(janela.textoStatus(), QStringLiteral("Fim da comunicação"));
    QCOMPARE(janela.textoLegenda(), QStringLiteral("Comunicação com REP - V1.0  -  TCP/IP"));
    // Bad input: the window still closes by itself.
    QVERIFY(janela.EnviaFuncionario(p, "1", "123456789", "1", "A", 0));
    janela.exec();
    QCOMPARE(RetornoComunicacao, QStringLiteral("4;Tamanho inválido para o campo matrícula"));
    // Nothing started: exec returns at once.
    QCOMPARE(janela.exec(), int(QDialog::Rejected));
}

QTEST_MAIN(TestMotorV1)
#include "test_motorv1.moc"
