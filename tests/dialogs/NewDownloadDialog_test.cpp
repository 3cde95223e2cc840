// The new-download dialog and its URL check, offscreen, against loopback nginx
// and a silent scripted server.
#include "DialogTestSupport.h"
#include "core/QNDownloadDoc.h"
#include "dialogs/adding/NewDownloadDialog.h"
#include "dialogs/adding/TabNewSettings.h"
#include "store/Settings.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"
#include "support/TempHome.h"
#include "support/gui/ModalAnswerer.h"
#include "support/gui/Screenshots.h"
#include "support/gui/UserKeys.h"
#include "util/LanguageText.h"
#include <QDir>
#include <QFileInfo>
#include <QToolButton>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace quarn::test;

namespace {

// Hands the page whatever tree the test puts into it and refuses every update. The download folder
// it reports is empty, so the /home/u/Downloads that the tests expect can only come from the
// settings.
struct FakeCategories : ICategoryFolderSource
{
    QList<CATEGORY_FOLDER_ENTRY> LoadCategoryTree() const override { return tree; }
    bool GetAutoCategorize() const override { return false; }
    QString GetDownloadDir() const override { return {}; }
    bool UpdateCategory(quint32, const QString &, const QString &, qint32, const QString &) override
    {
        return false;
    }
    QList<CATEGORY_FOLDER_ENTRY> tree;
};

struct NewDownloadTest : ::testing::Test
{
    // Each options block is read, changed and set back whole, so the fields not named here keep
    // their values. Save() puts them on disk, where a second CSettings in a test can load them.
    NewDownloadTest()
    {
        COMPLETION_OPTIONS completion = settings.GetCompletion();
        completion.DownloadDir = QStringLiteral("/home/u/Downloads");
        settings.SetCompletion(completion);
        DOWNLOAD_OPTIONS download = settings.GetDownload();
        download.AutoCategorize = 1;
        download.StartSetting = 1;
        settings.SetDownload(download);
        settings.Save();
        // The ids are non-zero because Values() reports 0 for a download without a category.
        CATEGORY_FOLDER_ENTRY archives;
        archives.id = 7;
        archives.name = QStringLiteral("Archives");
        archives.folder = QStringLiteral("/home/u/Archives");
        archives.extensions = {QStringLiteral("zip"), QStringLiteral("7z")};
        CATEGORY_FOLDER_ENTRY video;
        video.id = 9;
        video.name = QStringLiteral("Video");
        video.folder = QStringLiteral("/home/u/Video");
        video.extensions = {QStringLiteral("mp4")};
        categories.tree = {archives, video};
    }
    // A URL in the values is enough to start the check; a test that passes one finds it already
    // running when this returns. The dialog works with the fixture's settings and categories, so
    // it must be gone before the fixture is, which a local pointer ensures.
    std::unique_ptr<CNewDownloadDialog> Open(const NEW_DOWNLOAD_VALUES &values = {})
    {
        auto dialog = std::make_unique<CNewDownloadDialog>(settings, categories, nullptr);
        dialog->SetValues(values);
        dialog->SettingsPage()->SetCheckTimeout(60);
        dialog->show();
        return dialog;
    }
    // Goes through key events, so the edit emits textEdited as it does for a user; setText would
    // emit only textChanged. The old text is selected and deleted first, which does nothing in an
    // empty field.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Declared before the settings, so the temporary home is in place when the constructor saves
    // and is removed only after they are gone.
    TempHome home;
    CSettings settings;
    FakeCategories categories;
};

TEST(SplitPastedURLs, TheFirstOfSeveralURLs)
{
    struct Case
    {
        QString text;
        bool several;
        QString first;
    };
    const Case cases[] = {
        {QStringLiteral("http://a/1.zip\r\nhttp://b/2.zip"), true, QStringLiteral("http://a/1.zip")},
        // The blank before the second URL stays; callers trim.
        {QStringLiteral("ftp://a/1 http://b/2"), true, QStringLiteral("ftp://a/1 ")},
        {QStringLiteral("http://a/?next=http://b/2"), false, QString()},
        {QStringLiteral("http://a/only.zip"), false, QString()},
        // A list of https addresses is split too.
        {QStringLiteral("https://a/1\nhttps://b/2"), true, QStringLiteral("https://a/1")},
    };
    for (const Case &c : cases) {
        // New for each case, so the rows that expect false also show that nothing is left in the
        // output.
        QString first;
        EXPECT_EQ(CTabNewSettings::SplitPastedURLs(c.text, first), c.several) << c.text.toStdString();
        EXPECT_EQ(first, c.first) << c.text.toStdString();
    }
}

TEST(TakeURLCredentials, LoginsBeforeTheHostMoveOut)
{
    struct Case
    {
        QString url;
        bool found;
        QString clean;
        QString user;
        QString password;
    };
    const Case cases[] = {
        {QStringLiteral("http://ann:pw@h/f"), true, QStringLiteral("http://h/f"), QStringLiteral("ann"),
         QStringLiteral("pw")},
        {QStringLiteral("ftp://ann@h/f"), true, QStringLiteral("ftp://h/f"), QStringLiteral("ann"),
         QString()},
        {QStringLiteral("http://h/p@q"), false, QStringLiteral("http://h/p@q"), QString(), QString()},
        // Empty pieces are skipped: the password takes the user's place.
        {QStringLiteral("http://:pw@h/f"), true, QStringLiteral("http://h/f"), QStringLiteral("pw"),
         QString()},
        {QStringLiteral("http://u:p@h"), true, QStringLiteral("http://h"), QStringLiteral("u"),
         QStringLiteral("p")},
    };
    for (const Case &c : cases) {
        // The call edits the address in place, so it works on a copy and the constant row stays
        // usable for the messages.
        QString url = c.url, user, password;
        EXPECT_EQ(CTabNewSettings::TakeURLCredentials(url, user, password), c.found) << c.url.toStdString();
        EXPECT_EQ(url, c.clean) << c.url.toStdString();
        EXPECT_EQ(user, c.user) << c.url.toStdString();
        EXPECT_EQ(password, c.password) << c.url.toStdString();
    }
}

// Follows one typed address through the page: the login moves to its own fields, the last path
// piece becomes the file name, the name's extension picks the category, and the category picks the
// folder.
TEST_F(NewDownloadTest, TypingAnAddressFillsNameCategoryFolderAndLogin)
{
    auto dialog = Open();
    CTabNewSettings *page = dialog->SettingsPage();
    Type(page->URLEdit(), QStringLiteral("http://ann:pw@h.test/dir/Backup.ZIP"));
    EXPECT_EQ(page->URLEdit()->text(), QStringLiteral("http://h.test/dir/Backup.ZIP"));
    EXPECT_EQ(page->FileNameEdit()->text(), QStringLiteral("Backup.ZIP"));
    EXPECT_EQ(page->CategoryCombo()->currentText(), QStringLiteral("Archives")) << "upper-case extension";
    EXPECT_EQ(page->FolderEdit()->text(), QStringLiteral("/home/u/Archives"));
    EXPECT_TRUE(page->LoginCheck()->isChecked());
    EXPECT_EQ(page->UserEdit()->text(), QStringLiteral("ann"));
    EXPECT_EQ(page->PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page->Values().nCategoryID, 7u);

    // The name is still Backup.ZIP, which would match Archives. With the switch off it is not
    // looked at: the choice falls back to entry 0 and the folder to the general download folder.
    page->SetAutoCategorize(false);
    page->ApplyCategoryForFile();
    EXPECT_EQ(page->CategoryCombo()->currentIndex(), 0);
    EXPECT_EQ(page->FolderEdit()->text(), QStringLiteral("/home/u/Downloads"));

    page->SetAutoCategorize(true);
    // Without a dot there is no extension to match, so the category id becomes 0 although
    // categorizing is on again.
    page->FileNameEdit()->setText(QStringLiteral("noextension"));
    page->ApplyCategoryForFile();
    EXPECT_EQ(page->Values().nCategoryID, 0u);

    // The login flag switches the login fields.
    page->LoginCheck()->setChecked(false);
    EXPECT_FALSE(page->UserEdit()->isEnabled());
    EXPECT_FALSE(page->PasswordEdit()->isEnabled());
    EXPECT_FALSE(page->AccountButton()->isEnabled());
    page->LoginCheck()->setChecked(true);
    EXPECT_TRUE(page->UserEdit()->isEnabled());
    EXPECT_TRUE(page->AccountButton()->isEnabled());
}

// Refused addresses and names each add one message box and leave the dialog open, so the count of
// texts goes 1, 2, 3. Only the last accept() closes the dialog and writes the settings.
TEST_F(NewDownloadTest, OkChecksTheAddressAndTheNameAndOnlyThenSavesTheChoices)
{
    // Stored start settings 0 and 2 both open as 2. The last pass leaves 2 in the settings.
    for (uint32_t start : {0u, 2u}) {
        DOWNLOAD_OPTIONS download = settings.GetDownload();
        download.StartSetting = start;
        settings.SetDownload(download);
        auto dialog = Open();
        EXPECT_EQ(dialog->SettingsPage()->Values().nStartSetting, 2u) << start;
    }
    // Puts that 2 on disk as the known state which the later "nothing saved before OK" comparison
    // relies on.
    settings.Save();
    auto dialog = Open();
    CTabNewSettings *page = dialog->SettingsPage();
    // Collects the text of each message box. The tests pump after accept() because the text need
    // not be there yet when it returns.
    MessageBoxCloser boxes;
    Type(page->URLEdit(), QStringLiteral("mms://h.test/stream.asf"));
    dialog->accept();
    ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_EQ(boxes.texts.last(), CLanguageText::Load(269));
    EXPECT_TRUE(dialog->isVisible());

    // A valid http address stands later in the text, so a search for one anywhere would let this
    // pass.
    Type(page->URLEdit(), QStringLiteral("javascript:go() http://h.test/x.zip"));
    dialog->accept();
    ASSERT_TRUE(PumpUntil([&] { return boxes.texts.size() == 2; }));
    EXPECT_EQ(boxes.texts.last(), CLanguageText::Load(269)) << "the scheme must come first";

    // Enter in the address field presses no button; OK finds the name missing.
    Type(page->URLEdit(), QStringLiteral("http://h.test/x.zip"));
    // Typing the address has just filled in x.zip, so the name has to be cleared afterwards for OK
    // to meet an empty one.
    page->FileNameEdit()->clear();
    // The key presses below are meant for the address field, so the test stops here if the focus
    // is elsewhere.
    ASSERT_EQ(page->URLEdit(), ClickToFocus(page->URLEdit()));
    PressKey(Qt::Key_Return);
    // Qt reports the keypad's Enter as a key of its own, so both are tried.
    PressKey(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(boxes.texts.size(), 2) << "Enter pressed a button";
    dialog->accept();
    ASSERT_TRUE(PumpUntil([&] { return boxes.texts.size() == 3; }));
    EXPECT_EQ(boxes.texts.last(), CLanguageText::Load(199));
    EXPECT_TRUE(dialog->isVisible());
    // A second settings object loaded from disk shows what was really saved; the dialog's own
    // object would show only what is in memory.
    CSettings stored;
    stored.Load();
    EXPECT_EQ(stored.GetDownload().StartSetting, 2u) << "nothing saved before OK";

    page->FileNameEdit()->setText(QStringLiteral("x.zip"));
    // The button is found by its caption. Choosing it turns the start setting from 2 into 3, which
    // tells a saved choice from the value stored before.
    for (QAbstractButton *b : page->findChildren<QAbstractButton *>()) {
        if (b->text() == QStringLiteral("Schedule"))
            b->click();
    }
    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Values().nStartSetting, 3u);
    stored.Load();
    EXPECT_EQ(stored.GetDownload().StartSetting, 3u);
    EXPECT_EQ(stored.GetDownload().AutoCategorize, 1u);
}

// Runs the check three times against one nginx: a single redirection, a name sent by the server,
// and a chain that never ends.
TEST_F(NewDownloadTest, TheCheckFillsNameAndSizeAndFollowsRedirections)
{
    NginxServer nginx;
    // Each loop answer adds an "x": /loop/1 leads to /loop/1x by the digits rule, then to
    // /loop/1xx and so on by the general one. No address comes twice, so remembering visited
    // addresses would not end the chain; the check has to give up by itself.
    nginx.SetServerText(QStringLiteral(
        "location = /go { return 302 /files/Report.pdf; }\n"
        "location = /named { add_header Content-Disposition 'attachment; filename=\"../../Served.zip\"'; }\n"
        "location ~ ^/loop/(\\d+)$ { return 302 /loop/$1x; }\n"
        "location ~ ^/loop/(.*)$ { return 302 /loop/$1x; }\n"));
    // A plain file has a known length, so the size label must end up with something other than
    // text 236.
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("files/Report.pdf"), QByteArray(123456, 'r')));
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("named"), QByteArray(10, 'n')));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();

    NEW_DOWNLOAD_VALUES values;
    values.strURL = nginx.Url(QStringLiteral("/go"));
    auto dialog = Open(values);
    CTabNewSettings *page = dialog->SettingsPage();
    EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "OK waits for the check";
    EXPECT_FALSE(page->CheckButton()->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return dialog->OkButton()->isEnabled(); }));
    // The field takes the address at the end of the redirection, and the name comes from there:
    // /go becomes Report.pdf.
    EXPECT_EQ(page->URLEdit()->text(), nginx.Url(QStringLiteral("/files/Report.pdf")));
    EXPECT_EQ(page->FileNameEdit()->text(), QStringLiteral("Report.pdf"));
    EXPECT_EQ(page->StatusLabel()->text(), CLanguageText::Load(235));
    EXPECT_NE(page->SizeLabel()->text(), CLanguageText::Load(236));
    EXPECT_TRUE(page->CheckButton()->isEnabled());
    // Every category's name shows whole in the list.
    QComboBox *categories = page->CategoryCombo();
    // With only the first entry in the list, the width loop below would say nothing about category
    // names.
    ASSERT_GT(categories->count(), 1);
    // Room for the icon, the arrow and the frame besides the text.
    const int chrome = categories->iconSize().width() + 36;
    for (int i = 0; i < categories->count(); ++i)
        EXPECT_GE(categories->width(),
                  categories->fontMetrics().horizontalAdvance(categories->itemText(i)) + chrome)
            << categories->itemText(i).toStdString();
    SaveScreenshot(*dialog, QStringLiteral("new-download"), QStringLiteral("checked"));

    // A server's name is made safe and replaces the typed one.
    Type(page->URLEdit(), nginx.Url(QStringLiteral("/named")));
    // Set after the address, because typing the address may fill in a name of its own.
    page->FileNameEdit()->setText(QStringLiteral("typed.bin"));
    // OK has to be disabled by the time this returns. Otherwise the wait below would end at once
    // and the old fields would be compared.
    page->StartCheckURL();
    ASSERT_TRUE(PumpUntil([&] { return dialog->OkButton()->isEnabled(); }));
    // The server sent "../../Served.zip". How the path is removed is left open: "_.._Served.zip"
    // would pass, while a slash anywhere or a leading dot would not.
    const QString served = page->FileNameEdit()->text();
    EXPECT_TRUE(served.endsWith(QStringLiteral("Served.zip"))) << served.toStdString();
    EXPECT_FALSE(served.contains(QLatin1Char('/')) || served.startsWith(QLatin1Char('.')))
        << served.toStdString();

    // An endless chain of redirections fails; the fields stay.
    Type(page->URLEdit(), nginx.Url(QStringLiteral("/loop/1")));
    page->StartCheckURL();
    ASSERT_TRUE(PumpUntil([&] { return dialog->OkButton()->isEnabled(); }));
    EXPECT_EQ(page->StatusLabel()->text(), CLanguageText::Load(237));
    EXPECT_EQ(page->URLEdit()->text(), nginx.Url(QStringLiteral("/loop/1")));
}

