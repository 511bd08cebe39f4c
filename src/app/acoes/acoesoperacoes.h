#pragma once

#include <QString>

class QWidget;

namespace kelvo {

// The manual shipped beside the executable.
QString caminhoManual();
// Opens the manual in the system's viewer; a warning names the file when it cannot.
void abreManual();

// The new-generation diagnostic window for a registered REP; other models get
// a message.
void abrirDiagnosticoDoColetor(QWidget *parent, int idcoletor);

} // namespace kelvo
