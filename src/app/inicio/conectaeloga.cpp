/*
 * Decides whether the database can be opened and the user logged in, reporting everything through
 * the interaction helpers. Both TestaConexaoInicial and ConectaELoga try dm.conecta and then sort
 * a failure into one of three cases. These are a refused login, a missing database, or any other
 * error; a missing database is handed to tentaCriarBanco, which may create it on a server-level
 * connection. ConectaELoga also reads and writes the shared configBanco() and the INI settings on
 * every attempt. Once connected, it checks the login and password against the user table.
 */
#include "app/inicio/conectaeloga.h"
#include "app/inicio/configinicial.h"

#include "data/conexao.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"

namespace kelvo {

namespace {
// Outcome of the creation offer: nothing created, created, or refused by the user. Refused makes
// both callers end the program.
enum class DesfechoCriacao
{
    NaoCriado,
    Criado,
    Recusado
};

// The database named in the settings could not be opened: when it really does
// not exist, offer to create it (on the server-level connection).
DesfechoCriacao tentaCriarBanco(TdmDados &dm, const ErroBanco &erroConexao)
{
    TdmCriaBanco criacao(configBanco());
    // A separate connection checks whether the database exists. If it does, the failed open had
    // some other cause.
    if (criacao.BancoExiste()) {
        // The server has it but refused to open it (rights, damage): say why
        // instead of going on silently.
        mostra(erroConexao.mensagemConexao());
        return DesfechoCriacao::NaoCriado;
    }
    // The main connection is closed before the creation connection is used.
    dm.desconecta();
    if (!criacao.conexaoDumpAberta())
        return DesfechoCriacao::NaoCriado; // "Não foi possível conectar ao servidor..." was shown
    switch (criacao.CriaBanco()) {
    case ResultadoCriacao::Criado:
        return DesfechoCriacao::Criado;
    case ResultadoCriacao::Recusado:
        return DesfechoCriacao::Recusado;
    case ResultadoCriacao::Falhou:
        break;
    }
    return DesfechoCriacao::NaoCriado;
}
} // namespace

QString mensagemLoginRecusado(bool mascarado)
{
    return mascarado ? QStringLiteral("Usuário mascarado sem permissão de acesso ao servidor !!!")
                     : QStringLiteral("Usuário sem permissão de acesso ao servidor !!!");
}

bool TestaConexaoInicial(TdmDados &dm, bool *encerrar, CampoConfig *campo)
{
    if (encerrar)
        *encerrar = false;
    if (campo)
        *campo = CampoConfig::Nenhum;
    ErroBanco e;
    if (dm.conecta(&e))
        return true;
    if (campo)
        *campo = campoDoErro(e, configBanco().dialeto);
    if (e.loginRecusado()) {
        informa(mensagemLoginRecusado(configBanco().mascarado));
        return false;
    }
    if (e.bancoInexistente()) {
        const DesfechoCriacao d = tentaCriarBanco(dm, e);
        if (d == DesfechoCriacao::Recusado && encerrar)
            *encerrar = true;
        // Returns true only when the database was just created; the main connection is left
        // closed, as tentaCriarBanco left it.
        return d == DesfechoCriacao::Criado;
    }
    mostra(e.mensagemConexao());
    return false;
}

bool ConectaELoga(TdmDados &dm, const PedeLogin &pedeLogin)
{
    ConfigBanco &cfg = configBanco();
    leConfigBanco();
    ArquivoIni &ini = ArquivoConfig();

    // Allows at most four counted attempts; cancelling the login window stops at once.
    constexpr int kTentativas = 4;
    int contador = 0;
    bool logado = false;
    while (contador < kTentativas) {
        QString login;
        QString senha;
        if (!pedeLogin(login, senha)) {
            dm.desconecta();
            break;
        }
        cfg.usuarioLogin = login;
        cfg.senhaLogin = senha;
        // For MySQL, the host and database already in the settings are written to the INI. For the
        // other dialect, the connection string is read back from the INI and the database name is
        // derived from it.
        if (cfg.dialeto == Dialeto::MySQL) {
            ini.escreveTexto(QStringLiteral("BDADOS"), QStringLiteral("HostName"), cfg.host);
            ini.escreveTexto(QStringLiteral("BDADOS"), QStringLiteral("Database"), cfg.database);
        } else {
            cfg.database = ini.leTexto(QStringLiteral("BDADOS"), QStringLiteral("Database"));
            cfg.NomeBanco = NomeBancoDaConexao(cfg.database);
        }

        ErroBanco e;
        if (!dm.conecta(&e)) {
            if (e.loginRecusado()) {
                informa(mensagemLoginRecusado(cfg.mascarado));
            } else if (e.bancoInexistente()) {
                const DesfechoCriacao d = tentaCriarBanco(dm, e);
                if (d == DesfechoCriacao::Recusado) {
                    // The creation's own message said the program ends.
                    dm.desconecta();
                    return false;
                }
                // Creating a SQL Server database clears earlier failures. The increment below
                // makes the counter 1; for example, on the third attempt it drops from 2 to 1.
                if (d == DesfechoCriacao::Criado && cfg.dialeto == Dialeto::SQLServer)
                    contador = 0;
            } else {
                // The user check would run on a closed connection: count the
                // attempt and ask again instead.
                mostra(e.mensagemConexao());
            }
            // Every failed connection uses up an attempt and asks for the login again.
            ++contador;
            continue;
        }

        // The attempt is counted once connected, before the user is verified, so a wrong password
        // also uses it up.
        ++contador;
        ErroBanco erroVerificacao;
        if (dm.VerificaUsuario(login, senha, &erroVerificacao)) {
            // Opens tbUsuario filtered to the logged-in user.
            dm.tbUsuario->abre({{QStringLiteral("plogin"), login}});
            dm.defineLoginAtual(login);
            logado = true;
            break;
        }
        // A failure of the check itself is shown as an error; a plain mismatch is shown as
        // information.
        if (!erroVerificacao.ok())
            erro(erroVerificacao.texto());
        else
            informa(QStringLiteral("Usuário ou Senha Não Identificados, Verifique !!!"));
    }

    // Reached after a cancel or after four attempts without a match.
    if (!logado) {
        informa(QStringLiteral("Sistema Abortado, Usuário sem permissão de Acesso !!!"));
        dm.desconecta();
        return false;
    }
    return true;
}

} // namespace kelvo
