// The check-for-update dialog against the update server on loopback (nginx
// over TLS with the test CA): what it shows for each kind of answer, what OK
// does, and closing while the server keeps silent.
#include "dialogs/UpdateQuarnDialog.h"
#include "engine/update/UpdateCheck.h"
#include "support/EventPump.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"
#include "support/TempHome.h"
#include "support/TestCa.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

#include <QPushButton>

using namespace quarn::test;

namespace {

// Gives each test its own home and its own TLS server, which is not yet started. A test writes the
// pages it needs, starts the server and only then builds a dialog from At, because the port has to
// be known by then.
class UpdateDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes the test framework skip the test body, so no test runs
        // without a usable certificate.
        const TestCa &ca = TestCa::Shared();
        ASSERT_TRUE(ca.IsValid());
        nginx.UseTls(ca, TestCa::Good);
    }
    UPDATE_CHECK_SETTINGS At(uint16_t port, const QString &path) const
    {
        UPDATE_CHECK_SETTINGS settings;
        settings.strHost = QStringLiteral("localhost:%1").arg(port);
        settings.strPath = path;
        return settings;
    }

    TempHome home;
    NginxServer nginx;
};

TEST_F(UpdateDialogTest, EachAnswerShowsItsResult)
{
    // OK is enabled only for "new", whose version is above the running 6.2.2.3300 and whose link
    // is https. Version 8 in "filelink" is newer too, but its file link keeps OK disabled. For the
    // same version a fixed sentence replaces the served change log "x", while an older version
    // still shows its own. A page without version tags ends like a 404.
    const struct Case
    {
        const char *name;
        QByteArray body; // served as /<name>.php; empty: not served (404)
        QString status;
        QString newest;
        QString changeLog;
        bool okEnabled;
    } cases[] = {
        {"new",
         "<qnversion>7.0.1</qnversion><qnversionlink>https://example.com/quarn-7.0.1.tar.xz</qnversionlink>"
         "<qnversionchangelog>Faster downloads\nA new skin</qnversionchangelog>",
         QStringLiteral("Done."), QStringLiteral("7.0.1"), QStringLiteral("Faster downloads\nA new skin"),
         true},
        {"same", "<QNVERSION>6.2.2.3300</QNVERSION><qnversionchangelog>x</qnversionchangelog>",
         QStringLiteral("Done."), QStringLiteral("6.2.2.3300"),
         QStringLiteral("You have the newest version."), false},
        {"older", "<qnversion>6.2.2.3000</qnversion><qnversionchangelog>old</qnversionchangelog>",
         QStringLiteral("Done."), QStringLiteral("6.2.2.3000"), QStringLiteral("old"), false},
        {"filelink", "<qnversion>8</qnversion><qnversionlink>file:///etc/passwd</qnversionlink>",
         QStringLiteral("Done."), QStringLiteral("8"), QString(), false},
        {"portal", "<html><body>Please log in to the network</body></html>",
         QStringLiteral("The update server could not be reached."), QString(), QString(), false},
        {"missing", QByteArray(), QStringLiteral("The update server could not be reached."), QString(),
         QString(), false},
    };
    // An empty body writes no file, which is how "missing" gets its 404.
    for (const Case &c : cases) {
        if (!c.body.isEmpty()) {
            ASSERT_TRUE(nginx.WriteFile(QStringLiteral("%1.php").arg(QLatin1String(c.name)), c.body));
        }
    }
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CUpdateQuarnDialog dialog(4, At(nginx.Port(), QStringLiteral("/%1.php").arg(QLatin1String(c.name))));
        // Read before any events are pumped, so this is the state the dialog starts in.
        EXPECT_EQ(dialog.Status(), QStringLiteral("Checking for a newer version..."));
        EXPECT_EQ(dialog.RunningVersion(), QStringLiteral("6.2.2.3300"));
        dialog.show();
        // The result reaches the dialog through the event loop, so the test has to pump events
        // rather than sleep.
        ASSERT_TRUE(PumpUntil([&] { return dialog.IsDone(); }));
        EXPECT_EQ(dialog.Status(), c.status);
        EXPECT_EQ(dialog.NewestVersion(), c.newest);
        EXPECT_EQ(dialog.ChangeLog(), c.changeLog);
        EXPECT_EQ(dialog.OkButton()->isEnabled(), c.okEnabled);
        SaveScreenshot(dialog, QStringLiteral("update-dialog"), QLatin1String(c.name));
    }
}

TEST_F(UpdateDialogTest, OkDownloadsTheNewVersionOnlyWhenThereIsOne)
{
    ASSERT_TRUE(
        nginx.WriteFile(QStringLiteral("v.php"),
                        "<qnversion>7</qnversion><qnversionlink>https://example.com/q7</qnversionlink>"));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    // Both dialogs' actions hold a reference to this list, so it is declared before them and
    // outlives them.
    QStringList downloads;
    CUpdateQuarnDialog dialog(0, At(nginx.Port(), QStringLiteral("/v.php")));
    dialog.SetDownloadAction([&](const QString &link) { downloads << link; });
    dialog.accept(); // before the answer: nothing to download, the dialog just closes
    EXPECT_TRUE(downloads.isEmpty());

    // The list is still empty here, so the comparison at the end also shows that the link was
    // passed on just once.
    CUpdateQuarnDialog second(0, At(nginx.Port(), QStringLiteral("/v.php")));
    second.SetDownloadAction([&](const QString &link) { downloads << link; });
    second.show();
    ASSERT_TRUE(PumpUntil([&] { return second.IsDone(); }));
    second.OkButton()->click();
    EXPECT_EQ(downloads, QStringList {QStringLiteral("https://example.com/q7")});
    EXPECT_FALSE(second.isVisible());
}

TEST_F(UpdateDialogTest, ClosingWhileTheServerIsSilentLeavesTheWorkerNothingToTouch)
{
    // The server takes the connection and then keeps quiet for 30 seconds, far longer than this
    // test pumps events, so no answer can arrive before the dialog is closed.
    ScriptedServer silent([](ScriptedServer::Connection &connection) { connection.Pause(30000); });
    ASSERT_TRUE(silent.Start());
    {
        auto dialog = std::make_unique<CUpdateQuarnDialog>(0, At(silent.Port(), QStringLiteral("/v.php")));
        dialog->show();
        // Waiting for the connection makes sure the request is under way when the dialog closes;
        // without it, reject might come before the worker has reached the server.
        ASSERT_TRUE(silent.WaitForConnections(1, 10000));
        dialog->reject();
        // Closing is not an answer: the dialog is neither marked done nor given a new status.
        EXPECT_FALSE(dialog->IsDone());
        EXPECT_EQ(dialog->Status(), QStringLiteral("Checking for a newer version..."));
    }
    // The cancelled worker's answer finds no dialog and is dropped.
    PumpFor(300);
    // Stopped only after the pump, so the connection was still open while a late result could have
    // shown itself.
    silent.Stop();
}

} // namespace
