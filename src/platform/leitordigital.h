#pragma once
// The fingerprint scanner, over libfprint 2: the first scanner the library
// finds.  Three operations: images go to whoever listens to `imagem`; capture
// enrolls a finger and gives its template (the serialized print) and a flag;
// verify scans the finger again and says whether it matches that template.
//
// libfprint works asynchronously on GLib's main context.  Qt on Linux runs its
// event loop on that same context (its GLib event dispatcher), so the library's
// callbacks arrive in the Qt event loop and the windows stay responsive; where
// Qt runs without GLib, a short timer pumps the context while an operation runs.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

namespace kelvo::plataforma {

class LeitorDigital : public QObject
{
    Q_OBJECT
public:
    explicit LeitorDigital(QObject *parent = nullptr);
    ~LeitorDigital() override;

    // True while a capture or verification runs.
    bool ocupado() const;

    // Starts a capture; false (and nothing happens) while another operation
    // runs.  Ends with `capturaConcluida`.
    bool captura();
    // Starts a verification against a template `captura` gave; false while
    // another operation runs.  Ends with `verificacaoConcluida`.
    bool verifica(const QByteArray &modelo);
    // Stops the running operation; its end signal then carries "cancelada".
    void cancela();
    // Releases the scanner (it is kept open between a capture and its verification).
    void libera();

    // True when libfprint's callbacks are delivered by Qt's own event loop.
    static bool lacoGlibIntegrado();

Q_SIGNALS:
    // The scanner's image of the finger, when the device gives one.
    void imagem(const QImage &imagem);
    // Enrollment progress: `feitas` of `total` readings done; `aviso` says why
    // the last reading was not taken (empty when it was).
    void andamento(int feitas, int total, const QString &aviso);
    // The scanner is open and waits for the finger.
    void aguardandoDedo();
    // `capturou` false with empty `erro`: no template (the flag is zero).
    void capturaConcluida(bool capturou, const QByteArray &modelo, const QString &erro);
    void verificacaoConcluida(bool confere, const QString &erro);

public:
    struct Estado;

private:
    void comeca();
    void terminaDepois(const QString &erro);

    std::shared_ptr<Estado> d;
    QTimer m_bomba;
};

} // namespace kelvo::plataforma
