/*
 * Dataset holds the rows of one SQL query in memory and lets a caller move through them, edit,
 * insert, save and delete. Changes are written back with insert, update and delete statements
 * built from its fields and a target table. abre runs the query with named parameters bound from
 * m_parametros, fills m_campos (declared, or taken from the result) and converts each value to its
 * field's type. Edits change the current row in m_linhas while m_antigos holds the values from
 * before the edit; those values feed the old_ and oldnull_ parameters of the write statements.
 * Named rules run at fixed moments, and the ones before saving or deleting can refuse the
 * operation.
 */
#include "data/dataset.h"

#include "data/cp1252.h"
#include "data/textos.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kelvo {

namespace {

// Every new Dataset uses the connection with this name until defineConexao changes it.
const QLatin1String kConexaoPrincipal("ConexaoBD");
// Parameter prefixes for a field's value from before the edit. condicao writes them into the WHERE
// clause, and executa resolves them from m_antigos.
const QLatin1String kPrefixoAntigo("old_");
const QLatin1String kPrefixoAntigoNulo("oldnull_");

bool caractereDeNome(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Maps a driver column type to one of four field kinds. Whole numbers and booleans become Inteiro,
// date and time types DataHora, byte arrays Bytes, and everything else, floating point included,
// becomes Texto.
TipoCampo tipoDoMetaTipo(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return TipoCampo::Inteiro;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return TipoCampo::DataHora;
    case QMetaType::QByteArray:
        return TipoCampo::Bytes;
    default:
        return TipoCampo::Texto;
    }
}

// Gives the type a null of each kind carries, so a null value stays typed; Inteiro uses 64 bits.
QMetaType metaTipo(TipoCampo t)
{
    switch (t) {
    case TipoCampo::Inteiro:
        return QMetaType(QMetaType::LongLong);
    case TipoCampo::DataHora:
        return QMetaType(QMetaType::QDateTime);
    case TipoCampo::Bytes:
        return QMetaType(QMetaType::QByteArray);
    default:
        return QMetaType(QMetaType::QString);
    }
}

// The condition that finds the row by its old values.
QString condicao(const QList<Campo> &campos, const QStringList &chave, bool nulaCombina)
{
    // With no key, every field is compared; otherwise only the key fields, matched ignoring case.
    // A null-safe term names the old value a second time as oldnull_, which executa binds to the
    // same old value. Example with key field Id and nulaCombina false: Id = :old_id.
    QStringList termos;
    const bool todos = chave.isEmpty();
    for (const Campo &c : campos) {
        if (!todos && !chave.contains(c.nome, Qt::CaseInsensitive))
            continue;
        const QString p = c.nome.toLower();
        if (nulaCombina || todos)
            termos << QStringLiteral("(%1 = :%2%3 or (%1 is null and :%4%3 is null))")
                          .arg(c.nome, kPrefixoAntigo, p, kPrefixoAntigoNulo);
        else
            termos << QStringLiteral("%1 = :%2%3").arg(c.nome, kPrefixoAntigo, p);
    }
    return termos.join(QStringLiteral(" and "));
}

} // namespace

// Scans for :name outside single, double and back quotes and returns each name once, without the
// colon, in first-seen order, comparing names ignoring case. Example: a = :Id and b = ':x' and c =
// :id gives only Id.
QStringList parametrosDoSql(const QString &sql)
{
    QStringList nomes;
    QChar aspa;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!aspa.isNull()) {
            if (c == aspa)
                aspa = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            aspa = c;
            continue;
        }
        if (c != QLatin1Char(':') || i + 1 >= sql.size())
            continue;
        if (sql.at(i + 1) == QLatin1Char(':')) { // "::" is no parameter
            // Skipping the second colon also keeps it from being read as the start of a name.
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < sql.size() && caractereDeNome(sql.at(j)))
            ++j;
        // A colon followed by a space or punctuation is not a parameter.
        if (j == i + 1)
            continue;
        const QString nome = sql.mid(i + 1, j - i - 1);
        if (!nomes.contains(nome, Qt::CaseInsensitive))
            nomes << nome;
        // Resuming on the name's last character lets the loop's ++i continue right after the name.
        i = j - 1;
    }
    return nomes;
}

