#pragma once
// The interaction of an unattended command: every message a flow shows is
// printed as one line on the given stream (a "\r" inside it becomes a space),
// and every question is printed and answered No, the careful answer when
// nobody is there to read it.  A command that is itself the answer to one
// question (hr-import-afd) overrides resposta().

#include "data/interacao.h"

#include <QTextStream>
#include <optional>

namespace kelvo::cli {

class InteracaoLinhas : public Interacao
{
public:
    explicit InteracaoLinhas(QTextStream &saida) : m_saida(saida) {}

    void mensagem(const QString &texto, Icone, const QString &) override
    {
        QString t = texto;
        t.replace(QLatin1Char('\r'), QLatin1Char(' '));
        m_saida << t << Qt::endl;
    }
    bool pergunta(const QString &texto, const QString &titulo, Icone icone) override
    {
        if (const std::optional<bool> r = resposta(texto))
            return *r;
        mensagem(texto, icone, titulo);
        return false;
    }

protected:
    // The answer to a question the command answers itself; nullopt = print it, No.
    virtual std::optional<bool> resposta(const QString &) { return std::nullopt; }

private:
    QTextStream &m_saida;
};

} // namespace kelvo::cli
