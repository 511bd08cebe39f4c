/*
 * Provides the real test database for the company-transfer cases and the helpers that fill and
 * inspect it. prepara must come first: it makes a scratch folder and a database named kelvo_emp,
 * then hands &m_dm to criaBancoDoPrograma, and dm(), db(), limpa and the insert helpers all
 * dereference m_dm. limpa runs between cases, insereEmpresa and insereColetor add rows and return
 * their generated key, and encerra releases everything at the end.
 */
#pragma once
// The database every case of this folder works on: a real one on the test
// server, created by the program's own creation code, with the data module
// connected to it and the company rules installed.

#include "data/criabanco.h"
#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/regrasempresa.h"
#include "data/sistema.h"
#include "testsupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace kelvo::teste {

class AmbienteEmpresa
{
public:
    // False (with *erro) when the database could not be made.
    bool prepara(QString *erro)
    {
        m_pasta = std::make_unique<PastaTeste>();
        m_banco = std::make_unique<BancoTeste>(QStringLiteral("kelvo_emp"));
        // A failed build leaves the folder and database objects allocated, and encerra still frees
        // them because it checks m_dm before disconnecting.
        if (!criaBancoDoPrograma(*m_banco, &m_dm, erro))
            return false;
        return true;
    }

    void encerra()
    {
        if (m_dm)
            m_dm->desconecta();
        // Released in reverse order of creation, so the data module lets go of its connection
        // before the database and the folder it was built on.
        m_dm.reset();
        m_banco.reset();
        m_pasta.reset();
    }

    TdmDados &dm() { return *m_dm; }
    QSqlDatabase db() { return m_dm->ConexaoBD(); }
    PastaTeste &pasta() { return *m_pasta; }

    // Empties the registers between cases.
    void limpa()
    {
        // The datasets are closed after the deletes so they hold no rows that are gone.
        // marcaEmpresa goes back to 0, the value the cases expect to find after a receive.
        executa(db(), QStringLiteral("delete from tbcoletor"));
        executa(db(), QStringLiteral("delete from tbempresa"));
        m_dm->tbEmpresa->fecha();
        m_dm->tbColetor->fecha();
        m_dm->marcaEmpresa = 0;
    }

    int insereEmpresa(const QString &razao, const QString &cpfcnpj, const QString &tipo = QStringLiteral("J"),
                      const QString &cei = QString(), const QString &local = QString())
    {
        QSqlQuery q(db());
        q.prepare(
            QStringLiteral("insert into tbempresa (razaosocial, tipopessoafj, cpfcnpj, cei, localtrabalho) "
                           "values (?, ?, ?, ?, ?)"));
        q.addBindValue(razao);
        // An empty tipo is bound as a null string rather than an empty one, which is how a company
        // with no F/J type is stored.
        q.addBindValue(tipo.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(tipo));
        q.addBindValue(cpfcnpj);
        q.addBindValue(cei);
        q.addBindValue(local);
        // A failed insert only warns; lastInsertId is then invalid and toInt gives 0.
        if (!q.exec())
            qWarning("insert tbempresa: %s", qPrintable(q.lastError().text()));
        return q.lastInsertId().toInt();
    }

    int insereColetor(const QString &codigo, const QString &modelo, int portaserial, int idempresa = 0,
                      const QString &descricao = QStringLiteral("REP da portaria"))
    {
        QSqlQuery q(db());
        // tipocomunicacao is fixed to 'S'; each simulated device's ligaColetor rewrites the
        // communication columns afterwards.
        q.prepare(
            QStringLiteral("insert into tbcoletor (descricao, codigocoletor, modelocoletor, tipocomunicacao, "
                           "portaserial, idempresa) values (?, ?, ?, 'S', ?, ?)"));
        q.addBindValue(descricao);
        q.addBindValue(codigo);
        q.addBindValue(modelo);
        q.addBindValue(portaserial);
        q.addBindValue(idempresa);
        if (!q.exec())
            qWarning("insert tbcoletor: %s", qPrintable(q.lastError().text()));
        return q.lastInsertId().toInt();
    }

    int idempresaDoColetor(int idcoletor)
    {
        // idcoletor is an int, so formatting it straight into the SQL needs no quoting.
        return valor(db(),
                     QStringLiteral("select idempresa from tbcoletor where idcoletor = %1").arg(idcoletor))
            .toInt();
    }
    int empresas() { return valor(db(), QStringLiteral("select count(*) from tbempresa")).toInt(); }

private:
    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TdmDados> m_dm;
};

} // namespace kelvo::teste
