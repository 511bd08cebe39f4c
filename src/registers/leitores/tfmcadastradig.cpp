/*
 * Dialog that enrolls a fingerprint from two readings. capturar starts a capture on the scanner
 * object, and capturaConcluida keeps the template it returns. After a single-shot pause, verifica
 * asks the scanner to check a second reading against that template. verificacaoConcluida then
 * either stores it as the verified template and enables Salvar, or discards it. Scanner images go
 * to the current panel and progress to the status line. One instance is registered for the program
 * through definirFmCadastraDig, and each showing from show() resets it.
 */
#include "registers/leitores/tfmcadastradig.h"

#include "data/interacao.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// Set by definirFmCadastraDig and cleared by the destructor when it points to the window being
// destroyed.
TfmCadastraDig *janelaDoPrograma = nullptr;

QLabel *painel(QWidget *pai, const QString &nome)
{
    auto *p = new QLabel(pai);
    p->setObjectName(nome);
    p->setFrameShape(QFrame::StyledPanel);
    p->setFrameShadow(QFrame::Sunken);
    // With the size fixed, mostraImagem always scales images to fit 196 by 236 pixels, the panel
    // less 4 on each side.
    p->setFixedSize(200, 240);
    p->setAlignment(Qt::AlignCenter);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, Qt::white);
    p->setPalette(pal);
    return p;
}

} // namespace

TfmCadastraDig *FmCadastraDig()
{
    return janelaDoPrograma;
}

void definirFmCadastraDig(TfmCadastraDig *janela)
{
    janelaDoPrograma = janela;
}

TfmCadastraDig::TfmCadastraDig(QWidget *parent, TemposCadastraDig tempos) : QDialog(parent), m_tempos(tempos)
{
    setObjectName(QStringLiteral("fmCadastraDig"));
    setWindowTitle(QStringLiteral("Cadastra digital"));
    setModal(true);

    auto *l = new QVBoxLayout(this);
    auto *abas = new QTabWidget(this);
    auto *pagina = new QWidget(abas);
    auto *lp = new QVBoxLayout(pagina);
    btCapturar = new QPushButton(QStringLiteral("Capturar"), pagina);
    btCapturar->setObjectName(QStringLiteral("btCapturar"));
    btCapturar->setDefault(true);
    auto *lb = new QHBoxLayout;
    lb->addWidget(btCapturar);
    lb->addStretch();
    lp->addLayout(lb);
    auto *paineis = new QHBoxLayout;
    m_painelCaptura = painel(pagina, QStringLiteral("pnCaptura"));
    m_painelVerificacao = painel(pagina, QStringLiteral("pnVerificacao"));
    paineis->addWidget(m_painelCaptura);
    paineis->addWidget(m_painelVerificacao);
    lp->addLayout(paineis);
    m_situacao = new QLabel(pagina);
    m_situacao->setObjectName(QStringLiteral("lbSituacao"));
    m_situacao->setWordWrap(true);
    m_situacao->setMinimumHeight(m_situacao->fontMetrics().height() * 2);
    lp->addWidget(m_situacao);
    abas->addTab(pagina, QStringLiteral("Cadastro"));
    l->addWidget(abas);

    auto *barra = new QHBoxLayout;
    barra->addStretch();
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    btSalvar = new QPushButton(QStringLiteral("Salvar"), this);
    btSalvar->setObjectName(QStringLiteral("btSalvar"));
    // Stays disabled until verificacaoConcluida accepts a second reading.
    btSalvar->setEnabled(false);
    barra->addWidget(btCancelar);
    barra->addWidget(btSalvar);
    l->addLayout(barra);

    // Single-shot, so each successful capture leads to one verification.
    m_pausa.setSingleShot(true);
    connect(&m_pausa, &QTimer::timeout, this, &TfmCadastraDig::verifica);
    connect(btCapturar, &QPushButton::clicked, this, [this] { capturar(); });
    connect(btSalvar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_leitor, &plataforma::LeitorDigital::capturaConcluida, this, &TfmCadastraDig::capturaConcluida);
    connect(&m_leitor, &plataforma::LeitorDigital::verificacaoConcluida, this,
            &TfmCadastraDig::verificacaoConcluida);
    connect(&m_leitor, &plataforma::LeitorDigital::imagem, this, &TfmCadastraDig::mostraImagem);
    connect(&m_leitor, &plataforma::LeitorDigital::andamento, this, &TfmCadastraDig::andamento);
    connect(&m_leitor, &plataforma::LeitorDigital::aguardandoDedo, this,
            [this] { mostraSituacao(QStringLiteral("Coloque o dedo no leitor.")); });
}

TfmCadastraDig::~TfmCadastraDig()
{
    if (janelaDoPrograma == this)
        janelaDoPrograma = nullptr;
}

QString TfmCadastraDig::modeloEmHexadecimal(const QByteArray &modelo)
{
    // For example, the bytes 0x0a and 0xff become "0AFF".
    return QString::fromLatin1(modelo.toHex().toUpper());
}

bool TfmCadastraDig::capturando() const
{
    // The pause counts as capturing, so neither Capturar nor a reset on showing can cut in between
    // a capture and its verification.
    return m_leitor.ocupado() || m_pausa.isActive();
}

QString TfmCadastraDig::situacao() const
{
    return m_situacao->text();
}

void TfmCadastraDig::mostraSituacao(const QString &texto)
{
    m_situacao->setText(texto);
}

