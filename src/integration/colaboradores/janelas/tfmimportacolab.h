#pragma once
// "Importação De Colaboradores": an import file cut by the stored layout,
// listed row by row, and the checked rows inserted into the chosen company.

#include "integration/colaboradores/importacao.h"

#include <QDialog>

class QAction;

namespace kelvo {

class ListaMarcada;

class TFmImportaColab : public QDialog
{
    Q_OBJECT
public:
    TFmImportaColab(int idempresa, QWidget *parent = nullptr);

    // "&Abrir arquivo"; with `arquivo` empty the file dialog asks for it.
    void abrirArquivo(const QString &arquivo = QString());
    // "&Importar".
    void importar();

    ListaMarcada *lvFuncs;
    QAction *actAbrir;
    QAction *actImportar;
    QAction *actFechar;

private:
    void preenche();
    int m_idempresa;
    QList<LinhaImportacao> m_linhas;
};

// The main window's "&Importar colaboradores": the company search, then the window.
void abreImportacaoColaboradores(QWidget *parent);

} // namespace kelvo
