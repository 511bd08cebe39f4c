/*
 * Collects the output file and an optional period for an AFD collection, and runs the whole
 * collection around that dialog. coletarAFD loads the REP into a FluxoColetaAFD, proposes a
 * default file name and shows TfColetaAFD. Only after the dialog is accepted does it pass the file
 * name, the filter flag and the dates to the flow and show the conversation window. The dialog
 * itself collects nothing: coletar only validates the input and accepts, and coletarAFD reads the
 * getters afterwards, while the dialog object is still alive on its stack.
 */
#include "operations/tfcoletaafd.h"

#include "data/interacao.h"
#include "device/janela/janelacomunicacao.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kelvo {

TfColetaAFD::TfColetaAFD(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fColetaAFD"));
    setWindowTitle(QApplication::applicationDisplayName());

    auto *grupoPeriodo = new QGroupBox(this);
    cbFiltrar = new QCheckBox(QStringLiteral("Filtrar por período"), grupoPeriodo);
    edDe = new CampoData(QDate::currentDate(), grupoPeriodo);
    edA = new CampoData(QDate::currentDate(), grupoPeriodo);
    edDe->defineNome(QStringLiteral("Data inicial"));
    edA->defineNome(QStringLiteral("Data final"));
    // The date fields start disabled to match the unchecked box; the two toggled connections below
    // enable and disable them together.
    edDe->setEnabled(false);
    edA->setEnabled(false);
    auto *lp = new QVBoxLayout(grupoPeriodo);
    lp->addWidget(cbFiltrar);
    auto *ld = new QHBoxLayout;
    ld->addWidget(new QLabel(QStringLiteral("De"), grupoPeriodo));
    ld->addWidget(edDe);
    ld->addWidget(new QLabel(QStringLiteral("a"), grupoPeriodo));
    ld->addWidget(edA);
    ld->addStretch();
    lp->addLayout(ld);
    connect(cbFiltrar, &QCheckBox::toggled, edDe, &QWidget::setEnabled);
    connect(cbFiltrar, &QCheckBox::toggled, edA, &QWidget::setEnabled);

    auto *grupoArquivo = new QGroupBox(QStringLiteral("Salvar como..."), this);
    edArquivo = new QLineEdit(grupoArquivo);
    edArquivo->setMinimumWidth(360);
    btProcurar = new QToolButton(grupoArquivo);
    btProcurar->setText(QStringLiteral("..."));
    auto *la = new QHBoxLayout(grupoArquivo);
    la->addWidget(edArquivo);
    la->addWidget(btProcurar);
    connect(btProcurar, &QToolButton::clicked, this, &TfColetaAFD::procurar);

    btColetar = new QPushButton(QStringLiteral("Coletar"), this);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    // As the default button, Coletar is triggered by Enter anywhere in the dialog.
    btColetar->setDefault(true);
    connect(btColetar, &QPushButton::clicked, this, &TfColetaAFD::coletar);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // A click on "Cancelar" leaves the focus where it is, so a half-typed
    // date is not checked on the way out.
    btCancelar->setFocusPolicy(Qt::TabFocus);
    auto *lb = new QHBoxLayout;
    lb->addStretch();
    lb->addWidget(btColetar);
    lb->addWidget(btCancelar);

    auto *l = new QVBoxLayout(this);
    l->addWidget(grupoPeriodo);
    l->addWidget(grupoArquivo);
    l->addLayout(lb);
}

void TfColetaAFD::defineArquivo(const QString &arquivo)
{
    // Does not add an extension; coletar and procurar call comExtensao before writing back.
    edArquivo->setText(arquivo);
    // The start of the path is what tells folders apart.
    edArquivo->setCursorPosition(0);
}
QString TfColetaAFD::arquivo() const
{
    // Trimmed, so a name of spaces alone counts as empty in coletar.
    return edArquivo->text().trimmed();
}
bool TfColetaAFD::filtro() const
{
    return cbFiltrar->isChecked();
}
QDate TfColetaAFD::inicio() const
{
    // Read whatever the state of the box; coletar only checks the dates when the filter is on.
    return edDe->data();
}
QDate TfColetaAFD::fim() const
{
    return edA->data();
}

