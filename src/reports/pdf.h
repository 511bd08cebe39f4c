#pragma once
// PDF output of report pages (Qt Gui only).  Pages are written as they are
// handed in; the file appears whole when it is closed, or not at all.

#include "reports/pagina.h"

#include <memory>

class QPdfWriter;
class QPainter;
class QSaveFile;

namespace kelvo::relatorios {

class EscritorPdf
{
public:
    EscritorPdf(const QString &arquivo, const QString &titulo);
    ~EscritorPdf();
    bool aberto() const;
    void adiciona(const Pagina &pagina);
    // Commits the file; false with *erro when it could not be written.
    bool fecha(QString *erro);

private:
    std::unique_ptr<QSaveFile> m_arquivo;
    std::unique_ptr<QPdfWriter> m_pdf;
    std::unique_ptr<QPainter> m_pintor;
    int m_paginas = 0;
    QString m_erro;
};

bool gravaPdf(const QList<Pagina> &paginas, const QString &arquivo, const QString &titulo, QString *erro);

} // namespace kelvo::relatorios
