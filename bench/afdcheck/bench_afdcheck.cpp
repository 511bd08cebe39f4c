// The AFD checker on a file of 1,000,000 records of each layout (1510: punches
// of type 3; 671: punches of type 7 with their SHA-256 chain).  Prints the
// records checked per second and the process's peak memory, which must not
// grow with the file: the file is written and read in blocks.
//
// KELVO_BENCH_AFD_REGISTROS changes the number of records.
#include "afdcheck/verificaafd.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace kelvo;

namespace {

long picoKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss; // KiB on Linux
}

// CPU seconds of the process: the machine may be shared, so the wall time
// alone says little.
double cpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QByteArray nsr(qint64 n)
{
    return QByteArray::number(n).rightJustified(9, '0');
}

// Writes the file in blocks of about 1 MiB.
bool gera(const QString &caminho, qint64 registros, bool p671)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray nome = QByteArray("Padaria P\xe3o Dourado Ltda").leftJustified(150, ' ');
    const QByteArray cnpj = "11222333000181";
    const QByteArray rep = "00004000000000101";
    const QByteArray cpf = "52998224725";
    QByteArray bloco;
    if (p671)
        bloco += "000000000"
                 "1"
                 "1" +
                 cnpj + QByteArray(14, '0') + nome + rep +
                 "2026-01-01"
                 "2026-01-01" +
                 "2026-12-05T10:30:00-0300"
                 "003"
                 "1" +
                 cnpj + QByteArray("Kelvo").leftJustified(30, ' ') + "1A2B\r\n";
    else
        bloco += "000000000"
                 "1"
                 "1" +
                 cnpj + QByteArray(12, '0') + nome + rep +
                 "01012026"
                 "01012026"
                 "05122026"
                 "1030\r\n";
    QByteArray anterior;
    for (qint64 i = 1; i <= registros; ++i) {
        if (p671) {
            const QByteArray base = nsr(i) +
                                    "7"
                                    "2026-01-01T08:00:00-0300"
                                    "0" +
                                    cpf +
                                    "2026-01-01T08:00:00-0300"
                                    "04"
                                    "0";
            anterior = QCryptographicHash::hash(base + anterior, QCryptographicHash::Sha256).toHex();
            bloco += base + anterior + "\r\n";
        } else {
            bloco += nsr(i) + "3"
                              "01012026"
                              "0800"
                              "012056412545\r\n";
        }
        if (bloco.size() > (1 << 20)) {
            f.write(bloco);
            bloco.clear();
        }
    }
    if (p671)
        bloco += "999999999" + QByteArray(45, '0') + QByteArray::number(registros).rightJustified(9, '0') +
                 "9\r\n";
    else
        bloco += "999999999" + QByteArray(9, '0') + QByteArray::number(registros).rightJustified(9, '0') +
                 QByteArray(18, '0') + "9\r\n";
    f.write(bloco);
    return f.error() == QFile::NoError;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 registros = qEnvironmentVariableIntValue("KELVO_BENCH_AFD_REGISTROS");
    if (registros <= 0)
        registros = 1'000'000;
    QTemporaryDir dir;
    int status = 0;
    for (bool p671 : {false, true}) {
        const QString caminho = dir.filePath(p671 ? QStringLiteral("671.txt") : QStringLiteral("1510.txt"));
        if (!gera(caminho, registros, p671)) {
            std::fprintf(stderr, "não foi possível gerar %s\n", qPrintable(caminho));
            return 1;
        }
        const long antes = picoKiB();
        qint64 achados = 0;
        VerificadorAFD v([&achados](const AchadoAFD &) { ++achados; });
        QElapsedTimer t;
        t.start();
        const double cpuAntes = cpu();
        QString erro;
        if (!verificaArquivoAFD(caminho, v, &erro)) {
            std::fprintf(stderr, "%s\n", qPrintable(erro));
            return 1;
        }
        const double s = t.nsecsElapsed() / 1e9;
        const double sCpu = cpu() - cpuAntes;
        const double mb = QFile(caminho).size() / 1048576.0;
        std::printf(
            "%s: %lld registros (%.1f MiB) em %.2f s (%.2f s de CPU): %.0f registros/s (%.0f por "
            "segundo de CPU); achados: %lld; memória de pico do processo: %.1f MiB (antes da leitura: "
            "%.1f MiB)\n",
            p671 ? "Portaria 671 (tipo 7, cadeia SHA-256)" : "Portaria 1510 (tipo 3)",
            static_cast<long long>(registros), mb, s, sCpu, registros / s, registros / sCpu,
            static_cast<long long>(achados), picoKiB() / 1024.0, antes / 1024.0);
        if (achados != 0)
            status = 1; // the generated file is clean: a finding is a fault of the checker
    }
    return status;
}
