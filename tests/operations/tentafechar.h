#pragma once
// Attempts to close the exchange window while a device flow runs, as a user
// would: Esc, a close as the window system sends it (the title bar, Alt+F4),
// and a close from the program.  Each attempt records what it found, so a test
// can check it came at the moment it meant and that the window stayed open.

#include "device/common/motor.h"
#include "device/janela/janelacomunicacao.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

namespace kelvo::teste {

struct Tentativa
{
    QString momento;
    bool janelaAberta = false;     // an exchange window was shown
    bool motorEmConversa = false;  // the engine was in a conversation
    bool fluxoEmAndamento = false; // the window counted the flow as running
    bool visivelAposEsc = false;
    bool visivelAposFechar = false;
};

inline JanelaComunicacao *janelaComunicacaoAberta()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *j = qobject_cast<JanelaComunicacao *>(w); j && j->isVisible())
            return j;
    return nullptr;
}

inline Tentativa tentaFechar(const QString &momento, const MotorREP *motor)
{
    Tentativa t;
    t.momento = momento;
    t.motorEmConversa = motor && motor->emConversa();
    JanelaComunicacao *j = janelaComunicacaoAberta();
    if (!j)
        return t;
    t.janelaAberta = true;
    t.fluxoEmAndamento = j->emAndamento();
    QTest::keyClick(j, Qt::Key_Escape);
    t.visivelAposEsc = j->isVisible();
    if (j->windowHandle())
        j->windowHandle()->close();
    j->close();
    t.visivelAposFechar = j->isVisible();
    return t;
}

// The three attempts of a run (during the status, between the status and the
// operation, during the operation): each found the exchange window open over
// the running flow and left it open; the engine was in a conversation except
// in the pause between the two.  The caller returns when the test failed.
inline void confereTresTentativas(const QList<Tentativa> &tentativas)
{
    const QList<bool> motorEmConversa{true, false, true};
    for (int i = 0; i < tentativas.size(); ++i) {
        const Tentativa &t = tentativas.at(i);
        const QByteArray quando = t.momento.toUtf8();
        QVERIFY2(t.janelaAberta, quando.constData());
        QVERIFY2(t.fluxoEmAndamento, quando.constData());
        QVERIFY2(t.motorEmConversa == motorEmConversa.at(i), quando.constData());
        QVERIFY2(t.visivelAposEsc, quando.constData());
        QVERIFY2(t.visivelAposFechar, quando.constData());
    }
    QCOMPARE(tentativas.size(), 3);
}

} // namespace kelvo::teste
