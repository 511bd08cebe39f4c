/*
 * Moves fingerprint templates between the database and one REP: it sends ticked database rows to
 * the device, and receives or erases ticked device keys. Each tab has a tree list, and item data
 * roles on column 0 carry the employee id, finger, key, and whether a device key has no employee.
 * A FluxoDigitais does the device work and reports per-item status through itemAlterado and
 * progresso. executa ties a run to a list: m_listaDoFluxo and m_linhasDoFluxo map the flow's item
 * index to a list row, so the items given to the flow must follow the ticked rows in order.
 * m_propagando keeps aoMarcar from reacting to checks and icon changes made by the code itself.
 */
#include "operations/tfenviarecebedigital.h"

#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "device/janela/janelacomunicacao.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo {

namespace {
// These roles are stored on column 0 of each item.
constexpr int PapelId = Qt::UserRole;       // idcolaborador (database rows)
constexpr int PapelDedo = Qt::UserRole + 1; // finger (database rows)
// PapelChave is set on rows of both lists and read by Enviar, by itensDoEquipamento and by
// marcaSomenteNovas.
constexpr int PapelChave = Qt::UserRole + 2;
// Holds the shown icon as an int next to the icon itself.
constexpr int PapelIcone = Qt::UserRole + 3;
constexpr int PapelSemColaborador = Qt::UserRole + 4; // device rows: no employee has the key
// Column 3 holds the status text in both lists; column 2 is the finger on the database list and
// the template count on the device list.
constexpr int ColunaSituacao = 3;

QTreeWidget *criaLista(const QStringList &colunas, QWidget *pai)
{
    auto *l = new QTreeWidget(pai);
    l->setColumnCount(int(colunas.size()));
    l->setHeaderLabels(colunas);
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    l->setAlternatingRowColors(true);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    // A custom context menu, so menuContexto builds the menu for each list.
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    l->header()->setStretchLastSection(true);
    l->setColumnWidth(0, 260);
    l->setColumnWidth(1, 100);
    l->setColumnWidth(2, 70);
    return l;
}

QLineEdit *criaPesquisa(QWidget *pai)
{
    auto *e = new QLineEdit(pai);
    e->setPlaceholderText(QStringLiteral("Pesquisar (nome ou matrícula)"));
    e->setClearButtonEnabled(true);
    return e;
}
} // namespace

// Neutro, and any value not listed, gives a null icon, which clears the row's icon.
QIcon TfEnviaRecebeDigital::icone(IconeDigital i)
{
    QStyle *s = QApplication::style();
    switch (i) {
    case IconeDigital::Feito:
        return s->standardIcon(QStyle::SP_DialogApplyButton);
    case IconeDigital::Falhou:
        return s->standardIcon(QStyle::SP_MessageBoxCritical);
    case IconeDigital::Transferindo:
        return s->standardIcon(QStyle::SP_ArrowRight);
    case IconeDigital::Apagando:
        return s->standardIcon(QStyle::SP_TrashIcon);
    case IconeDigital::NaoCadastrado:
        return s->standardIcon(QStyle::SP_MessageBoxQuestion);
    case IconeDigital::Aviso:
        return s->standardIcon(QStyle::SP_MessageBoxWarning);
    case IconeDigital::Neutro:
        break;
    }
    return QIcon();
}

