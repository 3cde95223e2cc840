/*
 * Tests how the values of the options pages are put into the settings and the program's services,
 * without opening a dialog. The fake services write each recorded call as one line of text, so a
 * test can compare arguments and order with a list of strings. The fixture loads the pages from
 * saved default settings, a test edits page values, and its Apply helper runs the code and leaves
 * the result, the message and the steps to be checked. The last test covers the other direction:
 * what loading corrects when a stored value does not suit its page.
 */
#include "dialogs/options/OptionsApply.h"
#include "dialogs/options/OptionsServices.h"
#include "dialogs/options/UserAgentList.h"
#include "support/TempHome.h"
#include "util/LanguageText.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Records every step Apply takes, in order, and can refuse the checks.
class FakeServices : public IOptionsServices
{
public:
    // Handed out by reference, so Run changes the very object that the tests read afterwards as
    // fake.settings.
    CSettings &Settings() override { return settings; }
    // Compares the whole string with the list, so a path with blanks around it is found only when
    // the caller has trimmed it. The check leaves no step behind.
    bool IsRunnableProgram(const QString &path) const override { return runnable.contains(path); }
    bool MakeFolder(const QString &path) override
    {
        // Recorded before the answer is given, so a refused folder leaves its line too.
        steps << QStringLiteral("folder ") + path;
        return folderMade;
    }
    bool SetLaunchAtLogin(bool on) override
    {
        steps << QStringLiteral("autostart %1").arg(on);
        return true;
    }
    void RearmScheduler() override
    {
        // Takes the switch from the settings at the moment of the call: "rearm 1" therefore also
        // shows that the new scheduler values were stored before the scheduler was told to read
        // them.
        steps << QStringLiteral("rearm %1").arg(settings.GetScheduler().SchedulerStart);
    }
    void SetMaxDownloads(uint32_t maximum) override { steps << QStringLiteral("max %1").arg(maximum); }
    void MoveCategoryFolders(const QString &oldBase, const QString &newBase) override
    {
        steps << QStringLiteral("move %1 %2").arg(oldBase, newBase);
    }
    bool UpdateCategory(const CATEGORY &category) override
    {
        // The two strings go in with one call, so a folder name that holds something like "%3" is
        // not taken for a placeholder.
        steps << QStringLiteral("category %1 %2 %3")
                     .arg(category.CATEGORYID)
                     .arg(category.Dir, category.FileExt.join(QLatin1Char(',')));
        return true;
    }
    void SaveSettings() override
    {
        // Lists the numbers of the groups marked as changed when the save is asked for, for
        // example "save 0,1,2". Nothing is written here and the marks stay as they are.
        QStringList changed;
        for (int g = 0; g < CSettings::GROUP_COUNT; ++g)
            if (settings.IsChanged(CSettings::Group(g)))
                changed << QString::number(g);
        steps << QStringLiteral("save ") + changed.join(QLatin1Char(','));
    }
    void ApplyDisplayOptions() override { steps << QStringLiteral("display"); }

    CSettings settings;
    // The one path that counts as a scanner that can run; a test that wants another must add it.
    QStringList runnable {QStringLiteral("/usr/bin/clamscan")};
    bool folderMade = true;
    QStringList steps;
};

// Both folders lie below "/d/Down", the download folder that SetUp stores, so a new download
// folder concerns both. The extensions do not overlap, which leaves any clash to the test. Tests
// rely on the order: Music is at index 0 with id 2, Video at index 1 with id 3.
QList<CATEGORY> TwoCategories()
{
    CATEGORY music {2,
                    1,
                    QStringLiteral("Music"),
                    QStringLiteral("/d/Down/Music"),
                    2,
                    {QStringLiteral("mp3"), QStringLiteral("wav")}};
    CATEGORY video {3,
                    1,
                    QStringLiteral("Video"),
                    QStringLiteral("/d/Down/Video"),
                    3,
                    {QStringLiteral("avi")}};
    return {music, video};
}

