/*
 * Builds the program's single data module. The constructor creates each dataset as a child object
 * with its statement, field descriptors and write target. It then adapts those statements to
 * MySQL, attaches each dataset's record rules by object name, and last publishes itself through a
 * file-level pointer. Connection methods open and close one named QSqlDatabase connection, and the
 * dialect from configBanco() picks the statement text used for login checks, password hashing and
 * the system log. One-off statements go through executa and valor, which bind placeholders by name
 * without regard to case. The append-only inserts open their dataset on a single key value rather
 * than the whole table.
 */
#include "data/dmdados.h"

#include "data/interacao.h"
#include "data/regrascolaborador.h"
#include "data/regrasempresa.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace kelvo {

namespace {

// Set only at the end of the constructor and cleared only by the destructor of the instance it
// points to, so creating a second module replaces it, and destroying an older module leaves the
// newer pointer alone.
TdmDados *g_dmDados = nullptr;

// Field-descriptor builders: anything a builder does not set keeps Campo's default, so only text
// fields get a size and only text fields can carry a label.
Campo texto(const QString &nome, int tamanho, bool obrigatorio = false, const QString &rotulo = QString())
{
    Campo c;
    c.nome = nome;
    c.tipo = TipoCampo::Texto;
    c.tamanho = tamanho;
    c.obrigatorio = obrigatorio;
    c.rotulo = rotulo;
    return c;
}

Campo inteiro(const QString &nome, bool obrigatorio = false)
{
    Campo c;
    c.nome = nome;
    c.tipo = TipoCampo::Inteiro;
    c.obrigatorio = obrigatorio;
    return c;
}

// Marked auto-increment so the required-fields rule never asks the user for it, since the database
// supplies the value.
Campo chaveAuto(const QString &nome)
{
    Campo c = inteiro(nome);
    c.autoIncremento = true;
    return c;
}

Campo dataHora(const QString &nome, bool obrigatorio = false)
{
    Campo c;
    c.nome = nome;
    c.tipo = TipoCampo::DataHora;
    c.obrigatorio = obrigatorio;
    return c;
}

Campo memo(const QString &nome, bool obrigatorio = false)
{
    Campo c;
    c.nome = nome;
    c.tipo = TipoCampo::Memo;
    c.obrigatorio = obrigatorio;
    return c;
}

Campo bytes(const QString &nome, bool obrigatorio = false)
{
    Campo c;
    c.nome = nome;
    c.tipo = TipoCampo::Bytes;
    c.obrigatorio = obrigatorio;
    return c;
}

// Write target of a dataset: table plus key columns. nulaCombina is passed as true only for
// tbDepto, tbEmpresa and TbLogColeta, and TbImportaColab is given an empty key list.
Gravacao gravacao(const QString &tabela, const QStringList &chave, bool nulaCombina = false)
{
    Gravacao g;
    g.tabela = tabela;
    g.chave = chave;
    g.chaveNulaCombina = nulaCombina;
    return g;
}

// Binds every placeholder of `sql` from `parametros` (names without colon,
// any case) and runs it.
bool prepara(QSqlQuery &q, const QString &sql, const QVariantHash &parametros)
{
    // With no placeholders the text runs directly without prepare, and `parametros` is ignored.
    const QStringList nomes = parametrosDoSql(sql);
    if (nomes.isEmpty())
        return q.exec(sql);
    if (!q.prepare(sql))
        return false;
    // Keys are normalised by dropping one leading colon and lowercasing, so "Plogin", ":plogin"
    // and "PLOGIN" all land on "plogin". Keys that differ only in case collapse to one entry, the
    // one inserted last in hash iteration order.
    QVariantHash baixo;
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it) {
        QString n = it.key();
        if (n.startsWith(QLatin1Char(':')))
            n = n.mid(1);
        baixo.insert(n.toLower(), it.value());
    }
    // A placeholder with no matching entry gets value()'s invalid QVariant, so it is bound as null
    // rather than failing.
    for (const QString &n : nomes)
        q.bindValue(QLatin1Char(':') + n, baixo.value(n.toLower()));
    return q.exec();
}

} // namespace

