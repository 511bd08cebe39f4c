/*
 * Lists the kept AFD copies of a date range, writes one of them back to disk, and provides the
 * window that shows them. ReemissaoAFD::lista runs one query over tbbackupafd left-joined to
 * tbcoletor and fills CopiaAFD values from a slice of the stored file and its size, without
 * fetching the whole file column. ReemissaoAFD::grava reads that column for a single IdBackupAFD
 * and saves it through QSaveFile. TFmReemissaoAFD keeps the last list in m_copias, whose indices
 * match the grid rows one for one, so reemitir maps the current row straight to a copy. The
 * constructor calls filtrar once with today as both dates, so the list is filled before the window
 * is shown.
 */
#include "operations/reemissaoafd.h"

#include "data/cp1252.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "janelas/comum/campodata.h"
#include "janelas/comum/modal.h"
#include "operations/coletaafd.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo {

bool ReemissaoAFD::lista(const QDate &inicio, const QDate &fim, QList<CopiaAFD> *copias, QString *erro)
{
    // Cleared first, so a failed query leaves the caller with an empty list rather than the
    // previous one.
    copias->clear();
    // The file bytes are read only for the copy written back; the end date
    // counts whole (up to, not including, the next day's midnight).
    QSqlQuery q(dmDados().ConexaoBD());
    // Rows are read once, front to back, so the query does not need to keep earlier rows
    // available.
    q.setForwardOnly(true);
    // A left join: a copy whose REP was deleted since is still listed.  The
    // header's record dates and the size come without the file itself.
    const QString tamanho =
        configBanco().dialeto == Dialeto::SQLServer ? QStringLiteral("datalength") : QStringLiteral("length");
    // The period column holds 16 characters starting at position 205 of the stored file (SQL
    // positions count from 1); they are later split into two ddMMyyyy dates. Ordering by datahora
    // and then by id keeps copies kept at the same instant in a stable order.
    q.prepare(QStringLiteral("select \n"
                             "   tbcoletor.codigocoletor, \n"
                             "   tbcoletor.descricao,\n"
                             "   tbbackupafd.IdBackupAFD, tbbackupafd.datahora, tbbackupafd.idrep, \n"
                             "   substring(tbbackupafd.Arquivo, 205, 16) as periodo, \n"
                             "   %1(tbbackupafd.Arquivo) as tamanho \n"
                             "from tbbackupafd\n"
                             "left join tbcoletor on tbcoletor.codigocoletor = tbbackupafd.idrep\n"
                             "\n"
                             "WHERE tbbackupafd.datahora >= :dini and tbbackupafd.datahora < :dfim\n"
                             "order by tbbackupafd.datahora, tbbackupafd.IdBackupAFD")
                  .arg(tamanho));
    q.bindValue(QStringLiteral(":dini"), QDateTime(inicio, QTime(0, 0)));
    q.bindValue(QStringLiteral(":dfim"), QDateTime(fim.addDays(1), QTime(0, 0)));
    // On failure *erro is filled only when a pointer was given, and copias stays empty.
    if (!q.exec()) {
        if (erro)
            *erro = q.lastError().text();
        return false;
    }
    while (q.next()) {
        CopiaAFD c;
        c.IdBackupAFD = q.value(QStringLiteral("IdBackupAFD")).toInt();
        c.datahora = q.value(QStringLiteral("datahora")).toDateTime();
        c.idrep = q.value(QStringLiteral("idrep")).toString();
        // codigocoletor comes back null only when the left join found no tbcoletor row; idrep
        // still comes from the backup row, so the REP number is shown even then.
        c.repExcluido = q.value(QStringLiteral("codigocoletor")).isNull();
        c.descricao = c.repExcluido ? QStringLiteral("REP excluído")
                                    : q.value(QStringLiteral("descricao")).toString().trimmed();
        const QVariant p = q.value(QStringLiteral("periodo"));
        // Depending on the column type, the driver may return the slice as bytes or as text. Bytes
        // are read as Latin-1, so each byte becomes one character and the 0–8 and 8–16 splits
        // below stay aligned.
        const QString periodo =
            p.typeId() == QMetaType::QByteArray ? QString::fromLatin1(p.toByteArray()) : p.toString();
        // A short or unparsable slice yields invalid QDates; filtrar then leaves the "Registros
        // de" cell empty.
        c.primeiroRegistro = QDate::fromString(periodo.mid(0, 8), QStringLiteral("ddMMyyyy"));
        c.ultimoRegistro = QDate::fromString(periodo.mid(8, 8), QStringLiteral("ddMMyyyy"));
        // A null size converts to 0.
        c.tamanho = q.value(QStringLiteral("tamanho")).toLongLong();
        copias->append(c);
    }
    return true;
}

