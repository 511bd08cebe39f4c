/*
 * Runs the two Horatrix RH commands on the connected main database. comandoHoratrix prepares
 * settings, connects with AtualizaBanco after connecting, and installs InteracaoHoratrix so that
 * flow messages become output lines and questions are answered without anyone present. hr-detect
 * checks for the Horatrix database and prints the counts of a detection run. hr-import-afd
 * analyses an AFD file and prints its notes. When the file is importable, it imports the punches
 * inside a local event loop and prints new notes as they arrive.
 */
#include "cli/horatrix.h"

#include "cli/interacaolinhas.h"
#include "data/atualizabanco.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/regrascolaborador.h"
#include "data/sistema.h"
#include "integration/rh/horatrixafd.h"
#include "integration/rh/horatrixconexao.h"
#include "integration/rh/horatrixdetecta.h"

#include <QEventLoop>
#include <QFileInfo>

namespace kelvo::cli {

namespace {

// The question is matched by exact text, so any change in the flow's wording makes it fall back to
// No.
const QString kPerguntaAFD =
    QStringLiteral("Banco de dados do Horatrix RH foi encontrado. Deseja importar AFD para o Horatrix?");

// The import question of hr-import-afd is the command itself and is answered
// Yes there; every other question No.
class InteracaoHoratrix : public InteracaoLinhas
{
public:
    using InteracaoLinhas::InteracaoLinhas;
    // This starts false. importaAfd sets it only after the file and database checks pass, so
    // questions asked earlier are answered No.
    bool respondeImportar = false;

protected:
    std::optional<bool> resposta(const QString &texto) override
    {
        if (texto == kPerguntaAFD)
            return respondeImportar;
        return std::nullopt;
    }
};

int detecta(QTextStream &saida)
{
    if (!existeBancoHoratrix()) {
        saida << "Banco de dados do Horatrix RH não encontrado neste servidor." << Qt::endl;
        return 1;
    }
    ResultadoDeteccao r;
    {
        // The marker exists only for the detection call, and its scope ends before anything is
        // printed.
        MarcaColaboradorNoEscopo marca(dmDados());
        r = DetectaIntegracao();
    }
    // Without integration the exit is 1. The level is explained only when INTEGRA/NIVEL is neither
    // 0 nor 1, which includes the default of 2 used when the key is absent.
    if (!r.integrou) {
        const int nivel = ArquivoConfig().leInteiro(QStringLiteral("INTEGRA"), QStringLiteral("NIVEL"), 2);
        if (nivel != 0 && nivel != 1)
            saida << "Integração desligada (INTEGRA/NIVEL = " << nivel << ")." << Qt::endl;
        return 1;
    }
    for (const QString &f : r.falhas)
        saida << f << Qt::endl;
    saida << "Empresas encontradas: " << r.empresasEncontradas << Qt::endl;
    saida << "Empresas incluídas: " << r.empresasNovas << Qt::endl;
    saida << "Empresas sem banco no Horatrix: " << r.empresasSemBanco << Qt::endl;
    saida << "Colaboradores incluídos: " << r.colaboradoresAdicionados << Qt::endl;
    // The counts are always printed, but any failure line makes the exit 1.
    return r.falhas.isEmpty() ? 0 : 1;
}

int importaAfd(const QStringList &args, InteracaoHoratrix &interacao, QTextStream &saida, QTextStream &erros)
{
    QString arquivo;
    // Only "--file VALUE" is accepted. Any other word, or a trailing --file with no value, exits
    // 2.
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--file") && i + 1 < args.size())
            arquivo = args.at(++i);
        else {
            erros << "argumento desconhecido: " << args.at(i) << Qt::endl
                  << "uso: kelvo-rep hr-import-afd --file ARQUIVO" << Qt::endl;
            return 2;
        }
    }
    if (arquivo.isEmpty()) {
        erros << "uso: kelvo-rep hr-import-afd --file ARQUIVO" << Qt::endl;
        return 2;
    }
    if (!QFileInfo::exists(arquivo)) {
        saida << "Arquivo não encontrado: " << arquivo << Qt::endl;
        return 1;
    }
    // This existence check passes true, unlike the one in hr-detect.
    if (!existeBancoHoratrix(true)) {
        saida << "Banco de dados do Horatrix RH não encontrado neste servidor." << Qt::endl;
        return 1;
    }
    interacao.respondeImportar = true;
    auto imp = AnalisaAFDIntegracao(arquivo);
    if (!imp)
        return 1;
    // impressas remembers how many notes have been printed, so imprime can run on every signal and
    // at the end and still print each note once.
    int impressas = 0;
    auto imprime = [&] {
        for (; impressas < imp->notas().size(); ++impressas)
            saida << imp->notas().at(impressas).texto << Qt::endl;
    };
    imprime();
    if (!imp->importavel()) {
        saida << "O arquivo não pode ser importado." << Qt::endl;
        return 1;
    }
    QEventLoop laco;
    QObject::connect(imp.get(), &ImportacaoAFD::notasAdicionadas, &laco, imprime);
    QObject::connect(imp.get(), &ImportacaoAFD::importacaoConcluida, &laco, &QEventLoop::quit,
                     Qt::QueuedConnection);
    // When the import does not start, the loop is never entered.
    if (!imp->ImportaPontos())
        return 1;
    laco.exec();
    // This catches notes added after the last notasAdicionadas signal was handled.
    imprime();
    saida << imp->mensagemFinal() << Qt::endl;
    return imp->sucesso() ? 0 : 1;
}

} // namespace

bool ehComandoHoratrix(const QString &comando)
{
    return comando == QLatin1String("hr-detect") || comando == QLatin1String("hr-import-afd");
}

int comandoHoratrix(const QString &comando, const QStringList &argumentos, const OpcoesBanco &banco,
                    QTextStream &saida, QTextStream &erros)
{
    // hr-detect rejects arguments before any settings or database work.
    if (comando == QLatin1String("hr-detect") && !argumentos.isEmpty()) {
        erros << "uso: kelvo-rep hr-detect" << Qt::endl;
        return 2;
    }
    preparaConfigBanco(banco);
    TdmDados dm;
    dm.aposConectar = [] { AtualizaBanco(); };
    InteracaoHoratrix interacao(saida);
    InteracaoNoEscopo escopo(&interacao);
    ErroBanco erro;
    if (!dm.conecta(&erro)) {
        erros << erro.texto() << Qt::endl;
        return 1;
    }
    if (comando == QLatin1String("hr-detect"))
        return detecta(saida);
    return importaAfd(argumentos, interacao, saida, erros);
}

} // namespace kelvo::cli
