/*
 * Window that polls a 1-Wire adapter for an iButton. A 100 ms timer calls varre, which opens a
 * session on the configured bus and sets the adapter up until that succeeds. Once the adapter is
 * ready, varre searches for the next device and turns its 8 ROM bytes into 16 hexadecimal
 * characters, from which interpretaRom cuts the code shown. encerra stops the timer and closes the
 * adapter once, whichever of done or the destructor calls it first.
 */
#include "registers/leitores/tfleributton.h"

#include "data/interacao.h"
#include "data/sistema.h"

namespace kelvo {

namespace {

// The library's search state and the handle of the current exchange, shared by
// every reader window of the run.
plataforma::EstadoIButton estadoIButton;
long sessaoIButton = 0;

} // namespace

TfLerIbutton::TfLerIbutton(QWidget *parent)
    : JanelaLeitor(QStringLiteral("Identificador"), QStringLiteral("Insira o identificador no leitor"),
                   parent)
{
    setObjectName(QStringLiteral("fLerIbutton"));
    tipoAdaptador = ArquivoConfig().leInteiro(QStringLiteral("CONFIG"), QStringLiteral("TIPOIBUTTON"), 1);
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &TfLerIbutton::varre);
    Timer1.start();
}

TfLerIbutton::~TfLerIbutton()
{
    encerra();
}

bool TfLerIbutton::interpretaRom(const QString &rom, int inicio, int tamanho, QString *identificador,
                                 QString *codigo)
{
    // The last two characters are ROM byte 0, which varre's reverse loop prints last.
    if (rom.size() != 16 || rom.right(2) == QLatin1String("81"))
        return false;
    // Drops two characters at each end, leaving the 12 between them.
    const QString id = rom.mid(2, 12);
    if (identificador)
        *identificador = id;
    // From `inicio` (1-based; before the first character counts as the first),
    // `tamanho` characters, as many as there are.
    const int de = qMax(inicio, 1) - 1;
    if (codigo)
        *codigo = (tamanho <= 0 || de >= id.size()) ? QString() : id.mid(de, tamanho);
    return true;
}

void TfLerIbutton::varre()
{
    using namespace plataforma;
    sessaoIButton = TMExtendedStartSession(porta, tipoAdaptador);
    if (sessaoIButton <= 0) {
        mostraSituacao(ultimoProblemaIButton());
        return;
    }
    // TMSetup is called on each poll until it once returns 1 or 2; after that, polls go straight
    // to the search.
    if (!m_pronto) {
        const int r = TMSetup(sessaoIButton);
        m_pronto = r == 1 || r == 2;
    }
    QString problema;
    if (!m_pronto) {
        problema = ultimoProblemaIButton();
    } else if (TMNext(sessaoIButton, estadoIButton) == 1) {
        RomIButton rom{};
        rom[0] = 0;
        if (TMRom(sessaoIButton, estadoIButton, rom) == 1) {
            QString texto;
            // Byte 7 comes first, so the text runs from rom[7] down to rom[0], two upper-case
            // digits per byte.
            for (int i = 7; i >= 0; --i)
                texto += QStringLiteral("%1").arg(rom[i] & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
            QString id, cod;
            if (interpretaRom(texto, inicioCodigo, tamanhoCodigo, &id, &cod)) {
                m_identificador = id;
                mostraLido(cod);
            }
        }
    } else {
        problema = ultimoProblemaIButton();
    }
    // Reached on every path after a session opens, so a poll without a problem clears an earlier
    // problem text.
    mostraSituacao(problema);
    TMEndSession(sessaoIButton);
}

void TfLerIbutton::aoOk()
{
    if (codigo().isEmpty()) {
        avisa(QStringLiteral("Não foi possível ler o ibutton."));
        return;
    }
    accept();
}

void TfLerIbutton::done(int r)
{
    encerra();
    JanelaLeitor::done(r);
}

void TfLerIbutton::encerra()
{
    // done and the destructor both call this; the flag keeps the closing to a single run.
    if (m_encerrado)
        return;
    m_encerrado = true;
    Timer1.stop();
    using namespace plataforma;
    sessaoIButton = TMExtendedStartSession(porta, tipoAdaptador);
    if (sessaoIButton > 0) {
        TMClose(sessaoIButton);
        TMEndSession(sessaoIButton);
    }
}

} // namespace kelvo
