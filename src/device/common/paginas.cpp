/*
 * Reads a device's memory page by page, checks each 514-byte reply against its 16-bit byte sum,
 * and stores the accepted pages in table tbmemoriarep, keyed by their zero-padded hexadecimal
 * address. ColetaPaginas drives a collection. comecaPaginas picks the start from the highest
 * stored key through ArmazemPaginas::maiorPagina and decideInicioColeta. recebePagina moves one
 * page forward per good reply and hands each page to PaginasPendentes, which writes them in groups
 * through ArmazemPaginas::gravaPaginas. concluiCache stores what is left and builds the AFD.
 * ArmazemPaginas opens a fresh named connection for each call and closes it before returning, and
 * the calls run in the order inicia, comecaPaginas, recebePagina repeatedly, then concluiCache.
 */
#include "device/common/paginas.h"

#include "data/cp1252.h"
#include "device/common/retorno.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace kelvo {

QString chavePagina(quint32 endereco)
{
    // Fixed width and upper case make the text order of keys equal their numeric order, which is
    // what lets max(mrp) in maiorPagina find the highest address; 0x1A00 gives "00001A00".
    return QStringLiteral("%1").arg(endereco, 8, 16, QLatin1Char('0')).toUpper();
}

quint32 enderecoDaChave(const QString &chave, bool *ok)
{
    const QString c = chave.trimmed();
    // An empty key means no stored page, so it counts as valid address 0 and a first collection
    // starts at the bottom of memory.
    if (c.isEmpty()) {
        if (ok)
            *ok = true;
        return 0;
    }
    bool bom = false;
    // "00001A00" gives 0x1A00; "00001G00" fails and returns 0 with *ok false, so callers must
    // check ok, because 0 is also the result for an empty key.
    const quint32 v = c.toUInt(&bom, 16);
    if (ok)
        *ok = bom;
    return bom ? v : 0;
}

quint16 somaPagina(const QByteArray &dados)
{
    // A 32-bit total cannot overflow for one page: 512 bytes of 0xFF sum to 130560 (0x1FE00), and
    // the low 16 bits, 0xFE00, are the result.
    quint32 soma = 0;
    for (char c : dados)
        soma += uchar(c);
    return quint16(soma & 0xFFFF);
}

bool paginaConfere(const QByteArray &resposta)
{
    // Shorter replies fail; bytes past the 514th are ignored.
    if (resposta.size() < TamanhoRespostaPagina)
        return false;
    // Bytes 512 and 513 hold the expected sum, high byte first: 0x12 then 0x34 gives 0x1234.
    const quint16 esperado =
        quint16((uchar(resposta.at(TamanhoPagina)) << 8) | uchar(resposta.at(TamanhoPagina + 1)));
    return somaPagina(resposta.left(TamanhoPagina)) == esperado;
}

QString textoPagina(const QByteArray &resposta)
{
    // One character per byte; the same bytes come back when the AFD is written.
    return deCp1252(resposta.left(TamanhoPagina));
}

InicioColeta decideInicioColeta(const QString &maiorChaveGravada, quint32 ponteiro)
{
    InicioColeta r;
    // With pointer 0 there is nothing to read, so no key is parsed and valido stays true.
    if (ponteiro == 0) {
        r.somenteCache = true;
        return r;
    }
    bool ok = false;
    const quint32 inicio = enderecoDaChave(maiorChaveGravada, &ok);
    if (!ok) {
        r.valido = false;
        r.retorno = montaRetorno(
            RetMemoriaNaoCorresponde,
            QStringLiteral("A memória do REP não corresponde às páginas já coletadas: a última "
                           "página gravada (%1) não é um endereço válido. Nenhuma página foi lida.")
                .arg(maiorChaveGravada));
        return r;
    }
    // The highest stored page is read again, so it must lie strictly below the pointer; a start
    // equal to or above it means the device memory no longer matches the table.
    if (inicio >= ponteiro) {
        r.valido = false;
        r.retorno = montaRetorno(
            RetMemoriaNaoCorresponde,
            QStringLiteral(
                "A memória do REP não corresponde às páginas já coletadas: a última página "
                "gravada (%1) não está abaixo do ponteiro da memória (%2). Nenhuma página foi lida.")
                .arg(chavePagina(inicio), chavePagina(ponteiro)));
        return r;
    }
    r.endereco = inicio;
    // Example: key "00001A00" and pointer 0x2000 give (0x2000 - 0x1A00) / 512 = 3 pages, at
    // 0x1A00, 0x1C00 and 0x1E00.
    r.paginas = int((ponteiro - inicio) / TamanhoPagina);
    return r;
}