// The single name shared by conecta, ConexaoBD, desconecta, conectado and the destructor.
QString TdmDados::nomeConexaoBD()
{
    return QStringLiteral("ConexaoBD");
}

TdmDados &dmDados()
{
    // Code that may run before start-up creates the module should test existeDmDados() first.
    Q_ASSERT_X(g_dmDados, "dmDados", "the data module has not been created");
    return *g_dmDados;
}

bool existeDmDados()
{
    return g_dmDados != nullptr;
}

// The dataset is a child of the module, so it is freed with it, and the object name given here is
// what regrasDe, dataset() and desconecta find it by.
Dataset *TdmDados::cria(const QString &nome, const QString &sql, const QList<Campo> &campos)
{
    auto *ds = new Dataset(nome, this);
    ds->defineConexao(nomeConexaoBD());
    ds->defineSql(sql);
    ds->defineCampos(campos);
    return ds;
}

TdmDados::TdmDados(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmDados"));

    // qySQL and TbSenhaUsuario start without a statement; VerificaUsuario sets TbSenhaUsuario's
    // text on each call.
    qySQL = cria(QStringLiteral("qySQL"), QString(), {});

    tbColetor = cria(QStringLiteral("tbColetor"),
                     QStringLiteral("select * from tbcoletor where idcoletor = :pidcoletor"),
                     {chaveAuto(QStringLiteral("idcoletor")), texto(QStringLiteral("descricao"), 50, true),
                      texto(QStringLiteral("senha"), 4), dataHora(QStringLiteral("ultimacoleta")),
                      texto(QStringLiteral("dadosultimacoleta"), 30), texto(QStringLiteral("cpfcnpj"), 14),
                      texto(QStringLiteral("codigocoletor"), 20, true), inteiro(QStringLiteral("idempresa")),
                      inteiro(QStringLiteral("portaserial")), texto(QStringLiteral("modelocoletor"), 10),
                      texto(QStringLiteral("tipocomunicacao"), 1), texto(QStringLiteral("ip"), 20),
                      texto(QStringLiteral("url"), 200), inteiro(QStringLiteral("portaip")),
                      texto(QStringLiteral("urldinamica"), 1)});
    tbColetor->defineGravacao(gravacao(QStringLiteral("tbcoletor"), {QStringLiteral("idcoletor")}));

    qyLocalizaColetor =
        cria(QStringLiteral("qyLocalizaColetor"),
             QStringLiteral("select idcoletor from tbcoletor where codigocoletor = :pcodigocoletor"),
             {inteiro(QStringLiteral("idcoletor"))});

    tbColaborador =
        cria(QStringLiteral("tbColaborador"),
             QStringLiteral("select * from tbcolaborador where idcolaborador = :pidcolaborador"),
             {chaveAuto(QStringLiteral("idcolaborador")), texto(QStringLiteral("matricula"), 20, true),
              texto(QStringLiteral("codigo"), 6), texto(QStringLiteral("nome"), 50, true),
              texto(QStringLiteral("pis"), 12, true), inteiro(QStringLiteral("idempresa")),
              inteiro(QStringLiteral("iddepto")), texto(QStringLiteral("demitido"), 1),
              texto(QStringLiteral("proximidade"), 8), texto(QStringLiteral("ibutton12"), 12)});
    tbColaborador->defineGravacao(
        gravacao(QStringLiteral("tbcolaborador"), {QStringLiteral("idcolaborador")}));

    qyLocalizaColaboradorPis =
        cria(QStringLiteral("qyLocalizaColaboradorPis"),
             QStringLiteral("select idcolaborador from tbcolaborador where pis = :ppis"),
             {inteiro(QStringLiteral("idcolaborador"))});

    // Looks for an active employee already using a code under a different PIS, so the employee
    // being edited does not match itself.
    qyLocalizaColaboradorCodigo = cria(QStringLiteral("qyLocalizaColaboradorCodigo"),
                                       QStringLiteral("select idcolaborador from tbcolaborador\n"
                                                      "where codigo = :pcodigo\n"
                                                      "and demitido = 'N'\n"
                                                      "and pis <> :ppis"),
                                       {inteiro(QStringLiteral("idcolaborador"))});

    tbDepto =
        cria(QStringLiteral("tbDepto"), QStringLiteral("select * from tbdepto where iddepto = :piddepto"),
             {chaveAuto(QStringLiteral("iddepto")), texto(QStringLiteral("nomedepto"), 50, true),
              texto(QStringLiteral("codigoexporta"), 20)});
    tbDepto->defineGravacao(gravacao(QStringLiteral("tbdepto"), {QStringLiteral("iddepto")}, true));

    tbEmpresa = cria(QStringLiteral("tbEmpresa"),
                     QStringLiteral("select * from tbempresa where idempresa = :pidempresa"),
                     {chaveAuto(QStringLiteral("idempresa")), texto(QStringLiteral("razaosocial"), 150, true),
                      texto(QStringLiteral("tipopessoafj"), 1), texto(QStringLiteral("cpfcnpj"), 14, true),
                      texto(QStringLiteral("cei"), 12), texto(QStringLiteral("localtrabalho"), 100),
                      texto(QStringLiteral("codigoempresa"), 20)});
    tbEmpresa->defineGravacao(gravacao(QStringLiteral("tbempresa"), {QStringLiteral("idempresa")}, true));

    qyListaEmpresas = cria(QStringLiteral("qyListaEmpresas"),
                           QStringLiteral("select idempresa,cpfcnpj from tbempresa with (nolock)"),
                           {texto(QStringLiteral("cpfcnpj"), 14), inteiro(QStringLiteral("idempresa"))});

    // No auto-increment key: a row is identified by the PIS and device code together.
    tbColabREP =
        cria(QStringLiteral("tbColabREP"),
             QStringLiteral("select * from tbcolabrep where pis = :ppis and codigocoletor = :pcodigocoletor"),
             {texto(QStringLiteral("pis"), 12, true), texto(QStringLiteral("codigocoletor"), 20, true)});
    tbColabREP->defineGravacao(
        gravacao(QStringLiteral("tbcolabrep"), {QStringLiteral("pis"), QStringLiteral("codigocoletor")}));

    // Opened on a key only: appending never loads the table.
    TbLogColeta = cria(QStringLiteral("TbLogColeta"),
                       QStringLiteral("select * from tblogcoleta where idlogcoleta = :pidlogcoleta"),
                       {chaveAuto(QStringLiteral("idlogcoleta")), dataHora(QStringLiteral("datahorainicio")),
                        dataHora(QStringLiteral("datahorafim")), inteiro(QStringLiteral("idcoletor")),
                        texto(QStringLiteral("sucesso"), 1), dataHora(QStringLiteral("filtro"))});
    TbLogColeta->defineGravacao(
        gravacao(QStringLiteral("tblogcoleta"), {QStringLiteral("idlogcoleta")}, true));

    TbBackupAFD = cria(QStringLiteral("TbBackupAFD"),
                       QStringLiteral("select * from tbbackupafd where IdBackupAFD = :pidbackupafd"),
                       {chaveAuto(QStringLiteral("IdBackupAFD")), dataHora(QStringLiteral("datahora"), true),
                        inteiro(QStringLiteral("IdPermisso"), true), bytes(QStringLiteral("Arquivo"), true),
                        texto(QStringLiteral("idrep"), 20)});
    TbBackupAFD->defineGravacao(gravacao(QStringLiteral("tbbackupafd"), {QStringLiteral("IdBackupAFD")}));

    // Reads every row with no filter. Its only rule fills every field of a new row with 1.
    TbImportaColab = cria(QStringLiteral("TbImportaColab"), QStringLiteral("select * from tbimportacolab"),
                          {inteiro(QStringLiteral("PosNome")), inteiro(QStringLiteral("PosMatricula")),
                           inteiro(QStringLiteral("PosPIS")), inteiro(QStringLiteral("PosIButton")),
                           inteiro(QStringLiteral("QtdNome")), inteiro(QStringLiteral("QtdMatricula")),
                           inteiro(QStringLiteral("QtdPIS")), inteiro(QStringLiteral("QtdIbutton"))});
    TbImportaColab->defineGravacao(gravacao(QStringLiteral("tbimportacolab"), {}));

    // Rows keyed by device and mrp, read in mrp order. tbColetorBeforeDelete removes them by
    // idrep.
    tbMemoriaREP = cria(QStringLiteral("tbMemoriaREP"),
                        QStringLiteral("select * from tbmemoriarep where idrep = :pidrep order by mrp"),
                        {texto(QStringLiteral("idrep"), 17, true), texto(QStringLiteral("mrp"), 8, true),
                         memo(QStringLiteral("conteudo")), dataHora(QStringLiteral("dthcoleta"), true)});
    tbMemoriaREP->defineGravacao(
        gravacao(QStringLiteral("tbmemoriarep"), {QStringLiteral("idrep"), QStringLiteral("mrp")}));

    // One row per employee and finger. qyDigitais reads the same columns for all fingers of one
    // employee.
    tbDigital = cria(
        QStringLiteral("tbDigital"),
        QStringLiteral("select * from tbdigital where idcolaborador = :pidcolaborador and dedo = :pdedo"),
        {inteiro(QStringLiteral("idcolaborador"), true), inteiro(QStringLiteral("dedo"), true),
         memo(QStringLiteral("digital"))});
    tbDigital->defineGravacao(
        gravacao(QStringLiteral("tbdigital"), {QStringLiteral("idcolaborador"), QStringLiteral("dedo")}));

    qyDigitais =
        cria(QStringLiteral("qyDigitais"),
             QStringLiteral("select * from tbdigital where idcolaborador = :pidcolaborador\norder by dedo"),
             {inteiro(QStringLiteral("idcolaborador"), true), inteiro(QStringLiteral("dedo"), true),
              memo(QStringLiteral("digital"))});

    qyLocalizaDigitais =
        cria(QStringLiteral("qyLocalizaDigitais"),
             QStringLiteral("select idcolaborador, dedo from tbdigital where idcolaborador = "
                            ":pidcolaborador and digital = :pdigital"),
             {inteiro(QStringLiteral("idcolaborador")), inteiro(QStringLiteral("dedo"))});

    // Labels are given so the required-fields warning names these fields as the user sees them
    // instead of by column name.
    tbUsuario =
        cria(QStringLiteral("tbUsuario"), QStringLiteral("select * from tbusuario where login = :plogin"),
             {texto(QStringLiteral("login"), 20, true, QStringLiteral("Login")),
              texto(QStringLiteral("nomeusuario"), 45, true, QStringLiteral("Nome do usuário")),
              texto(QStringLiteral("senha"), 41)});
    tbUsuario->defineGravacao(gravacao(QStringLiteral("tbusuario"), {QStringLiteral("login")}));

    // Parameter named "senha" without the p prefix; CriptografaSenha binds exactly that key.
    qyCripSenhaMySQL =
        cria(QStringLiteral("qyCripSenhaMySQL"), QStringLiteral("select SHA1(:senha) as senha"),
             {texto(QStringLiteral("senha"), 50)});
    // The value is hashed as single-byte text, as the stored hashes were made
    // (an ODBC string parameter arrives as nvarchar, which hashes differently).
    qyCripSenhaMSSQL =
        cria(QStringLiteral("qyCripSenhaMSSQL"),
             QStringLiteral("select convert(varchar(41),HashBytes('MD5', convert(varchar(8000), "
                            ":senha))) as senha"),
             {texto(QStringLiteral("senha"), 41)});

    TbSenhaUsuario = cria(QStringLiteral("TbSenhaUsuario"), QString(), {});

    // Created with the MySQL now() text. RegistraLogSistema replaces it per dialect on each call
    // and runs the text through executa, never opening the dataset.
    qyInsereLogSistema =
        cria(QStringLiteral("qyInsereLogSistema"),
             QStringLiteral("insert into tblogsistema (datahora, idpermisso, formulario, mensagem) values\n"
                            "(now(), :pidusuario, :pformulario, :pmensagem)"),
             {});

    // The module's own statements never carry the SQL Server hint.
    kelvo::AdaptaSQLBanco(this, Dialeto::MySQL);
    // Must come after every cria call, because it reaches only the datasets that are already
    // children.
    instalaRegras();
    // Published last, so dmDados() sees a module whose datasets and rules are complete.
    g_dmDados = this;
}

