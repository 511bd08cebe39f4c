/*
 * A dialog that edits the single stored import layout: for each of four fields, the start position
 * and length on an import line. kCampos ties each field's label to the column names of its two
 * spin boxes, and the boxes take those names as object names, so grava writes each value to the
 * column of the same name. The constructor opens dmDados().TbImportaColab and leaves it inserting
 * or editing, grava posts it, and abreLayoutImportacao cancels any edit still open after the
 * window closes, so the shared dataset does not stay in edit state.
 */
#include "integration/colaboradores/janelas/tfmlayoutimportacao.h"

#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "registers/cabecalho.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo {

namespace {
// The field's label, the column names of its position and its length, and the largest length
// allowed.
struct CampoLayout
{
    const char *rotulo;
    const char *pos;
    const char *qtd;
    int maximo;
};
// Entry i fills caixas[2i] (position) and caixas[2i+1] (length), so this order must match both
// caixas arrays, here and in grava.
const CampoLayout kCampos[] = {{"Nome", "PosNome", "QtdNome", 50},
                               {"Matricula", "PosMatricula", "QtdMatricula", 20},
                               {"PIS", "PosPIS", "QtdPIS", 12},
                               {"Ibutton", "PosIButton", "QtdIbutton", 6}};
} // namespace

TFmLayoutImportacao::TFmLayoutImportacao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FmLayoutImportacao"));
    setWindowTitle(tituloAplicacao());
    setMinimumWidth(600);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new CabecalhoCadastro(QStringLiteral("Layout de importação de colaboradores"), this));
    auto *barra = new QToolBar(this);
    barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actOK = barra->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("OK"));
    actRetorna =
        barra->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("&Retorna"));
    l->addWidget(barra);

    auto *grade = new QGridLayout;
    grade->setContentsMargins(16, 8, 16, 16);
    grade->addWidget(new QLabel(QStringLiteral("Posição"), this), 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Tamanho"), this), 0, 2);
    // Pointers to the member pointers, so the loop can assign each created box to its member.
    QSpinBox **caixas[] = {&PosNome, &QtdNome, &PosMatricula, &QtdMatricula,
                           &PosPIS,  &QtdPIS,  &PosIButton,   &QtdIbutton};
    for (int i = 0; i < 4; ++i) {
        grade->addWidget(new QLabel(QString::fromUtf8(kCampos[i].rotulo), this), i + 1, 0);
        auto *pos = new QSpinBox(this);
        pos->setObjectName(QLatin1String(kCampos[i].pos));
        pos->setRange(1, 9999);
        auto *qtd = new QSpinBox(this);
        qtd->setObjectName(QLatin1String(kCampos[i].qtd));
        // Example: the PIS length can be 1 to 12, the name length 1 to 50.
        qtd->setRange(1, kCampos[i].maximo);
        grade->addWidget(pos, i + 1, 1);
        grade->addWidget(qtd, i + 1, 2);
        *caixas[i * 2] = pos;
        *caixas[i * 2 + 1] = qtd;
    }
    l->addLayout(grade);

    connect(actOK, &QAction::triggered, this, [this] {
        if (grava())
            accept();
    });
    connect(actRetorna, &QAction::triggered, this, &QDialog::reject);

    // The one row: edited when it exists, a new one (every value 1) otherwise.
    Dataset &ds = *dmDados().TbImportaColab;
    // A pending edit from an earlier use is dropped first, so the row is read as stored.
    if (ds.editando())
        ds.cancela();
    if (!ds.abre()) {
        erro(ds.erro());
        return;
    }
    // An empty table gets a new row; otherwise the row is edited. If either fails m_carregado
    // stays false and abreLayoutImportacao does not show the window.
    if (ds.vazio() ? !ds.insere() : !ds.edita())
        return;
    for (int i = 0; i < 4; ++i) {
        (*caixas[i * 2])->setValue(qMax(1, ds.inteiro(QLatin1String(kCampos[i].pos))));
        (*caixas[i * 2 + 1])->setValue(qMax(1, ds.inteiro(QLatin1String(kCampos[i].qtd))));
    }
    m_carregado = true;
}

void TFmLayoutImportacao::keyPressEvent(QKeyEvent *e)
{
    // Enter confirms as "OK" does; Esc returns as "&Retorna".
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Triggering the action runs the same save-then-accept path, so Enter closes the window
        // only when the row was saved.
        actOK->trigger();
        return;
    }
    // Every other key, Esc included, goes to QDialog, which rejects on Esc.
    QDialog::keyPressEvent(e);
}

bool TFmLayoutImportacao::grava()
{
    Dataset &ds = *dmDados().TbImportaColab;
    // Nothing is written when the constructor never got the row into insert or edit state.
    if (!m_carregado || !ds.editando())
        return false;
    const QSpinBox *caixas[] = {PosNome, QtdNome, PosMatricula, QtdMatricula,
                                PosPIS,  QtdPIS,  PosIButton,   QtdIbutton};
    for (const QSpinBox *c : caixas)
        ds.defineValor(c->objectName(), c->value());
    if (!ds.grava()) {
        // A failed save with no error text returns false without a message.
        if (!ds.erro().isEmpty())
            erro(ds.erro());
        return false;
    }
    // The change is logged only after a successful save.
    dmDados().RegistraLogSistema(objectName(),
                                 QStringLiteral("Alteração layout importação de colaboradores"));
    return true;
}

void abreLayoutImportacao(QWidget *parent)
{
    TFmLayoutImportacao w(parent);
    if (w.carregado())
        w.exec();
    Dataset &ds = *dmDados().TbImportaColab;
    // Runs whether the window was accepted, rejected or never shown, so an unsaved insert or edit
    // is not left open.
    if (ds.editando())
        ds.cancela();
}

} // namespace kelvo
