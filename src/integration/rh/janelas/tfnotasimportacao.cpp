/*
 * Shows the notes of an AFD analysis and import in a list view and drives the import. ModeloNotas
 * exposes the engine's note list read-only, adding rows only when acrescenta is called from the
 * engine's notasAdicionadas signal, and reports one cached size for every row. TfNotasImportacao
 * owns the engine and wires its notasAdicionadas, progresso and importacaoConcluida signals to the
 * model, the progress bar and aoConcluir. Fechar stays disabled while the import runs.
 * mostraNotasImportacao shows the window application-modal and deletes it on close.
 */
#include "integration/rh/janelas/tfnotasimportacao.h"

#include "data/interacao.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

// Rows start as the notes already present; later notes become rows only through acrescenta. The
// model keeps a reference, so the engine must outlive it: the window owns both and detaches the
// model in its destructor.
ModeloNotas::ModeloNotas(const ImportacaoAFD &importacao, QObject *parent)
    : QAbstractListModel(parent), m_importacao(importacao), m_linhas(importacao.notas().size())
{
    // Measures the initial rows so the shared size already fits them.
    mede(0, m_linhas);
}

namespace {
// A note's font is the default font with the note's point size and weight.
QFont fonteDaNota(const NotaImportacao &n)
{
    QFont f;
    f.setPointSize(n.tamanho);
    f.setBold(n.negrito);
    return f;
}
} // namespace

// Widens and heightens the shared size over rows [de, ate) and never shrinks it. Each row gets a
// 12-pixel width margin and a 2-pixel height margin. For example, a 300-pixel note in a
// 15-pixel-high font raises the size to at least 312 × 17.
void ModeloNotas::mede(int de, int ate)
{
    for (int i = de; i < ate; ++i) {
        const NotaImportacao &n = m_importacao.notas().at(i);
        const QFontMetrics fm(fonteDaNota(n));
        m_largura = qMax(m_largura, fm.horizontalAdvance(n.texto) + 12);
        m_altura = qMax(m_altura, fm.height() + 2);
    }
}

int ModeloNotas::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : m_linhas;
}

QVariant ModeloNotas::data(const QModelIndex &index, int role) const
{
    // Notes past m_linhas exist in the engine but have not been announced to the view, so they
    // return nothing.
    if (!index.isValid() || index.row() >= m_linhas)
        return QVariant();
    const NotaImportacao &n = m_importacao.notas().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return n.texto;
    case Qt::ForegroundRole:
        return QColor::fromRgb(rgbNota(n.cor));
    case Qt::FontRole:
        return fonteDaNota(n);
    case Qt::SizeHintRole:
        // Every row reports the same size, as the view's setUniformItemSizes expects.
        return QSize(m_largura, m_altura);
    default:
        return QVariant();
    }
}

void ModeloNotas::acrescenta(int ultima)
{
    // ultima is the index of the last new note, so the row count becomes ultima + 1, capped at the
    // notes that exist. Example: 10 rows, ultima 14 and 20 notes give total 15, and rows 10..14
    // are inserted. When ultima is below m_linhas, nothing changes.
    const int total = qMin(ultima + 1, int(m_importacao.notas().size()));
    if (total <= m_linhas)
        return;
    beginInsertRows(QModelIndex(), m_linhas, total - 1);
    // Measured before endInsertRows, so the view sees the new size when it lays out the added
    // rows.
    mede(m_linhas, total);
    m_linhas = total;
    endInsertRows();
}