TfEnviaRecebeDigital::TfEnviaRecebeDigital(const ColetorREP &coletor, QSqlDatabase db, QWidget *parent)
    : QDialog(parent), m_coletor(coletor), m_db(db), m_fluxo(new FluxoDigitais(db, this))
{
    setObjectName(QStringLiteral("TfEnviaRecebeDigital"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    resize(980, 600);

    auto *raiz = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    lbTitulo = new QLabel(QStringLiteral("Digitais"), this);
    QFont f = lbTitulo->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    lbTitulo->setFont(f);
    lbContador = new QLabel(this);
    lbContador->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    topo->addWidget(lbTitulo);
    topo->addStretch();
    topo->addWidget(lbContador);
    raiz->addLayout(topo);
    auto *rep = new QLabel(QStringLiteral("REP: ") + coletor.descricao + QStringLiteral("  (") +
                               coletor.codigocoletor + QLatin1Char(')'),
                           this);
    raiz->addWidget(rep);

    barra = new QToolBar(this);
    barra->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QStyle *s = style();
    actEnviar = barra->addAction(s->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("&Enviar"), this,
                                 &TfEnviaRecebeDigital::Enviar);
    actReceber = barra->addAction(s->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("&Receber"), this,
                                  &TfEnviaRecebeDigital::Receber);
    actExcluir = barra->addAction(s->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("E&xcluir"), this,
                                  &TfEnviaRecebeDigital::Excluir);
    actFechar = barra->addAction(s->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("&Fechar"),
                                 this, &QDialog::reject);
    actEnviar->setToolTip(QStringLiteral("Enviar ao REP as digitais marcadas"));
    actReceber->setToolTip(QStringLiteral("Receber do REP as digitais marcadas"));
    actExcluir->setToolTip(QStringLiteral("Excluir do REP as digitais marcadas"));
    raiz->addWidget(barra);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setValue(0);
    raiz->addWidget(ProgressBar1);

    paginas = new QTabWidget(this);
    auto *pBanco = new QWidget(paginas);
    auto *lb = new QVBoxLayout(pBanco);
    edPesquisaBanco = criaPesquisa(pBanco);
    lvDigitaisBanco = criaLista({QStringLiteral("Nome"), QStringLiteral("Matrícula"), QStringLiteral("Dedo"),
                                 QStringLiteral("Situação")},
                                pBanco);
    lvDigitaisBanco->setObjectName(QStringLiteral("lvDigitaisBanco"));
    lb->addWidget(edPesquisaBanco);
    lb->addWidget(lvDigitaisBanco);
    paginas->addTab(pBanco, QStringLiteral("Banco de dados"));

    auto *pEquip = new QWidget(paginas);
    auto *le = new QVBoxLayout(pEquip);
    edPesquisaEquipamento = criaPesquisa(pEquip);
    lvDigitaisEquipamento = criaLista({QStringLiteral("Nome"), QStringLiteral("Matrícula"),
                                       QStringLiteral("Digitais"), QStringLiteral("Situação")},
                                      pEquip);
    lvDigitaisEquipamento->setObjectName(QStringLiteral("lvDigitaisEquipamento"));
    lbDigitaisEquipamento = new QLabel(pEquip);
    le->addWidget(edPesquisaEquipamento);
    le->addWidget(lvDigitaisEquipamento);
    le->addWidget(lbDigitaisEquipamento);
    paginas->addTab(pEquip, QStringLiteral("Digitais no Equipamento"));
    raiz->addWidget(paginas, 1);

    tmPesquisaBanco = new QTimer(this);
    tmPesquisaEquipamento = new QTimer(this);
    // Each keystroke restarts a single-shot 500 ms timer, so the search runs half a second after
    // the last key.
    for (QTimer *t : {tmPesquisaBanco, tmPesquisaEquipamento}) {
        t->setSingleShot(true);
        t->setInterval(500);
    }
    connect(edPesquisaBanco, &QLineEdit::textChanged, tmPesquisaBanco, qOverload<>(&QTimer::start));
    connect(edPesquisaEquipamento, &QLineEdit::textChanged, tmPesquisaEquipamento,
            qOverload<>(&QTimer::start));
    connect(tmPesquisaBanco, &QTimer::timeout, this, [this] { pesquisa(lvDigitaisBanco, edPesquisaBanco); });
    connect(tmPesquisaEquipamento, &QTimer::timeout, this,
            [this] { pesquisa(lvDigitaisEquipamento, edPesquisaEquipamento); });
    // Enter does not wait for the pause.
    connect(edPesquisaBanco, &QLineEdit::returnPressed, this, [this] {
        tmPesquisaBanco->stop();
        pesquisa(lvDigitaisBanco, edPesquisaBanco);
    });
    connect(edPesquisaEquipamento, &QLineEdit::returnPressed, this, [this] {
        tmPesquisaEquipamento->stop();
        pesquisa(lvDigitaisEquipamento, edPesquisaEquipamento);
    });
    // itemChanged fires for check changes and also for text and icon changes; aoMarcar filters out
    // the ones it should not handle. Only the database list propagates ticks.
    connect(lvDigitaisBanco, &QTreeWidget::itemChanged, this, &TfEnviaRecebeDigital::aoMarcar);
    connect(lvDigitaisBanco, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { menuContexto(lvDigitaisBanco, p, false); });
    connect(lvDigitaisEquipamento, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { menuContexto(lvDigitaisEquipamento, p, true); });
    connect(paginas, &QTabWidget::currentChanged, this, &TfEnviaRecebeDigital::aoTrocarPagina);

    connect(m_fluxo, &FluxoDigitais::itemAlterado, this, [this](int i) {
        // Updates are ignored when no list is tied to the run (listar runs with none) or when the
        // index falls outside the mapped rows.
        if (!m_listaDoFluxo || i < 0 || i >= m_linhasDoFluxo.size())
            return;
        QTreeWidgetItem *item = m_listaDoFluxo->topLevelItem(m_linhasDoFluxo.at(i));
        const ItemDigital &d = m_fluxo->itens().at(i);
        defineLinha(item, d.icone, d.situacao);
        // Rows being transferred or erased are scrolled into view so the user can follow the run.
        if (d.icone == IconeDigital::Transferindo || d.icone == IconeDigital::Apagando)
            m_listaDoFluxo->scrollToItem(item);
    });
    connect(m_fluxo, &FluxoDigitais::progresso, this, [this](int v, int max) {
        // The maximum is clamped to at least 1, because a bar whose maximum and minimum are both 0
        // shows a busy indicator instead of progress.
        ProgressBar1->setMaximum(qMax(1, max));
        ProgressBar1->setValue(v);
    });
    // Sets the actions for the first tab; m_aberta is still false, so no device read starts yet.
    aoTrocarPagina(0);
}

TfEnviaRecebeDigital::~TfEnviaRecebeDigital() = default;

void TfEnviaRecebeDigital::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only the first show fills the database list; the device list is read when its tab is first
    // chosen.
    if (!m_aberta) {
        m_aberta = true;
        paginas->setCurrentIndex(0);
        preencheBanco();
    }
}

void TfEnviaRecebeDigital::aoTrocarPagina(int indice)
{
    // Tab 0 shows only Enviar; tab 1 shows Receber and Excluir.
    const bool equipamento = indice == 1;
    actEnviar->setVisible(!equipamento);
    actReceber->setVisible(equipamento);
    actExcluir->setVisible(equipamento);
    if (equipamento && m_aberta)
        // Queued: the page is painted before the device conversation starts.
        QTimer::singleShot(0, this, &TfEnviaRecebeDigital::preencheEquipamento);
}

void TfEnviaRecebeDigital::defineLinha(QTreeWidgetItem *item, IconeDigital icone, const QString &situacao)
{
    // A null item, as topLevelItem returns for a bad row, is ignored.
    if (!item)
        return;
    // The flag is saved and restored rather than reset, so a caller that already had it set keeps
    // it set afterwards.
    const bool antes = m_propagando;
    m_propagando = true; // icon changes are not ticks
    item->setIcon(0, TfEnviaRecebeDigital::icone(icone));
    item->setData(0, PapelIcone, int(icone));
    item->setText(ColunaSituacao, situacao);
    item->setToolTip(ColunaSituacao, situacao);
    m_propagando = antes;
}

void TfEnviaRecebeDigital::preencheBanco()
{
    QList<digitais::DigitalBanco> d;
    QString erro;
    // Clearing the list and adding checkable items both raise itemChanged; the flag stops aoMarcar
    // from propagating during the fill.
    m_propagando = true;
    lvDigitaisBanco->clear();
    // On a read error the list stays empty and the counter keeps its old text.
    if (!digitais::digitaisDoColetor(m_db, m_coletor.codigocoletor, &d, &erro)) {
        m_propagando = false;
        kelvo::erro(QStringLiteral("Não foi possível ler as digitais do banco de dados: ") + erro);
        return;
    }
    for (const digitais::DigitalBanco &x : std::as_const(d)) {
        // Columns: name, then proximidade under "Matrícula", then the finger number, then an empty
        // status.
        auto *item =
            new QTreeWidgetItem(lvDigitaisBanco, {x.nome, x.proximidade, QString::number(x.dedo), QString()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, PapelId, x.idcolaborador);
        item->setData(0, PapelDedo, x.dedo);
        item->setData(0, PapelChave, x.chave());
    }
    m_propagando = false;
    lbContador->setText(QStringLiteral("Digitais no banco de dados: ") + QString::number(d.size()));
}

void TfEnviaRecebeDigital::preencheEquipamento()
{
    // A run already in progress is not interrupted by a new read.
    if (m_fluxo->emAndamento())
        return;
    // Started with no list, so itemAlterado does not touch any rows during the listing.
    if (!executa(nullptr, {}, [this] { return m_fluxo->listar(m_coletor); }))
        return;
    if (!m_fluxo->falha().isEmpty()) {
        informa(m_fluxo->falha());
        return;
    }
    // The list is cleared only after a successful read, so a failed read keeps the old rows.
    lvDigitaisEquipamento->clear();
    for (const digitais::LinhaEquipamento &l : m_fluxo->linhasEquipamento()) {
        auto *item = new QTreeWidgetItem(lvDigitaisEquipamento,
                                         {l.nome(), l.chave, QString::number(l.quantidade), QString()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, PapelChave, l.chave);
        item->setData(0, PapelSemColaborador, !l.cadastrado());
        // Keys with no employee get the NaoCadastrado icon; an ambiguous key gets a status text
        // naming the employees who share it.
        defineLinha(item, l.cadastrado() ? IconeDigital::Neutro : IconeDigital::NaoCadastrado,
                    l.ambigua() ? digitais::textoChaveAmbigua(l.chave, l.colaboradores) : QString());
    }
    // The device total is kept so that Excluir can subtract from it without reading the list
    // again.
    m_entradasEquipamento = m_fluxo->entradasEquipamento();
    lbDigitaisEquipamento->setText(QStringLiteral("Digitais no equipamento: ") +
                                   QString::number(m_entradasEquipamento));
}

bool TfEnviaRecebeDigital::executa(QTreeWidget *lista, const QList<int> &linhas,
                                   const std::function<bool()> &inicia)
{
    // Set before the start: the flow reports its first statuses before it returns.
    m_listaDoFluxo = lista;
    m_linhasDoFluxo = linhas;
    const bool iniciou = inicia();
    if (iniciou)
        mostraConversa(*m_fluxo, this);
    // Unset once the run is over, so later signals cannot write into the list.
    m_listaDoFluxo = nullptr;
    // The failure is shown here only when the run did not start; callers check falha themselves
    // after a started run.
    if (!iniciou && !m_fluxo->falha().isEmpty())
        avisa(m_fluxo->falha());
    return iniciou;
}

QList<ItemDigital> TfEnviaRecebeDigital::itensDoEquipamento(const QList<int> &linhas) const
{
    QList<ItemDigital> itens;
    // Items follow the order of linhas, which keeps flow item i on row linhas[i].
    for (int i : linhas) {
        ItemDigital d;
        d.chave = lvDigitaisEquipamento->topLevelItem(i)->data(0, PapelChave).toString();
        itens << d;
    }
    return itens;
}

QList<int> TfEnviaRecebeDigital::marcadas(QTreeWidget *lista) const
{
    QList<int> r;
    // Returns the ticked row indices in ascending list order.
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        if (lista->topLevelItem(i)->checkState(0) == Qt::Checked)
            r << i;
    return r;
}

void TfEnviaRecebeDigital::Enviar()
{
    // Every row's status is cleared before the selection is checked, so even an empty selection
    // clears the previous run's marks.
    for (int i = 0; i < lvDigitaisBanco->topLevelItemCount(); ++i)
        defineLinha(lvDigitaisBanco->topLevelItem(i), IconeDigital::Neutro, QString());
    const QList<int> linhas = marcadas(lvDigitaisBanco);
    if (linhas.isEmpty()) {
        informa(QStringLiteral("Selecione pelo menos uma digital para enviar!"));
        return;
    }
    QList<ItemDigital> itens;
    for (int i : linhas) {
        const QTreeWidgetItem *it = lvDigitaisBanco->topLevelItem(i);
        ItemDigital d;
        d.chave = it->data(0, PapelChave).toString();
        d.idcolaborador = it->data(0, PapelId).toInt();
        d.dedo = it->data(0, PapelDedo).toInt();
        d.nome = it->text(0);
        itens << d;
    }
    ProgressBar1->setMaximum(int(linhas.size()));
    ProgressBar1->setValue(0);
    if (!executa(lvDigitaisBanco, linhas, [&] { return m_fluxo->enviar(m_coletor, itens); }))
        return;
    if (!m_fluxo->falha().isEmpty()) {
        avisa(m_fluxo->falha());
        return;
    }
    // The rows of the send, before the device list's reading replaces the run.
    const QList<ItemDigital> enviadas = m_fluxo->itens();
    setWindowTitle(QStringLiteral("Digitais"));
    // The device tab is read again so that it shows the templates just sent.
    preencheEquipamento();
    informaResultado(FluxoDigitais::Acao::Enviar, enviadas);
}

void TfEnviaRecebeDigital::Receber()
{
    // Nothing ticked is said before the question: there is nothing to confirm.
    const QList<int> linhas = marcadas(lvDigitaisEquipamento);
    if (linhas.isEmpty()) {
        informa(QStringLiteral("Selecione pelo menos uma digital para receber!"));
        return;
    }
    if (!pergunta(QStringLiteral("As digitais existentes poderão ser sobrescritas. Deseja continuar?")))
        return;
    // Only the statuses are reset before the run; ticks and counts stay.
    limpaSituacaoEquipamento();
    if (!executa(lvDigitaisEquipamento, linhas,
                 [&] { return m_fluxo->receber(m_coletor, itensDoEquipamento(linhas)); }))
        return;
    // The failure text is copied first; the database list is read again even after a failure, but
    // the summary is shown only when there was none.
    const QString falha = m_fluxo->falha();
    if (!falha.isEmpty())
        avisa(falha);
    preencheBanco();
    setWindowTitle(QStringLiteral("Digitais"));
    if (falha.isEmpty())
        informaResultado(FluxoDigitais::Acao::Receber, m_fluxo->itens());
}

void TfEnviaRecebeDigital::Excluir()
{
    const QList<int> linhas = marcadas(lvDigitaisEquipamento);
    if (linhas.isEmpty()) {
        informa(QStringLiteral("Selecione pelo menos uma digital para excluir!"));
        return;
    }
    if (!perguntaPadraoNao(QStringLiteral("Deseja excluir as digitais selecionadas?")))
        return;
    limpaSituacaoEquipamento();
    ProgressBar1->setMaximum(int(linhas.size()));
    ProgressBar1->setValue(0);
    if (!executa(lvDigitaisEquipamento, linhas,
                 [&] { return m_fluxo->excluir(m_coletor, itensDoEquipamento(linhas)); }))
        return;
    if (!m_fluxo->falha().isEmpty()) {
        avisa(m_fluxo->falha());
        return;
    }
    // The list is not read again (the statuses stay); an erased key holds no template now.
    for (int i = 0; i < linhas.size() && i < m_fluxo->itens().size(); ++i) {
        if (m_fluxo->itens().at(i).icone != IconeDigital::Feito)
            continue;
        QTreeWidgetItem *it = lvDigitaisEquipamento->topLevelItem(linhas.at(i));
        m_entradasEquipamento -= it->text(2).toInt();
        it->setText(2, QStringLiteral("0"));
    }
    lbDigitaisEquipamento->setText(QStringLiteral("Digitais no equipamento: ") +
                                   QString::number(qMax(0, m_entradasEquipamento)));
    informaResultado(FluxoDigitais::Acao::Excluir, m_fluxo->itens());
}

void TfEnviaRecebeDigital::informaResultado(FluxoDigitais::Acao acao, const QList<ItemDigital> &itens)
{
    int feitas = 0;
    int avisos = 0;
    int falhas = 0;
    // Feito counts as done; Aviso and NaoCadastrado count as warnings; anything else, Neutro
    // included, counts as a failure.
    for (const ItemDigital &i : itens) {
        if (i.icone == IconeDigital::Feito)
            ++feitas;
        else if (i.icone == IconeDigital::Aviso || i.icone == IconeDigital::NaoCadastrado)
            ++avisos;
        else
            ++falhas;
    }
    const int total = int(itens.size());
    QString texto;
    switch (acao) {
    // For example, 5 items with 3 Feito, 1 Aviso and 1 Falhou give "4 de 5", followed by "1
    // linha(s) com aviso e 1 linha(s) com falha".
    case FluxoDigitais::Acao::Enviar:
        // A row with a warning was sent (the status says what may be left on the device).
        texto = QStringLiteral("Envio concluído: %1 de %2 digital(is) enviada(s) ao REP.")
                    .arg(feitas + avisos)
                    .arg(total);
        break;
    case FluxoDigitais::Acao::Receber:
        // The receive text counts what the flow reports as saved, not the row icons.
        texto = QStringLiteral("Recebimento concluído: %1 digital(is) gravada(s) no banco de dados.")
                    .arg(m_fluxo->gravadas());
        break;
    default:
        texto = QStringLiteral("Exclusão concluída: digitais apagadas do REP em %1 de %2 matrícula(s).")
                    .arg(feitas)
                    .arg(total);
        break;
    }
    // When every row is Feito the summary is shown as information; otherwise it is shown as a
    // warning with the counts added.
    if (avisos + falhas == 0) {
        informa(texto);
        return;
    }
    QStringList partes;
    if (avisos > 0)
        partes << QStringLiteral("%1 linha(s) com aviso").arg(avisos);
    if (falhas > 0)
        partes << QStringLiteral("%1 linha(s) com falha").arg(falhas);
    avisa(texto + QLatin1Char('\n') + partes.join(QStringLiteral(" e ")) +
          QStringLiteral(": veja a coluna Situação."));
}

void TfEnviaRecebeDigital::limpaSituacaoEquipamento()
{
    // A key without employee keeps its mark: the status of a run is cleared, not what the row is.
    for (int i = 0; i < lvDigitaisEquipamento->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = lvDigitaisEquipamento->topLevelItem(i);
        defineLinha(it,
                    it->data(0, PapelSemColaborador).toBool() ? IconeDigital::NaoCadastrado
                                                              : IconeDigital::Neutro,
                    QString());
    }
}

void TfEnviaRecebeDigital::aoMarcar(QTreeWidgetItem *item, int coluna)
{
    // Only column 0 carries the check state; changes the code makes itself are skipped through the
    // flag.
    if (m_propagando || coluna != 0 || !item)
        return;
    // All the templates of one employee are ticked or unticked together.
    const int id = item->data(0, PapelId).toInt();
    const Qt::CheckState estado = item->checkState(0);
    m_propagando = true;
    for (int i = 0; i < lvDigitaisBanco->topLevelItemCount(); ++i) {
        QTreeWidgetItem *outro = lvDigitaisBanco->topLevelItem(i);
        if (outro != item && outro->data(0, PapelId).toInt() == id)
            outro->setCheckState(0, estado);
    }
    m_propagando = false;
}

void TfEnviaRecebeDigital::pesquisa(QTreeWidget *lista, QLineEdit *campo)
{
    const QString t = campo->text();
    // Empty text leaves the current row where it is.
    if (t.isEmpty())
        return;
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = lista->topLevelItem(i);
        // Stops at the first row whose Matrícula or Nome contains the text; the match is
        // case-sensitive.
        if (it->text(1).contains(t) || it->text(0).contains(t)) {
            lista->setCurrentItem(it);
            lista->scrollToItem(it);
            return;
        }
    }
}

void TfEnviaRecebeDigital::menuContexto(QTreeWidget *lista, const QPoint &pos, bool equipamento)
{
    QMenu m(this);
    // Mode 0 ticks every row, mode 1 unticks every row, and mode 2 inverts each row; the flag
    // keeps the database list from propagating per employee while the loop runs.
    auto todos = [this, lista](int modo) {
        m_propagando = true;
        for (int i = 0; i < lista->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = lista->topLevelItem(i);
            const bool marcado = modo == 0 ? true : modo == 1 ? false : it->checkState(0) != Qt::Checked;
            it->setCheckState(0, marcado ? Qt::Checked : Qt::Unchecked);
        }
        m_propagando = false;
    };
    m.addAction(QStringLiteral("Selecionar todos"), this, [todos] { todos(0); });
    m.addAction(QStringLiteral("Desmarcar todos"), this, [todos] { todos(1); });
    m.addAction(QStringLiteral("Inverter seleção"), this, [todos] { todos(2); });
    if (equipamento) {
        m.addAction(QStringLiteral("Marcar somente as novas digitais"), this,
                    &TfEnviaRecebeDigital::marcaSomenteNovas);
        m.addAction(QStringLiteral("Marcar somente não autorizadas"), this,
                    &TfEnviaRecebeDigital::marcaSomenteNaoAutorizadas);
    }
    // The requested position is in viewport coordinates and is mapped to global ones for the menu.
    m.exec(lista->viewport()->mapToGlobal(pos));
}

void TfEnviaRecebeDigital::marcaSomenteNovas()
{
    for (int i = 0; i < lvDigitaisEquipamento->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = lvDigitaisEquipamento->topLevelItem(i);
        // Runs one database lookup per row; a key with no template stored in the database is
        // ticked as new.
        const int n = digitais::digitaisDaChave(m_db, it->data(0, PapelChave).toString());
        it->setCheckState(0, n == 0 ? Qt::Checked : Qt::Unchecked);
    }
}

void TfEnviaRecebeDigital::marcaSomenteNaoAutorizadas()
{
    for (int i = 0; i < lvDigitaisEquipamento->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = lvDigitaisEquipamento->topLevelItem(i);
        // By the key, not the icon: a run's result icon replaces the mark on the row.
        it->setCheckState(0, it->data(0, PapelSemColaborador).toBool() ? Qt::Checked : Qt::Unchecked);
    }
}

void abreEnviaRecebeDigital(QWidget *parent, int idcoletor)
{
    const std::optional<ColetorREP> lido = coletorDoCadastro(idcoletor, false);
    // If the REP cannot be read, nothing is shown here.
    if (!lido)
        return;
    const ColetorREP &coletor = *lido;
    // Models of generation 2 are refused with a message before the dialog is built.
    if (geracaoDoModelo(coletor.modelocoletor) == 2) {
        avisa(mensagemModeloSemDigitais(coletor.modelocoletor));
        return;
    }
    TfEnviaRecebeDigital w(coletor, dmDados().ConexaoBD(), parent);
    // Modal; the dialog lives on the stack and is destroyed when exec returns.
    w.exec();
}

} // namespace kelvo
