#pragma once
// The program speaks Brazilian Portuguese: Qt's own texts (file dialogs,
// standard buttons, context menus of the edit boxes) come from Qt's
// translation for pt_BR, and dates and numbers follow the Brazilian locale.

class QCoreApplication;

namespace kelvo {

// Sets the locale and loads Qt's pt_BR translation into `app`.  False when the
// translation file is not installed (the program goes on with Qt's English
// texts for its standard dialogs).
bool instalaIdioma(QCoreApplication &app);

} // namespace kelvo
