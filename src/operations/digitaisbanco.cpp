/*
 * Reads and writes the fingerprint tables for the transfer. A device key is derived from a
 * proximity number, and tbcolaborador is matched against every unpadded form of that key, each
 * form bound as a parameter. digitaisDoColetor lists a REP's stored templates.
 * colaboradoresDaChave and digitaisDaChave resolve a key to its employees and to their template
 * count. gravaDigitaisRecebidas stores received templates in one transaction, and agrupaLista
 * folds the device's owner list into one row per key, whose employees identificaLinhas then fills.
 */
#include "operations/digitaisbanco.h"

#include "data/textos.h"
#include "device/gen1/templates1.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kelvo::digitais {

namespace {
// Copies the query's error text into *erro when a pointer is given and returns false, so a caller
// can write "return falha(q, erro)".
bool falha(const QSqlQuery &q, QString *erro)
{
    if (erro)
        *erro = q.lastError().text();
    return false;
}

// The forms a proximity number of this key can take: the key without 0 to 7
// of its leading zeros ("00000012", "0000012", ..., "12").
QStringList formasDaChave(const QString &chave)
{
    QStringList r{chave};
    QString f = chave;
    // Strips one leading zero per pass and keeps each result, stopping at one character, so
    // "00000000" still ends at "0". For example, "00000012" gives 7 forms, from "00000012" down to
    // "12", while "12345678" gives only itself.
    while (f.size() > 1 && f.startsWith(QLatin1Char('0'))) {
        f.remove(0, 1);
        r << f;
    }
    return r;
}

QString condicaoChave(const QStringList &formas)
{
    QStringList marcas;
    // One placeholder per form, ":p0" up to ":pN-1". bindFormas binds the same names in the same
    // order, so both must be built from the same list; 7 forms give "proximidade in (:p0, ...,
    // :p6)".
    for (int i = 0; i < formas.size(); ++i)
        marcas << QStringLiteral(":p%1").arg(i);
    return QStringLiteral("proximidade in (") + marcas.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void bindFormas(QSqlQuery &q, const QStringList &formas)
{
    for (int i = 0; i < formas.size(); ++i)
        q.bindValue(QStringLiteral(":p%1").arg(i), formas.at(i));
}
} // namespace

QString chaveDaProximidade(const QString &proximidade)
{
    // Example: " 12 " trims to "12" and becomes "00000012". A 9-digit number, or any text that
    // ExtraiNumeros does not return unchanged, gives an empty key.
    const QString p = proximidade.trimmed();
    if (p.isEmpty() || p.size() > 8 || ExtraiNumeros(p) != p)
        return QString();
    return NumeroComZeros(p, 8);
}

bool digitaisDoColetor(QSqlDatabase db, const QString &codigocoletor, QList<DigitalBanco> *saida,
                       QString *erro)
{
    // Cleared first, so a failed exec leaves the caller an empty list rather than an old one.
    saida->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "select tbdigital.idcolaborador, tbdigital.dedo, tbdigital.digital, tbcolaborador.matricula, "
        "tbcolaborador.proximidade, tbcolaborador.nome from tbdigital\n"
        "inner join tbcolaborador on tbcolaborador.idcolaborador = tbdigital.idcolaborador\n"
        "inner join tbcolabrep on tbcolabrep.pis = tbcolaborador.pis and tbcolabrep.codigocoletor = "
        ":pcodigocoletor\n"
        "order by matricula, nome, dedo"));
    q.bindValue(QStringLiteral(":pcodigocoletor"), codigocoletor);
    if (!q.exec())
        return falha(q, erro);
    while (q.next()) {
        DigitalBanco d;
        d.idcolaborador = q.value(0).toInt();
        d.dedo = q.value(1).toInt();
        d.digital = q.value(2).toString();
        d.matricula = q.value(3).toString().trimmed();
        d.proximidade = q.value(4).toString().trimmed();
        d.nome = q.value(5).toString().trimmed();
        saida->append(d);
    }
    return true;
}

bool colaboradoresDaChave(QSqlDatabase db, const QString &chave, QList<ColaboradorChave> *saida,
                          QString *erro)
{
    saida->clear();
    // A key that is not 8 characters, such as the empty key of an employee without proximity
    // number, matches no one and is not an error: the result is true with an empty list.
    if (chave.size() != 8)
        return true;
    const QStringList formas = formasDaChave(chave);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select idcolaborador, nome from tbcolaborador where ") + condicaoChave(formas) +
              QStringLiteral(" order by idcolaborador"));
    bindFormas(q, formas);
    if (!q.exec())
        return falha(q, erro);
    while (q.next())
        saida->append({q.value(0).toInt(), q.value(1).toString().trimmed()});
    return true;
}

int digitaisDaChave(QSqlDatabase db, const QString &chave)
{
    // Same 8-character rule as colaboradoresDaChave, so a blank key counts 0 templates; -1 below
    // is kept for a failed query.
    if (chave.size() != 8)
        return 0;
    const QStringList formas = formasDaChave(chave);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select count(*) from tbdigital inner join tbcolaborador on "
                             "tbcolaborador.idcolaborador = tbdigital.idcolaborador where ") +
              condicaoChave(formas));
    bindFormas(q, formas);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

