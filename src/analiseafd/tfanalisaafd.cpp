/*
 * Runs the "Analisar AFD" dialog. analisa opens the file and makes a fresh VerificadorAFD, whose
 * findings come back through adiciona as rows of a four-column item model, while a zero-interval
 * timer calls leBloco to feed it one block per event-loop pass. When the file ends, termina closes
 * it, runs the checker's end checks, writes the summary and status line, rebuilds the kind filter
 * with counts and turns sorting back on. A proxy model filters rows by kind, and the table's
 * current row drives mostraLinha. relatorio and salvaRelatorio write what the proxy shows. The
 * dialog owns the checker and the file and replaces both on each new analysis.
 */
#include "analiseafd/tfanalisaafd.h"

#include "afdcheck/cadastroafd.h"
#include "data/cp1252.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "janelas/comum/modal.h"

#include <QColor>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo {

namespace {
// 2 << 20 is 2,097,152 bytes (2 MiB); a larger block means fewer ticks but a longer pause in
// painting for each one.
constexpr qint64 TamanhoBloco = 2 << 20; // read per timer tick
// Column order of the table; it must match the order of the labels given to the model in the
// constructor.
enum Coluna
{
    ColLinha,
    ColGravidade,
    ColTipo,
    ColAchado
};
// Custom roles kept only on the ColLinha item: the line as read, for the ruler view, and the
// finding's full text, for the saved report; readers map to that column first.
constexpr int PapelConteudo = Qt::UserRole + 1;
constexpr int PapelTexto = Qt::UserRole + 2;

// Builds a two-line ruler with the tens digit under every tenth column and the units digit under
// each column. For largura 12 the tens line is nine spaces, "1", two spaces, and the units line is
// "123456789012"; at 100 the tens digit shown is (100/10)%10 = 0.
QString regua(int largura)
{
    // Positions count from 1, as the layouts print them.
    QString dezenas, unidades;
    for (int p = 1; p <= largura; ++p) {
        dezenas += p % 10 == 0 ? QString::number((p / 10) % 10) : QStringLiteral(" ");
        unidades += QString::number(p % 10);
    }
    return dezenas + QLatin1Char('\n') + unidades;
}
} // namespace