QString AdaptaSQLBanco(const QString &sql, Dialeto dialeto)
{
    // Only SQL Server text is left as written. For any other dialect, every with (nolock) is
    // removed.
    if (dialeto == Dialeto::SQLServer)
        return sql;
    return SubstituiTexto(QStringLiteral("with (nolock)"), QString(), sql);
}

void AdaptaSQLBanco(QObject *dono, Dialeto dialeto)
{
    if (!dono)
        return;
    // Adapts dono itself when it is a Dataset, then every Dataset among its children; findChildren
    // searches at any depth by default.
    if (auto *ds = qobject_cast<Dataset *>(dono))
        ds->adaptaSql(dialeto);
    for (Dataset *ds : dono->findChildren<Dataset *>())
        ds->adaptaSql(dialeto);
}

Dataset::Dataset(const QString &nome, QObject *parent) : QObject(parent), m_conexao(kConexaoPrincipal)
{
    setObjectName(nome);
}

Dataset::~Dataset() = default;

Dataset *Dataset::copia(QObject *parent) const
{
    auto *c = new Dataset(objectName(), parent);
    c->m_conexao = m_conexao;
    c->m_sql = m_sql;
    // The copy starts closed, with no rows. Fields are copied only when they were declared,
    // because fields taken from a result come from the next abre.
    c->m_campos = m_camposDeclarados ? m_campos : QList<Campo>();
    c->m_camposDeclarados = m_camposDeclarados;
    c->m_gravacao = m_gravacao;
    c->m_parametros = m_parametros;
    c->m_regras = m_regras;
    // The statements are rebuilt from the copied fields, so with undeclared fields the copy's
    // write statements are empty.
    c->montaComandos();
    return c;
}

void Dataset::defineConexao(const QString &nomeConexao)
{
    // Changing the connection closes the dataset first and drops its rows.
    fecha();
    m_conexao = nomeConexao;
}

QSqlDatabase Dataset::conexao() const
{
    // Looks the connection up by name without opening it. An unknown name gives an invalid
    // database whose isOpen is false.
    return QSqlDatabase::database(m_conexao, false);
}

Dialeto Dataset::dialeto() const
{
    return dialetoDaConexao(conexao());
}

void Dataset::defineSql(const QString &sql)
{
    // Setting the same text again keeps the open rows; any other text closes the dataset.
    if (sql == m_sql)
        return;
    fecha();
    m_sql = sql;
}

void Dataset::adaptaSql(Dialeto d)
{
    const QString adaptado = AdaptaSQLBanco(m_sql, d);
    // defineSql is reached only when the text changes, so adapting an already adapted query leaves
    // it open.
    if (adaptado != m_sql)
        defineSql(adaptado);
}

void Dataset::defineCampos(const QList<Campo> &campos)
{
    fecha();
    m_campos = campos;
    // An empty list means the fields will be taken from each result instead of being declared.
    m_camposDeclarados = !campos.isEmpty();
    if (editavel())
        montaComandos();
}

const Campo *Dataset::campo(const QString &nome) const
{
    const int i = indiceCampo(nome);
    return i < 0 ? nullptr : &m_campos.at(i);
}

