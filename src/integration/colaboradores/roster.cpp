/*
 * Database side of a REP's employee roster, the tbcolabrep rows pairing a PIS with a collector
 * code. listaColaboradores joins tbcolaborador to that roster and derives the action each listed
 * employee needs; registraEnvio updates the roster after an action. interpretaListaREP parses the
 * fixed-width list received from a device, and AplicacaoListaREP writes it into the database
 * inside one transaction, one line per aplicaProxima call, so a caller can report progress between
 * lines; aplicaListaREP runs it to the end in one call. reservaArquivoListaREP creates a uniquely
 * named empty temporary file.
 */
#include "integration/colaboradores/roster.h"

#include "data/cp1252.h"
#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/regrascolaborador.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

namespace kelvo {

// Any code other than the three actions gives an empty string.
QString textoAcao(int acao)
{
    switch (acao) {
    case AcaoInclusao:
        return QStringLiteral("Inclusão");
    case AcaoEdicao:
        return QStringLiteral("Edição");
    case AcaoExclusao:
        return QStringLiteral("Exclusão");
    default:
        return QString();
    }
}

int codigoAcao(const QString &texto)
{
    // Tries each code from AcaoInclusao to AcaoExclusao; text matching none of them gives -1.
    for (int a = AcaoInclusao; a <= AcaoExclusao; ++a)
        if (texto == textoAcao(a))
            return a;
    return -1;
}

namespace {

// A typed part of a name, matched literally inside "like": "!" escapes the
// wildcards of both dialects ("[" is one on SQL Server).
QString padraoLiteral(const QString &texto)
{
    // Example: "50%_a" becomes "%50!%!_a%", which the like clause with escape '!' matches
    // literally anywhere in the name.
    QString r;
    for (QChar c : texto) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            r += QLatin1Char('!');
        r += c;
    }
    // An empty text gives "%%", which matches every non-null name.
    return QLatin1Char('%') + r + QLatin1Char('%');
}

ColaboradorListado linhaDe(const QSqlQuery &q)
{
    ColaboradorListado c;
    const QSqlRecord r = q.record();
    c.idcolaborador = q.value(r.indexOf(QStringLiteral("idcolaborador"))).toInt();
    c.nome = q.value(r.indexOf(QStringLiteral("nome"))).toString().trimmed();
    c.proximidade = q.value(r.indexOf(QStringLiteral("proximidade"))).toString().trimmed();
    c.pis = q.value(r.indexOf(QStringLiteral("pis"))).toString().trimmed();
    c.codigo = q.value(r.indexOf(QStringLiteral("codigo"))).toString().trimmed();
    // Only an exact "S" after trimming counts as dismissed.
    c.demitido = q.value(r.indexOf(QStringLiteral("demitido"))).toString().trimmed() == QLatin1String("S");
    // Queries without a norelogio column, such as the export list, give noRelogio false.
    const int i = r.indexOf(QStringLiteral("norelogio"));
    c.noRelogio = i >= 0 && q.value(i).toString() == QLatin1String("S");
    return c;
}

bool executa(QSqlQuery &q, QString *erro)
{
    if (q.exec())
        return true;
    if (erro)
        *erro = q.lastError().text();
    return false;
}

} // namespace

bool listaColaboradores(TdmDados &dm, const FiltroColaboradores &f, QList<ColaboradorListado> *lista,
                        QString *erro)
{
    // The left join makes norelogio 'S' when the employee's PIS has a roster row for this
    // collector and 'N' otherwise.
    QStringList sql{QStringLiteral("select case when tbcolabrep.pis is not null then 'S' else 'N' end as "
                                   "norelogio, tbcolaborador.* from tbcolaborador"),
                    QStringLiteral("left join tbcolabrep on tbcolabrep.pis = tbcolaborador.pis and "
                                   "tbcolabrep.codigocoletor = :pcodigocoletor")};
    // The first condition is joined with "where", every later one with "and".
    QString ligacao = QStringLiteral("where");
    if (f.filtraEmpresa) {
        sql << ligacao + QStringLiteral(" tbcolaborador.idempresa = :pidempresa");
        ligacao = QStringLiteral("and");
    }
    if (f.iddepto != 0) {
        sql << ligacao + QStringLiteral(" tbcolaborador.iddepto = :piddepto");
        ligacao = QStringLiteral("and");
    }
    // The name condition is always added, so the query always has a where clause.
    sql << ligacao + QStringLiteral(" tbcolaborador.nome like :pnome escape '!'");
    sql << QStringLiteral("order by nome");
    QSqlQuery q(dm.ConexaoBD());
    q.setForwardOnly(true);
    if (!q.prepare(sql.join(QLatin1Char('\n')))) {
        *erro = q.lastError().text();
        return false;
    }
    q.bindValue(QStringLiteral(":pcodigocoletor"), f.codigocoletor);
    if (f.filtraEmpresa)
        q.bindValue(QStringLiteral(":pidempresa"), f.idempresa);
    if (f.iddepto != 0)
        q.bindValue(QStringLiteral(":piddepto"), f.iddepto);
    q.bindValue(QStringLiteral(":pnome"), padraoLiteral(f.nome));
    if (!executa(q, erro))
        return false;
    lista->clear();
    while (q.next()) {
        ColaboradorListado c = linhaDe(q);
        // A dismissed employee not on the device needs no action and is left out.
        if (c.demitido && !c.noRelogio)
            continue;
        // Not on the device gives Inclusão; on the device and dismissed gives Exclusão; on the
        // device and active gives Edição.
        c.acao = !c.noRelogio ? AcaoInclusao : (c.demitido ? AcaoExclusao : AcaoEdicao);
        // Rows whose action is unchecked in the filter are dropped.
        if ((c.acao == AcaoInclusao && !f.inclusao) || (c.acao == AcaoEdicao && !f.edicao) ||
            (c.acao == AcaoExclusao && !f.exclusao))
            continue;
        lista->append(c);
    }
    return true;
}

