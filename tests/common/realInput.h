// Mouse clicks and keys that come through the X server as a user's do (xdotool, through the XTEST
// extension): the window manager and the toolkit see them as they see a real mouse and keyboard,
// which synthetic toolkit events skip. For tests on a real X server (xvfb-run).
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

// Runs xdotool with the arguments; the toolkit handles its events while it runs. True when it ran
// and ended well within 30 s (a hung one is killed).
inline bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted(5000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 30000)
        QTest::qWait(10);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A click of the left mouse button at a point of the screen.
inline bool xClick(const QPoint& screenPoint)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(screenPoint.x()), QString::number(screenPoint.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// Text typed key by key into the window that has the X input focus.
inline bool xType(const QString& text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("25"), text});
}

// A key (an X key name: "Escape", "Return", "a") pressed and let go in the window that has the X
// input focus.
inline bool xKey(const QString& key)
{
    return xdotool({QStringLiteral("key"), key});
}
