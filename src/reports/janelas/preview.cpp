/*
 * Shows a report while it is still being built and prints, saves or mails it once finished.
 * ConstrutorRelatorio delivers pages through its destino callback into m_paginas, and its
 * progresso and concluido signals refresh the status line and the buttons. FolhaPreview paints one
 * page of that list at the zoom scale, holding an index rather than a pointer to the page.
 * mostraRelatorio runs a first slice before the window opens, so errors and empty reports are
 * reported without one, and then hands both the builder and its pages to TfPreviewRelatorio.
 */
#include "reports/janelas/preview.h"

#include "data/interacao.h"
#include "reports/janelas/janelasemail.h"
#include "reports/pdf.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo::relatorios {

// The sheet of the current page at the chosen zoom.
class FolhaPreview : public QWidget
{
public:
    explicit FolhaPreview(QWidget *parent) : QWidget(parent) {}
    // The list grows while the report is built: keep an index, not a pointer.
    const QList<Pagina> *lista = nullptr;
    // -1 means no page chosen yet; paintEvent then draws a blank sheet.
    int indice = -1;
    // Scale in pixels per millimetre of the page; aplicaZoom sets it.
    double pontosPorMm = 3.0;
    void ajusta()
    {
        // Page size in millimetres times the scale, plus 2 pixels for a one-pixel border on each
        // side.
        setFixedSize(int(LarguraPagina * pontosPorMm) + 2, int(AlturaPagina * pontosPorMm) + 2);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().dark());
        // The page is drawn at (1,1) inside the dark fill, leaving that border; an index out of
        // range shows a plain white sheet.
        if (lista && indice >= 0 && indice < lista->size())
            pintaPagina(p, lista->at(indice), pontosPorMm, QPointF(1, 1));
        else
            p.fillRect(rect().adjusted(1, 1, -1, -1), Qt::white);
    }
};