TfAnalisaAFD::TfAnalisaAFD(QWidget *parent, CadastroAFD cadastro)
    : QDialog(parent), m_cadastro(std::move(cadastro))
{
    setObjectName(QStringLiteral("TfAnalisaAFD"));
    setWindowTitle(QStringLiteral("Analisar AFD"));
    resize(1040, 660);

    // Interval 0 fires whenever the event loop is idle, so each pass reads one block and then lets
    // painting and the close button run.
    m_leitura = new QTimer(this);
    m_leitura->setInterval(0);
    connect(m_leitura, &QTimer::timeout, this, &TfAnalisaAFD::leBloco);

    auto *arquivo = new QHBoxLayout;
    arquivo->addWidget(new QLabel(QStringLiteral("Arquivo AFD:")));
    m_nome = new QLineEdit;
    m_nome->setObjectName(QStringLiteral("edArquivo"));
    m_nome->setReadOnly(true);
    m_nome->setPlaceholderText(QStringLiteral("Escolha o arquivo em \"Abrir...\""));
    arquivo->addWidget(m_nome, 1);
    m_abrir = new QPushButton(QStringLiteral("&Abrir..."));
    m_abrir->setObjectName(QStringLiteral("btAbrir"));
    // As on the other two buttons, auto-default is off so that Enter in the dialog does not
    // trigger it.
    m_abrir->setAutoDefault(false);
    arquivo->addWidget(m_abrir);
    connect(m_abrir, &QPushButton::clicked, this, &TfAnalisaAFD::escolheArquivo);

    auto *andamento = new QHBoxLayout;
    m_progresso = new QProgressBar;
    m_progresso->setRange(0, 100);
    m_progresso->setValue(0);
    m_situacao = new QLabel(QStringLiteral("Nenhum arquivo analisado."));
    m_situacao->setObjectName(QStringLiteral("lbSituacao"));
    andamento->addWidget(m_situacao, 1);
    andamento->addWidget(m_progresso);

    m_resumo = new QPlainTextEdit;
    m_resumo->setObjectName(QStringLiteral("mmResumo"));
    m_resumo->setReadOnly(true);
    // The summary is held to about nine text lines so the table keeps most of the height.
    m_resumo->setMaximumHeight(9 * fontMetrics().lineSpacing());

    auto *filtro = new QHBoxLayout;
    filtro->addWidget(new QLabel(QStringLiteral("&Mostrar:")));
    m_filtro = new QComboBox;
    m_filtro->setObjectName(QStringLiteral("cbFiltro"));
    m_filtro->setMinimumContentsLength(28);
    // The label is the layout's first item; making the combo its buddy lets the "&Mostrar"
    // shortcut move focus there.
    qobject_cast<QLabel *>(filtro->itemAt(0)->widget())->setBuddy(m_filtro);
    filtro->addWidget(m_filtro);
    filtro->addStretch(1);
    connect(m_filtro, &QComboBox::currentIndexChanged, this, &TfAnalisaAFD::filtra);

    m_modelo = new QStandardItemModel(0, 4, this);
    m_modelo->setHorizontalHeaderLabels({QStringLiteral("Linha"), QStringLiteral("Gravidade"),
                                         QStringLiteral("Tipo"), QStringLiteral("Achado")});
    m_filtrado = new QSortFilterProxyModel(this);
    m_filtrado->setSourceModel(m_modelo);
    // Filtering looks at the kind column only, matched against the pattern that filtra builds.
    m_filtrado->setFilterKeyColumn(ColTipo);
    m_tabela = new QTableView;
    m_tabela->setObjectName(QStringLiteral("gdAchados"));
    m_tabela->setModel(m_filtrado);
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->setSortingEnabled(true);
    // Sorted by line number; analisa turns sorting off during a read and termina turns it back on.
    m_tabela->sortByColumn(ColLinha, Qt::AscendingOrder);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setStretchLastSection(true);
    m_tabela->setColumnWidth(ColLinha, 80);
    m_tabela->setColumnWidth(ColGravidade, 80);
    m_tabela->setColumnWidth(ColTipo, 150);
    // The current row, not a click, drives the line view, so moving with the keyboard also updates
    // it.
    connect(m_tabela->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfAnalisaAFD::mostraLinha);

    m_linha = new QPlainTextEdit;
    m_linha->setObjectName(QStringLiteral("mmLinha"));
    m_linha->setReadOnly(true);
    m_linha->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_linha->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_linha->setPlaceholderText(QStringLiteral("Selecione um achado para ver a linha com as posições."));

    auto *divisor = new QSplitter(Qt::Vertical);
    divisor->addWidget(m_tabela);
    divisor->addWidget(m_linha);
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 1);

    auto *botoes = new QHBoxLayout;
    m_salvar = new QPushButton(QStringLiteral("&Salvar relatório..."));
    m_salvar->setObjectName(QStringLiteral("btSalvar"));
    m_salvar->setEnabled(false);
    m_salvar->setAutoDefault(false);
    connect(m_salvar, &QPushButton::clicked, this, &TfAnalisaAFD::salvar);
    auto *fechar = new QPushButton(QStringLiteral("&Fechar"));
    fechar->setObjectName(QStringLiteral("btFechar"));
    fechar->setAutoDefault(false);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    botoes->addStretch(1);
    botoes->addWidget(m_salvar);
    botoes->addWidget(fechar);

    auto *principal = new QVBoxLayout(this);
    principal->addLayout(arquivo);
    principal->addLayout(andamento);
    principal->addWidget(m_resumo);
    principal->addLayout(filtro);
    principal->addWidget(divisor, 1);
    principal->addLayout(botoes);

    // This first item has no data, so filtra reads an empty kind and clears the filter.
    m_filtro->addItem(QStringLiteral("Todos os achados"));
    m_abrir->setFocus(); // the first thing to do here
}

bool TfAnalisaAFD::emAnalise() const
{
    // True from the moment analisa starts the timer until termina stops it.
    return m_leitura->isActive();
}

void TfAnalisaAFD::escolheArquivo()
{
    // While no file has been analysed the dialog starts in m_pastaInicial; after that it starts in
    // the folder of the file last opened.
    const QString inicio =
        m_nome->text().isEmpty() ? m_pastaInicial : QFileInfo(m_nome->text()).absolutePath();
    const QString arquivo =
        QFileDialog::getOpenFileName(this, QStringLiteral("Abrir AFD"), inicio,
                                     QStringLiteral("Arquivos AFD (*.txt *.afd);;Todos os arquivos (*)"));
    if (!arquivo.isEmpty())
        analisa(arquivo);
}