bool listaColaboradoresExportacao(TdmDados &dm, int iddepto, QList<ColaboradorListado> *lista, QString *erro)
{
    // Every employee not dismissed (null counts as active), with no company filter; the rows keep
    // the default action and noRelogio false.
    QString sql = QStringLiteral("select * from tbcolaborador where (demitido is null or demitido <> 'S')");
    if (iddepto != 0)
        sql += QStringLiteral(" and iddepto = :piddepto");
    sql += QStringLiteral(" order by nome");
    QSqlQuery q(dm.ConexaoBD());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *erro = q.lastError().text();
        return false;
    }
    if (iddepto != 0)
        q.bindValue(QStringLiteral(":piddepto"), iddepto);
    if (!executa(q, erro))
        return false;
    lista->clear();
    while (q.next())
        lista->append(linhaDe(q));
    return true;
}

// Returns false when the query fails; *existe is written only on success.
bool naEscala(TdmDados &dm, const QString &pis, const QString &codigocoletor, bool *existe, QString *erro)
{
    QSqlQuery q(dm.ConexaoBD());
    q.prepare(QStringLiteral(
        "select count(*) from tbcolabrep where pis = :ppis and codigocoletor = :pcodigocoletor"));
    q.bindValue(QStringLiteral(":ppis"), pis);
    q.bindValue(QStringLiteral(":pcodigocoletor"), codigocoletor);
    if (!executa(q, erro) || !q.next())
        return false;
    *existe = q.value(0).toInt() > 0;
    return true;
}

bool incluiNaEscala(TdmDados &dm, const QString &pis, const QString &codigocoletor, QString *erro)
{
    bool existe = false;
    if (!naEscala(dm, pis, codigocoletor, &existe, erro))
        return false;
    // An existing pair is not inserted again, so the roster keeps one row per PIS and collector.
    if (existe)
        return true;
    QSqlQuery q(dm.ConexaoBD());
    q.prepare(QStringLiteral("insert into tbcolabrep (pis, codigocoletor) values (:ppis, :pcodigocoletor)"));
    q.bindValue(QStringLiteral(":ppis"), pis);
    q.bindValue(QStringLiteral(":pcodigocoletor"), codigocoletor);
    return executa(q, erro);
}

bool excluiDaEscala(TdmDados &dm, const QString &pis, const QString &codigocoletor, QString *erro)
{
    QSqlQuery q(dm.ConexaoBD());
    q.prepare(QStringLiteral("delete from tbcolabrep where pis = :ppis and codigocoletor = :pcodigocoletor"));
    q.bindValue(QStringLiteral(":ppis"), pis);
    q.bindValue(QStringLiteral(":pcodigocoletor"), codigocoletor);
    return executa(q, erro);
}

bool registraEnvio(TdmDados &dm, const QString &pis, const QString &codigocoletor, int acao)
{
    QString e;
    // Exclusão removes the roster row; any other action adds it when missing.
    const bool gravou = acao == AcaoExclusao ? excluiDaEscala(dm, pis, codigocoletor, &e)
                                             : incluiNaEscala(dm, pis, codigocoletor, &e);
    if (gravou)
        return true;
    // On failure the message names the collector, the PIS and the database error, and the call
    // returns false.
    informa(QStringLiteral("Falha ao gravar dados (0001). \rColetor: \"") + codigocoletor +
            QStringLiteral("\"\rPIS: \"") + pis + QStringLiteral("\"\rMensagem: \r") + e);
    return false;
}

