#pragma once
// kelvo-rep afd-check FILE: the AFD checker without windows.

#include "cli/banco.h"

#include <QStringList>
#include <QTextStream>

namespace kelvo::cli {

// One finding per line ("linha N: ..."), then the summary; 0 when the file has
// no error, 1 when it has, 2 for a usage error.  The header's employer and REP
// are compared with the registers when the database in the settings answers.
int comandoAfdCheck(const QStringList &argumentos, const OpcoesBanco &banco, QTextStream &saida,
                    QTextStream &erros);

} // namespace kelvo::cli
