#include "app/QuarnApp.h"
#include "core/QNDownloadDoc.h"
#include "dialogs/common/LanguageManger.h"
#include "dialogs/options/CategoryOptionsDialog.h"
#include "dialogs/options/CompletionOptionsDialog.h"
#include "dialogs/options/OptionsDialog.h"
#include "dialogs/options/PasswordsOptionsDialog.h"
#include "dialogs/options/ProxyOptionsDialog.h"
#include "dialogs/options/SchedulerOptionsDialog.h"
#include "dialogs/options/SoundsOptionsDialog.h"
#include "engine/schedule/WallClock.h"
#include "platform/AutostartEntry.h"
#include "platform/Registry.h"
#include "store/AccountPersistence.h"
#include "store/AccountStore.h"
#include "support/TempHome.h"
#include "support/TimeZoneGuard.h"
#include "support/gui/Screenshots.h"
#include "support/gui/UserKeys.h"
#include "util/LanguageText.h"
#include "util/RegistryRoutines.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

namespace {

// A clock that stands still until a test sets "now". The document keeps a pointer to it, so the
// clock has to outlive the document.
class FixedClock : public IWallClock
{
public:
    time_t Now() const override { return now; }
    time_t now = 0;
};

// Builds a local time to the minute. Seconds, milliseconds and the day of the week stay zero from
// the empty braces.
SYSTEMTIME Local(int year, int month, int day, int hour, int minute)
{
    SYSTEMTIME t {};
    t.wYear = quint16(year);
    t.wMonth = quint16(month);
    t.wDay = quint16(day);
    t.wHour = quint16(hour);
    t.wMinute = quint16(minute);
    return t;
}

// Controls carry their numeric id as object name, so id 1051 is looked up as "1051". The search
// goes through the whole widget tree and also finds controls on pages that are not in front. The
// class must fit as well: a spin box asked for as a line edit is not found, and the failure prints
// the id.
template <class T> T *Find(QWidget &parent, unsigned int id)
{
    T *widget = parent.findChild<T *>(QString::number(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// A running program offscreen: the application object with a language file,
// the download document on a fixed clock, the site accounts, and the options
// dialog on top. The install folder has blanks, as many do.
class OptionsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The install folder has to be in the registry before the program parts are built. Its
        // blanks and quotes are there for the log-in entry, whose command line is made from this
        // folder.
        platform::HKEY key = nullptr;
        ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, CSettings::KeyPath(), &key),
                  platform::ERROR_SUCCESS);
        RegWriteString(key, QStringLiteral("Install_Dir"),
                       QStringLiteral("/opt/Quarn Download \"Manager\"/"));
        platform::RegCloseKey(key);

        // The global pointer leads to the fixture's own object, so TearDown must reset it before
        // that object is destroyed.
        theApp = &app;
        UseLanguage("English");
        // Set before the document exists, so the document starts at 10:00 on 17 December 2026.
        // Tests that arm the scheduler choose later times.
        clock.now = CClockAlarmService::CalendarTimeOf(Local(2026, 12, 17, 10, 0));
        CQNDownloadDoc::OPTIONS options;
        options.strDataFolder = home.DataHome() + QStringLiteral("/store");
        // The document gets bare pointers to the accounts and the clock. Both are declared above
        // it in the fixture, so they are still alive when it is destroyed.
        options.pAccounts = &accounts;
        options.pClock = &clock;
        doc = std::make_unique<CQNDownloadDoc>(options);
        ASSERT_TRUE(doc->IsStoreOpen());
        ASSERT_TRUE(doc->OnNewDocument());
        // Replaces message boxes, which would otherwise block the test. "answer" is read at the
        // moment of the call, so a test can change it between two questions.
        COptionsPage::SetMessageHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return answer;
        });
    }
    void TearDown() override
    {
        // The hook is shared by the pages and holds a pointer to this fixture, so it must go
        // before the fixture does, or the next message would reach a destroyed object.
        COptionsPage::SetMessageHook(nullptr);
        // The document is closed while the language texts and the application pointer still exist.
        doc.reset();
        app.m_pLanguageManager.reset();
        theApp = nullptr;
    }
    // Starts with a new manager, so no text of the previous language is left. A dialog must be
    // opened after this call to show the new language.
    void UseLanguage(const char *name)
    {
        app.m_pLanguageManager = std::make_unique<CLanguageManger>();
        ASSERT_TRUE(app.m_pLanguageManager->LoadLanguage(
            QStringLiteral(QUARN_SOURCE_DIR "/translations/%1.lang").arg(QLatin1String(name))));
    }
    // The callback counts how often the dialog asks the program to refresh its display, which lets
    // a test tell an Apply that went through from one that never ran.
    std::unique_ptr<COptionsDialog> Open()
    {
        return std::make_unique<COptionsDialog>(*doc, accounts, [this] { ++displayed; });
    }

    // First among the members, so the zone is fixed before any time is converted and is restored
    // last.
    quarn::test::TimeZoneGuard zone {"UTC"};
    quarn::test::TempHome home;
    CQuarnApp app;
    FixedClock clock;
    CAccountStore accounts;
    std::unique_ptr<CQNDownloadDoc> doc;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    int displayed = 0;
};

} // namespace

