/*
 * Lists employees for one REP with an action per row (inclusion, edit, exclusion). It sends the
 * checked rows to the device, receives the device's list, writes or applies an exchange file, or,
 * in export mode, writes the fixed-width export file. preencheLista fills m_lista from the
 * database and mirrors it row for row in lvFuncs, so a list row index is an index into m_lista;
 * itensMarcados, exportar and aplicaAcao rely on that. Each send or receive builds a new
 * FluxoColaboradores from m_fabrica, wires its progress signals to the row images and the progress
 * bar, and finishes in aoConcluir through a queued connection. ocupado locks the controls while
 * the work runs.
 */
#include "integration/colaboradores/janelas/tfenviarecebecolaborador.h"

#include "data/arquivoini.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/pesquisa.h"
#include "data/sistema.h"
#include "device/common/retorno.h"
#include "device/janela/janelacomunicacao.h"
#include "integration/colaboradores/arquivoskelvo.h"
#include "integration/colaboradores/importacao.h"
#include "integration/colaboradores/janelas/listamarcada.h"
#include "operations/conversarep.h"
#include "registers/cabecalho.h"
#include "registers/tfpesquisa.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {
// The order must match the header labels given to ListaMarcada and the text list built in
// preencheLista.
enum Coluna
{
    ColNome,
    ColProximidade,
    ColPis,
    ColCodigo,
    ColAcao
};
} // namespace

