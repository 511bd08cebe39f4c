/*
 * Builds the three report filter dialogs and the menu entry that opens them or previews at once.
 * Each dialog is put together from the same helpers: preparaFiltro gives the title and blue band
 * and hands back an inner body layout, grupoPeriodo adds the two date fields, and botoesImprimir
 * adds the print and return buttons. A dialog's filtros() copies its widgets into a Filtros value,
 * and its print action passes that to mostraRelatorio while the dialog stays open behind the
 * preview. CaixaEscolha holds a choice made in a search window as shown text plus a QVariant
 * value, and each dialog connects its pesquisar signal to one search and picks which columns of
 * the chosen row to keep.
 */
#include "reports/janelas/filtros.h"

#include "data/interacao.h"
#include "data/pesquisa.h"
#include "janelas/comum/campodata.h"
#include "registers/tfpesquisa.h"
#include "reports/janelas/preview.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelvo::relatorios {

QWidget *cabecalhoAzul(const QString &titulo, QWidget *parent)
{
    // The label is parented to the caller's widget, so the caller only has to add it to a layout.
    auto *l = new QLabel(titulo, parent);
    l->setObjectName(QStringLiteral("lbTitulo"));
    l->setStyleSheet(QStringLiteral("QLabel { background: #1f4e99; color: white; font-weight: bold; "
                                    "font-size: 13pt; padding: 8px; }"));
    return l;
}

namespace {

// The outer layout has no side or top margin, so the title band runs edge to edge. The inner
// layout returned through corpo has 12-pixel sides, and it is added to the outer one here, so the
// dialog owns it and the caller only fills it. The returned pointer is d itself.
QDialog *preparaFiltro(QDialog *d, const QString &titulo, QVBoxLayout **corpo)
{
    d->setWindowTitle(titulo);
    auto *layout = new QVBoxLayout(d);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(cabecalhoAzul(titulo, d));
    *corpo = new QVBoxLayout;
    (*corpo)->setContentsMargins(12, 8, 12, 0);
    layout->addLayout(*corpo);
    return d;
}

// The period group of a filter: two date fields, the start one `inicio`.
QGroupBox *grupoPeriodo(QWidget *d, const QDate &inicio, const QString &ligacao, CampoData **de,
                        CampoData **ate)
{
    // The end field always starts at today; only the start date and the linking text between the
    // fields vary per dialog.
    auto *periodo = new QGroupBox(QStringLiteral("Periodo"), d);
    auto *lp = new QHBoxLayout(periodo);
    *de = new CampoData(inicio, periodo);
    *ate = new CampoData(QDate::currentDate(), periodo);
    (*de)->defineNome(QStringLiteral("Data inicial"));
    (*ate)->defineNome(QStringLiteral("Data final"));
    lp->addWidget(*de);
    lp->addWidget(new QLabel(ligacao, periodo));
    lp->addWidget(*ate);
    lp->addStretch();
    return periodo;
}

// "Imprimir" (the default) and "Retornar" at the foot of a filter.
QHBoxLayout *botoesImprimir(QDialog *d, QPushButton **imprimir, QPushButton **retornar)
{
    // The layout is returned without a parent, so the caller must add it to one. Only "Retornar"
    // is connected here; each caller connects "Imprimir" to its own action. The stretch pushes
    // both buttons to the right.
    auto *botoes = new QHBoxLayout;
    *imprimir = new QPushButton(QStringLiteral("&Imprimir"), d);
    *retornar = new QPushButton(QStringLiteral("&Retornar"), d);
    (*imprimir)->setDefault(true);
    botoes->addStretch();
    botoes->addWidget(*imprimir);
    botoes->addWidget(*retornar);
    QObject::connect(*retornar, &QPushButton::clicked, d, &QDialog::reject);
    // A click on "Retornar" leaves the focus where it is, so a half-typed
    // date is not checked on the way out.
    (*retornar)->setFocusPolicy(Qt::TabFocus);
    return botoes;
}

} // namespace

TfFiltroColetas::TfFiltroColetas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfFiltroColetas"));
    QVBoxLayout *corpo;
    preparaFiltro(this, QStringLiteral("Relatório de Coletas"), &corpo);
    // The period opens as seven days before today up to today.
    corpo->addWidget(
        grupoPeriodo(this, QDate::currentDate().addDays(-7), QStringLiteral("Ate"), &dtInicio, &dtFim));

    auto *situacao = new QGroupBox(QStringLiteral("Situação"), this);
    auto *ls = new QHBoxLayout(situacao);
    rbColetadas = new QRadioButton(QStringLiteral("Coletadas"), situacao);
    rbNaoColetadas = new QRadioButton(QStringLiteral("Não-Coletadas"), situacao);
    rbAmbas = new QRadioButton(QStringLiteral("Ambas"), situacao);
    // One button is checked from the start, and the three share a group box, so they are mutually
    // exclusive and filtros() always finds a definite answer.
    rbColetadas->setChecked(true);
    ls->addWidget(rbColetadas);
    ls->addWidget(rbNaoColetadas);
    ls->addWidget(rbAmbas);
    corpo->addWidget(situacao);
    corpo->addLayout(botoesImprimir(this, &btImprimir, &btRetornar));
    connect(btImprimir, &QPushButton::clicked, this, &TfFiltroColetas::imprime);
}

