// The site-account editor and chooser, the re-download prompt and the
// video-quality notice.
#include "DialogTestSupport.h"
#include "dialogs/accounts/AccountDialog.h"
#include "dialogs/accounts/ChooseAccountDialog.h"
#include "dialogs/adding/ReDownloadDialog.h"
#include "dialogs/adding/YouTubeQualitySelectionDialog.h"
#include "store/AccountStore.h"
#include "store/Settings.h"
#include "support/TempHome.h"
#include "support/gui/Screenshots.h"
#include "util/LanguageText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

TEST(AccountDialog, SitesAreStoredLowerCaseWithASlashAndOnlyForDownloadSchemes)
{
    struct Case
    {
        QString typed;
        QString stored;
    };
    const Case cases[] = {
        {QStringLiteral("HTTP://Example.COM"), QStringLiteral("http://example.com/")},
        {QStringLiteral("ftp://files.test/"), QStringLiteral("ftp://files.test/")},
        {QStringLiteral("https://Secure.test"), QStringLiteral("https://secure.test/")},
        {QStringLiteral("mms://media.test/"), QString()},
        {QStringLiteral("example.com"), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CAccountDialog::NormalizeSite(c.typed), c.stored) << c.typed.toStdString();

    CAccountDialog editor(false, {}, {}, {});
    EXPECT_FALSE(editor.OkButton()->isEnabled());
    editor.SiteEdit()->setText(QStringLiteral("HTTP://H.test"));
    editor.UserEdit()->setText(QStringLiteral("ann"));
    EXPECT_FALSE(editor.OkButton()->isEnabled()) << "all three are needed";
    editor.PasswordEdit()->setText(QStringLiteral("pw"));
    EXPECT_TRUE(editor.OkButton()->isEnabled());
    EXPECT_EQ(editor.PasswordEdit()->echoMode(), QLineEdit::Password);
    editor.accept();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.Site(), QStringLiteral("http://h.test/"));
}

// Starts each test with two accounts, ann on a.test and bob on b.test. The tests pass a callback
// that raises saves, so saves counts how often the chooser asked for the accounts to be written.
struct ChooserTest : ::testing::Test
{
    ChooserTest()
    {
        accounts.Add(ACCOUNT {QStringLiteral("http://a.test/"), QStringLiteral("ann"), QStringLiteral("pa")});
        accounts.Add(ACCOUNT {QStringLiteral("ftp://b.test/"), QStringLiteral("bob"), QStringLiteral("pb")});
    }
    CAccountStore accounts;
    int saves = 0;
};

TEST_F(ChooserTest, TheListHoldsNoPasswordAndOkHandsBackTheChosenLogin)
{
    CChooseAccountDialog chooser(accounts, [this] { ++saves; });
    chooser.show();
    QTreeWidget *list = chooser.List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Column 2 shows the same eight asterisks for both rows, although the passwords are two
    // letters long, so not even the length shows.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(list->topLevelItem(i)->text(2), QStringLiteral("********"));
    EXPECT_FALSE(chooser.OkButton()->isEnabled());
    EXPECT_FALSE(chooser.EditButton()->isEnabled());
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_TRUE(chooser.OkButton()->isEnabled());
    SaveScreenshot(chooser, QStringLiteral("choose-account"), QStringLiteral("list"));
    chooser.accept();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.ChosenUserName(), accounts.GetAt(1).strUserName);
    EXPECT_EQ(chooser.ChosenPassword(), accounts.GetAt(1).strPassword);
    // Choosing an account changes nothing in the store, so no save is asked for.
    EXPECT_EQ(saves, 0);
}

