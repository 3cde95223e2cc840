#pragma once

// One QApplication for a whole GUI test binary, on the offscreen platform, so
// widget tests run without a display. A binary registers it once:
//   const auto *const g_env = ::testing::AddGlobalTestEnvironment(new quarn::test::OffscreenApplication);
#include <gtest/gtest.h>

#include <QApplication>

namespace quarn::test {

class OffscreenApplication : public ::testing::Environment
{
public:
    // platform: the offscreen platform with its options, for example
    // "offscreen:configfile=<file>" for screens of a given size.
    explicit OffscreenApplication(QByteArray platform = "offscreen")
        : m_platform(std::move(platform))
    {
    }
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", m_platform);
        static int argc = 1;
        static char name[] = "quarn_gui_test";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QByteArray m_platform;
    QApplication *m_app = nullptr;
};

} // namespace quarn::test
