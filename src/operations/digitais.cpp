/*
 * Transfers fingerprint templates with a first-generation REP: listing, sending, receiving and
 * deleting, with one ConversaREP conversation for each device command. `comeca` checks the rows
 * against the database and queues the indexes of the usable rows. `proximoItem` takes the next
 * index, `processaItem` picks the step, and `conversa` starts the runner with a lambda that calls
 * the MotorV1 command. `aoConcluir` reads the result and marks the row, or chains a further step
 * for the same row (count, erase, send) before counting the row as done. The status and serial
 * number are checked only in the first conversation of a run. `termina` ends the run once and
 * keeps any failure in m_falha.
 */
#include "operations/digitais.h"

#include "device/common/retorno.h"
#include "device/gen1/motorv1.h"
#include "device/gen1/templates1.h"

namespace kelvo {

using digitais::ColaboradorChave;

QString mensagemDeFalha(const QString &retorno)
{
    // The table message comes first; otherwise the result's text from its second ';' field onward
    // is used, so "9;a;b" with no table message gives "a;b".
    const QString m = MensagemRetorno(retorno);
    if (!m.isEmpty())
        return m;
    return retorno.section(QLatin1Char(';'), 1);
}

QString mensagemModeloSemDigitais(const QString &modelo)
{
    return QStringLiteral("A transferência de digitais usa a comunicação da primeira geração (modelo REP). "
                          "Este REP é do modelo %1: as digitais não podem ser enviadas, recebidas nem "
                          "excluídas por esta janela.")
        .arg(modelo.trimmed());
}

FluxoDigitais::FluxoDigitais(QSqlDatabase db, QObject *parent) : QObject(parent), m_db(db)
{
    // Each send waits for this single-shot timer; its timeout runs the current row.
    m_pausa.setSingleShot(true);
    connect(&m_pausa, &QTimer::timeout, this, &FluxoDigitais::processaItem);
    connect(&m_conversa, &ConversaREP::motorCriado, this, &FluxoDigitais::motorCriado);
    connect(&m_conversa, &ConversaREP::concluida, this, &FluxoDigitais::aoConcluir);
}

bool FluxoDigitais::sucesso() const
{
    // Any run failure, or any row not marked Feito (Aviso included), makes the run unsuccessful;
    // an empty row list with no failure counts as a success.
    if (!m_falha.isEmpty())
        return false;
    for (const ItemDigital &i : m_itens)
        if (i.icone != IconeDigital::Feito)
            return false;
    return true;
}

bool FluxoDigitais::listar(const ColetorREP &coletor)
{
    return comeca(Acao::Listar, coletor, {});
}
bool FluxoDigitais::enviar(const ColetorREP &coletor, const QList<ItemDigital> &itens)
{
    return comeca(Acao::Enviar, coletor, itens);
}
bool FluxoDigitais::receber(const ColetorREP &coletor, const QList<ItemDigital> &itens)
{
    return comeca(Acao::Receber, coletor, itens);
}
bool FluxoDigitais::excluir(const ColetorREP &coletor, const QList<ItemDigital> &itens)
{
    return comeca(Acao::Excluir, coletor, itens);
}

bool FluxoDigitais::comeca(Acao acao, const ColetorREP &coletor, const QList<ItemDigital> &itens)
{
    if (emAndamento())
        return false;
    m_falha.clear();
    // A second-generation REP is refused before any state changes, and m_falha tells why.
    if (geracaoDoModelo(coletor.modelocoletor) == 2) {
        m_falha = mensagemModeloSemDigitais(coletor.modelocoletor);
        return false;
    }
    m_coletor = coletor;
    m_acao = acao;
    m_passo = Passo::Nenhum;
    m_statusVerificado = false;
    m_itens = itens;
    m_fila.clear();
    m_feitos = 0;
    m_gravadas = 0;
    m_total = int(itens.size());
    m_chaveAnterior = QString();
    m_falhaPreparo.clear();
    m_digitais.clear();
    m_idsRecebe.clear();
    // Listing has no rows: a single Lista conversation gives the result.
    if (acao == Acao::Listar) {
        m_linhas.clear();
        m_entradas = 0;
        conversa(Passo::Lista, QString());
        return true;
    }

    // Rows that cannot go to (or come from) the device are told why before
    // anything is sent or stored; the others run in list order.
    QHash<QString, QList<ColaboradorChave>> porChave;
    for (int i = 0; i < m_itens.size(); ++i) {
        ItemDigital &it = m_itens[i];
        it.icone = IconeDigital::Neutro;
        it.situacao.clear();
        // Rows refused here are counted in m_feitos at once, so the progress total still includes
        // them.
        if (it.chave.isEmpty()) {
            it.icone = IconeDigital::Falhou;
            it.situacao = digitais::textoSemChave();
            ++m_feitos;
            continue;
        }
        // Each key's employees are queried only once and cached in porChave; deleting does not
        // query the database. A database error ends the start with false and nothing is sent.
        if (acao != Acao::Excluir && !porChave.contains(it.chave)) {
            QList<ColaboradorChave> c;
            QString erro;
            if (!digitais::colaboradoresDaChave(m_db, it.chave, &c, &erro)) {
                m_acao = Acao::Nenhuma;
                m_falha = QStringLiteral("Erro no banco de dados: ") + erro;
                return false;
            }
            porChave.insert(it.chave, c);
        }
        const QList<ColaboradorChave> c = porChave.value(it.chave);
        // A key shared by more than one employee is ambiguous, so the row is not sent or stored.
        if (acao != Acao::Excluir && c.size() > 1) {
            it.icone = IconeDigital::Falhou;
            it.situacao = digitais::textoChaveAmbigua(it.chave, c);
            ++m_feitos;
            continue;
        }
        if (acao == Acao::Receber && c.isEmpty()) {
            it.icone = IconeDigital::NaoCadastrado;
            it.situacao = QStringLiteral("Nada gravado: nenhum colaborador tem esta matrícula");
            ++m_feitos;
            continue;
        }
        // The receiving employee's id is stored by row index for `gravaDigitaisRecebidas`.
        if (acao == Acao::Receber)
            m_idsRecebe.insert(i, c.first().idcolaborador);
        if (acao == Acao::Enviar) {
            // The template is read from the row's own employee and finger, and checked by
            // `dadosTemplate` before any device traffic; a bad template fails only that row.
            const QString d = digitais::digitalDoColaborador(m_db, it.idcolaborador, it.dedo);
            QString erro;
            if (!v1::dadosTemplate(d.trimmed(), nullptr, &erro)) {
                it.icone = IconeDigital::Falhou;
                it.situacao = erro;
                ++m_feitos;
                continue;
            }
            m_digitais.insert(i, d.trimmed());
        }
        m_fila.append(i);
    }
    // Every row was reset above, so each one is announced before the first conversation starts.
    for (int i = 0; i < m_itens.size(); ++i)
        Q_EMIT itemAlterado(i);
    Q_EMIT progresso(m_feitos, m_total);
    proximoItem();
    return true;
}

void FluxoDigitais::proximoItem()
{
    if (m_fila.isEmpty()) {
        // Queued: `concluida` never comes before the starting call returns.
        QTimer::singleShot(0, this, [this] { termina(); });
        return;
    }
    m_atual = m_fila.takeFirst();
    // Only sends wait m_pausaEnvio before each row; the other actions run the row at once.
    if (m_acao == Acao::Enviar)
        m_pausa.start(m_pausaEnvio);
    else
        processaItem();
}

void FluxoDigitais::processaItem()
{
    const ItemDigital &it = m_itens.at(m_atual);
    switch (m_acao) {
    case Acao::Enviar:
        defineItem(m_atual, IconeDigital::Transferindo, QString());
        // Only the previous row's key is compared, so a row goes straight to Envio only when the
        // row before it has the same key.
        if (it.chave != m_chaveAnterior) {
            // The first row of an employee: the device's templates of the key
            // are counted and erased, so those sent replace them.
            m_chaveAnterior = it.chave;
            conversa(Passo::Contagem, it.chave);
        } else {
            conversa(Passo::Envio, it.chave, m_digitais.value(m_atual));
        }
        break;
    case Acao::Receber:
        defineItem(m_atual, IconeDigital::Transferindo, QString());
        conversa(Passo::Recebe, it.chave);
        break;
    case Acao::Excluir:
        defineItem(m_atual, IconeDigital::Apagando, QString());
        conversa(Passo::Exclui, it.chave);
        break;
    default:
        break;
    }
}

void FluxoDigitais::conversa(Passo passo, const QString &chave, const QString &digital)
{
    m_passo = passo;
    // The status is requested only until one conversation of this run has passed it.
    m_conversa.defineVerificaStatus(!m_statusVerificado);
    const bool iniciou =
        m_conversa.inicia(m_coletor, [passo, chave, digital](MotorREP &m, const TParametrosComunicacao &p) {
            auto *v1 = qobject_cast<MotorV1 *>(&m);
            if (!v1)
                return false;
            switch (passo) {
            case Passo::Lista:
                return v1->ListaTemplates(p);
            case Passo::Contagem:
                return v1->RecebeNumTemplates(p, chave);
            case Passo::Apaga:
            case Passo::Exclui:
                return v1->ApagaTemplates(p, chave);
            case Passo::Envio:
                return v1->EnviaBiometria(p, chave, 0, digital);
            case Passo::Recebe:
                return v1->RecebeBiometria(p, chave);
            default:
                return false;
            }
        });
    // The runner is busy, so the run ends through the queue, keeping `concluida` after the
    // caller's return.
    if (!iniciou)
        QTimer::singleShot(
            0, this, [this] { termina(QStringLiteral("Já há uma comunicação com este REP em andamento.")); });
}

void FluxoDigitais::aoConcluir()
{
    if (!emAndamento())
        return;
    const ResultadoConversa &r = m_conversa.resultado();
    using S = ResultadoConversa::Situacao;
    // In the first conversation, a failed status, an unknown model, a busy engine or a different
    // device ends the whole run and resets the current row. Ocupado is tested on its own because
    // its empty retorno may give no message.
    if (!m_statusVerificado) {
        QString falha;
        if (r.situacao == S::FalhaStatus || r.situacao == S::ModeloDesconhecido || r.situacao == S::Ocupado)
            falha = MensagemRetorno(r.retorno);
        else if (r.situacao == S::ColetorDiferente)
            falha = mensagemColetorDiferente(r.numeroSerie);
        if (!falha.isEmpty() || r.situacao == S::Ocupado) {
            if (m_atual >= 0 && m_acao != Acao::Listar)
                defineItem(m_atual, IconeDigital::Neutro, QString());
            // The list was not read, whichever step of the conversation failed.
            if (m_acao == Acao::Listar && !falha.isEmpty())
                falha = QStringLiteral("Falha ao receber digitais: ") + falha;
            termina(falha);
            return;
        }
        m_statusVerificado = true;
    }
    const bool ok = r.sucesso();
    const QString msg = ok ? QString() : mensagemDeFalha(r.retorno);
    auto *v1 = qobject_cast<MotorV1 *>(m_conversa.motor());
    // While listing, m_atual is -1, so the key is empty.
    const QString chave = m_atual >= 0 && m_atual < m_itens.size() ? m_itens.at(m_atual).chave : QString();

    switch (m_passo) {
    case Passo::Lista: {
        if (!ok || !v1) {
            termina(QStringLiteral("Falha ao receber digitais: ") + msg);
            return;
        }
        // The raw entries are grouped into rows; m_entradas keeps the count of raw entries, and
        // the rows are then matched to employees in the database.
        m_linhas = digitais::agrupaLista(v1->listaTemplates());
        m_entradas = int(v1->listaTemplates().size());
        QString erro;
        if (!digitais::identificaLinhas(m_db, &m_linhas, &erro)) {
            termina(QStringLiteral("Erro no banco de dados: ") + erro);
            return;
        }
        termina();
        return;
    }
    case Passo::Contagem:
        if (!ok) {
            // A failed count does not keep the row from being sent.
            defineItem(m_atual, IconeDigital::Falhou, msg);
            m_falhaPreparo.insert(chave, msg);
            conversa(Passo::Envio, chave, m_digitais.value(m_atual));
        } else if (v1 && v1->numeroTemplates() > 0) {
            conversa(Passo::Apaga, chave);
        } else {
            conversa(Passo::Envio, chave, m_digitais.value(m_atual));
        }
        return;
    case Passo::Apaga:
        // A failed erase is remembered so that the send that follows reports Aviso; on success,
        // "OK" is only provisional because the send overwrites it.
        if (!ok) {
            defineItem(m_atual, IconeDigital::Falhou, msg);
            m_falhaPreparo.insert(chave, msg);
        } else {
            defineItem(m_atual, IconeDigital::Feito, QStringLiteral("OK"));
        }
        conversa(Passo::Envio, chave, m_digitais.value(m_atual));
        return;
    case Passo::Envio:
        if (!ok)
            defineItem(m_atual, IconeDigital::Falhou, msg);
        else if (m_falhaPreparo.contains(chave))
            // Sent, but the device may still hold the old templates beside the new one.
            defineItem(m_atual, IconeDigital::Aviso,
                       QStringLiteral("Enviada, mas as digitais antigas podem continuar no equipamento (") +
                           m_falhaPreparo.value(chave) + QLatin1Char(')'));
        else
            defineItem(m_atual, IconeDigital::Feito, QStringLiteral("OK"));
        break;
    case Passo::Recebe: {
        if (!ok || !v1) {
            defineItem(m_atual, IconeDigital::Falhou, msg);
            break;
        }
        const QStringList recebidas = v1->templatesRecebidos();
        const digitais::ResultadoGravacao g =
            digitais::gravaDigitaisRecebidas(m_db, m_idsRecebe.value(m_atual), recebidas);
        // Stored templates are added only when the store succeeded.
        m_gravadas += g.ok ? g.gravadas : 0;
        if (!g.ok) {
            defineItem(m_atual, IconeDigital::Falhou,
                       QStringLiteral("Digitais recebidas, mas não gravadas: ") + g.erro);
        } else if (recebidas.isEmpty()) {
            defineItem(m_atual, IconeDigital::Aviso,
                       QStringLiteral("Nada gravado: o equipamento não enviou digitais"));
        } else if (g.gravadas == recebidas.size()) {
            defineItem(m_atual, IconeDigital::Feito, QStringLiteral("OK"));
        } else {
            QStringList partes;
            partes << QStringLiteral("%1 gravada(s)").arg(g.gravadas);
            if (g.repetidas > 0)
                partes << QStringLiteral("%1 já existente(s)").arg(g.repetidas);
            if (g.semDedo > 0)
                partes << QStringLiteral("%1 sem dedo livre (dez dedos cadastrados)").arg(g.semDedo);
            defineItem(m_atual, g.semDedo > 0 ? IconeDigital::Aviso : IconeDigital::Feito,
                       QStringLiteral("OK: ") + partes.join(QStringLiteral(", ")));
        }
        break;
    }
    case Passo::Exclui:
        if (!ok)
            defineItem(m_atual, IconeDigital::Falhou, msg);
        else
            defineItem(m_atual, IconeDigital::Feito, QStringLiteral("OK"));
        break;
    default:
        break;
    }
    // A row counts as done only here; the chained steps above return before this point.
    ++m_feitos;
    Q_EMIT progresso(m_feitos, m_total);
    proximoItem();
}

void FluxoDigitais::defineItem(int i, IconeDigital icone, const QString &situacao)
{
    // Indexes out of range, such as -1 during a listing, are ignored.
    if (i < 0 || i >= m_itens.size())
        return;
    m_itens[i].icone = icone;
    m_itens[i].situacao = situacao;
    Q_EMIT itemAlterado(i);
}

void FluxoDigitais::termina(const QString &falha)
{
    if (!emAndamento())
        return;
    m_pausa.stop();
    if (!falha.isEmpty())
        m_falha = falha;
    // The finished action is kept in m_ultimaAcao for readers after the end, and the current
    // action, step and row are cleared.
    m_ultimaAcao = m_acao;
    m_acao = Acao::Nenhuma;
    m_passo = Passo::Nenhum;
    m_atual = -1;
    Q_EMIT conversaEncerrada();
    Q_EMIT concluida();
}

} // namespace kelvo