TEST_F(OptionsDialogTest, ApplyReachesTheRegistryAndTheRunningServices)
{
    const QString oldFolder = doc->Settings().GetCompletion().DownloadDir;
    // The category must lie below the old download folder, or the check further down could not
    // show that Apply moved it.
    CATEGORY music;
    ASSERT_EQ(doc->Store().GetCategory(3, music), 1u);
    ASSERT_TRUE(music.Dir.startsWith(oldFolder)) << music.Dir.toStdString();

    auto dialog = Open();
    Find<QCheckBox>(*dialog, 2000)->setChecked(true); // launch at log-in
    Find<QSpinBox>(*dialog, 1051)->setValue(3);       // downloads at once
    // A click turns the switch over from whatever the default is, so the later check compares the
    // registry with the running settings and not with a fixed number.
    Find<QCheckBox>(*dialog, 2010)->click();          // large icons
    const QString newFolder = home.Path() + QStringLiteral("/New Downloads");
    Find<QLineEdit>(*dialog, 1250)->setText(newFolder);
    Find<QCheckBox>(*dialog, 1044)->click(); // scheduled start on
    // 18 December at 08:30 is after the fixed clock's 17 December at 10:00; a start time already
    // past would not do for a check that it gets armed.
    Find<QDateEdit>(*dialog, 1209)->setDate(QDate(2026, 12, 18));
    Find<QTimeEdit>(*dialog, 1224)->setTime(QTime(8, 30));
    ASSERT_TRUE(dialog->IsApplyEnabled());

    ASSERT_TRUE(dialog->OnApply()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(dialog->IsApplyEnabled());
    EXPECT_EQ(displayed, 1);

    // The registry, read back by a fresh settings object.
    CSettings stored;
    // Defaults first, then the stored values on top, into an object that shares no memory with the
    // document: what it shows of the edits can only come from the registry.
    stored.SetDefaults();
    stored.Load();
    EXPECT_EQ(stored.GetConnection().MaxActiveInQueue, 3u);
    EXPECT_EQ(stored.GetGeneral().LaunchOnStartup, 1u);
    EXPECT_EQ(stored.GetGeneral().LargeIcons, doc->Settings().GetGeneral().LargeIcons);
    EXPECT_EQ(stored.GetCompletion().DownloadDir, newFolder);
    EXPECT_TRUE(QDir(newFolder).exists());
    EXPECT_EQ(stored.GetScheduler().SchedulerStart, 1u);

    // The running services.
    EXPECT_EQ(doc->Service().GetMaxDownloadJob(), 3u);
    // Filled in by reference. Both flags begin as false, so a call that leaves them alone cannot
    // pass the check.
    qint64 start = 0, stop = 0;
    bool startArmed = false, stopArmed = false;
    doc->Scheduler().GetScheduleTimes(start, startArmed, stop, stopArmed);
    EXPECT_TRUE(startArmed);
    EXPECT_EQ(start, qint64(CClockAlarmService::CalendarTimeOf(Local(2026, 12, 18, 8, 30))));
    ASSERT_EQ(doc->Store().GetCategory(3, music), 1u);
    // The slash matters: without it, a sibling such as "New Downloads 2" would match as well.
    EXPECT_TRUE(music.Dir.startsWith(newFolder + QLatin1Char('/'))) << music.Dir.toStdString();

    // Launch at log-in: the desktop's entry for the install folder.
    QFile entry(platform::AutostartEntry::Path());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The blanks call for quotes around the program path. A quote inside it is escaped with a
    // backslash, and that backslash is itself doubled in a desktop entry, so each quote around
    // Manager appears as \\" in the file.
    EXPECT_TRUE(entry.readAll().contains(R"(Exec="/opt/Quarn Download \\"Manager\\"/Quarn" -minimized)"));
    entry.close();
    // The same dialog applies a second time, now with the switch off, and the entry made above
    // must be gone.
    Find<QCheckBox>(*dialog, 2000)->setChecked(false);
    ASSERT_TRUE(dialog->OnApply());
    EXPECT_FALSE(platform::AutostartEntry::Exists());
}

// The valid edit of the download count goes along with a missing scanner, to show that one bad
// page holds back the good ones. OK must then leave the dialog open and bring the completion page
// to the front.
TEST_F(OptionsDialogTest, RefusedApplyKeepsTheDialogOpenAndChangesNothing)
{
    auto dialog = Open();
    dialog->show();
    Find<QSpinBox>(*dialog, 1051)->setValue(7);
    Find<QCheckBox>(*dialog, 1259)->click(); // virus check on, no scanner
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(messages, QStringList {CLanguageText::Load(457)});
    EXPECT_NE(doc->Service().GetMaxDownloadJob(), 7u);
    EXPECT_NE(doc->Settings().GetConnection().MaxActiveInQueue, 7u);
    EXPECT_EQ(dialog->CurrentPage()->Title(), CLanguageText::Load(239));

    // A program that exists and can run is enough to pass the check. The count of 7 typed before
    // the refusal is still in its control and is now applied.
    Find<QLineEdit>(*dialog, 1260)->setText(QStringLiteral("/bin/sh"));
    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(doc->Service().GetMaxDownloadJob(), 7u);
}

// Without a download folder every later download would get a relative name:
// OK shows why on the completion page and stores nothing.
TEST_F(OptionsDialogTest, AnEmptyDownloadFolderIsRefusedOnTheCompletionPage)
{
    const QString stored = doc->Settings().GetCompletion().DownloadDir;
    ASSERT_FALSE(stored.isEmpty());
    for (const char *typed : {"", "   "}) {
        messages.clear();
        auto dialog = Open();
        dialog->show();
        // Starts on another page, so finding the completion page in front afterwards proves that
        // the refusal switched to it.
        ASSERT_TRUE(dialog->SelectPage(CLanguageText::Load(284)));
        Find<QLineEdit>(*dialog, 1250)->setText(QString::fromLatin1(typed));
        dialog->accept();
        EXPECT_TRUE(dialog->isVisible()) << "'" << typed << "'";
        EXPECT_EQ(messages, QStringList {CLanguageText::Load(36490)}) << "'" << typed << "'";
        EXPECT_EQ(dialog->CurrentPage()->Title(), CLanguageText::Load(239));
        EXPECT_EQ(doc->Settings().GetCompletion().DownloadDir, stored);
        dialog->reject();
    }
}

// The categories page refuses an extension of another category in any letter
// case, as the category dialog does: Music's "mp3" typed as "MP3" for Video.
TEST_F(OptionsDialogTest, TheCategoriesPageRefusesAnExtensionOfAnotherCategoryInAnyCase)
{
    auto dialog = Open();
    dialog->show();
    auto *box = Find<QComboBox>(*dialog, 1028);
    // Looked up by name because the place in the list is not fixed. The item's data holds the
    // category id, which is what the store is asked for.
    const int music = box->findText(QStringLiteral("Music"));
    const int video = box->findText(QStringLiteral("Video"));
    ASSERT_GE(music, 0);
    ASSERT_GE(video, 0);
    CATEGORY stored;
    ASSERT_EQ(doc->Store().GetCategory(box->itemData(music).toUInt(), stored), 1u);
    ASSERT_TRUE(stored.FileExt.contains(QStringLiteral("mp3")));
    ASSERT_TRUE(dialog->SelectPage(CLanguageText::Load(351)));
    box->setCurrentIndex(video);
    // Qt sends "activated" only for a choice made by the user, so a change made from code has to
    // send it by hand before the page loads the category's fields.
    emit box->activated(video);
    auto *extensions = Find<QLineEdit>(*dialog, 1267);
    // Puts the cursor at the end without a selection, so the typed " MP3" is added to Video's own
    // extensions and does not replace them.
    extensions->end(false);
    QTest::keyClicks(extensions, QStringLiteral(" MP3"));
    EXPECT_FALSE(dialog->OnApply());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("MP3")) && messages[0].contains(QStringLiteral("Music")))
        << messages[0].toStdString();
    EXPECT_EQ(dialog->CurrentPage()->Title(), CLanguageText::Load(351));
    ASSERT_EQ(doc->Store().GetCategory(box->itemData(video).toUInt(), stored), 1u);
    EXPECT_FALSE(stored.HasExtension(QStringLiteral("mp3"))) << "nothing was stored";
}

