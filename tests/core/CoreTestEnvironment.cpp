#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

// One event loop owner for the binary: posted messages and socket notifiers
// need a QCoreApplication, never a QApplication (these tests run headless and
// under the sanitizers).
class CoreApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "quarn_core_test";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            m_app = new QCoreApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QCoreApplication *m_app = nullptr;
};

const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new CoreApplication);

} // namespace
