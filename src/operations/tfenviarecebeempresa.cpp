/*
 * Shows the companies held by a FluxoEnviaRecebeEmpresa in a read-only grid whose model keeps no
 * copy and reads the flow's list on every query. When the flow signals listaMudou the model only
 * resets its views, and the flow's current row is then reselected; the user's row changes go back
 * to the flow. The delegate keeps the linked company's blue visible even on the selected row. The
 * flow's list is opened on the first show, and Enviar and Receber start a run, show the device
 * conversation and then report from the flow's result.
 */
#include "operations/tfenviarecebeempresa.h"

#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "device/janela/janelacomunicacao.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo {

// ---- the window ----

class ModeloEmpresas : public QAbstractTableModel
{
public:
    // Holds a reference, not a copy: every count and cell is read live from the flow's list, so
    // the flow must outlive the model.
    explicit ModeloEmpresas(FluxoEnviaRecebeEmpresa &fluxo, QObject *parent)
        : QAbstractTableModel(parent), m_fluxo(fluxo)
    {
    }

    void recarrega()
    {
        // An empty reset is enough because the data already lives in the flow; the views simply
        // query rowCount and data again.
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex &pai = QModelIndex()) const override
    {
        // A flat table: only the invisible root has rows, so any valid parent gets 0.
        return pai.isValid() ? 0 : int(m_fluxo.empresas().size());
    }
    int columnCount(const QModelIndex &pai = QModelIndex()) const override { return pai.isValid() ? 0 : 4; }

    QVariant headerData(int secao, Qt::Orientation o, int papel) const override
    {
        static const QStringList titulos = {QStringLiteral("F/J"), QStringLiteral("CPF/CNPJ"),
                                            QStringLiteral("Nome da empresa"),
                                            QStringLiteral("Local de trabalho")};
        // Only the four horizontal display titles are custom; vertical headers, other roles and
        // sections outside 0..3 go to the base class.
        if (o == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < titulos.size())
            return titulos.at(secao);
        return QAbstractTableModel::headerData(secao, o, papel);
    }

    QVariant data(const QModelIndex &i, int papel) const override
    {
        // Guards against an index whose row lies past the flow's current list.
        if (!i.isValid() || i.row() >= m_fluxo.empresas().size())
            return QVariant();
        const EmpresaListada &e = m_fluxo.empresas().at(i.row());
        switch (papel) {
        case Qt::DisplayRole:
            switch (i.column()) {
            case 0:
                return e.tipopessoafj;
            case 1:
                return e.cpfcnpj;
            case 2:
                return e.razaosocial;
            case 3:
                return e.localtrabalho;
            }
            // Any column beyond the four gives an empty cell.
            return QVariant();
        case Qt::TextAlignmentRole:
            if (i.column() == 0)
                return int(Qt::AlignCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            // DelegadoEmpresas compares this exact colour with corLigada(), so both sides must
            // take it from that one function.
            return e.ligada ? TfEnviaRecebeEmpresa::corLigada() : QColor(Qt::white);
        case Qt::ForegroundRole:
            return QColor(Qt::black);
        case Qt::FontRole: {
            // The linked company in bold too: the blue alone looks like the selection.
            QFont f(QStringLiteral("Tahoma"));
            f.setBold(e.ligada);
            return f;
        }
        case Qt::ToolTipRole:
            // Only the linked row gets a tooltip.
            return e.ligada ? QStringLiteral("Empresa ligada a este REP") : QVariant();
        }
        return QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        // There is no ItemIsEditable flag, which together with NoEditTriggers keeps the grid
        // read-only.
        return i.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    FluxoEnviaRecebeEmpresa &m_fluxo;
};

namespace {

// The linked company's row keeps its blue even while it is the highlighted row.
class DelegadoEmpresas : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *opcao, const QModelIndex &i) const override
    {
        QStyledItemDelegate::initStyleOption(opcao, i);
        // A row whose background equals corLigada() loses State_Selected, so the style paints the
        // model's blue instead of the highlight; the other rows are painted as selected in the
        // usual way.
        if (i.data(Qt::BackgroundRole).value<QColor>() == TfEnviaRecebeEmpresa::corLigada())
            opcao->state &= ~QStyle::State_Selected;
    }
};

} // namespace

QColor TfEnviaRecebeEmpresa::corLigada()
{
    // RGB 0, 128, 255: the background of the linked row and the key the delegate matches on.
    return QColor(0, 128, 255);
}