TdmDados::~TdmDados()
{
    // Only clears the pointer when it still refers to this instance, so a newer module stays
    // reachable.
    if (g_dmDados == this)
        g_dmDados = nullptr;
    const QString nome = nomeConexaoBD();
    if (QSqlDatabase::contains(nome)) {
        {
            QSqlDatabase db = QSqlDatabase::database(nome, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
    }
}

// Matched by exact object name; unknown names get an empty list. The rule lambdas capture `this`,
// which outlives the datasets because the datasets are its children.
QList<RegraRegistro> TdmDados::regrasDe(const QString &componente)
{
    const RegraRegistro camposObrigatorios{QStringLiteral("campos obrigatórios"), MomentoRegra::AntesGravar,
                                           [this](Dataset &ds) { return VerificaCamposBeforePost(ds); }};
    // For tbColetor the required-fields check runs before a save and the memory cleanup runs
    // before a delete.
    if (componente == QLatin1String("tbColetor"))
        return {camposObrigatorios,
                {QStringLiteral("exclui a memória coletada do REP"), MomentoRegra::AntesExcluir,
                 [this](Dataset &ds) { return tbColetorBeforeDelete(ds); }}};
    if (componente == QLatin1String("tbDepto") || componente == QLatin1String("tbUsuario"))
        return {camposObrigatorios};
    if (componente == QLatin1String("tbColaborador"))
        return regrasColaborador(*this);
    if (componente == QLatin1String("tbEmpresa"))
        return regrasEmpresa(*this);
    if (componente == QLatin1String("TbImportaColab"))
        return {regraDeAcao(QStringLiteral("posições e tamanhos em 1"), MomentoRegra::NovoRegistro,
                            [](Dataset &ds) {
                                // Sets every field to 1 whatever its type, including the size
                                // fields.
                                for (const Campo &c : ds.campos())
                                    ds.defineValor(c.nome, 1);
                            })};
    return {};
}

void TdmDados::instalaRegras()
{
    // Direct children only: datasets owned by windows get no rules here.
    for (Dataset *ds : findChildren<Dataset *>(QString(), Qt::FindDirectChildrenOnly))
        ds->defineRegras(regrasDe(ds->objectName()));
}

Dataset *TdmDados::dataset(const QString &nome) const
{
    // Linear scan that returns the first exact match.
    for (Dataset *ds : findChildren<Dataset *>(QString(), Qt::FindDirectChildrenOnly))
        if (ds->objectName() == nome)
            return ds;
    return nullptr;
}

// ---- connection ----

QSqlDatabase TdmDados::ConexaoBD() const
{
    return QSqlDatabase::database(nomeConexaoBD(), false);
}

bool TdmDados::conecta(ErroBanco *erro)
{
    const ConfigBanco &c = configBanco();
    const ParametrosConexao p = parametrosDaConfiguracao(c);
    ErroBanco e;
    const bool ok = abreConexao(nomeConexaoBD(), p, &e);
    // Stored even on success, where it is the empty error, so ultimoErroConexao() always reflects
    // the latest attempt.
    m_erroConexao = e;
    if (erro)
        *erro = e;
    if (!ok)
        return false;
    // For SQL Server the configured database value goes through NomeBancoDaConexao and only a
    // non-empty result counts. Other dialects need a non-blank name. Without one, aposConectar is
    // skipped but conectou is still emitted.
    const bool comBanco = c.dialeto == Dialeto::SQLServer ? !NomeBancoDaConexao(c.database).isEmpty()
                                                          : !c.database.trimmed().isEmpty();
    if (comBanco && aposConectar)
        aposConectar();
    emit conectou();
    return true;
}

void TdmDados::desconecta()
{
    // Datasets are closed before the connection under them. The connection stays registered; only
    // the destructor removes it.
    for (Dataset *ds : findChildren<Dataset *>(QString(), Qt::FindDirectChildrenOnly))
        ds->fecha();
    if (QSqlDatabase::contains(nomeConexaoBD()))
        ConexaoBD().close();
}

bool TdmDados::conectado() const
{
    // The contains check comes first so an unregistered name is never looked up.
    return QSqlDatabase::contains(nomeConexaoBD()) && ConexaoBD().isOpen();
}

// ---- dialect ----

Dialeto TdmDados::dialeto() const
{
    return configBanco().dialeto;
}
QString TdmDados::NomeBanco() const
{
    return configBanco().NomeBanco;
}
QString TdmDados::SufixoNolock() const
{
    return configBanco().SufixoNolock;
}

QString TdmDados::AdaptaSQLBanco(const QString &sql) const
{
    // Uses the configured dialect, unlike the constructor, which forces MySQL.
    return kelvo::AdaptaSQLBanco(sql, dialeto());
}

void TdmDados::AdaptaSQLBanco(QObject *dono) const
{
    kelvo::AdaptaSQLBanco(dono, dialeto());
}

int TdmDados::UltimoCodigo(const QString &coluna, const QString &tabela)
{
    // Built by concatenation, e.g. "idcoletor" and "TbColetor" give "select max(idcoletor) as
    // maximo from tbcoletor " followed by the nolock suffix. An empty table yields a null maximum
    // and valor returns null on failure; toInt turns both into 0.
    const QString sql = QStringLiteral("select max(") + coluna + QStringLiteral(") as maximo from ") +
                        tabela.toLower() + QLatin1Char(' ') + SufixoNolock();
    return valor(sql).toInt();
}

// ---- rules ----

bool TdmDados::VerificaCamposBeforePost(Dataset &ds)
{
    // Checks fields in descriptor order and stops at the first gap, so only one field is reported
    // per save attempt.
    for (const Campo &c : ds.campos()) {
        if (c.obrigatorio && !c.autoIncremento && ds.nulo(c.nome)) {
            avisa(QStringLiteral("O campo '") + c.rotuloOuNome() +
                  QStringLiteral("' precisa ser preenchido!"));
            return false;
        }
    }
    return true;
}

bool TdmDados::tbColetorBeforeDelete(Dataset &ds)
{
    ErroBanco e;
    // The device's codigocoletor is the idrep of its memory rows. The delete runs on a separate
    // query, so it does not depend on the dataset's own transaction state.
    if (!executa(QStringLiteral("delete from tbmemoriarep where idrep = :pidrep"),
                 {{QStringLiteral("pidrep"), ds.texto(QStringLiteral("codigocoletor"))}}, &e)) {
        ds.defineErro(e);
        return false;
    }
    return true;
}

int TdmDados::portaSerialColetor() const
{
    return tbColetor->inteiro(QStringLiteral("portaserial"));
}

// ---- users ----

bool TdmDados::VerificaUsuario(const QString &login, const QString &senha, ErroBanco *erro)
{
    // The statement is rewritten on every call, so a change of dialect after login takes effect.
    // The SQL Server form returns one count row, while the MySQL form returns the matching user
    // rows, hence the two tests below.
    if (sqlServer())
        TbSenhaUsuario->defineSql(
            QStringLiteral("SELECT count(*) AS totalsenha\n"
                           " FROM tbusuario WHERE login = :plogin\n"
                           "and convert(varchar(41),HashBytes('MD5', convert(varchar(8000), "
                           ":psenha))) = senha"));
    else
        TbSenhaUsuario->defineSql(QStringLiteral("select * from tbusuario where login =:Plogin\n"
                                                 "AND SHA1(:psenha)= senha "));
    TbSenhaUsuario->defineParametro(QStringLiteral("plogin"), login);
    TbSenhaUsuario->defineParametro(QStringLiteral("psenha"), senha);
    const bool ok = TbSenhaUsuario->abre();
    if (erro)
        *erro = TbSenhaUsuario->erroBanco();
    if (!ok)
        return false;
    // SQL Server always returns a row, so it needs a count above 0. MySQL knows the user only when
    // at least one row came back.
    const bool conhecido =
        sqlServer() ? TbSenhaUsuario->inteiro(QStringLiteral("totalsenha")) > 0 : !TbSenhaUsuario->vazio();
    TbSenhaUsuario->fecha();
    return conhecido;
}

QString TdmDados::CriptografaSenha(const QString &senha, ErroBanco *erro)
{
    // Each dialect has its own hashing dataset; both bind the "senha" key and read the "senha"
    // column.
    Dataset *q = sqlServer() ? qyCripSenhaMSSQL : qyCripSenhaMySQL;
    const bool ok = q->abre({{QStringLiteral("senha"), senha}});
    if (erro)
        *erro = q->erroBanco();
    const QString r = ok ? q->texto(QStringLiteral("senha")) : QString();
    q->fecha();
    return r;
}

// ---- system log ----

int TdmDados::idPermissoDoLogin(const QString &login)
{
    // A blank login or no open connection gives 0 without touching the database. A null result,
    // from no row or a failed statement, also gives 0.
    if (login.trimmed().isEmpty() || !conectado())
        return 0;
    const QVariant v = valor(QStringLiteral("select idpermisso from tbpermisso where login = :login"),
                             {{QStringLiteral("login"), login}});
    return v.isNull() ? 0 : v.toInt();
}

bool TdmDados::RegistraLogSistema(const QString &formulario, const QString &mensagem)
{
    if (!conectado())
        return false;
    // The server's clock stamps the row: getdate() on SQL Server, now() elsewhere.
    qyInsereLogSistema->defineSql(
        sqlServer()
            ? QStringLiteral("insert into tblogsistema (datahora, idpermisso, formulario, mensagem) values\n"
                             "(getdate(), :pidusuario, :pformulario, :pmensagem)")
            : QStringLiteral("insert into tblogsistema (datahora, idpermisso, formulario, mensagem) values\n"
                             "(now(), :pidusuario, :pformulario, :pmensagem)"));
    return executa(qyInsereLogSistema->sql(),
                   {{QStringLiteral("pidusuario"), idPermissoDoLogin(m_loginAtual)},
                    {QStringLiteral("pformulario"), formulario.left(100)},
                    {QStringLiteral("pmensagem"), mensagem.left(256)}});
}

// ---- append-only tables ----

int TdmDados::insereLogColeta(const QDateTime &inicio, int idcoletor, const QString &sucesso,
                              const QVariant &fim, const QVariant &filtro, ErroBanco *erro)
{
    Dataset *ds = TbLogColeta;
    // Opening on key 0 instead of the whole table lets insere add a row without reading existing
    // ones.
    ds->defineParametro(QStringLiteral("pidlogcoleta"), 0);
    if (!ds->abre() || !ds->insere()) {
        if (erro)
            *erro = ds->erroBanco();
        return 0;
    }
    ds->defineValor(QStringLiteral("datahorainicio"), inicio);
    ds->defineValor(QStringLiteral("idcoletor"), idcoletor);
    ds->defineValor(QStringLiteral("sucesso"), sucesso);
    ds->defineValor(QStringLiteral("datahorafim"), fim);
    ds->defineValor(QStringLiteral("filtro"), filtro);
    if (!ds->grava()) {
        if (erro)
            *erro = ds->erroBanco();
        // Cancelled and closed so the unsaved row does not linger for the next caller.
        ds->cancela();
        ds->fecha();
        return 0;
    }
    // Read back after grava, since the auto key is known only after saving. The parameter is set
    // to it so reopening the dataset loads this row.
    const int id = ds->inteiro(QStringLiteral("idlogcoleta"));
    ds->defineParametro(QStringLiteral("pidlogcoleta"), id);
    if (erro)
        *erro = ErroBanco();
    return id;
}

bool TdmDados::atualizaLogColeta(int idlogcoleta, const QString &sucesso, const QVariant &fim,
                                 ErroBanco *erro)
{
    int linhas = 0;
    const bool ok =
        executa(QStringLiteral("update tblogcoleta set sucesso = :psucesso, datahorafim = :pfim "
                               "where idlogcoleta = :pidlogcoleta"),
                {{QStringLiteral("psucesso"), sucesso.left(1)},
                 {QStringLiteral("pfim"), fim.isNull() ? QVariant(QMetaType(QMetaType::QDateTime)) : fim},
                 {QStringLiteral("pidlogcoleta"), idlogcoleta}},
                erro, &linhas);
    // A successful update that matched nothing is reported as a failure, with the id in the
    // message. The result is false even when no erro was passed.
    if (ok && linhas == 0) {
        if (erro) {
            *erro = ErroBanco();
            erro->tipo = ErroBanco::Tipo::Outro;
            erro->mensagem = QStringLiteral("O registro de coleta %1 não foi encontrado.").arg(idlogcoleta);
            erro->status = erro->mensagem;
        }
        return false;
    }
    return ok;
}

int TdmDados::insereBackupAFD(const QDateTime &datahora, int idpermisso, const QByteArray &arquivo,
                              const QString &idrep, ErroBanco *erro)
{
    Dataset *ds = TbBackupAFD;
    // Same key-0 opening as the collection log, so no stored file contents are read to add one.
    ds->defineParametro(QStringLiteral("pidbackupafd"), 0);
    if (!ds->abre() || !ds->insere()) {
        if (erro)
            *erro = ds->erroBanco();
        return 0;
    }
    ds->defineValor(QStringLiteral("datahora"), datahora);
    ds->defineValor(QStringLiteral("IdPermisso"), idpermisso);
    ds->defineValor(QStringLiteral("Arquivo"), arquivo);
    ds->defineValor(QStringLiteral("idrep"), idrep);
    if (!ds->grava()) {
        if (erro)
            *erro = ds->erroBanco();
        ds->cancela();
        ds->fecha();
        return 0;
    }
    const int id = ds->inteiro(QStringLiteral("IdBackupAFD"));
    ds->fecha(); // the file bytes need not stay in memory
    ds->defineParametro(QStringLiteral("pidbackupafd"), id);
    if (erro)
        *erro = ErroBanco();
    return id;
}

// ---- one-off statements ----

bool TdmDados::executa(const QString &sql, const QVariantHash &parametros, ErroBanco *erro,
                       int *linhasAfetadas)
{
    QSqlDatabase db = ConexaoBD();
    // A fresh query per call, so concurrent use of the module's datasets is unaffected.
    QSqlQuery q(db);
    const bool ok = db.isOpen() && prepara(q, sql, parametros);
    // A closed connection reports semConexao instead of the query's error, which would be empty.
    if (erro) {
        if (ok)
            *erro = ErroBanco();
        else if (!db.isOpen())
            *erro = ErroBanco::semConexao();
        else
            *erro = erroBanco(q.lastError(), dialetoDaConexao(db));
    }
    if (ok && linhasAfetadas)
        *linhasAfetadas = q.numRowsAffected();
    return ok;
}

QVariant TdmDados::valor(const QString &sql, const QVariantHash &parametros, ErroBanco *erro)
{
    QSqlDatabase db = ConexaoBD();
    QSqlQuery q(db);
    // Forward-only because only the first row's first column is read.
    q.setForwardOnly(true);
    bool ok = db.isOpen() && prepara(q, sql, parametros);
    // The retry happens once and only when the error is classified as a lost connection, which
    // executa never does.
    if (!ok && db.isOpen() && erroBanco(q.lastError(), dialetoDaConexao(db)).conexaoPerdida()) {
        q = QSqlQuery(db); // the session was dropped: a read may run again
        q.setForwardOnly(true);
        ok = prepara(q, sql, parametros);
    }
    if (erro)
        *erro = ok ? ErroBanco() : erroBanco(q.lastError(), dialetoDaConexao(db));
    // No row and a failed statement both give an invalid QVariant; a NULL column value gives a
    // null value of that column's type.
    if (!ok || !q.next())
        return QVariant();
    return q.value(0);
}

} // namespace kelvo
