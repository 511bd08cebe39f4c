/*
 * Runs the five first-generation template commands of kelvo-rep. ehComandoTemplate recognises
 * their names, and argumentosTemplate gives the argument count the caller checks.
 * iniciaComandoTemplate then starts the command on a MotorV1, and imprimeDadosTemplate prints the
 * keys or templates once it has finished. Both of those steps downcast the engine with
 * qobject_cast, so any other engine is refused at start and prints nothing afterwards.
 */
#include "cli/templates.h"

#include "device/common/retorno.h"
#include "device/gen1/motorv1.h"

namespace kelvo::cli {

bool ehComandoTemplate(const QString &comando)
{
    static const QStringList c{QStringLiteral("templates-list"), QStringLiteral("templates-count"),
                               QStringLiteral("templates-erase"), QStringLiteral("template-send"),
                               QStringLiteral("template-receive")};
    return c.contains(comando);
}

// Each command has exactly one accepted count: templates-list takes none, template-send takes two
// (registration and hex), and the other three take one (the registration).
QList<int> argumentosTemplate(const QString &comando)
{
    if (comando == QLatin1String("templates-list"))
        return {0};
    if (comando == QLatin1String("template-send"))
        return {2};
    return {1};
}

bool iniciaComandoTemplate(const QString &comando, const QStringList &args, MotorREP &motor,
                           const TParametrosComunicacao &p, QString *erro)
{
    // qobject_cast yields null for an engine that is not a MotorV1, so such an engine gets a
    // message instead of a call.
    auto *v1 = qobject_cast<MotorV1 *>(&motor);
    if (!v1) {
        *erro = QStringLiteral("as digitais usam a comunicação da primeira geração (--model REP)");
        return false;
    }
    if (comando == QLatin1String("templates-list"))
        return v1->ListaTemplates(p);
    if (comando == QLatin1String("templates-count"))
        return v1->RecebeNumTemplates(p, args.at(0));
    if (comando == QLatin1String("templates-erase"))
        return v1->ApagaTemplates(p, args.at(0));
    // The arguments are indexed without a check, so the caller must already have matched their
    // count against argumentosTemplate. The hex is trimmed so stray whitespace from the command
    // line is not sent with it.
    if (comando == QLatin1String("template-send"))
        return v1->EnviaBiometria(p, args.at(0), 1, args.at(1).trimmed());
    // Only template-receive reaches this line, once ehComandoTemplate has accepted the name.
    return v1->RecebeBiometria(p, args.at(0));
}

void imprimeDadosTemplate(const QString &comando, const MotorREP &motor, QTextStream &saida)
{
    const auto *v1 = qobject_cast<const MotorV1 *>(&motor);
    // Nothing is printed unless the last communication result reports success; templates-count and
    // templates-erase print nothing here either way.
    if (!v1 || !retornoSucesso(RetornoComunicacao))
        return;
    if (comando == QLatin1String("templates-list"))
        for (const QString &k : v1->listaTemplates())
            saida << k << "\n";
    if (comando == QLatin1String("template-receive"))
        for (const QString &t : v1->templatesRecebidos())
            saida << t << "\n";
}

QString usoTemplates()
{
    return QStringLiteral("  templates-list | templates-count MATRICULA | templates-erase MATRICULA\n"
                          "  template-send MATRICULA HEX   (HEX: 768 dígitos hexadecimais)\n"
                          "  template-receive MATRICULA    (nada é gravado no banco)\n");
}

} // namespace kelvo::cli
