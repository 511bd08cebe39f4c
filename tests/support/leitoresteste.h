#pragma once
// What the tests of the readers share: files of a 1-Wire device tree written
// in a test folder, and the control socket of libfprint's virtual scanner
// (FP_VIRTUAL_DEVICE), through which the test plays the finger.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QString>
#include <QTest>

namespace kelvo::teste {

// Writes `conteudo` to `caminho`, making its folders first.
inline void escreveArquivo(const QString &caminho, const QByteArray &conteudo)
{
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

// One command per connection, as the virtual scanner reads them ("SCAN <dedo>",
// "UNPLUG").  The scanner serves one connection at a time: the next command
// waits for a sign that this one was taken.
inline void comandoAoLeitorVirtual(const QString &socket, const QByteArray &texto)
{
    QLocalSocket s;
    s.connectToServer(socket);
    QVERIFY2(s.waitForConnected(5000), qPrintable(s.errorString()));
    s.write(texto);
    QVERIFY(s.waitForBytesWritten(5000));
    s.disconnectFromServer();
}

} // namespace kelvo::teste
