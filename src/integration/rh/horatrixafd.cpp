/*
 * Checks an AFD time-clock file against the HR company list and then copies its punch lines into
 * the company database, writing coloured notes as it goes. LeitorLinhasAFD reads the file one line
 * at a time with a cap on line length. ImportacaoAFD::analisa reads the whole file once and
 * decides whether it can be imported. ImportaPontos reads it again from the start, in batches
 * driven by a single-shot timer: turno passes each line to trataLinha, punches go to trataPonto,
 * and termina writes the summary. Notes pile up in m_notas, and avisaNotas reports the new ones as
 * an index range. AnalisaAFDIntegracao opens the connections and runs the analysis;
 * EntregaAFDIntegracao hands the result to the callback stored by definirApresentacaoNotas.
 */
#include "integration/rh/horatrixafd.h"

#include "data/arquivoini.h"
#include "data/cp1252.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "data/textos.h"
#include "integration/rh/horatrixconexao.h"

#include <QDate>
#include <QSqlError>
#include <QSqlRecord>
#include <QTime>

namespace kelvo {

namespace {

// Stays empty until definirApresentacaoNotas stores a callback; until then EntregaAFDIntegracao
// shows nothing.
ApresentaNotas g_apresenta;

// Characters a..b (1-based, inclusive) of a line; short lines give what they have.
QString trecho(const QString &linha, int a, int b)
{
    // QString::mid clamps to the string, so trecho("12345", 4, 9) gives "45", and a start past the
    // end gives an empty string.
    return linha.mid(a - 1, b - a + 1);
}

// Positions are 1-based. A position past the end gives a null QChar, which ehDigito rejects and
// which equals none of the letters compared below.
QChar caractere(const QString &linha, int pos)
{
    return pos <= linha.size() ? linha.at(pos - 1) : QChar();
}

bool ehDigito(QChar c)
{
    // Only ASCII 0-9 count. QChar::isDigit would also accept digits from other scripts.
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// A line as a note shows it: control characters of a damaged or binary file
// become "?", and a very long line is cut.
QString linhaLegivel(const QString &linha, bool cortada)
{
    // Notes show at most 400 characters of a line.
    QString r = linha.left(400);
    for (QChar &c : r)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    // The ellipsis marks a line the reader had to cut as well as one cut here.
    if (cortada || linha.size() > 400)
        r += QStringLiteral("…");
    return r;
}

// "hh:mm" (or "hh:mm:ss") as minutes of the day; -1 when it is no time.
int minutos(const QString &texto)
{
    // Accepts "07:05", "07:05:30" and "7:05". Seconds are dropped, so "7:05" gives 7*60+5 = 425.
    const QString t = texto.trimmed();
    QTime h = QTime::fromString(t, QStringLiteral("HH:mm"));
    if (!h.isValid())
        h = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
    if (!h.isValid())
        h = QTime::fromString(t, QStringLiteral("H:mm"));
    return h.isValid() ? h.hour() * 60 + h.minute() : -1;
}

} // namespace

// Returns 0xRRGGBB. Preto, and any value not listed, falls through to black.
quint32 rgbNota(CorNota cor)
{
    switch (cor) {
    case CorNota::Vermelho:
        return 0xFF0000;
    case CorNota::Verde:
        return 0x008000;
    case CorNota::Laranja:
        return 0xFF8000;
    case CorNota::Azul:
        return 0x0000FF;
    case CorNota::Preto:
        break;
    }
    return 0x000000;
}

// Runs the dialect-adapted company query on the HR connection. Columns are found by name, so their
// order does not matter, and cei may be missing.
bool leEmpresasHoratrix(QList<EmpresaHoratrix> *empresas, ErroBanco *erro)
{
    QSqlDatabase db = ConexoesHoratrix::horatrix();
    const Dialeto d = dialetoDaConexao(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // When the connection is closed the query never runs, and the error is taken from the
    // connection instead of the query.
    if (!db.isOpen() || !q.exec(AdaptaSQLBanco(sqlListaEmpresasHoratrix(d), d))) {
        if (erro)
            *erro = erroBanco(db.isOpen() ? q.lastError() : db.lastError(), d);
        // An ok() error after the conversion means the driver gave no error text, so a generic
        // no-connection message is put in its place.
        if (erro && erro->ok()) {
            erro->tipo = ErroBanco::Tipo::Outro;
            erro->mensagem = QStringLiteral("Não há conexão com o banco 'horatrixport'.");
        }
        return false;
    }
    const QSqlRecord r = q.record();
    const int iDoc = r.indexOf(QStringLiteral("documento"));
    const int iCod = r.indexOf(QStringLiteral("codigoempresa"));
    const int iCei = r.indexOf(QStringLiteral("cei"));
    // documento and codigoempresa are required; without them no company could be matched or
    // opened.
    if (iDoc < 0 || iCod < 0) {
        if (erro) {
            *erro = ErroBanco();
            erro->tipo = ErroBanco::Tipo::Outro;
            erro->mensagem =
                QStringLiteral("O cadastro de empresas não tem as colunas documento e codigoempresa.");
        }
        return false;
    }
    // The caller's list is cleared only on success, so a failure leaves it as it was.
    empresas->clear();
    while (q.next()) {
        EmpresaHoratrix e;
        e.documento = q.value(iDoc).toString();
        e.codigoempresa = q.value(iCod).toInt();
        e.cei = iCei >= 0 ? q.value(iCei).toString() : QString();
        empresas->append(e);
    }
    if (erro)
        *erro = ErroBanco();
    return true;
}

// ---- line reader ----

bool LeitorLinhasAFD::abre(const QString &arquivo)
{
    // Closing first lets one reader object be opened again on another file.
    m_arquivo.close();
    m_arquivo.setFileName(arquivo);
    return m_arquivo.open(QIODevice::ReadOnly);
}

bool LeitorLinhasAFD::proxima(QString *linha, bool *cortada)
{
    if (m_arquivo.atEnd())
        return false;
    // If the bytes read hold no newline and data remains, the line is longer than the limit and is
    // reported as cut. A last line with no newline is not cut, because the file is then at its
    // end.
    QByteArray b = m_arquivo.readLine(m_maximo + 1);
    bool longa = false;
    if (!b.endsWith('\n') && !m_arquivo.atEnd()) {
        longa = true;
        // Skip the rest of the long line without keeping it.
        while (!m_arquivo.atEnd()) {
            // The rest of an over-long line is read and thrown away in 64 KiB pieces until its
            // newline, so memory use stays bounded whatever the line length.
            const QByteArray resto = m_arquivo.readLine(64 * 1024);
            if (resto.endsWith('\n'))
                break;
        }
    }
    // The LF is removed first and then the CR, so both CR LF and LF files give clean lines.
    if (b.endsWith('\n'))
        b.chop(1);
    if (b.endsWith('\r'))
        b.chop(1);
    *linha = deCp1252(b);
    if (cortada)
        *cortada = longa;
    return true;
}

// ---- analysis ----

ImportacaoAFD::ImportacaoAFD(QObject *parent) : QObject(parent)
{
    // Each firing runs one batch in turno. turno arms the timer again for the next batch, and a
    // failed punch arms it with a delay.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ImportacaoAFD::turno);
}

ImportacaoAFD::~ImportacaoAFD() = default;

// Only stores the note. A view learns about new notes through the notasAdicionadas signal that
// avisaNotas emits.
void ImportacaoAFD::NotaImportacao(const QString &texto, CorNota cor, bool negrito, int tamanho)
{
    m_notas.append({texto, cor, negrito, tamanho});
}

void ImportacaoAFD::avisaNotas()
{
    // m_notasAvisadas counts the notes already reported. With 5 notes and 2 reported, the signal
    // carries (2, 4), an inclusive range of indexes.
    if (m_notas.size() > m_notasAvisadas) {
        const int primeira = m_notasAvisadas;
        m_notasAvisadas = m_notas.size();
        emit notasAdicionadas(primeira, m_notas.size() - 1);
    }
}

// Resets the company, the line count and the importable flag, then reads the file in a single
// pass. Returns false only when the file cannot be opened. Otherwise importavel() tells whether
// the import may run.
bool ImportacaoAFD::analisa(const QString &arquivo, const QList<EmpresaHoratrix> &empresas)
{
    m_arquivo = arquivo;
    NotaImportacao(QStringLiteral("Arquivo AFD: ") + arquivo, CorNota::Preto, true, 12);
    // Indexed directly by record type, so entries 0 and 1 go unused. The trailer is compared
    // against entries 2 to 5.
    int contagem[6] = {0, 0, 0, 0, 0, 0};
    bool temCabecalho = false, temTipo[6] = {false, false, false, false, false, false}, temTrailer = false;
    m_linhas = 0;
    m_importavel = false;
    m_empresa = EmpresaHoratrix();

    LeitorLinhasAFD leitor;
    if (!leitor.abre(arquivo)) {
        notaVazia();
        NotaImportacao(QStringLiteral("NÃO FOI POSSÍVEL LER O ARQUIVO"), CorNota::Vermelho, true, 12);
        NotaImportacao(QStringLiteral("O arquivo não pôde ser aberto para leitura."), CorNota::Vermelho,
                       false, 10);
        avisaNotas();
        return false;
    }
    QString linha;
    bool cortada = false;
    while (leitor.proxima(&linha, &cortada)) {
        ++m_linhas;
        // The trailer is recognised by nine 9s at the start and a '9' at column 46. It is handled
        // before the type check, so its column 10 is never read as a record type.
        if (trecho(linha, 1, 9) == QLatin1String("999999999") && caractere(linha, 46) == QLatin1Char('9')) {
            temTrailer = true;
            for (int t = 2; t <= 5; ++t) {
                // Each count is a 9-column field: t=2 reads columns 10-18, t=3 reads 19-27, t=4
                // reads 28-36 and t=5 reads 37-45.
                const QString informado = trecho(linha, 9 * t - 8, 9 * t);
                bool ok = false;
                const int n = informado.toInt(&ok);
                // A field holding anything but digits is refused even when toInt could parse it,
                // because it must equal its own digits.
                if (ok && ExtraiNumeros(informado) == informado && n == contagem[t]) {
                    NotaImportacao(QStringLiteral("Registros tipo %1: %2").arg(t).arg(contagem[t]),
                                   CorNota::Verde, false, 10);
                } else {
                    // Any mismatch clears the importable flag, even after a company was matched.
                    m_importavel = false;
                    notaVazia();
                    NotaImportacao(QStringLiteral("DIVERGÊNCIA entre número de registros tipo %1").arg(t),
                                   CorNota::Vermelho, true, 12);
                    NotaImportacao(QStringLiteral("Quantidade informada no AFD: ") + informado,
                                   CorNota::Vermelho, false, 10);
                    NotaImportacao(QStringLiteral("Quantidade de registros calculados: %1").arg(contagem[t]),
                                   CorNota::Vermelho, false, 10);
                }
            }
            continue;
        }
        // Column 10 holds the record type. A line the reader cut is reported as invalid whatever
        // its type.
        const QChar tipo = caractere(linha, 10);
        if (!ehDigito(tipo) || cortada) {
            notaVazia();
            NotaImportacao(QStringLiteral("CONTEÚDO INVÁLIDO"), CorNota::Vermelho, true, 12);
            NotaImportacao(QStringLiteral("Linha %1 com conteúdo inválido.").arg(m_linhas), CorNota::Vermelho,
                           false, 10);
            NotaImportacao(QStringLiteral("Conteúdo da linha: ") + linhaLegivel(linha, cortada),
                           CorNota::Vermelho, false, 10);
            continue;
        }
        switch (tipo.unicode() - '0') {
        case 1: {
            temCabecalho = true;
            // Header layout: the company document is in columns 12-25 and the CEI in 26-37.
            const QString doc = trecho(linha, 12, 25);
            QString cei = trecho(linha, 26, 37);
            bool achou = false;
            for (const EmpresaHoratrix &e : empresas) {
                // The first company that matches wins. A later header line repeats the search and
                // replaces m_empresa.
                if (IguaisSemZeros(DocumentoNormalizado(e.documento), DocumentoNormalizado(doc))) {
                    achou = true;
                    m_empresa = e;
                    break;
                }
            }
            // Only a matched header makes the file importable. A trailer mismatch or a missing
            // part, found later, clears it again.
            if (achou) {
                m_importavel = true;
                bool ok = false;
                // A CEI that parses as the number zero counts as no CEI, so it can match an HR
                // company that has none.
                if (cei.trimmed().toLongLong(&ok) == 0 && ok)
                    cei.clear();
                const QString ceiHoratrix = ExtraiNumeros(m_empresa.cei);
                // A CEI difference only adds a note; it does not stop the import.
                if (!IguaisSemZeros(cei.trimmed(), ceiHoratrix) && cei.trimmed() != ceiHoratrix) {
                    notaVazia();
                    NotaImportacao(QStringLiteral("DIVERGÊNCIA entre CEI"), CorNota::Vermelho, true, 12);
                    NotaImportacao(QStringLiteral("CEI cadastrado no REP: ") + cei, CorNota::Vermelho, false,
                                   10);
                    NotaImportacao(QStringLiteral("CEI cadastrado no Horatrix: ") + ceiHoratrix,
                                   CorNota::Vermelho, false, 10);
                }
            } else {
                notaVazia();
                NotaImportacao(QStringLiteral("EMPRESA NÃO ENCONTRADA COM CNPJ: ") + doc, CorNota::Vermelho,
                               true, 12);
                NotaImportacao(QStringLiteral("Não será possível importar o AFD, pois o não existe empresa "
                                              "cadastrada no Horatrix com o CNPJ cadastrado no REP."),
                               CorNota::Vermelho, false, 10);
            }
            break;
        }
        // Type 2 lines are counted and their texts shown: the name from columns 50-199 and the
        // place from 200-299.
        case 2:
            temTipo[2] = true;
            ++contagem[2];
            notaVazia();
            NotaImportacao(QStringLiteral("ATUALIZAÇÃO DOS DADOS DA EMPRESA"), CorNota::Laranja, true, 10);
            NotaImportacao(QStringLiteral("Razão social do empregador: ") + trecho(linha, 50, 199),
                           CorNota::Laranja, false, 10);
            NotaImportacao(QStringLiteral("Local de prestação de serviços: ") + trecho(linha, 200, 299),
                           CorNota::Laranja, false, 10);
            break;
        // Types 3 and 4 are only counted here, for the trailer check. Punches are written only
        // during the import.
        case 3:
        case 4:
            temTipo[tipo.unicode() - '0'] = true;
            ++contagem[tipo.unicode() - '0'];
            break;
        case 5: {
            temTipo[5] = true;
            ++contagem[5];
            // Type 5 layout: the PIS is the 11 characters in columns 25-35, and the action letter
            // is in column 23.
            const QString pis = trecho(linha, 25, 35);
            if (ValidaPIS(pis)) {
                notaVazia();
                NotaImportacao(QStringLiteral("ATUALIZAÇÃO DOS DADOS DO COLABORADOR"), CorNota::Azul, true,
                               10);
                const QChar acao = caractere(linha, 23);
                QString texto;
                if (acao == QLatin1Char('I'))
                    texto = QStringLiteral("Ação: INCLUSÃO");
                else if (acao == QLatin1Char('A'))
                    texto = QStringLiteral("Ação: ALTERAÇÃO");
                else if (acao == QLatin1Char('E'))
                    texto = QStringLiteral("Ação: EXCLUSÃO");
                else
                    texto = QStringLiteral("Ação: INDEFINIDO (") + acao + QLatin1Char(')');
                NotaImportacao(texto, CorNota::Azul, false, 10);
                NotaImportacao(QStringLiteral("PIS: ") + pis, CorNota::Azul, false, 10);
                NotaImportacao(QStringLiteral("Nome do colaborador: ") + trecho(linha, 36, 87), CorNota::Azul,
                               false, 10);
            } else {
                notaVazia();
                NotaImportacao(QStringLiteral("PIS INVÁLIDO"), CorNota::Vermelho, true, 10);
                NotaImportacao(
                    QStringLiteral(
                        "Não será possível acessar o cadastro, pois o PIS informado é inválido. PIS: ") +
                        pis,
                    CorNota::Vermelho, false, 10);
            }
            break;
        }
        // Type 0 and types 6-9 are passed over without being counted.
        default:
            break;
        }
    }
    leitor.fecha();
    (void)temTipo[2];
    // Three things are required: a header, at least one type 3 record and a trailer. Each missing
    // one adds its own note and clears the importable flag. Types 2, 4 and 5 are optional.
    const struct
    {
        bool presente;
        const char *texto;
    } faltas[] = {{temCabecalho, "Não consta o cabeçalho no arquivo. "},
                  {temTipo[3], "Não consta registros de ponto no arquivo. "},
                  {temTrailer, "Não consta trailer no arquivo. "}};
    for (const auto &f : faltas) {
        if (f.presente)
            continue;
        m_importavel = false;
        notaVazia();
        NotaImportacao(QStringLiteral("DIVERGÊNCIA NO ARQUIVO AFD"), CorNota::Vermelho, true, 12);
        NotaImportacao(QString::fromUtf8(f.texto), CorNota::Vermelho, false, 10);
    }
    // All the analysis notes are reported in one signal at the end.
    avisaNotas();
    return true;
}

// ---- import ----

bool ImportacaoAFD::preparaConsultas(ErroBanco *erro)
{
    // Prepares the four statements on the company connection. They are prepared again whenever
    // trataPonto has to reconnect.
    QSqlDatabase db = ConexoesHoratrix::empresa();
    const Dialeto d = dialetoDaConexao(db);
    // The nolock hint is added only for SQL Server.
    const QString nolock = d == Dialeto::SQLServer ? QStringLiteral("with (nolock)") : QString();
    m_qyEmp = std::make_unique<QSqlQuery>(db);
    m_qyHorario = std::make_unique<QSqlQuery>(db);
    m_qyConta = std::make_unique<QSqlQuery>(db);
    m_qyInsere = std::make_unique<QSqlQuery>(db);
    m_qyEmp->setForwardOnly(true);
    m_qyHorario->setForwardOnly(true);
    m_qyConta->setForwardOnly(true);
    // The PIS comes from the file: it is bound, never written into the text.
    // The HR product may keep it punctuated or with 12 digits.
    const QString pisLimpo = QStringLiteral("replace(replace(pis, '.', ''), '-', '')");
    // Each lookup row is a registration with the PIS as stored, with dots and dashes stripped, or
    // matching all 12 characters. It must have been registered on or before the punch date and not
    // dismissed before it. Rows come in registration-date order, which decides which one wins when
    // several fit the schedule.
    bool ok =
        db.isOpen() &&
        m_qyEmp->prepare(
            QStringLiteral("select ativo,des_docto from arquivo ") + nolock +
            QStringLiteral(" where (pis = :ppis or ") + pisLimpo + QStringLiteral(" = :ppis or ") + pisLimpo +
            QStringLiteral(" = :ppis12)  and (dta_cadastro <= :pdata) and ((demissao >= :pdata) "
                           "or (demissao is null) or (demissao = '')) order by dta_cadastro ")) &&
        // MySQL returns no rows from a prepared CALL: the values are
        // bound to session variables, and the call names them.
        m_qyHorario->prepare(d == Dialeto::SQLServer
                                 ? QStringLiteral("exec splistahoratrabdodia :pdia, :pmatricula")
                                 : QStringLiteral("set @pdia = :pdia, @pmatricula = :pmatricula")) &&
        m_qyConta->prepare(QStringLiteral("select count(*) as total from pontos ") + nolock +
                           QStringLiteral(" where nsr = :pnsr and rep = :prep")) &&
        m_qyInsere->prepare(QStringLiteral("insert into pontos (matricula,dia,horabatida,controle, "
                                           "ccusttrab, rep, nsr, origemcontrole) values (:mat,:dia,:hora,"
                                           ":contr, :pccusttrab, :prep, :pnsr, :contr)"));
    // The error of the last statement that has one replaces the connection error. If neither has
    // text, a generic message is used.
    if (!ok && erro) {
        QSqlError e = db.lastError();
        for (QSqlQuery *q : {m_qyEmp.get(), m_qyHorario.get(), m_qyConta.get(), m_qyInsere.get()})
            if (q->lastError().isValid())
                e = q->lastError();
        *erro = erroBanco(e, d);
        if (erro->ok()) {
            erro->tipo = ErroBanco::Tipo::Outro;
            erro->mensagem = QStringLiteral("Não há conexão com o banco da empresa.");
        }
    }
    return ok;
}

// On SQL Server the procedure's rows stay on m_qyHorario. Elsewhere only the session variables are
// set, and the CALL runs on m_qyChamada, whose rows the caller reads whenever it exists.
bool ImportacaoAFD::executaHorario(const QDate &dia, const QString &matricula, ErroBanco *erro)
{
    const Dialeto d = dialetoDaConexao(ConexoesHoratrix::empresa());
    m_qyHorario->bindValue(QStringLiteral(":pdia"), dia);
    m_qyHorario->bindValue(QStringLiteral(":pmatricula"), matricula);
    if (!m_qyHorario->exec()) {
        *erro = erroBanco(m_qyHorario->lastError(), d);
        return false;
    }
    if (d == Dialeto::SQLServer)
        return true;
    // The SET statement is released before the CALL runs on the same connection.
    m_qyHorario->finish();
    // A query of its own: running a text on m_qyHorario would replace the
    // prepared statement.
    m_qyChamada = std::make_unique<QSqlQuery>(ConexoesHoratrix::empresa());
    m_qyChamada->setForwardOnly(true);
    if (!m_qyChamada->exec(QStringLiteral("call splistahoratrabdodia (@pdia, @pmatricula)"))) {
        *erro = erroBanco(m_qyChamada->lastError(), d);
        // Reset on failure, so the caller never reads rows of an earlier call.
        m_qyChamada.reset();
        return false;
    }
    return true;
}

// Returns false when the file is not importable, an import is running or one has already finished,
// so each object imports at most once. If the file cannot be reopened it still returns true and
// ends at once with the summary.
bool ImportacaoAFD::ImportaPontos()
{
    if (!m_importavel || m_emAndamento || m_concluida)
        return false;
    // A new reader starts from the top of the file, independent of the reader used by analisa.
    m_leitor = std::make_unique<LeitorLinhasAFD>();
    m_resumo = Resumo();
    m_linhaImport = 0;
    m_numeroRep.clear();
    m_temPendente = false;
    m_tentativa = 0;
    m_emAndamento = true;
    emit progresso(0);
    if (!m_leitor->abre(m_arquivo)) {
        m_arquivoFalhou = true;
        notaVazia();
        NotaImportacao(QStringLiteral("NÃO FOI POSSÍVEL LER O ARQUIVO"), CorNota::Vermelho, true, 12);
        NotaImportacao(m_arquivo, CorNota::Vermelho, false, 10);
        termina();
        return true;
    }
    ErroBanco e;
    // The statements stay allocated. The first lookup then fails and closes the connection, and
    // the retry reconnects and prepares again.
    if (!preparaConsultas(&e)) {
        // A statement that cannot even be prepared: the first punch retries it.
        m_ultimoErro = e;
    }
    // A zero delay queues the first batch on the event loop, so this call returns before any line
    // is processed.
    m_timer.start(0);
    return true;
}

// Handles up to linhasPorVez lines per call. A pending line is replayed without reading a new one
// and without advancing m_linhaImport.
void ImportacaoAFD::turno()
{
    int feitas = 0;
    while (feitas < m_tempos.linhasPorVez) {
        QString linha;
        bool cortada = false;
        if (m_temPendente) {
            linha = m_linhaPendente;
        } else {
            if (!m_leitor->proxima(&linha, &cortada)) {
                // The end of the file finishes the import through termina, which emits
                // importacaoConcluida.
                termina();
                return;
            }
            ++m_linhaImport;
        }
        // false means trataPonto has stored the line as pending and started a delayed timer, so no
        // new batch is queued here.
        if (!trataLinha(linha, cortada)) {
            avisaNotas();
            emit progresso(m_linhaImport);
            return; // a retry timer is running
        }
        ++feitas;
        emit progresso(m_linhaImport);
    }
    avisaNotas();
    m_timer.start(0); // let the window repaint, then the next batch
}

// Only header, punch and employee lines matter here. Header and punch lines drive the database
// work, and employee lines only report an invalid PIS again. Returns false only when trataPonto
// schedules a retry.
bool ImportacaoAFD::trataLinha(const QString &linha, bool cortada)
{
    const QChar tipo = caractere(linha, 10);
    if (!ehDigito(tipo) || cortada)
        return true; // reported by the analysis
    switch (tipo.unicode() - '0') {
    case 1:
        // The device number from columns 188-204 is used for the duplicate check and the insert of
        // every following punch. A later header replaces it.
        m_numeroRep = trecho(linha, 188, 204);
        return true;
    case 3:
        if (trecho(linha, 1, 9) == QLatin1String("999999999"))
            return true;
        return trataPonto(linha);
    case 5: {
        const QString pis = trecho(linha, 25, 35);
        if (!ValidaPIS(pis)) {
            notaVazia();
            NotaImportacao(QStringLiteral("PIS INVÁLIDO"), CorNota::Vermelho, true, 10);
            NotaImportacao(
                QStringLiteral(
                    "Não foi possível acessar o cadastro, pois o PIS informado é inválido. PIS: ") +
                    pis,
                CorNota::Vermelho, false, 10);
        }
        return true;
    }
    default:
        return true;
    }
}

// Keeps the last error and whether it came from a lookup or from the insert.
void ImportacaoAFD::falhou(const ErroBanco &erro, bool consulta)
{
    m_ultimoErro = erro;
    m_falhaConsulta = consulta;
}

// Punch layout: NSR in columns 1-9, date ddMMyyyy in 11-18, time hhmm in 19-22, PIS in 23-34. A
// time field of "0730" becomes "07:30", which is 450 minutes.
bool ImportacaoAFD::trataPonto(const QString &linha)
{
    const QString dataTexto = trecho(linha, 11, 12) + QLatin1Char('/') + trecho(linha, 13, 14) +
                              QLatin1Char('/') + trecho(linha, 15, 18);
    const QString hora = trecho(linha, 19, 20) + QLatin1Char(':') + trecho(linha, 21, 22);
    const QString pis = trecho(linha, 23, 34);
    const QString nsr = trecho(linha, 1, 9);
    const QDate data = QDate::fromString(dataTexto, QStringLiteral("dd/MM/yyyy"));
    const int minutoPonto = minutos(hora);
    // A line is counted only on its first try, not again on each retry.
    if (!m_temPendente)
        ++m_resumo.pontos;

    // A line shorter than 34 characters, with a bad date or time, or with a non-digit NSR is
    // counted as not written and is never retried.
    if (linha.size() < 34 || !data.isValid() || minutoPonto < 0 || ExtraiNumeros(nsr) != nsr) {
        ++m_resumo.naoGravados;
        notaVazia();
        NotaImportacao(QStringLiteral("REGISTRO DE PONTO INCOMPLETO"), CorNota::Vermelho, true, 10);
        NotaImportacao(QStringLiteral("Linha %1 não foi importada: ").arg(m_linhaImport) +
                           linhaLegivel(linha, false),
                       CorNota::Vermelho, false, 10);
        return true;
    }

    // A failure: retried after a pause (a timer), the whole punch again, up to
    // the number of tries; then reported and counted as not written.
    auto tentaDeNovo = [&](const ErroBanco &erro, bool consulta) {
        falhou(erro, consulta);
        ++m_tentativa;
        if (m_tentativa < m_tempos.tentativas) {
            m_temPendente = true;
            m_linhaPendente = linha;
            if (consulta)
                ConexoesHoratrix::fechaEmpresa();
            m_timer.start(consulta ? m_tempos.esperaConsultaMs : m_tempos.esperaInsercaoMs);
            return false;
        }
        m_temPendente = false;
        m_tentativa = 0;
        m_aposFalhaInsercao = false;
        ++m_resumo.naoGravados;
        notaVazia();
        NotaImportacao(QStringLiteral("REGISTRO DE PONTO NÃO IMPORTADO"), CorNota::Vermelho, true, 10);
        NotaImportacao(QStringLiteral("O registro de ponto não foi gravado no Horatrix: ") +
                           data.toString(QStringLiteral("dd/MM/yy")) + QLatin1Char(' ') + hora +
                           QStringLiteral(" PIS: ") + pis + QStringLiteral(". Mensagem: ") + erro.texto(),
                       CorNota::Vermelho, false, 10);
        return true;
    };

    // After a failed lookup the company connection was closed: open it again.
    QSqlDatabase db = ConexoesHoratrix::empresa();
    // Reconnects when the connection is closed or the statements are gone, then prepares again. A
    // fresh ErroBanco is ok(), so the connection's own error is taken first.
    if (!db.isOpen() || !m_qyEmp) {
        ErroBanco e;
        if (!db.isValid() || !db.open()) {
            if (e.ok())
                e = erroBanco(db.lastError(), dialetoDaConexao(db));
            if (e.ok()) {
                e.tipo = ErroBanco::Tipo::Outro;
                e.mensagem = QStringLiteral("Não foi possível conectar ao banco da empresa.");
            }
            return tentaDeNovo(e, true);
        }
        if (!preparaConsultas(&e))
            return tentaDeNovo(e, true);
    }
    const Dialeto d = dialetoDaConexao(db);

    // 1. the employee (PIS characters 2 to 12, bound)
    m_qyEmp->bindValue(QStringLiteral(":ppis"), pis.mid(1));
    m_qyEmp->bindValue(QStringLiteral(":ppis12"), pis);
    m_qyEmp->bindValue(QStringLiteral(":pdata"), data);
    if (!m_qyEmp->exec())
        return tentaDeNovo(erroBanco(m_qyEmp->lastError(), d), true);
    // All rows are read and the statement finished before the schedule procedure runs on the same
    // connection.
    QList<QPair<int, QString>> linhasEmp;
    while (m_qyEmp->next())
        linhasEmp.append({m_qyEmp->value(0).toInt(), m_qyEmp->value(1).toString()});
    m_qyEmp->finish();

    // 2. several registrations valid that day: the one whose schedule holds the time
    bool achou = false;
    QPair<int, QString> colaborador;
    // One registration is taken as it is. None means not found. Several are checked against their
    // schedules for the punch date.
    if (linhasEmp.size() == 1) {
        achou = true;
        colaborador = linhasEmp.first();
    } else if (linhasEmp.size() > 1) {
        for (const auto &r : linhasEmp) {
            ErroBanco eh;
            if (!executaHorario(data, r.second, &eh))
                return tentaDeNovo(eh, true);
            // m_qyChamada is set only when executaHorario ran a CALL, so its rows are read there;
            // otherwise they are on m_qyHorario.
            QSqlQuery &h = m_qyChamada ? *m_qyChamada : *m_qyHorario;
            // The first row's four columns are read as the start and end of the first period and
            // the start and end of the second.
            QString p[4];
            if (h.next())
                for (int i = 0; i < 4; ++i)
                    p[i] = h.value(i).toString();
            // A procedure call leaves its status result behind on MySQL.
            while (h.nextResult()) {
            }
            h.finish();
            m_qyChamada.reset();
            // A registration whose first time cannot be read is skipped.
            const int p1 = minutos(p[0]), p2 = minutos(p[1]);
            if (p1 < 0)
                continue;
            bool dentro;
            // With two periods each one gets 30 minutes of tolerance: for 08:00-12:00 and
            // 13:00-17:00, a punch at 12:25 (745 minutes, within 720+30) matches. With one period
            // the tolerance is 20 minutes: for 08:00-17:00, a punch at 07:45 (465, at least 460)
            // matches.
            if (!p[2].trimmed().isEmpty()) {
                const int p3 = minutos(p[2]), p4 = minutos(p[3]);
                dentro = (p2 >= 0 && p1 - 30 <= minutoPonto && minutoPonto <= p2 + 30) ||
                         (p3 >= 0 && p4 >= 0 && p3 - 30 <= minutoPonto && minutoPonto <= p4 + 30);
            } else {
                dentro = p2 >= 0 && p1 - 20 <= minutoPonto && minutoPonto <= p2 + 20;
            }
            if (dentro) {
                achou = true;
                colaborador = r;
                break;
            }
        }
    }

    // A missing employee is not a database failure, so it is neither retried nor counted as not
    // written.
    if (!achou) {
        m_tentativa = 0;
        m_temPendente = false;
        ++m_resumo.semColaborador;
        notaVazia();
        NotaImportacao(QStringLiteral("COLABORADOR NÃO ENCONTRADO"), CorNota::Vermelho, true, 10);
        NotaImportacao(QStringLiteral("Não foi encontrado colaborador com PIS: ") + pis, CorNota::Vermelho,
                       false, 10);
        return true;
    }
    // Only 0 in the ativo column lets the punch through; any other value counts as inactive.
    if (colaborador.first != 0) {
        m_tentativa = 0;
        m_temPendente = false;
        ++m_resumo.inativos;
        notaVazia();
        NotaImportacao(QStringLiteral("COLABORADOR INATIVO"), CorNota::Vermelho, true, 10);
        NotaImportacao(
            QStringLiteral("Registro de ponto não foi importado porque o colaborador está INATIVO no "
                           "Horatrix. PIS: ") +
                pis,
            CorNota::Vermelho, false, 10);
        return true;
    }

    // 3. already there (same NSR and REP number)?
    m_qyConta->bindValue(QStringLiteral(":pnsr"), nsr.toLongLong());
    m_qyConta->bindValue(QStringLiteral(":prep"), m_numeroRep);
    if (!m_qyConta->exec() || !m_qyConta->next())
        return tentaDeNovo(erroBanco(m_qyConta->lastError(), d), true);
    const qint64 total = m_qyConta->value(0).toLongLong();
    m_qyConta->finish();
    if (total > 0) {
        m_temPendente = false;
        m_tentativa = 0;
        // A row found after a failed insert means the earlier try had reached the server. It is
        // counted as written, not as a duplicate.
        if (m_aposFalhaInsercao) {
            // The failed try had reached the server after all.
            m_aposFalhaInsercao = false;
            ++m_resumo.gravados;
            return true;
        }
        ++m_resumo.existentes;
        notaVazia();
        NotaImportacao(QStringLiteral("REGISTRO JÁ EXISTENTE NO HORATRIX"), CorNota::Vermelho, true, 10);
        NotaImportacao(QStringLiteral("O registro de ponto não foi importado porque já existe no sistema: ") +
                           data.toString(QStringLiteral("dd/MM/yy")) + QLatin1Char(' ') + hora +
                           QLatin1Char(' '),
                       CorNota::Vermelho, false, 10);
        return true;
    }

    // 4. the punch
    m_qyInsere->bindValue(QStringLiteral(":mat"), colaborador.second);
    m_qyInsere->bindValue(QStringLiteral(":dia"), data);
    m_qyInsere->bindValue(QStringLiteral(":hora"), hora);
    m_qyInsere->bindValue(QStringLiteral(":contr"), QStringLiteral("O"));
    m_qyInsere->bindValue(QStringLiteral(":pccusttrab"), QString(QLatin1String("")));
    m_qyInsere->bindValue(QStringLiteral(":prep"), m_numeroRep);
    m_qyInsere->bindValue(QStringLiteral(":pnsr"), nsr.toLongLong());
    if (!m_qyInsere->exec()) {
        // The flag lets the retry's duplicate check notice an insert that reached the server even
        // though exec reported a failure.
        m_aposFalhaInsercao = true;
        return tentaDeNovo(erroBanco(m_qyInsere->lastError(), d), false);
    }
    m_aposFalhaInsercao = false;
    m_temPendente = false;
    m_tentativa = 0;
    ++m_resumo.gravados;
    return true;
}

// Releases every statement and marks the import concluded, so ImportaPontos refuses to run again.
// Then it writes the summary and emits the final progress and importacaoConcluida.
void ImportacaoAFD::termina()
{
    if (m_leitor)
        m_leitor->fecha();
    m_qyEmp.reset();
    m_qyHorario.reset();
    m_qyChamada.reset();
    m_qyConta.reset();
    m_qyInsere.reset();
    m_emAndamento = false;
    m_concluida = true;
    notaVazia();
    NotaImportacao(QStringLiteral("RESUMO DA IMPORTAÇÃO"), CorNota::Preto, true, 12);
    NotaImportacao(QStringLiteral("Registros de ponto no arquivo: %1").arg(m_resumo.pontos), CorNota::Preto,
                   false, 10);
    NotaImportacao(QStringLiteral("Gravados no Horatrix: %1").arg(m_resumo.gravados),
                   m_resumo.gravados > 0 ? CorNota::Verde : CorNota::Preto, false, 10);
    NotaImportacao(QStringLiteral("Já existentes: %1").arg(m_resumo.existentes), CorNota::Preto, false, 10);
    // Employees not found and inactive employees share one line of the summary.
    NotaImportacao(QStringLiteral("Colaborador não encontrado ou inativo: %1")
                       .arg(m_resumo.semColaborador + m_resumo.inativos),
                   CorNota::Preto, false, 10);
    NotaImportacao(QStringLiteral("Não gravados por falha: %1").arg(m_resumo.naoGravados),
                   m_resumo.naoGravados > 0 ? CorNota::Vermelho : CorNota::Preto, m_resumo.naoGravados > 0,
                   10);
    avisaNotas();
    emit progresso(m_linhaImport);
    emit importacaoConcluida();
}

// A file that could not be read comes first. Otherwise only failed writes make the message report
// a problem; duplicates and missing employees do not.
QString ImportacaoAFD::mensagemFinal() const
{
    if (m_arquivoFalhou)
        return QStringLiteral("Não foi possível ler o arquivo AFD. Nenhum registro de ponto foi importado.");
    if (m_resumo.naoGravados == 0)
        return QStringLiteral("Arquivo importado!");
    return QStringLiteral("Arquivo importado com falhas: %1 registro(s) de ponto gravado(s) e %2 não "
                          "gravado(s). Veja as notas de importação.")
        .arg(m_resumo.gravados)
        .arg(m_resumo.naoGravados);
}

// ---- the whole analysis and the hand-over ----

std::unique_ptr<ImportacaoAFD> AnalisaAFDIntegracao(const QString &arquivo)
{
    // Returns null when any step fails or the user says no. A file that is not importable is still
    // returned, so its notes can be shown. The company connection is opened only for an importable
    // file.
    if (!QFile::exists(arquivo))
        return nullptr;
    if (!existeBancoHoratrix(true))
        return nullptr;
    ErroBanco e;
    if (!ConexoesHoratrix::abreHoratrix(&e)) {
        informa(QStringLiteral("Não existe banco de dados do Horatrix"));
        return nullptr;
    }
    QList<EmpresaHoratrix> empresas;
    if (!leEmpresasHoratrix(&empresas, &e)) {
        informa(QStringLiteral("Banco de dados existe, mas não foi encontrado o cadastro de empresas"));
        return nullptr;
    }
    if (!pergunta(QStringLiteral("Banco de dados do Horatrix RH foi encontrado. Deseja importar AFD para o "
                                 "Horatrix?")))
        return nullptr;
    auto imp = std::make_unique<ImportacaoAFD>();
    imp->analisa(arquivo, empresas);
    if (imp->importavel()) {
        if (!ConexoesHoratrix::abreEmpresa(imp->empresa().codigoempresa, &e)) {
            informa(QStringLiteral("Não existe banco de dados da empresa: ") + imp->empresa().documento);
            return nullptr;
        }
    }
    return imp;
}

void definirApresentacaoNotas(ApresentaNotas f)
{
    g_apresenta = std::move(f);
}

bool EntregaAFDIntegracao(const QString &arquivo)
{
    // INTEGRA/NIVEL defaults to 2. Level 0 goes straight to the analysis, level 1 asks first, and
    // any other level returns false without doing anything.
    const int nivel = ArquivoConfig().leInteiro(QStringLiteral("INTEGRA"), QStringLiteral("NIVEL"), 2);
    if (nivel == 1) {
        if (!pergunta(
                QStringLiteral("Banco de dados do Horatrix RH foi encontrado. Deseja importar colaboradores "
                               "do Horatrix?")))
            return false;
    } else if (nivel != 0) {
        return false;
    }
    // Returns true even when the analysis gave nothing or no presentation callback is set.
    auto imp = AnalisaAFDIntegracao(arquivo);
    // Ownership of the import moves to the presentation callback.
    if (imp && g_apresenta)
        g_apresenta(std::move(imp));
    return true;
}

} // namespace kelvo