bool haProximaPagina(quint32 endereco, quint32 ponteiro)
{
    // The next page spans endereco+512 up to endereco+1024, so it exists only when that end is at
    // or below the pointer; the 64-bit sum keeps high addresses from wrapping. With pointer
    // 0x2000, address 0x1C00 gives 0x2000 <= 0x2000 (true) and 0x1E00 gives 0x2200 (false).
    return quint64(endereco) + 2 * TamanhoPagina <= quint64(ponteiro);
}

QString retornoVerificacaoEsgotada(quint32 endereco)
{
    return montaRetorno(
        RetVerificacaoEsgotada,
        QStringLiteral("A página %1 da memória do REP chegou com erro de verificação %2 vezes "
                       "seguidas. Coleta interrompida; as páginas já gravadas foram mantidas.")
            .arg(chavePagina(endereco))
            .arg(MaxRepeticoesVerificacao));
}

QString retornoErroBanco(const QString &mensagem)
{
    // Code 8 makes MensagemRetorno show the table's message for RetGravarArquivo; the database
    // text after ";" stays only in the result itself.
    return QStringLiteral("8;Não foi possível gravar as páginas coletadas no banco de dados. Mensagem: ") +
           mensagem;
}

QString retornoErroLeituraBanco(const QString &mensagem)
{
    // Uses the same code 8 as retornoErroBanco, so MensagemRetorno shows both database failures
    // alike.
    return QStringLiteral("8;Não foi possível ler as páginas já coletadas no banco de dados. Mensagem: ") +
           mensagem;
}

// ---------------------------------------------------------------- ArmazemPaginas

ArmazemPaginas::ArmazemPaginas(const QSqlDatabase &principal, Dialeto dialeto)
    : m_driver(principal.driverName()), m_host(principal.hostName()), m_porta(principal.port()),
      m_banco(principal.databaseName()), m_usuario(principal.userName()), m_senha(principal.password()),
      m_opcoes(principal.connectOptions()), m_dialeto(dialeto)
{
}

QString ArmazemPaginas::conecta(QSqlDatabase *db, QString *nome) const
{
    // Shared across calls and threads, so each connection gets a distinct name and concurrent
    // calls never reuse a registered connection.
    static QAtomicInt contador;
    *nome = QStringLiteral("kelvo_paginas_%1").arg(++contador);
    // The name is already set here, so desconecta, which every caller runs, still gets a name and
    // skips removal because nothing was registered under it.
    if (m_driver.isEmpty())
        return QStringLiteral("Conexão com o banco de dados não configurada.");
    *db = QSqlDatabase::addDatabase(m_driver, *nome);
    db->setHostName(m_host);
    db->setPort(m_porta);
    db->setDatabaseName(m_banco);
    db->setUserName(m_usuario);
    db->setPassword(m_senha);
    db->setConnectOptions(m_opcoes);
    if (!db->open()) {
        const QString msg = db->lastError().text();
        return msg.isEmpty() ? QStringLiteral("Não foi possível conectar ao banco de dados.") : msg;
    }
    return QString();
}