TfEnviaRecebeColaborador::TfEnviaRecebeColaborador(int idempresa, const QString &codigocoletor,
                                                   const QString &rotuloRep, QWidget *parent,
                                                   FabricaMotorColaboradores fabrica)
    : QDialog(parent), m_idempresa(idempresa), m_codigocoletor(codigocoletor.trimmed()),
      m_fabrica(fabrica ? std::move(fabrica) : FabricaMotorColaboradores(criaMotorPorModelo))
{
    setObjectName(QStringLiteral("fEnviaRecebeColaborador"));
    setWindowTitle(tituloAplicacao());
    resize(1000, 620);
    // Read once here, with true passed as the fallback; it feeds the database filter of every
    // refill.
    m_filtraEmpresa =
        ArquivoConfig().leBooleano(QStringLiteral("CONFIG"), QStringLiteral("FILTRAEMPRESA"), true);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *cab = new CabecalhoCadastro(QStringLiteral("Colaboradores"), this);
    rotuloPesquisa = new QLabel(QStringLiteral("Pesquisa:"), cab);
    rotuloPesquisa->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    edPesquisa = new QLineEdit(cab);
    edPesquisa->setObjectName(QStringLiteral("edPesquisa"));
    edPesquisa->setMinimumWidth(260);
    cab->adicionaADireita(rotuloPesquisa);
    cab->adicionaADireita(edPesquisa);
    l->addWidget(cab);

    barra = new QToolBar(this);
    barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actEnviar = barra->addAction(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("&Enviar"));
    actReceber = barra->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("&Receber"));
    // Receiving starts disabled. Only Ctrl+Shift+F2 in eventFilter enables it, and receber checks
    // the state again.
    actReceber->setEnabled(false);
    actExportar =
        barra->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Exportar"));
    actExportar->setVisible(false);
    barra->addSeparator();
    actEnviarArquivo =
        barra->addAction(style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Enviar Arquivo"));
    actEnviarArquivo->setToolTip(QStringLiteral("Gera arquivo para envio de colaboradores ao Kelvo remoto"));
    actReceberArquivo = barra->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton),
                                         QStringLiteral("Receber arquivo"));
    actReceberArquivo->setToolTip(
        QStringLiteral("Importa arquivo de retorno gerado pelo envio de colaboradores ao Kelvo remoto"));
    // Kept so that export mode can hide this separator together with the file actions.
    sepArquivos = barra->addSeparator();
    actFechar =
        barra->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("&Fechar"));
    l->addWidget(barra);

    auto *linhaRep = new QHBoxLayout;
    linhaRep->setContentsMargins(8, 6, 8, 6);
    lbRep = new QLabel(rotuloRep, this);
    lbRep->setObjectName(QStringLiteral("lbColetor"));
    QFont f = lbRep->font();
    f.setBold(true);
    lbRep->setFont(f);
    linhaRep->addWidget(lbRep);
    lbContagem = new QLabel(this);
    lbContagem->setObjectName(QStringLiteral("lbContagem"));
    lbContagem->setIndent(16);
    linhaRep->addWidget(lbContagem, 1);
    ckInclusao = new QCheckBox(QStringLiteral("Inclusão"), this);
    ckEdicao = new QCheckBox(QStringLiteral("Edição"), this);
    ckExclusao = new QCheckBox(QStringLiteral("Exclusão"), this);
    for (QCheckBox *c : {ckInclusao, ckEdicao, ckExclusao}) {
        c->setChecked(true);
        linhaRep->addWidget(c);
        connect(c, &QCheckBox::clicked, this, &TfEnviaRecebeColaborador::preencheLista);
    }
    l->addLayout(linhaRep);

    lvFuncs = new ListaMarcada({QStringLiteral("Colaborador"), QStringLiteral("Proximidade"),
                                QStringLiteral("Pis"), QStringLiteral("Ibutton"), QStringLiteral("Ação")},
                               this);
    lvFuncs->header()->resizeSection(ColNome, 380);
    lvFuncs->header()->resizeSection(ColProximidade, 130);
    lvFuncs->header()->resizeSection(ColPis, 140);
    lvFuncs->header()->resizeSection(ColCodigo, 100);
    // The submenu goes in front of the list's own three entries. Each entry applies to the current
    // row, or to every checked row when Shift is held as the entry is chosen.
    auto *menuAcao = new QMenu(QStringLiteral("Ação"), lvFuncs->menu());
    for (int a = AcaoInclusao; a <= AcaoExclusao; ++a)
        menuAcao->addAction(textoAcao(a), this, [this, a] {
            aplicaAcao(a, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
        });
    QAction *primeira = lvFuncs->menu()->actions().value(0);
    lvFuncs->menu()->insertMenu(primeira, menuAcao);
    lvFuncs->menu()->insertSeparator(primeira);
    l->addWidget(lvFuncs, 1);
    // itemChanged fires on each check change, so the count follows clicks. preencheLista blocks it
    // during a fill.
    connect(lvFuncs, &QTreeWidget::itemChanged, this, &TfEnviaRecebeColaborador::mostraContagem);

    pnAguarde = new QWidget(this);
    pnAguarde->setObjectName(QStringLiteral("pnAguarde"));
    auto *la = new QHBoxLayout(pnAguarde);
    lbAguarde = new QLabel(QStringLiteral("Aguarde"), pnAguarde);
    pbProgresso = new QProgressBar(pnAguarde);
    la->addWidget(lbAguarde);
    la->addWidget(pbProgresso, 1);
    pnAguarde->hide();
    l->addWidget(pnAguarde);

    auto *rodape = new QHBoxLayout;
    rodape->setContentsMargins(8, 6, 8, 8);
    rodape->addWidget(new QLabel(QStringLiteral("Departamento:"), this));
    edDepartamento = new QLineEdit(this);
    edDepartamento->setObjectName(QStringLiteral("edDepartamento"));
    edDepartamento->setReadOnly(true);
    edDepartamento->setToolTip(QStringLiteral("Duplo clique para limpar o campo"));
    // The filter lets a double-click or Delete clear the department choice.
    edDepartamento->installEventFilter(this);
    rodape->addWidget(edDepartamento, 1);
    btDepartamento = new QToolButton(this);
    btDepartamento->setText(QStringLiteral("..."));
    rodape->addWidget(btDepartamento);
    l->addLayout(rodape);

    tmPesquisa = new QTimer(this);
    tmPesquisa->setSingleShot(true);
    // Each edit restarts the single-shot timer, so the list refills only after 500 ms without
    // typing. Typing "Ana" quickly runs one query, not three.
    tmPesquisa->setInterval(500);
    connect(tmPesquisa, &QTimer::timeout, this, &TfEnviaRecebeColaborador::preencheLista);
    connect(edPesquisa, &QLineEdit::textEdited, tmPesquisa, qOverload<>(&QTimer::start));
    connect(btDepartamento, &QToolButton::clicked, this, &TfEnviaRecebeColaborador::escolheDepartamento);
    connect(actEnviar, &QAction::triggered, this, &TfEnviaRecebeColaborador::enviar);
    connect(actReceber, &QAction::triggered, this, &TfEnviaRecebeColaborador::receber);
    connect(actExportar, &QAction::triggered, this, [this] { exportar(); });
    connect(actEnviarArquivo, &QAction::triggered, this, [this] { enviarArquivo(); });
    connect(actReceberArquivo, &QAction::triggered, this, [this] { receberArquivo(); });
    connect(actFechar, &QAction::triggered, this, &TfEnviaRecebeColaborador::reject);
    // The window sees every key first (Ctrl+Shift+F2 from any control).
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

TfEnviaRecebeColaborador::~TfEnviaRecebeColaborador() = default;

void TfEnviaRecebeColaborador::defineModoExportacao(bool exportacao)
{
    // Call this before the window is shown: the one-time fill in showEvent reads m_exportacao, and
    // this method does not refill the list.
    m_exportacao = exportacao;
    for (QCheckBox *c : {ckInclusao, ckEdicao, ckExclusao})
        c->setVisible(!exportacao);
    actEnviar->setVisible(!exportacao);
    actReceber->setVisible(!exportacao);
    actExportar->setVisible(exportacao);
    actEnviarArquivo->setVisible(!exportacao);
    actReceberArquivo->setVisible(!exportacao);
    sepArquivos->setVisible(!exportacao);
    lbRep->setVisible(!exportacao);
    lbContagem->setIndent(exportacao ? 0 : 16);
    // The export lists every active employee: the name filter plays no part there.
    rotuloPesquisa->setVisible(!exportacao);
    edPesquisa->setVisible(!exportacao);
    // In export mode the Ação header is emptied; preencheLista also leaves those cells empty.
    lvFuncs->headerItem()->setText(ColAcao, exportacao ? QString() : QStringLiteral("Ação"));
}

void TfEnviaRecebeColaborador::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only the first show fills and checks the list. Later shows keep the rows and their checks.
    if (m_mostrado)
        return;
    m_mostrado = true;
    preencheLista();
    lvFuncs->selecionaTodos(); // on show every row is checked
}