bool ReemissaoAFD::grava(int idBackupAFD, const QString &arquivo, QString *erro)
{
    QSqlQuery q(dmDados().ConexaoBD());
    q.prepare(QStringLiteral("select Arquivo from tbbackupafd where IdBackupAFD = :pidbackupafd"));
    q.bindValue(QStringLiteral(":pidbackupafd"), idBackupAFD);
    // A missing row counts as a failure too; *erro then comes from lastError, just as it does for
    // a failed exec.
    if (!q.exec() || !q.next()) {
        if (erro)
            *erro = q.lastError().text();
        return false;
    }
    const QVariant v = q.value(0);
    // A column returned as bytes is written unchanged; one returned as text is converted with
    // paraCp1252 before it is written.
    const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : paraCp1252(v.toString());
    QSaveFile f(arquivo);
    // If the temporary file cannot be made in the target folder, the save fails rather than
    // writing straight into the target, so an existing file is never left half overwritten.
    f.setDirectWriteFallback(false);
    // A short write counts as a failure, and so does a failed commit; commit is the step that puts
    // the temporary file in place of the target.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (erro)
            *erro = f.errorString();
        // Discards the temporary file so nothing partial remains.
        f.cancelWriting();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- TFmReemissaoAFD

const QString &TFmReemissaoAFD::titulo()
{
    // Built once on first call, so the returned reference stays valid for the life of the program.
    static const QString t = QStringLiteral("Reemissão de AFD");
    return t;
}

TFmReemissaoAFD::TFmReemissaoAFD(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FmReemissaoAFD"));
    setWindowTitle(titulo());
    auto *central = new QWidget(this);
    auto *l = new QVBoxLayout(central);
    auto *cabecalho = new QLabel(titulo(), central);
    QFont f = cabecalho->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    cabecalho->setFont(f);
    l->addWidget(cabecalho);

    auto *grupoData = new QGroupBox(QStringLiteral("Data/Hora da emissão"), central);
    // Both fields start at today, so the list filled by the constructor shows only the copies kept
    // today.
    edInicio = new CampoData(QDate::currentDate(), grupoData);
    edFim = new CampoData(QDate::currentDate(), grupoData);
    edInicio->defineNome(QStringLiteral("Data inicial"));
    edFim->defineNome(QStringLiteral("Data final"));
    btFiltrar = new QPushButton(QStringLiteral("Filtrar"), grupoData);
    auto *ld = new QHBoxLayout(grupoData);
    ld->addWidget(new QLabel(QStringLiteral("Início"), grupoData));
    ld->addWidget(edInicio);
    ld->addWidget(new QLabel(QStringLiteral("Fim"), grupoData));
    ld->addWidget(edFim);
    ld->addWidget(btFiltrar);
    ld->addStretch();
    connect(btFiltrar, &QPushButton::clicked, this, &TFmReemissaoAFD::filtrar);
    l->addWidget(grupoData);

    auto *grupoLista = new QGroupBox(QStringLiteral("AFDs emitidos"), central);
    // Five columns, filled per row by filtrar in the same order as the labels.
    grid = new QTableWidget(0, 5, grupoLista);
    grid->setHorizontalHeaderLabels({QStringLiteral("Emissão"), QStringLiteral("Número do REP"),
                                     QStringLiteral("Descrição"), QStringLiteral("Registros de"),
                                     QStringLiteral("Tamanho")});
    // Read-only and single-row selection, because reemitir works from currentRow alone.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    // Wide enough for date and time on one line.
    grid->setColumnWidth(0, 150);
    grid->setWordWrap(false);
    grid->setColumnWidth(1, 140);
    grid->setColumnWidth(2, 300);
    grid->setColumnWidth(3, 170);
    grid->setColumnWidth(4, 110);
    grid->setAlternatingRowColors(true);
    auto *lg = new QVBoxLayout(grupoLista);
    lg->addWidget(grid);
    l->addWidget(grupoLista);
    setCentralWidget(central);

    auto *barra = addToolBar(QStringLiteral("Ferramentas"));
    barra->setMovable(false);
    actReemitir = barra->addAction(QStringLiteral("&Reemitir"));
    actReemitir->setShortcut(QKeySequence(Qt::Key_F3));
    actReemitir->setToolTip(QStringLiteral("Localizar um registro"));
    actReemitir->setStatusTip(QStringLiteral("Localizar um registro"));
    actFechar = barra->addAction(QStringLiteral("&Fechar"));
    actFechar->setToolTip(QStringLiteral("Fechar tela"));
    actFechar->setStatusTip(QStringLiteral("Fechar tela"));
    // The lambda calls reemitir with the default empty name, so the save dialog is shown; a direct
    // connection would try to pass triggered's bool.
    connect(actReemitir, &QAction::triggered, this, [this] { reemitir(); });
    connect(actFechar, &QAction::triggered, this, &QWidget::close);
    resize(940, 440);

    // Filled at construction so the window opens with today's copies already listed.
    filtrar();
}

void TFmReemissaoAFD::filtrar()
{
    // A refused date returns before anything changes, so the grid and m_copias keep the previous
    // result.
    if (!edInicio->valida() || !edFim->valida())
        return;
    QString e;
    // Repaints are held while the rows are rebuilt; no later line returns early, so updates are
    // always enabled again at the end.
    grid->setUpdatesEnabled(false);
    grid->setRowCount(0);
    // When lista fails it has already cleared m_copias, so after the message the grid ends with
    // zero rows.
    if (!ReemissaoAFD::lista(edInicio->data(), edFim->data(), &m_copias, &e))
        erro(e);
    // The row count equals the list size, so index i is both the grid row and the m_copias index
    // that reemitir relies on.
    grid->setRowCount(m_copias.size());
    for (int i = 0; i < m_copias.size(); ++i) {
        const CopiaAFD &c = m_copias.at(i);
        grid->setItem(i, 0, new QTableWidgetItem(c.datahora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))));
        grid->setItem(i, 1, new QTableWidgetItem(c.idrep));
        auto *descricao = new QTableWidgetItem(c.descricao);
        if (c.repExcluido) {
            QFont f = descricao->font();
            f.setItalic(true);
            descricao->setFont(f);
            descricao->setToolTip(
                QStringLiteral("O REP desta cópia foi excluído do cadastro; a cópia continua "
                               "guardada e pode ser reemitida."));
        }
        grid->setItem(i, 2, descricao);
        const QString formato = QStringLiteral("dd/MM/yyyy");
        // The first date is checked, and when it is valid the cell reads "first a last", for
        // example "01/02/2023 a 28/02/2023"; when it is invalid the cell is empty.
        grid->setItem(i, 3,
                      new QTableWidgetItem(c.primeiroRegistro.isValid()
                                               ? c.primeiroRegistro.toString(formato) +
                                                     QStringLiteral(" a ") +
                                                     c.ultimoRegistro.toString(formato)
                                               : QString()));
        // The Brazilian locale groups thousands with dots, so 1234567 is shown as "1.234.567
        // bytes", right-aligned.
        auto *tamanho = new QTableWidgetItem(
            QLocale(QLocale::Portuguese, QLocale::Brazil).toString(c.tamanho) + QStringLiteral(" bytes"));
        tamanho->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(i, 4, tamanho);
    }
    // The first row is made current so that Reemitir works without a click.
    if (!m_copias.isEmpty())
        grid->selectRow(0);
    grid->setUpdatesEnabled(true);
}

