// The AFD checker on files built here field by field from the two layouts:
// a clean file of each gives no finding; one planted fault gives exactly that
// finding at that line; bad input gives a finding that says so.
#include "afdcheck/confereafd.h"
#include "afdcheck/verificaafd.h"
#include "data/cp1252.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace kelvo;

namespace {

// Documents and REP number shared by both layouts' builders. The planted faults change single
// digits of them.
const QByteArray Cnpj = "11222333000181";
const QByteArray Cpf = "52998224725";
const QByteArray Pis = "012056412545"; // 12056412545 in the 12-digit field
const QByteArray Rep = "00004000000000101";

// Pads with c to exactly n bytes. Because truncation is on, longer input is cut, so a fixed-width
// field always keeps its width.
QByteArray esq(const QByteArray &b, int n, char c = ' ')
{
    return b.leftJustified(n, c, true);
}
// The NSR field is the number zero-padded to nine digits; for example, nsr(4) is "000000004".
QByteArray nsr(int n)
{
    return QByteArray::number(n).rightJustified(9, '0');
}
// Converts UTF-8 source text to Windows-1252 bytes, so each accented letter takes one byte, as in
// a real AFD.
QByteArray cp(const char *utf8)
{
    return paraCp1252(QString::fromUtf8(utf8));
}

// Records of a file: the checker's view is bytes, so the tests build bytes.
struct Arquivo
{
    QByteArray cabecalho;
    // Records in file order, each stored without its line end.
    QList<QByteArray> registros;
    QByteArray trailer; // empty: counted from the records
    QByteArray extra;   // after the trailer (671 signature)
    // When true, the built trailer counts types 2 to 7 instead of 2 to 5.
    bool p671 = false;
    // Line ending written after every line, including the header and the extra line. Tests set it
    // to a lone CR or a lone LF.
    QByteArray fim = "\r\n";

    int linhaDoRegistro(int i) const { return 2 + i; }
    int linhaDoTrailer() const { return 2 + int(registros.size()); }

