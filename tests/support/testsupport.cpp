/*
 * Provides what the tests share: a temporary folder made the program folder with its sistema.INI
 * open, a uniquely named database on a MySQL test server taken from KELVO_TEST_DB, small SQL
 * helpers, and creation of the program's schema through the program's own creator. Each BancoTeste
 * keeps two named connections: one to its own database, and one ending in "_srv" with no database
 * selected, which runs create and drop. criaBancoDoPrograma overwrites the global configBanco()
 * before creating the schema, so a TdmDados built afterwards connects to that same database.
 */
#include "testsupport.h"

#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/sistema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace kelvo::teste {

// The temporary folder becomes the program folder and its sistema.INI the open config. The
// destructor opens an empty path instead, so a PastaTeste should outlive any code that reads the
// config.
PastaTeste::PastaTeste()
{
    definirPastaPrograma(m_dir.path());
    abrirArquivoConfig(caminho() + QStringLiteral("sistema.INI"));
}

PastaTeste::~PastaTeste()
{
    abrirArquivoConfig(QString());
}

QString PastaTeste::caminho() const
{
    // The trailing slash lets callers append a file name directly, as the constructor does with
    // sistema.INI.
    return m_dir.path() + QLatin1Char('/');
}

// KELVO_TEST_DB holds "key=value" pairs separated by ';'. Keys are case-insensitive and unknown
// keys are ignored. For example, "host=db;port=3306;user=u;password=p" gives host "db" and port
// 3306. The server counts as valid only when a host was given; with the variable unset, the
// default Servidor comes back.
Servidor servidor()
{
    Servidor s;
    const QString env = qEnvironmentVariable("KELVO_TEST_DB");
    if (env.isEmpty())
        return s;
    for (const QString &par : env.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString k = par.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        const QString v = par.section(QLatin1Char('='), 1);
        if (k == QLatin1String("host"))
            s.host = v;
        else if (k == QLatin1String("port"))
            s.porta = v.toInt();
        else if (k == QLatin1String("user"))
            s.usuario = v;
        else if (k == QLatin1String("password"))
            s.senha = v;
    }
    s.valido = !s.host.isEmpty();
    return s;
}

namespace {
// Shared by every BancoTeste in the process, so two databases made by one run never get the same
// name.
QAtomicInt g_contador;

// Reuses an existing connection of that name without opening it, otherwise adds a QMYSQL one. The
// server settings are reapplied every time. A failed open only logs a warning, so callers get a
// closed connection back rather than an error.
QSqlDatabase abre(const QString &nomeConexao, const QString &banco)
{
    const Servidor s = servidor();
    QSqlDatabase db = QSqlDatabase::contains(nomeConexao) ? QSqlDatabase::database(nomeConexao, false)
                                                          : QSqlDatabase::addDatabase("QMYSQL", nomeConexao);
    db.setHostName(s.host);
    db.setPort(s.porta);
    db.setUserName(s.usuario);
    db.setPassword(s.senha);
    db.setDatabaseName(banco);
    if (!db.isOpen() && !db.open())
        qWarning("test server connection failed: %s", qPrintable(db.lastError().text()));
    return db;
}
} // namespace

BancoTeste::BancoTeste(const QString &prefixo)
{
    // The name is prefix, process id and counter. For example, prefix "t", pid 4321 and the second
    // database give "t_4321_2", with the connection "teste_t_4321_2". The pid keeps separate test
    // processes on one server apart.
    m_nome =
        QStringLiteral("%1_%2_%3").arg(prefixo).arg(QCoreApplication::applicationPid()).arg(++g_contador);
    m_conexao = QStringLiteral("teste_") + m_nome;
}

BancoTeste::~BancoTeste()
{
    // The database is dropped only when a server is configured. Both connections, its own and the
    // "_srv" one, are then closed and removed so their names can be used again.
    if (servidor().valido)
        executaNoServidor(QStringLiteral("drop database if exists `%1`").arg(m_nome));
    for (const QString &n : {m_conexao, m_conexao + QStringLiteral("_srv")}) {
        if (QSqlDatabase::contains(n)) {
            QSqlDatabase::database(n, false).close();
            QSqlDatabase::removeDatabase(n);
        }
    }
}

