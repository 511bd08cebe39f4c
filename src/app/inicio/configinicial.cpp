/*
 * Supports the first-run setup: it validates the port, maps a connection error to the input box it
 * concerns, copies the typed settings into the shared configBanco() and saves them to the INI
 * file. dialogoPrimeiraExecucao loops through asking, applying and testing. It writes the file
 * only after a successful test, so settings that failed the test are never saved.
 */
#include "app/inicio/configinicial.h"

#include "data/arquivoini.h"
#include "data/conexao.h"
#include "data/interacao.h"

namespace kelvo {

bool portaValida(const QString &texto)
{
    bool ok = false;
    const int p = texto.trimmed().toInt(&ok);
    // For example, " 5006 " is valid, "0" and "70000" are not, and empty text fails to parse.
    return ok && p >= 1 && p <= 65535;
}

QString mensagemPortaInvalida()
{
    return QStringLiteral("A porta deve ser um número inteiro entre 1 e 65535.");
}

CampoConfig campoDoErro(const ErroBanco &e, Dialeto dialeto)
{
    if (e.ok())
        return CampoConfig::Nenhum;
    // The order matters: a refused login or a missing database is recognised before any
    // dialect-specific error code.
    if (e.loginRecusado())
        return CampoConfig::Usuario;
    if (e.bancoInexistente())
        return CampoConfig::Banco;
    // For MySQL, codes 2005, 2002 and 2003 point at host or port, and any other code points at no
    // box. For other dialects, every remaining error points at the host.
    if (dialeto == Dialeto::MySQL) {
        if (e.codigo == 2005) // unknown server host
            return CampoConfig::Host;
        if (e.codigo == 2002 || e.codigo == 2003) // nothing answers there: most often the port
            return CampoConfig::Porta;
        return CampoConfig::Nenhum;
    }
    return CampoConfig::Host;
}

void aplicaConfigInicial(const DadosConfigInicial &d)
{
    ConfigBanco &c = configBanco();
    c.host = d.host;
    c.dialeto = d.dialeto;
    c.mascarado = d.mascarado;
    c.usuarioMascarado = d.usuario;
    c.senhaMascarada = d.senha;
    // The same user and password fill both the masked and the login fields.
    c.usuarioLogin = d.usuario;
    c.senhaLogin = d.senha;
    // Port text that does not parse gives 0.
    c.porta = d.porta.trimmed().toInt();
    // The suffix is cleared first, so switching from SQL Server to MySQL drops it.
    c.SufixoNolock.clear();
    if (d.dialeto == Dialeto::SQLServer) {
        c.SufixoNolock = QStringLiteral("with (nolock)");
        // For SQL Server, database holds a connection string built from the database name and
        // host, and NomeBanco is extracted back from it. For MySQL, both hold the plain name.
        c.database = montaConexaoAdo(d.banco, d.host);
        c.NomeBanco = NomeBancoDaConexao(c.database);
    } else {
        c.database = d.banco;
        c.NomeBanco = d.banco;
    }
}

void gravaConfigInicial(const DadosConfigInicial &d)
{
    ArquivoIni &ini = ArquivoConfig();
    ini.escreveTexto(QStringLiteral("BDADOS"), QStringLiteral("hostname"), d.host);
    ini.escreveTexto(QStringLiteral("BDADOS"), QStringLiteral("database"),
                     d.dialeto == Dialeto::SQLServer ? montaConexaoAdo(d.banco, d.host) : d.banco);
    // The unit is always set to 1.
    ini.escreveTexto(QStringLiteral("UNIDADE"), QStringLiteral("vgidunidade"), QStringLiteral("1"));
    ini.escreveInteiro(QStringLiteral("BDADOS"), QStringLiteral("PORTA"), d.porta.trimmed().toInt());
    ini.escreveInteiro(QStringLiteral("BANCO"), QStringLiteral("qualbanco"), static_cast<int>(d.dialeto));
    ini.escreveBooleano(QStringLiteral("BANCO"), QStringLiteral("mascarado"), d.mascarado);
    // User and password are stored Base64-encoded; Base64 is an encoding and can be reversed.
    ini.escreveTexto(QStringLiteral("BANCO"), QStringLiteral("User"), codificaBase64(d.usuario));
    ini.escreveTexto(QStringLiteral("BANCO"), QStringLiteral("Senha"), codificaBase64(d.senha));
}

ResultadoPrimeiraExecucao dialogoPrimeiraExecucao(const std::function<bool(DadosConfigInicial &)> &pedeDados,
                                                  const std::function<bool()> &testa,
                                                  const std::function<bool()> &encerrar)
{
    DadosConfigInicial dados;
    for (;;) {
        if (!pedeDados(dados)) {
            erro(QStringLiteral("Não é possível continuar sem configurar o sistema"));
            return ResultadoPrimeiraExecucao::Cancelado;
        }
        aplicaConfigInicial(dados);
        // The test runs before encerrar is asked, so the test can set the end flag. The flag is
        // then checked even when the test succeeded.
        const bool ok = testa();
        // When encerrar is empty, only the test's result decides.
        if (encerrar && encerrar())
            return ResultadoPrimeiraExecucao::Encerrar;
        if (ok)
            break;
    }
    // The settings are written only after a successful test, using the last data the user typed.
    gravaConfigInicial(dados);
    return ResultadoPrimeiraExecucao::Configurado;
}

} // namespace kelvo
