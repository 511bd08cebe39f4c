#pragma once
// The search window and its one entry routine.  A caller names up to six
// titled columns of one table (optionally one joined table) and the columns
// it wants back; the window lists the matching rows as the user types (the
// filter is bound as a parameter), lets the user pick the sort column and the
// row limit (both kept per table in sistema.INI), and returns six values of the
// chosen row.
//
//     ErroBanco e;
//     const QVariantList v = AbrirPesquisa(pesquisaEmpresas(), this, &e);
//     if (!e.ok()) erro(e.texto());                       // the window is gone
//     else if (valorEscolhido(v.value(0)))                // not cancelled
//         abreEmpresa(v.value(4).toInt());                // the key column
//
// The nineteen-argument form is the same routine with the arguments in order.

#include "data/conexao.h"
#include "data/pesquisa.h"

#include <QComboBox>
#include <QDialog>
#include <QVariantList>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace kelvo {

class ModeloConsulta;

// True when a returned value counts as a choice (not null, not empty text).
bool valorEscolhido(const QVariant &v);

QVariantList AbrirPesquisa(const ConsultaPesquisa &consulta, QWidget *parent = nullptr,
                           ErroBanco *erro = nullptr);
QVariantList AbrirPesquisa(const QString &titulo1, const QString &titulo2, const QString &titulo3,
                           const QString &titulo4, const QString &titulo5, const QString &titulo6,
                           const QString &coluna1, const QString &coluna2, const QString &coluna3,
                           const QString &coluna4, const QString &coluna5, const QString &coluna6,
                           const QString &tabela, const QString &titulo, const QString &tabelaJuncao,
                           const QString &colunaJuncao, const QString &condicao, const QString &limite,
                           const QString &textoInicial, QWidget *parent = nullptr, ErroBanco *erro = nullptr);

// The sort list: closing its drop-down gives the focus back to the filter box.
class ListaOrdem : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;
Q_SIGNALS:
    void listaFechada();
};

class TfPesquisa : public QDialog
{
    Q_OBJECT
public:
    explicit TfPesquisa(const ConsultaPesquisa &consulta, QWidget *parent = nullptr);

    // Preparation: limit box and sort index from sistema.INI, grid columns,
    // first query.  False when the query failed (erro() tells why).
    bool prepara();
    // Runs the query again with the boxes as they are.  False on a database
    // error: the window then closes as cancelled and erro() holds it.
    bool pesquisa();

    QVariantList valores() const; // the six values of the highlighted row (nulls when none)
    ErroBanco erro() const { return m_erro; }
    QString sqlAtual() const; // the statement of the last query
    QVariantHash parametrosAtuais() const { return m_parametros; }
    QString limiteAtual() const { return m_limite; }

    QCheckBox *ckIncremental() const { return m_incremental; }
    QLineEdit *EdtIncremental() const { return m_filtro; }
    QLineEdit *edLimite() const { return m_edLimite; }
    QTableView *grade() const { return m_grade; }
    QComboBox *ComboBox1() const { return m_ordem; }
    QTimer *Timer1() const { return m_timer; }
    ModeloConsulta *modelo() const { return m_modelo; }

    // Called when any search window has been prepared and is about to show
    // (tests and screenshots drive it from here).
    static std::function<void(TfPesquisa &)> aoMostrar;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    void moveLinha(int passo);
    void limiteMudou(const QString &texto);
    void tituloClicado(int coluna);

    ConsultaPesquisa m_consulta;
    QStringList m_titulos;
    QStringList m_colunas;
    QString m_tabela;
    QString m_limite;
    QVariantHash m_parametros;
    ErroBanco m_erro;
    bool m_preparando = false;

    QLabel *m_rotuloTitulo;
    QCheckBox *m_incremental;
    QLineEdit *m_filtro;
    QLineEdit *m_edLimite;
    QTableView *m_grade;
    ListaOrdem *m_ordem;
    QPushButton *m_fechar;
    QTimer *m_timer;
    ModeloConsulta *m_modelo;
};

} // namespace kelvo