    // Nine 9s, then for each type from 2 up a nine-digit count of records whose byte at index 9
    // (position 10, the type) matches, then a final 9. A 1510 trailer is 9 + 4×9 + 1 = 46 bytes
    // and a 671 trailer is 64.
    QByteArray montaTrailer() const
    {
        QByteArray t = "999999999";
        for (int tipo = 2; tipo <= (p671 ? 7 : 5); ++tipo) {
            int n = 0;
            for (const QByteArray &r : registros)
                n += r.at(9) == '0' + tipo;
            t += QByteArray::number(n).rightJustified(9, '0');
        }
        return t + "9";
    }
    // Joins header, records, trailer and the optional extra line, each followed by fim. An empty
    // trailer is built from the records.
    QByteArray bytes() const
    {
        QByteArray b = cabecalho + fim;
        for (const QByteArray &r : registros)
            b += r + fim;
        b += (trailer.isEmpty() ? montaTrailer() : trailer) + fim;
        if (!extra.isEmpty())
            b += extra + fim;
        return b;
    }
};

// Clean Portaria 1510 file with NSRs 1 to 6: one type 2, one type 5, three type 3 and one type 4,
// dated 01/12 to 03/12/2026. tipoEmp and doc go into both the header and the type 2 record.
Arquivo arquivo1510(const QByteArray &tipoEmp = "1", const QByteArray &doc = Cnpj)
{
    Arquivo a;
    const QByteArray nome = esq(cp("Padaria Pão Dourado Ltda"), 150);
    // 1-based header fields: employer type at 11, document at 12 to 25, name at 38 to 187, REP at
    // 188 to 204, then dates at 205, 213 and 221 and a time. The header is 232 bytes, or 234 with
    // CR LF.
    a.cabecalho = "000000000"
                  "1" +
                  tipoEmp + doc + "000000000000" + nome + Rep +
                  "01122026"
                  "03122026"
                  "05122026"
                  "1030";
    // Type 2 is 299 bytes, with the employer's document at 24 to 37.
    a.registros << nsr(1) +
                       "2"
                       "01122026"
                       "0800" +
                       tipoEmp + doc + "000000000000" + nome +
                       esq(cp("Rua das Flores, 100 - São Paulo"), 100);
    // Type 5 is 87 bytes, with the operation at 23 and the PIS at 24 to 35.
    a.registros << nsr(2) +
                       "5"
                       "01122026"
                       "0801"
                       "I" +
                       Pis + esq(cp("João Açaí"), 52);
    // Type 3 is 34 bytes: date at 11, time at 19, PIS at 23 to 34.
    a.registros << nsr(3) +
                       "3"
                       "02122026"
                       "0800" +
                       Pis;
    a.registros << nsr(4) +
                       "3"
                       "02122026"
                       "1201" +
                       Pis;
    // Type 4 is 34 bytes holding two date and time pairs; the second time is at 31 to 34.
    a.registros << nsr(5) + "4"
                            "02122026"
                            "1300"
                            "02122026"
                            "1305";
    a.registros << nsr(6) +
                       "3"
                       "03122026"
                       "0759" +
                       Pis;
    return a;
}

// 671 date-time of 24 bytes: date at offsets 1 to 10, hour at 12, seconds at 18 to 19 and zone
// from 20.
const QByteArray Dh = "2026-12-02T08:00:00-0300";

// Builds 73 bytes of fields, with the collector at 71 to 72. It then appends the hex SHA-256 of
// those fields followed by the previous type 7's hash (empty for the first), so each record chains
// to the one before.
QByteArray tipo7(int n, const QByteArray &dh, const QByteArray &anterior, const QByteArray &coletor = "04")
{
    const QByteArray base = nsr(n) + "7" + dh + "0" + Cpf + "2026-12-02T08:00:00-0300" + coletor + "0";
    return base + QCryptographicHash::hash(base + anterior, QCryptographicHash::Sha256).toHex();
}

// Clean Portaria 671 file: NSRs 1 to 7 as types 2, 5, 3, 4, 6 and two chained type 7s, plus a
// signature line. The header has the start date at 207, the end date at 217, the layout version at
// 251 and the CRC at 299 to 302.
Arquivo arquivo671()
{
    Arquivo a;
    a.p671 = true;
    const QByteArray nome = esq(cp("Padaria Pão Dourado Ltda"), 150);
    a.cabecalho = "000000000"
                  "1"
                  "1" +
                  Cnpj + QByteArray(14, '0') + nome + Rep +
                  "2026-12-01"
                  "2026-12-02" +
                  "2026-12-05T10:30:00-0300"
                  "003"
                  "1" +
                  Cnpj + esq("Kelvo REP-P", 30) + "1A2B";
    a.registros << nsr(1) +
                       "2"
                       "2026-12-01T07:30:00-0300"
                       "000" +
                       Cpf + "1" + Cnpj + QByteArray(14, '0') + nome + esq(cp("Rua das Flores, 100"), 100) +
                       "00FF";
    a.registros << nsr(2) +
                       "5"
                       "2026-12-01T07:31:00-0300"
                       "I"
                       "0" +
                       Cpf + esq(cp("João Açaí"), 52) + "    " + Cpf + "abcd";
    // Type 3 is 50 bytes: date-time at 11 to 34, employee CPF at 36 to 46, CRC at 47 to 50.
    a.registros << nsr(3) + "3" + Dh + "0" + Cpf + "C0DE";
    // The second date-time starts at 35, so its hour is at 46 to 47.
    a.registros << nsr(4) + "4" + Dh + "2026-12-02T08:05:00-0300" + Cpf + "0000";
    // The event code is at 35 to 36.
    a.registros << nsr(5) + "6" + Dh + "02";
    const QByteArray r6 = tipo7(6, Dh, QByteArray());
    a.registros << r6;
    // The second type 7 chains on the last 64 bytes of the first, which are its hash.
    a.registros << tipo7(7, Dh, r6.right(64));
    a.extra = QByteArray(100, 'S'); // the digital signature
    return a;
}

struct Resultado
{
    QList<AchadoAFD> achados;
    ResumoAFD resumo;
};

// With pedaco above zero the bytes arrive in slices of that size, otherwise in one call. termina
// runs before the summary is read, and every finding is kept in order.
Resultado verifica(const QByteArray &bytes, CadastroAFD cadastro = {}, int pedaco = 0)
{
    Resultado r;
    VerificadorAFD v([&](const AchadoAFD &a) { r.achados << a; }, std::move(cadastro));
    if (pedaco <= 0) {
        v.alimenta(bytes);
    } else {
        for (qsizetype i = 0; i < bytes.size(); i += pedaco)
            v.alimenta(bytes.mid(i, pedaco));
    }
    v.termina();
    r.resumo = v.resumo();
    return r;
}

QString lista(const QList<AchadoAFD> &achados)
{
    QStringList l;
    for (const AchadoAFD &a : achados)
        l << textoAchado(a);
    return l.join(QLatin1Char('\n'));
}

// Overwrites bytes starting at a 1-based position, as the layouts number fields. The line keeps
// its length.
void troca(QByteArray &linha, int pos, const QByteArray &novo)
{
    linha.replace(pos - 1, novo.size(), novo);
}

} // namespace

