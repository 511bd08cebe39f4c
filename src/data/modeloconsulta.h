#pragma once
// A read-only item model over the rows of one query: the search grid, the
// lookup lists of the registers and any list that shows query results.  Every
// value is bound (the statement's ":name" parameters); the rows are read at
// once and the query freed.  Fixed-width columns come back padded: the display
// shows the text trimmed, valor() gives the value as read.  No widgets.

#include "data/conexao.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>
#include <QVector>

namespace kelvo {

class ModeloConsulta : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ModeloConsulta(QObject *parent = nullptr);

    // Runs `sql` on `conexao` (the main connection when not given) and replaces
    // the rows.  On failure the model is emptied and false returned with *erro.
    bool executa(const QString &sql, const QVariantHash &parametros = {}, ErroBanco *erro = nullptr);
    bool executa(const QSqlDatabase &conexao, const QString &sql, const QVariantHash &parametros,
                 ErroBanco *erro);
    void limpa();

    // Titles of the first columns (the header shows them; other columns keep
    // their names).
    void defineTitulos(const QStringList &titulos);

    QVariant valor(int linha, int coluna) const;
    QVariant valor(int linha, const QString &coluna) const; // by result column name
    int colunaPorNome(const QString &nome) const;           // -1 when absent
    QStringList nomesColunas() const { return m_nomes; }
    ErroBanco ultimoErro() const { return m_erro; }
    QString ultimoSql() const { return m_sql; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_nomes;
    QStringList m_titulos;
    QVector<QVector<QVariant>> m_linhas;
    ErroBanco m_erro;
    QString m_sql;
};

} // namespace kelvo
