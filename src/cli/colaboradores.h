#pragma once
// kelvo-rep's employee commands: the same flows as "Enviar/Receber
// Colaborador", "Importar colaboradores" and "Exportar colaboradores".
//
//   employees-list --code C                      "PIS;name;action text" per row
//   employees-send --code C [--pis PIS]...       "PIS;action code;result" per employee
//   employees-receive --code C                   the REP's list becomes the roster
//   employees-file-send --code C --file F [--pis PIS]...
//   employees-file-return --file F
//   employees-import --file F --company ID       "PIS;outcome" per row
//   employees-export --file F [--dept ID]
//
// Messages the window would show are printed as lines; exit status 0 only when
// every item succeeded, 2 for a usage error, 1 otherwise.

#include "cli/banco.h"
#include "integration/colaboradores/fluxocolaboradores.h"

#include <QStringList>
#include <QTextStream>

namespace kelvo::cli {

bool ehComandoColaboradores(const QString &comando);
QString usoColaboradores();

// On the data module already connected; runs its own event loop for device commands.
int executaColaboradores(const QString &comando, const QStringList &argumentos, QTextStream &saida,
                         QTextStream &erros, FabricaMotorColaboradores fabrica = {});

// The whole command: settings, main connection, then executaColaboradores.
int comandoColaboradores(const QString &comando, const QStringList &argumentos, const OpcoesBanco &banco,
                         QTextStream &saida, QTextStream &erros);

} // namespace kelvo::cli