ListaREP interpretaListaREP(const QByteArray &conteudo)
{
    ListaREP lista;
    // Splitting on '\n' and then dropping a trailing '\r' accepts both LF and CRLF files.
    const QList<QByteArray> linhas = conteudo.split('\n');
    for (int i = 0; i < linhas.size(); ++i) {
        QByteArray bruta = linhas.at(i);
        if (bruta.endsWith('\r'))
            bruta.chop(1);
        const QString linha = deCp1252(bruta);
        const QString limpa = linha.trimmed();
        if (limpa.isEmpty() || limpa == QLatin1String("!OK")) {
            // Example: "A\n" splits into "A" and an empty last piece; that piece is not counted as
            // ignored, while blank lines before it and "!OK" lines are.
            if (i + 1 < linhas.size() || !limpa.isEmpty()) // the text after the last line end is no line
                ++lista.ignoradas;
            continue;
        }
        const QString numero = QStringLiteral("linha ") + QString::number(i + 1) + QStringLiteral(": ");
        // Layout: characters 0–5 code, 6–13 proximity, 14–25 PIS, 26 onward name; shorter lines
        // are refused with their 1-based number.
        if (linha.size() < 26) {
            lista.recusadas << numero + QStringLiteral("incompleta");
            continue;
        }
        LinhaListaREP l;
        l.codigo = linha.mid(0, 6).trimmed();
        l.proximidade = linha.mid(6, 8).trimmed();
        // The PIS is not trimmed, so all 12 characters must be digits and a space-padded PIS is
        // refused.
        l.pis = linha.mid(14, 12);
        bool digitos = true;
        for (QChar c : std::as_const(l.pis))
            digitos = digitos && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digitos) {
            lista.recusadas << numero + QStringLiteral("PIS inválido");
            continue;
        }
        l.nome = linha.mid(26).remove(QLatin1Char(';')).trimmed();
        lista.linhas << l;
    }
    return lista;
}

QString reservaArquivoListaREP(const QString &pasta)
{
    QString base = pasta;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // The name is "rcolab", the time as seconds-hours-minutes, the process id and a random hex
    // number, so concurrent processes and calls do not collide.
    const QString hora = QTime::currentTime().toString(QStringLiteral("sshhmm"));
    for (int tentativa = 0; tentativa < 20; ++tentativa) {
        const QString nome = base + QStringLiteral("rcolab") + hora + QLatin1Char('_') +
                             QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') +
                             QString::number(QRandomGenerator::global()->generate(), 16) +
                             QStringLiteral(".tmp");
        QFile f(nome);
        // NewOnly fails when the file exists, so success creates and reserves it; the empty file
        // stays on disk after f closes. After 20 failed tries an empty string is returned.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return nome;
    }
    return QString();
}

bool aplicaListaREP(TdmDados &dm, const ListaREP &lista, const QString &codigocoletor, int idempresa,
                    ResultadoListaREP *resultado, QString *erro,
                    const std::function<void(int, int)> &progresso)
{
    *resultado = ResultadoListaREP();
    AplicacaoListaREP a(dm, lista, codigocoletor, idempresa);
    if (!a.inicia(erro))
        return false;
    while (!a.concluida()) {
        // Progress gets the 1-based line about to be applied and the total: with 3 lines, (1,3),
        // (2,3), (3,3).
        if (progresso && a.feitas() < a.total())
            progresso(a.feitas() + 1, a.total());
        if (!a.aplicaProxima(erro))
            return false;
    }
    *resultado = a.resultado();
    return true;
}

AplicacaoListaREP::AplicacaoListaREP(TdmDados &dm, ListaREP lista, QString codigocoletor, int idempresa)
    : m_dm(dm), m_lista(std::move(lista)), m_codigocoletor(std::move(codigocoletor)), m_idempresa(idempresa)
{
}

// Still open means neither committed nor rolled back, so the destructor rolls back.
AplicacaoListaREP::~AplicacaoListaREP()
{
    // Left half-way (its flow or window went away): nothing of it stays.
    if (m_estado == Estado::Aberta)
        desfaz(QString(), nullptr);
}

