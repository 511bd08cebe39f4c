/*
 * Routes every message and question of the program to one process-wide Interacao. That is the
 * object installed by definirInteracao or InteracaoNoEscopo, or else a static recorder. The free
 * helpers only pick an icon and forward, so changing the installed object changes where all of
 * them go. The recorder keeps each message in order, answers questions from its queue and then
 * from respostaPadrao, and can echo to standard error.
 */
#include "data/interacao.h"

#include <QStringList>
#include <cstdio>

namespace kelvo {

namespace {
InteracaoGravada &padrao()
{
    static InteracaoGravada g;
    return g;
}
Interacao *g_atual = nullptr;
} // namespace

Interacao &interacao()
{
    // With nothing installed, the fallback recorder has an empty queue and respostaPadrao false,
    // so every question is answered No.
    return g_atual ? *g_atual : padrao();
}
void definirInteracao(Interacao *i)
{
    g_atual = i;
}

void informa(const QString &texto, const QString &titulo)
{
    interacao().mensagem(texto, Icone::Informacao, titulo);
}
void avisa(const QString &texto, const QString &titulo)
{
    interacao().mensagem(texto, Icone::Aviso, titulo);
}
void erro(const QString &texto, const QString &titulo)
{
    interacao().mensagem(texto, Icone::Erro, titulo);
}
void mostra(const QString &texto, const QString &titulo)
{
    interacao().mensagem(texto, Icone::Nenhum, titulo);
}
bool pergunta(const QString &texto, const QString &titulo, Icone icone)
{
    return interacao().pergunta(texto, titulo, icone);
}
bool perguntaPadraoNao(const QString &texto, const QString &titulo, Icone icone)
{
    return interacao().perguntaPadraoNao(texto, titulo, icone);
}

void InteracaoGravada::mensagem(const QString &texto, Icone icone, const QString &titulo)
{
    mensagens.append({texto, icone, titulo, false});
    if (ecoar)
        std::fprintf(stderr, "%s\n",
                     qUtf8Printable(QString(texto).replace(QLatin1Char('\r'), QLatin1Char('\n'))));
}

bool InteracaoGravada::pergunta(const QString &texto, const QString &titulo, Icone icone)
{
    mensagens.append({texto, icone, titulo, true});
    const bool r = respostas.isEmpty() ? respostaPadrao : respostas.takeFirst();
    if (ecoar)
        std::fprintf(stderr, "%s [%s]\n", qUtf8Printable(texto), r ? "Sim" : "Não");
    return r;
}

bool InteracaoGravada::perguntaPadraoNao(const QString &texto, const QString &titulo, Icone icone)
{
    const bool r = pergunta(texto, titulo, icone);
    // pergunta has already appended the entry, so last() is this question.
    mensagens.last().padraoNao = true;
    return r;
}

QStringList InteracaoGravada::textos() const
{
    QStringList r;
    for (const auto &m : mensagens)
        r << m.texto;
    return r;
}

InteracaoNoEscopo::InteracaoNoEscopo(Interacao *i) : m_anterior(g_atual)
{
    g_atual = i;
}
InteracaoNoEscopo::~InteracaoNoEscopo()
{
    // Restoring the saved pointer makes nested scopes unwind in reverse order; the interaction
    // installed inside must outlive this object.
    g_atual = m_anterior;
}

} // namespace kelvo
