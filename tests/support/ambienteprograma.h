#pragma once
// What the tests that drive the program against its own database share: a
// program folder, the program's database on the test server with the data
// module connected, and the messages recorded instead of shown.

#include "data/dmdados.h"
#include "data/interacao.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QStringList>
#include <memory>

namespace kelvo::teste {

// Test classes derive from it: initTestCase() calls abreBanco() (after
// KELVO_EXIGE_SERVIDOR), init() calls gravaMensagens(), cleanup() resets
// m_escopo and cleanupTestCase() calls fechaBanco().
class AmbientePrograma
{
protected:
    // False, with *erro, when the database could not be made.
    bool abreBanco(QString *erro)
    {
        m_pasta = std::make_unique<PastaTeste>();
        m_banco = std::make_unique<BancoTeste>();
        return criaBancoDoPrograma(*m_banco, &m_dm, erro);
    }
    void fechaBanco()
    {
        m_dm.reset();
        m_banco.reset();
        m_pasta.reset();
    }

    // From here on the messages land in m_gravada, which starts empty.
    void gravaMensagens()
    {
        m_gravada = InteracaoGravada();
        m_escopo = std::make_unique<InteracaoNoEscopo>(&m_gravada);
    }

    int conta(const QString &sql) const { return valor(m_banco->conexao(false), sql).toInt(); }
    // The first column of every row; a failing query gives "<erro> " and the query.
    QStringList coluna(const QString &sql) const
    {
        QSqlQuery q(m_banco->conexao(false));
        QStringList r;
        if (!q.exec(sql))
            return {QStringLiteral("<erro> ") + sql};
        while (q.next())
            r << q.value(0).toString();
        return r;
    }

    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TdmDados> m_dm;
    InteracaoGravada m_gravada;
    std::unique_ptr<InteracaoNoEscopo> m_escopo;
};

} // namespace kelvo::teste