// Always returns false so callers can return it directly; it cancels the edit, rolls back, drops
// m_marca, clears the counts and refuses further use.
bool AplicacaoListaREP::desfaz(const QString &motivo, QString *erro)
{
    if (erro)
        *erro = motivo;
    Dataset &ds = *m_dm.tbColaborador;
    if (ds.editando())
        ds.cancela();
    m_dm.ConexaoBD().rollback();
    m_marca.reset();
    m_resultado = ResultadoListaREP();
    m_estado = Estado::Desfeita;
    return false;
}

bool AplicacaoListaREP::inicia(QString *erro)
{
    // Only a fresh object can start; a second call returns false without setting *erro.
    if (m_estado != Estado::Parada)
        return false;
    QSqlDatabase db = m_dm.ConexaoBD();
    if (!db.transaction()) {
        *erro = db.lastError().text();
        m_estado = Estado::Desfeita;
        return false;
    }
    m_estado = Estado::Aberta;
    // Employees from the device are stored as they came.
    m_marca = std::make_unique<MarcaColaboradorNoEscopo>(m_dm);
    QSqlQuery apaga(db);
    // The collector's whole roster is deleted inside the transaction and rebuilt from the list's
    // lines; a rollback restores it.
    apaga.prepare(QStringLiteral("delete from tbcolabrep where codigocoletor = :pcodigocoletor"));
    apaga.bindValue(QStringLiteral(":pcodigocoletor"), m_codigocoletor);
    QString e;
    if (!executa(apaga, &e))
        return desfaz(e, erro);
    Dataset &ds = *m_dm.tbColaborador;
    if (ds.editando())
        ds.cancela();
    return true;
}

bool AplicacaoListaREP::aplicaProxima(QString *erro)
{
    if (m_estado != Estado::Aberta)
        return false;
    // Once every line is done, the next call commits.
    if (m_feitas >= total())
        return termina(erro);
    const LinhaListaREP &l = m_lista.linhas.at(m_feitas);
    QSqlQuery busca(m_dm.ConexaoBD());
    busca.prepare(QStringLiteral("select idcolaborador from tbcolaborador where pis = :ppis"));
    busca.bindValue(QStringLiteral(":ppis"), l.pis);
    QString e;
    if (!executa(busca, &e))
        return desfaz(e, erro);
    const int id = busca.next() ? busca.value(0).toInt() : 0;
    Dataset &ds = *m_dm.tbColaborador;
    if (!ds.abre({{QStringLiteral("pidcolaborador"), id}}))
        return desfaz(ds.erro(), erro);
    // Whether the employee is new is decided only by whether the dataset opened on that id, 0 when
    // no employee has the PIS, is empty.
    const bool novo = ds.vazio();
    if (novo ? !ds.insere() : !ds.edita())
        return desfaz(
            QStringLiteral("O colaborador de PIS ") + l.pis + QStringLiteral(" não pôde ser editado."), erro);
    // A new employee's matricula is its PIS; an existing one keeps its own.
    if (novo)
        ds.defineValor(QStringLiteral("matricula"), l.pis);
    ds.defineValor(QStringLiteral("codigo"), l.codigo);
    ds.defineValor(QStringLiteral("proximidade"), l.proximidade);
    ds.defineValor(QStringLiteral("nome"), l.nome);
    ds.defineValor(QStringLiteral("pis"), l.pis);
    ds.defineValor(QStringLiteral("idempresa"), m_idempresa);
    if (!ds.grava()) {
        const QString motivo = ds.erro().isEmpty() ? QStringLiteral("O colaborador de PIS ") + l.pis +
                                                         QStringLiteral(" foi recusado pelo cadastro.")
                                                   : ds.erro();
        return desfaz(motivo, erro);
    }
    ++(novo ? m_resultado.criados : m_resultado.atualizados);
    bool existe = false;
    // The roster was emptied in inicia, but a PIS repeated in the list is already there the second
    // time: that line updates the employee again without another roster row or naEscala count.
    if (!naEscala(m_dm, l.pis, m_codigocoletor, &existe, &e))
        return desfaz(e, erro);
    if (!existe) {
        if (!incluiNaEscala(m_dm, l.pis, m_codigocoletor, &e))
            return desfaz(e, erro);
        ++m_resultado.naEscala;
    }
    ++m_feitas;
    // The last line commits at once, without another call.
    return m_feitas < total() ? true : termina(erro);
}

bool AplicacaoListaREP::termina(QString *erro)
{
    // The dataset is closed before commit.
    m_dm.tbColaborador->fecha();
    QSqlDatabase db = m_dm.ConexaoBD();
    // A failed commit is rolled back through desfaz, with the database error as the message.
    if (!db.commit())
        return desfaz(db.lastError().text(), erro);
    m_marca.reset();
    m_estado = Estado::Gravada;
    return true;
}

} // namespace kelvo
