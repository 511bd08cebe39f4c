#pragma once
// The check a collection runs on the file it has just written: only whether
// the device sent records the layout refuses, and the first of them, for a
// short warning (the file stays as the device sent it: it is legal evidence).

#include <QByteArray>
#include <QString>

namespace kelvo {

struct ConferenciaAFD
{
    qint64 erros = 0;
    QString primeiroErro; // "linha N: ..." of the first error
};

ConferenciaAFD confereAFD(const QByteArray &bytes);

// The warning for a collected file with errors; empty when it has none.
QString avisoConferenciaColeta(const ConferenciaAFD &c);

} // namespace kelvo
