#pragma once
// Filter windows of the reports and the entries of the "Relatórios" menu.

#include "reports/definicoes.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kelvo {
class CampoData;
}

namespace kelvo::relatorios {

// "Relatório de Coletas": the period (a week back to today) and the situation.
class TfFiltroColetas : public QDialog
{
    Q_OBJECT
public:
    explicit TfFiltroColetas(QWidget *parent = nullptr);
    Filtros filtros() const;

    CampoData *dtInicio;
    CampoData *dtFim;
    QRadioButton *rbColetadas;
    QRadioButton *rbNaoColetadas;
    QRadioButton *rbAmbas;
    QPushButton *btImprimir;
    QPushButton *btRetornar;

private:
    void imprime();
};

// A read-only box that shows a choice made in a search window; Delete or a
// double-click clears it (when `limpavel`).
class CaixaEscolha : public QWidget
{
    Q_OBJECT
public:
    CaixaEscolha(const QString &vazio, QWidget *parent = nullptr);
    QLineEdit *edTexto;
    QPushButton *btPesquisa;
    QVariant valor; // null: nothing chosen
    void escolhe(const QString &texto, const QVariant &v);
    void limpa(const QString &texto);
    QString textoVazio;

Q_SIGNALS:
    void pesquisar();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

// "Relatório de Colaboradores": company and department ("TODAS" when none).
class TfFiltroColaboradores : public QDialog
{
    Q_OBJECT
public:
    explicit TfFiltroColaboradores(QWidget *parent = nullptr);
    Filtros filtros() const;

    CaixaEscolha *cxEmpresa;
    CaixaEscolha *cxDepartamento;
    QPushButton *btRelatorio;
    QPushButton *btRetorna;
};

// "Listagem de pontos": the period, an employee and a REP.
class TfFiltroPontos : public QDialog
{
    Q_OBJECT
public:
    explicit TfFiltroPontos(QWidget *parent = nullptr);
    Filtros filtros() const;

    CampoData *dtInicio;
    CampoData *dtFim;
    CaixaEscolha *cxColaborador;
    CaixaEscolha *cxRep;
    QPushButton *btImprimir;
    QPushButton *btRetornar;

private:
    void imprime();
};

// The blue title band of the filter windows.
QWidget *cabecalhoAzul(const QString &titulo, QWidget *parent);

// A report chosen in the "R&elatórios" menu: companies and departments preview
// at once, the others open their filter window.
void abreRelatorioDoMenu(QWidget *janela, TipoRelatorio tipo);

} // namespace kelvo::relatorios