TfPreviewRelatorio::TfPreviewRelatorio(std::unique_ptr<ConstrutorRelatorio> construtor,
                                       QList<Pagina> iniciais, QWidget *parent)
    : QDialog(parent), m_construtor(std::move(construtor)), m_paginas(std::move(iniciais))
{
    setObjectName(QStringLiteral("TfPreviewRelatorio"));
    setWindowTitle(titulo());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *barra = new QToolBar(this);
    barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto botao = [&](const QString &texto, QStyle::StandardPixmap icone) {
        auto *b = new QToolButton(barra);
        b->setText(texto);
        b->setToolTip(texto);
        b->setIcon(style()->standardIcon(icone));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        barra->addWidget(b);
        return b;
    };
    m_btPrimeira = botao(QStringLiteral("Primeira"), QStyle::SP_MediaSkipBackward);
    m_btAnterior = botao(QStringLiteral("Anterior"), QStyle::SP_MediaSeekBackward);
    lbPagina = new QLabel(barra);
    lbPagina->setMinimumWidth(130);
    lbPagina->setAlignment(Qt::AlignCenter);
    barra->addWidget(lbPagina);
    m_btProxima = botao(QStringLiteral("Próxima"), QStyle::SP_MediaSeekForward);
    m_btUltima = botao(QStringLiteral("Última"), QStyle::SP_MediaSkipForward);
    barra->addSeparator();
    cbZoom = new QComboBox(barra);
    cbZoom->addItems({QStringLiteral("Página inteira"), QStringLiteral("Largura da página"),
                      QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                      QStringLiteral("150%"), QStringLiteral("200%")});
    cbZoom->setToolTip(QStringLiteral("Zoom"));
    barra->addWidget(cbZoom);
    barra->addSeparator();
    btImprimir = botao(QStringLiteral("Imprimir"), QStyle::SP_DialogSaveButton);
    btImprimir->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), btImprimir->icon()));
    btSalvarPdf = botao(QStringLiteral("Salvar PDF"), QStyle::SP_DialogSaveButton);
    btEnviaEmail = botao(QStringLiteral("Enviar email"), QStyle::SP_ArrowRight);
    btEnviaEmail->setObjectName(QStringLiteral("btEnviaEmail"));
    auto *fechar = botao(QStringLiteral("Fechar"), QStyle::SP_DialogCloseButton);
    layout->addWidget(barra);

    m_rolagem = new QScrollArea(this);
    m_rolagem->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_rolagem->setBackgroundRole(QPalette::Dark);
    m_folha = new FolhaPreview(m_rolagem);
    m_rolagem->setWidget(m_folha);
    layout->addWidget(m_rolagem, 1);

    auto *rodape = new QHBoxLayout;
    rodape->setContentsMargins(8, 2, 8, 4);
    lbSituacao = new QLabel(this);
    m_progresso = new QProgressBar(this);
    m_progresso->setRange(0, 0);
    m_progresso->setMaximumWidth(200);
    rodape->addWidget(lbSituacao, 1);
    rodape->addWidget(m_progresso);
    layout->addLayout(rodape);

    // irPara clamps, so buttons and keys may ask for a page past either end.
    connect(m_btPrimeira, &QToolButton::clicked, this, [this] { irPara(0); });
    connect(m_btAnterior, &QToolButton::clicked, this, [this] { irPara(m_atual - 1); });
    connect(m_btProxima, &QToolButton::clicked, this, [this] { irPara(m_atual + 1); });
    connect(m_btUltima, &QToolButton::clicked, this, [this] { irPara(int(m_paginas.size()) - 1); });
    connect(cbZoom, &QComboBox::currentIndexChanged, this, &TfPreviewRelatorio::aplicaZoom);
    connect(btImprimir, &QToolButton::clicked, this, &TfPreviewRelatorio::imprime);
    connect(btSalvarPdf, &QToolButton::clicked, this, &TfPreviewRelatorio::salvaPdfComoUsuario);
    // The callback writes the pages this window holds; the button is only enabled once the report
    // is complete.
    connect(btEnviaEmail, &QToolButton::clicked, this, [this] {
        enviaRelatorioPorEmail(this, titulo(),
                               [this](const QString &a, QString *e) { return salvaPdf(a, e); });
    });
    connect(fechar, &QToolButton::clicked, this, &QDialog::reject);

    // Every page is appended as it is built; the first one also becomes the shown page so the
    // sheet is not blank while generation goes on.
    m_construtor->destino = [this](Pagina &&p) {
        m_paginas << std::move(p);
        if (m_paginas.size() == 1)
            irPara(0);
    };
    connect(m_construtor.get(), &ConstrutorRelatorio::progresso, this, [this](int linhas) {
        lbSituacao->setText(QStringLiteral("Gerando o relatório: %1 linha(s), %2 página(s)...")
                                .arg(linhas)
                                .arg(m_paginas.size()));
        atualiza();
    });
    // An error keeps the pages built so far visible but leaves print, save and mail disabled,
    // since pronto() is false.
    connect(m_construtor.get(), &ConstrutorRelatorio::concluido, this, [this] {
        m_progresso->hide();
        if (!m_construtor->erro().isEmpty()) {
            lbSituacao->setText(QStringLiteral("O relatório não pôde ser gerado."));
            erro(m_construtor->erro());
        } else {
            lbSituacao->setText(QStringLiteral("%1 linha(s), %2 página(s).")
                                    .arg(m_construtor->linhas())
                                    .arg(m_paginas.size()));
        }
        atualiza();
    });
    resize(1000, 700);
    // The pages from mostraRelatorio's first slice are shown before any further building.
    if (!m_paginas.isEmpty())
        irPara(0);
    atualiza();
    // A report completed in that first slice needs no asynchronous start; only its totals are
    // shown.
    if (m_construtor->terminado()) {
        m_progresso->hide();
        lbSituacao->setText(
            QStringLiteral("%1 linha(s), %2 página(s).").arg(m_construtor->linhas()).arg(m_paginas.size()));
        atualiza();
    } else {
        m_construtor->iniciaAssincrono();
    }
}

