/*
 * Builds and reads the first-generation protocol's messages. Requests are a fixed header followed
 * by a CP-1252 payload of fixed-width fields and a checksum over that payload only. Status and
 * employer replies are decoded by 1-based byte positions. Short "!XX" replies become
 * "code;message" results, or an empty string when not recognised. Command names and titles are
 * provided for the trace and the interface.
 */
#include "device/gen1/protocolo1.h"

#include "data/cp1252.h"
#include "device/common/campos.h"

namespace kelvo::v1 {

// Gives a fixed name for each known command; any other value gives "não sei" followed by the
// number.
QString nomeComando(int comando)
{
    switch (comando) {
    case CMD_STATUS:
        return QStringLiteral("CMD_STATUS");
    case CMD_ACERTADH:
        return QStringLiteral("CMD_ACERTADH");
    case CMD_ENVIAFUNC:
        return QStringLiteral("CMD_ENVIAFUNC");
    case CMD_LEITURAMT:
        return QStringLiteral("CMD_LEITURAMT");
    case CMD_ENVIAEMP:
        return QStringLiteral("CMD_ENVIAEMP");
    case CMD_COLETASTATUS:
        return QStringLiteral("CMD_COLETASTATUS");
    case CMD_COLETAMRP:
        return QStringLiteral("CMD_COLETAMRP");
    case CMD_COLETACACHESTATUS:
        return QStringLiteral("CMD_COLETACACHESTATUS");
    case CMD_COLETACACHE:
        return QStringLiteral("CMD_COLETACACHE");
    case CMD_INICIASERIAL:
        return QStringLiteral("CMD_INICIASERIAL");
    case CMD_RECEBEEMP:
        return QStringLiteral("CMD_RECEBEEMP");
    case CMD_INICIAENVIABIO:
        return QStringLiteral("CMD_INICIAENVIABIO");
    case CMD_ENVIABIO:
        return QStringLiteral("CMD_ENVIABIO");
    case CMD_RECEBEBIO:
        return QStringLiteral("CMD_RECEBEBIO");
    case CMD_RECEBENUMTEMPLATES:
        return QStringLiteral("CMD_RECEBENUMTEMPLATES");
    case CMD_APAGATEMPLATES:
        return QStringLiteral("CMD_APAGATEMPLATES");
    case CMD_LISTATEMPLATES:
        return QStringLiteral("CMD_LISTATEMPLATES");
    default:
        return QStringLiteral("não sei ") + QString::number(comando);
    }
}

// Listed commands without a title return an empty but non-null string, while unlisted values
// return a null QString; the two differ under isNull.
QString tituloComando(int comando)
{
    switch (comando) {
    case CMD_STATUS:
        return QStringLiteral("Status");
    case CMD_ACERTADH:
        return QStringLiteral("Envio de data/hora");
    case CMD_ENVIAFUNC:
        return QStringLiteral("Envio de funcionário");
    case CMD_LEITURAMT:
        return QStringLiteral("Leitura MT");
    case CMD_ENVIAEMP:
        return QStringLiteral("Envio de empregador");
    case CMD_COLETASTATUS:
    case CMD_COLETAMRP:
        return QStringLiteral("Coleta");
    case CMD_RECEBEEMP:
        return QStringLiteral("Receber empregador");
    case CMD_RECEBEBIO:
        return QStringLiteral("Receber biometria");
    case CMD_COLETACACHESTATUS:
    case CMD_COLETACACHE:
    case CMD_INICIAENVIABIO:
    case CMD_RECEBENUMTEMPLATES:
    case CMD_APAGATEMPLATES:
    case CMD_LISTATEMPLATES:
        return QStringLiteral("");
    default:
        return QString(); // kept
    }
}

// Text longer than the width keeps its rightmost characters; for example, "1234567" at width 6
// becomes "234567". The result then goes to CompletaTexto with the given side and fill.
QString campoFixo(const QString &texto, int largura, Lado lado, const QString &preenchimento)
{
    const QString cortado = texto.size() > largura ? texto.right(largura) : texto;
    return CompletaTexto(cortado, largura, lado, preenchimento);
}

QString campoNumero(const QString &texto, int largura)
{
    return campoFixo(texto, largura, Lado::Esquerda, QStringLiteral("0"));
}

// The ';' terminator is added before fitting. With terminadorOpcional, a text exactly as long as
// the width is sent without it. Otherwise a text of width or more characters loses characters from
// its start, because the terminator is kept; for example, a 52-character name at width 52 loses
// its first character.
QString campoTexto(const QString &texto, int largura, bool terminadorOpcional)
{
    if (terminadorOpcional && texto.size() == largura)
        return texto;
    return campoFixo(texto + QLatin1Char(';'), largura, Lado::Direita, QStringLiteral(" "));
}

QByteArray somaVerificacao(const QByteArray &carga)
{
    return somaVerificacaoTexto(carga);
}

QByteArray pedidoStatus()
{
    return QByteArrayLiteral("TCM");
}
QByteArray pedidoLeituraMT()
{
    return QByteArrayLiteral("LMT");
}
QByteArray pedidoRecebeEmpregador()
{
    return QByteArrayLiteral("PME");
}

namespace {
QString doisDigitos(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
} // namespace

// The checksum covers only the seven two-digit fields, not the "CLK" header.
QByteArray pedidoAcertaDataHora(const QDateTime &dataHora)
{
    const QDate d = dataHora.date();
    const QTime t = dataHora.time();
    // Qt counts Monday as 1 .. Sunday as 7; the device Sunday as 1 .. Saturday as 7.
    const int diaSemana = d.dayOfWeek() % 7 + 1;
    // Order is seconds, minutes, hours, weekday, day, month and two-digit year. That makes 14
    // digits; for example, 2024 gives "24".
    const QString carga = doisDigitos(t.second()) + doisDigitos(t.minute()) + doisDigitos(t.hour()) +
                          doisDigitos(diaSemana) + doisDigitos(d.day()) + doisDigitos(d.month()) +
                          doisDigitos(d.year() % 100);
    const QByteArray bytes = paraCp1252(carga);
    return QByteArrayLiteral("CLK") + bytes + somaVerificacao(bytes);
}

QByteArray pedidoFuncionario(const QString &codigo, const QString &matricula, const QString &pis,
                             const QString &nome, int acao)
{
    // 0 gives 'N', 1 gives 'A' and any other value gives 'E'; verificaFuncionario limits the
    // action to 0..2 beforehand.
    const char letra = acao == 0 ? 'N' : acao == 1 ? 'A' : 'E';
    // The payload is always 6+8+12+52+2 = 80 characters. The code is filled with '0' on
    // Lado::Direita, unlike the numeric fields.
    const QString carga = campoFixo(codigo, 6, Lado::Direita, QStringLiteral("0")) +
                          campoNumero(matricula, 8) + campoNumero(pis, 12) + campoTexto(nome, 52) +
                          QStringLiteral("\r\n");
    const QByteArray bytes = paraCp1252(carga);
    return QByteArrayLiteral("FU") + letra + bytes + somaVerificacao(bytes);
}

QByteArray pedidoEmpregador(const QString &nome, const QString &cpfcnpj, const QString &cei,
                            const QString &local, int tipo)
{
    // Only 0 gives 'P'; any other value gives 'F'.
    const char letra = tipo == 0 ? 'P' : 'F';
    // The payload is always 150+14+12+100+2 = 278 characters.
    const QString carga = campoTexto(nome, 150, true) + campoNumero(cpfcnpj, 14) + campoNumero(cei, 12) +
                          campoTexto(local, 100, true) + QStringLiteral("\r\n");
    const QByteArray bytes = paraCp1252(carga);
    return QByteArrayLiteral("EM") + letra + bytes + somaVerificacao(bytes);
}

// Each part is trimmed and must be 1 to 2 digits, or 1 to 4 for the year. A year of at most two
// digits gets 2000 added, so "24" becomes 2024, while "1999" is kept as it is. QDate and QTime
// then reject impossible values such as 31/02 or 25:00. On any failure it returns false and leaves
// *resultado untouched.
bool converteDataHora(const QString &dia, const QString &mes, const QString &ano, const QString &hora,
                      const QString &minuto, const QString &segundo, QDateTime *resultado)
{
    const QString partes[] = {dia, mes, ano, hora, minuto, segundo};
    int v[6];
    for (int i = 0; i < 6; ++i) {
        const QString t = partes[i].trimmed();
        bool ok = false;
        v[i] = t.toInt(&ok);
        // Only plain decimal digits: no sign, no blank inside.
        if (!ok || t.isEmpty() || t.size() > (i == 2 ? 4 : 2))
            return false;
        for (QChar c : t)
            if (!c.isDigit())
                return false;
    }
    int ano4 = v[2];
    if (partes[2].trimmed().size() <= 2)
        ano4 += 2000;
    const QDate d(ano4, v[1], v[0]);
    const QTime t(v[3], v[4], v[5]);
    if (!d.isValid() || !t.isValid())
        return false;
    if (resultado)
        *resultado = QDateTime(d, t);
    return true;
}

// Checks only lengths, in the order code, registration, PIS and action. It returns the first
// failure, or an empty string when all pass.
QString verificaFuncionario(const QString &codigo, const QString &matricula, const QString &pis, int acao)
{
    if (codigo.size() > 6)
        return QStringLiteral("3;Tamanho inválido para o campo código");
    if (matricula.size() > 8)
        return QStringLiteral("4;Tamanho inválido para o campo matrícula");
    if (pis.size() > 12)
        return QStringLiteral("5;Tamanho inválido para o campo PIS");
    if (acao < 0 || acao > 2)
        return QStringLiteral("6;Ação inválida");
    return QString();
}

QString verificaEmpregador(const QString &nome, const QString &cpfcnpj, const QString &cei,
                           const QString &local, int tipo)
{
    return verificaCamposEmpregador(nome, cpfcnpj, cei, local, tipo);
}

bool statusCompleto(int contagem)
{
    // Both reply lengths are accepted; interpretaStatus reads no further than byte 48, so both
    // decode the same way.
    return contagem == 50 || contagem == 52;
}

// Positions are 1-based, which is why the lambdas subtract 1. Bytes 7-8 and anything after byte 48
// are not read. Multi-byte numbers are big-endian; for example, 0x01 0x2C at bytes 15-16 gives a
// cache size of 300. A wrong length or a null target returns false without writing.
bool interpretaStatus(const QByteArray &r, StatusV1 *s)
{
    if (!statusCompleto(int(r.size())) || !s)
        return false;
    auto texto = [&](int pos, int n) { return deCp1252(r.mid(pos - 1, n)); };
    auto byte = [&](int pos) { return quint32(quint8(r.at(pos - 1))); };
    s->segundos = texto(1, 2);
    s->minutos = texto(3, 2);
    s->horas = texto(5, 2);
    s->dia = texto(9, 2);
    s->mes = texto(11, 2);
    s->ano = texto(13, 2);
    s->tamanhoCache = quint16((byte(15) << 8) | byte(16));
    s->ponteiroMRP = (byte(17) << 24) | (byte(18) << 16) | (byte(19) << 8) | byte(20);
    s->nsr = texto(21, 9);
    s->numeroSerie = texto(30, 17);
    s->bateria = quint16((byte(47) << 8) | byte(48));
    return true;
}

QString retornoStatus(const StatusV1 &s)
{
    // Gives the form "0;DD/MM/YY hh:mm:ss;nsr;serial;", with the fields as received, untrimmed.
    return QStringLiteral("0;") + s.dia + QLatin1Char('/') + s.mes + QLatin1Char('/') + s.ano +
           QLatin1Char(' ') + s.horas + QLatin1Char(':') + s.minutos + QLatin1Char(':') + s.segundos +
           QLatin1Char(';') + s.nsr + QLatin1Char(';') + s.numeroSerie + QLatin1Char(';');
}

bool interpretaEmpregador(const QByteArray &r, EmpregadorV1 *e)
{
    // Needs an exact length. Fields sit at bytes 2-151, 152-165, 166-177 and 178-277 and are not
    // trimmed.
    if (r.size() != TamanhoRespostaEmpregador || !e)
        return false;
    auto campo = [&](int pos, int n) {
        QString t = deCp1252(r.mid(pos - 1, n));
        // A ';' inside a field would split the "code;message" result, so it becomes a space.
        t.replace(QLatin1Char(';'), QLatin1Char(' '));
        return t;
    };
    // '1' gives type 1; any other first byte gives 2.
    e->tipo = r.at(0) == '1' ? 1 : 2;
    e->nome = campo(2, 150);
    e->cpfcnpj = campo(152, 14);
    e->cei = campo(166, 12);
    e->local = campo(178, 100);
    return true;
}

bool empregadorAusente(const EmpregadorV1 &e)
{
    // Only an exact string of fourteen zeros counts as absent.
    return e.cpfcnpj == QLatin1String("00000000000000");
}

QString retornoEmpregador(const EmpregadorV1 &e)
{
    if (empregadorAusente(e))
        return QStringLiteral("23;Envie o empregador");
    // The fields are joined with '|' so that ';' stays the separator of the result.
    return QStringLiteral("0;") + QString::number(e.tipo) + QLatin1Char('|') + e.nome + QLatin1Char('|') +
           e.cpfcnpj + QLatin1Char('|') + e.cei + QLatin1Char('|') + e.local;
}

QString respostaAcertaDataHora(const QByteArray &r)
{
    if (r == "!OK")
        return QStringLiteral("0;Data/Hora acertadas");
    if (r == "!MR")
        return QStringLiteral("16;MRP Cheia - data/hora não acertadas");
    if (r == "!ME")
        return QStringLiteral("17;Erro na mrp - data/hora não acertadas - consulte seu fornecedor");
    // An empty string tells the caller the reply was not recognised.
    return QString();
}

QString respostaFuncionario(const QByteArray &r)
{
    if (r == "!OK")
        return QStringLiteral("0;Funcionário enviado");
    if (r == "!MT")
        return QStringLiteral("18;MT cheia - funcionário não enviado - troque o rep");
    if (r == "!MR")
        return QStringLiteral("19;MRP cheia - funcionário não enviado - troque o rep");
    if (r == "!ME")
        return QStringLiteral("20;Erro na mrp - funcionário não enviado - consulte seu fornecedor");
    return QString();
}

QString respostaEmpregador(const QByteArray &r)
{
    if (r == "!OK")
        return QStringLiteral("0;Empresa enviada");
    if (r == "!MR")
        return QStringLiteral("21;MRP cheia - empresa não enviada - troque o rep");
    if (r == "!ME")
        return QStringLiteral("22;Erro na mrp - empresa não enviada - consulte seu fornecedor");
    return QString();
}

} // namespace kelvo::v1