// The server takes the request and then stays silent, so no reply can end the check; it has to be
// stopped from this side.
TEST_F(NewDownloadTest, CancelStopsAHangingCheck)
{
    ScriptedServer silent([](ScriptedServer::Connection &connection) {
        connection.ReadRequest();
        connection.Pause(30000); // never answers
    });
    ASSERT_TRUE(silent.Start());
    NEW_DOWNLOAD_VALUES values;
    values.strURL = silent.Url(QStringLiteral("/slow.bin"));
    auto dialog = Open(values);
    // Waits for the connection first, so the check is stopped in the middle of its network work
    // and not before it began.
    ASSERT_TRUE(silent.WaitForConnections(1, 10000));
    EXPECT_TRUE(dialog->SettingsPage()->IsChecking());
    // Called directly ahead of reject() because its result tells whether the check really ended.
    EXPECT_TRUE(dialog->SettingsPage()->CloseChecks(3, 5000)) << "the check ended within the cancel's wait";
    dialog->reject();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    silent.Stop();
}

} // namespace

// Uses a real document and store instead of the fake categories, since adding and deleting must
// change the store. The page stands alone, without the dialog around it.
TEST(NewDownloadCategoryMenu, AddAndDeleteChooseTheCategoryAndItsFolder)
{
    TempHome home;
    CQNDownloadDoc::OPTIONS options;
    options.strDataFolder = home.DataHome() + QStringLiteral("/store");
    CQNDownloadDoc doc(options);
    ASSERT_TRUE(doc.IsStoreOpen());
    // Inside the temporary home, because adding a category creates a real folder below it.
    const QString downloads = home.Path() + QStringLiteral("/dl");
    QDir().mkpath(downloads);
    COMPLETION_OPTIONS completion = doc.Settings().GetCompletion();
    completion.DownloadDir = downloads;
    doc.Settings().SetCompletion(completion);

    CTabNewSettings page(doc.Settings(), doc.CategoryFolders(), nullptr);
    page.Init({}, false);
    page.SetCategoryStore(&doc.Store());
    page.CategoryCombo()->setCurrentIndex(0);
    ModalAnswerer answers;
    // Both answers are prepared before the call that needs them: a modal dialog holds up the
    // caller until it is closed. The first names the category, the second says Yes to the message
    // box.
    answers.OnDialog([](CAddCategoryDialog &dialog) {
        QTest::keyClicks(dialog.NameEdit(), QStringLiteral("Books"));
        dialog.accept();
    });
    answers.Answer(QMessageBox::Yes);
    page.OnAddCategory();
    EXPECT_EQ(page.CategoryCombo()->currentText(), QStringLiteral("Books"));
    // The new category's folder is the download folder plus its name, and the page has already
    // switched to it.
    EXPECT_EQ(page.FolderEdit()->text(), downloads + QStringLiteral("/Books"));
    EXPECT_TRUE(QFileInfo(downloads + QStringLiteral("/Books")).isDir());
    page.resize(560, 380);
    page.show();
    EXPECT_TRUE(page.CategoryMenuButton()->isVisible());
    SaveScreenshot(page, QStringLiteral("new-download"), QStringLiteral("category-added"));

    // Deleting asks as well, so another Yes is prepared. Afterwards entry 0 and the plain download
    // folder are chosen again, and findText gives -1 because the name is gone.
    answers.Answer(QMessageBox::Yes);
    page.OnDeleteCategory();
    EXPECT_EQ(page.CategoryCombo()->currentIndex(), 0);
    EXPECT_EQ(page.CategoryCombo()->findText(QStringLiteral("Books")), -1);
    EXPECT_EQ(page.FolderEdit()->text(), downloads);
}
