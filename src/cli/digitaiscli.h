#pragma once
// kelvo-rep's fingerprint transfer commands on a registered first-generation
// REP: fingerprints-list, fingerprints-send, fingerprints-receive,
// fingerprints-erase.  They drive the transfer window's flow (FluxoDigitais),
// answer no question, print one line per row and a closing line, and exit 0
// only when every row succeeded.

#include "cli/banco.h"
#include "operations/conversarep.h"

#include <QStringList>
#include <QTextStream>

namespace kelvo::cli {

bool ehComandoDigitais(const QString &comando);
QString usoDigitais();

// Runs on the data module already connected (dmDados()), with its own event loop.
int executaDigitais(const QString &comando, const QStringList &argumentos, QTextStream &saida,
                    QTextStream &erros, FabricaMotor fabrica = {});
// The whole command: settings, main connection, then executaDigitais.
int comandoDigitais(const QString &comando, const QStringList &argumentos, const OpcoesBanco &banco,
                    QTextStream &saida, QTextStream &erros);

} // namespace kelvo::cli
