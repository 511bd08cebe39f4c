/*
 * Makes a window self-deleting and application-modal, centres it over the opener's top-level
 * window when there is one, and shows it without waiting.
 */
#include "janelas/comum/modal.h"

#include <QRect>
#include <QWidget>

namespace kelvo {

void mostraModalSobre(QWidget *janela, QWidget *parent)
{
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->setWindowModality(Qt::ApplicationModal);
    if (parent) {
        QRect r = janela->frameGeometry();
        r.moveCenter(parent->window()->frameGeometry().center());
        janela->move(r.topLeft());
    }
    janela->show();
}

} // namespace kelvo
