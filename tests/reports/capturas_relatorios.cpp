// Pictures of the report windows for docs/relatorios: each report's preview
// with the data of the database the settings file names, the collections
// filter and the two e-mail windows.
//   capturas_relatorios --ini sistema.INI --user U --password P --out DIR --from D --to D

#include "data/atualizabanco.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/sistema.h"
#include "janelas/comum/campodata.h"
#include "reports/janelas/filtros.h"
#include "reports/janelas/janelasemail.h"
#include "reports/janelas/preview.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>

using namespace kelvo;
using namespace kelvo::relatorios;

namespace {
// Runs a local event loop for ms milliseconds so painting and timers are handled while main waits;
// app.exec is never called, so this is the only place events are processed.
void espera(int ms)
{
    QEventLoop l;
    QTimer::singleShot(ms, &l, &QEventLoop::quit);
    l.exec();
}
// Waits 300 ms for the window to paint, then saves its grab; a failed save is only printed, and
// the run goes on.
void salva(QWidget *w, const QString &arquivo)
{
    espera(300);
    if (!w->grab().save(arquivo))
        std::fprintf(stderr, "não gravou %s\n", qPrintable(arquivo));
}
} // namespace

// Every option takes a value. The folder and settings file are set before leConfigBanco reads
// them, and then the user and password from the command line replace the stored login.
// aposConectar is assigned before conecta so AtualizaBanco runs once connected. A failed
// connection prints the error and exits with 1.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser p;
    for (const char *o : {"ini", "user", "password", "out", "from", "to"})
        p.addOption(QCommandLineOption(QString::fromLatin1(o), QString(), QStringLiteral("v")));
    p.process(app);
    const QString ini = p.value("ini");
    definirPastaPrograma(QFileInfo(ini).absolutePath());
    abrirArquivoConfig(QFileInfo(ini).absoluteFilePath());
    leConfigBanco();
    configBanco().usuarioLogin = p.value("user");
    configBanco().senhaLogin = p.value("password");
    TdmDados dm;
    dm.aposConectar = [] { AtualizaBanco(); };
    ErroBanco e;
    if (!dm.conecta(&e)) {
        std::fprintf(stderr, "%s\n", qPrintable(e.texto()));
        return 1;
    }
    const QString pasta = p.value("out") + QLatin1Char('/');
    Filtros f;
    // Dates are read as dd/MM/yyyy; text in any other form gives an invalid QDate.
    f.de = QDate::fromString(p.value("from"), "dd/MM/yyyy");
    f.ate = QDate::fromString(p.value("to"), "dd/MM/yyyy");
    const QList<QPair<TipoRelatorio, QString>> relatorios{{TipoRelatorio::Empresas, "empresas"},
                                                          {TipoRelatorio::Departamentos, "departamentos"},
                                                          {TipoRelatorio::Colaboradores, "colaboradores"},
                                                          {TipoRelatorio::Coletas, "coletas"},
                                                          {TipoRelatorio::Pontos, "pontos"}};
    // Each report is prepared with the same date filter; a failure prints its error and exits with
    // 1, keeping the pictures already saved. The preview is given a fixed 1100x740 size, polled
    // every 100 ms until pronto, and destroyed at the end of each pass.
    for (const auto &[tipo, nome] : relatorios) {
        QString erro;
        auto c = preparaRelatorio(tipo, f, &erro);
        if (!c) {
            std::fprintf(stderr, "%s\n", qPrintable(erro));
            return 1;
        }
        TfPreviewRelatorio preview(std::move(c));
        preview.resize(1100, 740);
        preview.show();
        while (!preview.pronto())
            espera(100);
        salva(&preview, pasta + nome + ".png");
    }
    TfFiltroColetas filtro;
    filtro.show();
    salva(&filtro, pasta + "filtro-coletas.png");
    TfFiltroPontos pontos;
    // The points filter gets the same dates and a chosen employee before it is shown.
    pontos.dtInicio->defineData(f.de);
    pontos.dtFim->defineData(f.ate);
    pontos.cxColaborador->escolhe(QStringLiteral("Ana Paula Souza"), QStringLiteral("012000010000"));
    pontos.show();
    salva(&pontos, pasta + "filtro-pontos.png");
    TfConfigMail config;
    config.show();
    salva(&config, pasta + "config-email.png");
    TfEnviaEmailRelatorio envio;
    // The e-mail window is filled with a subject, recipients, a message and an attachment path in
    // the output folder before its picture is taken.
    envio.edAssunto->setText(QStringLiteral("Enviando relatório Listagem de pontos"));
    envio.edDestinatarios->setText(QStringLiteral("rh@padaria.com.br, gerencia@padaria.com.br"));
    envio.mmMensagem->setPlainText(QStringLiteral("Segue a listagem de pontos das últimas três semanas."));
    envio.defineAnexos({pasta + "relatorio.pdf"});
    envio.show();
    salva(&envio, pasta + "enviar-email.png");
    return 0;
}