void TfEnviaRecebeColaborador::preencheLista()
{
    mostraAguarde(true);
    QString e;
    bool ok;
    if (m_exportacao) {
        // The export list uses only the department; the name, the company filter and the three
        // check boxes play no part.
        ok = listaColaboradoresExportacao(dmDados(), m_iddepto, &m_lista, &e);
    } else {
        FiltroColaboradores f;
        f.codigocoletor = m_codigocoletor;
        f.idempresa = m_idempresa;
        f.filtraEmpresa = m_filtraEmpresa;
        f.iddepto = m_iddepto;
        f.nome = edPesquisa->text();
        f.inclusao = ckInclusao->isChecked();
        f.edicao = ckEdicao->isChecked();
        f.exclusao = ckExclusao->isChecked();
        ok = listaColaboradores(dmDados(), f, &m_lista, &e);
    }
    const QSignalBlocker semContagem(lvFuncs); // counted once, after the fill
    lvFuncs->clear();
    // On failure m_lista is also cleared, so the empty list and m_lista stay aligned.
    if (!ok) {
        m_lista.clear();
        mostraAguarde(false);
        mostraContagem();
        erro(e);
        return;
    }
    // Rows are added in m_lista order, so row k shows m_lista[k]. Each row's key is idcolaborador.
    for (int i = 0; i < m_lista.size(); ++i) {
        const ColaboradorListado &c = m_lista.at(i);
        lvFuncs->adiciona(
            {c.nome, c.proximidade, c.pis, c.codigo, m_exportacao ? QString() : textoAcao(c.acao)},
            c.idcolaborador);
    }
    mostraAguarde(false);
    mostraContagem();
}

