// GLib's headers first: Qt's "signals" keyword would clash with their fields.
#include <fprint.h>

#include "platform/leitordigital.h"

#include <QAbstractEventDispatcher>

namespace kelvo::plataforma {

// Which operation is running. Nenhuma is what ocupado tests, and termina reads the value to choose
// which end signal to emit.
enum class Operacao
{
    Nenhuma,
    Captura,
    Verificacao
};

// Shared with the pending libfprint callbacks, which may outlive the object.
struct LeitorDigital::Estado
{
    // Null once the LeitorDigital is destroyed. Every callback checks it before emitting, and
    // termina then releases the scanner.
    LeitorDigital *dono = nullptr;
    FpContext *contexto = nullptr;
    FpDevice *dispositivo = nullptr;
    // Whether fp_device_open succeeded on dispositivo. It decides whether comeca opens the device
    // first or runs at once, and whether esqueceDispositivo must close it.
    bool aberto = false;
    // Created per operation by comeca and dropped by termina, so a non-null value means an
    // operation started by comeca has not yet ended.
    GCancellable *cancelamento = nullptr;
    Operacao operacao = Operacao::Nenhuma;
    FpPrint *modelo = nullptr; // the template a verification compares with
    // The number of enroll stages the scanner reports, sent as the total of every andamento during
    // a capture.
    int total = 0;

