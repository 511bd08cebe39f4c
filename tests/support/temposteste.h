#pragma once
// Shortened timings of both engines for the tests that do not measure time.
// The engines keep the protocol's own values; the tests that measure a pause
// or a time-out use those, or values of their own.

#include "device/gen1/motorv1.h"
#include "device/gen2/motorrep2.h"

namespace kelvo::teste {

inline TemporizacaoV1 temposRapidosV1()
{
    TemporizacaoV1 t;
    t.tmTimeout = 300;
    t.tmFinaliza = 2;
    t.tmFinalizaCurto = 2;
    t.esperaConexao = 3000;
    t.pausaDespertar = 1;
    t.pausaAntesEnvio = 0;
    t.pausaEnvio = 1;
    t.esperaFechamento = 1;
    return t;
}

inline TemposREP2 temposRapidosRep2()
{
    TemposREP2 t;
    t.timeout = 400;
    t.envia = 2;
    t.finaliza = 2;
    return t;
}

} // namespace kelvo::teste
