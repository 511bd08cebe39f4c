#pragma once
// kelvo-rep hr-detect and hr-import-afd: the Horatrix RH integration without
// windows.
//
//   hr-detect                 the start-up detection and employee import (by INTEGRA/NIVEL)
//   hr-import-afd --file F    the analysis notes, one per line, then the punch import
//                             when the file is importable

#include "cli/banco.h"

#include <QStringList>
#include <QTextStream>

namespace kelvo::cli {

bool ehComandoHoratrix(const QString &comando);
int comandoHoratrix(const QString &comando, const QStringList &argumentos, const OpcoesBanco &banco,
                    QTextStream &saida, QTextStream &erros);

} // namespace kelvo::cli