void TfEnviaRecebeColaborador::mostraContagem()
{
    const int linhas = lvFuncs->topLevelItemCount();
    // Example: 10 rows with 3 checked give "10 colaborador(es) na lista, 3 marcado(s)".
    lbContagem->setText(linhas == 0 ? QStringLiteral("Nenhum colaborador na lista")
                                    : QStringLiteral("%1 colaborador(es) na lista, %2 marcado(s)")
                                          .arg(linhas)
                                          .arg(lvFuncs->quantidadeMarcada()));
}

void TfEnviaRecebeColaborador::mostraAguarde(bool visivel, const QString &texto, int maximo)
{
    // An empty text falls back to "Aguarde". A maximo of zero or less gives the range 0..0, which
    // QProgressBar shows as a busy indicator.
    lbAguarde->setText(texto.isEmpty() ? QStringLiteral("Aguarde") : texto);
    pbProgresso->setRange(0, qMax(maximo, 0));
    pbProgresso->setValue(0);
    pnAguarde->setVisible(visivel);
}

void TfEnviaRecebeColaborador::ocupado(bool sim, bool listaLegivel)
{
    m_ocupado = sim;
    // A name typed just before would refill the list in the middle of the work.
    if (sim)
        tmPesquisa->stop();
    barra->setEnabled(!sim);
    // While the modal exchange window is over the sends the list takes no
    // input anyway: it stays in full colour so each row's progress reads well.
    lvFuncs->setEnabled(!sim || listaLegivel);
    for (QWidget *w :
         std::initializer_list<QWidget *>{edPesquisa, ckInclusao, ckEdicao, ckExclusao, btDepartamento})
        w->setEnabled(!sim);
}

QList<ItemEnvioColaborador> TfEnviaRecebeColaborador::itensMarcados(QList<int> *linhas) const
{
    // The action comes from the row's Ação cell, which aplicaAcao and completed sends may have
    // changed. When that text maps to no code (codigoAcao below 0, as with the empty cell in
    // export mode), the listed c.acao is used.
    QList<ItemEnvioColaborador> r;
    for (int k : lvFuncs->linhasMarcadas()) {
        const ColaboradorListado &c = m_lista.at(k);
        const int acao = codigoAcao(lvFuncs->topLevelItem(k)->text(ColAcao));
        r.append({c.idcolaborador, c.codigo, c.proximidade, c.pis, c.nome, acao < 0 ? c.acao : acao});
        // The row index is appended in item order, so item i belongs to row linhas[i].
        if (linhas)
            linhas->append(k);
    }
    return r;
}

