#pragma once
// DetectaIntegracao: at start-up, notices the Horatrix RH databases on the
// server of the main connection and, by the integration level, copies the HR
// companies and their active employees into the program's own tables.

#include <QString>
#include <QStringList>
#include <functional>

namespace kelvo {

struct ResultadoDeteccao
{
    bool encontrado = false; // the HR main database exists
    bool integrou = false;   // the company list was walked
    int empresasEncontradas = 0;
    int empresasNovas = 0;
    int empresasSemBanco = 0; // company databases that could not be opened (skipped)
    int colaboradoresAdicionados = 0;
    QStringList falhas; // lines written to logintegra.txt
};

// The whole detection.  `mostraJanelaIntegracao` shows the integration window
// modally when INTEGRA/EXIBIR is set (nothing is shown without it).  The caller
// suspends the employee rules around it (MarcaColaboradorNoEscopo).
ResultadoDeteccao DetectaIntegracao(const std::function<void()> &mostraJanelaIntegracao = {});

// The statement that adds a company's active HR employees the program lacks,
// run on the main connection; `proprio` is the program's database and
// `empresa` the company database, both reached by name.  The company key is
// bound as :pidempresa.
QString sqlImportaColaboradoresHoratrix(bool sqlServer, const QString &proprio, const QString &empresa);

// Appends "dd/mm/yyyy hh:nn:ss - Falha ao integrar com Horatrix. Mensagem: " +
// texto to logintegra.txt in the program folder; returns the line.
QString registraFalhaIntegracao(const QString &texto);

} // namespace kelvo
