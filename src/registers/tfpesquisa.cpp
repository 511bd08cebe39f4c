/*
 * Runs the search dialog. AbrirPesquisa builds a TfPesquisa and calls prepara, which restores the
 * stored limit and order from the config file and runs the first query. It then lets aoMostrar
 * adjust the window, runs it modally and reads up to six column values of the current row. Each
 * query is rebuilt by montaSqlPesquisa from the filter text, limit and order index and executed
 * into ModeloConsulta. Typing restarts a single-shot timer, so a burst of keystrokes produces one
 * query. A database error rejects the dialog and is returned through ErroBanco, and the caller
 * then gets six empty values.
 */
#include "registers/tfpesquisa.h"

#include "data/dmdados.h"
#include "data/modeloconsulta.h"
#include "data/sistema.h"
#include "registers/cabecalho.h"
#include "registers/vinculo.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo {

namespace {
const QString kSecaoLimite = QStringLiteral("PESQLIMIT");
const QString kSecaoOrdem = QStringLiteral("Pesquisa");
// Pause after the last change of the filter or limit before the query runs.
constexpr int kAtrasoDigitacaoMs = 200;
} // namespace

// When set, it is called with the prepared window just before exec; it is not called when prepara
// fails.
std::function<void(TfPesquisa &)> TfPesquisa::aoMostrar;

// False for null, invalid or empty-text values, so the padded empty results of AbrirPesquisa count
// as nothing chosen.
bool valorEscolhido(const QVariant &v)
{
    return !v.isNull() && v.isValid() && !v.toString().isEmpty();
}

// Signals only after the popup has closed, so the dialog can send focus back to the filter.
void ListaOrdem::hidePopup()
{
    QComboBox::hidePopup();
    Q_EMIT listaFechada();
}

TfPesquisa::TfPesquisa(const ConsultaPesquisa &consulta, QWidget *parent)
    : QDialog(parent), m_consulta(consulta)
{
    setObjectName(QStringLiteral("fPesquisa"));
    setWindowTitle(tituloAplicacao());
    m_titulos = consulta.titulosUsados();
    m_colunas = consulta.colunasUsadas();
    // The lower-cased table name is the key under both config sections, so "TbEmpresa" and
    // "tbempresa" share their settings.
    m_tabela = consulta.tabela.toLower();
    m_limite = consulta.limite.trimmed();

    auto *cab = new CabecalhoCadastro(consulta.titulo, this);
    m_rotuloTitulo = cab->titulo();

    m_incremental = new QCheckBox(QStringLiteral("&Pesquisa incremental"), this);
    m_incremental->setObjectName(QStringLiteral("ckIncremental"));
    m_incremental->setChecked(true);
    m_incremental->setToolTip(QStringLiteral(
        "Marque esta opção para buscar os registros que contenham o texto indicado no campo pesquisa"));
    m_filtro = new QLineEdit(this);
    m_filtro->setObjectName(QStringLiteral("EdtIncremental"));
    m_filtro->setToolTip(QStringLiteral("Digite aqui o texto a pesquisar"));
    m_filtro->setValidator(new ValidadorCampo(true, FiltroTecla::Livre, m_filtro));
    m_filtro->setMaxLength(200);
    auto *rotLimite = new QLabel(QStringLiteral("Limite"), this);
    m_edLimite = new QLineEdit(this);
    m_edLimite->setObjectName(QStringLiteral("edLimite"));
    m_edLimite->setMaxLength(4);
    m_edLimite->setFixedWidth(60);
    m_edLimite->setValidator(new ValidadorCampo(false, FiltroTecla::Digitos, m_edLimite));
    m_edLimite->setToolTip(QStringLiteral("Este campo limita a quantidade de registros exibidos abaixo"));
    rotLimite->setBuddy(m_edLimite);

    auto *linhaFiltro = new QHBoxLayout;
    linhaFiltro->addWidget(m_incremental);
    linhaFiltro->addWidget(m_filtro, 1);
    linhaFiltro->addWidget(rotLimite);
    linhaFiltro->addWidget(m_edLimite);

    m_modelo = new ModeloConsulta(this);
    m_modelo->defineTitulos(m_titulos);
    m_grade = new QTableView(this);
    m_grade->setObjectName(QStringLiteral("DBGrid1"));
    m_grade->setModel(m_modelo);
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grade->verticalHeader()->setVisible(false);
    m_grade->verticalHeader()->setDefaultSectionSize(22);
    m_grade->horizontalHeader()->setHighlightSections(false);
    QFont fh = m_grade->horizontalHeader()->font();
    fh.setBold(true);
    m_grade->horizontalHeader()->setFont(fh);
    m_grade->horizontalHeader()->setStretchLastSection(true);
    m_grade->setToolTip(QStringLiteral("Duplo clique para confirmar a seleção do registro"));
    m_grade->setFocusPolicy(Qt::StrongFocus);

    auto *rotOrdem = new QLabel(QStringLiteral("&Campo chave:"), this);
    m_ordem = new ListaOrdem(this);
    m_ordem->setObjectName(QStringLiteral("ComboBox1"));
    m_ordem->setToolTip(QStringLiteral("Indique neste campo a ordem da pesquisa"));
    m_ordem->setMinimumWidth(220);
    rotOrdem->setBuddy(m_ordem);
    m_fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_fechar->setObjectName(QStringLiteral("btFechar"));
    m_fechar->setToolTip(QStringLiteral("Cancelar pesquisa"));
    // Keeps Fechar from becoming the dialog's default button when it gets focus.
    m_fechar->setAutoDefault(false);
    auto *linhaBaixo = new QHBoxLayout;
    linhaBaixo->addWidget(rotOrdem);
    linhaBaixo->addWidget(m_ordem);
    linhaBaixo->addStretch();
    linhaBaixo->addWidget(m_fechar);

    auto *corpo = new QVBoxLayout;
    corpo->setContentsMargins(10, 8, 10, 10);
    corpo->addLayout(linhaFiltro);
    corpo->addWidget(m_grade, 1);
    corpo->addLayout(linhaBaixo);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(cab);
    raiz->addLayout(corpo, 1);
    resize(772, 526);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(kAtrasoDigitacaoMs);
    connect(m_timer, &QTimer::timeout, this, [this] { pesquisa(); });

    // Each keystroke restarts the timer: typing "abc" quickly yields one query 200 ms after the
    // "c".
    connect(m_filtro, &QLineEdit::textChanged, this, [this] { m_timer->start(); });
    connect(m_edLimite, &QLineEdit::textChanged, this, &TfPesquisa::limiteMudou);
    // activated fires only for user choices, so only those are stored per table; setCurrentIndex
    // in prepara and tituloClicado does not store.
    connect(m_ordem, &QComboBox::activated, this, [this](int i) {
        ArquivoConfig().escreveInteiro(kSecaoOrdem, m_tabela, i);
        pesquisa();
    });
    connect(m_ordem, &ListaOrdem::listaFechada, this, [this] { m_filtro->setFocus(); });
    connect(m_incremental, &QCheckBox::clicked, this, [this] {
        m_filtro->setFocus();
        pesquisa();
    });
    connect(m_grade->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfPesquisa::tituloClicado);
    // Accepts the selected row, or rejects when the grid is empty.
    connect(m_grade, &QTableView::doubleClicked, this, [this] {
        if (m_modelo->rowCount() > 0)
            accept();
        else
            reject();
    });
    connect(m_fechar, &QPushButton::clicked, this, &QDialog::reject);
    // Arrow keys, Enter and Esc typed in the filter and the order list are handled in eventFilter.
    m_filtro->installEventFilter(this);
    m_ordem->installEventFilter(this);
}

