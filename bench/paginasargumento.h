#pragma once

// The page count scripts/bench hands every benchmark as its first argument;
// the default when there is none or it is not a positive number.

#include <QString>
#include <cstdio>

namespace kelvo::teste {

inline int paginasDoArgumento(int argc, char **argv, int padrao)
{
    if (argc < 2)
        return padrao;
    bool ok = false;
    const int n = QString::fromLocal8Bit(argv[1]).toInt(&ok);
    if (ok && n > 0)
        return n;
    std::fprintf(stderr, "argumento \"%s\" ignorado: páginas = %d\n", argv[1], padrao);
    return padrao;
}

} // namespace kelvo::teste