TEST_F(ChooserTest, ADuplicateSiteIsRefusedAndEditedAgainAndEveryChangeIsSaved)
{
    CChooseAccountDialog chooser(accounts, [this] { ++saves; });
    int editorRuns = 0, notices = 0;
    chooser.SetNotice([&] { ++notices; });
    // This function takes the place of the account editor. Its reference parameters carry the
    // row's texts in and the typed ones out, and true means OK. The first run gives a site that is
    // taken, the second a free one, so OnAdd must ask twice.
    chooser.SetEditor([&](bool editing, QString &site, QString &user, QString &password) {
        EXPECT_FALSE(editing);
        if (++editorRuns == 1) {
            site = QStringLiteral("http://a.test/"); // taken
            user = QStringLiteral("x");
            password = QStringLiteral("y");
        } else {
            EXPECT_EQ(site, QStringLiteral("http://a.test/")) << "the editor comes back with what was typed";
            site = QStringLiteral("http://c.test/");
        }
        return true;
    });
    chooser.OnAdd();
    EXPECT_EQ(editorRuns, 2);
    EXPECT_EQ(notices, 1);
    // Only the second try counts: 2 accounts plus 1 make 3, with one notice for the refusal and
    // one save for the add.
    EXPECT_EQ(accounts.GetCount(), 3);
    EXPECT_EQ(saves, 1);

    // An edit that moves the site moves the stored account.
    const auto rows = chooser.List()->findItems(QStringLiteral("http://a.test/"), Qt::MatchExactly, 0);
    ASSERT_EQ(rows.size(), 1);
    chooser.List()->setCurrentItem(rows[0]);
    chooser.SetEditor([&](bool editing, QString &site, QString &, QString &password) {
        EXPECT_TRUE(editing);
        EXPECT_EQ(password, QStringLiteral("pa")) << "the editor gets the password from the table";
        site = QStringLiteral("http://moved.test/");
        return true;
    });
    chooser.OnEdit();
    QString old = QStringLiteral("http://a.test/"), moved = QStringLiteral("http://moved.test/");
    // Lookup of the old site must come back empty: if the edit only added the new site, the
    // account would be there twice.
    EXPECT_TRUE(accounts.Lookup(old).IsEmpty());
    EXPECT_EQ(accounts.Lookup(moved).strPassword, QStringLiteral("pa"));
    EXPECT_EQ(saves, 2);

    // Deleting every row leaves OK, edit and delete disabled.
    while (chooser.List()->topLevelItemCount() > 0) {
        // OnDelete acts on the current row, so the first row is chosen anew in each round until
        // the list is empty.
        chooser.List()->setCurrentItem(chooser.List()->topLevelItem(0));
        chooser.OnDelete();
    }
    EXPECT_EQ(accounts.GetCount(), 0);
    // One save for the add, one for the edit and one for each of the three deletes make 5.
    EXPECT_EQ(saves, 5);
    EXPECT_FALSE(chooser.OkButton()->isEnabled());
    EXPECT_FALSE(chooser.EditButton()->isEnabled());
    EXPECT_FALSE(chooser.DeleteButton()->isEnabled());
    chooser.reject();
    EXPECT_EQ(saves, 5) << "changes stay saved after a cancel";
}

// An edit onto another account's site is refused, as on the options' accounts
// page: that account is not replaced and the list keeps one row per account.
TEST_F(ChooserTest, AnEditOntoAnotherAccountsSiteIsRefusedAndNothingIsReplaced)
{
    CChooseAccountDialog chooser(accounts, [this] { ++saves; });
    int editorRuns = 0, notices = 0;
    chooser.SetNotice([&] { ++notices; });
    chooser.SetEditor([&](bool editing, QString &site, QString &user, QString &) {
        EXPECT_TRUE(editing);
        if (++editorRuns == 1) {
            site = QStringLiteral("FTP://B.test/"); // bob's, in other letters
            user = QStringLiteral("mallory");
            return true;
        }
        EXPECT_EQ(site, QStringLiteral("FTP://B.test/")) << "the editor comes back with what was typed";
        return false; // then cancelled
    });
    const auto rows = chooser.List()->findItems(QStringLiteral("http://a.test/"), Qt::MatchExactly, 0);
    ASSERT_EQ(rows.size(), 1);
    chooser.List()->setCurrentItem(rows[0]);
    chooser.OnEdit();
    EXPECT_EQ(editorRuns, 2);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(saves, 0);
    QString a = QStringLiteral("http://a.test/"), b = QStringLiteral("ftp://b.test/");
    EXPECT_EQ(accounts.GetCount(), 2);
    // The refused edit left no trace, not even the user name typed with it: ann is still the user
    // on a.test.
    EXPECT_EQ(accounts.Lookup(a).strUserName, QStringLiteral("ann"));
    EXPECT_EQ(accounts.Lookup(b).strUserName, QStringLiteral("bob"));
    EXPECT_EQ(chooser.List()->topLevelItemCount(), 2);

    // Its own site in other letters is no clash.
    chooser.SetEditor([&](bool, QString &site, QString &user, QString &) {
        site = QStringLiteral("HTTP://A.test/");
        user = QStringLiteral("anna");
        return true;
    });
    chooser.OnEdit();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(accounts.Lookup(a).strUserName, QStringLiteral("anna"));
    EXPECT_EQ(chooser.List()->topLevelItemCount(), 2);
}