TfPreviewRelatorio::~TfPreviewRelatorio()
{
    // The builder's pages go to this window: stop it first.
    if (m_construtor) {
        m_construtor->cancela();
        // destino captures this, so it is cleared so that no page can be appended to a destroyed
        // window.
        m_construtor->destino = nullptr;
    }
}

QString TfPreviewRelatorio::titulo() const
{
    return m_construtor->definicao().titulo;
}

bool TfPreviewRelatorio::pronto() const
{
    // Finished alone is not enough: a report that stopped with an error is not offered for
    // printing or sending.
    return m_construtor->terminado() && m_construtor->erro().isEmpty();
}

void TfPreviewRelatorio::irPara(int indice)
{
    if (m_paginas.isEmpty())
        return;
    // Clamped to the pages present: with 5 pages, 7 gives 4 and -1 gives 0. Zoom is reapplied and
    // the view goes back to the top of the new page.
    m_atual = qBound(0, indice, int(m_paginas.size()) - 1);
    m_folha->lista = &m_paginas;
    m_folha->indice = m_atual;
    m_rolagem->verticalScrollBar()->setValue(0);
    aplicaZoom();
    atualiza();
}

void TfPreviewRelatorio::aplicaZoom()
{
    const QSize area = m_rolagem->viewport()->size();
    double ppm = 3.0;
    const QString z = cbZoom->currentText();
    // Index 0 fits the whole page, taking the smaller of the width and height scales after 20 and
    // 10 pixel margins; index 1 fits the width minus 24.
    if (cbZoom->currentIndex() == 0)
        ppm = qMin((area.width() - 20) / LarguraPagina, (area.height() - 10) / AlturaPagina);
    else if (cbZoom->currentIndex() == 1)
        ppm = (area.width() - 24) / LarguraPagina;
    else
        ppm = z.chopped(1).toDouble() / 100.0 * logicalDpiX() / 25.4;
    // The floor of 0.5 keeps a tiny viewport from shrinking the sheet to nothing.
    m_folha->pontosPorMm = qMax(0.5, ppm);
    m_folha->ajusta();
}

void TfPreviewRelatorio::atualiza()
{
    const int n = int(m_paginas.size());
    // The "+" marks a report still growing, as in "Página 2 de 10+".
    lbPagina->setText(n == 0 ? QString()
                             : QStringLiteral("Página %1 de %2%3")
                                   .arg(m_atual + 1)
                                   .arg(n)
                                   .arg(m_construtor->terminado() ? QString() : QStringLiteral("+")));
    m_btPrimeira->setEnabled(m_atual > 0);
    m_btAnterior->setEnabled(m_atual > 0);
    m_btProxima->setEnabled(m_atual < n - 1);
    m_btUltima->setEnabled(m_atual < n - 1);
    // Printing, saving and mailing take the whole report.
    const bool p = pronto();
    btImprimir->setEnabled(p);
    btSalvarPdf->setEnabled(p);
    btEnviaEmail->setEnabled(p);
}

bool TfPreviewRelatorio::salvaPdf(const QString &arquivo, QString *e) const
{
    return gravaPdf(m_paginas, arquivo, titulo(), e);
}

