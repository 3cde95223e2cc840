// End to end: a client on the window channel sends the running Quarn (offscreen,
// temporary home) records of every command; their effects are read back from
// the registry and the store, and the trace tells which side's queue took each.
#include "BrowserTestSupport.h"
#include "core/QNDownloadDoc.h"
#include "platform/Folders.h"
#include "platform/WindowChannel.h"
#include "platform/WindowChannelClient.h"
#include "store/Settings.h"
#include "support/SavedSettings.h"
#include "support/TempHome.h"
#include "util/CopyDataCommand.h"
#include "util/RegistryRoutines.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

using namespace quarn::test;

namespace {

const QString kProgram = QStringLiteral(QUARN_PROGRAM_DIR "/Quarn");

class BrowserProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString downloads = m_home.Path() + QStringLiteral("/dl");
        SaveDownloadSettings(downloads, [](DOWNLOAD_OPTIONS &download) {
            download.OnStartDL = 1;    // silent
            download.StartSetting = 2; // added, left waiting: nothing is fetched
        });
        QDir().mkpath(downloads);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QUARN_TRACE", "1");
        m_process.setProcessEnvironment(environment);
        m_process.start(kProgram, {});
        ASSERT_TRUE(m_process.waitForStarted(10000));
        ASSERT_TRUE(
            m_client.ConnectWithRetry(platform::WindowChannel::SocketPath(platform::Folders::RuntimeDir(),
                                                                          kQuarnWindowClass),
                                      kQuarnWindowTitle, 20000));
    }
    void TearDown() override
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    void Send(const QByteArray &block)
    {
        uint64_t answer = 99;
        ASSERT_TRUE(m_client.SendCopyData(0, 0, block, &answer));
        EXPECT_EQ(answer, 0u);
    }
    void Send(uint32_t command, uint32_t kind, const QByteArray &text1 = {}, const QByteArray &text2 = {})
    {
        Send(COPYDATA_COMMAND::Make(command, kind, text1, text2).Encode());
    }

    // Waits until the program traced `count` lines containing text; bounded.
    // A record's line is traced as its queue takes it, before it runs: a test
    // that reads the record's effect waits for the effect as well.
    bool WaitForTrace(const QByteArray &text, int count, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_trace.count(text) < count && clock.elapsed() < timeoutMs) {
            m_process.waitForReadyRead(50);
            m_trace += m_process.readAllStandardError();
        }
        return m_trace.count(text) >= count;
    }

    static URLCATCHER_OPTIONS Catcher()
    {
        CSettings settings;
        settings.Load();
        return settings.GetURLCatcher();
    }

    TempHome m_home;
    QProcess m_process;
    platform::WindowChannelClient m_client;
    QByteArray m_trace;
};

} // namespace