class OptionsApplyTest : public ::testing::Test
{
protected:
    // The order counts: the folder is stored and saved first, then the pages are loaded, so pages
    // and settings agree and an unedited page does not look like a new folder. The categories come
    // from a list of their own. One test calls this again to start afresh for each row of its
    // table.
    void SetUp() override
    {
        fake.settings.SetDefaults();
        COMPLETION_OPTIONS completion = fake.settings.GetCompletion();
        completion.DownloadDir = QStringLiteral("/d/Down");
        fake.settings.SetCompletion(completion);
        fake.settings.Save(); // clears the changed marks
        COptionsApply::Load(pages, fake.settings);
        pages.categories.Load(TwoCategories());
    }

    COptionsApply::RESULT Apply()
    {
        // Drops the steps of an earlier run, so a test that applies twice sees only the second
        // run. The message is not cleared here.
        fake.steps.clear();
        return COptionsApply::Run(pages, fake, message);
    }

    // Declared first, so the temporary home exists before the settings are made and is removed
    // after they are gone.
    quarn::test::TempHome home;
    FakeServices fake;
    OPTIONS_PAGE_VALUES pages;
    QString message;
};

} // namespace

// Besides the plain path from page to settings, this checks fields that a page carries but does
// not own. Their stored values are changed after SetUp loaded the pages, and they must win:
// ReDownloadDeleteOrg is stored as 1, the page says 0, and 1 must remain.
TEST_F(OptionsApplyTest, EveryGroupReachesTheSettingsAndTheServicesInOrder)
{
    SOUNDS_OPTIONS sounds = fake.settings.GetSounds();
    sounds.DownloadAuth = QStringLiteral("/s/auth.wav");
    sounds.AllDownloadsComplete = QStringLiteral("/s/all.wav");
    fake.settings.SetSounds(sounds);
    DOWNLOAD_OPTIONS download = fake.settings.GetDownload();
    download.ReDownloadDeleteOrg = 1;
    fake.settings.SetDownload(download);
    CONNECTION_OPTIONS connection = fake.settings.GetConnection();
    connection.UserAgent = 7;
    fake.settings.SetConnection(connection);

    pages.general.LaunchOnStartup = 1;
    pages.general.LargeIcons = 0;
    pages.download.StartSetting = 3;
    pages.download.ReDownloadDeleteOrg = 0; // not the page's value
    pages.connection.MaxActiveInQueue = 4;
    pages.connection.UserAgentString = QStringLiteral("Custom/1.0");
    pages.connection.UserAgent = 0;
    pages.completion.DaysToKeep = 12;
    pages.scheduler.SchedulerStart = 1;
    pages.scheduler.SchedulerStartTime.wHour = 22;
    pages.colours.B3Colour = 0x123456;
    pages.sounds.DownloadAdded = QStringLiteral("/s/added.wav");
    pages.sounds.DownloadAuth.clear(); // not the page's value
    pages.proxy.HttpEnabled = 1;
    pages.proxy.HttpProxy = QStringLiteral("proxy.example");
    pages.proxy.HttpPassword = QStringLiteral("secret");

    ASSERT_EQ(Apply(), COptionsApply::APPLY_DONE) << message.toStdString();
    // The services are told first, the save follows, and the display is refreshed last. Group 4 is
    // not marked as changed. There is no folder, move or category line, because the download
    // folder is the stored one and no category was edited.
    EXPECT_EQ(fake.steps,
              (QStringList {QStringLiteral("autostart 1"), QStringLiteral("rearm 1"), QStringLiteral("max 4"),
                            QStringLiteral("save 0,1,2,3,5,6,7,8"), QStringLiteral("display")}));
    // Groups are compared whole where the page's values are taken over completely, and field by
    // field where some stored values must survive.
    EXPECT_EQ(fake.settings.GetGeneral(), pages.general);
    EXPECT_EQ(fake.settings.GetDownload().StartSetting, 3u);
    EXPECT_EQ(fake.settings.GetDownload().ReDownloadDeleteOrg, 1u);
    EXPECT_EQ(fake.settings.GetConnection().UserAgentString, QStringLiteral("Custom/1.0"));
    EXPECT_EQ(fake.settings.GetConnection().UserAgent, 7u);
    EXPECT_EQ(fake.settings.GetCompletion().DaysToKeep, 12u);
    EXPECT_EQ(fake.settings.GetScheduler(), pages.scheduler);
    EXPECT_EQ(fake.settings.GetColours().B3Colour, 0x123456u);
    EXPECT_EQ(fake.settings.GetSounds().DownloadAdded, QStringLiteral("/s/added.wav"));
    EXPECT_EQ(fake.settings.GetSounds().DownloadAuth, QStringLiteral("/s/auth.wav"));
    EXPECT_EQ(fake.settings.GetSounds().AllDownloadsComplete, QStringLiteral("/s/all.wav"));
    EXPECT_EQ(fake.settings.GetProxy(), pages.proxy);

    // Nothing changed since: a second Apply writes every group again.
    ASSERT_EQ(Apply(), COptionsApply::APPLY_DONE);
    EXPECT_EQ(fake.steps.filter(QStringLiteral("save")),
              QStringList {QStringLiteral("save 0,1,2,3,5,6,7,8")});
    EXPECT_TRUE(fake.steps.contains(QStringLiteral("autostart 1")));
}

