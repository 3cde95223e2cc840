#pragma once

#include <QApplication>

namespace quarn::test {

// Widgets need an application; the tests draw nothing on a screen. The test
// environment normally made it already; false when something made a core-only
// application instead.
inline bool WidgetApplication()
{
    static int argc = 1;
    static char name[] = "test_app";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv); // lives as long as the test program
    }
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace quarn::test
