/*
 * Builds and reads the "code;text" results that device exchanges and collections return, and holds
 * the shared last result. mensagemDoCodigo turns a code into its table message. MensagemRetorno
 * and codigoDoRetorno parse the code before the first ";", montaRetorno and retornoDoCodigo build
 * results, and numeroSerieDoStatus cuts the device number out of a status result.
 */
#include "device/common/retorno.h"

namespace kelvo {

QString RetornoComunicacao;

QString mensagemDoCodigo(int codigo)
{
    // Indexed directly by code: entry 0 is a blank, so entries 1 to 30 line up with RetAbrirPorta
    // through RetApagarTodasTemplates.
    static const char *const mensagens[] = {
        "",
        "Não foi possível abrir a porta de comunicação",
        "Formato de data/hora inválido",
        "Tamanho inválido para o campo CODIGO",
        "Tamanho inválido para o campo MATRICULA",
        "Tamanho inválido para o campo PIS",
        "Operação inválida",
        "Nome de arquivo inválido",
        "Não foi possível gravar o arquivo",
        "Tamanho inválido para o campo Nome do Empregador",
        "Tamanho inválido para o CPF/CNPJ",
        "Tamanho inválido para o campo CEI",
        "Valor inválido para o campo Tipo de Empregador",
        "Tamanho inválido para o campo Local de Trabalho",
        "Senha inválida. Aceita-se apenas números",
        "A senha deve conter 4 dígitos numéricos",
        "MRP Cheia - data/hora não acertadas",
        "Erro na mrp - data/hora não acertadas - consulte seu fornecedor",
        "MT cheia - funcionário não enviado - troque o rep",
        "MRP cheia - funcionário não enviado - troque o rep",
        "Erro na mrp - funcionário não enviado - consulte seu fornecedor",
        "MRP cheia - empresa não enviada - troque o rep",
        "Erro na mrp - empresa não enviada - consulte seu fornecedor",
        "Envie o empregador antes de coletar",
        "Memória de templates cheia - não foi possível enviar",
        "Limite de dedos esgotado para essa matrícula",
        "Erro ao apagar templates da matrícula",
        "Número de templates inválido",
        "Equipamento não identificado",
        "Não existe template para essa matrícula/dedo",
        "Erro ao apagar todas as templates",
    };
    // Zero, negative codes and the collection codes 31 to 34 return empty text without reading the
    // array.
    if (codigo < 1 || codigo > RetUltimoCodigo)
        return QString();
    return QString::fromUtf8(mensagens[codigo]);
}

QString MensagemRetorno(const QString &retorno)
{
    if (retorno.isEmpty())
        return QStringLiteral("Não houve resposta do terminal");
    const int pos = retorno.indexOf(QLatin1Char(';'));
    // Without ";" the code text is empty, which is not an integer either.
    const QString textoCodigo = pos < 0 ? QString() : retorno.left(pos);
    bool ok = false;
    const int codigo = textoCodigo.toInt(&ok);
    // Example: "12" has no ";", so the message is "Erro de conversão: '' não é um valor inteiro
    // válido"; "7;x" gives "Nome de arquivo inválido".
    if (!ok)
        return QStringLiteral("Erro de conversão: '") + textoCodigo +
               QStringLiteral("' não é um valor inteiro válido");
    return mensagemDoCodigo(codigo);
}

QString montaRetorno(int codigo, const QString &texto)
{
    return QString::number(codigo) + QLatin1Char(';') + texto;
}

QString retornoDoCodigo(int codigo)
{
    return montaRetorno(codigo, mensagemDoCodigo(codigo));
}

bool retornoSucesso(const QString &retorno)
{
    // Only the first character is read; the rest of the result is not parsed.
    return retorno.startsWith(QLatin1Char('0'));
}

int codigoDoRetorno(const QString &retorno)
{
    const int pos = retorno.indexOf(QLatin1Char(';'));
    if (pos < 0)
        return -1;
    bool ok = false;
    const int c = retorno.left(pos).toInt(&ok);
    // Example: "31;A memória..." gives 31, while "abc;x" and "x" give -1.
    return ok ? c : -1;
}

QString numeroSerieDoStatus(const QString &retorno)
{
    // A result shorter than 31 characters gives empty text, and one shorter than 47 gives only the
    // characters it has.
    return retorno.mid(30, 17);
}

QString mensagemColetorDiferente(const QString &numeroSerie, bool ligadoASerial)
{
    // "\r" splits the message into two lines.
    return QStringLiteral("O coletor selecionado é diferente do que está ligado.\rCódigo do REP") +
           (ligadoASerial ? QStringLiteral(" ligado a serial: ") : QStringLiteral(": ")) + numeroSerie;
}

} // namespace kelvo
