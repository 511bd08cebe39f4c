#pragma once
// kelvo-rep report and mail: a report to PDF and a message through cfgmail.cfg,
// for nightly jobs (collect, print the punch listing, mail it).
//
//   report NAME --pdf F [--from D --to D] [--company ID] [--dept ID] [--pis PIS] [--rep CODE]
//          [--situation collected|not-collected|both]
//   mail --to ADDRESSES --subject TEXT [--body TEXT] [--attach FILE]...

#include "cli/banco.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace kelvo::cli {

bool ehComandoRelatorio(const QString &comando);
int comandoRelatorio(const QString &comando, const QStringList &argumentos, const OpcoesBanco &banco,
                     QTextStream &saida, QTextStream &erros);

// The application object of kelvo-rep: a QGuiApplication on the offscreen
// platform for "report" (fonts need it; no window is ever shown), a
// QCoreApplication otherwise.
std::unique_ptr<QCoreApplication> criaAplicacao(int &argc, char **argv);

} // namespace kelvo::cli
