/*
 * Imports employees from a fixed-column text file and exports listed employees to one.
 * abreArquivoImportacao checks the file, loads the column layout from tbimportacolab, decodes the
 * bytes as UTF-8 or Windows-1252 and cuts each line into fields. importaColaboradores then inserts
 * the marked lines into tbcolaborador, refusing blank lines and PIS numbers already registered,
 * and reports each line's state through linhaMudou. exportaColaboradores writes fixed-width lines
 * through QSaveFile. Both import and export show messages titled "AVISO" and write a system log
 * entry.
 */
#include "integration/colaboradores/importacao.h"

#include "data/cp1252.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/textos.h"
#include "integration/colaboradores/roster.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

namespace kelvo {

QString tituloAvisoImportacao()
{
    return QStringLiteral("AVISO");
}

bool leLayoutImportacao(TdmDados &dm, LayoutImportacao *l, QString *erro)
{
    QSqlQuery q(dm.ConexaoBD());
    if (!q.exec(
            QStringLiteral("select PosNome, QtdNome, PosMatricula, QtdMatricula, PosPIS, QtdPIS, PosIButton, "
                           "QtdIbutton from tbimportacolab"))) {
        if (erro)
            *erro = q.lastError().text();
        return false;
    }
    // With no layout row, the function returns false and leaves erro untouched. The caller reads
    // an empty error as "layout not registered".
    if (!q.next())
        return false;
    // The order of these pointers must match the column order of the select above.
    int *campos[] = {&l->PosNome, &l->QtdNome, &l->PosMatricula, &l->QtdMatricula,
                     &l->PosPIS,  &l->QtdPIS,  &l->PosIButton,   &l->QtdIbutton};
    for (int i = 0; i < 8; ++i)
        *campos[i] = q.value(i).toInt();
    return true;
}

LinhaImportacao cortaLinha(const QString &linha, const LayoutImportacao &l)
{
    const auto corta = [&linha](int pos, int qtd) {
        // Positions are 1-based. For example, pos 5 and qtd 3 on "ABCDEFGHIJ" give mid(4, 3) =
        // "EFG". A position or quantity below 1 gives an empty field, and a range past the line
        // end gives a shorter or empty field.
        return pos < 1 || qtd < 1 ? QString() : linha.mid(pos - 1, qtd);
    };
    LinhaImportacao r;
    r.nome = corta(l.PosNome, l.QtdNome);
    r.matricula = corta(l.PosMatricula, l.QtdMatricula);
    r.pis = corta(l.PosPIS, l.QtdPIS);
    // The PIS is left-padded with zeros to at least 12 characters: "12345" becomes "000000012345".
    // An empty PIS becomes twelve zeros, and a longer one is kept as is.
    while (r.pis.size() <= 11)
        r.pis.prepend(QLatin1Char('0'));
    r.ibutton = corta(l.PosIButton, l.QtdIbutton);
    // Blankness is judged on the whole line, not on the cut fields.
    r.emBranco = linha.trimmed().isEmpty();
    return r;
}

bool textoImportacao(const QByteArray &bytes, QString *texto, QString *erro)
{
    // A NUL byte marks the file as binary. Both texto and erro must be non-null, since they are
    // written without a check.
    if (bytes.contains('\0')) {
        *erro = QStringLiteral("O arquivo não é um arquivo de texto: nada foi lido.");
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString t = utf8.decode(bytes);
    // Valid UTF-8 has its byte-order mark removed. Anything else is read as Windows-1252, so past
    // the NUL check this never fails.
    if (!utf8.hasError()) {
        *texto = t.startsWith(QChar(0xFEFF)) ? t.mid(1) : t;
        return true;
    }
    *texto = deCp1252(bytes);
    return true;
}

bool abreArquivoImportacao(TdmDados &dm, const QString &arquivo, QList<LinhaImportacao> *linhas)
{
    const QString titulo = tituloAvisoImportacao();
    // isFile is false both for a missing path and for a directory.
    if (!QFileInfo(arquivo).isFile()) {
        avisa(QStringLiteral("Arquivo Não Existe !!"), titulo);
        return false;
    }
    LayoutImportacao layout;
    QString e;
    if (!leLayoutImportacao(dm, &layout, &e)) {
        // An empty error means the query ran but returned no layout row.
        if (e.isEmpty())
            avisa(QStringLiteral("Layout De Importação Não Cadastrado !!"), titulo);
        else
            erro(e, titulo);
        return false;
    }
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        erro(QStringLiteral("Não foi possível ler o arquivo \"") + arquivo +
                 QStringLiteral("\". Mensagem: ") + f.errorString(),
             titulo);
        return false;
    }
    QString texto;
    if (!textoImportacao(f.readAll(), &texto, &e)) {
        avisa(e, titulo);
        return false;
    }
    QStringList partes = texto.split(QLatin1Char('\n'));
    if (!partes.isEmpty() && partes.last().isEmpty())
        partes.removeLast(); // no line after the last line end
    linhas->clear();
    // Each line is taken by value so its trailing CR can be chopped without changing partes.
    for (QString l : std::as_const(partes)) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        linhas->append(cortaLinha(l, layout));
    }
    return true;
}