TEST_F(OptionsDialogTest, EnterDoesNothingAndTheRootKeepsThePage)
{
    auto dialog = Open();
    dialog->show();
    ASSERT_TRUE(dialog->SelectPage(CLanguageText::Load(285)));
    // The root of the tree has no page of its own. The dialog must go back to the entry of the
    // page in front, and the wait and the event run give it time to do so.
    dialog->Tree()->setCurrentItem(dialog->Tree()->topLevelItem(0));
    QTest::qWait(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->CurrentPage()->Title(), CLanguageText::Load(285));
    EXPECT_EQ(dialog->Tree()->currentItem()->text(0), CLanguageText::Load(285));
    EXPECT_FALSE(dialog->SelectPage(CLanguageText::Load(285).toUpper())) << "titles compare with case";

    quarn::test::ClickToFocus(Find<QLineEdit>(*dialog, 1057));
    quarn::test::PressKey(Qt::Key_Return);
    // The Enter key of the number pad is a key of its own in Qt and is tested apart from Return.
    // Neither may press OK: the dialog stays open and the display callback is not called.
    quarn::test::PressKey(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(displayed, 0);
}

TEST_F(OptionsDialogTest, DefaultsThenCancelLeaveTheSettingsAlone)
{
    CONNECTION_OPTIONS connection = doc->Settings().GetConnection();
    connection.MaxActiveInQueue = 17;
    doc->Settings().SetConnection(connection);
    // Saved first, so the group is not marked as changed when the dialog opens, and a mark found
    // at the end would come from the dialog.
    doc->Settings().Save();

    auto dialog = Open();
    // Puts the default values into the controls only. The settings keep 17 until an Apply, and
    // here Cancel comes instead.
    dialog->OnDefaults();
    EXPECT_TRUE(dialog->IsApplyEnabled());
    EXPECT_NE(Find<QSpinBox>(*dialog, 1051)->value(), 17);
    auto *priority = Find<QComboBox>(*dialog, 2036);
    EXPECT_EQ(priority->count(), 6);
    EXPECT_EQ(Find<QComboBox>(*dialog, 1268)->count(), 1);
    dialog->reject();
    EXPECT_EQ(doc->Settings().GetConnection().MaxActiveInQueue, 17u);
    EXPECT_FALSE(doc->Settings().IsChanged(CSettings::GROUP_CONNECTION));
}

TEST_F(OptionsDialogTest, SiteAccountsAreSavedAtOnceAndKeptAfterCancel)
{
    auto dialog = Open();
    CPasswordsOptionsDialog *page = dialog->PasswordsPage();
    int edits = 0;
    page->SetAccountEditor([&](QWidget *, bool, ACCOUNT &account) {
        // Accepts the first call and refuses later ones, so OnAdd comes to an end if it asks for
        // another account.
        if (edits++ > 0)
            return false;
        account = {QStringLiteral("ftp://files.example/"), QStringLiteral("ann"),
                   QStringLiteral("S3cret-pw")};
        return true;
    });
    page->OnAdd();
    dialog->reject();

    // A second store, filled from what was saved, shows that the account was written when it was
    // added, although the dialog was cancelled.
    CAccountStore reloaded;
    LoadAccounts(reloaded);
    QString site = QStringLiteral("ftp://files.example/");
    EXPECT_EQ(reloaded.Lookup(site).strPassword, QStringLiteral("S3cret-pw"));
    auto *list = Find<QTreeWidget>(*dialog, 1055);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // Eight stars for a password of nine characters: the list does not give away the length.
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("********"));
}

