#include "app/inicio/inicio.h"

#include "app/inicio/configsistema.h"
#include "app/inicio/login.h"
#include "app/principal/mainwindow.h"
#include "data/atualizabanco.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/regrascolaborador.h"
#include "data/sistema.h"
#include "data/textos.h"
#include "integration/rh/horatrixdetecta.h"
#include "integration/rh/janelas/tfintegracao.h"
#include "integration/rh/janelas/tfnotasimportacao.h"

#include <QLineEdit>

namespace kelvo {

JanelasInicio janelasDesktop()
{
    // Each window lives while the sequence may show it again, so a second
    // showing keeps what the user typed.
    auto config = std::make_shared<std::unique_ptr<TfConfigSistema>>();
    auto login = std::make_shared<std::unique_ptr<TfmLogin>>();
    JanelasInicio j;
    j.pedeConfig = [config](DadosConfigInicial &dados) {
        if (!*config) {
            // Created for the first run: "kelvo" in the database box.
            *config = std::make_unique<TfConfigSistema>();
            (*config)->edBanco()->setText(QStringLiteral("kelvo"));
        }
        (*config)->focaCampo(dados.campoComErro);
        return mostraConfigSistema(**config, dados);
    };
    j.pedeLogin = [login](QString &usuario, QString &senha) {
        // Asked again only after a refusal (unknown user, refused account).
        if (*login)
            (*login)->preparaNovaTentativa();
        else
            *login = std::make_unique<TfmLogin>();
        if ((*login)->exec() != QDialog::Accepted)
            return false;
        usuario = (*login)->login();
        senha = (*login)->senha();
        return true;
    };
    j.mostraIntegracao = [] { mostraIntegracao(); };
    return j;
}

ResultadoPrimeiraExecucao primeiraExecucao(TdmDados &dm, const JanelasInicio &janelas)
{
    bool encerrar = false;
    CampoConfig campo = CampoConfig::Nenhum;
    // After a failed test the window opens again with the focus in the box
    // the error points at.
    return dialogoPrimeiraExecucao(
        [&janelas, &campo](DadosConfigInicial &dados) {
            dados.campoComErro = campo;
            return janelas.pedeConfig(dados);
        },
        [&dm, &encerrar, &campo] {
            const bool ok = TestaConexaoInicial(dm, &encerrar, &campo);
            if (ok)
                campo = CampoConfig::Nenhum;
            return ok;
        },
        [&encerrar] { return encerrar; });
}

std::unique_ptr<TfmMain> iniciaSistema(TdmDados &dm, const JanelasInicio &janelas)
{
    // Every successful connect brings the schema up to date.
    if (!dm.aposConectar)
        dm.aposConectar = [] { AtualizaBanco(); };

    PastaPrograma();
    if (dm.conectado()) {
        informa(QStringLiteral("Está conectado ao banco. Favor Recompilar"));
        return nullptr;
    }
    VersaoPrograma();

    ArquivoIni &ini = ArquivoConfig();
    releConfiguracaoSerial();
    configBanco().porta = ini.leInteiro(QStringLiteral("BDADOS"), QStringLiteral("PORTA"), 3306);

    if (ini.leTexto(QStringLiteral("BDADOS"), QStringLiteral("HostName")).isEmpty()) {
        if (primeiraExecucao(dm, janelas) != ResultadoPrimeiraExecucao::Configurado)
            return nullptr;
    }

    if (!ConectaELoga(dm, janelas.pedeLogin))
        return nullptr;
    if (!dm.conectado())
        return nullptr;

    auto janela = std::make_unique<TfmMain>(dm.ConexaoBD());
    AtualizaBanco();
    {
        // The HR import writes employees without the employee rules.
        MarcaColaboradorNoEscopo marca(dm);
        const ResultadoDeteccao r = DetectaIntegracao(janelas.mostraIntegracao);
        // The import itself is silent; say what it brought in, when anything.
        if (r.empresasNovas > 0 || r.colaboradoresAdicionados > 0)
            informa(QStringLiteral("Integração com Horatrix RH: %1 empresa(s) e %2 colaborador(es) incluídos.")
                        .arg(r.empresasNovas)
                        .arg(r.colaboradoresAdicionados));
    }
    // After a collection, the notes of the HR import open in their window.
    definirApresentacaoNotas(
        [](std::unique_ptr<ImportacaoAFD> importacao) { mostraNotasImportacao(std::move(importacao)); });
    return janela;
}

} // namespace kelvo