void TfmCadastraDig::showEvent(QShowEvent *e)
{
    // Each showing starts empty: the capture of an earlier showing belongs to
    // another employee and must never be saved for this one.
    if (!e->spontaneous() && !capturando()) {
        setWindowTitle(QStringLiteral("Cadastra digital"));
        m_capturado.clear();
        m_modelo.clear();
        btSalvar->setEnabled(false);
        btCapturar->setEnabled(true);
        m_painelCaptura->clear();
        m_painelVerificacao->clear();
        mostraSituacao(QStringLiteral("Clique em Capturar e coloque o dedo no leitor."));
        btCapturar->setFocus();
    }
    QDialog::showEvent(e);
}

bool TfmCadastraDig::capturar()
{
    if (capturando())
        return false;
    setWindowTitle(QStringLiteral("Capturando..."));
    // Both templates are cleared before starting, so a failure part way cannot leave an earlier
    // template to be saved.
    m_capturado.clear();
    m_modelo.clear();
    btSalvar->setEnabled(false);
    m_painelAtual = m_painelCaptura;
    m_painelCaptura->clear();
    m_painelVerificacao->clear();
    mostraSituacao(QStringLiteral("Procurando o leitor de digitais..."));
    // If the scanner refuses to start, Capturar stays enabled for another try.
    if (!m_leitor.captura())
        return false;
    btCapturar->setEnabled(false);
    return true;
}

void TfmCadastraDig::andamento(int feitas, int total, const QString &aviso)
{
    if (!aviso.isEmpty()) {
        mostraSituacao(aviso);
        return;
    }
    // For example, feitas 1 of total 3 shows "leitura 2 de 3"; a single-reading scanner (total 1)
    // or a finished count leaves the status line unchanged.
    if (total > 1 && feitas < total)
        mostraSituacao(
            QStringLiteral("Coloque o dedo no leitor (leitura %1 de %2).").arg(feitas + 1).arg(total));
}

void TfmCadastraDig::capturaConcluida(bool capturou, const QByteArray &modelo, const QString &erro)
{
    if (!capturou) {
        // The caption stays "Capturando..."; another "Capturar" may follow.
        btCapturar->setEnabled(true);
        // The scanner is released here on failure and after verification, but not after a
        // successful capture, since verification uses it next.
        m_leitor.libera();
        if (!erro.isEmpty()) {
            informaFalha(erro);
        } else {
            mostraSituacao(
                QStringLiteral("A digital não foi capturada; clique em Capturar para tentar de novo."));
        }
        return;
    }
    m_capturado = modelo;
    marcaPainelSemImagem(m_painelCaptura, QStringLiteral("Digital lida"));
    setWindowTitle(QStringLiteral("Capturado..."));
    mostraSituacao(QStringLiteral("Digital capturada; coloque o mesmo dedo de novo para conferir."));
    // Verification starts only after this pause, 500 ms unless the caller passes other
    // TemposCadastraDig.
    m_pausa.start(m_tempos.pausaAntesDeVerificar);
}

void TfmCadastraDig::verifica()
{
    setWindowTitle(QStringLiteral("Verificando..."));
    m_painelAtual = m_painelVerificacao;
    // If the check cannot start, the captured template is kept, but pressing Capturar again clears
    // it.
    if (!m_leitor.verifica(m_capturado))
        btCapturar->setEnabled(true);
}

void TfmCadastraDig::verificacaoConcluida(bool confere, const QString &erro)
{
    btCapturar->setEnabled(true);
    m_leitor.libera();
    if (!confere) {
        // A failed check drops the first template, so the next attempt begins with a new capture.
        m_capturado.clear();
        if (!erro.isEmpty()) {
            informaFalha(erro);
        } else {
            mostraSituacao(
                QStringLiteral("A segunda leitura não confere com a primeira; clique em Capturar para "
                               "tentar de novo."));
        }
        return;
    }
    m_modelo = m_capturado;
    marcaPainelSemImagem(m_painelVerificacao, QStringLiteral("Digital conferida"));
    setWindowTitle(QStringLiteral("Digital capturada"));
    mostraSituacao(QStringLiteral("Digital capturada. Clique em Salvar para guardá-la."));
    btSalvar->setEnabled(true);
    btSalvar->setFocus();
}

void TfmCadastraDig::informaFalha(const QString &texto)
{
    mostraSituacao(texto);
    // A cancelled reading is reported only in the status line, and a hidden window shows no box.
    if (!isVisible() || texto == QStringLiteral("Leitura cancelada."))
        return;
    // The box waits for the event loop: the scanner's callback that brought
    // the failure has returned by then.
    QTimer::singleShot(0, this, [texto] { kelvo::erro(texto); });
}

void TfmCadastraDig::marcaPainelSemImagem(QLabel *painel, const QString &texto)
{
    // Scanners that match on the device give no picture; the panel still says
    // which reading went well.
    if (painel->pixmap().isNull())
        painel->setText(texto + QStringLiteral("\n(o leitor não envia imagem)"));
}

void TfmCadastraDig::mostraImagem(const QImage &imagem)
{
    // Null until the first capturar, so images arriving before that are ignored.
    if (!m_painelAtual)
        return;
    m_painelAtual->setPixmap(QPixmap::fromImage(imagem).scaled(
        m_painelAtual->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfmCadastraDig::done(int r)
{
    // Closing stops a capture that waits for a finger; its end comes later and
    // only re-enables the buttons.
    m_pausa.stop();
    m_leitor.cancela();
    m_leitor.libera();
    // Accepting without a verified template becomes a rejection, so an Accepted result always
    // comes with a non-empty modelo.
    if (r == QDialog::Accepted && m_modelo.isEmpty())
        r = QDialog::Rejected;
    QDialog::done(r);
}

} // namespace kelvo