Filtros TfFiltroColetas::filtros() const
{
    Filtros f;
    f.de = dtInicio->data();
    f.ate = dtFim->data();
    // Coletadas is tested first, then NaoColetadas, and anything else falls to Ambas. Only de, ate
    // and situacao are filled here; the other fields of Filtros keep their defaults.
    f.situacao = rbColetadas->isChecked()      ? Situacao::Coletadas
                 : rbNaoColetadas->isChecked() ? Situacao::NaoColetadas
                                               : Situacao::Ambas;
    return f;
}

void TfFiltroColetas::imprime()
{
    // When either date fails valida(), nothing is printed and the dialog stays as it is.
    if (!dtInicio->valida() || !dtFim->valida())
        return;
    // The window stays open for another choice after the preview.
    btImprimir->setEnabled(false);
    mostraRelatorio(this, TipoRelatorio::Coletas, filtros());
    btImprimir->setEnabled(true);
}

CaixaEscolha::CaixaEscolha(const QString &vazio, QWidget *parent) : QWidget(parent), textoVazio(vazio)
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // The box opens showing the empty text with a null valor, so filtros() reads it as nothing
    // chosen.
    edTexto = new QLineEdit(vazio, this);
    edTexto->setReadOnly(true);
    edTexto->setMinimumWidth(320);
    edTexto->installEventFilter(this);
    btPesquisa = new QPushButton(QStringLiteral("..."), this);
    btPesquisa->setFixedWidth(32);
    // Without auto-default, focus on "..." does not take Enter away from the dialog's default
    // button.
    btPesquisa->setAutoDefault(false);
    l->addWidget(edTexto, 1);
    l->addWidget(btPesquisa);
    connect(btPesquisa, &QPushButton::clicked, this, &CaixaEscolha::pesquisar);
}

void CaixaEscolha::escolhe(const QString &texto, const QVariant &v)
{
    edTexto->setText(texto);
    // Cursor at 0 makes a long name show its beginning rather than its end.
    edTexto->setCursorPosition(0);
    valor = v;
}

void CaixaEscolha::limpa(const QString &texto)
{
    edTexto->setText(texto);
    // A null valor is what the dialogs' filtros() turn into 0 or an empty string.
    valor = QVariant();
}