void TFmReemissaoAFD::reemitir(const QString &arquivo)
{
    const QString aviso = QStringLiteral("AVISO");
    const int linha = grid->currentRow();
    // currentRow is -1 when no row is current; the size check guards against a row outside
    // m_copias.
    if (m_copias.isEmpty() || linha < 0 || linha >= m_copias.size()) {
        avisa(QStringLiteral("Escolha um registro para reemitir o AFD!"), aviso);
        return;
    }
    QString nome = arquivo;
    if (nome.isEmpty()) {
        QFileDialog d(this, QStringLiteral("Salvar AFD como..."));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setNameFilter(QStringLiteral("TXT (*.txt)"));
        d.setDefaultSuffix(QStringLiteral("TXT"));
        d.setFileMode(QFileDialog::AnyFile);
        const QString proposto = nomeProposto(m_copias.at(linha));
        // The proposed path is split in two: its folder becomes the dialog's start directory and
        // its name the preselected file.
        d.setDirectory(QFileInfo(proposto).absolutePath());
        d.selectFile(QFileInfo(proposto).fileName());
        // Emitted synchronously before exec, so a connected slot can see and drive the dialog
        // before it blocks.
        Q_EMIT dialogoAberto(&d);
        // Cancelling, or accepting with no file selected, returns without a message.
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return;
        nome = d.selectedFiles().constFirst();
    }
    const CopiaAFD &c = m_copias.at(linha);
    QString e;
    // The copy is taken from m_copias by the same row that was checked above.
    if (!ReemissaoAFD::grava(c.IdBackupAFD, nome, &e)) {
        avisa(QStringLiteral("Erro ao salvar o AFD!"), aviso);
        return;
    }
    // Only a successful save is logged, under the window title and with the copy's id.
    dmDados().RegistraLogSistema(titulo(), QStringLiteral("AFD ") + QString::number(c.IdBackupAFD) +
                                               QStringLiteral(" exportado"));
    informa(QStringLiteral("AFD salvo com sucesso!"), aviso);
}

void TFmReemissaoAFD::keyPressEvent(QKeyEvent *evento)
{
    // Esc closes the window, as it does a dialog.
    if (evento->key() == Qt::Key_Escape && evento->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(evento);
}

QString TFmReemissaoAFD::nomeProposto(const CopiaAFD &copia)
{
    // Uses the date the copy was kept, not today's date.
    return nomeArquivoAFDPadrao(copia.idrep, copia.datahora.date());
}

void abrirReemissaoAFD(QWidget *parent)
{
    // A main window shown as a modal one-use window.
    mostraModalSobre(new TFmReemissaoAFD(parent), parent);
}

} // namespace kelvo
