/*
 * Loads company documents and collector codes into two sets of keys and returns lookups that
 * reduce a value to the same key form before testing membership. The sets are captured by value,
 * so the lookups outlive the database handle.
 */
#include "afdcheck/cadastroafd.h"

#include "data/textos.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace kelvo {

namespace {
QString chave(const QString &t)
{
    QString s = DocumentoNormalizado(t);
    qsizetype i = 0;
    // Stops one short of the end so an all-zero value keeps a digit: "000" gives "0" and "00123"
    // gives "123".
    while (i < s.size() - 1 && s.at(i) == QLatin1Char('0'))
        ++i;
    return s.mid(i);
}

bool le(const QSqlDatabase &db, const QString &sql, QSet<QString> *saida, QString *erro)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (erro)
            *erro = q.lastError().text();
        return false;
    }
    while (q.next())
        saida->insert(chave(q.value(0).toString()));
    return true;
}
} // namespace

CadastroAFD cadastroDoBanco(const QSqlDatabase &db, QString *erro)
{
    QSet<QString> empresas, reps;
    // The second query runs only if the first succeeds, and a failure returns a CadastroAFD with
    // no lookups.
    if (!le(db, QStringLiteral("select cpfcnpj from tbempresa"), &empresas, erro) ||
        !le(db, QStringLiteral("select codigocoletor from tbcoletor"), &reps, erro))
        return {};
    CadastroAFD c;
    c.empresaCadastrada = [empresas](const QString &d) { return empresas.contains(chave(d)); };
    c.repCadastrado = [reps](const QString &n) { return reps.contains(chave(n)); };
    return c;
}

} // namespace kelvo
