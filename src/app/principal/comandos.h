#pragma once
// The main window's commands: every menu, menu entry, toolbar button and left
// button, one line each, in the order they appear (comandos.cpp).  The window
// builds itself from that table; to add a command, add its line where it
// belongs there.

#include <QString>
#include <QStyle>

#include <functional>

namespace kelvo {

class TfmMain;

struct Comando
{
    // Where a line puts its command.
    enum class Onde
    {
        Menus,   // the menu bar (`menu` is the path of captions, "R&elatórios/&Cadastros")
        Barra,   // the toolbar
        MenuRep, // the REP menu: the list's pop-up and the "&Opções" button
        Botoes,  // the buttons at the left of the list
    };
    enum class Tipo
    {
        Acao,         // runs `faz`
        Submenu,      // opens a menu named `texto` inside `menu`
        Separador,    // a line between entries
        Visualizacao, // one of the three view modes (`modo`), checked in step in every menu
    };
    // What a command does.  idcoletor is the selected REP's key for commands
    // that need one (never 0 then), 0 for the others.
    using Acao = std::function<void(TfmMain &janela, int idcoletor)>;

    Onde onde = Onde::Menus;
    Tipo tipo = Tipo::Acao;
    QString menu;  // path inside `onde`, captions joined by "/"; empty = its top level
    QString texto; // caption, with its access key
    QString nome;  // object name; a name used before places that same action again
    QString dica;
    QStyle::StandardPixmap icone = QStyle::SP_CustomBase; // SP_CustomBase: no icon
    bool precisaRep = false;                              // enabled only while a REP is selected
    int modo = -1;                                        // view mode of a Visualizacao line
    Acao faz;
};

// The table, in order.
const QList<Comando> &comandosDaJanelaPrincipal();

} // namespace kelvo
