#pragma once

#include <QApplication>
#include <QScreen>
#include <QtTest>

namespace apptest {

// Qt 5.15's offscreen platform never deletes its screen objects when the
// application ends. Pointers to them in a plain global array (which no
// destructor clears before the leak check) mark them as still reachable, so
// LeakSanitizer reports real leaks only.
inline QScreen *volatile keptScreens[16] = {};

inline void keepPlatformScreens()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size() && i < 16; ++i)
        keptScreens[i] = screens[i];
}

} // namespace apptest

// QTEST_MAIN for widget tests, keeping the platform's screens.
#define APPTEST_MAIN(TestObject)                                                                                      \
    int main(int argc, char *argv[])                                                                                  \
    {                                                                                                                 \
        QApplication app(argc, argv);                                                                                 \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                      \
        apptest::keepPlatformScreens();                                                                               \
        TestObject test;                                                                                              \
        return QTest::qExec(&test, argc, argv);                                                                       \
    }