void TfPesquisa::limiteMudou(const QString &texto)
{
    // During prepara the box is being filled from the stored value, which prepara writes itself.
    if (!m_preparando)
        ArquivoConfig().escreveTexto(kSecaoLimite, m_tabela, texto);
    m_timer->start();
}

// Defaults the limit to "100" when none is stored and writes it back so a value exists. An order
// index out of range, such as 5 with three titles, falls back to 0. Filling the limit box starts
// the timer through limiteMudou, so it is stopped before and after the explicit query; otherwise a
// second query would follow the first.
bool TfPesquisa::prepara()
{
    m_preparando = true;
    const QString limite = ArquivoConfig().leTexto(kSecaoLimite, m_tabela, QStringLiteral("100"));
    m_edLimite->setText(limite);
    ArquivoConfig().escreveTexto(kSecaoLimite, m_tabela, limite);
    m_ordem->clear();
    m_ordem->addItems(m_titulos);
    int indice = ArquivoConfig().leInteiro(kSecaoOrdem, m_tabela, 0);
    if (indice < 0 || indice >= m_titulos.size())
        indice = 0;
    m_ordem->setCurrentIndex(indice);
    m_preparando = false;
    m_timer->stop();
    const bool ok = pesquisa();
    m_timer->stop();
    return ok;
}

bool TfPesquisa::pesquisa()
{
    m_timer->stop();
    // limiteEmVigor derives the limit to use from the box text and the previous limit.
    m_limite = limiteEmVigor(m_edLimite->text(), m_limite);
    const SqlPesquisa sql = montaSqlPesquisa(m_consulta, dmDados().dialeto(), m_filtro->text(), m_limite,
                                             m_ordem->currentIndex());
    m_parametros = sql.parametros;
    ErroBanco e;
    // On failure the error is kept for erro(). A visible dialog rejects so exec returns; during
    // prepara the window is not shown yet and only false is returned.
    if (!m_modelo->executa(sql.texto, sql.parametros, &e)) {
        m_erro = e;
        if (isVisible())
            reject();
        return false;
    }
    for (int c = 0; c < m_modelo->columnCount(); ++c) {
        // Result columns beyond the titles are hidden. Widths are clamped to 90–320: a column
        // measuring 400 gets 320, one measuring 50 gets 90.
        m_grade->setColumnHidden(c, c >= m_titulos.size());
        if (c < m_titulos.size()) {
            // Wide enough for title and values, within reason.
            m_grade->resizeColumnToContents(c);
            m_grade->setColumnWidth(c, qBound(90, m_grade->columnWidth(c) + 12, 320));
        }
    }
    // Selecting the first row lets Enter return it without touching the grid.
    if (m_modelo->rowCount() > 0)
        m_grade->selectRow(0);
    return true;
}

