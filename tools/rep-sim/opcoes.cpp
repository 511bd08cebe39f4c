/*
 * Turns the simulator's command line into settings in two passes. leOpcoesComuns takes the model,
 * the transport (a TCP port or a pseudo-terminal) and collects every other argument, in order,
 * into o->resto. aplicaOpcoesRep1 walks an argument list of that kind and writes each option into
 * a SimuladorRep1's state (EstadoRep1) or fault settings (DefeitosRep1), stopping at the first bad
 * one. usoSimulador gives the help text that names these options.
 */
#include "opcoes.h"

#include "simulador1.h"

#include <QDateTime>

namespace kelvo::sim {

QString usoSimulador()
{
    // Plain help text in Portuguese; it lists the options aplicaOpcoesRep1 accepts, and the
    // ":-only REP" notes mark what the other model does not take.
    return QStringLiteral(
        "uso: kelvo-rep-sim [--model REP|REP2] (--tcp PORTA | --pty) [opções]\n"
        "  --tcp PORTA            atende em 127.0.0.1:PORTA (0 = porta livre; só REP)\n"
        "  --pty                  cria um pseudo-terminal e mostra o caminho do dispositivo\n"
        "estado (REP):\n"
        "  --state ARQUIVO        chave=valor: serial, relogio (dd/MM/yyyy hh:mm:ss), nsr,\n"
        "                         empregador.tipo|nome|cpfcnpj|cei|local, funcionario=COD;MAT;PIS;NOME,\n"
        "                         registro=LINHA AFD, marcacoes=N, capacidademt=N\n"
        "  --serial-number S      número do REP (17 caracteres)\n"
        "  --clock 'dd/MM/yyyy hh:mm:ss'\n"
        "  --nsr N  --punches N   marcações geradas (tipo 3) a partir de ontem\n"
        "  --employer TIPO;NOME;CPFCNPJ;CEI;LOCAL   (TIPO 1 = CNPJ, 2 = CPF)\n"
        "  --employee COD;MAT;PIS;NOME              (repetível)\n"
        "defeitos (REP):\n"
        "  --silent               não responde nada\n"
        "  --ignore-requests      responde ao despertar, nunca ao pedido\n"
        "  --ignore-after-pages N responde ao despertar, nunca ao pedido, depois de N páginas\n"
        "  --double-wake          responde ao despertar com \"!!\"\n"
        "  --late-wake MS  --late MS                responde tarde\n"
        "  --refuse MR|ME|MT      recusa relógio, funcionário e empregador com essa resposta\n"
        "  --garbage TEXTO  --extra-bytes N  --missing-bytes N  --status-size N\n"
        "  --drop-after N         derruba a linha depois de N pedidos respondidos\n"
        "  --drop-after-pages N   derruba a linha depois de N páginas\n"
        "  --bad-checksum N       as próximas N páginas com um byte danificado (-1 = todas)\n"
        "  --pace BPS             bytes no ritmo da linha\n"
        "digitais (REP):\n"
        "  --template MAT;HEX     uma digital (768 dígitos hexadecimais) da matrícula (repetível)\n"
        "  --template-capacity N  digitais que o equipamento guarda\n"
        "  --refuse-erase         responde !ER ao apagar digitais\n"
        "  --bad-template-count MAT  conta as digitais da matrícula com bytes que não são dígitos\n"
        "  --refuse-template BF|FL  recusa as digitais enviadas com essa resposta\n"
        "  --batches N,N,...  --batch-pause MS   respostas em lotes desses tamanhos\n");
}

// An option whose value is missing falls into o->resto instead of failing here, e.g. a trailing
// "--tcp" with nothing after it. The rest list keeps the original order, so later passes still see
// an option next to its value.
bool leOpcoesComuns(const QStringList &a, OpcoesSim *o, QString *erro)
{
    for (int i = 0; i < a.size(); ++i) {
        const QString &x = a.at(i);
        if (x == QLatin1String("--model") && i + 1 < a.size()) {
            // Upper-cased so "rep2" and "REP2" select the same model.
            o->modelo = a.at(++i).toUpper();
        } else if (x == QLatin1String("--tcp") && i + 1 < a.size()) {
            bool ok = false;
            // toUInt rejects signs and text, and the bound keeps the value within quint16; 0 is
            // accepted and means a free port.
            const uint p = a.at(++i).toUInt(&ok);
            if (!ok || p > 65535) {
                *erro = QStringLiteral("porta TCP inválida: ") + a.at(i);
                return false;
            }
            o->tcp = true;
            o->porta = quint16(p);
        } else if (x == QLatin1String("--pty")) {
            o->pty = true;
        } else {
            o->resto << x;
        }
    }
    // Exactly one transport must be chosen: neither flag, or both ("--tcp 5000 --pty"), is an
    // error.
    if (o->tcp == o->pty) {
        *erro = QStringLiteral("escolha --tcp PORTA ou --pty");
        return false;
    }
    return true;
}

// Value-less flags are matched first; any other option that is the last argument is then rejected
// before its name is checked. Options apply in order, so a later one overrides an earlier one or a
// --state file. Punches are generated only after the loop, from the final clock and NSR:
// "--punches 3 --nsr 100" yields NSRs 101 to 103 whatever the order.
bool aplicaOpcoesRep1(const QStringList &a, SimuladorRep1 &sim, QString *erro)
{
    EstadoRep1 &e = sim.estado();
    DefeitosRep1 &d = sim.defeitos();
    int marcacoes = 0;
    for (int i = 0; i < a.size(); ++i) {
        const QString &x = a.at(i);
        const bool temValor = i + 1 < a.size();
        // Both lambdas advance i past the value they read, so the loop's own ++i then lands on the
        // next option.
        auto valor = [&]() { return a.at(++i); };
        auto inteiro = [&](int *destino) {
            bool ok = false;
            *destino = a.at(++i).toInt(&ok);
            if (!ok)
                *erro = QStringLiteral("número inválido para ") + x + QStringLiteral(": ") + a.at(i);
            return ok;
        };
        if (x == QLatin1String("--silent")) {
            d.silencioso = true;
        } else if (x == QLatin1String("--ignore-requests")) {
            d.ignoraPedidos = true;
        } else if (x == QLatin1String("--double-wake")) {
            d.despertarDuplo = true;
        } else if (x == QLatin1String("--refuse-erase")) {
            d.templates.recusaApagar = true;
        } else if (!temValor) {
            *erro = QStringLiteral("opção desconhecida ou sem valor: ") + x;
            return false;
        } else if (x == QLatin1String("--state")) {
            // The file's own "marcacoes" are generated inside carregaEstado, so they take the
            // clock and NSR as they stand at that point.
            if (!sim.carregaEstado(valor(), erro))
                return false;
        } else if (x == QLatin1String("--serial-number")) {
            e.serial = valor();
        } else if (x == QLatin1String("--clock")) {
            // The format is strict: "1/2/2024 8:00:00" fails. a.at(i) is the value, since valor()
            // already moved i onto it.
            const QDateTime dh = QDateTime::fromString(valor(), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
            if (!dh.isValid()) {
                *erro = QStringLiteral("relógio inválido: ") + a.at(i);
                return false;
            }
            e.acertaRelogio(dh);
        } else if (x == QLatin1String("--nsr")) {
            int n = 0;
            if (!inteiro(&n))
                return false;
            e.nsr = quint32(n);
        } else if (x == QLatin1String("--punches")) {
            if (!inteiro(&marcacoes))
                return false;
        } else if (x == QLatin1String("--employer")) {
            const QStringList c = valor().split(QLatin1Char(';'));
            // Any type other than "2" is stored as CNPJ. The name and place get ";" appended;
            // CPF/CNPJ and CEI are zero-padded on the left and cut to their first 14 or 12
            // characters when longer, e.g. "123" becomes "00000000000123".
            e.tipoEmpregador = c.value(0) == QLatin1String("2") ? '2' : '1';
            e.nomeEmpregador = c.value(1) + QLatin1Char(';');
            e.cpfCnpj = c.value(2).rightJustified(14, QLatin1Char('0'), true);
            e.cei = c.value(3).rightJustified(12, QLatin1Char('0'), true);
            e.local = c.value(4) + QLatin1Char(';');
        } else if (x == QLatin1String("--employee")) {
            const QStringList c = valor().split(QLatin1Char(';'));
            FuncionarioRep1 f;
            // The code is padded on the right with zeros ("12" becomes "120000"), while enrolment
            // and PIS are padded on the left. Missing fields come back empty from value(), so
            // "1;2" still makes an employee with an all-zero PIS and a name of ";" plus spaces.
            f.codigo = c.value(0).leftJustified(6, QLatin1Char('0'), true);
            f.matricula = c.value(1).rightJustified(8, QLatin1Char('0'), true);
            f.pis = c.value(2).rightJustified(12, QLatin1Char('0'), true);
            f.nome = (c.value(3) + QLatin1Char(';')).leftJustified(52, QLatin1Char(' '), true);
            e.funcionarios.append(f);
        } else if (x == QLatin1String("--late-wake")) {
            if (!inteiro(&d.atrasoDespertarMs))
                return false;
        } else if (x == QLatin1String("--late")) {
            if (!inteiro(&d.atrasoMs))
                return false;
        } else if (x == QLatin1String("--refuse")) {
            // "mr" becomes "!MR", the reply that replaces every "!OK".
            d.recusa = "!" + valor().toUpper().toLatin1();
        } else if (x == QLatin1String("--garbage")) {
            d.lixo = valor().toLatin1();
        } else if (x == QLatin1String("--extra-bytes")) {
            if (!inteiro(&d.bytesExtras))
                return false;
        } else if (x == QLatin1String("--missing-bytes")) {
            if (!inteiro(&d.bytesFaltando))
                return false;
        } else if (x == QLatin1String("--status-size")) {
            if (!inteiro(&d.tamanhoStatus))
                return false;
        } else if (x == QLatin1String("--drop-after")) {
            if (!inteiro(&d.derrubaAposTrocas))
                return false;
        } else if (x == QLatin1String("--drop-after-pages")) {
            if (!inteiro(&d.derrubaAposPaginas))
                return false;
        } else if (x == QLatin1String("--ignore-after-pages")) {
            if (!inteiro(&d.ignoraAposPaginas))
                return false;
        } else if (x == QLatin1String("--bad-checksum")) {
            if (!inteiro(&d.paginasSomaErrada))
                return false;
        } else if (x == QLatin1String("--pace")) {
            if (!inteiro(&d.ritmoBps))
                return false;
        } else if (x == QLatin1String("--template")) {
            const QString v = valor();
            // The enrolment is the text before the first ";" and the hex is everything after it;
            // fromHex skips characters that are not hex digits, so only the decoded length of 384
            // bytes is checked.
            const QString m = v.section(QLatin1Char(';'), 0, 0).rightJustified(8, QLatin1Char('0'), true);
            const QByteArray t = QByteArray::fromHex(v.section(QLatin1Char(';'), 1).toLatin1());
            if (t.size() != 384) {
                *erro = QStringLiteral("template inválido (768 dígitos hexadecimais): ") + v.left(20);
                return false;
            }
            e.templates.adiciona(m, t);
        } else if (x == QLatin1String("--template-capacity")) {
            if (!inteiro(&e.templates.capacidade))
                return false;
        } else if (x == QLatin1String("--bad-template-count")) {
            // Repeatable; each enrolment is normalised to eight digits so it matches the form the
            // template requests use.
            d.templates.contagemInvalida << valor().rightJustified(8, QLatin1Char('0'), true);
        } else if (x == QLatin1String("--refuse-template")) {
            d.templates.recusaEnvio = "!" + valor().toUpper().toLatin1();
        } else if (x == QLatin1String("--batches")) {
            // Pieces that are not numbers become batch sizes of 0.
            for (const QString &n : valor().split(QLatin1Char(','), Qt::SkipEmptyParts))
                d.lotes.append(n.toInt());
        } else if (x == QLatin1String("--batch-pause")) {
            if (!inteiro(&d.pausaLotesMs))
                return false;
        } else {
            *erro = QStringLiteral("opção desconhecida: ") + x;
            return false;
        }
    }
    // Punches start one day before the simulated clock, one minute apart.
    if (marcacoes > 0)
        e.geraMarcacoes(marcacoes, e.relogio().addDays(-1));
    return true;
}

} // namespace kelvo::sim