// The scanner check has to come before the first step: a refusal leaves no recorded step and the
// stored VirusCheck at 0. Blank text counts as no scanner, and blanks around a good path do no
// harm.
TEST_F(OptionsApplyTest, AScannerThatCannotRunStopsApplyBeforeAnythingIsWritten)
{
    struct CASE
    {
        const char *exe;
        bool refused;
    } cases[] = {
        {"", true},
        {"   ", true},
        {"/opt/scan/scan.bat", true},
        {"/opt/scan/SCAN.EXE", true},
        {"  /usr/bin/clamscan  ", false}, // trimmed, then found
    };
    for (const CASE &c : cases) {
        // Starts each row from fresh settings and pages, or the accepted values of one row would
        // show up in the next.
        SetUp();
        pages.completion.VirusCheck = 1;
        pages.completion.VirusExe = QString::fromLatin1(c.exe);
        pages.completion.VirusParam = QStringLiteral("  --quiet ");
        // Apply reports the log-in switch even when it is off, so an empty step list proves that
        // it stopped before that point.
        pages.general.LaunchOnStartup = 0;
        const auto result = Apply();
        if (c.refused) {
            EXPECT_EQ(result, COptionsApply::APPLY_SCANNER_REFUSED) << c.exe;
            EXPECT_EQ(message, CLanguageText::Load(457));
            EXPECT_TRUE(fake.steps.isEmpty()) << fake.steps.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(fake.settings.GetCompletion().VirusCheck, 0u);
        } else {
            EXPECT_EQ(result, COptionsApply::APPLY_DONE) << c.exe;
            // The trimmed texts are what gets stored: "  --quiet " becomes "--quiet".
            EXPECT_EQ(fake.settings.GetCompletion().VirusExe, QStringLiteral("/usr/bin/clamscan"));
            EXPECT_EQ(fake.settings.GetCompletion().VirusParam, QStringLiteral("--quiet"));
        }
    }
}

TEST_F(OptionsApplyTest, ANewDownloadFolderThatCannotBeMadeStopsApply)
{
    pages.completion.DownloadDir = QStringLiteral("/proc/nowhere");
    fake.folderMade = false;
    EXPECT_EQ(Apply(), COptionsApply::APPLY_FOLDER_REFUSED);
    EXPECT_TRUE(message.contains(QStringLiteral("/proc/nowhere")));
    // Making the folder is the first and last step of this run, and the stored folder stays
    // "/d/Down".
    EXPECT_EQ(fake.steps, QStringList {QStringLiteral("folder /proc/nowhere")});
    EXPECT_EQ(fake.settings.GetCompletion().DownloadDir, QStringLiteral("/d/Down"));
}

