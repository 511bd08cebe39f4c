/*
 * Writes report pages into a PDF through a QSaveFile, so the target file is replaced only when the
 * commit succeeds. The constructor opens the file and sets up an A4 portrait writer with zero
 * margins at 600 dpi; adiciona begins the painter on the first page and calls newPage before each
 * later one; fecha ends the painter and then commits or cancels. gravaPdf runs that sequence over
 * a list of pages.
 */
#include "reports/pdf.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace kelvo::relatorios {

namespace {
constexpr int Resolucao = 600;
}

EscritorPdf::EscritorPdf(const QString &arquivo, const QString &titulo) : m_arquivo(new QSaveFile(arquivo))
{
    // On failure m_pdf stays null: aberto() is false, adiciona does nothing and fecha returns the
    // open error and cancels.
    if (!m_arquivo->open(QIODevice::WriteOnly)) {
        m_erro = m_arquivo->errorString();
        return;
    }
    m_pdf = std::make_unique<QPdfWriter>(m_arquivo.get());
    m_pdf->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    m_pdf->setResolution(Resolucao);
    m_pdf->setTitle(titulo);
    m_pdf->setCreator(QStringLiteral("Configurador Kelvo"));
}

EscritorPdf::~EscritorPdf()
{
    if (m_pintor && m_pintor->isActive())
        m_pintor->end();
}

bool EscritorPdf::aberto() const
{
    return m_pdf != nullptr;
}

void EscritorPdf::adiciona(const Pagina &pagina)
{
    if (!m_pdf)
        return;
    if (!m_pintor) {
        m_pintor = std::make_unique<QPainter>();
        if (!m_pintor->begin(m_pdf.get())) {
            m_erro = QStringLiteral("não foi possível começar o PDF");
            m_pdf.reset();
            return;
        }
    } else {
        m_pdf->newPage();
    }
    // 600 / 25.4 ≈ 23.6 device pixels per mm; origin at the sheet corner because the margins are
    // zero.
    pintaPagina(*m_pintor, pagina, Resolucao / 25.4);
    ++m_paginas;
}

bool EscritorPdf::fecha(QString *erro)
{
    // An empty report still produces a PDF with one blank page.
    if (m_pdf && m_paginas == 0)
        adiciona(Pagina()); // a PDF has at least one page
    if (m_pintor && m_pintor->isActive())
        m_pintor->end();
    if (!m_erro.isEmpty() || !m_pdf) {
        if (erro)
            *erro = m_erro;
        m_arquivo->cancelWriting();
        return false;
    }
    m_pdf.reset();
    if (!m_arquivo->commit()) {
        if (erro)
            *erro = m_arquivo->errorString();
        return false;
    }
    return true;
}

bool gravaPdf(const QList<Pagina> &paginas, const QString &arquivo, const QString &titulo, QString *erro)
{
    EscritorPdf e(arquivo, titulo);
    for (const Pagina &p : paginas)
        e.adiciona(p);
    return e.fecha(erro);
}

} // namespace kelvo::relatorios
