// The technician's REP2 diagnostic for a registered REP and the manual.
#include "app/acoes/acoesoperacoes.h"

#include "data/dmdados.h"
#include "data/interacao.h"
#include "device/common/parametros.h"
#include "device/gen2/diagnosticorep2.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

namespace kelvo {

QString caminhoManual()
{
    // The manual is looked for in a manual folder beside the executable, whatever the working
    // directory is.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/manual/index.html");
}

void abreManual()
{
    const QString arquivo = caminhoManual();
    // A missing file is reported without asking the system; the same warning covers a viewer that
    // fails to open it.
    if (!QFileInfo::exists(arquivo) || !QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo)))
        avisa(QStringLiteral("Não foi possível abrir o manual: ") + arquivo);
}

void abrirDiagnosticoDoColetor(QWidget *parent, int idcoletor)
{
    QSqlQuery q(dmDados().ConexaoBD());
    q.prepare(QStringLiteral("select * from tbcoletor where idcoletor = :pidcoletor"));
    q.bindValue(QStringLiteral(":pidcoletor"), idcoletor);
    // An unknown id or a failed query ends quietly, with no message.
    if (!q.exec() || !q.next())
        return;
    const QSqlRecord r = q.record();
    // Only models that geracaoDoModelo puts in generation 2 get the diagnostic, which receives the
    // row turned into link parameters.
    if (geracaoDoModelo(r.value(QStringLiteral("modelocoletor")).toString()) != 2) {
        informa(
            QStringLiteral("O diagnóstico está disponível apenas para REPs da nova geração (modelo REP2)."));
        return;
    }
    abrirDiagnosticoREP2(parent, preencheParametros(r));
}

} // namespace kelvo
