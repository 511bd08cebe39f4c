#pragma once
// What the first-generation engine tests share: a test folder, a simulated
// REP on the row's link ("tcp": loopback TCP; "pty": a pseudo-terminal that is
// COM7 for this installation), and waiting for a conversation to end.

#include "data/sistema.h"
#include "device/common/parametros.h"
#include "device/gen1/motorv1.h"
#include "simulador1.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace kelvo::teste {

// Test classes derive from it; their init() and cleanup() call inicia() and encerra().
class LinhaV1
{
public:
    // The two links every case runs on.
    static void colunas()
    {
        QTest::addColumn<QString>("linha");
        QTest::newRow("tcp") << "tcp";
        QTest::newRow("pty") << "pty";
    }

    void inicia()
    {
        m_pasta = std::make_unique<PastaTeste>();
        m_sim = std::make_unique<sim::SimuladorRep1>();
        RetornoComunicacao = QStringLiteral("lixo de antes");
    }
    void encerra()
    {
        m_sim.reset();
        m_pasta.reset();
    }

    // The simulator listening on the row's link; the parameters that reach it.
    TParametrosComunicacao prepara(const QString &linha)
    {
        QString erro;
        if (linha == QLatin1String("tcp")) {
            if (!m_sim->escutaTCP(0, &erro))
                qFatal("%s", qPrintable(erro));
            return parametrosTCP(QStringLiteral("127.0.0.1"), m_sim->portaTCP());
        }
        if (!m_sim->criaPty(&erro))
            qFatal("%s", qPrintable(erro));
        ArquivoConfig().escreveTexto(QStringLiteral("PORTAS"), QStringLiteral("COM7"), m_sim->caminhoPty());
        return parametrosSerial(7);
    }

    // True when the engine is (or becomes, within the bound) idle.
    static bool executa(MotorV1 &m, int limiteMs = 30000)
    {
        if (!m.emConversa())
            return true;
        QSignalSpy fim(&m, &MotorREP::terminou);
        return fim.wait(limiteMs) && !m.emConversa();
    }

protected:
    std::unique_ptr<PastaTeste> m_pasta;
    std::unique_ptr<sim::SimuladorRep1> m_sim;
};

} // namespace kelvo::teste