TfEnviaRecebeEmpresa::TfEnviaRecebeEmpresa(const QString &codigocoletor, QWidget *parent)
    : QDialog(parent), m_fluxo(new FluxoEnviaRecebeEmpresa(codigocoletor, this))
{
    setObjectName(QStringLiteral("fEnviaRecebeEmpresa"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    resize(720, 420);

    auto *l = new QVBoxLayout(this);
    lbTitulo = new QLabel(QStringLiteral("Empresas"), this);
    QFont f = lbTitulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 6);
    lbTitulo->setFont(f);
    l->addWidget(lbTitulo);

    barra = new QToolBar(this);
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actEnviar = barra->addAction(QStringLiteral("&Enviar"));
    actReceber = barra->addAction(QStringLiteral("&Receber"));
    barra->addSeparator();
    actFechar = barra->addAction(QStringLiteral("&Fechar"));
    l->addWidget(barra);

    grade = new QTableView(this);
    m_modelo = new ModeloEmpresas(*m_fluxo, this);
    grade->setModel(m_modelo);
    // The delegate is parented to the grid and is freed with it.
    grade->setItemDelegate(new DelegadoEmpresas(grade));
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows, one at a time, matching the single current row that the flow keeps.
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->verticalHeader()->hide();
    grade->horizontalHeader()->setStretchLastSection(true);
    grade->setColumnWidth(0, 40);
    grade->setColumnWidth(1, 130);
    grade->setColumnWidth(2, 300);
    l->addWidget(grade);

    connect(actEnviar, &QAction::triggered, this, &TfEnviaRecebeEmpresa::Enviar);
    connect(actReceber, &QAction::triggered, this, &TfEnviaRecebeEmpresa::Receber);
    connect(actFechar, &QAction::triggered, this, &QDialog::close);
    connect(m_fluxo, &FluxoEnviaRecebeEmpresa::listaMudou, this, [this] {
        // The model is reset before the reselection, because a reset clears the view's selection
        // and would undo a selection made earlier.
        m_modelo->recarrega();
        sincronizaSelecao();
    });
    connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual) {
                // An invalid index, such as the one left after a reset, is ignored, so the flow
                // keeps its row.
                if (atual.isValid())
                    m_fluxo->defineLinhaAtual(atual.row());
            });
}

TfEnviaRecebeEmpresa::~TfEnviaRecebeEmpresa() = default;

void TfEnviaRecebeEmpresa::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The list is loaded only on the first show; hiding and showing the window again does not
    // reload it.
    if (!m_aberta) {
        m_aberta = true;
        m_fluxo->abreLista();
    }
}

void TfEnviaRecebeEmpresa::sincronizaSelecao()
{
    const int linha = m_fluxo->linhaAtual();
    // A negative row (an empty list or no current company) leaves the grid's selection as it is.
    if (linha >= 0)
        grade->selectionModel()->setCurrentIndex(
            m_modelo->index(linha, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfEnviaRecebeEmpresa::Enviar()
{
    // With no current row there is nothing to send, so the message points to Receber and no run
    // starts.
    if (m_fluxo->linhaAtual() < 0) {
        informa(QStringLiteral(
            "Não há empresa para enviar: cadastre a empresa ou use Receber para trazê-la do REP."));
        return;
    }
    executa(m_fluxo->enviar());
}

void TfEnviaRecebeEmpresa::Receber()
{
    executa(m_fluxo->receber());
}

void TfEnviaRecebeEmpresa::executa(bool iniciou)
{
    // False means the flow did not start the run, so no conversation or message is shown here.
    if (!iniciou)
        return;
    mostraConversa(m_fluxo->conversa(), this);
    // The result is read only after mostraConversa returns.
    const FluxoEnviaRecebeEmpresa::Resultado &r = m_fluxo->resultado();
    if (!r.sucesso)
        return; // the flow has said why
    // Three closing messages: a send; a receive that created the company; and a receive of a
    // company that was already registered.
    if (r.acao == FluxoEnviaRecebeEmpresa::Acao::Enviar)
        informa(QStringLiteral("Empresa enviada ao REP e ligada a ele."));
    else if (r.empresaCriada)
        informa(QStringLiteral("Empresa recebida do REP, cadastrada e ligada a ele."));
    else
        informa(QStringLiteral("Empresa recebida do REP e ligada a ele."));
}

void abreEnviaRecebeEmpresa(QWidget *parent, int idcoletor)
{
    const std::optional<ColetorREP> coletor = coletorDoCadastro(idcoletor, false);
    // No REP for this key: nothing opens.
    if (!coletor)
        return;
    // The dialog lives on the stack, so it is freed when exec returns.
    TfEnviaRecebeEmpresa w(coletor->codigocoletor, parent);
    w.exec();
}

} // namespace kelvo