TEST_F(OptionsDialogTest, TheSchedulerPageShowsTheClockAndKeepsOneStartTime)
{
    auto dialog = Open();
    CSchedulerOptionsDialog *page = dialog->SchedulerPage();
    // 1797500000 seconds are 20804 whole days and 34400 seconds, which is 09:33:20 on 17 December
    // 2026 in UTC.
    page->SetClock([] { return time_t(1797500000); });
    EXPECT_EQ(page->ClockText(), QStringLiteral("2026-12-17  09:33:20"));
    Find<QCheckBox>(*dialog, 1044)->click();
    Find<QDateEdit>(*dialog, 1209)->setDate(QDate(2027, 1, 2));
    // The page has one time field for a single start and another for a daily one, but both write
    // the same SchedulerStartTime. Setting 06:15 here must leave 2 January 2027 in place.
    Find<QTimeEdit>(*dialog, 1227)->setTime(QTime(6, 15)); // the daily time keeps the date
    EXPECT_EQ(dialog->Values().scheduler.SchedulerStartTime.wYear, 2027);
    EXPECT_EQ(dialog->Values().scheduler.SchedulerStartTime.wDay, 2);
    EXPECT_EQ(dialog->Values().scheduler.SchedulerStartTime.wHour, 6);
    // The stop duration in hours ends at 24, so 30 is cut down to it.
    Find<QSpinBox>(*dialog, 1232)->setValue(30);
    EXPECT_EQ(dialog->Values().scheduler.SchedulerStopDuration.wHour, 24);
}

