#pragma once
// kelvo-rep's device-level template commands (first generation only):
// templates-list, templates-count, templates-erase, template-send,
// template-receive.  They run on the link given, like the other device commands.

#include <QStringList>
#include <QTextStream>

namespace kelvo {
class MotorREP;
struct TParametrosComunicacao;
} // namespace kelvo

namespace kelvo::cli {

bool ehComandoTemplate(const QString &comando);
// The accepted argument counts of a template command.
QList<int> argumentosTemplate(const QString &comando);
// Starts the command on a first-generation engine; false (with *erro) when
// the engine is not one or the command cannot start.
bool iniciaComandoTemplate(const QString &comando, const QStringList &args, MotorREP &motor,
                           const TParametrosComunicacao &p, QString *erro);
// What the command prints after its result line (keys, templates).
void imprimeDadosTemplate(const QString &comando, const MotorREP &motor, QTextStream &saida);
QString usoTemplates();

} // namespace kelvo::cli