QString digitalDoColaborador(QSqlDatabase db, int idcolaborador, int dedo)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "select digital from tbdigital where idcolaborador = :pidcolaborador and dedo = :pdedo"));
    q.bindValue(QStringLiteral(":pidcolaborador"), idcolaborador);
    q.bindValue(QStringLiteral(":pdedo"), dedo);
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString();
}

ResultadoGravacao gravaDigitaisRecebidas(QSqlDatabase db, int idcolaborador, const QStringList &recebidas)
{
    ResultadoGravacao r;
    // An id below 1 (no employee for the key) is reported ok, with nothing stored and every
    // counter at zero.
    if (idcolaborador < 1) {
        r.ok = true;
        return r;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select dedo, digital from tbdigital where idcolaborador = :pidcolaborador "
                             "order by dedo"));
    q.bindValue(QStringLiteral(":pidcolaborador"), idcolaborador);
    if (!q.exec()) {
        falha(q, &r.erro);
        return r;
    }
    QList<int> dedos;
    QStringList existentes;
    // Fingers and templates already stored, the templates trimmed and upper-cased. Both lists grow
    // as inserts succeed, so a template repeated within `recebidas` counts as repeated and each
    // insert takes a new finger.
    while (q.next()) {
        dedos << q.value(0).toInt();
        existentes << q.value(1).toString().trimmed().toUpper();
    }
    // Frees the select's result before the transaction begins.
    q.finish();
    if (!db.transaction()) {
        r.erro = db.lastError().text();
        return r;
    }
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral("insert into tbdigital (idcolaborador, dedo, digital) values "
                               "(:pidcolaborador, :pdedo, :pdigital)"));
    for (const QString &d : recebidas) {
        if (existentes.contains(d)) {
            ++r.repetidas;
            continue;
        }
        // dedoLivre picks from the fingers taken so far. A result of 0 means none is free, and the
        // template is counted in semDedo instead of being stored.
        const int dedo = v1::dedoLivre(dedos);
        if (dedo == 0) {
            ++r.semDedo;
            continue;
        }
        ins.bindValue(QStringLiteral(":pidcolaborador"), idcolaborador);
        ins.bindValue(QStringLiteral(":pdedo"), dedo);
        ins.bindValue(QStringLiteral(":pdigital"), d);
        // A failed insert rolls back the whole batch and reports gravadas 0, so gravadas never
        // counts rows that were not kept.
        if (!ins.exec()) {
            falha(ins, &r.erro);
            db.rollback();
            r.gravadas = 0;
            return r;
        }
        dedos << dedo;
        existentes << d;
        ++r.gravadas;
    }
    // A failed commit is also rolled back and reported with gravadas 0, which keeps the
    // all-or-nothing result.
    if (!db.commit()) {
        r.erro = db.lastError().text();
        db.rollback();
        r.gravadas = 0;
        return r;
    }
    r.ok = true;
    return r;
}

QString LinhaEquipamento::nome() const
{
    if (colaboradores.isEmpty())
        return QStringLiteral("NÃO CADASTRADO");
    QStringList nomes;
    for (const ColaboradorChave &c : colaboradores)
        nomes << c.nome;
    return nomes.join(QStringLiteral(" / "));
}

QList<LinhaEquipamento> agrupaLista(const QStringList &lista)
{
    QList<LinhaEquipamento> r;
    QHash<QString, int> indice;
    // The hash holds each key's row index, so a repeat only raises the count. For example,
    // ["K1","K2","K1"] gives two rows: K1 with quantidade 2 and K2 with 1.
    for (const QString &chave : lista) {
        const auto it = indice.constFind(chave);
        if (it != indice.constEnd()) {
            ++r[*it].quantidade;
            continue;
        }
        indice.insert(chave, int(r.size()));
        LinhaEquipamento l;
        l.chave = chave;
        l.quantidade = 1;
        r.append(l);
    }
    return r;
}

bool identificaLinhas(QSqlDatabase db, QList<LinhaEquipamento> *linhas, QString *erro)
{
    // Stops at the first database error. Rows before it keep their employees, and the failing
    // row's list is left empty by colaboradoresDaChave.
    for (LinhaEquipamento &l : *linhas)
        if (!colaboradoresDaChave(db, l.chave, &l.colaboradores, erro))
            return false;
    return true;
}

QString textoSemChave()
{
    return QStringLiteral(
        "Não enviada: colaborador sem número de proximidade (não tem matrícula no equipamento)");
}

QString textoChaveAmbigua(const QString &chave, const QList<ColaboradorChave> &colaboradores)
{
    QStringList nomes;
    for (const ColaboradorChave &c : colaboradores)
        nomes << c.nome;
    return QStringLiteral("Matrícula %1 em mais de um colaborador (%2): corrija o número de proximidade")
        .arg(chave, nomes.join(QStringLiteral(", ")));
}

} // namespace kelvo::digitais