void TfEnviaRecebeColaborador::enviar()
{
    // Nothing happens during a conversation or in export mode.
    if (emConversa() || m_exportacao)
        return;
    // Nothing to confirm when no row is checked.
    if (lvFuncs->quantidadeMarcada() == 0) {
        avisa(QStringLiteral("Nenhum colaborador marcado para enviar."));
        return;
    }
    if (!pergunta(QStringLiteral("Você tem certeza que deseja enviar a lista dos colaboradores para o REP?")))
        return;
    // m_linhasEnvio maps each send index to its list row, so the flow's per-item signals can find
    // the row to mark.
    m_linhasEnvio.clear();
    const QList<ItemEnvioColaborador> itens = itensMarcados(&m_linhasEnvio);
    // Every image goes back to 0, so only this send's results show.
    for (int k = 0; k < lvFuncs->topLevelItemCount(); ++k)
        lvFuncs->defineImagem(k, 0);
    delete m_fluxo;
    // A fresh flow per run means the lambdas below are the only connections on it; the previous
    // flow and its connections are gone.
    m_fluxo = new FluxoColaboradores(m_fabrica, this);
    // If the collector does not load, the method returns before anything is marked busy.
    if (!m_fluxo->carregaColetor(m_codigocoletor))
        return;
    mostraAguarde(true, QStringLiteral("Aguarde"), int(itens.size()));
    lvFuncs->clearSelection();
    connect(m_fluxo, &FluxoColaboradores::itemIniciado, this, [this](int i, int total) {
        // Example: the third of five items shows "3/5" and the play icon on its row.
        lbAguarde->setText(QString::number(i + 1) + QLatin1Char('/') + QString::number(total));
        lvFuncs->defineImagem(m_linhasEnvio.at(i), 1);
    });
    connect(m_fluxo, &FluxoColaboradores::itemConcluido, this, [this](int i, bool ok, const QString &) {
        const int linha = m_linhasEnvio.at(i);
        lvFuncs->defineImagem(linha, ok ? 2 : 3);
        // A successful inclusion becomes an edit and a successful exclusion becomes an inclusion,
        // so the row's action matches what the REP now holds. An edit stays an edit, and failed
        // rows keep their action.
        if (ok) {
            QTreeWidgetItem *item = lvFuncs->topLevelItem(linha);
            const int acao = codigoAcao(item->text(ColAcao));
            if (acao == AcaoInclusao)
                item->setText(ColAcao, textoAcao(AcaoEdicao));
            else if (acao == AcaoExclusao)
                item->setText(ColAcao, textoAcao(AcaoInclusao));
        }
        pbProgresso->setValue(i + 1);
    });
    // Queued, so aoConcluir runs from the event loop after the emitting code has returned.
    connect(m_fluxo, &FluxoColaboradores::concluida, this, &TfEnviaRecebeColaborador::aoConcluir,
            Qt::QueuedConnection);
    // The list stays enabled so the per-row images read in full colour.
    ocupado(true, true);
    // If the send does not start, the busy state and the panel are undone here and no conversation
    // window opens.
    if (!m_fluxo->enviar(itens)) {
        ocupado(false);
        mostraAguarde(false);
        return;
    }
    mostraConversa(*m_fluxo, this);
}

void TfEnviaRecebeColaborador::receber()
{
    if (emConversa() || m_exportacao || !actReceber->isEnabled())
        return;
    delete m_fluxo;
    m_fluxo = new FluxoColaboradores(m_fabrica, this);
    if (!m_fluxo->carregaColetor(m_codigocoletor))
        return;
    mostraAguarde(true);
    connect(m_fluxo, &FluxoColaboradores::verificando, this, [this](int n, int total) {
        lbAguarde->setText(QStringLiteral("Verificando ") + QString::number(n) + QLatin1Char('/') +
                           QString::number(total));
        // The range is reset with each report, so the total need not be known when the panel
        // opens.
        pbProgresso->setRange(0, total);
        pbProgresso->setValue(n);
    });
    connect(m_fluxo, &FluxoColaboradores::concluida, this, &TfEnviaRecebeColaborador::aoConcluir,
            Qt::QueuedConnection);
    // Without listaLegivel the list is disabled too during a receive.
    ocupado(true);
    if (!m_fluxo->receber()) {
        ocupado(false);
        mostraAguarde(false);
        return;
    }
    mostraConversa(*m_fluxo, this);
}

