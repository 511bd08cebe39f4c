// First-generation collection: the conversation's steps around the shared page
// collection (device/common/paginas.h), which decides the start, checks and
// stores the pages and builds the AFD file.

#include "data/cp1252.h"
#include "data/dmdados.h"
#include "device/common/afd.h"
#include "device/common/paginas.h"
#include "device/common/retorno.h"
#include "device/gen1/motorv1.h"

namespace kelvo {

using namespace v1;

// Returns false only when the engine is busy; every other path returns true, including an empty
// file name, where the result is set and communication ends at once. The file name, the filter and
// the period are kept in members because iniciaColetaStatus builds the request from them after the
// status read that iniciaStatus starts. m_coletaConcluida starts from UltimaColetaAFD() and is
// replaced only when terminaColeta runs.
bool MotorV1::ColetaAFD(const TParametrosComunicacao &p, const QString &arquivo, const QString &filtro,
                        const QDate &inicio, const QDate &fim)
{
    if (ocupado())
        return false;
    inicia();
    // The filter is on only for the exact string "S"; "s", an empty string or any other value
    // leaves it off.
    m_filtroAFD = filtro == QLatin1String("S");
    m_inicioAFD = inicio;
    m_fimAFD = fim;
    m_arquivoAFD = arquivo;
    m_coleta = true;
    m_coletaConcluida = UltimaColetaAFD();
    m_textoCache.clear();
    m_pagina.clear();
    if (arquivo.trimmed().isEmpty()) {
        defineRetorno(retornoDoCodigo(RetNomeArquivo));
        finalizaComunicacao();
        return true;
    }
    // The database connection is taken from dmDados only when none is held yet and dmDados exists;
    // an existing valid connection is kept.
    if (!m_principal.isValid() && existeDmDados())
        m_principal = dmDados().ConexaoBD();
    // The old collection was built on the old store, so it is released before the store it was
    // built on is replaced; the new collection is then built on the new store.
    m_coletaPaginas.reset();
    m_armazem = std::make_unique<ArmazemPaginas>(m_principal, configBanco().dialeto);
    m_coletaPaginas = std::make_unique<ColetaPaginas>(*m_armazem);
    m_repeticoesStatus = 0;
    m_repeticoesColeta = 0;
    iniciaStatus(p);
    return true;
}

// Checks the file name again, then hands ColetaPaginas a request made of the stored filter and
// period, the serial number from the last status read and the employer fields. After that it asks
// the device for the collection status. m_fasePaginas stays false until trataColetaStatus chooses
// the page phase.
void MotorV1::iniciaColetaStatus()
{
    if (m_arquivoAFD.trimmed().isEmpty()) {
        defineRetorno(retornoDoCodigo(RetNomeArquivo));
        finalizaComunicacao();
        return;
    }
    // The employer read left its result; the collection sets its own.
    defineRetorno(QString());
    PedidoAFD pedido;
    pedido.arquivo = m_arquivoAFD;
    pedido.filtro = FiltroPeriodo{m_filtroAFD, m_inicioAFD, m_fimAFD};
    pedido.numeroSerie = m_status.numeroSerie;
    pedido.empregador = EmpregadorAFD{QString::number(m_empregador.tipo), m_empregador.cpfcnpj,
                                      m_empregador.cei, m_empregador.nome};
    m_coletaPaginas->inicia(pedido);
    m_fasePaginas = false;
    m_rastro.log(QStringLiteral("ComandoREP 03"));
    m_comandoRepeticao = CMD_COLETASTATUS;
    anuncia(CMD_COLETASTATUS);
}

// The pointer decoded from the status reply lets ColetaPaginas choose the next step. Falha ends
// with its result. PedeCache skips the page phase and goes straight to the cache status. Any other
// action starts the page phase with progress at 0 of the total.
void MotorV1::trataColetaStatus()
{
    StatusV1 s;
    interpretaStatus(m_resposta, &s);
    const ColetaPaginas::Acao a = m_coletaPaginas->comecaPaginas(s.ponteiroMRP);
    if (a == ColetaPaginas::Acao::Falha) {
        defineRetorno(m_coletaPaginas->retorno());
        finalizaComunicacao();
        return;
    }
    // The page request is the one repeated on a silent tick from now on.
    m_comandoRepeticao = CMD_COLETAMRP;
    m_repeticoesColeta = 0;
    m_pagina.clear();
    m_textoCache.clear();
    // On this path m_fasePaginas stays false, so a silent tick makes repeteColeta ask for the
    // cache status again and not a page.
    if (a == ColetaPaginas::Acao::PedeCache) {
        m_rastro.log(QStringLiteral("ComandoREP 20"));
        anuncia(CMD_COLETACACHESTATUS);
        return;
    }
    // With this flag set, repeteColeta asks for a page again rather than for the cache status.
    m_fasePaginas = true;
    Q_EMIT progressoAlterado(0, m_coletaPaginas->totalPaginas());
    Q_EMIT progressoVisivel(true);
    m_rastro.log(QStringLiteral("ComandoREP 19"));
    m_rastro.log(QStringLiteral("ComandoREP 16"));
    anuncia(CMD_COLETAMRP);
}

// Reads the status a second time only to learn the cache size; consomeColeta uses it to know when
// the cache reply is whole.
void MotorV1::trataColetaCacheStatus()
{
    StatusV1 s;
    interpretaStatus(m_resposta, &s);
    m_tamanhoCache = s.tamanhoCache;
    m_textoCache.clear();
    m_rastro.log(QStringLiteral("ComandoREP 18"));
    anuncia(CMD_COLETACACHE);
}

// Returns false while the current reply still needs bytes and true once a reply was whole and the
// next step was taken. Page bytes build up until TamanhoRespostaPagina, and only then is the page
// judged.
bool MotorV1::consomeColeta(char byte)
{
    if (m_comando == CMD_COLETAMRP) {
        m_pagina.append(byte);
        if (m_pagina.size() < TamanhoRespostaPagina)
            return false;
        // The address and the count are taken before the page is judged, so that afterwards the
        // code can tell whether ColetaPaginas accepted it.
        const quint32 antes = m_coletaPaginas->enderecoAtual();
        const int lidas = m_coletaPaginas->paginasLidas();
        const ColetaPaginas::Acao a = m_coletaPaginas->recebePagina(m_pagina);
        m_pagina.clear();
        switch (a) {
        case ColetaPaginas::Acao::Falha:
            defineRetorno(m_coletaPaginas->retorno());
            finalizaComunicacao();
            break;
        case ColetaPaginas::Acao::PedeCache:
            m_repeticoesColeta = 0; // a page was read
            Q_EMIT progressoAlterado(m_coletaPaginas->paginasLidas(), m_coletaPaginas->totalPaginas());
            m_fasePaginas = false;
            m_rastro.log(QStringLiteral("ComandoREP 12"));
            anuncia(CMD_COLETACACHESTATUS);
            break;
        case ColetaPaginas::Acao::PedePagina:
            // When both values are unchanged, the page was rejected and the same address is asked
            // for again. m_repeticoesColeta is not reset here, so repeated rejections keep adding
            // to it.
            if (m_coletaPaginas->paginasLidas() == lidas && m_coletaPaginas->enderecoAtual() == antes) {
                m_rastro.log(QStringLiteral("ComandoREP 15")); // check failed: the same page again
            } else {
                m_repeticoesColeta = 0; // a page was read
                Q_EMIT progressoAlterado(m_coletaPaginas->paginasLidas(), m_coletaPaginas->totalPaginas());
                m_rastro.log(QStringLiteral("ComandoREP 14"));
            }
            m_rastro.log(QStringLiteral("ComandoREP 16"));
            anuncia(CMD_COLETAMRP);
            break;
        }
        return true;
    }
    // CMD_COLETACACHE: the cache bytes, then two more that are dropped.
    m_textoCache.append(deCp1252(QByteArray(1, byte)));
    if (m_textoCache.size() < int(m_tamanhoCache) + 2)
        return false;
    terminaColeta();
    return true;
}

// Partial bytes are dropped so that a late piece of the silent reply is not joined to the new one.
void MotorV1::repeteColeta()
{
    // A silent page is asked for again; in the cache phase the cache is read again.
    m_pagina.clear();
    m_textoCache.clear();
    m_pausa.stop();
    m_rastro.log(QStringLiteral("ComandoREP 24"));
    anuncia(m_fasePaginas ? CMD_COLETAMRP : CMD_COLETACACHESTATUS);
}

void MotorV1::terminaColeta()
{
    m_tmTimeout.stop();
    defineLegenda(QStringLiteral("Fim da comunicação"));
    // Removes the two trailing bytes, so that only the m_tamanhoCache cache characters go to
    // concluiCache.
    m_textoCache.chop(2);
    defineRetorno(m_coletaPaginas->concluiCache(m_textoCache));
    m_coletaConcluida = m_coletaPaginas->coletaConcluida();
    finalizaComunicacao();
}

} // namespace kelvo
