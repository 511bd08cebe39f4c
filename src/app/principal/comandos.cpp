// The main window's commands, one line each, in the order the window shows
// them.  A new command is one more line here, placed where it must appear:
//
//   acao(Menus, "&Cadastros", "&Empresas", "actCadastroEmpresas", [](TfmMain &j, int) { ... }),
//
// A command on a REP is a `comRep` line: it is enabled only with a REP
// selected and receives that REP's key.  A command shown in two places (the
// toolbar and the REP menu) is written twice with the same object name: the
// second line places the same action again.  Menus are opened by a `submenu`
// line before their entries.
#include "app/principal/comandos.h"

#include "analiseafd/tfanalisaafd.h"
#include "app/acoes/acoesoperacoes.h"
#include "app/acoes/acoesrep.h"
#include "app/principal/mainwindow.h"
#include "app/principal/splash.h"
#include "data/dataset.h"
#include "data/dmdados.h"
#include "integration/colaboradores/janelas/tfenviarecebecolaborador.h"
#include "integration/colaboradores/janelas/tfmimportacolab.h"
#include "integration/colaboradores/janelas/tfmlayoutimportacao.h"
#include "integration/rh/janelas/tfintegracao.h"
#include "operations/coletaafd.h"
#include "operations/enviarecebeempresa.h"
#include "operations/tfenviarecebeempresa.h"
#include "operations/reemissaoafd.h"
#include "operations/tfcoletaafd.h"
#include "operations/tfenviarecebedigital.h"
#include "registers/registros.h"
#include "registers/tfusuario.h"
#include "reports/janelas/filtros.h"

#include <memory>