void ArmazemPaginas::desconecta(QSqlDatabase &db, const QString &nome)
{
    db.close();
    // The handle is dropped before removeDatabase because Qt warns, and keeps the connection,
    // while any QSqlDatabase copy of it remains; callers keep their queries in inner blocks, so
    // these are already destroyed here.
    db = QSqlDatabase();
    if (QSqlDatabase::contains(nome))
        QSqlDatabase::removeDatabase(nome);
}

namespace {

QString erroDe(const QSqlQuery &q)
{
    const QString t = q.lastError().text();
    return t.isEmpty() ? QStringLiteral("Erro desconhecido do banco de dados.") : t;
}

// A deadlock or a lock wait that ran out: the server rolled the statement
// back and the same work may simply be done again.
bool repetivel(const QSqlError &e)
{
    const QString codigo = e.nativeErrorCode();
    return codigo == QLatin1String("1213") || codigo == QLatin1String("1205");
}

// One page, stored or replaced.  MySQL: one upsert, so no statement takes a
// gap lock on a missing key (two collections of different REPs into the same
// table then never deadlock).  SQL Server: delete and insert as one unit, so
// a refused insert never leaves the page deleted.
QString gravaUmaVez(QSqlDatabase &db, Dialeto dialeto, const QString &serie, const TMRPmemoria &p,
                    QSqlError *erroSql)
{
    QSqlQuery q(db);
    // Any dialect other than SQL Server takes the upsert; a replaced page gets a new collection
    // time and afdconvertido set back to 'N'.
    if (dialeto != Dialeto::SQLServer) {
        q.prepare(QStringLiteral("insert into tbmemoriarep (idrep, mrp, conteudo, dthcoleta, afdconvertido) "
                                 "values (:pidrep, :pmrp, :pconteudo, now(), 'N') "
                                 "on duplicate key update conteudo = values(conteudo), "
                                 "dthcoleta = values(dthcoleta), afdconvertido = 'N'"));
        q.bindValue(QStringLiteral(":pidrep"), serie);
        q.bindValue(QStringLiteral(":pmrp"), p.mrp);
        q.bindValue(QStringLiteral(":pconteudo"), p.conteudo);
        if (!q.exec()) {
            *erroSql = q.lastError();
            return erroDe(q);
        }
        return QString();
    }
    // If the driver cannot open a transaction, the delete and the insert still run, but not as one
    // unit.
    const bool transacao = db.transaction();
    q.prepare(QStringLiteral("delete from tbmemoriarep where idrep = :pidrep and mrp = :pmrp"));
    q.bindValue(QStringLiteral(":pidrep"), serie);
    q.bindValue(QStringLiteral(":pmrp"), p.mrp);
    if (!q.exec()) {
        *erroSql = q.lastError();
        const QString e = erroDe(q);
        if (transacao)
            db.rollback();
        return e;
    }
    q.prepare(QStringLiteral("insert into tbmemoriarep (idrep, mrp, conteudo, dthcoleta, afdconvertido) "
                             "values (:pidrep, :pmrp, :pconteudo, getdate(),'N')"));
    q.bindValue(QStringLiteral(":pidrep"), serie);
    q.bindValue(QStringLiteral(":pmrp"), p.mrp);
    q.bindValue(QStringLiteral(":pconteudo"), p.conteudo);
    if (!q.exec()) {
        *erroSql = q.lastError();
        const QString e = erroDe(q);
        if (transacao)
            db.rollback();
        return e;
    }
    // A failed commit is rolled back and reported with the connection's error, which is also what
    // repetivel inspects.
    if (transacao && !db.commit()) {
        *erroSql = db.lastError();
        const QString e = db.lastError().text();
        db.rollback();
        return e.isEmpty() ? QStringLiteral("Falha ao confirmar a gravação da página.") : e;
    }
    return QString();
}

QString gravaUma(QSqlDatabase &db, Dialeto dialeto, const QString &serie, const TMRPmemoria &p)
{
    // Only deadlocks and lock timeouts are retried, for up to three runs in all; any other error,
    // or the third failure, is returned as it is.
    constexpr int tentativas = 3;
    QString erro;
    for (int i = 0; i < tentativas; ++i) {
        QSqlError e;
        erro = gravaUmaVez(db, dialeto, serie, p, &e);
        if (erro.isEmpty() || !repetivel(e))
            break;
    }
    return erro;
}

} // namespace