QString TfPesquisa::sqlAtual() const
{
    return m_modelo->ultimoSql();
}

// Always six entries. They stay null when there is no current row; otherwise the first columns are
// filled, up to the number of used columns and at most six, and the rest stay null.
QVariantList TfPesquisa::valores() const
{
    QVariantList r;
    for (int i = 0; i < 6; ++i)
        r << QVariant();
    const int linha = m_grade->currentIndex().isValid() ? m_grade->currentIndex().row() : -1;
    if (linha < 0 || linha >= m_modelo->rowCount())
        return r;
    for (int i = 0; i < m_colunas.size() && i < 6; ++i)
        r[i] = m_modelo->valor(linha, i);
    return r;
}

// Clamps to the grid: with 10 rows on row 9, +1 stays on 9; with no current row it counts from row
// 0.
void TfPesquisa::moveLinha(int passo)
{
    const int n = m_modelo->rowCount();
    if (n == 0)
        return;
    int linha = m_grade->currentIndex().isValid() ? m_grade->currentIndex().row() : 0;
    linha = qBound(0, linha + passo, n - 1);
    m_grade->selectRow(linha);
}

void TfPesquisa::tituloClicado(int coluna)
{
    // Sorting by a title click is for this opening only: not stored.
    if (coluna < 0 || coluna >= m_titulos.size() || coluna == m_ordem->currentIndex())
        return;
    m_ordem->setCurrentIndex(coluna);
    pesquisa();
}

void TfPesquisa::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres on the parent's top window, else on the screen's available area.
    if (QWidget *p = parentWidget())
        move(p->window()->geometry().center() - rect().center());
    else if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    // Setting the initial text fires textChanged, which starts the timer, so the filter is applied
    // after the delay. This and the limit reload run on every show.
    m_filtro->setText(m_consulta.textoInicial);
    m_filtro->setFocus();
    m_edLimite->setText(ArquivoConfig().leTexto(kSecaoLimite, m_tabela, QStringLiteral("0")));
}

bool TfPesquisa::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, event);
    auto *k = static_cast<QKeyEvent *>(event);
    // In the filter, Enter first runs a still-pending query so the last typing counts, and accepts
    // only if no error was recorded. Left and Right move the grid row like Up and Down, so they do
    // not move the caret. In the order list Enter moves focus to the grid. Every other key passes
    // on.
    if (obj == m_filtro) {
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_timer->isActive())
                pesquisa(); // what was typed last counts
            if (m_erro.ok())
                accept();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
            moveLinha(-1);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            moveLinha(1);
            return true;
        default:
            break;
        }
    } else if (obj == m_ordem && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        m_grade->setFocus();
        return true;
    }
    return QDialog::eventFilter(obj, event);
}

// The result is six nulls on cancel, on a failed prepara and on any database error; the error goes
// to *erro when a pointer is given.
QVariantList AbrirPesquisa(const ConsultaPesquisa &consulta, QWidget *parent, ErroBanco *erro)
{
    QVariantList vazio;
    for (int i = 0; i < 6; ++i)
        vazio << QVariant();
    ErroBanco e;
    QVariantList r = vazio;
    {
        // The window is destroyed on every path before the caller sees the outcome.
        TfPesquisa janela(consulta, parent);
        if (!janela.prepara()) {
            e = janela.erro();
        } else {
            if (TfPesquisa::aoMostrar)
                TfPesquisa::aoMostrar(janela);
            const int res = janela.exec();
            e = janela.erro();
            if (res == QDialog::Accepted && e.ok())
                r = janela.valores();
        }
    }
    if (erro)
        *erro = e;
    return e.ok() ? r : vazio;
}

// Packs six titles and columns and the rest into a ConsultaPesquisa and runs the main overload.
QVariantList AbrirPesquisa(const QString &titulo1, const QString &titulo2, const QString &titulo3,
                           const QString &titulo4, const QString &titulo5, const QString &titulo6,
                           const QString &coluna1, const QString &coluna2, const QString &coluna3,
                           const QString &coluna4, const QString &coluna5, const QString &coluna6,
                           const QString &tabela, const QString &titulo, const QString &tabelaJuncao,
                           const QString &colunaJuncao, const QString &condicao, const QString &limite,
                           const QString &textoInicial, QWidget *parent, ErroBanco *erro)
{
    ConsultaPesquisa c;
    c.titulos = {titulo1, titulo2, titulo3, titulo4, titulo5, titulo6};
    c.colunas = {coluna1, coluna2, coluna3, coluna4, coluna5, coluna6};
    c.tabela = tabela;
    c.titulo = titulo;
    c.tabelaJuncao = tabelaJuncao;
    c.colunaJuncao = colunaJuncao;
    c.condicao = condicao;
    c.limite = limite;
    c.textoInicial = textoInicial;
    return AbrirPesquisa(c, parent, erro);
}

} // namespace kelvo
