/*
 * Builds the employee window's reader controls and lets only one reader window run at a time. The
 * constructor puts an iButton button and a card button into the layouts it is given, adds the
 * fingerprint group, and wires each button to leIButton or leProximidade. Each of those opens a
 * modal reader window without blocking and keeps it in a guarded pointer, which stops a second
 * reading from starting. When that window finishes, the pointer is cleared. An accepted, non-empty
 * reading is then written into the record, if the record is still being edited.
 */
#include "registers/leitores/leitorescolaborador.h"

#include "data/dataset.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "registers/leitores/digitais.h"
#include "registers/leitores/tfleitorserial.h"
#include "registers/leitores/tfleributton.h"

#include <QBoxLayout>
#include <QToolButton>

namespace kelvo {

LeitoresColaborador::LeitoresColaborador(Dataset *colaborador, QBoxLayout *areaIButton,
                                         QBoxLayout *areaProximidade, QBoxLayout *areaDigitais,
                                         QWidget *janela)
    : QObject(janela), m_colaborador(colaborador), m_janela(janela)
{
    btIButton = new QToolButton(janela);
    btIButton->setObjectName(QStringLiteral("btLerIbutton"));
    btIButton->setText(QStringLiteral("..."));
    btIButton->setToolTip(QStringLiteral("Ler o código do ibutton no leitor"));
    areaIButton->addWidget(btIButton);
    btProximidade = new QToolButton(janela);
    btProximidade->setObjectName(QStringLiteral("btLerProximidade"));
    btProximidade->setText(QStringLiteral("..."));
    btProximidade->setToolTip(QStringLiteral("Ler o cartão de proximidade no leitor"));
    areaProximidade->addWidget(btProximidade);
    digitais = new GrupoDigitais(colaborador, janela);
    areaDigitais->addWidget(digitais);

    connect(btIButton, &QToolButton::clicked, this, &LeitoresColaborador::leIButton);
    connect(btProximidade, &QToolButton::clicked, this, &LeitoresColaborador::leProximidade);
}

TfLerIbutton *LeitoresColaborador::janelaIButton() const
{
    return m_ibutton;
}

TfLeitorSerial *LeitoresColaborador::janelaCartao() const
{
    return m_cartao;
}

namespace {

// A setting that names a port: a number, else 1.
int numeroDaPorta(const QString &chave)
{
    // toInt fails on empty or non-numeric text, so a blank or garbled setting gives port 1; for
    // example " 3 " trims to "3" and gives 3.
    bool ok = false;
    const int n =
        ArquivoConfig().leTexto(QStringLiteral("COM"), chave, QStringLiteral("1")).trimmed().toInt(&ok);
    return ok ? n : 1;
}

} // namespace

void LeitoresColaborador::leIButton()
{
    // Does nothing unless the record is being edited and neither reader window is open, so only
    // one window drives a reader at a time.
    if (!m_colaborador || !m_colaborador->editando() || m_ibutton || m_cartao)
        return;
    auto *janela = new TfLerIbutton(m_janela);
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->porta = numeroDaPorta(QStringLiteral("PORTAIBUTTON"));
    // With a 12-character identifier, interpretaRom starts at index 6 and takes 6 characters, so
    // "0000001A2B3C" gives the code "1A2B3C".
    janela->inicioCodigo = 7;
    janela->tamanhoCodigo = 6;
    m_ibutton = janela;
    // Runs for accept and reject alike, so the guard pointer is always cleared. The editing check
    // is repeated because the record may have left edit mode while the window was open.
    connect(janela, &QDialog::finished, this, [this, janela](int r) {
        m_ibutton = nullptr;
        if (r != QDialog::Accepted || janela->codigo().isEmpty() || !m_colaborador->editando())
            return;
        m_colaborador->defineValor(QStringLiteral("codigo"), janela->codigo());
        m_colaborador->defineValor(QStringLiteral("ibutton12"), janela->identificador());
    });
    // Modal over the employee window without a nested event loop.
    janela->setWindowModality(Qt::ApplicationModal);
    janela->show();
}

void LeitoresColaborador::leProximidade()
{
    if (!m_colaborador || !m_colaborador->editando() || m_ibutton || m_cartao)
        return;
    auto *janela = new TfLeitorSerial(m_janela);
    janela->setAttribute(Qt::WA_DeleteOnClose);
    QString falha;
    const QString configurada =
        ArquivoConfig().leTexto(QStringLiteral("COM"), QStringLiteral("PORTAPROX"), QStringLiteral("1"));
    // The port is opened before the window is shown. On failure the window is deleted unshown,
    // m_cartao stays null and the reason goes to an error box.
    if (!janela->abrePortaDoLeitor(configurada, &falha)) {
        delete janela;
        erro(falha);
        return;
    }
    m_cartao = janela;
    connect(janela, &QDialog::finished, this, [this, janela](int r) {
        m_cartao = nullptr;
        if (r != QDialog::Accepted || janela->cartao().isEmpty() || !m_colaborador->editando())
            return;
        m_colaborador->defineValor(QStringLiteral("proximidade"), janela->cartao());
    });
    janela->setWindowModality(Qt::ApplicationModal);
    janela->show();
}

} // namespace kelvo
