#include "reports/janelas/filtros.h"

#include "reports/janelas/preview.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelvo::relatorios {

QWidget *cabecalhoAzul(const QString &titulo, QWidget *parent)
{
    auto *l = new QLabel(titulo, parent);
    l->setObjectName(QStringLiteral("lbTitulo"));
    l->setStyleSheet(QStringLiteral("QLabel { background: #1f4e99; color: white; font-weight: bold; "
                                    "font-size: 13pt; padding: 8px; }"));
    return l;
}

TfFiltroColetas::TfFiltroColetas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfFiltroColetas"));
    setWindowTitle(QStringLiteral("Relatório de Coletas"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(cabecalhoAzul(QStringLiteral("Relatório de Coletas"), this));
    auto *corpo = new QVBoxLayout;
    corpo->setContentsMargins(12, 8, 12, 0);

    auto *periodo = new QGroupBox(QStringLiteral("Periodo"), this);
    auto *lp = new QHBoxLayout(periodo);
    dtInicio = new QDateEdit(QDate::currentDate().addDays(-7), periodo);
    dtFim = new QDateEdit(QDate::currentDate(), periodo);
    for (QDateEdit *d : {dtInicio, dtFim}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    lp->addWidget(dtInicio);
    lp->addWidget(new QLabel(QStringLiteral("Ate"), periodo));
    lp->addWidget(dtFim);
    corpo->addWidget(periodo);

    auto *situacao = new QGroupBox(QStringLiteral("Situação"), this);
    auto *ls = new QHBoxLayout(situacao);
    rbColetadas = new QRadioButton(QStringLiteral("Coletadas"), situacao);
    rbNaoColetadas = new QRadioButton(QStringLiteral("Não-Coletadas"), situacao);
    rbAmbas = new QRadioButton(QStringLiteral("Ambas"), situacao);
    rbColetadas->setChecked(true);
    ls->addWidget(rbColetadas);
    ls->addWidget(rbNaoColetadas);
    ls->addWidget(rbAmbas);
    corpo->addWidget(situacao);

    auto *botoes = new QHBoxLayout;
    btImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    btRetornar = new QPushButton(QStringLiteral("&Retornar"), this);
    btImprimir->setDefault(true);
    botoes->addStretch();
    botoes->addWidget(btImprimir);
    botoes->addWidget(btRetornar);
    corpo->addLayout(botoes);
    layout->addLayout(corpo);
    connect(btImprimir, &QPushButton::clicked, this, &TfFiltroColetas::imprime);
    connect(btRetornar, &QPushButton::clicked, this, &QDialog::reject);
}

Filtros TfFiltroColetas::filtros() const
{
    Filtros f;
    f.de = dtInicio->date();
    f.ate = dtFim->date();
    f.situacao = rbColetadas->isChecked()      ? Situacao::Coletadas
                 : rbNaoColetadas->isChecked() ? Situacao::NaoColetadas
                                               : Situacao::Ambas;
    return f;
}

void TfFiltroColetas::imprime()
{
    // The window stays open for another choice after the preview.
    btImprimir->setEnabled(false);
    mostraRelatorio(this, TipoRelatorio::Coletas, filtros());
    btImprimir->setEnabled(true);
}

void abreRelatorioDoMenu(QWidget *janela, TipoRelatorio tipo)
{
    switch (tipo) {
    case TipoRelatorio::Empresas:
    case TipoRelatorio::Departamentos:
        mostraRelatorio(janela, tipo, {});
        return;
    case TipoRelatorio::Coletas: {
        TfFiltroColetas f(janela);
        f.exec();
        return;
    }
    case TipoRelatorio::Colaboradores:
    case TipoRelatorio::Pontos:
        return;
    }
}

} // namespace kelvo::relatorios