bool TfAnalisaAFD::analisa(const QString &arquivo)
{
    // Stopping the timer first keeps a pending tick from feeding the checker that is about to be
    // replaced; if the new file does not open, the old rows stay on screen.
    m_leitura->stop();
    m_arquivo.close();
    m_arquivo.setFileName(arquivo);
    if (!m_arquivo.open(QIODevice::ReadOnly)) {
        erro(QStringLiteral("Não foi possível abrir o arquivo ") + QDir::toNativeSeparators(arquivo) +
             QStringLiteral(": ") + m_arquivo.errorString());
        return false;
    }
    m_nome->setText(QDir::toNativeSeparators(arquivo));
    m_modelo->removeRows(0, m_modelo->rowCount());
    m_resumo->clear();
    m_linha->clear();
    m_salvar->setEnabled(false);
    m_progresso->setValue(0);
    m_situacao->setText(QStringLiteral("Analisando..."));
    // A fresh checker per file, so its counters, line state and summary start at zero. The
    // callback writes into this dialog's model, and the checker is owned by the dialog.
    m_verificador = std::make_unique<VerificadorAFD>([this](const AchadoAFD &a) { adiciona(a); }, m_cadastro);
    m_tabela->setSortingEnabled(false); // rows arrive in line order; sorting each one costs
    m_leitura->start();
    return true;
}

void TfAnalisaAFD::leBloco()
{
    // An empty read means end of file or a read error; either way the analysis ends on this tick.
    QByteArray bloco = m_arquivo.read(TamanhoBloco);
    if (!bloco.isEmpty())
        m_verificador->alimenta(bloco);
    const qint64 total = m_arquivo.size();
    // Percentage from the file position: 1 MiB read of 4 MiB gives 1048576*100/4194304 = 25. A
    // zero-length file skips this and ends at once, where termina sets 100.
    if (total > 0)
        m_progresso->setValue(int(m_arquivo.pos() * 100 / total));
    if (bloco.isEmpty() || m_arquivo.atEnd())
        termina();
}

void TfAnalisaAFD::termina()
{
    m_leitura->stop();
    m_arquivo.close();
    // The checker's end-of-file checks run before resumo is read, since they can add findings and
    // complete the summary.
    m_verificador->termina();
    m_progresso->setValue(100);
    const ResumoAFD &r = m_verificador->resumo();
    m_resumo->setPlainText(r.texto().join(QLatin1Char('\n')));
    if (r.erros == 0 && r.avisos == 0)
        m_situacao->setText(QStringLiteral("Nenhum problema encontrado: o arquivo segue o leiaute da %1.")
                                .arg(nomeLeiaute(r.leiaute)));
    else
        m_situacao->setText(
            QStringLiteral("%1 erro(s) e %2 aviso(s) encontrados.").arg(r.erros).arg(r.avisos));

    // The filter lists the kinds found, with their counts.
    const QString atual = m_filtro->currentData().toString();
    // Signals are blocked while the list is rebuilt so that clearing and refilling do not call
    // filtra at each step; it is called once below.
    m_filtro->blockSignals(true);
    m_filtro->clear();
    m_filtro->addItem(QStringLiteral("Todos os achados (%1)").arg(m_modelo->rowCount()));
    for (int t = 0; t < NumeroTiposAchado; ++t) {
        const QString nome = nomeTipoAchado(TipoAchado(t));
        // Counts rows whose kind column equals the kind's name. Only kinds with rows get an item,
        // and the name is stored as item data for filtra.
        const int n = int(m_modelo->findItems(nome, Qt::MatchExactly, ColTipo).size());
        if (n > 0)
            m_filtro->addItem(QStringLiteral("%1 (%2)").arg(nome).arg(n), nome);
    }
    // Keeps the kind chosen before if it is still listed; otherwise findData gives -1 and qMax
    // falls back to index 0, all findings.
    m_filtro->setCurrentIndex(qMax(0, m_filtro->findData(atual)));
    m_filtro->blockSignals(false);
    filtra();
    // Sorting comes back only now; while it was off, rows were appended in line order.
    m_tabela->setSortingEnabled(true);
    m_tabela->sortByColumn(ColLinha, Qt::AscendingOrder);
    m_salvar->setEnabled(true);
    // Selecting the first row shows its line at once.
    if (m_filtrado->rowCount() > 0)
        m_tabela->selectRow(0);
    Q_EMIT analiseTerminada();
}

void TfAnalisaAFD::adiciona(const AchadoAFD &a)
{
    auto *linha = new QStandardItem;
    linha->setData(a.linha > 0 ? QVariant(a.linha) : QVariant(QStringLiteral("arquivo")), Qt::DisplayRole);
    // The line text and the report line go on the first column's item, where mostraLinha and
    // relatorio read them.
    linha->setData(a.conteudo, PapelConteudo);
    linha->setData(textoAchado(a), PapelTexto);
    auto *gravidade = new QStandardItem(a.erro ? QStringLiteral("Erro") : QStringLiteral("Aviso"));
    if (a.erro)
        gravidade->setForeground(QColor(0xb0, 0x00, 0x00));
    m_modelo->appendRow(
        {linha, gravidade, new QStandardItem(nomeTipoAchado(a.tipo)), new QStandardItem(a.texto)});
}