namespace kelvo {

namespace {

using Onde = Comando::Onde;
using Tipo = Comando::Tipo;
// Short names, so each table line reads as a place followed by its fields.
constexpr Onde Menus = Onde::Menus;
constexpr Onde Barra = Onde::Barra;
constexpr Onde MenuRep = Onde::MenuRep;
constexpr Onde Botoes = Onde::Botoes;

// A Submenu line creates a menu captioned texto inside the menu at path menu. Later lines reach it
// by the joined path: menu "Con&figurações" with texto "&Exibir" gives "Con&figurações/&Exibir".
Comando submenu(Onde onde, const QString &menu, const QString &texto, const QString &nome)
{
    Comando c;
    c.onde = onde;
    c.tipo = Tipo::Submenu;
    c.menu = menu;
    c.texto = texto;
    c.nome = nome;
    return c;
}

// With menu left empty, the separator goes at the top level of its place; for MenuRep that is the
// REP menu itself.
Comando separador(Onde onde, const QString &menu = {})
{
    Comando c;
    c.onde = onde;
    c.tipo = Tipo::Separador;
    c.menu = menu;
    return c;
}

// tipo keeps its default, Acao. An icone of SP_CustomBase and an empty dica give an entry with no
// icon and no tooltip.
Comando acao(Onde onde, const QString &menu, const QString &texto, const QString &nome, Comando::Acao faz,
             QStyle::StandardPixmap icone = QStyle::SP_CustomBase, const QString &dica = {})
{
    Comando c;
    c.onde = onde;
    c.menu = menu;
    c.texto = texto;
    c.nome = nome;
    c.faz = std::move(faz);
    c.icone = icone;
    c.dica = dica;
    return c;
}

// Same as acao, except the window enables it only while a REP is selected and passes it that REP's
// key instead of 0.
Comando comRep(Onde onde, const QString &menu, const QString &texto, const QString &nome, Comando::Acao faz,
               QStyle::StandardPixmap icone = QStyle::SP_CustomBase, const QString &dica = {})
{
    Comando c = acao(onde, menu, texto, nome, std::move(faz), icone, dica);
    c.precisaRep = true;
    return c;
}

// modo is 0 for icons, 1 for list and 2 for details, the values the window's view switch accepts.
// The entry whose modo equals the current mode is the checked one.
Comando visualizacao(Onde onde, const QString &menu, const QString &texto, int modo)
{
    Comando c;
    c.onde = onde;
    c.tipo = Tipo::Visualizacao;
    c.menu = menu;
    c.texto = texto;
    c.modo = modo;
    return c;
}

// What the commands do.  Windows of other parts that change a REP's row (a
// company received, a collection) are followed by a new reading of the list.
void novoRep(TfmMain &j, int)
{
    // The second argument is ignored here: plain acao lines always receive 0.
    j.acoesRep()->novoRep();
}
void autoscan(TfmMain &j, int)
{
    j.acoesRep()->autoscan();
}
void abreMenuRep(TfmMain &j, int)
{
    // Opens the REP menu 100 px right of and below the window's position. The window's abreMenuRep
    // refuses to open it without a selection.
    j.abreMenuRep(j.pos() + QPoint(100, 100));
}
void excluir(TfmMain &j, int id)
{
    j.acoesRep()->exclui(id);
}
void status(TfmMain &j, int id)
{
    j.acoesRep()->mostraStatus(id);
}
void dataHora(TfmMain &j, int id)
{
    j.acoesRep()->enviaDataHora(id);
}
void empresa(TfmMain &j, int id)
{
    abreEnviaRecebeEmpresa(&j, id);
    j.atualizaLista();
}
void colaborador(TfmMain &j, int id)
{
    // Unlike empresa, coleta and diagnostico, no reload of the list follows this window.
    abreEnviaRecebeColaborador(&j, id);
}
void exportacaoColaboradores(TfmMain &j, int)
{
    abreExportacaoColaboradores(&j);
}
void importacaoColaboradores(TfmMain &j, int)
{
    abreImportacaoColaboradores(&j);
}
void layoutImportacao(TfmMain &j, int)
{
    abreLayoutImportacao(&j);
}
void transfereDigitais(TfmMain &j, int id)
{
    abreEnviaRecebeDigital(&j, id);
}
void coleta(TfmMain &j, int id)
{
    coletarAFD(&j, id);
    j.atualizaLista();
}
void diagnostico(TfmMain &j, int id)
{
    abrirDiagnosticoDoColetor(&j, id);
    // The list is reloaded even when the model was not REP2 and only a message was shown.
    j.atualizaLista();
}
// The registers: each window is made for one modal showing over the main one.
template <typename Janela> void abreCadastro(TfmMain &j)
{
    // Held by unique_ptr, so the register window is destroyed as soon as exec returns, and nothing
    // of it survives between openings.
    auto w = std::make_unique<Janela>(&j);
    w->exec();
}
void empresas(TfmMain &j, int)
{
    abreCadastro<TfEmpresa>(j);
}
void departamentos(TfmMain &j, int)
{
    abreCadastro<TfDepto>(j);
}
void colaboradores(TfmMain &j, int)
{
    abreCadastro<TfColaborador>(j);
}
void usuarios(TfmMain &j, int)
{
    abreCadastro<TfUsuario>(j);
}
// The REP register, on the selected REP when there is one; the list is read
// again after it closes.
void reps(TfmMain &j, int id)
{
    // The key is set as the pidcoletor parameter of the shared tbColetor dataset before the window
    // opens. With 0, as from Cadastros > REP, that parameter is not touched here.
    if (id > 0)
        dmDados().tbColetor->defineParametro(QStringLiteral("pidcoletor"), id);
    abreCadastro<TfColetor>(j);
    j.atualizaLista();
}
void sair(TfmMain &j, int)
{
    // close goes through closeEvent, which asks for confirmation first.
    j.close();
}
void opcoes(TfmMain &j, int)
{
    // Reached from Configurações > &Opções and needs no REP.
    j.acoesRep()->opcoes();
}
void integracao(TfmMain &j, int)
{
    mostraIntegracao(&j);
}
void reemissao(TfmMain &j, int)
{
    abrirReemissaoAFD(&j);
}
void relEmpresas(TfmMain &j, int)
{
    // Each report entry opens the report window for its own TipoRelatorio.
    relatorios::abreRelatorioDoMenu(&j, relatorios::TipoRelatorio::Empresas);
}
void relDepartamentos(TfmMain &j, int)
{
    relatorios::abreRelatorioDoMenu(&j, relatorios::TipoRelatorio::Departamentos);
}
void relColaboradores(TfmMain &j, int)
{
    relatorios::abreRelatorioDoMenu(&j, relatorios::TipoRelatorio::Colaboradores);
}
void relPontos(TfmMain &j, int)
{
    relatorios::abreRelatorioDoMenu(&j, relatorios::TipoRelatorio::Pontos);
}
void relColetas(TfmMain &j, int)
{
    relatorios::abreRelatorioDoMenu(&j, relatorios::TipoRelatorio::Coletas);
}
void analiseAfd(TfmMain &j, int)
{
    // The analysis window opens on the folder that pastaAFD returns.
    abrirAnaliseAFD(&j, pastaAFD());
}
void manual(TfmMain &, int)
{
    abreManual();
}
void sobre(TfmMain &j, int)
{
    TFmSplash::mostraSobre(&j);
}

} // namespace

// The table is built on the first call and kept for the rest of the program. Its order is the
// order of creation, so a submenu line must come before every line that uses its path, or the
// window skips those lines with a warning.
const QList<Comando> &comandosDaJanelaPrincipal()
{
    using S = QStyle;
    // Lines that share an object name share one QAction. actExcluir, actEnviarDataHora,
    // actEnviarReceberEmpresa, actEnviarReceberColaborador and actColetarAFD are created by the
    // toolbar lines and reappear in the REP menu as those same actions, with the toolbar caption
    // and icon. Status do REP, Alterar and Enviar/Receber Digitais have names of their own, so
    // they are separate actions.
    static const QList<Comando> tabela = {
        // Left of the list, top to bottom.
        acao(Botoes, {}, "Novo &REP", "btNovoRep", novoRep, S::SP_FileDialogNewFolder,
             "Adiciona equipamento"),
        acao(Botoes, {}, "&Autoscan", "btAutoscan", autoscan, S::SP_BrowserReload,
             "Identificar coletor (apenas comunicação RS232)"),
        comRep(Botoes, {}, "&Opções", "btOpcoes", abreMenuRep, S::SP_FileDialogDetailedView,
               "Ativa o menu com as opções do coletor"),
        acao(Botoes, {}, "Co&laboradores", "btColaboradores", colaboradores, S::SP_DirHomeIcon,
             "Acessa o cadastro de colaboradores"),

        // Menu bar, left to right.
        submenu(Menus, {}, "&Cadastros", "mnCadastros"),
        acao(Menus, "&Cadastros", "&Empresas", "actEmpresas", empresas),
        acao(Menus, "&Cadastros", "&Departamentos", "actDepartamentos", departamentos),
        acao(Menus, "&Cadastros", "&Colaboradores", "actColaboradores", colaboradores),
        acao(Menus, "&Cadastros", "&REP", "actCadastroRep", [](TfmMain &j, int) { reps(j, 0); }),
        separador(Menus, "&Cadastros"),
        acao(Menus, "&Cadastros", "Sai&r", "actSair", sair),

        submenu(Menus, {}, "Con&figurações", "mnConfiguracoes"),
        acao(Menus, "Con&figurações", "&Opções", "actOpcoes", opcoes),
        acao(Menus, "Con&figurações", "La&yout importação", "actLayoutImportacao", layoutImportacao),
        submenu(Menus, "Con&figurações", "&Exibir", "mnExibir"),
        visualizacao(Menus, "Con&figurações/&Exibir", "Ícones grandes", 0),
        visualizacao(Menus, "Con&figurações/&Exibir", "Lista", 1),
        visualizacao(Menus, "Con&figurações/&Exibir", "Detalhes", 2),
        acao(Menus, "Con&figurações", "Usuários", "actUsuarios", usuarios),
        acao(Menus, "Con&figurações", "&Integração com Horatrix RH", "actIntegracao", integracao),

        submenu(Menus, {}, "R&elatórios", "mnRelatorios"),
        submenu(Menus, "R&elatórios", "&Cadastros", "mnRelatoriosCadastros"),
        acao(Menus, "R&elatórios/&Cadastros", "&Empresas", "actRelEmpresas", relEmpresas),
        acao(Menus, "R&elatórios/&Cadastros", "&Departamentos", "actRelDepartamentos", relDepartamentos),
        acao(Menus, "R&elatórios/&Cadastros", "&Colaboradores", "actRelColaboradores", relColaboradores),
        acao(Menus, "R&elatórios", "Cole&tas", "actRelColetas", relColetas),
        acao(Menus, "R&elatórios", "Listagem de pontos", "actRelPontos", relPontos),
        acao(Menus, "R&elatórios", "&Reemissão de AFD", "actReemissaoAFD", reemissao),
        acao(Menus, "R&elatórios", "&Analisar AFD", "actAnalisarAFD", analiseAfd),

        submenu(Menus, {}, "&Utilitarios", "mnUtilitarios"),
        acao(Menus, "&Utilitarios", "E&xportar colaboradores", "actExportarColaboradores",
             exportacaoColaboradores),
        acao(Menus, "&Utilitarios", "&Importar colaboradores", "actImportarColaboradores",
             importacaoColaboradores),

        submenu(Menus, {}, "A&juda", "mnAjuda"),
        acao(Menus, "A&juda", "&Manual online", "actManual", manual),
        acao(Menus, "A&juda", "&Sobre", "actSobre", sobre),

        // Toolbar, left to right: commands on the selected REP.
        comRep(Barra, {}, "Alterar equipamento", "actAlterarEquipamento", reps, S::SP_FileDialogDetailedView),
        comRep(Barra, {}, "Excluir", "actExcluir", excluir, S::SP_TrashIcon),
        comRep(Barra, {}, "Status", "actStatus", status, S::SP_MessageBoxInformation),
        comRep(Barra, {}, "Enviar data/hora", "actEnviarDataHora", dataHora, S::SP_BrowserReload),
        comRep(Barra, {}, "Enviar/Receber Empresa", "actEnviarReceberEmpresa", empresa, S::SP_DirHomeIcon),
        comRep(Barra, {}, "Enviar/Receber Colaborador", "actEnviarReceberColaborador", colaborador,
               S::SP_FileDialogContentsView),
        comRep(Barra, {}, "Coletar AFD", "actColetarAFD", coleta, S::SP_ArrowDown),
        comRep(Barra, {}, "Enviar/Receber digitais", "actEnviarReceberDigitais", transfereDigitais,
               S::SP_DialogYesButton),

        // REP menu, top to bottom.
        comRep(MenuRep, {}, "Alterar", "actAlterar", reps),
        comRep(MenuRep, {}, "Excluir", "actExcluir", excluir),
        comRep(MenuRep, {}, "Status do REP", "actStatusRep", status),
        comRep(MenuRep, {}, "Enviar data/hora", "actEnviarDataHora", dataHora),
        comRep(MenuRep, {}, "Enviar/Receber Empresa", "actEnviarReceberEmpresa", empresa),
        comRep(MenuRep, {}, "Enviar/Receber Colaborador", "actEnviarReceberColaborador", colaborador),
        comRep(MenuRep, {}, "Coletar AFD", "actColetarAFD", coleta),
        comRep(MenuRep, {}, "Enviar/Receber Digitais", "actEnviarReceberDigitaisRep", transfereDigitais),
        separador(MenuRep),
        comRep(MenuRep, {}, "Diagnóstico (técnico)", "actDiagnosticoREP2", diagnostico),
        separador(MenuRep),
        submenu(MenuRep, {}, "Exibir", "mnExibirRep"),
        visualizacao(MenuRep, "Exibir", "Icones grandes", 0),
        visualizacao(MenuRep, "Exibir", "Lista", 1),
        visualizacao(MenuRep, "Exibir", "Detalhes", 2),
    };
    // The window walks this reference once, in order, while building its commands.
    return tabela;
}

} // namespace kelvo
