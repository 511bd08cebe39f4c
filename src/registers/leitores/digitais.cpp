/*
 * Reads, writes and deletes employee fingerprint templates through the data module's qyDigitais
 * and tbDigital datasets, and builds the group box that lists them. The group follows the employee
 * dataset: registroMudou refills the list, and the dataset's key picks whose fingers are shown.
 * Adding opens the capture window without blocking and remembers the employee. When the window
 * finishes accepted, the template is stored in the lowest free finger. Every change is refused
 * while the employee record is being edited.
 */
#include "registers/leitores/digitais.h"

#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "registers/leitores/tfmcadastradig.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// The list's 32-pixel fingerprint icon.
QIcon iconeDigital()
{
    // Drawn once into a static and reused: four concentric arcs of radii 3, 6, 9 and 12, each
    // wider and taller than the one inside it.
    static QIcon icone = [] {
        QPixmap p(32, 32);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(QColor(51, 94, 168), 1.6));
        for (int r = 3; r <= 13; r += 3)
            g.drawArc(QRectF(16 - r, 17 - r * 1.2, 2 * r, 2.4 * r), 200 * 16 - r * 40, 140 * 16 + r * 80);
        return QIcon(p);
    }();
    return icone;
}

} // namespace

QList<int> dedosDoColaborador(int idcolaborador, QString *erro)
{
    Dataset *q = dmDados().qyDigitais;
    QList<int> r;
    // On an open failure the list is empty and *erro says why. Callers can tell "no fingers" from
    // a failure only through erro.
    if (!q->abre({{QStringLiteral("pidcolaborador"), idcolaborador}})) {
        if (erro)
            *erro = q->erro();
        return r;
    }
    for (bool ha = q->primeiro(); ha; ha = q->proximo())
        r.append(q->inteiro(QStringLiteral("dedo")));
    q->fecha();
    return r;
}

int dedoLivre(const QList<int> &dedos)
{
    // By membership, not by walking the rows: a stored finger 0 or a finger
    // listed twice must not make a taken finger look free (its template
    // would be overwritten).
    const QSet<int> usados(dedos.cbegin(), dedos.cend());
    // Example: dedos {1, 2, 0, 2} gives the set {0, 1, 2}, so 3 is returned.
    for (int candidato = 1; candidato <= 10; ++candidato)
        if (!usados.contains(candidato))
            return candidato;
    return 0;
}

bool gravaDigital(int idcolaborador, int dedo, const QByteArray &modelo, QString *erro)
{
    Dataset *t = dmDados().tbDigital;
    if (!t->abre({{QStringLiteral("pidcolaborador"), idcolaborador}, {QStringLiteral("pdedo"), dedo}})) {
        if (erro)
            *erro = t->erro();
        return false;
    }
    // Inserts when no row exists for this employee and finger, else edits it. The chain stops at
    // the first failing step; that step's error is taken and the edit is cancelled.
    const bool ok = (t->vazio() ? t->insere() : t->edita()) &&
                    t->defineValor(QStringLiteral("idcolaborador"), idcolaborador) &&
                    t->defineValor(QStringLiteral("dedo"), dedo) &&
                    t->defineValor(QStringLiteral("digital"), TfmCadastraDig::modeloEmHexadecimal(modelo)) &&
                    t->grava();
    if (!ok) {
        if (erro)
            *erro = t->erro();
        t->cancela();
    }
    t->fecha();
    return ok;
}

bool excluiDigital(int idcolaborador, int dedo, QString *erro)
{
    Dataset *t = dmDados().tbDigital;
    if (!t->abre({{QStringLiteral("pidcolaborador"), idcolaborador}, {QStringLiteral("pdedo"), dedo}})) {
        if (erro)
            *erro = t->erro();
        return false;
    }
    // No row for that finger counts as deleted.
    const bool ok = t->vazio() || t->exclui();
    if (!ok && erro)
        *erro = t->erro();
    t->fecha();
    return ok;
}

