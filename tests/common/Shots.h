#pragma once

// Pictures of windows for a person to judge: with PRAVEL_SHOT_DIR set, a test saves the window as
// it stands there as a PNG file; without it nothing happens. No test result hangs on a picture.

#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

namespace pravel::test {

inline void ShootWindow(QWidget& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("PRAVEL_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // On a real display the window manager's answers to the last resize come late: the picture
    // waits for them.
    (void)QTest::qWaitForWindowExposed(&window);
    QTest::qWait(500);
    window.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace pravel::test
