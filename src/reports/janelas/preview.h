#pragma once
// The report preview: the pages as they are built (progress in the status
// line), zoom, page navigation, "Imprimir" (the system's print dialog),
// "Salvar PDF" and the tool button "Enviar email".  The same pages are painted
// here, on the printer and into the PDF.

#include "reports/definicoes.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QToolButton;

namespace kelvo::relatorios {

class FolhaPreview;

class TfPreviewRelatorio : public QDialog
{
    Q_OBJECT
public:
    // Takes the builder; building goes on on the event loop while the window shows.
    TfPreviewRelatorio(std::unique_ptr<ConstrutorRelatorio> construtor, QList<Pagina> iniciais = {},
                       QWidget *parent = nullptr);
    ~TfPreviewRelatorio() override;

    const QList<Pagina> &paginas() const { return m_paginas; }
    int paginaAtual() const { return m_atual; }
    void irPara(int indice);
    bool pronto() const;
    // Writes the previewed pages to a PDF.
    bool salvaPdf(const QString &arquivo, QString *erro) const;
    QString titulo() const;

    QToolButton *btImprimir;
    QToolButton *btSalvarPdf;
    QToolButton *btEnviaEmail;
    QComboBox *cbZoom;
    QLabel *lbPagina;
    QLabel *lbSituacao;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void imprime();
    void salvaPdfComoUsuario();
    void aplicaZoom();
    void atualiza();

    std::unique_ptr<ConstrutorRelatorio> m_construtor;
    QList<Pagina> m_paginas;
    int m_atual = 0;
    QScrollArea *m_rolagem;
    FolhaPreview *m_folha;
    QProgressBar *m_progresso;
    QToolButton *m_btPrimeira, *m_btAnterior, *m_btProxima, *m_btUltima;
};

// Runs a report as the menu does: the query, the warning of an empty report
// ("AVISO"), the preview; database errors in a message.  Returns the preview's
// result (QDialog::Rejected when nothing was shown).
int mostraRelatorio(QWidget *parent, TipoRelatorio tipo, const Filtros &filtros);

} // namespace kelvo::relatorios