class TestVerificaAFD : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void arquivosLimpos_data();
    void arquivosLimpos();
    void umDefeitoPlantado_data();
    void umDefeitoPlantado();
    void cabecalhoEmWindows1252();
    void lidoAosPedacos();
    void cadastro();
    void entradaRuim_data();
    void entradaRuim();
    void linhaEnormeNaoCresceAMemoria();
    void conferenciaDaColeta();
};

void TestVerificaAFD::arquivosLimpos_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("leiaute");
    QTest::newRow("1510") << arquivo1510().bytes() << int(LeiauteAFD::Portaria1510);
    QTest::newRow("1510, empregador CPF com zeros")
        << arquivo1510("2", "000" + Cpf).bytes() << int(LeiauteAFD::Portaria1510);
    // A CPF employer whose 14-byte field is padded with blanks instead of zeros is also accepted.
    QTest::newRow("1510, empregador CPF com brancos")
        << arquivo1510("2", "   " + Cpf).bytes() << int(LeiauteAFD::Portaria1510);
    QTest::newRow("1510, CNPJ alfanumérico")
        << arquivo1510("1", "12ABC34501DE35").bytes() << int(LeiauteAFD::Portaria1510);
    Arquivo semAssinatura = arquivo671();
    semAssinatura.extra.clear();
    QTest::newRow("671 com assinatura") << arquivo671().bytes() << int(LeiauteAFD::Portaria671);
    QTest::newRow("671 sem assinatura") << semAssinatura.bytes() << int(LeiauteAFD::Portaria671);
    // A file for a period starts in the middle of the memory.
    Arquivo periodo = arquivo1510();
    // Dropping NSR 1 and 2, both dated 01/12, makes 02/12 the first date, so the header's start
    // date at 205 is moved to match.
    periodo.registros.removeFirst();
    periodo.registros.removeFirst();
    troca(periodo.cabecalho, 205, "02122026");
    QTest::newRow("1510 de um período") << periodo.bytes() << int(LeiauteAFD::Portaria1510);
}

void TestVerificaAFD::arquivosLimpos()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, leiaute);
    const Resultado r = verifica(bytes);
    QVERIFY2(r.achados.isEmpty(), qPrintable(lista(r.achados)));
    QCOMPARE(int(r.resumo.leiaute), leiaute);
    QCOMPARE(r.resumo.erros + r.resumo.avisos, 0);
    // The 1510 trailer is known by "999999999" and its "9" at 46, not by
    // position 10 (which is the first digit of the type 2 count).
    QCOMPARE(r.resumo.porTipo[9], 1);
    QCOMPARE(r.resumo.porTipo[1], 1);
}