    // Runs when the last shared reference goes, which may be a callback's after the LeitorDigital
    // is gone. It drops the GObject references still held.
    ~Estado()
    {
        if (modelo)
            g_object_unref(modelo);
        if (cancelamento)
            g_object_unref(cancelamento);
        if (dispositivo)
            g_object_unref(dispositivo);
        if (contexto)
            g_object_unref(contexto);
    }
};

namespace {

using EstadoPtr = std::shared_ptr<LeitorDigital::Estado>;

// What a libfprint callback receives: its own reference to the state.
EstadoPtr *referencia(const EstadoPtr &e)
{
    // Heap-allocated so it can travel as a gpointer. The receiving callback deletes it, which
    // keeps the state alive until then.
    return new EstadoPtr(e);
}

QString textoDoErro(const GError *e)
{
    if (!e)
        return QStringLiteral("Falha desconhecida no leitor de digitais.");
    if (g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return QStringLiteral("Leitura cancelada.");
    if (e->domain == FP_DEVICE_ERROR) {
        switch (e->code) {
        case FP_DEVICE_ERROR_REMOVED:
            return QStringLiteral("O leitor de digitais foi desconectado durante a leitura.");
        case FP_DEVICE_ERROR_BUSY:
            return QStringLiteral("O leitor de digitais está ocupado por outro programa.");
        case FP_DEVICE_ERROR_NOT_SUPPORTED:
            return QStringLiteral("O leitor de digitais não permite esta operação.");
        case FP_DEVICE_ERROR_DATA_INVALID:
            return QStringLiteral("A digital guardada não pertence a este leitor de digitais.");
        default:
            break;
        }
    }
    if (e->domain == FP_DEVICE_RETRY)
        return QStringLiteral("A leitura não foi aceita; tente novamente.");
    return QStringLiteral("Falha no leitor de digitais. Mensagem: ") + QString::fromUtf8(e->message);
}

QString textoDaRepeticao(const GError *e)
{
    // Non-retry errors fall back to textoDoErro, and a null error gives an empty string, which
    // andamento reads as a reading that was taken.
    if (!e || e->domain != FP_DEVICE_RETRY)
        return e ? textoDoErro(e) : QString();
    switch (e->code) {
    case FP_DEVICE_RETRY_TOO_SHORT:
        return QStringLiteral("Passagem curta demais; passe o dedo novamente.");
    case FP_DEVICE_RETRY_CENTER_FINGER:
        return QStringLiteral("Centralize o dedo no leitor e tente de novo.");
    case FP_DEVICE_RETRY_REMOVE_FINGER:
        return QStringLiteral("Retire o dedo do leitor e coloque-o de novo.");
    default:
        return QStringLiteral("Leitura não aceita; coloque o dedo novamente.");
    }
}

QImage imagemDaDigital(FpPrint *p)
{
    if (!p)
        return {};
    FpImage *img = fp_print_get_image(p);
    if (!img)
        return {};
    gsize tamanho = 0;
    const guchar *dados = fp_image_get_data(img, &tamanho);
    const int largura = int(fp_image_get_width(img));
    const int altura = int(fp_image_get_height(img));
    // One byte per pixel, so the data must hold at least width times height bytes; a 256 by 360
    // image needs 92160.
    if (!dados || largura <= 0 || altura <= 0 || gsize(largura) * gsize(altura) > tamanho)
        return {};
    // Stride equals width for 8-bit grey. copy gives the QImage its own pixels, since the caller
    // releases the print holding the buffer right after.
    return QImage(dados, largura, altura, largura, QImage::Format_Grayscale8).copy();
}

// Forgets the scanner after a failure, so the next operation looks again
// (a scanner may have been unplugged or replaced).
void esqueceDispositivo(LeitorDigital::Estado &e)
{
    if (e.dispositivo) {
        if (e.aberto)
            fp_device_close(e.dispositivo, nullptr, nullptr, nullptr);
        g_object_unref(e.dispositivo);
        e.dispositivo = nullptr;
    }
    e.aberto = false;
    if (e.contexto) {
        g_object_unref(e.contexto);
        e.contexto = nullptr;
    }
}

// The common end of every operation. It clears operacao and the cancellable before emitting, so a
// slot that starts a new operation finds the object free.
void termina(const EstadoPtr &e, bool ok, const QByteArray &modelo, const QString &erro)
{
    const Operacao op = e->operacao;
    e->operacao = Operacao::Nenhuma;
    if (e->cancelamento) {
        g_object_unref(e->cancelamento);
        e->cancelamento = nullptr;
    }
    LeitorDigital *dono = e->dono;
    // A failure with a message, or an object already destroyed, forgets the scanner. A plain
    // mismatch or an empty-error end keeps it open for the next operation.
    if ((!ok && !erro.isEmpty()) || !dono)
        esqueceDispositivo(*e);
    if (!dono)
        return;
    if (op == Operacao::Captura)
        Q_EMIT dono->capturaConcluida(ok, modelo, erro);
    else if (op == Operacao::Verificacao)
        Q_EMIT dono->verificacaoConcluida(ok, erro);
}

void aoInscrever(GObject *origem, GAsyncResult *resultado, gpointer dados)
{
    // Takes ownership of the reference that referencia made, so it is deleted on every return
    // path.
    std::unique_ptr<EstadoPtr> ref(static_cast<EstadoPtr *>(dados));
    const EstadoPtr &e = *ref;
    GError *erro = nullptr;
    FpPrint *digital = fp_device_enroll_finish(FP_DEVICE(origem), resultado, &erro);
    if (!digital) {
        const QString texto = textoDoErro(erro);
        g_clear_error(&erro);
        termina(e, false, {}, texto);
        return;
    }
    if (e->dono) {
        const QImage img = imagemDaDigital(digital);
        if (!img.isNull())
            Q_EMIT e->dono->imagem(img);
    }
    guchar *bytes = nullptr;
    gsize tamanho = 0;
    QByteArray modelo;
    if (fp_print_serialize(digital, &bytes, &tamanho, &erro)) {
        modelo = QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(tamanho));
        g_free(bytes);
    }
    g_object_unref(digital);
    // Covers a failed serialization and a zero-length one. In the zero-length case erro may be
    // null, and then the generic text is shown.
    if (modelo.isEmpty()) {
        const QString texto = textoDoErro(erro);
        g_clear_error(&erro);
        termina(e, false, {}, texto);
        return;
    }
    termina(e, true, modelo, {});
}

void aoProgredir(FpDevice *, gint etapa, FpPrint *digital, gpointer dados, GError *erro)
{
    // Not deleted here, because progress runs once per stage. liberaReferencia frees this
    // reference when the enrollment ends.
    auto *ref = static_cast<EstadoPtr *>(dados);
    const EstadoPtr &e = *ref;
    if (!e->dono)
        return;
    const QImage img = imagemDaDigital(digital);
    if (!img.isNull())
        Q_EMIT e->dono->imagem(img);
    // etapa counts the stages completed so far. A retry error arrives with its reason as the aviso
    // text.
    Q_EMIT e->dono->andamento(etapa, e->total, textoDaRepeticao(erro));
}

void liberaReferencia(gpointer dados)
{
    delete static_cast<EstadoPtr *>(dados);
}

void aoVerificar(GObject *origem, GAsyncResult *resultado, gpointer dados)
{
    std::unique_ptr<EstadoPtr> ref(static_cast<EstadoPtr *>(dados));
    const EstadoPtr &e = *ref;
    GError *erro = nullptr;
    gboolean confere = FALSE;
    FpPrint *lida = nullptr;
    const gboolean ok = fp_device_verify_finish(FP_DEVICE(origem), resultado, &confere, &lida, &erro);
    if (lida) {
        if (e->dono) {
            const QImage img = imagemDaDigital(lida);
            if (!img.isNull())
                Q_EMIT e->dono->imagem(img);
        }
        g_object_unref(lida);
    }
    if (!ok) {
        // A reading the scanner did not accept is a finger not verified, not a fault.
        const bool repeticao = erro && erro->domain == FP_DEVICE_RETRY;
        const QString texto = repeticao ? textoDaRepeticao(erro) : textoDoErro(erro);
        g_clear_error(&erro);
        // Ends with no error, so the scanner stays open and verificacaoConcluida reports a plain
        // mismatch. The reason reaches the window afterward as an andamento with zero counts.
        if (repeticao) {
            termina(e, false, {}, {});
            if (e->dono)
                Q_EMIT e->dono->andamento(0, 0, texto);
        } else {
            termina(e, false, {}, texto);
        }
        return;
    }
    // confere is the match result; ok only says that the scan completed.
    termina(e, confere, {}, {});
}

void executa(const EstadoPtr &e)
{
    if (e->dono)
        Q_EMIT e->dono->aguardandoDedo();
    if (e->operacao == Operacao::Captura) {
        e->total = fp_device_get_nr_enroll_stages(e->dispositivo);
        if (e->dono)
            Q_EMIT e->dono->andamento(0, e->total, QString());
        FpPrint *modelo = fp_print_new(e->dispositivo);
        fp_print_set_finger(modelo, FP_FINGER_UNKNOWN);
        fp_print_set_description(modelo, "Configurador Kelvo");
        // Two references are made. One is for the progress callback and is freed by
        // liberaReferencia when the library drops it; the other is for the finish callback, which
        // frees its own.
        fp_device_enroll(e->dispositivo, modelo, e->cancelamento, aoProgredir, referencia(e),
                         liberaReferencia, aoInscrever, referencia(e));
    } else {
        // Compares against the template that verifica deserialized into e->modelo, with no
        // progress callback.
        fp_device_verify(e->dispositivo, e->modelo, e->cancelamento, nullptr, nullptr, nullptr, aoVerificar,
                         referencia(e));
    }
}

void aoAbrir(GObject *origem, GAsyncResult *resultado, gpointer dados)
{
    std::unique_ptr<EstadoPtr> ref(static_cast<EstadoPtr *>(dados));
    const EstadoPtr &e = *ref;
    GError *erro = nullptr;
    if (!fp_device_open_finish(FP_DEVICE(origem), resultado, &erro)) {
        // Cancellation keeps the short cancelled text. Any other open failure gets the library's
        // message after a prefix.
        const QString texto =
            g_error_matches(erro, G_IO_ERROR, G_IO_ERROR_CANCELLED)
                ? textoDoErro(erro)
                : QStringLiteral("Não foi possível abrir o leitor de digitais. Mensagem: ") +
                      QString::fromUtf8(erro ? erro->message : "");
        g_clear_error(&erro);
        termina(e, false, {}, texto);
        return;
    }
    e->aberto = true;
    executa(e);
}

} // namespace

// The timer drains every ready GLib event without blocking, then stops itself once no operation
// runs. comeca starts it only when Qt's loop does not already dispatch GLib.
LeitorDigital::LeitorDigital(QObject *parent) : QObject(parent), d(std::make_shared<Estado>())
{
    d->dono = this;
    m_bomba.setInterval(20);
    connect(&m_bomba, &QTimer::timeout, this, [this] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (!ocupado())
            m_bomba.stop();
    });
}