QSqlDatabase BancoTeste::conexao(bool criar)
{
    // With criar, the database is created first through the server connection. Otherwise it must
    // already exist for the open to succeed.
    if (criar)
        executaNoServidor(QStringLiteral("create database if not exists `%1`").arg(m_nome));
    return abre(m_conexao, m_nome);
}

bool BancoTeste::executaNoServidor(const QString &sql, QString *erro)
{
    // The connection has no database selected, so it works before the test database exists and
    // after it has been dropped.
    QSqlDatabase db = abre(m_conexao + QStringLiteral("_srv"), QString());
    QSqlQuery q(db);
    const bool ok = q.exec(sql);
    if (!ok && erro)
        *erro = q.lastError().text();
    return ok;
}

void executa(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        QFAIL(qPrintable(QStringLiteral("%1: %2").arg(sql, q.lastError().text())));
}

QVariant valor(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    // An invalid QVariant stands for both a failed query and an empty result, so conta() gives 0
    // in either case.
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

QByteArray lido(const QString &nome)
{
    QFile f(nome);
    // "<ausente>" marks a file that could not be opened, so a comparison shows that text instead
    // of an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

void criaLayoutAntigo(QSqlDatabase db)
{
    static const char *const kLayoutAntigo[] = {
        "create table tbcolaborador (idcolaborador int not null auto_increment, matricula char(20), codigo "
        "char(6), "
        "nome char(50), pis varchar(12), idempresa int, iddepto int, primary key (idcolaborador))",
        "create table tbcolabrep (pis varchar(12) not null, codigocoletor varchar(20) not null default ' ', "
        "primary key (pis, codigocoletor))",
        "create table tbcoletor (idcoletor int not null auto_increment, descricao char(50), senha char(4), "
        "ultimacoleta datetime, dadosultimacoleta char(30), cpfcnpj varchar(14), codigocoletor varchar(20), "
        "idempresa int, portaserial int, primary key (idcoletor))",
        "create table tbbackupafd (IdBackupAFD int not null auto_increment, datahora datetime not null, "
        "IdPermisso int not null, Arquivo longblob not null, primary key (IdBackupAFD))",
        "create table tbmemoriarep (idrep varchar(17) not null, mrp varchar(8) not null, conteudo text, "
        "dthcoleta datetime not null, primary key (idrep, mrp))",
        "create table tbpermisso (IDPERMISSO int not null auto_increment, login char(20), senha char(20), "
        "usuario char(50), m1 char(1), m2 char(1), m3 char(1), m4 char(1), m5 char(1), m6 char(1), m7 "
        "char(1), "
        "primary key (IDPERMISSO))",
    };

    // Creates the six tables listed, one statement at a time, in that order. A failing statement
    // fails the test through executa, and the statements after it still run.
    for (const char *c : kLayoutAntigo)
        executa(db, QString::fromLatin1(c));
}

bool criaBancoDoPrograma(const BancoTeste &banco, QString *erro)
{
    const Servidor s = servidor();
    ConfigBanco &c = configBanco();
    // The global config is reset to defaults before being filled, so nothing from an earlier
    // database carries over. Messages from the creator are recorded by g instead of being shown.
    // Only ResultadoCriacao::Criado counts as success, and the error text then includes the
    // recorded messages joined with " / ".
    c = ConfigBanco();
    c.host = s.host;
    c.porta = s.porta;
    c.dialeto = Dialeto::MySQL;
    c.database = banco.nome();
    c.NomeBanco = banco.nome();
    c.usuarioLogin = s.usuario;
    c.senhaLogin = s.senha;
    InteracaoGravada g;
    InteracaoNoEscopo escopo(&g);
    TdmCriaBanco cria(c);
    if (cria.CriaBanco(false) != ResultadoCriacao::Criado) {
        *erro = QStringLiteral("creation: ") + cria.ultimoErro() + QLatin1Char(' ') + g.textos().join(" / ");
        return false;
    }
    return true;
}

bool criaBancoDoPrograma(const BancoTeste &banco, std::unique_ptr<TdmDados> *dm, QString *erro)
{
    if (!criaBancoDoPrograma(banco, erro))
        return false;
    *dm = std::make_unique<TdmDados>();
    ErroBanco e;
    if (!(*dm)->conecta(&e)) {
        *erro = QStringLiteral("connect: ") + e.texto();
        return false;
    }
    return true;
}

} // namespace kelvo::teste