void TfColetaAFD::coletar()
{
    // A date that does not exist is never turned into another one.
    if (filtro() && (!edDe->valida() || !edA->valida()))
        return;
    // With the filter on and De later than A, the dialog stays open with a message.
    if (filtro() && fim() < inicio()) {
        informa(QStringLiteral("Data inicial é maior que a data final. Favor redefinir"));
        return;
    }
    if (arquivo().isEmpty()) {
        informa(QStringLiteral("Defina o nome do arquivo"));
        return;
    }
    // A typed name without extension gets ".txt", as a chosen one does.
    defineArquivo(comExtensao(arquivo()));
    const QFileInfo info(arquivo());
    // A name that is only an extension, such as ".txt", keeps its suffix in comExtensao and
    // reaches this check, which refuses it.
    if (info.fileName().trimmed().isEmpty() || info.fileName().startsWith(QLatin1Char('.'))) {
        informa(QStringLiteral("Defina o nome do arquivo"));
        edArquivo->setFocus();
        return;
    }
    // The folder is checked here, so the collection is never started for a path whose folder is
    // missing.
    if (!info.absoluteDir().exists()) {
        informa(QStringLiteral("A pasta do arquivo não existe: ") +
                QDir::toNativeSeparators(info.absolutePath()) + QStringLiteral(". Escolha outra pasta."));
        edArquivo->setFocus();
        return;
    }
    // Replacing an existing file is asked about here because procurar turns off the save dialog's
    // own overwrite question.
    if (QFileInfo::exists(arquivo()) &&
        !pergunta(QStringLiteral("Arquivo AFD já existe. Deseja substituir?")))
        return;
    accept();
}

QString TfColetaAFD::comExtensao(const QString &nome)
{
    // Any existing suffix is kept, so "afd.dat" stays as it is; an empty name is returned
    // unchanged so that coletar's empty check still applies.
    if (nome.isEmpty() || !QFileInfo(nome).suffix().isEmpty())
        return nome;
    return nome + QStringLiteral(".txt");
}

void TfColetaAFD::procurar()
{
    // The dialog opens on the field's current text.
    const QString nome =
        QFileDialog::getSaveFileName(this, QStringLiteral("Salvar AFD como..."), edArquivo->text(),
                                     QStringLiteral("Arquivos Texto (*.TXT *.txt);;Todos os arquivos (*.*)"),
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog returns an empty name and the field keeps its text.
    if (!nome.isEmpty())
        edArquivo->setText(comExtensao(nome));
}

// ---------------------------------------------------------------- main window action

ResultadoColetaAFD coletarAFD(QWidget *parent, int idcoletor, FabricaMotor fabrica)
{
    FluxoColetaAFD fluxo;
    // With no engine factory given, the flow keeps the one it already has.
    if (fabrica)
        fluxo.defineFabrica(std::move(fabrica));
    // If the REP cannot be loaded, the function returns the flow's result as it stands, without
    // showing the dialog.
    if (!fluxo.carregaColetor(idcoletor))
        return fluxo.resultado();
    TfColetaAFD dialogo(parent);
    // The default file name is built from the REP's code.
    dialogo.defineArquivo(nomeArquivoAFDPadrao(fluxo.coletor().codigocoletor));
    if (dialogo.exec() != QDialog::Accepted)
        return fluxo.resultado();
    // If the system cannot open the saved file, the user is told the path where it was written.
    fluxo.abreArquivo = [](const QString &arquivo) {
        // A machine with no application for text files: say where the file is.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo)))
            informa(QStringLiteral("Não foi possível abrir o arquivo AFD para visualização. O arquivo foi "
                                   "gravado em: ") +
                    QDir::toNativeSeparators(arquivo));
    };
    // The dialog's values are read while it is still alive; a refused start ends here with the
    // flow's result.
    if (!fluxo.inicia(dialogo.arquivo(), dialogo.filtro(), dialogo.inicio(), dialogo.fim()))
        return fluxo.resultado();
    mostraConversa(fluxo, parent);
    // The result is read after mostraConversa returns.
    return fluxo.resultado();
}

} // namespace kelvo