void TfEnviaRecebeColaborador::aoConcluir()
{
    // The busy state and panel are cleared before anything else, even when no flow exists.
    ocupado(false);
    mostraAguarde(false);
    if (!m_fluxo)
        return;
    const FluxoColaboradores::Resultado &r = m_fluxo->resultado();
    // After a send that never reached the device (conectou false), no message is shown here.
    if (r.acao == FluxoColaboradores::Acao::Enviar) {
        // The images of the send stay visible until the next refill; a word
        // on the outcome once the device was reached.
        if (r.conectou && r.falhas == 0)
            informa(QStringLiteral("Envio concluído: %1 colaborador(es) enviado(s) ao REP.").arg(r.enviados));
        else if (r.conectou)
            avisa(
                QStringLiteral("Envio concluído com falhas: %1 colaborador(es) enviado(s), %2 não enviado(s) "
                               "(marcados com o ícone de erro).")
                    .arg(r.enviados)
                    .arg(r.falhas));
        return;
    }
    // After a receive the list is always refilled from the database, and the message appears only
    // on success. Example: 4 created and 6 updated give "10 colaborador(es), 4 novo(s) no
    // cadastro".
    preencheLista();
    if (r.sucesso)
        informa(QStringLiteral("Lista do REP recebida: %1 colaborador(es), %2 novo(s) no cadastro.")
                    .arg(r.lista.criados + r.lista.atualizados)
                    .arg(r.lista.criados));
}

void TfEnviaRecebeColaborador::enviarArquivo(const QString &arquivo)
{
    QString nome = arquivo;
    // An empty argument opens a save dialog; cancelling it ends the method.
    if (nome.isEmpty()) {
        nome = QFileDialog::getSaveFileName(this, QString(), QString(),
                                            QStringLiteral("Arquivos de envio Kelvo (*.envkelvo)"));
        if (nome.isEmpty())
            return;
    }
    QList<ColaboradorArquivo> itens;
    // Takes the checked rows with their current actions. An empty selection is not refused here.
    for (const ItemEnvioColaborador &c : itensMarcados(nullptr))
        itens.append({c.codigo, c.proximidade, c.pis, c.nome, c.acao});
    mostraAguarde(true, QString(), int(itens.size()));
    GeraArquivoEnvio(
        nomeArquivoEnvio(nome), m_codigocoletor, itens,
        [this](int n, int total) {
            lbAguarde->setText(QString::number(n) + QLatin1Char('/') + QString::number(total));
            pbProgresso->setValue(n);
        },
        [this] { mostraAguarde(false); });
}

void TfEnviaRecebeColaborador::receberArquivo(const QString &arquivo)
{
    QString nome = arquivo;
    if (nome.isEmpty()) {
        nome = QFileDialog::getOpenFileName(this, QString(), QString(),
                                            QStringLiteral("Arquivos de retorno Kelvo (*.retkelvo)"));
        if (nome.isEmpty())
            return;
    }
    mostraAguarde(true);
    const ResultadoRetorno r = AplicaArquivoRetorno(
        dmDados(), nome,
        [this](int n, int total) {
            lbAguarde->setText(QString::number(n) + QLatin1Char('/') + QString::number(total));
            pbProgresso->setRange(0, total);
            pbProgresso->setValue(n);
        },
        [this] { mostraAguarde(false); });
    // When the file was not applied, the REP and the list stay as they were.
    if (!r.aplicado)
        return;
    // The REP the file names takes over the window.
    m_codigocoletor = r.codigocoletor;
    preencheLista();
}

void TfEnviaRecebeColaborador::exportar(const QString &arquivo)
{
    QList<ColaboradorListado> linhas;
    // The check for an empty selection comes before the file dialog, so no dialog opens when
    // nothing is checked.
    for (int k : lvFuncs->linhasMarcadas())
        linhas << m_lista.at(k);
    if (linhas.isEmpty()) {
        avisa(QStringLiteral("Selecione ao menos um colaborador !!"), tituloAvisoImportacao());
        return;
    }
    QString nome = arquivo;
    if (nome.isEmpty()) {
        nome =
            QFileDialog::getSaveFileName(this, QStringLiteral("Salvar como..."), QString(),
                                         QStringLiteral("Arquivos texto (*.txt);;Todos os arquivos (*.*)"));
        if (nome.isEmpty())
            return;
    }
    // The window's object name goes to the export as the form name used in the log entry.
    exportaColaboradores(dmDados(), nomeArquivoExportacao(nome), linhas, objectName());
}