TEST_F(OptionsApplyTest, ACategoryClashStopsBeforeTheSettingsOrServicesChange)
{
    // Show takes the place in the list, not the id: 1 is Video, whose id is 3.
    pages.categories.Show(1); // Video
    pages.categories.SetExtensionText(QStringLiteral("avi mp3"));
    // These two edits are valid in themselves. They must still not reach the settings, which shows
    // that the clash is found before any group is stored.
    pages.connection.MaxActiveInQueue = 9;
    pages.scheduler.SchedulerStart = 1;

    EXPECT_EQ(Apply(), COptionsApply::APPLY_CATEGORY_CLASH);
    EXPECT_TRUE(message.contains(QStringLiteral("\"mp3\"")) && message.contains(QStringLiteral("Music")))
        << message.toStdString();
    EXPECT_TRUE(fake.steps.isEmpty()) << fake.steps.join(QLatin1Char('|')).toStdString();
    EXPECT_NE(fake.settings.GetConnection().MaxActiveInQueue, 9u);
    EXPECT_EQ(fake.settings.GetScheduler().SchedulerStart, 0u);

    // "MP3" is the same file type in other letters: refused too.
    pages.categories.SetExtensionText(QStringLiteral("  avi   MP3 "));
    EXPECT_EQ(Apply(), COptionsApply::APPLY_CATEGORY_CLASH);

    // Once fixed, every category is written, also on later Applies.
    pages.categories.SetExtensionText(QStringLiteral("  avi   OGG "));
    ASSERT_EQ(Apply(), COptionsApply::APPLY_DONE);
    // The typed text is split at blanks, however many, and keeps its letter case: "  avi   OGG "
    // gives "avi,OGG". Music is written too although only Video was edited, and only Video's
    // folder gains a closing slash.
    EXPECT_EQ(fake.steps.filter(QStringLiteral("category")),
              (QStringList {QStringLiteral("category 2 /d/Down/Music mp3,wav"),
                            QStringLiteral("category 3 /d/Down/Video/ avi,OGG")}));
    ASSERT_EQ(Apply(), COptionsApply::APPLY_DONE);
    EXPECT_EQ(fake.steps.filter(QStringLiteral("category")).size(), 2);
}

TEST_F(OptionsApplyTest, ANewDownloadFolderMovesCategoryFoldersAndKeepsPendingEdits)
{
    pages.categories.Show(1);
    // Edited before the folder changes, so the test can tell whether moving the folders throws
    // away text not yet applied.
    pages.categories.SetExtensionText(QStringLiteral("avi mkv"));
    pages.completion.DownloadDir = QStringLiteral("/d/down"); // a change of case is a change here
    ASSERT_EQ(Apply(), COptionsApply::APPLY_DONE) << message.toStdString();
    EXPECT_TRUE(fake.steps.contains(QStringLiteral("move /d/Down /d/down")));
    // The new base replaces the old one at the front of each folder: "/d/Down/Music" becomes
    // "/d/down/Music".
    EXPECT_EQ(fake.steps.filter(QStringLiteral("category")),
              (QStringList {QStringLiteral("category 2 /d/down/Music mp3,wav"),
                            QStringLiteral("category 3 /d/down/Video avi,mkv")}));

    // Without the switch the folders stay where they are.
    pages.completion.UpdateCategoryDownloadDirectories = 0;
    pages.completion.DownloadDir = QStringLiteral("/e/Elsewhere");
    ASSERT_EQ(Apply(), COptionsApply::APPLY_DONE);
    EXPECT_TRUE(fake.steps.filter(QStringLiteral("move")).isEmpty());
    EXPECT_EQ(fake.settings.GetCompletion().DownloadDir, QStringLiteral("/e/Elsewhere"));
}

TEST_F(OptionsApplyTest, LaunchAtLoginOffRemovesTheEntryOnEveryApply)
{
    pages.general.LaunchOnStartup = 0;
    ASSERT_EQ(Apply(), COptionsApply::APPLY_DONE);
    ASSERT_EQ(Apply(), COptionsApply::APPLY_DONE);
    // The list holds the second run only, and that run still asks for the entry to be removed
    // although the switch had not changed.
    EXPECT_EQ(fake.steps.filter(QStringLiteral("autostart")), QStringList {QStringLiteral("autostart 0")});
}