void TestVerificaAFD::umDefeitoPlantado_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("linha");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("trecho");

    // Each row's file must give exactly one finding: an error at that line, of that type,
    // containing that text.
    auto caso = [](const char *nome, const Arquivo &a, int linha, TipoAchado tipo, const char *trecho) {
        QTest::newRow(nome) << a.bytes() << linha << int(tipo) << QString::fromUtf8(trecho);
    };

    // Portaria 1510: lines 1 header, 2..7 records (NSR 1..6), 8 trailer.
    {
        Arquivo a = arquivo1510();
        a.registros[1].chop(32); // type 5 of 55 bytes, as the old simulators left them
        caso("1510 tamanho tipo 5", a, 3, TipoAchado::Tamanho, "tipo 5 com 55 bytes; o leiaute pede 87");
    }
    {
        Arquivo a = arquivo1510();
        a.registros[0].chop(57); // type 2 of 242 bytes
        caso("1510 tamanho tipo 2", a, 2, TipoAchado::Tamanho, "tipo 2 com 242 bytes; o leiaute pede 299");
    }
    {
        Arquivo a = arquivo1510();
        a.registros.removeAt(3); // NSR 4
        caso("1510 NSR faltando", a, 5, TipoAchado::Nsr, "falta o registro 4");
    }
    {
        Arquivo a = arquivo1510();
        a.registros.insert(3, a.registros.at(2)); // NSR 3 twice
        caso("1510 NSR repetido", a, 5, TipoAchado::Nsr, "NSR 3 repetido");
    }
    {
        Arquivo a = arquivo1510();
        // Position 11 is the type 3 date, set to 30 February.
        troca(a.registros[3], 11, "30022026");
        caso("1510 data que não existe", a, 5, TipoAchado::DataHora, "30/02/2026 não existe");
    }
    {
        Arquivo a = arquivo1510();
        // Position 19 is the type 3 time, set to 24:60.
        troca(a.registros[2], 19, "2460");
        caso("1510 hora que não existe", a, 4, TipoAchado::DataHora, "\"2460\"");
    }
    {
        Arquivo a = arquivo1510();
        // Position 31 is type 4's second time, set to minute 72.
        troca(a.registros[4], 31, "1372");
        caso("1510 hora ajustada", a, 6, TipoAchado::DataHora, "Hora ajustada");
    }
    {
        Arquivo a = arquivo1510();
        troca(a.registros[3], 34, "6");
        caso("1510 PIS", a, 5, TipoAchado::Documento, "PIS \"012056412546\"");
    }
    {
        Arquivo a = arquivo1510();
        troca(a.registros[1], 24, "012056412546");
        caso("1510 PIS no tipo 5", a, 3, TipoAchado::Documento, "PIS");
    }
    {
        Arquivo a = arquivo1510();
        // Position 23 is type 5's operation.
        troca(a.registros[1], 23, "X");
        caso("1510 operação", a, 3, TipoAchado::Operacao, "\"X\": deve ser I, A ou E");
    }
    {
        Arquivo a = arquivo1510();
        // The trailer is built first so that its type 3 count, at 19 to 27, can be set to 4
        // against 3 records.
        a.trailer = a.montaTrailer();
        troca(a.trailer, 19, "000000004");
        caso("1510 contagem do trailer", a, 8, TipoAchado::Trailer,
             "conta 4 registro(s) tipo 3; o arquivo tem 3");
    }
    {
        Arquivo a = arquivo1510();
        a.trailer = a.montaTrailer();
        // The final 9 at position 46 is made 0.
        troca(a.trailer, 46, "0");
        caso("1510 trailer sem o 9 em 46", a, 8, TipoAchado::Campo, "posição 46");
    }
    {
        Arquivo a = arquivo1510();
        // The start date must equal the first record's date, 01/12/2026.
        troca(a.cabecalho, 205, "30112026");
        caso("1510 data inicial do cabeçalho", a, 1, TipoAchado::Cabecalho, "30/11/2026 difere");
    }
    {
        Arquivo a = arquivo1510();
        // The end date at 213 must equal the last record's date, 03/12/2026.
        troca(a.cabecalho, 213, "04122026");
        caso("1510 data final do cabeçalho", a, 1, TipoAchado::Cabecalho, "04/12/2026 difere");
    }
    {
        Arquivo a = arquivo1510();
        // Position 25 is the last digit of the header's CNPJ.
        troca(a.cabecalho, 25, "2");
        caso("1510 CNPJ do cabeçalho", a, 1, TipoAchado::Documento, "CNPJ do empregador");
    }
    {
        Arquivo a = arquivo1510("2", "000" + Cpf);
        // Position 37 is the last digit of the CPF in type 2's employer field.
        troca(a.registros[0], 37, "6");
        caso("1510 CPF do empregador no tipo 2", a, 2, TipoAchado::Documento, "CPF do empregador");
    }
    {
        Arquivo a = arquivo1510();
        // Employer type at position 11 is set outside 1 and 2.
        troca(a.cabecalho, 11, "3");
        caso("1510 tipo de empregador", a, 1, TipoAchado::Campo, "deve ser 1 (CNPJ) ou 2 (CPF)");
    }
    {
        Arquivo a = arquivo1510();
        a.registros.append(nsr(7) +
                           "8"
                           "03122026"
                           "0800" +
                           Pis);
        caso("1510 tipo de registro", a, 8, TipoAchado::Campo, "\"8\" não existe");
    }
    {
        Arquivo a = arquivo1510();
        a.extra = nsr(7) +
                  "3"
                  "03122026"
                  "1700" +
                  Pis;
        caso("1510 registro depois do trailer", a, 9, TipoAchado::Trailer, "depois do trailer");
    }

    // Portaria 671: lines 1 header, 2..8 records (NSR 1..7), 9 trailer, 10 signature.
    {
        Arquivo a = arquivo671();
        // One trailing blank makes type 3 51 bytes long.
        a.registros[2].append(' ');
        caso("671 tamanho tipo 3", a, 4, TipoAchado::Tamanho, "tipo 3 com 51 bytes; o leiaute pede 50");
    }
    {
        Arquivo a = arquivo671();
        troca(a.registros[2], 11, "2026-02-30");
        caso("671 data que não existe", a, 4, TipoAchado::DataHora, "não existe");
    }
    {
        Arquivo a = arquivo671();
        // Position 28 holds the seconds of the type 3 date-time, which must be 00.
        troca(a.registros[2], 28, "01");
        caso("671 segundos", a, 4, TipoAchado::DataHora, "segundos");
    }
    {
        Arquivo a = arquivo671();
        // Position 30 is the zone's sign.
        troca(a.registros[2], 30, "*");
        caso("671 fuso", a, 4, TipoAchado::DataHora, "AAAA-MM-DDThh:mm:00");
    }
    {
        Arquivo a = arquivo671();
        // Position 46 is the hour of type 4's second date-time, set to 25.
        troca(a.registros[3], 46, "25");
        caso("671 hora ajustada", a, 5, TipoAchado::DataHora, "Data e hora ajustada");
    }
    {
        Arquivo a = arquivo671();
        // Position 46 is the last digit of the employee CPF in type 3.
        troca(a.registros[2], 46, "6");
        caso("671 CPF do empregado", a, 4, TipoAchado::Documento, "CPF do empregado");
    }
    {
        Arquivo a = arquivo671();
        // Position 35 is type 5's operation.
        troca(a.registros[1], 35, "B");
        caso("671 operação", a, 3, TipoAchado::Operacao, "\"B\"");
    }
    {
        Arquivo a = arquivo671();
        // A G in the four-character CRC at 47 is not hexadecimal.
        troca(a.registros[2], 47, "C0DG");
        caso("671 forma do CRC", a, 4, TipoAchado::Crc, "C0DG");
    }
    {
        Arquivo a = arquivo671();
        // Shifting the header's CRC at 299 right by one puts a blank in it.
        troca(a.cabecalho, 299, " 1A2");
        caso("671 forma do CRC do cabeçalho", a, 1, TipoAchado::Crc, "quatro dígitos hexadecimais");
    }
    {
        Arquivo a = arquivo671();
        // A changed punch time with its hash left as it was.
        troca(a.registros[6], 22, "1");
        // Position 22 is the first hour digit of the second type 7, so 08 becomes 18 while its
        // stored hash stays the same.
        caso("671 cadeia SHA-256", a, 8, TipoAchado::Hash, "não confere");
    }
    {
        Arquivo a = arquivo671();
        // Position 100 lies inside the 64-character hash, which starts at 74.
        troca(a.registros[6], 100, "z");
        caso("671 forma do hash", a, 8, TipoAchado::Hash, "64 dígitos hexadecimais");
    }
    {
        Arquivo a = arquivo671();
        // Both type 7s are rebuilt with collector 09, so the hash chain stays valid and only the
        // collector is reported.
        a.registros[5] = tipo7(6, Dh, QByteArray(), "09");
        a.registros[6] = tipo7(7, Dh, a.registros[5].right(64));
        caso("671 identificador do coletor", a, 7, TipoAchado::Campo, "coletor \"09\"");
    }
    {
        Arquivo a = arquivo671();
        // The event code of type 6 is at 35 to 36.
        troca(a.registros[4], 35, "11");
        caso("671 tipo de evento", a, 6, TipoAchado::Campo, "evento \"11\"");
    }
    {
        Arquivo a = arquivo671();
        a.trailer = a.montaTrailer();
        // Position 55 starts the type 7 count, the sixth and last count.
        troca(a.trailer, 55, "000000003");
        caso("671 contagem do trailer", a, 9, TipoAchado::Trailer,
             "conta 3 registro(s) tipo 7; o arquivo tem 2");
    }
    {
        Arquivo a = arquivo671();
        // The 671 end date at 217 must equal the last record's date, 02/12/2026.
        troca(a.cabecalho, 217, "2026-12-03");
        caso("671 data final do cabeçalho", a, 1, TipoAchado::Cabecalho, "03/12/2026 difere");
    }
    {
        Arquivo a = arquivo671();
        // The layout version at 251 must be 003.
        troca(a.cabecalho, 251, "002");
        caso("671 versão do leiaute", a, 1, TipoAchado::Campo, "\"002\"");
    }
}

