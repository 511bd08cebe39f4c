/*
 * Gives the fingerprint tests a disposable program database and test folder, plus helpers that
 * fill and read the employee, roster and template tables. prepara must succeed before any other
 * member, because db(), dm() and pasta() dereference the pointers it fills. encerra releases
 * everything again. limpa empties the four tables between cases. colaborador, digital, dedos and
 * totalDigitais all go through the data module's connection. bytesModelo and modeloHex build
 * repeatable templates from a seed, so a test can compare what the simulated device holds with
 * what the database stores.
 */
#pragma once
// A program database on the test server with the data module connected, and
// small helpers to put employees, a REP's roster and templates in it.

#include "data/dmdados.h"
#include "testsupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace kelvo::teste {

class AmbienteDigitais
{
public:
    // Creates the folder, then a database named kelvo_dig. It hands m_dm's address to
    // criaBancoDoPrograma, whose result and *erro are returned unchanged.
    bool prepara(QString *erro)
    {
        m_pasta = std::make_unique<PastaTeste>();
        m_banco = std::make_unique<BancoTeste>(QStringLiteral("kelvo_dig"));
        return criaBancoDoPrograma(*m_banco, &m_dm, erro);
    }
    void encerra()
    {
        // m_dm can still be null when prepara failed before the data module existed. The module is
        // disconnected and freed before the database it used is dropped.
        if (m_dm)
            m_dm->desconecta();
        m_dm.reset();
        m_banco.reset();
        m_pasta.reset();
    }
    // Valid only after prepara succeeded, since m_dm is dereferenced.
    QSqlDatabase db() { return m_dm->ConexaoBD(); }
    TdmDados &dm() { return *m_dm; }
    PastaTeste &pasta() { return *m_pasta; }

    void limpa()
    {
        // Templates and roster rows go first, then employees and REPs.
        for (const char *t : {"tbdigital", "tbcolabrep", "tbcolaborador", "tbcoletor"})
            executa(db(), QStringLiteral("delete from ") + QLatin1String(t));
    }

    // An employee (on the REP's roster when `codigocoletor` is given).
    int colaborador(const QString &nome, const QString &proximidade, const QString &pis,
                    const QString &codigocoletor = QString())
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("insert into tbcolaborador (matricula, codigo, nome, pis, proximidade) "
                                 "values (?, ?, ?, ?, ?)"));
        // Both matricula and codigo take the last six characters of the PIS; for example
        // "012345678901" gives "678901".
        q.addBindValue(pis.right(6));
        q.addBindValue(pis.right(6));
        q.addBindValue(nome);
        q.addBindValue(pis);
        // A null proximidade is bound as a typed null string, so the column gets NULL, while an
        // empty one is stored as ''. The tests use both forms as an employee without a card.
        q.addBindValue(proximidade.isNull() ? QVariant(QMetaType::fromType<QString>())
                                            : QVariant(proximidade));
        // Failures only warn. The returned id then comes from an empty lastInsertId and reads as
        // 0.
        if (!q.exec())
            qWarning("insert tbcolaborador: %s", qPrintable(q.lastError().text()));
        const int id = q.lastInsertId().toInt();
        // The roster row links the employee by PIS, not by the new id.
        if (!codigocoletor.isEmpty()) {
            QSqlQuery r(db());
            r.prepare(QStringLiteral("insert into tbcolabrep (pis, codigocoletor) values (?, ?)"));
            r.addBindValue(pis);
            r.addBindValue(codigocoletor);
            if (!r.exec())
                qWarning("insert tbcolabrep: %s", qPrintable(r.lastError().text()));
        }
        return id;
    }

    void digital(int idcolaborador, int dedo, const QString &hex)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("insert into tbdigital (idcolaborador, dedo, digital) values (?, ?, ?)"));
        q.addBindValue(idcolaborador);
        q.addBindValue(dedo);
        q.addBindValue(hex);
        if (!q.exec())
            qWarning("insert tbdigital: %s", qPrintable(q.lastError().text()));
    }

    QList<int> dedos(int idcolaborador)
    {
        QSqlQuery q(db());
        // The query sorts the fingers ascending, so callers can compare against ordered lists.
        q.prepare(QStringLiteral("select dedo from tbdigital where idcolaborador = ? order by dedo"));
        q.addBindValue(idcolaborador);
        q.exec();
        QList<int> r;
        while (q.next())
            r << q.value(0).toInt();
        return r;
    }

    int totalDigitais() { return valor(db(), QStringLiteral("select count(*) from tbdigital")).toInt(); }

private:
    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TdmDados> m_dm;
};

// A template of 384 bytes as stored (768 upper-case hexadecimal digits).
inline QByteArray bytesModelo(int semente)
{
    // Trace for seed 1: byte 0 is (0 + 29 + 7) & 0xFF = 36 and byte 1 is 49. Since 29 is odd,
    // seeds that differ modulo 256 give different first bytes.
    QByteArray b(384, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char((i * 13 + semente * 29 + 7) & 0xFF);
    return b;
}
inline QString modeloHex(int semente)
{
    // Hex of the 384 bytes, upper-cased to match the stored form.
    return QString::fromLatin1(bytesModelo(semente).toHex().toUpper());
}

} // namespace kelvo::teste