TEST_F(ChooserTest, AProposalOpensTheEditorOnceTheChooserIsUp)
{
    CChooseAccountDialog chooser(accounts, [this] { ++saves; });
    chooser.SetProposal(QStringLiteral("http://p.test/"), QStringLiteral("pu"), QStringLiteral("pp"));
    QString proposed;
    chooser.SetEditor([&](bool, QString &site, QString &, QString &) {
        proposed = site;
        return false; // cancelled: no new row
    });
    chooser.show();
    // Running events here lets the chooser open the editor by itself; the test does not call
    // OnAdd.
    ASSERT_TRUE(PumpUntil([&] { return !proposed.isEmpty(); }));
    EXPECT_EQ(proposed, QStringLiteral("http://p.test/"));
    EXPECT_EQ(chooser.List()->topLevelItemCount(), 2);
    EXPECT_EQ(saves, 0);
}

TEST(ReDownloadDialog, TheAnswerBecomesTheDefaultOnlyWithTheCheck)
{
    TempHome home;
    struct Case
    {
        bool doNotAsk;
        bool deleteFile;
        uint32_t reDownload;
        uint32_t deleteOrg;
        int result;
    };
    // With the check set the answer is stored: ReDownload goes from 1 to 0, and
    // ReDownloadDeleteOrg from 7 to 1 for delete or 0 for keep. Without it both keep their
    // starting values.
    const Case cases[] = {
        {true, true, 0, 1, QDialog::Accepted},
        {true, false, 0, 0, QDialog::Rejected},
        {false, true, 1, 7, QDialog::Accepted}, // nothing stored
        {false, false, 1, 7, QDialog::Rejected},
    };
    for (const Case &c : cases) {
        CSettings settings;
        DOWNLOAD_OPTIONS download = settings.GetDownload();
        download.ReDownload = 1;
        // 7 is a value that neither answer writes, so finding it again proves that nothing was
        // stored.
        download.ReDownloadDeleteOrg = 7;
        settings.SetDownload(download);
        // Saved anew in each round, so that the answer stored by one case does not reach the next.
        settings.Save();
        CReDownloadDialog dialog(settings);
        dialog.show();
        dialog.DoNotAskCheck()->setChecked(c.doNotAsk);
        if (c.doNotAsk && c.deleteFile)
            SaveScreenshot(dialog, QStringLiteral("re-download"), QStringLiteral("prompt"));
        (c.deleteFile ? dialog.DeleteButton() : dialog.KeepButton())->click();
        EXPECT_EQ(dialog.result(), c.result);
        // A second settings object is loaded from what was saved, so the check covers the write
        // and not just the dialog's copy in memory.
        CSettings stored;
        stored.Load();
        EXPECT_EQ(stored.GetDownload().ReDownload, c.reDownload) << c.doNotAsk << c.deleteFile;
        EXPECT_EQ(stored.GetDownload().ReDownloadDeleteOrg, c.deleteOrg) << c.doNotAsk << c.deleteFile;
    }
}

TEST(YouTubeQualitySelectionDialog, TheQualityIsShownInCapitalsBetweenTheTexts)
{
    CYouTubeQualitySelectionDialog notice;
    notice.SetQuality(QStringLiteral("hd720"));
    // hd720 goes in small and comes out as HD720, joined to texts 421 and 422 without any blank
    // added here.
    EXPECT_EQ(notice.Notice(), CLanguageText::Load(421) + QStringLiteral("HD720") + CLanguageText::Load(422));
    notice.show();
    SaveScreenshot(notice, QStringLiteral("video-quality"), QStringLiteral("notice"));
}

} // namespace