// The general page's 2006 is the value that the multi-URL dialog shows as
// "show the download dialog for each address" (CustomizeEntry): it is named
// so in every language, and it is the value the switch writes.
TEST_F(OptionsDialogTest, TheGeneralPageNamesItsListSwitchAsTheMultiURLDialogDoes)
{
    constexpr unsigned int kMultiURLDialog = 185, kMultiURLCustomize = 1027;
    for (const char *language : {"English", "German", "French"}) {
        UseLanguage(language);
        auto dialog = Open();
        auto *customize = Find<QCheckBox>(*dialog, 2006);
        const QString multiURL = CLanguageText::LoadDialog(kMultiURLDialog, kMultiURLCustomize);
        ASSERT_FALSE(multiURL.isEmpty());
        // The page's text may go on after the shared words, so only its beginning is compared.
        EXPECT_TRUE(customize->text().startsWith(multiURL))
            << language << ": " << customize->text().toStdString() << " | " << multiURL.toStdString();
        // The settings last through the loop, so each language turns over the value left by the
        // one before, and the test compares with that value, not a fixed one.
        const uint32_t before = doc->Settings().GetGeneral().CustomizeEntry;
        customize->click();
        ASSERT_TRUE(dialog->OnApply()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_NE(doc->Settings().GetGeneral().CustomizeEntry, before) << language;
    }
}

// A start time the page shows but the user never touched (stored as all
// zeros) is stored as shown, and the scheduler arms it.
TEST_F(OptionsDialogTest, AnUntouchedStartTimeIsStoredAsShownAndArmed)
{
    ASSERT_EQ(doc->Settings().GetScheduler().SchedulerStartTime.wYear, 0);
    auto dialog = Open();
    Find<QCheckBox>(*dialog, 1044)->click();    // scheduled start on
    Find<QRadioButton>(*dialog, 1226)->click(); // every day
    // Reads what the page displays instead of expecting a certain date, since the rule under test
    // is that the shown and the stored time agree.
    const QDate date = Find<QDateEdit>(*dialog, 1209)->date();
    const QTime time = Find<QTimeEdit>(*dialog, 1227)->time();
    ASSERT_TRUE(dialog->OnApply()) << messages.join(QLatin1Char('|')).toStdString();
    const SYSTEMTIME stored = doc->Settings().GetScheduler().SchedulerStartTime;
    EXPECT_EQ(QDate(stored.wYear, stored.wMonth, stored.wDay), date);
    EXPECT_EQ(QTime(stored.wHour, stored.wMinute), time);
    qint64 start = 0, stop = 0;
    bool startArmed = false, stopArmed = false;
    doc->Scheduler().GetScheduleTimes(start, startArmed, stop, stopArmed);
    EXPECT_TRUE(startArmed);
}

TEST_F(OptionsDialogTest, ScreenshotsOfEveryPage)
{
    for (const char *language : {"English", "German", "French"}) {
        UseLanguage(language);
        auto dialog = Open();
        dialog->show();
        // Something to show on the accounts and proxy pages.
        dialog->PasswordsPage()->SetAccountEditor([](QWidget *, bool, ACCOUNT &account) {
            // Refuses an account that already has a site, so a further call with the account just
            // filled in ends the adding.
            if (!account.strSite.isEmpty())
                return false;
            account = {QStringLiteral("ftp://files.example/"), QStringLiteral("ann"), QStringLiteral("pw")};
            return true;
        });
        dialog->PasswordsPage()->OnAdd();
        for (COptionsPage *page : dialog->Pages()) {
            ASSERT_TRUE(dialog->SelectPage(page->Title()));
            QCoreApplication::processEvents();
            // The name joins the language in small letters and the page's class, as in
            // "german-CProxyOptionsDialog", so the pictures of different pages and languages do
            // not overwrite each other.
            const QString path = quarn::test::SaveScreenshot(*dialog, QStringLiteral("options"),
                                                             QStringLiteral("%1-%2")
                                                                 .arg(QString::fromLatin1(language).toLower())
                                                                 .arg(page->metaObject()->className()));
            EXPECT_TRUE(QFile::exists(path));
            // The page is drawn beside the tree, not over it.
            EXPECT_GT(page->mapTo(dialog.get(), QPoint(0, 0)).x(), dialog->Tree()->width());
        }
        // The root has one entry for each page, so a page missing from the tree shows up here.
        EXPECT_EQ(dialog->Tree()->topLevelItem(0)->childCount(), int(dialog->Pages().size()));
        dialog->close();
        // The accounts belong to the fixture and not to the dialog; without this, the next
        // language would start with the account already there.
        accounts.RemoveAll();
    }
}

TEST_F(OptionsDialogTest, PagesKeepTheirControlRules)
{
    CONNECTION_OPTIONS connection = doc->Settings().GetConnection();
    connection.UserAgentString = QStringLiteral("My own agent");
    doc->Settings().SetConnection(connection);
    auto dialog = Open();

    // General: the shred switch follows "delete removes file" but keeps its state.
    auto *removes = Find<QCheckBox>(*dialog, 2011);
    auto *shred = Find<QCheckBox>(*dialog, 2007);
    // Brings the switch to a known state first, so the click below is sure to turn it off.
    if (!removes->isChecked())
        removes->click();
    shred->setChecked(true);
    removes->click();
    EXPECT_FALSE(shred->isEnabled());
    EXPECT_TRUE(shred->isChecked());

    // Connection: a stored custom text survives opening; picking custom empties it.
    auto *agent = Find<QLineEdit>(*dialog, 1050);
    auto *agents = Find<QComboBox>(*dialog, 1054);
    EXPECT_EQ(agent->text(), QStringLiteral("My own agent"));
    // Entry 2 is the custom one: it goes with a text the list does not know, and it leaves the
    // field open for typing. Choosing entry 4 fills in that entry's text and locks the field.
    EXPECT_EQ(agents->currentIndex(), 2);
    EXPECT_TRUE(agent->isEnabled());
    agents->setCurrentIndex(4);
    emit agents->activated(4);
    EXPECT_EQ(agent->text(), QStringLiteral("Mozilla/4.0 (compatible; MSIE 4.01; Windows 98)"));
    EXPECT_FALSE(agent->isEnabled());
    agents->setCurrentIndex(2);
    emit agents->activated(2);
    EXPECT_TRUE(agent->text().isEmpty());

    // Completion: numbers stay within 0..99.
    auto *days = Find<QSpinBox>(*dialog, 1256);
    days->setValue(50);
    days->selectAll();
    // The typed digits replace the selected 50. After "10" a further zero would make 100, which is
    // out of range.
    QTest::keyClicks(days, QStringLiteral("100"));
    EXPECT_LE(days->value(), 99);

    // Proxy: passwords masked; a copy takes host and port from the system's text.
    auto *proxyPage = static_cast<CProxyOptionsDialog *>(dialog->Pages()[3]);
    EXPECT_EQ(Find<QLineEdit>(*dialog, 1062)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>(*dialog, 1070)->echoMode(), QLineEdit::Password);
    // The system's text holds entries such as "HTTP=host:port" divided by semicolons. The HTTP
    // copy must find its entry in any letter case, put the host in small letters and take 3128,
    // not the 21 of the other entry.
    proxyPage->SetSystemProxySource([] { return QStringLiteral("HTTP=Proxy.Example:3128;ftp=other:21"); });
    proxyPage->CopySystemProxy(true);
    EXPECT_EQ(Find<QLineEdit>(*dialog, 1057)->text(), QStringLiteral("proxy.example"));
    EXPECT_EQ(Find<QSpinBox>(*dialog, 1058)->value(), 3128);
    // With nothing to copy, the user gets a message instead.
    proxyPage->SetSystemProxySource([] { return QString(); });
    proxyPage->CopySystemProxy(false);
    EXPECT_EQ(messages.last(), CLanguageText::Load(286));

    // Sounds: a chosen file shows its name but does not turn its sound on.
    auto *sounds = static_cast<CSoundsOptionsDialog *>(dialog->Pages()[8]);
    auto *failed = Find<QCheckBox>(*dialog, 1195);
    if (failed->isChecked())
        failed->click();
    sounds->SetFileChooser([](QWidget *) { return QStringLiteral("/s/oops.wav"); });
    // Sound 2 is the one for failed downloads. The label shows the bare file name while the page's
    // values keep the full path.
    sounds->ChooseFile(2);
    EXPECT_EQ(Find<QLabel>(*dialog, 1199)->text(), QStringLiteral("oops.wav"));
    EXPECT_FALSE(failed->isChecked());
    EXPECT_EQ(dialog->Values().sounds.DownloadFailed, QStringLiteral("/s/oops.wav"));
    EXPECT_EQ(dialog->Values().sounds.DownloadFailedSndEn, 0u);

    // Completion: removing the completed downloads asks first.
    auto *completion = static_cast<CCompletionOptionsDialog *>(dialog->Pages()[4]);
    DOWNLOAD_ITEM done;
    done.URL = done.URLorg = QStringLiteral("http://files.example/a.zip");
    done.FileName = home.Path() + QStringLiteral("/a.zip");
    // The status is what makes this item one of the completed downloads that the page's button
    // removes.
    done.Status = STATUS_COMPLETED;
    done.CompleteDate = static_cast<int64_t>(clock.now);
    uint32_t id = 0;
    ASSERT_EQ(doc->AddItem(id, done), CDownloadStore::ADD_OK);
    // "No" must keep the item, and the same call with "Yes" must remove it. GetItem returns 1 when
    // the item is found.
    answer = QMessageBox::No;
    completion->OnDeleteCompleted();
    DOWNLOAD_ITEM still;
    EXPECT_EQ(doc->Store().GetItem(id, still), 1u);
    answer = QMessageBox::Yes;
    completion->OnDeleteCompleted();
    EXPECT_NE(doc->Store().GetItem(id, still), 1u);
}
