#include "support/gui/OffscreenApplication.h"

#include <QCoreApplication>
#include <unistd.h>

namespace {

// The engine needs its settings before the application exists: shared GL
// contexts, software drawing (so grabbed pictures show the page), and, when
// the tests run as root (CI), no sandbox: the engine refuses to start
// sandboxed as root. The program itself keeps the sandbox.
class BrowserTestEnvironment : public quarn::test::OffscreenApplication
{
public:
    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        qputenv("QT_QUICK_BACKEND", "software");
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        OffscreenApplication::SetUp();
    }
};

const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new BrowserTestEnvironment);

} // namespace
