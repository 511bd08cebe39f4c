#pragma once
// Filter windows of the reports and the entries of the "Relatórios" menu.

#include "reports/definicoes.h"

#include <QDialog>

class QDateEdit;
class QPushButton;
class QRadioButton;

namespace kelvo::relatorios {

// "Relatório de Coletas": the period (a week back to today) and the situation.
class TfFiltroColetas : public QDialog
{
    Q_OBJECT
public:
    explicit TfFiltroColetas(QWidget *parent = nullptr);
    Filtros filtros() const;

    QDateEdit *dtInicio;
    QDateEdit *dtFim;
    QRadioButton *rbColetadas;
    QRadioButton *rbNaoColetadas;
    QRadioButton *rbAmbas;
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
