#pragma once
// A one-use window (a QMainWindow or a widget that is not a dialog) shown as
// the dialogs are: modal over the whole program, centred over the window that
// opened it, deleted when it closes.  Returns at once.

class QWidget;

namespace kelvo {

void mostraModalSobre(QWidget *janela, QWidget *parent);

} // namespace kelvo
