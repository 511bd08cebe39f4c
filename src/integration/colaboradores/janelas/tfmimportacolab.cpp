/*
 * A dialog that loads an import file into a checkable list and inserts the checked lines as
 * employees of one company. The constructor builds the toolbar, the status label and the
 * five-column list, and reads the company's razaosocial for the status line. abrirArquivo parses
 * the file through abreArquivoImportacao into m_linhas and refills the list. Each list row index
 * equals that line's position in m_linhas, and importar relies on this to read the check state by
 * index and to write each line's observations and situation icon back into the same row.
 * abreImportacaoColaboradores picks the company through a search before opening the window.
 */
#include "integration/colaboradores/janelas/tfmimportacolab.h"

#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/pesquisa.h"
#include "integration/colaboradores/janelas/listamarcada.h"
#include "registers/cabecalho.h"
#include "registers/tfpesquisa.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSqlQuery>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo {

TFmImportaColab::TFmImportaColab(int idempresa, QWidget *parent) : QDialog(parent), m_idempresa(idempresa)
{
    setObjectName(QStringLiteral("FmImportaColab"));
    setWindowTitle(tituloAplicacao());
    resize(900, 560);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new CabecalhoCadastro(QStringLiteral("Importação De Colaboradores"), this));
    auto *barra = new QToolBar(this);
    barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actAbrir = barra->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton),
                                QStringLiteral("&Abrir arquivo"));
    actImportar = barra->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("&Importar"));
    barra->addSeparator();
    actFechar =
        barra->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("&Fechar"));
    actFechar->setToolTip(QStringLiteral("Fechar tela"));
    l->addWidget(barra);
    // Which company the employees go into, and the outcome of the last import.
    lbSituacao = new QLabel(this);
    lbSituacao->setObjectName(QStringLiteral("lbSituacao"));
    lbSituacao->setContentsMargins(8, 4, 8, 4);
    lbSituacao->setWordWrap(true);
    l->addWidget(lbSituacao);
    lvFuncs =
        new ListaMarcada({QStringLiteral("Colaborador"), QStringLiteral("Matrícula"), QStringLiteral("Pis"),
                          QStringLiteral("Ibutton"), QStringLiteral("Observações")},
                         this);
    lvFuncs->header()->resizeSection(0, 300);
    lvFuncs->header()->resizeSection(1, 130);
    lvFuncs->header()->resizeSection(2, 120);
    lvFuncs->header()->resizeSection(3, 80);
    l->addWidget(lvFuncs);
    connect(actAbrir, &QAction::triggered, this, [this] { abrirArquivo(); });
    connect(actImportar, &QAction::triggered, this, &TFmImportaColab::importar);
    connect(actFechar, &QAction::triggered, this, &QDialog::reject);

    // When the query fails or finds no company, m_empresa stays empty and the status line shows
    // "Empresa:" with nothing after it.
    QSqlQuery q(dmDados().ConexaoBD());
    q.prepare(QStringLiteral("select razaosocial from tbempresa where idempresa = :pidempresa"));
    q.bindValue(QStringLiteral(":pidempresa"), idempresa);
    if (q.exec() && q.next())
        m_empresa = q.value(0).toString().trimmed();
    mostraSituacao(QStringLiteral("Abra o arquivo a importar."));
}

void TFmImportaColab::mostraSituacao(const QString &texto)
{
    // Both parts are HTML-escaped because the label is read as rich text for the <b> tag, so a
    // name holding "<" or "&" is shown as typed.
    lbSituacao->setText(QStringLiteral("<b>Empresa:</b> ") + m_empresa.toHtmlEscaped() +
                        QStringLiteral(" &nbsp;&nbsp; ") + texto.toHtmlEscaped());
}

void TFmImportaColab::abrirArquivo(const QString &arquivo)
{
    QString nome = arquivo;
    if (nome.isEmpty()) {
        nome = QFileDialog::getOpenFileName(this, QString(), QString(),
                                            QStringLiteral("Arquivo de Texto (*.txt)"));
        if (nome.isEmpty())
            return;
    }
    QList<LinhaImportacao> linhas;
    // m_linhas and the list are replaced only when the file was read; on failure the previous
    // lines stay listed.
    if (!abreArquivoImportacao(dmDados(), nome, &linhas))
        return;
    m_linhas = linhas;
    preenche();
    mostraSituacao(QString::number(m_linhas.size()) + QStringLiteral(" linha(s) em ") +
                   QFileInfo(nome).fileName() +
                   QStringLiteral(": marque as que serão importadas (clique direito: Selecionar todos)."));
}

void TFmImportaColab::preenche()
{
    lvFuncs->clear();
    for (int i = 0; i < m_linhas.size(); ++i) {
        const LinhaImportacao &l = m_linhas.at(i);
        // The row's value is i, the index into m_linhas that importar and the callback use to find
        // the row again.
        lvFuncs->adiciona({l.nome, l.matricula, l.pis, l.ibutton, l.observacoes}, i);
    }
}

void TFmImportaColab::importar()
{
    QList<bool> marcadas;
    // One entry per line of m_linhas, in the same order, taken by row index.
    for (int i = 0; i < m_linhas.size(); ++i)
        marcadas << lvFuncs->marcada(i);
    const int importados =
        importaColaboradores(dmDados(), m_linhas, marcadas, m_idempresa, objectName(), [this](int i) {
            const LinhaImportacao &l = m_linhas.at(i);
            if (QTreeWidgetItem *item = lvFuncs->topLevelItem(i))
                item->setText(4, l.observacoes);
            lvFuncs->defineImagem(i, int(l.situacao));
        });
    // A negative count leaves the status line as it was.
    if (importados < 0)
        return;
    // Example: 10 rows checked and 7 imported gives "7 colaborador(es) importado(s), 3 linha(s)
    // recusada(s) (veja Observações)."; with none refused the text ends in a period.
    const int recusadas = int(marcadas.count(true)) - importados;
    mostraSituacao(QString::number(importados) + QStringLiteral(" colaborador(es) importado(s)") +
                   (recusadas > 0 ? QStringLiteral(", ") + QString::number(recusadas) +
                                        QStringLiteral(" linha(s) recusada(s) (veja Observações).")
                                  : QStringLiteral(".")));
}

void abreImportacaoColaboradores(QWidget *parent)
{
    ErroBanco e;
    const QVariantList v = AbrirPesquisa(pesquisaEmpresas(), parent, &e);
    if (!e.ok()) {
        erro(e.texto());
        return;
    }
    // Closing the search without choosing opens no window.
    if (!valorEscolhido(v.value(4)))
        return;
    // The company key is the fifth value of the chosen row; the window runs modally and is
    // destroyed on return.
    TFmImportaColab w(v.value(4).toInt(), parent);
    w.exec();
}

} // namespace kelvo