void TestVerificaAFD::umDefeitoPlantado()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, linha);
    QFETCH(int, tipo);
    QFETCH(QString, trecho);
    const Resultado r = verifica(bytes);
    QVERIFY2(r.achados.size() == 1, qPrintable(lista(r.achados)));
    const AchadoAFD &a = r.achados.first();
    QCOMPARE(a.linha, linha);
    QCOMPARE(nomeTipoAchado(a.tipo), nomeTipoAchado(TipoAchado(tipo)));
    QVERIFY2(a.texto.contains(trecho), qPrintable(a.texto));
    QVERIFY(a.erro);
    QCOMPARE(r.resumo.erros, 1);
    // The finding shows the line it is about.
    const QList<QByteArray> linhas = bytes.split('\n');
    // Lines split at LF keep their CR, which chopped(1) removes. linha is 1-based, hence the - 1.
    QCOMPARE(a.conteudo, deCp1252(linhas.at(linha - 1).chopped(1)));
}

void TestVerificaAFD::cabecalhoEmWindows1252()
{
    // "ã" is one byte in Windows-1252: the REP number still starts at byte 188.
    const Resultado r = verifica(arquivo1510().bytes());
    QCOMPARE(r.resumo.nomeEmpregador, QStringLiteral("Padaria Pão Dourado Ltda"));
    QCOMPARE(r.resumo.numeroRep, QString::fromLatin1(Rep));
    QCOMPARE(r.resumo.documentoEmpregador, QString::fromLatin1(Cnpj));
    // Both dates come from the records, 01/12 to 03/12, not from the header's dates.
    QCOMPARE(r.resumo.primeiraData, QDate(2026, 12, 1));
    QCOMPARE(r.resumo.ultimaData, QDate(2026, 12, 3));
    QCOMPARE(r.resumo.porTipo[3], 3);
    const QString resumo = r.resumo.texto().join(QLatin1Char('\n'));
    QVERIFY2(resumo.contains(QStringLiteral("Empregador: CNPJ 11222333000181 - Padaria Pão Dourado Ltda")),
             qPrintable(resumo));
    QVERIFY(resumo.contains(QStringLiteral("Período: 01/12/2026 a 03/12/2026")));
    QVERIFY(resumo.contains(QStringLiteral("tipo 3: 3")));
}