TEST(OptionsLoad, PagesCorrectWhatTheyCannotShow)
{
    quarn::test::TempHome home;
    CSettings settings;
    settings.SetDefaults();
    struct CASE
    {
        // Values 1 to 3 are shown as stored; 0 and 7 lie outside and are shown as 2.
        uint32_t stored, shown;
    } starts[] = {{0, 2}, {1, 1}, {2, 2}, {3, 3}, {7, 2}};
    for (const CASE &c : starts) {
        DOWNLOAD_OPTIONS download = settings.GetDownload();
        download.StartSetting = c.stored;
        settings.SetDownload(download);
        OPTIONS_PAGE_VALUES pages;
        COptionsApply::Load(pages, settings);
        EXPECT_EQ(pages.download.StartSetting, c.shown) << c.stored;
    }

    CONNECTION_OPTIONS connection = settings.GetConnection();
    SOUNDS_OPTIONS sounds = settings.GetSounds();
    // Three cases of a sound that is switched on: a full path, an empty path and a bare file name.
    // Only the first stays on when the pages are loaded.
    sounds.DownloadAdded = QStringLiteral("/s/added.wav");
    sounds.DownloadAddedSndEn = 1;
    sounds.DownloadFailed = QString();
    sounds.DownloadFailedSndEn = 1;
    sounds.DownloadStarted = QStringLiteral("started.wav");
    sounds.DownloadStartedSndEn = 1;
    settings.SetSounds(sounds);
    COMPLETION_OPTIONS completion = settings.GetCompletion();
    // With the virus check off, the stored scanner path is not shown: the page's field must come
    // up empty.
    completion.VirusCheck = 0;
    completion.VirusExe = QStringLiteral("/usr/bin/clamscan");
    settings.SetCompletion(completion);
    SCHEDULER_OPTIONS scheduler = settings.GetScheduler();
    scheduler.SchedulerStart = 0;
    scheduler.SchedulerStopFromNow = 0;
    settings.SetScheduler(scheduler);
    PROXY_OPTIONS proxy = settings.GetProxy();
    proxy.FtpType = 5;
    settings.SetProxy(proxy);

    const struct
    {
        // A text known to the list is matched in any letter case and shown in the list's own form,
        // the product's as its short text. An unknown or empty text is shown as stored.
        QString stored, shown;
    } agents[] = {
        {QStringLiteral("quarn download manager 3.0 (www.quarnsoft.com)"),
         CUserAgentList::ShortProductText()},
        {QStringLiteral("MOZILLA/3.04 (WIN98; I))"), QStringLiteral("Mozilla/3.04 (Win98; I))")},
        {QStringLiteral("My agent"), QStringLiteral("My agent")},
        {QString(), QString()},
    };
    for (const auto &agent : agents) {
        connection.UserAgentString = agent.stored;
        settings.SetConnection(connection);
        OPTIONS_PAGE_VALUES pages;
        COptionsApply::Load(pages, settings);
        EXPECT_EQ(pages.connection.UserAgentString, agent.shown) << agent.stored.toStdString();
        EXPECT_EQ(pages.sounds.DownloadAddedSndEn, 1u);
        EXPECT_EQ(pages.sounds.DownloadFailedSndEn, 0u) << "an empty path turns the sound off";
        EXPECT_EQ(pages.sounds.DownloadStartedSndEn, 0u) << "a path without a folder turns the sound off";
        EXPECT_TRUE(pages.completion.VirusExe.isEmpty());
        EXPECT_EQ(pages.scheduler.SchedulerStopFromNow, 1u);
        EXPECT_EQ(pages.proxy.FtpType, 0u);
    }
    EXPECT_EQ(CUserAgentList::ShortProductText().size(), 29);
}
