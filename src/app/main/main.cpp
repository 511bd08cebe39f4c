// Program entry of the Configurador Kelvo.

#include "app/inicio/idioma.h"
#include "app/inicio/inicio.h"
#include "app/inicio/interacaodesktop.h"
#include "app/principal/mainwindow.h"
#include "app/principal/splash.h"
#include "data/dmdados.h"
#include "platform/instancia.h"
#include "registers/leitores/tfmcadastradig.h"

#include <QApplication>
#include <QTimer>

namespace {
// How long the opening picture stays before the start-up goes on.
constexpr int kSplashMs = 3000;
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Configurador Kelvo"));
    kelvo::instalaIdioma(app);

    // One copy per user session; a second start brings the first forward and
    // ends without a word.
    kelvo::InstanciaUnica instancia;
    if (!instancia.tornaPrimeira())
        return 0;

    kelvo::instalaInteracaoDesktop();
    // The splash and the start-up windows come and go before the main window:
    // none of them closing may end the program.
    app.setQuitOnLastWindowClosed(false);

    auto splash = std::make_unique<kelvo::TFmSplash>();
    splash->show();

    std::unique_ptr<kelvo::TdmDados> dados;
    std::unique_ptr<kelvo::TfmMain> principal;
    std::unique_ptr<kelvo::TfmCadastraDig> cadastraDig;
    QObject::connect(&instancia, &kelvo::InstanciaUnica::ativacaoPedida, &app, [&] {
        if (principal) {
            principal->trazParaFrente();
        } else if (QWidget *w = QApplication::activeModalWidget()) {
            w->raise();
            w->activateWindow();
        }
    });

    QTimer::singleShot(kSplashMs, &app, [&] {
        splash->close();
        splash.reset();
        dados = std::make_unique<kelvo::TdmDados>();
        principal = kelvo::iniciaSistema(*dados, kelvo::janelasDesktop());
        if (!principal) {
            app.exit(1);
            return;
        }
        app.setQuitOnLastWindowClosed(true);
        principal->show();
        // The fingerprint capture window: made once, hidden, shown whenever a
        // finger is added.
        cadastraDig = std::make_unique<kelvo::TfmCadastraDig>(principal.get());
        kelvo::definirFmCadastraDig(cadastraDig.get());
    });

    const int codigo = app.exec();
    cadastraDig.reset();
    principal.reset();
    dados.reset();
    return codigo;
}