bool CaixaEscolha::eventFilter(QObject *o, QEvent *e)
{
    if (o == edTexto) {
        // A double-click clears in every box; Delete clears only when the tooltip begins with
        // "DEL", which only the boxes of TfFiltroPontos set. Returning true consumes the event so
        // the line edit never sees it. textoVazio is read at that moment, so a changed textoVazio
        // is what appears.
        if (e->type() == QEvent::MouseButtonDblClick) {
            limpa(textoVazio);
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Delete &&
            edTexto->toolTip().startsWith(QStringLiteral("DEL"))) {
            limpa(textoVazio);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

namespace {
// The chosen row of a search, or an empty list (cancelled, or the database's
// error already shown).
QVariantList pesquisa(const ConsultaPesquisa &c, QWidget *parent)
{
    ErroBanco e;
    const QVariantList v = AbrirPesquisa(c, parent, &e);
    // A database error is shown here and turns into an empty list, so the callers treat it just as
    // a cancelled search and leave the box as it was.
    if (!e.ok()) {
        erro(e.texto());
        return {};
    }
    // Only the first column of the row is given to valorEscolhido to decide whether anything was
    // chosen.
    return valorEscolhido(v.value(0)) ? v : QVariantList();
}
} // namespace

TfFiltroColaboradores::TfFiltroColaboradores(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfFiltroColaboradores"));
    QVBoxLayout *corpo;
    preparaFiltro(this, QStringLiteral("Relatório de Colaboradores"), &corpo);
    auto *f = new QFormLayout;
    cxEmpresa = new CaixaEscolha(QStringLiteral("TODAS"), this);
    cxDepartamento = new CaixaEscolha(QStringLiteral("TODAS"), this);
    // A cleared department reads "TODOS", as it always has.
    cxDepartamento->textoVazio = QStringLiteral("TODOS");
    f->addRow(QStringLiteral("Empresa"), cxEmpresa);
    f->addRow(QStringLiteral("Departamento"), cxDepartamento);
    corpo->addLayout(f);
    auto *botoes = new QHBoxLayout;
    btRelatorio = new QPushButton(QStringLiteral("&Relatório"), this);
    btRetorna = new QPushButton(QStringLiteral("R&etorna"), this);
    btRelatorio->setDefault(true);
    botoes->addStretch();
    botoes->addWidget(btRelatorio);
    botoes->addWidget(btRetorna);
    corpo->addLayout(botoes);
    connect(cxEmpresa, &CaixaEscolha::pesquisar, this, [this] {
        const QVariantList v = pesquisa(pesquisaEmpresas(), this);
        if (!v.isEmpty())
            cxEmpresa->escolhe(v.value(0).toString().trimmed(), v.value(4));
    });
    connect(cxDepartamento, &CaixaEscolha::pesquisar, this, [this] {
        const QVariantList v = pesquisa(pesquisaDepartamentos(), this);
        if (!v.isEmpty())
            cxDepartamento->escolhe(v.value(0).toString().trimmed(), v.value(3));
    });
    connect(btRelatorio, &QPushButton::clicked, this, [this] {
        // Same guard as in the other dialogs: disabled while the modal preview runs.
        btRelatorio->setEnabled(false);
        mostraRelatorio(this, TipoRelatorio::Colaboradores, filtros());
        btRelatorio->setEnabled(true);
    });
    connect(btRetorna, &QPushButton::clicked, this, &QDialog::reject);
}

Filtros TfFiltroColaboradores::filtros() const
{
    Filtros f;
    // An untouched or cleared box gives 0. A value that does not convert to an integer also gives
    // 0, because QVariant::toInt returns 0 on failure.
    f.idempresa = cxEmpresa->valor.isNull() ? 0 : cxEmpresa->valor.toInt();
    f.iddepto = cxDepartamento->valor.isNull() ? 0 : cxDepartamento->valor.toInt();
    return f;
}

TfFiltroPontos::TfFiltroPontos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfFiltroPontos"));
    QVBoxLayout *corpo;
    preparaFiltro(this, QStringLiteral("Listagem de pontos"), &corpo);
    // Both dates of this period start at today.
    corpo->addWidget(grupoPeriodo(this, QDate::currentDate(), QStringLiteral("até"), &dtInicio, &dtFim));
    // Captures corpo by reference; each call adds one titled group holding one box that starts
    // with empty text and the "DEL" tooltip that makes the Delete key clear it.
    auto grupo = [&](const QString &titulo, CaixaEscolha **caixa) {
        auto *g = new QGroupBox(titulo, this);
        auto *l = new QHBoxLayout(g);
        *caixa = new CaixaEscolha(QString(), g);
        (*caixa)->edTexto->setToolTip(QStringLiteral("DEL ou duplo clique para limpar o campo"));
        l->addWidget(*caixa);
        corpo->addWidget(g);
    };
    grupo(QStringLiteral("Colaborador"), &cxColaborador);
    grupo(QStringLiteral("REP"), &cxRep);
    corpo->addLayout(botoesImprimir(this, &btImprimir, &btRetornar));
    connect(cxColaborador, &CaixaEscolha::pesquisar, this, [this] {
        const QVariantList v = pesquisa(pesquisaColaboradores(true), this);
        if (!v.isEmpty())
            cxColaborador->escolhe(v.value(2).toString().trimmed(), v.value(3).toString().trimmed());
    });
    connect(cxRep, &CaixaEscolha::pesquisar, this, [this] {
        const QVariantList v = pesquisa(pesquisaReps(), this);
        if (!v.isEmpty())
            cxRep->escolhe(v.value(0).toString().trimmed() + QLatin1Char(' ') +
                               v.value(1).toString().trimmed(),
                           v.value(0).toString().trimmed());
    });
    connect(btImprimir, &QPushButton::clicked, this, &TfFiltroPontos::imprime);
}

Filtros TfFiltroPontos::filtros() const
{
    Filtros f;
    f.de = dtInicio->data();
    f.ate = dtFim->data();
    // A null valor reads as an empty string, which is what pis and rep carry when nothing is
    // chosen.
    f.pis = cxColaborador->valor.toString();
    f.rep = cxRep->valor.toString();
    return f;
}

void TfFiltroPontos::imprime()
{
    if (!dtInicio->valida() || !dtFim->valida())
        return;
    // Equal dates pass; only an end before the start is refused, with a warning, before any report
    // is prepared.
    if (dtFim->data() < dtInicio->data()) {
        avisa(QStringLiteral("Data inicial é maior que a data final. Favor redefinir"));
        return;
    }
    btImprimir->setEnabled(false);
    mostraRelatorio(this, TipoRelatorio::Pontos, filtros());
    btImprimir->setEnabled(true);
}

void abreRelatorioDoMenu(QWidget *janela, TipoRelatorio tipo)
{
    // Companies and departments preview directly with a default Filtros; the other three run their
    // filter window modally on the stack, and it is destroyed when exec() returns.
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
    case TipoRelatorio::Colaboradores: {
        TfFiltroColaboradores f(janela);
        f.exec();
        return;
    }
    case TipoRelatorio::Pontos: {
        TfFiltroPontos f(janela);
        f.exec();
        return;
    }
    }
}

} // namespace kelvo::relatorios
