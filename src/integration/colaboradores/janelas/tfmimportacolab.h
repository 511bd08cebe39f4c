#pragma once
// "Importação De Colaboradores": an import file cut by the stored layout,
// listed row by row, and the checked rows inserted into the chosen company.

#include "integration/colaboradores/importacao.h"

#include <QDialog>

class QAction;
class QLabel;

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

    QLabel *lbSituacao; // the company, then the file's lines or the last import's outcome
    ListaMarcada *lvFuncs;
    QAction *actAbrir;
    QAction *actImportar;
    QAction *actFechar;

private:
    void preenche();
    void mostraSituacao(const QString &texto);
    int m_idempresa;
    QString m_empresa;
    QList<LinhaImportacao> m_linhas;
};

// The main window's "&Importar colaboradores": the company search, then the window.
void abreImportacaoColaboradores(QWidget *parent);

} // namespace kelvo