TEST_F(BrowserProgram, RecordsOfEveryCommandHaveTheirEffect)
{
    // The browser side shows first: the settings records run in its queue.
    for (uint32_t command : {5u, 6u, 9u, 10u})
        Send(command, 0);
    ASSERT_TRUE(WaitForTrace("CQNBrowserMainFrame::ProcessCopyData-", 4)) << m_trace.toStdString();
    URLCATCHER_OPTIONS catcher;
    WaitUntil(
        [&] {
            catcher = Catcher();
            return catcher.PromptIE + catcher.PromptFireFox + catcher.CaptureIE + catcher.CaptureFirefox
                == 4u;
        },
        10000);
    EXPECT_EQ(catcher.PromptIE, 1u);
    EXPECT_EQ(catcher.PromptFireFox, 1u);
    EXPECT_EQ(catcher.CaptureIE, 1u);
    EXPECT_EQ(catcher.CaptureFirefox, 1u);
    for (uint32_t command : {7u, 8u, 11u, 12u})
        Send(command, 0);
    ASSERT_TRUE(WaitForTrace("CQNBrowserMainFrame::ProcessCopyData-", 8)) << m_trace.toStdString();
    WaitUntil(
        [&] {
            catcher = Catcher();
            return catcher.PromptIE + catcher.PromptFireFox + catcher.CaptureIE + catcher.CaptureFirefox
                == 0u;
        },
        10000);
    EXPECT_EQ(catcher.PromptIE + catcher.PromptFireFox + catcher.CaptureIE + catcher.CaptureFirefox, 0u);

    // The drop window flag flips; a reload takes a value written meanwhile.
    quint32 dropBefore = 1;
    platform::HKEY key = nullptr;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key),
              platform::ERROR_SUCCESS);
    RegReadDword(key, QStringLiteral("DropWindow"), dropBefore, 1);
    Send(COPYCMD_SHOW_HIDE_DROP_WINDOW, 0);
    {
        CSettings settings;
        settings.Load();
        DOWNLOAD_OPTIONS download = settings.GetDownload();
        download.DefaultPriority = 4;
        settings.SetDownload(download);
        settings.Save();
    }
    Send(COPYCMD_RELOAD_SETTINGS, 0);
    ASSERT_TRUE(WaitForTrace("CQNBrowserMainFrame::ProcessCopyData-", 10)) << m_trace.toStdString();
    ASSERT_TRUE(WaitForTrace("ProcessCopyData-", 10));
    QCoreApplication::processEvents();

    // Downloads to add switch to the download side, whose queue adds them.
    Send(COPYCMD_LINK, LINKTYPE_DIRECT, "http://127.0.0.1:9/one.zip", "c=1");
    Send(COPYCMD_LINK, LINKTYPE_UTF8_PAIR, "http://127.0.0.1:9/two?id=2||Zwei.bin");
    Send(COPYCMD_NEW_DOWNLOAD, 0, "http://127.0.0.1:9/four.iso");
    Send(COPYCMD_VIDEO_DOWNLOAD, TITLEKIND_ANSI, "Title A.mp4", "http://127.0.0.1:9/va");
    Send(COPYCMD_VIDEO_DOWNLOAD, TITLEKIND_UTF8,
         "\xC3\x9C"
         "ber.mp4",
         "http://127.0.0.1:9/vb");
    Send(COPYCMD_LINK, 4, "http://127.0.0.1:9/kind4.zip"); // not a kind: nothing
    Send(99, 6, "http://127.0.0.1:9/cmd99.zip");           // not a command: nothing
    // Malformed blocks: no crash, nothing added. The short one reads as
    // command 0, kind 0 (a site-leech request without a page), whose dialog
    // then stays open: it goes last.
    Send(QByteArray(20488 + 500, '\x01'));
    Send(QByteArray(3, '\0'));
    ASSERT_TRUE(WaitForTrace("CQNDownloadMainFrame::ProcessCopyData-", 5)) << m_trace.toStdString();
    ASSERT_TRUE(WaitForTrace("ProcessCopyData-", 19)) << m_trace.toStdString();
    EXPECT_EQ(m_process.state(), QProcess::Running);
    quint32 dropAfter = dropBefore;
    RegReadDword(key, QStringLiteral("DropWindow"), dropAfter, 1);
    platform::RegCloseKey(key);
    EXPECT_NE(dropAfter, dropBefore) << "command 2 toggles the drop window";

    m_process.kill();
    m_process.waitForFinished(10000);
    CQNDownloadDoc doc;
    ASSERT_TRUE(doc.IsStoreOpen());
    std::vector<DOWNLOAD_ITEM> items;
    for (uint32_t id = 1; id < 100 && items.size() < doc.Store().GetCount(); ++id) {
        DOWNLOAD_ITEM item;
        if (doc.Store().GetItem(id, item))
            items.push_back(item);
    }
    ASSERT_EQ(items.size(), 5u);
    const struct
    {
        const char *url;
        const char *name;
    } expected[] = {
        {"http://127.0.0.1:9/one.zip", "one.zip"},
        {"http://127.0.0.1:9/two?id=2", "Zwei.bin"},
        {"http://127.0.0.1:9/four.iso", "four.iso"},
        {"http://127.0.0.1:9/va", "Title_A.mp4"},
        {"http://127.0.0.1:9/vb",
         "\xC3\x9C"
         "ber.mp4"},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].URL, QString::fromUtf8(expected[i].url)) << i;
        EXPECT_TRUE(items[i].FileName.endsWith(QLatin1Char('/') + QString::fromUtf8(expected[i].name)))
            << items[i].FileName.toStdString();
        EXPECT_EQ(items[i].Status, STATUS_NOT_STARTED) << "start setting 2 leaves them waiting";
    }
    EXPECT_EQ(items[0].Cookie, QStringLiteral("c=1"));
    EXPECT_EQ(items[0].Priority, 4) << "the reloaded default priority";
}