void TfAnalisaAFD::filtra()
{
    const QString tipo = m_filtro->currentData().toString();
    // The kind name is escaped and anchored so it matches a whole cell only; an empty kind gives
    // an empty pattern, which shows every row.
    m_filtrado->setFilterRegularExpression(
        tipo.isEmpty() ? QString() : QLatin1Char('^') + QRegularExpression::escape(tipo) + QLatin1Char('$'));
}

void TfAnalisaAFD::mostraLinha()
{
    const QModelIndex i = m_tabela->currentIndex();
    if (!i.isValid()) {
        m_linha->clear();
        return;
    }
    // The view's row is mapped through the proxy to the source model, at the ColLinha column where
    // adiciona put the roles.
    const QModelIndex origem = m_filtrado->mapToSource(m_filtrado->index(i.row(), ColLinha));
    const QString conteudo = m_modelo->data(origem, PapelConteudo).toString();
    const QVariant n = m_modelo->data(origem, Qt::DisplayRole);
    // File-level findings carry no line text.
    if (conteudo.isEmpty()) {
        m_linha->setPlainText(QStringLiteral("(o achado é sobre o arquivo todo)"));
        return;
    }
    // The ruler has as many columns as the text has characters, so each position number sits above
    // its character.
    m_linha->setPlainText(QStringLiteral("Linha %1 (%2 bytes):\n").arg(n.toString()).arg(conteudo.size()) +
                          regua(int(conteudo.size())) + QLatin1Char('\n') + conteudo);
}

QString TfAnalisaAFD::relatorio() const
{
    // Empty before any analysis has been started.
    if (!m_verificador)
        return QString();
    QStringList l;
    l << QStringLiteral("Análise do AFD %1").arg(m_nome->text());
    l << QStringLiteral("Feita em %1")
             .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    l << m_verificador->resumo().texto();
    if (!m_filtro->currentData().toString().isEmpty())
        l << QStringLiteral("Mostrando: %1").arg(m_filtro->currentText());
    l << QString();
    // Only the rows the filter shows, in the table's current order.
    for (int r = 0; r < m_filtrado->rowCount(); ++r)
        l << m_filtrado->index(r, ColLinha).data(PapelTexto).toString();
    // Lines are joined with CR LF, and the text ends with one.
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool TfAnalisaAFD::salvaRelatorio(const QString &arquivo)
{
    QSaveFile f(arquivo);
    // QSaveFile writes aside and replaces the target only on commit, so a failed write leaves an
    // existing report untouched. The text is converted with paraCp1252 before writing.
    if (!f.open(QIODevice::WriteOnly) || f.write(paraCp1252(relatorio())) < 0 || !f.commit()) {
        erro(QStringLiteral("Não foi possível salvar o relatório em ") + QDir::toNativeSeparators(arquivo) +
             QStringLiteral(": ") + f.errorString());
        return false;
    }
    informa(QStringLiteral("Relatório salvo em ") + QDir::toNativeSeparators(arquivo) + QLatin1Char('.'));
    return true;
}

void TfAnalisaAFD::salvar()
{
    const QFileInfo afd(QDir::fromNativeSeparators(m_nome->text()));
    // Suggests a report beside the AFD: folder/rep.txt gives folder/rep-analise.txt, since
    // completeBaseName drops only the last suffix.
    const QString sugestao =
        afd.absolutePath() + QLatin1Char('/') + afd.completeBaseName() + QStringLiteral("-analise.txt");
    const QString arquivo = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar relatório"), sugestao,
                                                         QStringLiteral("Texto (*.txt)"));
    if (!arquivo.isEmpty())
        salvaRelatorio(arquivo);
}

void abrirAnaliseAFD(QWidget *parent, const QString &pastaInicial)
{
    CadastroAFD cadastro;
    // Registration lookups are set up only when a database is open and connected; otherwise the
    // empty CadastroAFD makes the checker leave that check out.
    if (existeDmDados() && dmDados().conectado())
        cadastro = cadastroDoBanco(dmDados().ConexaoBD());
    auto *w = new TfAnalisaAFD(parent, cadastro);
    w->definePastaInicial(pastaInicial);
    mostraModalSobre(w, parent);
}

} // namespace kelvo