// Suggests the report's title as the file name in the Documents folder.
void TfPreviewRelatorio::salvaPdfComoUsuario()
{
    const QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString arquivo = QFileDialog::getSaveFileName(
        this, QStringLiteral("Salvar PDF"), pasta + QLatin1Char('/') + titulo() + QStringLiteral(".pdf"),
        QStringLiteral("PDF (*.pdf)"));
    if (arquivo.isEmpty())
        return;
    // The check ignores case, so a name ending in ".PDF" keeps its extension.
    if (!arquivo.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        arquivo += QStringLiteral(".pdf");
    QString e;
    if (salvaPdf(arquivo, &e)) {
        lbSituacao->setText(QStringLiteral("PDF gravado em ") + arquivo);
        informa(QStringLiteral("PDF gravado em ") + arquivo);
    } else {
        erro(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo + QStringLiteral(": ") + e);
    }
}

void TfPreviewRelatorio::imprime()
{
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setPageSize(QPageSize(QPageSize::A4));
    impressora.setPageOrientation(QPageLayout::Portrait);
    impressora.setFullPage(true);
    impressora.setDocName(titulo());
    // The dialog offers every page, and printing all pages is the default range.
    impressora.setFromTo(1, int(m_paginas.size()));
    QPrintDialog dialogo(&impressora, this);
    dialogo.setWindowTitle(QStringLiteral("Imprimir"));
    dialogo.setMinMax(1, int(m_paginas.size()));
    if (dialogo.exec() != QDialog::Accepted)
        return;
    int de = 1, ate = int(m_paginas.size());
    // A typed range is cut down to the pages present; the current page is m_atual + 1 in the
    // dialog's one-based numbering; any other choice prints every page.
    if (impressora.printRange() == QPrinter::PageRange) {
        de = qMax(1, impressora.fromPage());
        ate = qMin(ate, impressora.toPage());
    } else if (impressora.printRange() == QPrinter::CurrentPage) {
        de = ate = m_atual + 1;
    }
    QPainter p;
    if (!p.begin(&impressora)) {
        erro(QStringLiteral("Não foi possível começar a impressão."));
        return;
    }
    // Device pixels per millimetre: at 1200 dpi, 1200 / 25.4 is about 47.2.
    const double ppm = impressora.resolution() / 25.4;
    // The sheet's corner on a device whose origin is the printable area.
    const QRectF papel = impressora.paperRect(QPrinter::DevicePixel);
    const QRectF area = impressora.pageRect(QPrinter::DevicePixel);
    const QPointF origem = papel.topLeft() - area.topLeft();
    for (int i = de; i <= ate; ++i) {
        // Every page after the first needs its own sheet; the first uses the one begin() opened.
        if (i > de)
            impressora.newPage();
        pintaPagina(p, m_paginas[i - 1], ppm, origem);
    }
    p.end();
    lbSituacao->setText(
        QStringLiteral("Relatório enviado para a impressora (%1 página(s)).").arg(ate - de + 1));
}

void TfPreviewRelatorio::keyPressEvent(QKeyEvent *e)
{
    // Page Down and Page Up step one page, Ctrl+Home and Ctrl+End jump to the ends; every other
    // key, plain Home and End included, goes on to QDialog, where Escape closes the window.
    switch (e->key()) {
    case Qt::Key_PageDown:
        irPara(m_atual + 1);
        return;
    case Qt::Key_PageUp:
        irPara(m_atual - 1);
        return;
    case Qt::Key_Home:
        if (e->modifiers() & Qt::ControlModifier) {
            irPara(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (e->modifiers() & Qt::ControlModifier) {
            irPara(int(m_paginas.size()) - 1);
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}

void TfPreviewRelatorio::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // Only the two fit modes depend on the viewport's size; fixed percentages keep their scale.
    if (cbZoom->currentIndex() <= 1)
        aplicaZoom();
}

int mostraRelatorio(QWidget *parent, TipoRelatorio tipo, const Filtros &filtros)
{
    QString e;
    // A builder that cannot be prepared shows its error and opens no window.
    auto c = preparaRelatorio(tipo, filtros, &e);
    if (!c) {
        erro(e);
        return QDialog::Rejected;
    }
    // The first slice tells an empty report before any window opens.
    QList<Pagina> primeiras;
    // The lambda refers to the local list, so destino is cleared before the builder moves into the
    // window, which installs its own.
    c->destino = [&primeiras](Pagina &&p) { primeiras << std::move(p); };
    c->passo(200);
    if (c->terminado() && !c->erro().isEmpty()) {
        erro(c->erro());
        return QDialog::Rejected;
    }
    // An empty finished report only stops here when its type has a message; with none, the empty
    // preview opens as usual.
    if (c->terminado() && c->vazio() && !mensagemSemDados(tipo).isEmpty()) {
        avisa(mensagemSemDados(tipo), tituloAvisoRelatorio());
        return QDialog::Rejected;
    }
    c->destino = nullptr;
    TfPreviewRelatorio preview(std::move(c), std::move(primeiras), parent);
    return preview.exec();
}

} // namespace kelvo::relatorios