QString ArmazemPaginas::GravaPaginaMRP(const QString &numeroSerie, const QString &mrp,
                                       const QString &conteudo) const
{
    int n = 0;
    // A single page goes through the same path; only the error is returned, not the stored count.
    return gravaPaginas(numeroSerie, {TMRPmemoria{mrp, conteudo}}, &n);
}

QString ArmazemPaginas::gravaPaginas(const QString &numeroSerie, const QList<TMRPmemoria> &paginas,
                                     int *gravadas) const
{
    *gravadas = 0;
    // With nothing to store, no connection is opened and success is returned.
    if (paginas.isEmpty())
        return QString();
    QSqlDatabase db;
    QString nome;
    QString erro = conecta(&db, &nome);
    if (erro.isEmpty()) {
        for (const TMRPmemoria &p : paginas) {
            erro = gravaUma(db, m_dialeto, numeroSerie, p);
            // Stopping at the first failure keeps the stored pages a prefix of the list, which
            // PaginasPendentes::grava relies on to drop exactly *gravadas pages.
            if (!erro.isEmpty())
                break;
            ++*gravadas;
        }
    }
    // Runs whether or not the connection opened.
    desconecta(db, nome);
    return erro;
}

QString ArmazemPaginas::maiorPagina(const QString &numeroSerie, QString *chave) const
{
    chave->clear();
    QSqlDatabase db;
    QString nome;
    QString erro = conecta(&db, &nome);
    if (erro.isEmpty()) {
        QSqlQuery q(db);
        // With no rows, max gives one null row whose text is empty, so *chave stays empty and
        // decideInicioColeta starts at address 0.
        q.prepare(QStringLiteral("select max(mrp) as maximo from tbmemoriarep where idrep = :pidrep"));
        q.bindValue(QStringLiteral(":pidrep"), numeroSerie);
        if (!q.exec())
            erro = erroDe(q);
        else if (q.next())
            *chave = q.value(0).toString().trimmed();
    }
    desconecta(db, nome);
    return erro;
}

QString ArmazemPaginas::conteudoPaginas(const QString &numeroSerie, QString *texto) const
{
    texto->clear();
    QSqlDatabase db;
    QString nome;
    QString erro = conecta(&db, &nome);
    if (erro.isEmpty()) {
        QSqlQuery q(db);
        // Rows are read once, in order, so the driver need not keep them all.
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select * from tbmemoriarep where idrep = :pidrep order by mrp"));
        q.bindValue(QStringLiteral(":pidrep"), numeroSerie);
        if (!q.exec()) {
            erro = erroDe(q);
        } else {
            while (q.next())
                texto->append(q.value(QStringLiteral("conteudo")).toString());
            // A fetch can fail after some rows; the partial text is thrown away, so callers never
            // get part of the memory as if it were all of it.
            if (q.lastError().isValid()) {
                erro = erroDe(q);
                texto->clear();
            }
        }
    }
    desconecta(db, nome);
    return erro;
}

// ---------------------------------------------------------------- PaginasPendentes

PaginasPendentes::PaginasPendentes(const ArmazemPaginas &armazem, const QString &numeroSerie)
    : m_armazem(&armazem), m_numeroSerie(numeroSerie)
{
}

QString PaginasPendentes::adiciona(const TMRPmemoria &pagina)
{
    m_paginas.append(pagina);
    // A group is written at 20 pages; after a failure the list holds more than 20, and each later
    // page retries the whole backlog.
    if (m_paginas.size() >= PaginasPorGrupo)
        return grava();
    return QString();
}