void TestVerificaAFD::lidoAosPedacos()
{
    // Pieces that cut CR from LF and records in two give the same findings.
    Arquivo a = arquivo671();
    troca(a.registros[2], 46, "6");
    troca(a.registros[6], 22, "1");
    const QByteArray bytes = a.bytes();
    const QString inteiro = lista(verifica(bytes).achados);
    QCOMPARE(inteiro.count(QLatin1Char('\n')), 1);
    // Sizes 1 and 2 split CR from LF, and sizes 50 and 51 land near the 50-byte type 3 line, so
    // records are cut across calls.
    for (int pedaco : {1, 2, 3, 7, 50, 51, 4096})
        QCOMPARE(lista(verifica(bytes, {}, pedaco).achados), inteiro);
}

void TestVerificaAFD::cadastro()
{
    QStringList consultados;
    CadastroAFD c;
    // Each callback records what it was asked. The employer is reported unknown and the REP known.
    c.empresaCadastrada = [&](const QString &d) {
        consultados << d;
        return false;
    };
    c.repCadastrado = [&](const QString &n) {
        consultados << n;
        return n == QString::fromLatin1(Rep);
    };
    const Resultado r = verifica(arquivo1510().bytes(), c);
    // Only the header's CNPJ and REP number are queried, in that order.
    QCOMPARE(consultados, QStringList({QString::fromLatin1(Cnpj), QString::fromLatin1(Rep)}));
    QVERIFY2(r.achados.size() == 1, qPrintable(lista(r.achados)));
    QCOMPARE(r.achados.first().linha, 1);
    QCOMPARE(r.achados.first().tipo, TipoAchado::Cadastro);
    QVERIFY(!r.achados.first().erro); // another program's file may name another employer
    QCOMPARE(r.resumo.erros, 0);
    QVERIFY(r.resumo.cadastroConsultado);
    // Without callbacks nothing is consulted.
    QVERIFY(!verifica(arquivo1510().bytes()).resumo.cadastroConsultado);
}

