/*
 * Sums a payload into its check value, and checks an employer's field sizes and type before
 * sending, giving the first failure as a numbered result text.
 */
#include "device/common/campos.h"

namespace kelvo {

QByteArray somaVerificacaoTexto(const QByteArray &carga)
{
    quint8 soma = 0;
    for (const char c : carga)
        soma = static_cast<quint8>(soma + static_cast<quint8>(c));
    // Example: payload "AB" sums 65 + 66 = 131, hexadecimal 83, sent as "0083". An empty payload
    // gives "0000".
    return QByteArray::number(soma, 16).toUpper().rightJustified(4, '0');
}

QString verificaCamposEmpregador(const QString &nome, const QString &cpfCnpj, const QString &cei,
                                 const QString &local, int tipo)
{
    // Sizes are QString lengths in UTF-16 units, not encoded bytes.
    if (nome.size() > LarguraNomeEmpregador)
        return QStringLiteral("9;Tamanho inválido para o campo Nome do Empregador");
    if (cpfCnpj.size() > LarguraCpfCnpj)
        return QStringLiteral("10;Tamanho inválido para o CPF/CNPJ");
    if (cei.size() > LarguraCei)
        return QStringLiteral("11;Tamanho inválido para o campo CEI");
    if (tipo != 0 && tipo != 1)
        return QStringLiteral("12;Valor inválido para o campo Tipo de Empregador");
    if (local.size() > LarguraLocal)
        return QStringLiteral("13;Tamanho inválido para o campo Local de Trabalho");
    return QString();
}

} // namespace kelvo
