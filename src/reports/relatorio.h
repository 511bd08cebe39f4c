#pragma once
// The banded report engine: a report definition (title, columns, nested groups
// with counted footers, summary), a source of rows and the builder that lays the
// rows out into A4 pages.  Finished pages are handed on at once, so a long
// report is written to a PDF with little memory; the preview keeps them.  The
// builder works in slices driven by the event loop and reports its progress, so
// a window stays responsive while a report of many thousand rows is built.

#include "reports/pagina.h"

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

namespace kelvo::relatorios {

struct Coluna
{
    QString titulo;
    double largura = 20; // mm
    int alinhamento = Qt::AlignLeft;
};

// One detail row: a key and a header text per group level, then the cells.
struct Linha
{
    QStringList chaves;
    QStringList cabecalhos;
    QStringList celulas;
};

class FonteLinhas
{
public:
    virtual ~FonteLinhas() = default;
    // The next row; false at the end or on an error (then `erro` is set).
    virtual bool proxima(Linha *linha) = 0;
    QString erro;
};

struct Grupo
{
    QString rotuloRodape;        // followed by the group's row count
    bool titulosColunas = false; // the column titles under the group header
};

struct Definicao
{
    enum class Titulos
    {
        PrimeiraPagina,
        CadaPagina,
        NosGrupos
    };
    QString titulo;
    QStringList linhasCabecalho; // under the title on every page
    QList<Coluna> colunas;
    QList<Grupo> grupos; // outermost first
    Titulos titulos = Titulos::PrimeiraPagina;
    bool rotuloFornecedor = true;
    QColor corAlternada = QColor(240, 240, 240);
    int maxLinhasCelula = 3;
    // Called for every printed detail row, then the summary lines are asked.
    std::function<void(const Linha &)> aoImprimir;
    std::function<QStringList()> resumo;
};

// The footer label of the supplier.
QString rotuloFornecedor();

class ConstrutorRelatorio : public QObject
{
    Q_OBJECT
public:
    ConstrutorRelatorio(Definicao definicao, std::unique_ptr<FonteLinhas> fonte,
                        QDateTime emissao = QDateTime::currentDateTime(), QObject *parent = nullptr);
    ~ConstrutorRelatorio() override;

    // Receives every finished page in order.
    std::function<void(Pagina &&)> destino;

    // Lays out up to `maxLinhas` rows; true when the report is complete.
    bool passo(int maxLinhas);
    // The whole report at once (kelvo-rep, tests).
    void executa();
    // Slices on the event loop: progresso() after each, concluido() at the end.
    void iniciaAssincrono(int linhasPorPasso = 500);
    void cancela();

    bool terminado() const { return m_terminado; }
    bool cancelado() const { return m_cancelado; }
    bool vazio() const { return m_linhas == 0; }
    int linhas() const { return m_linhas; }
    int paginas() const { return m_numeroPagina; }
    QString erro() const { return m_fonte->erro; }
    const Definicao &definicao() const { return m_def; }

Q_SIGNALS:
    void progresso(int linhas);
    void concluido();

private:
    void novaPagina();
    void fechaPagina();
    void garanteEspaco(double altura);
    void titulosColunas(double recuo);
    // A one- or two-line band; at least `minima` mm high.
    void textoBanda(const QString &texto, Fonte fonte, double recuo, double minima);
    double alturaBanda(const QString &texto, Fonte fonte, double recuo, double minima) const;
    void fechaGrupos(int aPartirDe);
    void detalhe(const Linha &l);
    void finaliza();
    double fimUtil() const;
    double alturaTitulos() const;

    Definicao m_def;
    std::unique_ptr<FonteLinhas> m_fonte;
    QDateTime m_emissao;
    Pagina m_pagina;
    bool m_paginaAberta = false;
    double m_y = 0;
    int m_numeroPagina = 0;
    int m_linhas = 0;
    bool m_terminado = false;
    bool m_cancelado = false;
    bool m_primeira = true;
    QStringList m_chavesAtuais;
    QList<int> m_contagens;
};

} // namespace kelvo::relatorios
