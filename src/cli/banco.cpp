/*
 * Implements the database commands db-check, db-create and db-upgrade without windows.
 * comandoBanco rejects unknown names and loads the stored settings, from --ini when given. It
 * overrides the login with the command-line account and insists on a connection user. It installs
 * a terminal interaction for the run, then dispatches. verifica and cria probe existence through
 * TdmCriaBanco. verifica and atualiza also open a named main connection to read or raise the
 * level, and close and remove it before judging the result. Exit status is 0 success, 1 failure, 2
 * usage.
 */
#include "cli/banco.h"

#include "data/arquivoini.h"
#include "data/atualizabanco.h"
#include "data/conexao.h"
#include "data/criabanco.h"
#include "data/interacao.h"
#include "data/sistema.h"

#include <QFileInfo>
#include <QSqlDatabase>

namespace kelvo::cli {

void usaPastaDoIni(const OpcoesBanco &opcoes)
{
    if (opcoes.ini.isEmpty())
        return;
    // Both are made absolute, so a relative --ini still names the right folder and file.
    definirPastaPrograma(QFileInfo(opcoes.ini).absolutePath());
    abrirArquivoConfig(QFileInfo(opcoes.ini).absoluteFilePath());
}

void preparaConfigBanco(const OpcoesBanco &opcoes)
{
    usaPastaDoIni(opcoes);
    leConfigBanco();
    configBanco().usuarioLogin = opcoes.usuario;
    configBanco().senhaLogin = opcoes.senha;
}

namespace {

// Messages go to the error stream; questions are answered No (nothing is
// asked in an unattended run: db-create creates without the question).
class InteracaoTerminal : public Interacao
{
public:
    explicit InteracaoTerminal(QTextStream &erros) : m_erros(erros) {}
    void mensagem(const QString &texto, Icone, const QString &) override
    {
        // Carriage returns become newlines, so each part of a message prints on its own terminal
        // line.
        m_erros << QString(texto).replace(QLatin1Char('\r'), QLatin1Char('\n')) << '\n';
        m_erros.flush();
    }
    bool pergunta(const QString &texto, const QString &, Icone) override
    {
        m_erros << texto << " [Não]\n";
        m_erros.flush();
        // Every question is answered No, so nothing that asks first is ever done in a terminal
        // run.
        return false;
    }

private:
    QTextStream &m_erros;
};

const QString kConexao = QStringLiteral("kelvo_rep_banco");

// The main connection as the program opens it (masked or login account).
bool abrePrincipal(const ConfigBanco &cfg, QTextStream &erros)
{
    ErroBanco e;
    if (abreConexao(kConexao, parametrosDaConfiguracao(cfg), &e))
        return true;
    erros << e.mensagemConexao().replace(QLatin1Char('\r'), QLatin1Char('\n')) << '\n';
    return false;
}

void fechaPrincipal()
{
    // Closing and removing only a registered connection makes this harmless when abrePrincipal
    // failed.
    if (QSqlDatabase::contains(kConexao)) {
        QSqlDatabase::database(kConexao, false).close();
        QSqlDatabase::removeDatabase(kConexao);
    }
}

int verifica(const ConfigBanco &cfg, QTextStream &saida, QTextStream &erros)
{
    bool existe;
    {
        // dm's lifetime ends with this block, before the main connection is opened.
        TdmCriaBanco dm(cfg);
        existe = dm.BancoExiste();
        // No message is printed here when the probe connection did not open.
        if (!dm.conexaoDumpAberta())
            return 1;
        // An absent database together with an error text means the probe failed, not that the
        // database is missing.
        if (!existe && !dm.ultimoErro().isEmpty()) {
            erros << dm.ultimoErro() << '\n';
            return 1;
        }
    }
    if (!existe) {
        saida << "Banco de dados " << cfg.NomeBanco << " não existe.\n";
        return 1;
    }
    if (!abrePrincipal(cfg, erros))
        return 1;
    QString e;
    // Levels exist only for MySQL; SQL Server gets 0. A negative level means the query failed,
    // with the reason in e.
    const int nivel =
        cfg.dialeto == Dialeto::MySQL ? nivelBanco(QSqlDatabase::database(kConexao, false), &e) : 0;
    // The connection is removed before the result is judged, so no exit path leaves it registered.
    fechaPrincipal();
    if (nivel < 0) {
        erros << e << '\n';
        return 1;
    }
    if (cfg.dialeto == Dialeto::MySQL)
        saida << "Banco de dados " << cfg.NomeBanco << " existe; nível " << nivel << " (atual "
              << NivelAtualBanco << ").\n";
    else
        saida << "Banco de dados " << cfg.NomeBanco << " existe (SQL Server: sem níveis de atualização).\n";
    return 0;
}

int cria(const ConfigBanco &cfg, QTextStream &saida, QTextStream &erros)
{
    TdmCriaBanco dm(cfg);
    const bool existe = dm.BancoExiste();
    if (!dm.conexaoDumpAberta())
        return 1;
    if (existe) {
        saida << "Banco de dados " << cfg.NomeBanco << " já existe.\n";
        return 0;
    }
    if (!dm.ultimoErro().isEmpty()) {
        erros << dm.ultimoErro() << '\n';
        return 1;
    }
    // Any result other than Criado exits 1; nothing is printed here for that case.
    if (dm.CriaBanco(false) != ResultadoCriacao::Criado)
        return 1;
    saida << "Banco de dados " << cfg.NomeBanco << " criado.\n";
    return 0;
}

int atualiza(const ConfigBanco &cfg, QTextStream &saida, QTextStream &erros)
{
    if (cfg.dialeto == Dialeto::SQLServer) {
        saida << "SQL Server: nada a atualizar.\n";
        return 0;
    }
    if (!abrePrincipal(cfg, erros))
        return 1;
    QString e;
    bool ok;
    int nivel;
    {
        // The handle lives only in this block, so no QSqlDatabase copy is alive when
        // fechaPrincipal removes the connection.
        QSqlDatabase db = QSqlDatabase::database(kConexao, false);
        ok = AtualizaBanco(db, cfg.dialeto, &e);
        // The level is read even after a failed upgrade, but it is printed only on success.
        nivel = nivelBanco(db);
    }
    fechaPrincipal();
    if (!ok) {
        erros << e << '\n';
        return 1;
    }
    saida << "Banco de dados " << cfg.NomeBanco << " no nível " << nivel << ".\n";
    return 0;
}

} // namespace

bool ehComandoBanco(const QString &comando)
{
    // Any "db-" prefix is routed here, so an unknown name such as db-x reaches comandoBanco and
    // gets status 2.
    return comando.startsWith(QLatin1String("db-"));
}

int comandoBanco(const QString &comando, const OpcoesBanco &opcoes, QTextStream &saida, QTextStream &erros)
{
    if (comando != QLatin1String("db-check") && comando != QLatin1String("db-create") &&
        comando != QLatin1String("db-upgrade")) {
        erros << "comando desconhecido: " << comando << '\n';
        return 2;
    }
    // Unlike usaPastaDoIni, this opens the --ini path as given and leaves the program folder
    // unchanged.
    if (!opcoes.ini.isEmpty())
        abrirArquivoConfig(opcoes.ini);
    ConfigBanco &cfg = configBanco();
    leConfigBanco(cfg, ArquivoConfig());
    cfg.usuarioLogin = opcoes.usuario;
    cfg.senhaLogin = opcoes.senha;
    // Without a connection user there is no way to log in, so this is treated as a usage error.
    if (cfg.usuarioConexao().isEmpty()) {
        erros << "informe --user e --password (a conexão não é mascarada)\n";
        return 2;
    }
    InteracaoTerminal terminal(erros);
    // Interaction messages from the data layer go to the error stream until escopo is destroyed at
    // return.
    InteracaoNoEscopo escopo(&terminal);
    int r;
    if (comando == QLatin1String("db-check"))
        r = verifica(cfg, saida, erros);
    else if (comando == QLatin1String("db-create"))
        r = cria(cfg, saida, erros);
    else
        r = atualiza(cfg, saida, erros);
    saida.flush();
    erros.flush();
    return r;
}

} // namespace kelvo::cli