LeitorDigital::~LeitorDigital()
{
    // Cleared first so that no callback emits on a destroyed object.
    d->dono = nullptr;
    // A running operation releases the scanner when its callback comes.
    if (d->cancelamento)
        g_cancellable_cancel(d->cancelamento);
    else
        esqueceDispositivo(*d);
}

bool LeitorDigital::lacoGlibIntegrado()
{
    const QAbstractEventDispatcher *despachante = QAbstractEventDispatcher::instance();
    // Recognised by the dispatcher's class name, which contains Glib for Qt's GLib-based
    // dispatcher.
    return despachante && QByteArray(despachante->metaObject()->className()).contains("Glib");
}

bool LeitorDigital::ocupado() const
{
    return d->operacao != Operacao::Nenhuma;
}

bool LeitorDigital::captura()
{
    if (ocupado())
        return false;
    d->operacao = Operacao::Captura;
    comeca();
    return true;
}

bool LeitorDigital::verifica(const QByteArray &modelo)
{
    if (ocupado())
        return false;
    GError *erro = nullptr;
    FpPrint *digital = fp_print_deserialize(reinterpret_cast<const guchar *>(modelo.constData()),
                                            gsize(modelo.size()), &erro);
    // The reason for a failed deserialization is dropped; the user gets one fixed text.
    g_clear_error(&erro);
    if (d->modelo)
        g_object_unref(d->modelo);
    d->modelo = digital;
    // Set even when the template is invalid, so ocupado stays true until the deferred end arrives
    // and termina emits verificacaoConcluida.
    d->operacao = Operacao::Verificacao;
    if (!digital) {
        terminaDepois(QStringLiteral("A digital a verificar não é um modelo válido."));
        return true;
    }
    comeca();
    return true;
}