void TestVerificaAFD::entradaRuim_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("linha");
    QTest::addColumn<QString>("trecho");
    QTest::addColumn<bool>("erro");
    QTest::addColumn<int>("total"); // findings expected in all

    QTest::newRow("vazio") << QByteArray() << 0 << "Arquivo vazio" << true << 1;

    QByteArray binario(100000, '\0');
    QRandomGenerator g(7);
    for (char &c : binario)
        c = char(g.bounded(256));
    binario[0] = '\0';
    QTest::newRow("binário") << binario << 1 << "não é texto" << true << 1;

    QTest::newRow("uma linha enorme")
        << QByteArray(3'000'000, '7') << 1 << "Linha de 3000000 bytes" << true << 2;

    // UTF-8 shifts every field after an accent: the UTF-8 finding and the
    // lengths of the lines that hold accents (header, types 2 and 5).
    const QByteArray utf8 = deCp1252(arquivo1510().bytes()).toUtf8();
    // A total of -1 turns off the count check, because the shifted fields add findings.
    QTest::newRow("UTF-8") << utf8 << 1 << "linha(s) em UTF-8 (a primeira: linha 1)" << true << -1;

    Arquivo cr = arquivo1510();
    cr.fim = "\r";
    // Lone CR or LF endings are a warning in 1510 and an error in 671. Each count covers every
    // line: 8 in 1510 (header, 6 records, trailer) and 10 in 671 (with the signature).
    QTest::newRow("só CR, 1510") << cr.bytes() << 1 << "8 linha(s) terminam só com CR" << false << 1;
    Arquivo lf = arquivo1510();
    lf.fim = "\n";
    QTest::newRow("só LF, 1510") << lf.bytes() << 1 << "8 linha(s) terminam só com LF" << false << 1;
    Arquivo lf671 = arquivo671();
    lf671.fim = "\n";
    QTest::newRow("só LF, 671") << lf671.bytes() << 1 << "10 linha(s) terminam só com LF" << true << 1;

    QByteArray branca = arquivo1510().bytes();
    branca.insert(branca.indexOf("\r\n") + 2, "\r\n");
    QTest::newRow("linha em branco") << branca << 2 << "Linha em branco" << true << 1;

    QByteArray bom = "\xEF\xBB\xBF" + arquivo1510().bytes();
    QTest::newRow("marca do UTF-8") << bom << 1 << "BOM" << true << 1;

    QByteArray semTrailer = arquivo1510().bytes();
    semTrailer.chop(48);
    QTest::newRow("sem trailer") << semTrailer << 7 << "não termina com o trailer" << true << 1;

    QByteArray semCabecalho = arquivo1510().bytes();
    semCabecalho.remove(0, 234);
    QTest::newRow("sem cabeçalho") << semCabecalho << 1 << "não é o cabeçalho" << true << 1;

    // A 4-byte line gives two findings, one of them that the line is too short.
    QTest::newRow("texto curto") << QByteArray("AFD?\r\n") << 1 << "curta demais" << true << 2;
}

