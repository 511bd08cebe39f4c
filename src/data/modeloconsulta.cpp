/*
 * Runs one statement and copies its whole result into memory, serving it to Qt views as a flat
 * read-only table. executa resets the model, binds the ":name" parameters found in the text, and
 * reads every row through a forward-only query. It keeps the column names, the last error and the
 * statement; the query object goes away when executa returns. Views read through rowCount, data
 * and headerData, and code reads through valor and colunaPorNome; defineTitulos only changes the
 * header text.
 */
#include "data/modeloconsulta.h"

#include "data/dataset.h"
#include "data/dmdados.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace kelvo {

ModeloConsulta::ModeloConsulta(QObject *parent) : QAbstractTableModel(parent) {}

bool ModeloConsulta::executa(const QString &sql, const QVariantHash &parametros, ErroBanco *erro)
{
    // The connection is looked up by name without opening it; a closed one ends in
    // ErroBanco::semConexao below.
    return executa(QSqlDatabase::database(TdmDados::nomeConexaoBD(), false), sql, parametros, erro);
}

bool ModeloConsulta::executa(const QSqlDatabase &conexao, const QString &sql, const QVariantHash &parametros,
                             ErroBanco *erro)
{
    // The reset brackets all the clearing and reading, so an attached view never sees half-filled
    // rows. It is closed on every path, failure included, which leaves the model empty.
    beginResetModel();
    m_linhas.clear();
    m_nomes.clear();
    m_erro = ErroBanco();
    m_sql = sql;
    bool ok = false;
    if (!conexao.isOpen()) {
        m_erro = ErroBanco::semConexao();
    } else {
        QSqlQuery q(conexao);
        q.setForwardOnly(true);
        const QStringList nomes = parametrosDoSql(sql);
        // A statement without parameters runs directly, with no prepare step.
        if (nomes.isEmpty()) {
            ok = q.exec(sql);
        } else if ((ok = q.prepare(sql))) {
            // Keys are lowered so a parameter matches its ":name" whatever the case; a name
            // missing from parametros is bound with a default-constructed QVariant.
            QVariantHash baixo;
            for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
                baixo.insert(it.key().toLower(), it.value());
            for (const QString &n : nomes)
                q.bindValue(QLatin1Char(':') + n, baixo.value(n.toLower()));
            ok = q.exec();
        }
        if (!ok) {
            m_erro = erroBanco(q.lastError(), dialetoDaConexao(conexao));
        } else {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                m_nomes << rec.fieldName(i);
            while (q.next()) {
                QVector<QVariant> linha(rec.count());
                for (int i = 0; i < rec.count(); ++i)
                    linha[i] = q.value(i);
                m_linhas << linha;
            }
        }
    }
    endResetModel();
    // *erro is written after the reset, on success too, where it holds a default ErroBanco.
    if (erro)
        *erro = m_erro;
    return ok;
}

void ModeloConsulta::limpa()
{
    // Unlike executa, this keeps the last error and the last statement.
    beginResetModel();
    m_linhas.clear();
    m_nomes.clear();
    endResetModel();
}

void ModeloConsulta::defineTitulos(const QStringList &titulos)
{
    m_titulos = titulos;
    // With no columns yet there is no section to refresh; the titles are still kept for the next
    // result.
    if (!m_nomes.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_nomes.size()) - 1);
}

QVariant ModeloConsulta::valor(int linha, int coluna) const
{
    // Any row or column out of range, including -1 from colunaPorNome, gives an invalid QVariant.
    if (linha < 0 || linha >= m_linhas.size() || coluna < 0 || coluna >= m_linhas.at(linha).size())
        return QVariant();
    return m_linhas.at(linha).at(coluna);
}

QVariant ModeloConsulta::valor(int linha, const QString &coluna) const
{
    return valor(linha, colunaPorNome(coluna));
}

int ModeloConsulta::colunaPorNome(const QString &nome) const
{
    for (int i = 0; i < m_nomes.size(); ++i)
        if (m_nomes.at(i).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ModeloConsulta::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int ModeloConsulta::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_nomes.size());
}

QVariant ModeloConsulta::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const QVariant v = valor(index.row(), index.column());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        if (v.isNull())
            return QString();
        // Date-times are shown day first and down to the seconds. Other values are shown as
        // trimmed text, which drops the padding of fixed-width columns.
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        return v.toString().trimmed();
    }
    // Editors and code asking for EditRole get the value untouched.
    if (role == Qt::EditRole)
        return v;
    return QVariant();
}

QVariant ModeloConsulta::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        // Titles cover only the first columns. Past them, or with no titles, the result column
        // name is shown, and an empty string beyond the last column.
        if (section >= 0 && section < m_titulos.size())
            return m_titulos.at(section);
        return m_nomes.value(section);
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

} // namespace kelvo
