#pragma once
// Field rules both REP generations share: the check value of a text payload
// (clock, employee, employer) and the size checks of an employer before it is
// sent.

#include <QByteArray>
#include <QString>

namespace kelvo {

// Employer field widths on the wire.
constexpr int LarguraNomeEmpregador = 150;
constexpr int LarguraCpfCnpj = 14;
constexpr int LarguraCei = 12;
constexpr int LarguraLocal = 100;

// The payload bytes summed modulo 256, as four upper-case hexadecimal digits
// (the first two are therefore always "00").
QByteArray somaVerificacaoTexto(const QByteArray &carga);

// The first failing check, in the order name, CPF/CNPJ, CEI, type (0 CNPJ,
// 1 CPF), workplace, as a result text ("9;..." to "13;..."); empty when all pass.
QString verificaCamposEmpregador(const QString &nome, const QString &cpfCnpj, const QString &cei,
                                 const QString &local, int tipo);

} // namespace kelvo
