#pragma once
// The registers in the main window: Cadastros › "&Empresas", "&Departamentos",
// "&Colaboradores", "&REP"; the left button "Co&laboradores"; "Alterar
// equipamento" (toolbar) and "Alterar" (REP menu) on the selected REP;
// Configurações › "Usuários".  The REP list is read again after the REP
// window closes.

namespace kelvo {

class TfmMain;

void instalaAcoesCadastros(TfmMain &janela);

// Each opens its register modally over `janela` and destroys it on close.
void abreEmpresas(TfmMain &janela);
void abreDepartamentos(TfmMain &janela);
void abreColaboradores(TfmMain &janela);
// idcoletor > 0: the REP window opens on that REP.
void abreReps(TfmMain &janela, int idcoletor = 0);
void abreUsuarios(TfmMain &janela);

} // namespace kelvo
