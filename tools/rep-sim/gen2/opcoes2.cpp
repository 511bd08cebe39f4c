/*
 * Turns the simulator's command-line arguments into settings of a SimuladorRep2, and holds the
 * help text for them. Most options are renamed to a key of the simulator's own aplicaOpcao, so the
 * command line, a --state file and --set share one parser and one set of checks. Only --silent,
 * --double-reply and --pace change the defect settings directly. Parsing stops at the first bad
 * argument, with the reason in *erro.
 */
#include "gen2/opcoes2.h"

#include "gen2/simulador2.h"

namespace kelvo::sim {

// Help text for the REP2 options: the --set list gives the aplicaOpcao keys, and the long options
// after it are the forms this file maps onto them.
QString usoSimuladorRep2()
{
    return QStringLiteral(
        "estado (REP2, sempre num pseudo-terminal):\n"
        "  --state ARQUIVO        chave=valor por linha (as chaves de --set)\n"
        "  --set CHAVE=VALOR      serial, relogio, nsr, empregador-tipo|nome|cpfcnpj|cei|local,\n"
        "                         funcionario=COD;MAT;PIS;NOME, ponto=dd/MM/yyyy hh:mm;PIS, pontos=N,\n"
        "                         registro=LINHA AFD (com o NSR),\n"
        "                         template=MAT;DEDO[;HEX], capacidade-mt, capacidade-templates, atraso-imt,\n"
        "                         e os defeitos: silencioso, atraso, status-bytes, bytes-extras,\n"
        "                         bytes-faltando, resposta-dupla, lixo (hex), recusa, "
        "resposta=CMD=RESPOSTA,\n"
        "                         check-errado, derruba-apos, ritmo, corta-paginas=N\n"
        "  --serial-number S  --clock 'dd/MM/yyyy hh:mm:ss'  --nsr N  --punches N\n"
        "  --employer TIPO;NOME;CPFCNPJ;CEI;LOCAL   (TIPO 1 = CNPJ, 2 = CPF)\n"
        "  --employee COD;MAT;PIS;NOME              (repetível)\n"
        "  --template MAT;DEDO                      (repetível)\n"
        "defeitos (REP2):\n"
        "  --silent  --late MS  --double-reply\n"
        "  --refuse MR|ME|MT|BF|LF|NF|ER            toda resposta \"!OK\" vira essa recusa\n"
        "  --reply CMD=RESPOSTA                     resposta fixa a um comando (ex.: CLK=!MR)\n"
        "  --garbage HEX  --extra-bytes N  --missing-bytes N  --status-size N\n"
        "  --drop-after-pages N   fica mudo depois de N páginas\n"
        "  --cut-pages N          toda resposta de página cortada em N bytes\n"
        "  --bad-checksum N       as próximas N páginas com verificação errada (-1 = todas)\n"
        "  --pace BPS             bytes no ritmo da linha (115200)\n");
}

// Walks the arguments left to right, so a later option overrides an earlier one that sets the same
// value, while --employee appends. Callers must pass a non-null erro, because the failure paths
// here write to it without a check.
bool aplicaOpcoesRep2(const QStringList &a, SimuladorRep2 &sim, QString *erro)
{
    // Every mapped option goes through aplicaOpcao, so its errors carry that function's own
    // message.
    const auto opcao = [&](const QString &chave, const QString &valor) {
        return sim.aplicaOpcao(chave, valor, erro);
    };
    for (int i = 0; i < a.size(); ++i) {
        const QString &x = a.at(i);
        // The two switches without a value are tested before the value check below, so either may
        // be the last argument.
        if (x == QLatin1String("--silent")) {
            sim.defeitos().silencioso = true;
            continue;
        }
        if (x == QLatin1String("--double-reply")) {
            sim.defeitos().respostaDupla = true;
            continue;
        }
        // Any other option needs a following value, so an unknown option given as the last
        // argument is reported here rather than by the final else.
        if (i + 1 >= a.size()) {
            *erro = QStringLiteral("opção desconhecida ou sem valor: ") + x;
            return false;
        }
        const QString v = a.at(++i);
        bool ok = true;
        if (x == QLatin1String("--state")) {
            ok = sim.carregaArquivo(v, erro);
        } else if (x == QLatin1String("--set")) {
            // Splits at the first '=', so the value may itself contain '=', as in
            // resposta=CLK=!MR. A missing '=' or an empty key (igual 0) is rejected.
            const int igual = v.indexOf(QLatin1Char('='));
            if (igual <= 0) {
                *erro = QStringLiteral("use --set CHAVE=VALOR: ") + v;
                return false;
            }
            ok = opcao(v.left(igual), v.mid(igual + 1));
        } else if (x == QLatin1String("--serial-number")) {
            ok = opcao(QStringLiteral("serial"), v);
        } else if (x == QLatin1String("--clock")) {
            ok = opcao(QStringLiteral("relogio"), v);
        } else if (x == QLatin1String("--nsr")) {
            ok = opcao(QStringLiteral("nsr"), v);
        } else if (x == QLatin1String("--punches")) {
            ok = opcao(QStringLiteral("pontos"), v);
        } else if (x == QLatin1String("--employer")) {
            const QStringList c = v.split(QLatin1Char(';'));
            if (c.size() != 5) {
                *erro = QStringLiteral("use --employer TIPO;NOME;CPFCNPJ;CEI;LOCAL: ") + v;
                return false;
            }
            // Fields are applied in order, and && stops at the first one rejected, leaving the
            // earlier fields already set.
            ok = opcao(QStringLiteral("empregador-tipo"), c[0]) &&
                 opcao(QStringLiteral("empregador-nome"), c[1]) &&
                 opcao(QStringLiteral("empregador-cpfcnpj"), c[2]) &&
                 opcao(QStringLiteral("empregador-cei"), c[3]) &&
                 opcao(QStringLiteral("empregador-local"), c[4]);
        } else if (x == QLatin1String("--employee")) {
            ok = opcao(QStringLiteral("funcionario"), v);
        } else if (x == QLatin1String("--template")) {
            ok = opcao(QStringLiteral("template"), v);
        } else if (x == QLatin1String("--late")) {
            ok = opcao(QStringLiteral("atraso"), v);
        } else if (x == QLatin1String("--refuse")) {
            // Adds the leading '!', so --refuse MR stores "!MR", the form okOu sends in place of
            // "!OK". A value that already starts with '!' is kept as it is.
            ok =
                opcao(QStringLiteral("recusa"), v.startsWith(QLatin1Char('!')) ? v : QStringLiteral("!") + v);
        } else if (x == QLatin1String("--reply")) {
            ok = opcao(QStringLiteral("resposta"), v);
        } else if (x == QLatin1String("--garbage")) {
            ok = opcao(QStringLiteral("lixo"), v);
        } else if (x == QLatin1String("--extra-bytes")) {
            ok = opcao(QStringLiteral("bytes-extras"), v);
        } else if (x == QLatin1String("--missing-bytes")) {
            ok = opcao(QStringLiteral("bytes-faltando"), v);
        } else if (x == QLatin1String("--status-size")) {
            ok = opcao(QStringLiteral("status-bytes"), v);
        } else if (x == QLatin1String("--drop-after-pages")) {
            ok = opcao(QStringLiteral("derruba-apos"), v);
        } else if (x == QLatin1String("--cut-pages")) {
            ok = opcao(QStringLiteral("corta-paginas"), v);
        } else if (x == QLatin1String("--bad-checksum")) {
            ok = opcao(QStringLiteral("check-errado"), v);
        } else if (x == QLatin1String("--pace")) {
            // The rate must be a positive integer, and giving it also turns pacing on.
            bool n = false;
            const int bps = v.toInt(&n);
            if (!n || bps <= 0) {
                *erro = QStringLiteral("velocidade inválida: ") + v;
                return false;
            }
            sim.defeitos().ritmoLinha = true;
            sim.defeitos().bitsPorSegundo = bps;
        } else {
            *erro = QStringLiteral("opção desconhecida: ") + x;
            return false;
        }
        // erro already holds the reason, filled in by aplicaOpcao or carregaArquivo.
        if (!ok)
            return false;
    }
    return true;
}

} // namespace kelvo::sim