void TestVerificaAFD::entradaRuim()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, linha);
    QFETCH(QString, trecho);
    QFETCH(bool, erro);
    QFETCH(int, total);
    const Resultado r = verifica(bytes);
    // A negative total skips the count. The row passes when any finding has the given line, text
    // and severity.
    QVERIFY2(total < 0 || r.achados.size() == total, qPrintable(lista(r.achados)));
    bool achou = false;
    for (const AchadoAFD &a : r.achados)
        if (a.linha == linha && a.texto.contains(trecho) && a.erro == erro)
            achou = true;
    QVERIFY2(achou, qPrintable(lista(r.achados)));
}

void TestVerificaAFD::linhaEnormeNaoCresceAMemoria()
{
    // A binary file of many "lines" lists a bounded number of findings and a
    // line of any size is kept only up to the limit shown in the finding.
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("enorme.afd"));
    {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 30,000 lines of 4 bytes, then 5,000,000 bytes with no line end, make 30,001 lines.
        QByteArray curta = "abc\n";
        for (int i = 0; i < 30000; ++i)
            f.write(curta);
        f.write(QByteArray(5'000'000, 'x'));
    }
    qint64 listados = 0;
    qint64 maiorConteudo = 0;
    VerificadorAFD v([&](const AchadoAFD &a) {
        ++listados;
        maiorConteudo = qMax<qint64>(maiorConteudo, a.conteudo.size());
    });
    QString erro;
    // verificaArquivoAFD reads the file through v. Listing stops at LimiteAchados with the rest
    // counted in naoListados, and no finding keeps more than 400 bytes of its line.
    QVERIFY(verificaArquivoAFD(caminho, v, &erro));
    QCOMPARE(listados, VerificadorAFD::LimiteAchados);
    QVERIFY(v.resumo().naoListados > 0);
    QCOMPARE(v.resumo().linhas, 30001);
    QVERIFY(maiorConteudo <= 400);
    QVERIFY(v.resumo().texto().last().contains(QStringLiteral("não listados")));
}

void TestVerificaAFD::conferenciaDaColeta()
{
    // The collection warns only on errors: a clean file and a file whose only
    // finding is a warning (LF line ends in 1510) say nothing.
    QCOMPARE(avisoConferenciaColeta(confereAFD(arquivo1510().bytes())), QString());
    Arquivo lf = arquivo1510();
    lf.fim = "\n";
    // LF endings are a warning only in 1510, so no error is counted.
    QCOMPARE(confereAFD(lf.bytes()).erros, 0);
    Arquivo a = arquivo1510();
    a.registros[1].chop(32);
    a.registros[0].chop(57);
    const ConferenciaAFD c = confereAFD(a.bytes());
    QCOMPARE(c.erros, 2);
    QCOMPARE(c.primeiroErro, QStringLiteral("linha 2: Registro tipo 2 com 242 bytes; o leiaute pede 299."));
    const QString aviso = avisoConferenciaColeta(c);
    QVERIFY(aviso.startsWith(QStringLiteral("O AFD coletado tem 2 erro(s) de leiaute")));
    QVERIFY(aviso.contains(QStringLiteral("gravado exatamente como o REP enviou")));
}

QTEST_GUILESS_MAIN(TestVerificaAFD)
#include "test_verificaafd.moc"