void LeitorDigital::terminaDepois(const QString &erro)
{
    // Reported from the event loop, as every other end is.
    const EstadoPtr e = d;
    // The state is captured by value so termina gets its own reference. The call runs on a later
    // pass of the event loop.
    QTimer::singleShot(0, this, [e, erro] { termina(e, false, {}, erro); });
}

void LeitorDigital::comeca()
{
    d->cancelamento = g_cancellable_new();
    if (!lacoGlibIntegrado())
        m_bomba.start();
    // A known scanner is reused; only after esqueceDispositivo does the code search again.
    if (!d->dispositivo) {
        // A new context each time the scanner is looked for: it finds a scanner
        // plugged in since the last look.
        d->contexto = fp_context_new();
        GPtrArray *lista = fp_context_get_devices(d->contexto);
        if (!lista || lista->len == 0) {
            g_object_unref(d->contexto);
            d->contexto = nullptr;
            terminaDepois(QStringLiteral("Nenhum leitor de digitais foi encontrado neste computador."));
            return;
        }
        // Only the first scanner listed is used, held by a reference of its own.
        d->dispositivo = FP_DEVICE(g_object_ref(g_ptr_array_index(lista, 0)));
    }
    // Still open from an earlier operation, as between a capture and its verification, so the
    // operation runs at once.
    if (d->aberto)
        executa(d);
    else
        fp_device_open(d->dispositivo, d->cancelamento, aoAbrir, referencia(d));
}

void LeitorDigital::cancela()
{
    // Only requests cancellation. The pending callback then ends the operation with the cancelled
    // text.
    if (d->cancelamento)
        g_cancellable_cancel(d->cancelamento);
}

void LeitorDigital::libera()
{
    // Skipped while busy, because the running operation's callbacks still use the device.
    if (!ocupado())
        esqueceDispositivo(*d);
}

} // namespace kelvo::plataforma
