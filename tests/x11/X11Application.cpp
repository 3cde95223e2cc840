/*
 * Prepares the one desktop and application that the tests share. A googletest environment,
 * registered during static initialisation, starts the desktop before the first test and then
 * builds the application on it. If the desktop fails, its error is kept as the skip reason and Qt
 * runs offscreen; an empty reason means the desktop is up.
 */
#include "X11Application.h"

#include "X11Desktop.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace quarn::test {

namespace {

X11Desktop g_desktop;
QString g_skipReason;

class X11Application : public ::testing::Environment
{
public:
    void SetUp() override
    {
        QString error;
        if (g_desktop.Start(error)) {
            qputenv("QT_QPA_PLATFORM", "xcb");
        } else {
            g_skipReason = QStringLiteral("no X server with a window manager: ") + error;
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // The browser's engine shares its GL contexts; it must be said before
        // the application exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // QApplication keeps references to argc and argv, so both must outlive it.
        static int argc = 1;
        static char name[] = "quarn_x11_test";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override
    {
        // The application is a client of the display, so it goes before the server.
        m_app.reset();
        g_desktop.Stop();
    }

private:
    std::unique_ptr<QApplication> m_app;
};

const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new X11Application);

} // namespace

QString X11SkipReason()
{
    return g_skipReason;
}

const X11Desktop &TestDesktop()
{
    return g_desktop;
}

} // namespace quarn::test