int Dataset::indiceCampo(const QString &nome) const
{
    for (int i = 0; i < m_campos.size(); ++i)
        if (m_campos.at(i).nome.compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList Dataset::nomesCampos() const
{
    QStringList r;
    for (const Campo &c : m_campos)
        r << c.nome;
    return r;
}

void Dataset::defineGravacao(const Gravacao &g)
{
    m_gravacao = g;
    montaComandos();
}

void Dataset::montaComandos()
{
    m_sqlInsert.clear();
    m_sqlUpdate.clear();
    m_sqlDelete.clear();
    // With no table or no fields, all three statements stay empty.
    if (m_gravacao.tabela.isEmpty() || m_campos.isEmpty())
        return;
    QStringList colunas, valores, atribuicoes;
    for (const Campo &c : m_campos) {
        // Auto-increment fields are left out of the insert and the set list so the server assigns
        // them. They still take part in the WHERE clause.
        if (c.autoIncremento)
            continue;
        colunas << c.nome;
        // Parameter names are lowered field names, which executa resolves through valor ignoring
        // case. Example with fields Id (auto-increment) and Nome, table t and key Id: insert into
        // t (Nome) values (:nome), and update t set Nome = :nome where Id = :old_id.
        valores << QLatin1Char(':') + c.nome.toLower();
        atribuicoes << c.nome + QStringLiteral(" = :") + c.nome.toLower();
    }
    const QString onde = condicao(m_campos, m_gravacao.chave, m_gravacao.chaveNulaCombina);
    m_sqlInsert =
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(m_gravacao.tabela, colunas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")));
    m_sqlUpdate = QStringLiteral("update %1 set %2 where %3")
                      .arg(m_gravacao.tabela, atribuicoes.join(QStringLiteral(", ")), onde);
    m_sqlDelete = QStringLiteral("delete from %1 where %2").arg(m_gravacao.tabela, onde);
}

void Dataset::defineParametro(const QString &nome, const QVariant &valor)
{
    QString n = nome;
    if (n.startsWith(QLatin1Char(':')))
        n = n.mid(1);
    // A leading colon is dropped and the name lowered, so :ID, id and Id all set the same
    // parameter.
    m_parametros.insert(n.toLower(), valor);
}

QVariant Dataset::parametro(const QString &nome) const
{
    QString n = nome;
    if (n.startsWith(QLatin1Char(':')))
        n = n.mid(1);
    return m_parametros.value(n.toLower());
}

QStringList Dataset::parametros() const
{
    return parametrosDoSql(m_sql);
}

bool Dataset::abre(const QVariantHash &parametros)
{
    // The given values stay stored after the call, so a later abre() without arguments reuses
    // them.
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        defineParametro(it.key(), it.value());
    return abre();
}

bool Dataset::abre()
{
    // Rows, cursor and error are reset before the connection is checked, so a failed open leaves
    // the dataset empty and closed.
    const bool estavaAtivo = ativo();
    m_linhas.clear();
    m_antigos.clear();
    m_atual = -1;
    m_fim = true;
    m_erro = ErroBanco();
    if (estavaAtivo)
        defineEstado(Estado::Fechado);

    QSqlDatabase db = conexao();
    const Dialeto d = dialetoDaConexao(db);
    if (!db.isOpen()) {
        m_erro = ErroBanco::semConexao();
        return false;
    }
    QSqlQuery q(db);
    const QStringList nomes = parametrosDoSql(m_sql);
    bool ok = false;
    // A read is run again once when the server had dropped the session.
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        // Each attempt uses a fresh query. It is forward-only because the rows are copied out in a
        // single pass.
        q = QSqlQuery(db);
        q.setForwardOnly(true);
        // A query without parameters runs directly. Otherwise it is prepared and each name is
        // bound from m_parametros; a name never set binds an empty QVariant.
        if (nomes.isEmpty()) {
            ok = q.exec(m_sql);
        } else {
            ok = q.prepare(m_sql);
            if (ok) {
                for (const QString &n : nomes)
                    q.bindValue(QLatin1Char(':') + n, m_parametros.value(n.toLower()));
                ok = q.exec();
            }
        }
        // The loop stops after success, after any error other than a lost connection, or when the
        // text does not start with select, so writes are never run twice.
        if (ok || !kelvo::erroBanco(q.lastError(), d).conexaoPerdida() ||
            !m_sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
            break;
    }
    if (!ok) {
        m_erro = kelvo::erroBanco(q.lastError(), d);
        // registroMudou is emitted on failure too, so listeners see the emptied dataset.
        emit registroMudou();
        return false;
    }
    if (q.isSelect()) {
        const QSqlRecord rec = q.record();
        // Without declared fields, the fields are rebuilt from this result's column names and
        // types.
        if (!m_camposDeclarados) {
            m_campos.clear();
            for (int i = 0; i < rec.count(); ++i) {
                Campo c;
                c.nome = rec.fieldName(i);
                c.tipo = tipoDoMetaTipo(rec.field(i).metaType().id());
                m_campos << c;
            }
        }
        // Each field is matched to a result column by name, ignoring case. A declared field
        // missing from the result gets a typed null in every row.
        QVector<int> origem(m_campos.size(), -1);
        for (int i = 0; i < m_campos.size(); ++i)
            for (int j = 0; j < rec.count(); ++j)
                if (rec.fieldName(j).compare(m_campos.at(i).nome, Qt::CaseInsensitive) == 0) {
                    origem[i] = j;
                    break;
                }
        while (q.next()) {
            QVector<QVariant> linha(m_campos.size());
            for (int i = 0; i < m_campos.size(); ++i)
                linha[i] = origem[i] < 0 ? nulaTipada(i) : converte(i, q.value(origem[i]));
            m_linhas << linha;
        }
    } else if (!m_camposDeclarados) {
        m_campos.clear();
    }
    m_atual = m_linhas.isEmpty() ? -1 : 0;
    m_fim = m_linhas.isEmpty();
    defineEstado(Estado::Navegando);
    aplicaRegras(MomentoRegra::AposAbrir);
    emit registroMudou();
    return true;
}

void Dataset::fecha()
{
    const bool estavaAtivo = ativo();
    m_linhas.clear();
    m_antigos.clear();
    m_atual = -1;
    m_fim = true;
    // Signals only when the dataset was active, so closing an already closed dataset is silent.
    if (estavaAtivo) {
        defineEstado(Estado::Fechado);
        emit registroMudou();
    }
}

bool Dataset::primeiro()
{
    // Moving is refused while editing, so the cursor cannot leave a row that has unsaved changes.
    if (!ativo() || editando())
        return false;
    m_atual = m_linhas.isEmpty() ? -1 : 0;
    m_fim = m_linhas.isEmpty();
    emit registroMudou();
    return !m_fim;
}

bool Dataset::proximo()
{
    if (!ativo() || editando() || m_fim)
        return false;
    // Stepping past the last row sets m_fim and returns false without a signal, leaving the cursor
    // on the last row.
    if (m_atual + 1 >= m_linhas.size()) {
        m_fim = true;
        return false;
    }
    ++m_atual;
    emit registroMudou();
    return true;
}

QVariant Dataset::valor(const QString &campo) const
{
    const int i = indiceCampo(campo);
    // An unknown field, or no current row, gives an invalid QVariant.
    if (i < 0 || m_atual < 0 || m_atual >= m_linhas.size())
        return QVariant();
    return m_linhas.at(m_atual).at(i);
}

QString Dataset::texto(const QString &campo) const
{
    const QVariant v = valor(campo);
    if (v.isNull())
        return QString();
    // Dates are shown as day/month/year with seconds; other values use QVariant's own text
    // conversion.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return v.toString();
}

int Dataset::inteiro(const QString &campo) const
{
    const QVariant v = valor(campo);
    if (v.isNull())
        return 0;
    bool ok = false;
    const int r = v.toInt(&ok);
    // A value that does not convert to int reads as 0.
    return ok ? r : 0;
}

bool Dataset::nulo(const QString &campo) const
{
    const QVariant v = valor(campo);
    if (v.isNull())
        return true;
    const int id = v.metaType().id();
    // Empty text and empty byte arrays count as null, just like a real null. Zero and other values
    // do not.
    if (id == QMetaType::QString)
        return v.toString().isEmpty();
    if (id == QMetaType::QByteArray)
        return v.toByteArray().isEmpty();
    return false;
}

QVariant Dataset::valorAntigo(const QString &campo) const
{
    const int i = indiceCampo(campo);
    if (i < 0)
        return QVariant();
    // While a row is being edited, inserted or deleted, m_antigos holds its earlier values;
    // otherwise the current value is returned.
    if (!m_antigos.isEmpty())
        return m_antigos.value(i);
    return valor(campo);
}

QVariant Dataset::nulaTipada(int indice) const
{
    return QVariant(metaTipo(m_campos.at(indice).tipo));
}

QVariant Dataset::converte(int indice, const QVariant &v) const
{
    // Every value read by abre and every value given to defineValor passes through here. A null
    // keeps the field's type. Example for Inteiro: "  " becomes a typed null, "12" becomes 12, and
    // "x" becomes an invalid QVariant, which defineValor rejects.
    if (v.isNull())
        return nulaTipada(indice);
    const Campo &c = m_campos.at(indice);
    switch (c.tipo) {
    case TipoCampo::Inteiro: {
        if (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return nulaTipada(indice);
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case TipoCampo::DataHora: {
        // Text the driver cannot read as a date is tried in the dd/MM/yyyy HH:mm:ss format that
        // texto() writes.
        QDateTime dt = v.toDateTime();
        if (!dt.isValid() && v.metaType().id() == QMetaType::QString)
            dt = QDateTime::fromString(v.toString(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case TipoCampo::Bytes:
        // SQL Server keeps file bytes in a text column: Windows-1252 characters.
        return QVariant(v.metaType().id() == QMetaType::QString ? paraCp1252(v.toString()) : v.toByteArray());
    default:
        // A date stored in a Texto field is kept as yyyy-MM-dd HH:mm:ss text.
        if (v.metaType().id() == QMetaType::QDateTime)
            return QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return QVariant(v.toString());
    }
}

bool Dataset::defineValor(const QString &campo, const QVariant &valor, bool *cortado)
{
    if (cortado)
        *cortado = false;
    const int i = indiceCampo(campo);
    // Values can be written only to the current row, and only while editing or inserting.
    if (!editando() || i < 0 || m_atual < 0)
        return false;
    QVariant v = converte(i, valor);
    if (!v.isValid())
        return false;
    const Campo &c = m_campos.at(i);
    // Texto fields with a positive tamanho are cut to that many characters. The shortened value is
    // stored, and cortado tells the caller.
    if ((c.tipo == TipoCampo::Texto) && c.tamanho > 0 && !v.isNull()) {
        const QString s = v.toString();
        if (s.size() > c.tamanho) {
            v = QVariant(s.left(c.tamanho));
            if (cortado)
                *cortado = true;
        }
    }
    m_linhas[m_atual][i] = v;
    emit valorMudou(c.nome);
    return true;
}

bool Dataset::edita()
{
    if (editando())
        return true;
    if (!ativo() || !editavel() || m_atual < 0)
        return false;
    aplicaRegras(MomentoRegra::AntesEditar);
    // m_antigos saves the row as it was, both for cancela to restore and for the old_ parameters
    // of the update.
    m_antigos = m_linhas.at(m_atual);
    defineEstado(Estado::Editando);
    return true;
}

bool Dataset::insere()
{
    if (editando() || !ativo() || !editavel())
        return false;
    aplicaRegras(MomentoRegra::AntesInserir);
    QVector<QVariant> linha(m_campos.size());
    for (int i = 0; i < m_campos.size(); ++i)
        linha[i] = nulaTipada(i);
    // m_antigos gets the same null row, so valorAntigo gives typed nulls while inserting.
    m_antigos = linha;
    m_linhas << linha;
    m_atual = m_linhas.size() - 1;
    m_fim = false;
    defineEstado(Estado::Inserindo);
    // NovoRegistro rules run with the dataset already in Inserindo, so they can set starting
    // values through defineValor.
    aplicaRegras(MomentoRegra::NovoRegistro);
    emit registroMudou();
    aplicaRegras(MomentoRegra::AposInserir);
    return true;
}

bool Dataset::executa(const QString &sql, int *linhasAfetadas, QVariant *novaChave)
{
    QSqlDatabase db = conexao();
    const Dialeto d = dialetoDaConexao(db);
    if (!db.isOpen()) {
        m_erro = ErroBanco::semConexao();
        return false;
    }
    QString texto = sql;
    // For SQL Server, a second select is appended to read the identity made in this scope. MySQL
    // reads the id afterwards, from the query or from LAST_INSERT_ID.
    if (novaChave && d == Dialeto::SQLServer)
        texto += QStringLiteral("; select SCOPE_IDENTITY() as novachave");
    QSqlQuery q(db);
    if (!q.prepare(texto)) {
        m_erro = kelvo::erroBanco(q.lastError(), d);
        return false;
    }
    // Parameters are found in the final text. oldnull_ and old_ names take the field's value from
    // m_antigos; any other name takes the current row's value.
    for (const QString &n : parametrosDoSql(texto)) {
        const QString baixo = n.toLower();
        QVariant v;
        // An unknown field gives index -1, for which m_antigos.value returns an empty QVariant.
        if (baixo.startsWith(kPrefixoAntigoNulo))
            v = m_antigos.value(indiceCampo(baixo.mid(kPrefixoAntigoNulo.size())));
        else if (baixo.startsWith(kPrefixoAntigo))
            v = m_antigos.value(indiceCampo(baixo.mid(kPrefixoAntigo.size())));
        else
            v = valor(baixo);
        // SQL Server receives byte fields as Windows-1252 text, the reverse of converte; a null
        // becomes a typed null string.
        if (d == Dialeto::SQLServer && v.metaType().id() == QMetaType::QByteArray)
            v = v.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(deCp1252(v.toByteArray()));
        q.bindValue(QLatin1Char(':') + n, v);
    }
    if (!q.exec()) {
        m_erro = kelvo::erroBanco(q.lastError(), d);
        return false;
    }
    if (linhasAfetadas)
        *linhasAfetadas = q.numRowsAffected();
    if (novaChave) {
        if (d == Dialeto::SQLServer) {
            // Moves on to the result set of the appended select, past the insert's own result.
            while (!q.isSelect() && q.nextResult()) {
            }
            if (q.isSelect() && q.next())
                *novaChave = q.value(0);
        } else {
            *novaChave = q.lastInsertId();
            // When the driver gives no id, or gives 0, the id is asked for directly on the same
            // connection.
            if (!novaChave->isValid() || novaChave->isNull() || novaChave->toLongLong() == 0) {
                QSqlQuery u(db);
                if (u.exec(QStringLiteral("select LAST_INSERT_ID()")) && u.next())
                    *novaChave = u.value(0);
            }
        }
    }
    return true;
}

bool Dataset::grava()
{
    if (!editando())
        return false;
    m_erro = ErroBanco();
    // A refusing AntesGravar rule stops the save and leaves the dataset still editing.
    if (!aplicaRegras(MomentoRegra::AntesGravar))
        return false;
    if (!editando()) // a rule may have cancelled
        return false;
    const bool inserindo = m_estado == Estado::Inserindo;
    int autoIdx = -1;
    // The last auto-increment field, if there is one, receives the key the server generated.
    for (int i = 0; i < m_campos.size(); ++i)
        if (m_campos.at(i).autoIncremento)
            autoIdx = i;
    int afetadas = -1;
    QVariant nova;
    if (!executa(inserindo ? m_sqlInsert : m_sqlUpdate, &afetadas,
                 inserindo && autoIdx >= 0 ? &nova : nullptr))
        return false;
    // An update that matched no row means the old values no longer match the stored row. The save
    // then fails with a Tipo::Outro error and the edit stays open.
    if (!inserindo && afetadas == 0) {
        m_erro = ErroBanco();
        m_erro.tipo = ErroBanco::Tipo::Outro;
        m_erro.mensagem = QStringLiteral("O registro não foi encontrado no banco de dados: ele pode ter sido "
                                         "excluído ou alterado por outro usuário.");
        m_erro.status = m_erro.mensagem;
        return false;
    }
    // The new key is converted to the field's type before it replaces the null in the row.
    if (inserindo && autoIdx >= 0 && nova.isValid() && !nova.isNull())
        m_linhas[m_atual][autoIdx] = converte(autoIdx, nova);
    m_antigos.clear();
    // Records whether the save that just finished was an insert.
    m_ultimaFoiInsercao = inserindo;
    defineEstado(Estado::Navegando);
    aplicaRegras(MomentoRegra::AposGravar);
    emit registroMudou();
    return true;
}

void Dataset::cancela()
{
    if (!editando())
        return;
    // Cancelling an insert removes the added row and keeps the cursor in range. Cancelling an edit
    // restores the saved row only when it has one value per field.
    if (m_estado == Estado::Inserindo) {
        m_linhas.removeAt(m_atual);
        m_atual = m_linhas.isEmpty() ? -1 : qMin(m_atual, int(m_linhas.size()) - 1);
        m_fim = m_linhas.isEmpty();
    } else if (m_atual >= 0 && m_antigos.size() == m_campos.size()) {
        m_linhas[m_atual] = m_antigos;
    }
    m_antigos.clear();
    defineEstado(Estado::Navegando);
    emit registroMudou();
}

bool Dataset::exclui()
{
    // An open edit is discarded first, so the delete works on the row as it was loaded.
    if (editando())
        cancela();
    m_erro = ErroBanco();
    if (!ativo() || !editavel() || m_atual < 0)
        return false;
    if (!aplicaRegras(MomentoRegra::AntesExcluir))
        return false;
    // The delete's WHERE clause binds from m_antigos, so the row is copied there first. On failure
    // the copy is cleared and the row stays.
    m_antigos = m_linhas.at(m_atual);
    if (!executa(m_sqlDelete, nullptr, nullptr)) {
        m_antigos.clear();
        return false;
    }
    m_linhas.removeAt(m_atual);
    // The cursor keeps its index, or moves to the new last row when the deleted row was last.
    m_atual = m_linhas.isEmpty() ? -1 : qMin(m_atual, int(m_linhas.size()) - 1);
    m_fim = m_linhas.isEmpty();
    aplicaRegras(MomentoRegra::AposExcluir); // valorAntigo() still gives the deleted row
    m_antigos.clear();
    emit registroMudou();
    return true;
}

RegraRegistro regraDeAcao(const QString &nome, MomentoRegra momento, std::function<void(Dataset &)> acao)
{
    // Wraps an action that cannot refuse as a rule that always returns true.
    return {nome, momento, [acao = std::move(acao)](Dataset &ds) {
                acao(ds);
                return true;
            }};
}

void Dataset::adicionaRegra(const RegraRegistro &regra)
{
    // A rule with an existing name replaces that rule in place and keeps its position in the run
    // order; names compare case-sensitively.
    for (RegraRegistro &r : m_regras)
        if (r.nome == regra.nome) {
            r = regra;
            return;
        }
    m_regras << regra;
}

bool Dataset::removeRegra(const QString &nome)
{
    for (int i = 0; i < m_regras.size(); ++i)
        if (m_regras.at(i).nome == nome) {
            m_regras.removeAt(i);
            return true;
        }
    return false;
}

bool Dataset::temRegra(const QString &nome) const
{
    for (const RegraRegistro &r : m_regras)
        if (r.nome == nome)
            return true;
    return false;
}

QStringList Dataset::nomesDasRegras(MomentoRegra momento) const
{
    // Gives the names in the order the rules run.
    QStringList nomes;
    for (const RegraRegistro &r : m_regras)
        if (r.momento == momento)
            nomes << r.nome;
    return nomes;
}

bool Dataset::aplicaRegras(MomentoRegra momento)
{
    // Only rules before saving or deleting can stop the operation. A false from any other rule is
    // ignored, and the remaining rules still run.
    const bool podeRecusar = momento == MomentoRegra::AntesGravar || momento == MomentoRegra::AntesExcluir;
    // A copy: a rule may add or remove rules while it runs.
    const QList<RegraRegistro> regras = m_regras;
    for (const RegraRegistro &r : regras) {
        // A rule without a callable aplica is skipped.
        if (r.momento != momento || !r.aplica)
            continue;
        if (!r.aplica(*this) && podeRecusar)
            return false;
        // A rule before the save may cancel the editing: the later ones would
        // see a row that is no longer being saved.
        if (momento == MomentoRegra::AntesGravar && !editando())
            return false;
    }
    return true;
}

void Dataset::defineEstado(Estado e)
{
    // estadoMudou fires only on a real change of state.
    if (m_estado == e)
        return;
    m_estado = e;
    emit estadoMudou(e);
}

} // namespace kelvo