GrupoDigitais::GrupoDigitais(Dataset *colaborador, QWidget *parent)
    : QGroupBox(QStringLiteral("Digitais"), parent), m_colaborador(colaborador)
{
    setObjectName(QStringLiteral("gbDigitais"));
    auto *l = new QHBoxLayout(this);
    lvDigitais = new QListWidget(this);
    lvDigitais->setObjectName(QStringLiteral("lvDigitais"));
    lvDigitais->setViewMode(QListView::IconMode);
    lvDigitais->setIconSize(QSize(32, 32));
    lvDigitais->setMovement(QListView::Static);
    lvDigitais->setResizeMode(QListView::Adjust);
    lvDigitais->setGridSize(QSize(64, 56));
    lvDigitais->setMinimumHeight(80);
    l->addWidget(lvDigitais, 1);
    auto *botoes = new QVBoxLayout;
    btAdicionar = new QPushButton(QStringLiteral("Adicionar"), this);
    btAdicionar->setObjectName(QStringLiteral("btAdicionar"));
    btRemover = new QPushButton(QStringLiteral("Remover"), this);
    btRemover->setObjectName(QStringLiteral("btRemover"));
    btRemoverTodos = new QPushButton(QStringLiteral("Remover todos"), this);
    btRemoverTodos->setObjectName(QStringLiteral("btRemoverTodos"));
    for (QPushButton *b : {btAdicionar, btRemover, btRemoverTodos}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    botoes->addStretch();
    l->addLayout(botoes);
    connect(btAdicionar, &QPushButton::clicked, this, &GrupoDigitais::adicionar);
    connect(btRemover, &QPushButton::clicked, this, &GrupoDigitais::remover);
    connect(btRemoverTodos, &QPushButton::clicked, this, &GrupoDigitais::removerTodos);
    // Whatever brings another employee (or none) into the dataset refills the list.
    if (m_colaborador)
        connect(m_colaborador, &Dataset::registroMudou, this, &GrupoDigitais::preenche);
}

int GrupoDigitais::idAtual() const
{
    // Gives 0 when there is no dataset or it is not open, and adicionar and preenche treat that as
    // no employee.
    return m_colaborador && m_colaborador->ativo() ? m_colaborador->inteiro(QStringLiteral("idcolaborador"))
                                                   : 0;
}

void GrupoDigitais::preenche()
{
    lvDigitais->clear();
    const int id = idAtual();
    if (id <= 0)
        return;
    const QList<int> dedos = dedosDoColaborador(id);
    for (int i = 0; i < dedos.size(); ++i) {
        // Items are labelled by their position in the list, while the stored finger number goes in
        // UserRole for remover.
        auto *item = new QListWidgetItem(iconeDigital(), QStringLiteral("Dedo ") + QString::number(i + 1));
        item->setData(Qt::UserRole, dedos.at(i));
        lvDigitais->addItem(item);
    }
}

TfmCadastraDig *GrupoDigitais::janelaCaptura()
{
    // The window FmCadastraDig returns is used when there is one. Otherwise this group makes its
    // own once, and QPointer clears it if that window is destroyed.
    if (TfmCadastraDig *j = FmCadastraDig())
        return j;
    if (!m_propria)
        m_propria = new TfmCadastraDig(this);
    return m_propria;
}

void GrupoDigitais::adicionar()
{
    if (m_colaborador && m_colaborador->editando()) {
        informa(QStringLiteral("Favor gravar antes de continuar!"));
        return;
    }
    const int id = idAtual();
    if (id == 0)
        return;
    // Ten matches the range that dedoLivre searches.
    if (lvDigitais->count() >= 10) {
        informa(QStringLiteral("Número máximo de digitais atingido!"));
        return;
    }
    TfmCadastraDig *janela = janelaCaptura();
    // An open window is left alone, so only one capture at a time is connected to capturaFechada.
    if (janela->isVisible())
        return;
    // The employee is remembered now: the list may be refilled meanwhile.
    m_idCaptura = id;
    // Single-shot, so each capture's result is handled once and connections do not pile up on a
    // shared window.
    connect(janela, &QDialog::finished, this, &GrupoDigitais::capturaFechada, Qt::SingleShotConnection);
    // Above the employee window, itself modal; no nested event loop.
    janela->setWindowModality(Qt::ApplicationModal);
    janela->show();
}

void GrupoDigitais::capturaFechada(int resultado)
{
    const int id = m_idCaptura;
    m_idCaptura = 0;
    TfmCadastraDig *janela = janelaCaptura();
    // Nothing is stored when the window was rejected, the employee is gone or the template is
    // empty.
    if (resultado != QDialog::Accepted || id <= 0 || janela->modelo().isEmpty())
        return;
    QString erro;
    const QList<int> dedos = dedosDoColaborador(id, &erro);
    // Example: a database error in the read leaves dedo at 0 with erro set, which takes the error
    // branch rather than the full-list message.
    const int dedo = erro.isEmpty() ? dedoLivre(dedos) : 0;
    if (dedo == 0 && erro.isEmpty()) {
        informa(QStringLiteral("Número máximo de digitais atingido!"));
    } else if (!erro.isEmpty() || !gravaDigital(id, dedo, janela->modelo(), &erro)) {
        kelvo::erro(QStringLiteral("Não foi possível gravar a digital. Mensagem: ") + erro);
    }
    preenche();
    // The signal is emitted only when a finger was actually written.
    if (dedo > 0 && erro.isEmpty())
        Q_EMIT digitalAdicionada(dedo);
}

void GrupoDigitais::remover()
{
    QListWidgetItem *item = lvDigitais->currentItem();
    if (!item || !item->isSelected())
        return;
    if (m_colaborador && m_colaborador->editando()) {
        informa(QStringLiteral("Favor gravar antes de continuar!"));
        return;
    }
    QString erro;
    // The finger comes from the item's UserRole, not from its label.
    if (!excluiDigital(idAtual(), item->data(Qt::UserRole).toInt(), &erro))
        kelvo::erro(QStringLiteral("Não foi possível excluir a digital. Mensagem: ") + erro);
    preenche();
}

void GrupoDigitais::removerTodos()
{
    if (m_colaborador && m_colaborador->editando()) {
        informa(QStringLiteral("Favor gravar antes de continuar!"));
        return;
    }
    if (!pergunta(QStringLiteral("Você tem certeza que deseja excluir todas as digitais deste colaborador?")))
        return;
    const int id = idAtual();
    QString erro;
    const QList<int> dedos = dedosDoColaborador(id, &erro);
    // Each finger is tried even after a failure, but only the last failure's message is kept. A
    // failed read leaves the list empty with erro already set.
    for (int dedo : dedos) {
        QString falha;
        if (!excluiDigital(id, dedo, &falha))
            erro = falha;
    }
    if (!erro.isEmpty())
        informa(QStringLiteral("Não foi possível excluir todas as digitais. Mensagem: ") + erro);
    preenche();
}

} // namespace kelvo