TfNotasImportacao::TfNotasImportacao(std::unique_ptr<ImportacaoAFD> importacao, QWidget *parent)
    : QDialog(parent), m_importacao(std::move(importacao))
{
    setObjectName(QStringLiteral("fNotasImportacao"));
    setWindowTitle(QStringLiteral("Importação de AFD"));
    resize(760, 540);
    auto *principal = new QVBoxLayout(this);

    auto *cabecalho = new QLabel(QStringLiteral("Notas de importação"), this);
    QFont f = cabecalho->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    cabecalho->setFont(f);
    principal->addWidget(cabecalho);

    // The model reads *m_importacao, which this window owns for its whole life.
    m_modelo = new ModeloNotas(*m_importacao, this);
    m_notas = new QListView(this);
    m_notas->setObjectName(QStringLiteral("mmNotas"));
    m_notas->setModel(m_modelo);
    m_notas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_notas->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_notas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_notas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_notas->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // One size for every row: adding notes never lays out the whole list again.
    m_notas->setUniformItemSizes(true);
    QPalette p = m_notas->palette();
    p.setColor(QPalette::Base, Qt::white);
    m_notas->setPalette(p);
    principal->addWidget(m_notas, 1);

    m_progresso = new QProgressBar(this);
    m_progresso->setObjectName(QStringLiteral("pbImportacao"));
    // The range is at least 1: a range of 0..0 would make the bar a busy indicator for an engine
    // with no lines.
    m_progresso->setRange(0, qMax(1, m_importacao->linhas()));
    m_progresso->setValue(0);
    principal->addWidget(m_progresso);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    m_importar = new QPushButton(QStringLiteral("Importar"), this);
    m_importar->setObjectName(QStringLiteral("btImportar"));
    // Importar is enabled only for a file the analysis judged importable; the default button
    // follows the same choice.
    m_importar->setEnabled(m_importacao->importavel());
    m_fechar = new QPushButton(QStringLiteral("Fechar"), this);
    m_fechar->setObjectName(QStringLiteral("btFechar"));
    botoes->addWidget(m_importar);
    botoes->addWidget(m_fechar);
    principal->addLayout(botoes);
    if (m_importacao->importavel())
        m_importar->setDefault(true);
    else
        m_fechar->setDefault(true);

    connect(m_importar, &QPushButton::clicked, this, &TfNotasImportacao::importar);
    connect(m_fechar, &QPushButton::clicked, this, &TfNotasImportacao::reject);
    // The window is the context object, so these connections end when it is destroyed.
    connect(m_importacao.get(), &ImportacaoAFD::notasAdicionadas, this, [this](int, int ultima) {
        m_modelo->acrescenta(ultima);
        m_notas->scrollToBottom();
    });
    connect(m_importacao.get(), &ImportacaoAFD::progresso, m_progresso, &QProgressBar::setValue);
    connect(m_importacao.get(), &ImportacaoAFD::importacaoConcluida, this, &TfNotasImportacao::aoConcluir);
}

TfNotasImportacao::~TfNotasImportacao()
{
    // The model reads the engine's notes: it goes first.
    m_notas->setModel(nullptr);
}

void TfNotasImportacao::importar()
{
    // A second click, or a click after the import has finished, does nothing.
    if (m_importacao->emAndamento() || m_importacao->concluida())
        return;
    m_importar->setEnabled(false);
    m_fechar->setEnabled(false);
    // A false return means the import did not start, so only Fechar comes back. On true,
    // aoConcluir re-enables Fechar when the engine reports the end.
    if (!m_importacao->ImportaPontos())
        m_fechar->setEnabled(true);
}

void TfNotasImportacao::aoConcluir()
{
    // Fills the bar even if the last progresso value fell short of the maximum.
    m_progresso->setValue(m_progresso->maximum());
    m_notas->scrollToBottom(); // the summary
    m_fechar->setEnabled(true);
    m_fechar->setDefault(true);
    m_fechar->setFocus();
    if (m_importacao->sucesso())
        informa(m_importacao->mensagemFinal());
    else
        avisa(m_importacao->mensagemFinal());
}

// Esc, Fechar and the window's close button all come here.
void TfNotasImportacao::reject()
{
    // The import ends by itself; the window waits for it.
    if (m_importacao->emAndamento())
        return;
    QDialog::reject();
}

// Returns at once. The pointer stays valid only until the window closes, because WA_DeleteOnClose
// deletes it then.
TfNotasImportacao *mostraNotasImportacao(std::unique_ptr<ImportacaoAFD> importacao, QWidget *parent)
{
    auto *janela =
        new TfNotasImportacao(std::move(importacao), parent ? parent : QApplication::activeWindow());
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->setWindowModality(Qt::ApplicationModal);
    janela->show();
    return janela;
}

} // namespace kelvo
