/*
 * Runs the AFD checker from the command line on exactly one file. When a settings file exists, it
 * first tries to read the registers from the database; a failure there only prints a warning. Each
 * finding is written to the output as it is found, followed by the summary lines. The exit status
 * is 2 for a usage error and 1 when the file cannot be checked or has errors.
 */
#include "cli/afdcheck.h"

#include "afdcheck/cadastroafd.h"
#include "afdcheck/verificaafd.h"
#include "data/criabanco.h"
#include "data/dmdados.h"
#include "data/sistema.h"

#include <QFileInfo>
#include <memory>

namespace kelvo::cli {

int comandoAfdCheck(const QStringList &argumentos, const OpcoesBanco &banco, QTextStream &saida,
                    QTextStream &erros)
{
    if (argumentos.size() != 1) {
        erros << "uso: kelvo-rep [--ini ARQUIVO] [--user U --password S] afd-check ARQUIVO" << Qt::endl;
        return 2;
    }
    usaPastaDoIni(banco);
    // The registers are consulted only where a settings file names the
    // database; a file is checked all the same without one.
    CadastroAFD cadastro;
    // It is declared outside the block, so the data module lasts until the function returns.
    std::unique_ptr<TdmDados> dm;
    if (QFileInfo::exists(nomeArquivoConfig())) {
        leConfigBanco();
        configBanco().usuarioLogin = banco.usuario;
        configBanco().senhaLogin = banco.senha;
        dm = std::make_unique<TdmDados>();
        ErroBanco e;
        if (dm->conecta(&e)) {
            QString erro;
            cadastro = cadastroDoBanco(dm->ConexaoBD(), &erro);
            if (!erro.isEmpty())
                erros << "cadastro não consultado: " << erro << Qt::endl;
        } else {
            erros << "cadastro não consultado: " << e.texto() << Qt::endl;
        }
    }

    // The callback prints each finding at once, so output appears before the summary is known.
    VerificadorAFD v([&saida](const AchadoAFD &a) { saida << textoAchado(a) << '\n'; }, cadastro);
    QString erro;
    if (!verificaArquivoAFD(argumentos.first(), v, &erro)) {
        erros << erro << Qt::endl;
        return 1;
    }
    for (const QString &l : v.resumo().texto())
        saida << l << '\n';
    saida.flush();
    // The file was read, but any error counted in the summary still gives exit status 1.
    return v.resumo().erros > 0 ? 1 : 0;
}

} // namespace kelvo::cli
