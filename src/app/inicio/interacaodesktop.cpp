/*
 * Maps the program's Interacao calls onto modal QMessageBox dialogs parented to the active window,
 * with the text changed to line feeds and shown as plain text. instalaInteracaoDesktop registers
 * one static instance for the whole run.
 */
#include "app/inicio/interacaodesktop.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kelvo {

namespace {
QMessageBox::Icon iconeDaCaixa(Icone i)
{
    switch (i) {
    case Icone::Informacao:
        return QMessageBox::Information;
    case Icone::Aviso:
        return QMessageBox::Warning;
    case Icone::Erro:
        return QMessageBox::Critical;
    case Icone::Pergunta:
        return QMessageBox::Question;
    case Icone::Nenhum:
        break;
    }
    // Icone::Nenhum, and any value not listed, gives a box with no icon.
    return QMessageBox::NoIcon;
}
} // namespace

QString textoParaCaixa(const QString &texto)
{
    QString t = texto;
    // Pairs are replaced first so that one break stays one: "a\r\nb" becomes "a\nb", whereas
    // replacing lone carriage returns first would give "a\n\nb".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void InteracaoDesktop::mensagem(const QString &texto, Icone icone, const QString &titulo)
{
    QMessageBox caixa(iconeDaCaixa(icone), titulo, textoParaCaixa(texto), QMessageBox::NoButton,
                      QApplication::activeWindow());
    caixa.setTextFormat(Qt::PlainText);
    QPushButton *ok = caixa.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    caixa.setDefaultButton(ok);
    // OK is both the default and the escape button, so Enter, Esc and closing the box all end it
    // the same way.
    caixa.setEscapeButton(ok);
    caixa.exec();
}

namespace {
bool perguntaNaCaixa(const QString &texto, const QString &titulo, Icone icone, bool padraoNao)
{
    QMessageBox caixa(iconeDaCaixa(icone), titulo, textoParaCaixa(texto), QMessageBox::NoButton,
                      QApplication::activeWindow());
    caixa.setTextFormat(Qt::PlainText);
    QPushButton *sim = caixa.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton *nao = caixa.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    caixa.setDefaultButton(padraoNao ? nao : sim);
    // Esc and the close button count as "Não"; the answer is true only when "Sim" was clicked.
    caixa.setEscapeButton(nao);
    caixa.exec();
    return caixa.clickedButton() == sim;
}
} // namespace

bool InteracaoDesktop::pergunta(const QString &texto, const QString &titulo, Icone icone)
{
    return perguntaNaCaixa(texto, titulo, icone, false);
}

bool InteracaoDesktop::perguntaPadraoNao(const QString &texto, const QString &titulo, Icone icone)
{
    return perguntaNaCaixa(texto, titulo, icone, true);
}

void instalaInteracaoDesktop()
{
    // It is a function-local static, so the pointer handed to definirInteracao stays valid until
    // the program ends.
    static InteracaoDesktop desktop;
    definirInteracao(&desktop);
}

} // namespace kelvo
