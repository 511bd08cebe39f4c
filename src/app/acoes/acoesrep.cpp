/*
 * Carries out the REP list's actions: registering a new device, showing a device's status, sending
 * date and time, deleting, and the options window. Each action that talks to a device builds link
 * parameters, asks for its status through m_despachante and parses the reply text. Actions on a
 * registered REP first load its row into the shared dmDados().tbColetor dataset with
 * carregaColetor; parametrosDoColetor then reads that loaded row, so the two must run in that
 * order. Writes go through insereColetor or the dataset's delete, and listaAlterada is emitted
 * once the stored list may have changed.
 */
#include "app/acoes/acoesrep.h"

#include "app/acoes/config.h"
#include "app/acoes/mostrainforel.h"
#include "app/acoes/novorel.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "device/common/retorno.h"

#include <QComboBox>
#include <QHostAddress>
#include <QHostInfo>
#include <QUrl>

namespace kelvo {

// Fields are picked by index after splitting on ';', so index 0 is the leading code. For "0;<data
// hora>;000123;<série>;" the NSR is "000123"; in a shorter reply the missing fields come back
// empty, since QStringList::value gives an empty string past the end.
StatusLido leStatus(const QString &textoStatus)
{
    // "0;" dd/mm/yy hh:nn:ss ";" NSR ";" serial ";", field by field up to each ";".
    const QStringList campos = textoStatus.split(QLatin1Char(';'));
    StatusLido s;
    s.dataHora = campos.value(1);
    s.nsr = campos.value(2);
    s.numeroSerie = campos.value(3);
    return s;
}

// Copies the wizard's answers into plain data; registraNovoRep takes only this, not the dialog.
DadosNovoRep dadosDoAssistente(const TfmNovoRel &a)
{
    DadosNovoRep d;
    d.tcp = a.tcpIp();
    d.ip = a.ip();
    d.ipDinamico = a.ipDinamico();
    d.url = a.url();
    d.portaIp = a.portaIp();
    d.portaSerial = a.portaSerialEscolhida();
    d.nome = a.nome();
    return d;
}

QString hostDaUrl(const QString &url)
{
    const QString t = url.trimmed();
    if (t.contains(QStringLiteral("://")))
        return QUrl(t).host();
    // "host", "host:porta", "host/caminho"
    QString h = t.section(QLatin1Char('/'), 0, 0);
    if (h.count(QLatin1Char(':')) == 1)
        h = h.section(QLatin1Char(':'), 0, 0);
    return h;
}

namespace {

// The address of a dynamic-IP device for its identification; empty when the
// name does not resolve.  IPv4 first: the devices speak IPv4.
QString resolveUrl(const QString &url)
{
    const QString host = hostDaUrl(url);
    if (host.isEmpty())
        return QString();
    // A name that is already an address is returned in its usual text form without a lookup;
    // otherwise QHostInfo::fromName resolves it and waits for the answer.
    QHostAddress direto;
    if (direto.setAddress(host))
        return direto.toString();
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        return QString();
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    // No IPv4 address among those found: the first address is used.
    return info.addresses().constFirst().toString();
}

} // namespace

AcoesRep::AcoesRep(QWidget *janela, QObject *parent)
    : QObject(parent), m_janela(janela), m_despachante(janela)
{
}

// ----------------------------------------------------------------- database

bool AcoesRep::carregaColetor(int idcoletor)
{
    // Opens the shared tbColetor dataset on this id. A database error is shown; a missing row
    // returns false with no message.
    Dataset *ds = dmDados().tbColetor;
    if (!ds->abre({{QStringLiteral("pidcoletor"), idcoletor}})) {
        erro(ds->erro());
        return false;
    }
    return !ds->vazio();
}

TParametrosComunicacao AcoesRep::parametrosDoColetor() const
{
    const Dataset *ds = dmDados().tbColetor;
    // Reads the row that carregaColetor left in tbColetor, trimming the text fields before the
    // parameters are filled.
    LinhaColetor l;
    l.tipocomunicacao = ds->texto(QStringLiteral("tipocomunicacao")).trimmed();
    l.ip = ds->texto(QStringLiteral("ip")).trimmed();
    l.portaip = ds->valor(QStringLiteral("portaip"));
    l.portaserial = ds->valor(QStringLiteral("portaserial"));
    return preencheParametros(l);
}

int AcoesRep::localizaColetor(const QString &numeroSerie)
{
    Dataset *q = dmDados().qyLocalizaColetor;
    if (!q->abre({{QStringLiteral("pcodigocoletor"), numeroSerie}})) {
        erro(q->erro());
        return -1;
    }
    // Returns -1 after a database error, which has already been shown; 0 when no REP has this
    // serial number; otherwise its id. The query is closed so the next call opens it afresh.
    const int id = q->vazio() ? 0 : q->inteiro(QStringLiteral("idcoletor"));
    q->fecha();
    return id;
}

bool AcoesRep::insereColetor(const NovaLinha &n)
{
    Dataset *ds = dmDados().tbColetor;
    ds->fecha();
    // The dataset is closed and reopened on id -1 before the new row is added; an error text is
    // shown only when the dataset set one.
    if (!ds->abre({{QStringLiteral("pidcoletor"), -1}}) || !ds->insere()) {
        if (!ds->erro().isEmpty())
            erro(ds->erro());
        return false;
    }
    ds->defineValor(QStringLiteral("codigocoletor"), n.codigocoletor);
    ds->defineValor(QStringLiteral("modelocoletor"), n.modelocoletor);
    ds->defineValor(QStringLiteral("tipocomunicacao"), n.tipocomunicacao);
    ds->defineValor(QStringLiteral("descricao"), n.descricao);
    ds->defineValor(QStringLiteral("portaserial"), n.portaserial);
    ds->defineValor(QStringLiteral("ip"), n.ip);
    ds->defineValor(QStringLiteral("url"), n.url);
    ds->defineValor(QStringLiteral("portaip"), n.portaip);
    ds->defineValor(QStringLiteral("urldinamica"), n.urldinamica);
    if (!ds->grava()) {
        // A refusal by a rule showed its own message; a database error did not.
        if (!ds->erro().isEmpty())
            erro(ds->erro());
        // cancela drops the pending row so that tbColetor does not keep the failed insert.
        ds->cancela();
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ new REP

AcoesRep::Resultado AcoesRep::novoRep()
{
    TfmNovoRel assistente(entradasPortasSeriais(), m_janela);
    // The serial page starts on the configured port, where the device is
    // looked for.
    if (const int i = assistente.listaPortas()->findData(portaSerialAtual()); i >= 0)
        assistente.listaPortas()->setCurrentIndex(i);
    // Listeners get the wizard before exec, while it can still be reached.
    Q_EMIT assistenteAberto(&assistente);
    if (assistente.exec() != QDialog::Accepted)
        return Resultado::Cancelado;
    return registraNovoRep(dadosDoAssistente(assistente));
}

AcoesRep::Resultado AcoesRep::registraNovoRep(const DadosNovoRep &d)
{
    TParametrosComunicacao p;
    // Over TCP, a dynamic address resolves the wizard's URL now, and a URL that does not resolve
    // stops the registration with a warning; a fixed address is used as typed.
    if (d.tcp) {
        p.Tipo = TParametrosComunicacao::TipoTCP;
        if (d.ipDinamico) {
            p.IP = resolveUrl(d.url);
            if (p.IP.isEmpty()) {
                avisa(QStringLiteral("Não foi possível encontrar o endereço da URL \"") + d.url +
                      QStringLiteral("\".\rVerifique a URL informada e a conexão com a rede."));
                return Resultado::Falhou;
            }
        } else {
            p.IP = d.ip;
        }
        p.PortaIP = d.portaIp;
    } else {
        p.Tipo = TParametrosComunicacao::TipoSerial;
        p.PortaIP = 0;
    }
    // The identification runs on the configured port; the port picked in the
    // wizard is what is stored.
    p.PortaSerial = portaSerialAtual();

    const QString r = m_despachante.StatusREP(p, true, QString());
    // Any non-zero code in the reply means the device did not answer as expected; the message is
    // followed by where it was looked for.
    if (codigoDoRetorno(r) != 0) {
        // Where it looked, so that a mistyped address or port shows.
        const QString onde =
            d.tcp ? QStringLiteral("\r\rEndereço tentado: %1, porta %2.").arg(p.IP).arg(p.PortaIP)
                  : QStringLiteral("\r\rPorta serial tentada: COM%1 (a porta configurada em "
                                   "Configurações > Opções).")
                        .arg(p.PortaSerial);
        informa(MensagemRetorno(r) + onde);
        return Resultado::Falhou;
    }
    // "0;" model ";" then the status text.
    const QString modelo = r.section(QLatin1Char(';'), 1, 1);
    // mid skips "0;", the model and its ';': for "0;X1;..." the model is "X1" and the status text
    // starts at index 2 + 2 + 1 = 5.
    const StatusLido s = leStatus(r.mid(modelo.size() + 3));

    const int existente = localizaColetor(s.numeroSerie);
    // -1 is a database error that localizaColetor has already shown.
    if (existente < 0)
        return Resultado::Falhou;
    // Stays JaCadastrado when the serial number is already on file; nothing is written then.
    Resultado resultado = Resultado::JaCadastrado;
    if (existente > 0) {
        // Nothing is registered twice; the operator is told which REP it is.
        const QString descricao =
            dmDados()
                .valor(QStringLiteral("select descricao from tbcoletor where idcoletor = :pidcoletor"),
                       {{QStringLiteral("pidcoletor"), existente}})
                .toString()
                .trimmed();
        informa(QStringLiteral("Este equipamento já está cadastrado como \"%1\" (Nº REP %2).\rNada foi "
                               "alterado.")
                    .arg(descricao, s.numeroSerie));
    } else {
        NovaLinha n;
        n.codigocoletor = s.numeroSerie;
        n.modelocoletor = modelo;
        n.descricao = d.nome;
        n.urldinamica = d.ipDinamico ? QStringLiteral("S") : QStringLiteral("N");
        // TCP rows keep the wizard's port, URL and typed IP, not the address resolved above.
        if (d.tcp) {
            n.tipocomunicacao = QStringLiteral("T");
            n.portaip = d.portaIp;
            n.url = d.url;
            n.ip = d.ip;
        } else {
            n.tipocomunicacao = QStringLiteral("S");
            // The port where the device answered, so the REP works at once.
            n.portaserial = p.PortaSerial;
        }
        resultado = insereColetor(n) ? Resultado::Registrado : Resultado::Falhou;
        // For a serial registration, the operator is told when a port above 0 chosen in the wizard
        // differs from the configured port the device answered on.
        if (resultado == Resultado::Registrado && !d.tcp && d.portaSerial > 0 &&
            d.portaSerial != p.PortaSerial)
            informa(QStringLiteral("O equipamento respondeu na porta COM%1 (a porta configurada em "
                                   "Configurações > Opções), e não na COM%2 escolhida no assistente.\rO REP "
                                   "foi cadastrado na COM%1.")
                        .arg(p.PortaSerial)
                        .arg(d.portaSerial));
    }
    // Emitted after either branch, whether the insert worked, failed or the REP was already
    // registered.
    Q_EMIT listaAlterada();
    return resultado;
}

// ------------------------------------------------------- information window

bool AcoesRep::mostraInformacoes(const QString &textoStatus, StatusLido *lido)
{
    const StatusLido s = leStatus(textoStatus);
    // lido may be null; when it is given, it receives the parsed status even if the window is then
    // closed.
    if (lido)
        *lido = s;
    const int id = localizaColetor(s.numeroSerie);
    QString titulo = TfMostraInfoRel::textoNaoCadastrado();
    if (id > 0)
        titulo = dmDados()
                     .valor(QStringLiteral("select descricao from tbcoletor where idcoletor = :pidcoletor"),
                            {{QStringLiteral("pidcoletor"), id}})
                     .toString()
                     .trimmed();

    TfMostraInfoRel info(m_janela);
    info.preenche(titulo, s.numeroSerie, s.dataHora, s.nsr, id == 0);
    m_info = &info;
    Q_EMIT informacoesAbertas(&info);
    // True only when the window is accepted and the serial number is not on file. An id of -1 (a
    // database error) shows the not-registered title but never leads to an insert.
    const bool inserir = info.exec() == QDialog::Accepted && id == 0;
    // m_info points at the window only while exec runs and is cleared before the window goes out
    // of scope.
    m_info = nullptr;
    return inserir;
}

AcoesRep::Resultado AcoesRep::autoscan()
{
    TParametrosComunicacao p;
    p.Tipo = TParametrosComunicacao::TipoSerial;
    // Autoscan asks only over the configured serial port.
    p.PortaSerial = portaSerialAtual();
    const QString r = m_despachante.StatusREP(p, true, QString());
    if (codigoDoRetorno(r) != 0) {
        informa(MensagemRetorno(r));
        return Resultado::Falhou;
    }
    // Drops the leading "0;" code, then the model and its ';', leaving the status text for
    // mostraInformacoes.
    const QString semCodigo = r.mid(2);
    const QString modelo = semCodigo.section(QLatin1Char(';'), 0, 0);
    const QString textoStatus = semCodigo.mid(modelo.size() + 1);
    StatusLido s;
    if (!mostraInformacoes(textoStatus, &s))
        return Resultado::Mostrado;

    NovaLinha n;
    n.codigocoletor = s.numeroSerie;
    n.modelocoletor = modelo;
    n.tipocomunicacao = QStringLiteral("S");
    n.portaserial = portaSerialAtual();
    // No name is asked for on this path, so the serial number becomes the description.
    n.descricao = s.numeroSerie;
    const bool ok = insereColetor(n);
    Q_EMIT listaAlterada();
    return ok ? Resultado::Registrado : Resultado::Falhou;
}

AcoesRep::Resultado AcoesRep::mostraStatus(int idcoletor)
{
    if (idcoletor <= 0 || !carregaColetor(idcoletor))
        return Resultado::Falhou;
    const Dataset *ds = dmDados().tbColetor;
    const TParametrosComunicacao p = parametrosDoColetor();
    const QString modelo = ds->texto(QStringLiteral("modelocoletor")).trimmed();
    // Kept for a registration from this window: the device answered on this link.
    NovaLinha n;
    n.modelocoletor = modelo;
    n.tipocomunicacao = ds->texto(QStringLiteral("tipocomunicacao")).trimmed();
    n.portaserial = ds->valor(QStringLiteral("portaserial"));
    n.ip = ds->valor(QStringLiteral("ip"));
    n.url = ds->valor(QStringLiteral("url"));
    n.portaip = ds->valor(QStringLiteral("portaip"));
    n.urldinamica = ds->valor(QStringLiteral("urldinamica"));

    // The reply goes whole to mostraInformacoes, unlike in autoscan, which strips the code and
    // model first.
    const QString r = m_despachante.StatusREP(p, false, modelo);
    if (codigoDoRetorno(r) != 0) {
        informa(MensagemRetorno(r));
        return Resultado::Falhou;
    }
    StatusLido s;
    if (!mostraInformacoes(r, &s))
        return Resultado::Mostrado;
    // "Inserir" for a device that is not registered (not the REP this row
    // says should be there) registers it on the link it answered on.
    n.codigocoletor = s.numeroSerie;
    n.descricao = s.numeroSerie;
    const bool ok = insereColetor(n);
    Q_EMIT listaAlterada();
    return ok ? Resultado::Registrado : Resultado::Falhou;
}

// -------------------------------------------------------------- date / time

AcoesRep::Resultado AcoesRep::enviaDataHora(int idcoletor, const QDateTime &momento)
{
    if (idcoletor <= 0 || !carregaColetor(idcoletor))
        return Resultado::Falhou;
    const Dataset *ds = dmDados().tbColetor;
    const TParametrosComunicacao p = parametrosDoColetor();
    const QString modelo = ds->texto(QStringLiteral("modelocoletor")).trimmed();
    const QString codigo = ds->texto(QStringLiteral("codigocoletor")).trimmed();

    // The device's status comes first, so the clock is set only when the REP that answers is the
    // one this row describes.
    const QString r = m_despachante.StatusREP(p, false, modelo);
    if (codigoDoRetorno(r) != 0) {
        informa(MensagemRetorno(r));
        return Resultado::Falhou;
    }
    const QString numero = numeroSerieDoStatus(r);
    // A different serial number means another device answers on this link; the date is not sent.
    if (numero.trimmed() != codigo) {
        avisa(mensagemColetorDiferente(numero));
        return Resultado::Diferente;
    }
    const QDate d = momento.date();
    const QTime t = momento.time();
    // Each part goes as zero-padded text; for example day 5 gives "05", hour 9 gives "09", and the
    // year has four digits.
    const QString rd =
        m_despachante.DataHoraREP(p, d.toString(QStringLiteral("dd")), d.toString(QStringLiteral("MM")),
                                  d.toString(QStringLiteral("yyyy")), t.toString(QStringLiteral("hh")),
                                  t.toString(QStringLiteral("mm")), t.toString(QStringLiteral("ss")), modelo);
    if (codigoDoRetorno(rd) == 0) {
        informa(QStringLiteral("Data/Hora enviados!"));
        return Resultado::Enviado;
    }
    informa(MensagemRetorno(rd));
    return Resultado::Falhou;
}

// ------------------------------------------------------------------- delete

QString textoExclusao(const QString &descricao, const QString &codigocoletor)
{
    // \r separates the lines of the question, as in the other messages here.
    return QStringLiteral("Deseja realmente excluir? \rREP: %1 (Nº REP %2)\r"
                          "As páginas de memória coletadas deste REP também serão excluídas; as cópias "
                          "de AFD guardadas continuam em Relatórios > Reemissão de AFD.")
        .arg(descricao, codigocoletor);
}

AcoesRep::Resultado AcoesRep::exclui(int idcoletor)
{
    // No selection (an id of 0 or below) cancels without asking.
    if (idcoletor <= 0)
        return Resultado::Cancelado;
    // The REP is read first so that the question names it.
    if (!carregaColetor(idcoletor)) {
        Q_EMIT listaAlterada(); // gone already (another workstation)
        return Resultado::Falhou;
    }
    Dataset *ds = dmDados().tbColetor;
    // The question defaults to No; declining leaves everything as it was.
    if (!perguntaPadraoNao(textoExclusao(ds->texto(QStringLiteral("descricao")).trimmed(),
                                         ds->texto(QStringLiteral("codigocoletor")).trimmed())))
        return Resultado::Cancelado;
    // Deletes the row loaded above; an error text is shown only when the dataset set one.
    if (!ds->exclui()) {
        if (!ds->erro().isEmpty())
            erro(ds->erro());
        return Resultado::Falhou;
    }
    Q_EMIT listaAlterada();
    return Resultado::Excluido;
}

// ------------------------------------------------------------------ options

void AcoesRep::opcoes()
{
    {
        // The inner block destroys the window before releConfiguracaoSerial reads the serial
        // settings again, whether the window was accepted or not.
        TfConfig janela(entradasPortasSeriais(), m_janela);
        Q_EMIT opcoesAbertas(&janela);
        janela.exec();
    }
    releConfiguracaoSerial();
}

} // namespace kelvo
