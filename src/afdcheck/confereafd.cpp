/*
 * Runs the full AFD check on a collected file held in memory and keeps only the error count and
 * the first error's text. It then turns them into the warning shown after a collection.
 */
#include "afdcheck/confereafd.h"

#include "afdcheck/verificaafd.h"

namespace kelvo {

ConferenciaAFD confereAFD(const QByteArray &bytes)
{
    ConferenciaAFD c;
    VerificadorAFD v([&c](const AchadoAFD &a) {
        // Warnings are skipped. Because acha stops calling back past its limit, primeiroErro can
        // stay empty while erros still counts.
        if (a.erro && c.primeiroErro.isEmpty())
            c.primeiroErro = textoAchado(a);
    });
    v.alimenta(bytes);
    v.termina();
    c.erros = v.resumo().erros;
    return c;
}

QString avisoConferenciaColeta(const ConferenciaAFD &c)
{
    if (c.erros == 0)
        return QString();
    return QStringLiteral("O AFD coletado tem %1 erro(s) de leiaute nos registros enviados pelo REP (%2).\r"
                          "O arquivo foi gravado exatamente como o REP enviou; confira os detalhes em "
                          "Relatórios > Analisar AFD.")
        .arg(c.erros)
        .arg(c.primeiroErro);
}

} // namespace kelvo
