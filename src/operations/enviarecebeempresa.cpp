/*
 * Links a REP to a company in either direction. Enviar writes the highlighted company's employer
 * to the device; Receber reads the device's employer and finds the company by CPF/CNPJ or creates
 * it. Both start in inicia, which builds the REP's parameters from the data module's current
 * tbColetor record and hands one engine call to ConversaREP. The runner's concluida lands in
 * aoConcluirConversa, which routes success to aposEnvio or aposLeitura and every failure to falha.
 * Each path ends in conclui, which emits concluida with m_resultado filled; the list is re-read
 * after a link so its highlight and ligada flags follow the database.
 */
#include "operations/enviarecebeempresa.h"

#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/regrasempresa.h"
#include "data/textos.h"
#include "device/common/retorno.h"

#include <QTimer>

namespace kelvo {

namespace {

const QString kModeloV1 = QStringLiteral("REP");
const QString kModeloV2 = QStringLiteral("REP2");

QString semBrancos(const QString &t)
{
    return t.trimmed();
}

// The REP's model as the dispatch knows it ("REP", "REP2"), or empty.
QString modeloConhecido(const QString &modelo)
{
    // Generations 1 and 2 map to the model names the dispatch uses. Any other value gives an empty
    // text, which makes inicia return false.
    switch (geracaoDoModelo(modelo)) {
    case 1:
        return kModeloV1;
    case 2:
        return kModeloV2;
    default:
        return QString();
    }
}

} // namespace

// ---- pure routines ----

EmpregadorRecebido interpretaEmpregadorRecebido(const QString &retorno)
{
    EmpregadorRecebido e;
    // Example: "0;1|NOME|123|456|CENTRO" gives tipo "1" (the third character) and splits the
    // fields that start at the fifth. Fields missing from a short reply come back empty, and the
    // workplace takes all that remains, so a "|" inside it is kept.
    e.tipo = retorno.mid(2, 1);
    QString resto = retorno.mid(4);
    const auto proximoCampo = [&resto]() {
        const qsizetype i = resto.indexOf(QLatin1Char('|'));
        QString campo;
        if (i < 0) {
            campo = resto;
            resto.clear();
        } else {
            campo = resto.left(i);
            resto = resto.mid(i + 1);
        }
        return campo;
    };
    e.nome = semBrancos(proximoCampo());
    // The new protocol sends a CPF left-padded with blanks to 14; without
    // removing them the number would be stored with blanks and never match.
    e.cpfcnpj = semBrancos(proximoCampo());
    e.cei = semBrancos(proximoCampo());
    e.local = semBrancos(resto);
    return e;
}

bool mesmoCpfCnpj(const QString &a, const QString &b)
{
    const QString zero = QStringLiteral("0");
    // Example: "123" and " 00123" both become seventeen zeros followed by "123", so they match;
    // leading zeros never make two numbers differ.
    return CompletaTexto(a.trimmed(), 20, Lado::Esquerda, zero) ==
           CompletaTexto(b.trimmed(), 20, Lado::Esquerda, zero);
}

int tipoEmpregadorDe(const QString &tipopessoafj)
{
    // Only exactly "J" gives 0; "j", a blank or an empty text give 1.
    return tipopessoafj == QLatin1String("J") ? 0 : 1;
}

// ---- the flow ----

FluxoEnviaRecebeEmpresa::FluxoEnviaRecebeEmpresa(const QString &codigocoletor, QObject *parent)
    : QObject(parent), m_codigocoletor(codigocoletor),
      m_lista(new Dataset(QStringLiteral("qyListaEmpresas"), this))
{
    // After inicia, the runner's concluida drives the whole flow; without this connection no
    // action would ever reach conclui.
    connect(&m_conversa, &ConversaREP::motorCriado, this, &FluxoEnviaRecebeEmpresa::motorCriado);
    connect(&m_conversa, &ConversaREP::concluida, this, &FluxoEnviaRecebeEmpresa::aoConcluirConversa);
    // The joined REP column is named so it cannot be mistaken for the company's key.
    m_lista->defineSql(
        QStringLiteral("select tbempresa.*, tbcoletor.idempresa as idempresa_1 from tbempresa\n"
                       "left join tbcoletor on tbcoletor.idempresa = tbempresa.idempresa and "
                       "tbcoletor.codigocoletor = :pcodigocoletor\n"
                       "order by razaosocial"));
    dmDados().AdaptaSQLBanco(this);
}

FluxoEnviaRecebeEmpresa::~FluxoEnviaRecebeEmpresa() = default;

bool FluxoEnviaRecebeEmpresa::abreLista()
{
    // Remembers the highlighted company's key before the re-read, so the same company stays
    // highlighted when it is still listed.
    const int anterior = m_atual >= 0 && m_atual < m_empresas.size() ? m_empresas.at(m_atual).idempresa : 0;
    // On a failed open, the old rows and highlight stay as they were and no listaMudou is emitted.
    if (!m_lista->abre({{QStringLiteral("pcodigocoletor"), m_codigocoletor}})) {
        erro(m_lista->erro());
        return false;
    }
    m_empresas.clear();
    if (m_lista->primeiro()) {
        do {
            EmpresaListada e;
            e.idempresa = m_lista->inteiro(QStringLiteral("idempresa"));
            e.tipopessoafj = m_lista->texto(QStringLiteral("tipopessoafj"));
            e.cpfcnpj = m_lista->texto(QStringLiteral("cpfcnpj"));
            e.razaosocial = m_lista->texto(QStringLiteral("razaosocial"));
            e.localtrabalho = m_lista->texto(QStringLiteral("localtrabalho"));
            e.cei = m_lista->texto(QStringLiteral("cei"));
            // A company is ligada only when the joined column is non-null and equal to its key;
            // the left join gives null for every company this REP is not linked to.
            e.ligada = !m_lista->nulo(QStringLiteral("idempresa_1")) &&
                       m_lista->inteiro(QStringLiteral("idempresa_1")) == e.idempresa;
            m_empresas << e;
        } while (m_lista->proximo());
    }
    m_lista->fecha();
    const int linha = linhaDaEmpresa(anterior);
    // The remembered company's row, else row 0, else -1 for an empty list. A remembered key of 0
    // never matches, so it always falls through to the fallback.
    m_atual = linha >= 0 ? linha : (m_empresas.isEmpty() ? -1 : 0);
    Q_EMIT listaMudou();
    return true;
}

void FluxoEnviaRecebeEmpresa::defineLinhaAtual(int linha)
{
    // Out-of-range rows, -1 included, are ignored and keep the current highlight.
    if (linha >= 0 && linha < m_empresas.size())
        m_atual = linha;
}

int FluxoEnviaRecebeEmpresa::linhaLigada() const
{
    for (int i = 0; i < m_empresas.size(); ++i)
        if (m_empresas.at(i).ligada)
            return i;
    return -1;
}

int FluxoEnviaRecebeEmpresa::linhaDaEmpresa(int idempresa) const
{
    if (idempresa <= 0)
        return -1;
    for (int i = 0; i < m_empresas.size(); ++i)
        if (m_empresas.at(i).idempresa == idempresa)
            return i;
    return -1;
}

bool FluxoEnviaRecebeEmpresa::enviar()
{
    return inicia(Acao::Enviar);
}

bool FluxoEnviaRecebeEmpresa::receber()
{
    return inicia(Acao::Receber);
}

bool FluxoEnviaRecebeEmpresa::inicia(Acao acao)
{
    // A running conversation, no current tbColetor record, an unknown model, or (for Enviar) no
    // highlighted row each return false before m_resultado is reset, so the previous result stays
    // readable.
    if (m_conversa.emAndamento())
        return false;
    Dataset &coletor = *dmDados().tbColetor;
    if (!coletor.ativo() || coletor.vazio())
        return false;
    m_modelo = modeloConhecido(coletor.texto(QStringLiteral("modelocoletor")));
    if (m_modelo.isEmpty())
        return false; // neither generation: Enviar and Receber do nothing
    if (acao == Acao::Enviar) {
        if (m_atual < 0 || m_atual >= m_empresas.size())
            return false;
        // A copy of the row, so aposEnvio links the company that was sent even after the list has
        // been re-read.
        m_enviada = m_empresas.at(m_atual);
    }
    m_resultado = Resultado();
    m_resultado.acao = acao;
    ColetorREP rep = coletorDoRegistro(coletor);
    // The flow's own code, trimmed, replaces the record's code, and the model becomes the name
    // given by modeloConhecido.
    rep.codigocoletor = m_codigocoletor.trimmed();
    rep.modelocoletor = m_modelo;
    RetornoComunicacao.clear();
    if (acao == Acao::Enviar) {
        const EmpresaListada e = m_enviada;
        // The lambda captures the row by value, so the engine call does not depend on the list
        // while the conversation runs.
        m_conversa.inicia(rep, [e](MotorREP &m, const TParametrosComunicacao &p) {
            return m.EnviaEmpregador(p, e.razaosocial, e.cpfcnpj, e.cei, e.localtrabalho,
                                     tipoEmpregadorDe(e.tipopessoafj));
        });
    } else {
        m_conversa.inicia(rep,
                          [](MotorREP &m, const TParametrosComunicacao &p) { return m.RecebeEmpregador(p); });
    }
    return true;
}

void FluxoEnviaRecebeEmpresa::aoConcluirConversa()
{
    const ResultadoConversa &c = m_conversa.resultado();
    m_resultado.retorno = c.retorno;
    using S = ResultadoConversa::Situacao;
    switch (c.situacao) {
    case S::Sucesso:
        if (m_resultado.acao == Acao::Enviar)
            aposEnvio();
        else
            aposLeitura();
        return;
    case S::ModeloDesconhecido:
        // The return text is kept on every outcome except this one.
        m_resultado.retorno.clear();
        falha(QStringLiteral("A comunicação com REP do modelo \"") + m_modelo +
              QStringLiteral("\" não está disponível nesta versão."));
        return;
    case S::Ocupado:
        falha(QStringLiteral("O equipamento está ocupado com outra comunicação."));
        return;
    case S::ColetorDiferente:
        // A different device on the line is shown through avisa, the only failure that is; every
        // other failure goes through informa.
        falha(mensagemColetorDiferente(c.numeroSerie, true), true);
        return;
    case S::FalhaStatus:
    case S::FalhaOperacao:
    case S::NaoIniciada:
        // Status, operation and start failures show the message for the device's return code.
        falha(MensagemRetorno(c.retorno));
        return;
    }
}

void FluxoEnviaRecebeEmpresa::aposEnvio()
{
    // ligaColetor has already set and shown its message when it fails.
    if (!ligaColetor(m_enviada.idempresa)) {
        conclui(false);
        return;
    }
    m_resultado.idempresa = m_enviada.idempresa;
    abreLista();
    // abreLista re-highlights the old row's company; this step moves the highlight to the sent
    // company, and the second listaMudou reports that change.
    defineLinhaAtual(linhaDaEmpresa(m_enviada.idempresa));
    Q_EMIT listaMudou();
    conclui(true);
}

void FluxoEnviaRecebeEmpresa::aposLeitura()
{
    const QString r = m_resultado.retorno;
    const EmpregadorRecebido e = interpretaEmpregadorRecebido(r);
    // A company another workstation registered meanwhile is found as well.
    if (!abreLista()) {
        conclui(false);
        return;
    }
    int idempresa = 0;
    for (const EmpresaListada &c : std::as_const(m_empresas)) {
        // The first listed company that matches under mesmoCpfCnpj is linked; a company is created
        // only when none matches.
        if (mesmoCpfCnpj(c.cpfcnpj, e.cpfcnpj)) {
            idempresa = c.idempresa;
            break;
        }
    }
    if (idempresa == 0) {
        if (!criaEmpresa(e, &idempresa)) {
            conclui(false);
            return;
        }
        // Set before the link, so a result that failed at linking still tells the caller that a
        // company was created.
        m_resultado.empresaCriada = true;
    }
    if (!ligaColetor(idempresa)) {
        abreLista(); // a created company is listed even when the link failed
        conclui(false);
        return;
    }
    m_resultado.idempresa = idempresa;
    abreLista();
    defineLinhaAtual(linhaDaEmpresa(idempresa));
    Q_EMIT listaMudou();
    conclui(true);
}

bool FluxoEnviaRecebeEmpresa::ligaColetor(int idempresa)
{
    Dataset &c = *dmDados().tbColetor;
    // A pending edit is dropped before the record is reopened, so its values are not saved
    // together with the link.
    if (c.editando())
        c.cancela();
    // Fresh values, so the update does not write back an old copy of the REP.
    const int idcoletor = c.inteiro(QStringLiteral("idcoletor"));
    if (!c.abre({{QStringLiteral("pidcoletor"), idcoletor}})) {
        m_resultado.mensagem = c.erro();
        erro(c.erro());
        return false;
    }
    // The same message covers an empty reopened set (no record with this idcoletor) and a failed
    // edita.
    if (c.vazio() || !c.edita()) {
        m_resultado.mensagem = QStringLiteral("REP não encontrado no cadastro.");
        informa(m_resultado.mensagem);
        return false;
    }
    c.defineValor(QStringLiteral("idempresa"), idempresa);
    if (!c.grava()) {
        // A rule that refused has shown its message; a database error is shown here.
        m_resultado.mensagem = c.erro();
        if (!c.erro().isEmpty())
            erro(c.erro());
        c.cancela();
        return false;
    }
    return true;
}

bool FluxoEnviaRecebeEmpresa::criaEmpresa(const EmpregadorRecebido &e, int *idempresa)
{
    TdmDados &dm = dmDados();
    Dataset &ds = *dm.tbEmpresa;
    if (ds.editando())
        ds.cancela();
    // The dataset is opened only when it is closed; an open one is inserted into as it stands.
    if (!ds.ativo() && !ds.abre({{QStringLiteral("pidempresa"), 0}})) {
        m_resultado.mensagem = ds.erro();
        erro(ds.erro());
        return false;
    }
    // The device's number is taken as it is: the CPF/CNPJ check is off for
    // this insert only, whatever happens to it.
    MarcaEmpresaNoEscopo marca(dm);
    // When insere fails, false is returned with no message set or shown.
    if (!ds.insere())
        return false;
    ds.defineValor(QStringLiteral("razaosocial"), e.nome);
    ds.defineValor(QStringLiteral("cpfcnpj"), e.cpfcnpj);
    ds.defineValor(QStringLiteral("localtrabalho"), e.local);
    // Device type "1" (CNPJ) becomes "J"; any other type, "2" included, becomes "F".
    ds.defineValor(QStringLiteral("tipopessoafj"),
                   e.tipo == QLatin1String("1") ? QStringLiteral("J") : QStringLiteral("F"));
    ds.defineValor(QStringLiteral("cei"), e.cei);
    if (!ds.grava()) {
        m_resultado.mensagem = ds.erro();
        if (!ds.erro().isEmpty())
            erro(ds.erro());
        ds.cancela();
        return false;
    }
    // The key of this insert (never the table's greatest key).
    *idempresa = ds.inteiro(QStringLiteral("idempresa"));
    // A key that is not positive counts as a failure, even though the save went through.
    return *idempresa > 0;
}

void FluxoEnviaRecebeEmpresa::falha(const QString &mensagem, bool comoAviso)
{
    m_resultado.mensagem = mensagem;
    if (comoAviso)
        avisa(mensagem);
    else
        informa(mensagem);
    conclui(false);
}

void FluxoEnviaRecebeEmpresa::conclui(bool sucesso)
{
    m_resultado.sucesso = sucesso;
    // Cleared on success, so a successful result never carries a message left by an earlier step.
    if (sucesso)
        m_resultado.mensagem.clear();
    Q_EMIT concluida();
}

} // namespace kelvo