void TfEnviaRecebeColaborador::aplicaAcao(int acao, bool todosMarcados)
{
    QList<int> linhas;
    // With Shift held, every checked row changes; otherwise only the current row, and nothing when
    // there is none.
    if (todosMarcados)
        linhas = lvFuncs->linhasMarcadas();
    else if (lvFuncs->currentItem())
        linhas << lvFuncs->indexOfTopLevelItem(lvFuncs->currentItem());
    for (int k : linhas) {
        // Indexes outside m_lista are skipped.
        if (k < 0 || k >= m_lista.size())
            continue;
        // Not on the REP: always an inclusion; on it: an edit or an exclusion.
        int nova = AcaoInclusao;
        // Example: Exclusão chosen on a row not on the REP gives Inclusão; Inclusão chosen on a
        // row already on it gives Edição.
        if (m_lista.at(k).noRelogio)
            nova = acao == AcaoExclusao ? AcaoExclusao : AcaoEdicao;
        lvFuncs->topLevelItem(k)->setText(ColAcao, textoAcao(nova));
    }
}

void TfEnviaRecebeColaborador::defineDepartamento(int iddepto, const QString &nome)
{
    // An id of 0 means no department filter; each change refills the list.
    m_iddepto = iddepto;
    edDepartamento->setText(nome);
    preencheLista();
}

void TfEnviaRecebeColaborador::escolheDepartamento()
{
    ErroBanco e;
    const QVariantList v = AbrirPesquisa(pesquisaDepartamentos(), this, &e);
    if (!e.ok()) {
        erro(e.texto());
        return;
    }
    // Column 2 of the chosen row holds the department id and column 0 its name. valorEscolhido
    // tells a real choice from a cancelled search.
    if (valorEscolhido(v.value(2)))
        defineDepartamento(v.value(2).toInt(), v.value(0).toString().trimmed());
}

bool TfEnviaRecebeColaborador::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Every child has this window as filter, so Ctrl+Shift+F2 from any control enables Receber
        // and is consumed. Receber then stays enabled for the life of the window.
        if (k->key() == Qt::Key_F2 && (k->modifiers() & Qt::ControlModifier) &&
            (k->modifiers() & Qt::ShiftModifier)) {
            actReceber->setEnabled(true);
            return true;
        }
        // Delete clears the department only when one is set; otherwise the key goes on to the
        // field.
        if (o == edDepartamento && k->key() == Qt::Key_Delete && m_iddepto != 0) {
            defineDepartamento(0, QString());
            return true;
        }
    } else if (e->type() == QEvent::MouseButtonDblClick && o == edDepartamento) {
        if (m_iddepto != 0)
            defineDepartamento(0, QString());
        // A double-click on the department field is always consumed, even when no department is
        // set.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TfEnviaRecebeColaborador::reject()
{
    // A conversation is never left half-way: the window closes after it ends.
    if (emConversa())
        return;
    QDialog::reject();
}

void abreEnviaRecebeColaborador(QWidget *parent, int idcoletor)
{
    const std::optional<ColetorREP> c = coletorDoCadastro(idcoletor, true);
    // Without a collector no window opens.
    if (!c)
        return;
    // The window runs modally; the label shows "REP: " followed by the collector's description.
    TfEnviaRecebeColaborador w(c->idempresa, c->codigocoletor, QStringLiteral("REP: ") + c->descricao,
                               parent);
    w.exec();
}

void abreExportacaoColaboradores(QWidget *parent)
{
    // No company, collector or label. The mode is set before exec, so the first fill already uses
    // the export list.
    TfEnviaRecebeColaborador w(0, QString(), QString(), parent);
    w.defineModoExportacao(true);
    // The header title is replaced only when the CabecalhoCadastro child is found.
    if (auto *cab = w.findChild<CabecalhoCadastro *>())
        cab->titulo()->setText(QStringLiteral("Exportação De Colaboradores"));
    w.exec();
}

} // namespace kelvo