int importaColaboradores(TdmDados &dm, QList<LinhaImportacao> &linhas, const QList<bool> &marcadas,
                         int idempresa, const QString &formulario, const std::function<void(int)> &linhaMudou)
{
    const QString titulo = tituloAvisoImportacao();
    bool alguma = false;
    // The first pass resets every line, marked or not, and tells the view. marcadas.value(i) is
    // false past the end of the marks.
    for (int i = 0; i < linhas.size(); ++i) {
        linhas[i].observacoes.clear();
        linhas[i].situacao = LinhaImportacao::Situacao::Parada;
        alguma = alguma || marcadas.value(i);
        if (linhaMudou)
            linhaMudou(i);
    }
    if (!alguma) {
        avisa(QStringLiteral("Nenhum Colaborador Selecionado !!"), titulo);
        // -1 tells the caller that nothing was selected, as opposed to 0 imported.
        return -1;
    }
    int importados = 0;
    for (int i = 0; i < linhas.size(); ++i) {
        if (!marcadas.value(i))
            continue;
        LinhaImportacao &l = linhas[i];
        l.situacao = LinhaImportacao::Situacao::Importando;
        if (linhaMudou)
            linhaMudou(i);
        const auto recusa = [&](const QString &motivo) {
            l.situacao = LinhaImportacao::Situacao::Recusada;
            l.observacoes = motivo;
            if (linhaMudou)
                linhaMudou(i);
        };
        // A blank line would become an employee without name and PIS "000000000000".
        if (l.emBranco) {
            recusa(QStringLiteral("Linha em branco: nada a importar."));
            continue;
        }
        // The lookup uses the padded PIS on the same connection as the inserts. A second line in
        // the file with the same PIS therefore finds the first one's row and is refused.
        QSqlQuery busca(dm.ConexaoBD());
        busca.prepare(QStringLiteral("select idcolaborador from tbcolaborador where pis = :ppis"));
        busca.bindValue(QStringLiteral(":ppis"), l.pis);
        if (!busca.exec()) {
            recusa(busca.lastError().text());
            continue;
        }
        if (busca.next()) {
            recusa(QStringLiteral("Já existente no cadastro!"));
            continue;
        }
        QSqlQuery ins(dm.ConexaoBD());
        ins.prepare(
            QStringLiteral("insert into tbcolaborador (idempresa, matricula, codigo, nome, pis) values "
                           "(:idempresa, :matricula, :codigo, :nome, :pis)"));
        ins.bindValue(QStringLiteral(":idempresa"), idempresa);
        ins.bindValue(QStringLiteral(":matricula"), l.matricula);
        // The iButton field is stored in the codigo column.
        ins.bindValue(QStringLiteral(":codigo"), l.ibutton);
        ins.bindValue(QStringLiteral(":nome"), l.nome);
        ins.bindValue(QStringLiteral(":pis"), l.pis);
        if (!ins.exec()) {
            recusa(ins.lastError().text());
            continue;
        }
        l.situacao = LinhaImportacao::Situacao::Importada;
        ++importados;
        if (linhaMudou)
            linhaMudou(i);
    }
    // The message and the log entry are produced even when no line was imported.
    informa(QStringLiteral("Colaboradores Importados !!"), titulo);
    dm.RegistraLogSistema(formulario, QStringLiteral("Importação De ") + QString::number(importados) +
                                          QStringLiteral(" Colaboradores"));
    return importados;
}

QByteArray linhaExportacao(const ColaboradorListado &c)
{
    const QString branco = QStringLiteral(" ");
    // CompletaTexto brings each field to a fixed width of 51, 21, 13 and 7 using spaces, in the
    // order name, badge, PIS, code. The line is then converted to Windows-1252 and ends in CR LF.
    const QString linha = CompletaTexto(c.nome, 51, Lado::Direita, branco) +
                          CompletaTexto(c.proximidade, 21, Lado::Direita, branco) +
                          CompletaTexto(c.pis, 13, Lado::Direita, branco) +
                          CompletaTexto(c.codigo, 7, Lado::Direita, branco);
    return paraCp1252(linha) + "\r\n";
}

QString nomeArquivoExportacao(const QString &nome)
{
    // "lista" becomes "lista.txt", while a name that already has an extension is kept.
    return QFileInfo(nome).suffix().isEmpty() ? nome + QStringLiteral(".txt") : nome;
}

bool exportaColaboradores(TdmDados &dm, const QString &arquivo, const QList<ColaboradorListado> &linhas,
                          const QString &formulario)
{
    const QString titulo = tituloAvisoImportacao();
    if (linhas.isEmpty()) {
        avisa(QStringLiteral("Selecione ao menos um colaborador !!"), titulo);
        return false;
    }
    QByteArray conteudo;
    for (const ColaboradorListado &c : linhas)
        conteudo += linhaExportacao(c);
    QSaveFile f(arquivo);
    // QSaveFile replaces the target only on commit, so a failed export leaves any existing file as
    // it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size() || !f.commit()) {
        erro(QStringLiteral("Erro Ao Exportar Os Colaboradores !!"), titulo);
        return false;
    }
    informa(QStringLiteral("Colaboradores exportados com sucesso !!"), titulo);
    dm.RegistraLogSistema(formulario, QStringLiteral("Exportação de ") + QString::number(linhas.size()) +
                                          QStringLiteral(" colaboradores"));
    return true;
}

} // namespace kelvo