QString PaginasPendentes::gravaRestantes()
{
    return grava();
}

QString PaginasPendentes::grava()
{
    int n = 0;
    const QString erro = m_armazem->gravaPaginas(m_numeroSerie, m_paginas, &n);
    // Only the stored prefix leaves the list, and m_gravadas keeps counting across groups.
    m_paginas.remove(0, n);
    m_gravadas += n;
    return erro.isEmpty() ? QString() : retornoErroBanco(erro);
}

// ---------------------------------------------------------------- ColetaPaginas

ColetaPaginas::ColetaPaginas(const ArmazemPaginas &armazem)
    : m_armazem(armazem), m_pendentes(armazem, QString())
{
}

void ColetaPaginas::inicia(const PedidoAFD &pedido)
{
    m_pedido = pedido;
    // A new instance bound to this serial number, which also resets the stored count; the
    // constructor's instance carries an empty serial.
    m_pendentes = PaginasPendentes(m_armazem, pedido.numeroSerie);
    m_endereco = 0;
    m_ponteiro = 0;
    m_total = 0;
    m_lidas = 0;
    m_repeticoes = 0;
    m_retorno.clear();
    m_concluida = UltimaColetaAFD();
}

ColetaPaginas::Acao ColetaPaginas::falha(const QString &retorno)
{
    m_retorno = retorno;
    return Acao::Falha;
}

ColetaPaginas::Acao ColetaPaginas::comecaPaginas(quint32 ponteiro)
{
    m_ponteiro = ponteiro;
    // Pages left over from an earlier failed attempt are dropped, but m_gravadas is kept.
    m_pendentes.limpa();
    // Pointer 0 asks for the cache without touching the database.
    if (ponteiro == 0)
        return Acao::PedeCache;
    QString maior;
    const QString erro = m_armazem.maiorPagina(m_pedido.numeroSerie, &maior);
    if (!erro.isEmpty())
        return falha(retornoErroLeituraBanco(erro));
    const InicioColeta inicio = decideInicioColeta(maior, ponteiro);
    if (!inicio.valido)
        return falha(inicio.retorno);
    m_endereco = inicio.endereco;
    m_total = inicio.paginas;
    return Acao::PedePagina;
}

ColetaPaginas::Acao ColetaPaginas::recebePagina(const QByteArray &resposta)
{
    // A bad reply keeps the same address; ten bad replies in a row for one page end the
    // collection, and any good reply resets the count.
    if (!paginaConfere(resposta)) {
        if (++m_repeticoes >= MaxRepeticoesVerificacao)
            return falha(retornoVerificacaoEsgotada(m_endereco));
        return Acao::PedePagina;
    }
    m_repeticoes = 0;
    // The key is the address the page was requested at.
    const QString erro = m_pendentes.adiciona(TMRPmemoria{chavePagina(m_endereco), textoPagina(resposta)});
    if (!erro.isEmpty())
        return falha(erro);
    ++m_lidas;
    // Start 0x1A00, pointer 0x2000: pages 0x1A00, 0x1C00 and 0x1E00 are read, then 0x1E00 has no
    // successor and the cache is requested, with m_lidas equal to m_total = 3.
    if (!haProximaPagina(m_endereco, m_ponteiro))
        return Acao::PedeCache;
    m_endereco += TamanhoPagina;
    return Acao::PedePagina;
}

QString ColetaPaginas::concluiCache(const QString &cache)
{
    // The AFD is built only after every read page has been stored; a storage failure returns here
    // without building it.
    const QString erro = m_pendentes.gravaRestantes();
    if (!erro.isEmpty()) {
        m_retorno = erro;
        return erro;
    }
    PedidoAFD p = m_pedido;
    p.cache = cache;
    m_retorno = GeraAFD(p, m_armazem);
    // Copied at once: the program-wide copy belongs to whichever build ran last.
    m_concluida = ultimaColetaAFD();
    return m_retorno;
}

} // namespace kelvo
