#pragma once
// What the collection tests share on top of the program's database: the
// collection tables emptied between cases, the one company of the tests, the
// AFD files going to the test folder and none left from the case before.

#include "ambienteprograma.h"
#include "data/sistema.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace kelvo::teste {

// init() calls gravaMensagens() and limpaColeta().
class AmbienteColeta : public AmbientePrograma
{
protected:
    // Empties the collection tables (and `outrasTabelas`), inserts the
    // company "EMPRESA TESTE" with `cpfcnpj`, points CONFIG/AFDFOLDER at the
    // test folder with VERAFD as given and removes the *.txt files there.
    void limpaColeta(const QString &cpfcnpj, bool verificaAfd = false, const QStringList &outrasTabelas = {})
    {
        QSqlDatabase db = m_banco->conexao(false);
        const QStringList tabelas =
            QStringList{"tbmemoriarep", "tbafd", "tblogcoleta", "tbbackupafd", "tbcoletor", "tbempresa"} +
            outrasTabelas;
        for (const QString &t : tabelas)
            executa(db, QStringLiteral("delete from ") + t);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into tbempresa (razaosocial, tipopessoafj, cpfcnpj, cei) "
                                 "values ('EMPRESA TESTE', 'J', ?, '')"));
        q.addBindValue(cpfcnpj);
        if (!q.exec())
            QFAIL(qPrintable(QStringLiteral("insert tbempresa: ") + q.lastError().text()));
        ArquivoConfig().escreveTexto("CONFIG", "AFDFOLDER", m_pasta->caminho());
        ArquivoConfig().escreveBooleano("CONFIG", "VERAFD", verificaAfd);
        QDir pasta(m_pasta->caminho());
        for (const QString &f : pasta.entryList({"*.txt"}, QDir::Files))
            pasta.remove(f);
    }
};

} // namespace kelvo::teste
