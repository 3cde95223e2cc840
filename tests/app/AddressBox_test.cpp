// The download window's tool-bar address box and the new-download dialog it
// opens, as a user meets them: the box's hint, and the dialog's site-account
// button filling the login.
#include "MainFrameTestSupport.h"

#include "app/DownloadAdding.h"
#include "app/caption/ComboBoxURLSearch.h"
#include "dialogs/accounts/ChooseAccountDialog.h"
#include "dialogs/adding/NewDownloadDialog.h"
#include "dialogs/adding/TabNewSettings.h"
#include "store/AccountStore.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "support/gui/Screenshots.h"
#include "support/gui/UserKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

using namespace quarn::test;

namespace {

using AddressBoxTest = MainFrameFixture;

// The hint, and room for all of it in the edit field.
void ExpectHint(CComboBoxURLSearch *box, const QString &hint)
{
    QLineEdit *edit = box->lineEdit();
    EXPECT_EQ(edit->placeholderText(), hint);
    const QMargins margins = edit->textMargins();
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(hint) + margins.left() + margins.right(),
              edit->contentsRect().width() - 4)
        << hint.toStdString();
}

TEST_F(AddressBoxTest, TheBoxShowsItsWholeHintInTheCurrentLanguage)
{
    Open();
    CComboBoxURLSearch *box = frame->URLSearchBox();
    ASSERT_NE(box, nullptr);
    ExpectHint(box, QStringLiteral("Address to download"));
    SaveScreenshot(*frame->ToolBar(), QStringLiteral("downloadmainframe"),
                   QStringLiteral("address-box-hint"));

    ASSERT_TRUE(frame->OnCommand(int(CLanguageManger::LangIdToMenuId(1031))));
    PumpUntil([&] { return box->lineEdit()->placeholderText() == QStringLiteral("Download-Adresse"); });
    ExpectHint(box, QStringLiteral("Download-Adresse"));
    SaveScreenshot(*frame->ToolBar(), QStringLiteral("downloadmainframe"),
                   QStringLiteral("address-box-hint-German"));
    ASSERT_TRUE(frame->OnCommand(int(CLanguageManger::LangIdToMenuId(1033))));
    EXPECT_EQ(box->lineEdit()->placeholderText(), QStringLiteral("Address to download"));
}

TEST_F(AddressBoxTest, TheDialogsAccountButtonOpensTheChooserAndItsChoiceFillsTheLogin)
{
    CAccountStore accounts;
    accounts.Add(
        ACCOUNT {QStringLiteral("http://files.example/"), QStringLiteral("alice"), QStringLiteral("s3cret")});
    CQNDownloadMainFrame::OPTIONS options = FrameOptions();
    options.doc.pAccounts = &accounts;
    Open(std::move(options));
    new CDownloadAdding(frame.get(), *frame->Document());

    // The user answers the dialogs as they come: login on, "Accounts...",
    // the account, OK; then looks at the login and cancels.
    int choosers = 0;
    bool clicked = false;
    QString user, password;
    bool login = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *chooser = qobject_cast<CChooseAccountDialog *>(modal)) {
            if (chooser->property("answered").toBool())
                return;
            chooser->setProperty("answered", true);
            ++choosers;
            chooser->List()->setCurrentItem(chooser->List()->topLevelItem(0));
            SaveScreenshot(*chooser, QStringLiteral("new-download"), QStringLiteral("account-chooser"));
            QTest::mouseClick(chooser->OkButton(), Qt::LeftButton);
            return;
        }
        auto *dialog = qobject_cast<CNewDownloadDialog *>(modal);
        if (!dialog)
            return;
        CTabNewSettings *page = dialog->SettingsPage();
        if (!clicked) {
            clicked = true;
            QTest::mouseClick(page->LoginCheck(), Qt::LeftButton, {},
                              QPoint(4, page->LoginCheck()->height() / 2));
            // The chooser runs its own loop: clicked outside this timer's slot.
            QPointer<QPushButton> button = page->AccountButton();
            QTimer::singleShot(0, [button] {
                if (button)
                    QTest::mouseClick(button, Qt::LeftButton);
            });
            return;
        }
        if (choosers == 0 || dialog->property("looked").toBool())
            return;
        dialog->setProperty("looked", true);
        user = page->UserEdit()->text();
        password = page->PasswordEdit()->text();
        login = page->LoginCheck()->isChecked();
        SaveScreenshot(*dialog, QStringLiteral("new-download"), QStringLiteral("login-from-account"));
        dialog->reject();
    });
    driver.start();

    // The user clicks into the box, types the address and presses Enter.
    ASSERT_EQ(frame->URLSearchBox(), ClickToFocus(frame->URLSearchBox()));
    TypeText(QStringLiteral("http://files.example/pub/report.pdf"));
    PressKey(Qt::Key_Return); // runs the dialog until the driver cancels it
    driver.stop();

    EXPECT_EQ(choosers, 1);
    EXPECT_EQ(user, QStringLiteral("alice"));
    EXPECT_EQ(password, QStringLiteral("s3cret"));
    EXPECT_TRUE(login);
}

// Enter in the box opens the dialog with the typed address, as the box's
// arrow does; in the dialog Enter presses no button, and OK adds the download.
TEST_F(AddressBoxTest, EnterInTheBoxOpensTheDialogWhoseOkAddsTheDownload)
{
    Open();
    new CDownloadAdding(frame.get(), *frame->Document());
    CSettings &settings = frame->Document()->Settings();
    DOWNLOAD_OPTIONS download = settings.GetDownload();
    download.OnStartDL = 0;    // the dialog is shown
    download.StartSetting = 2; // added without starting
    settings.SetDownload(download);
    const QString address = QStringLiteral("http://127.0.0.1:9/pub/report.pdf");

    int dialogs = 0;
    bool enterKeptTheDialog = false;
    QString shown;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<CNewDownloadDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->property("answered").toBool())
            return;
        dialog->setProperty("answered", true);
        ++dialogs;
        QPointer<CNewDownloadDialog> target(dialog);
        // Outside the timer's slot: the click waits for the dialog's window.
        QTimer::singleShot(0, [&, target] {
            if (!target)
                return;
            QLineEdit *edit = target->SettingsPage()->URLEdit();
            shown = edit->text();
            // The dialog checks the address first; OK waits for the check.
            PumpUntil([&] { return !target || target->OkButton()->isEnabled(); }, 10000);
            if (!target)
                return;
            SaveScreenshot(*target, QStringLiteral("new-download"), QStringLiteral("from-address-box"));
            if (ClickToFocus(edit) == edit)
                PressKey(Qt::Key_Return);
            enterKeptTheDialog = target && target->isVisible();
            if (target)
                QTest::mouseClick(target->OkButton(), Qt::LeftButton);
        });
    });
    driver.start();
    ASSERT_EQ(frame->URLSearchBox(), ClickToFocus(frame->URLSearchBox()));
    TypeText(address);
    PressKey(Qt::Key_Return);
    driver.stop();

    EXPECT_EQ(dialogs, 1) << "Enter in the box opens the new-download dialog";
    EXPECT_EQ(shown, address);
    EXPECT_TRUE(enterKeptTheDialog) << "Enter in the dialog's pages presses no button";
    std::vector<uint32_t> ids;
    frame->Document()->Store().GetAllURLIDs(ids);
    ASSERT_EQ(ids.size(), 1u) << "OK adds the download";
    DOWNLOAD_ITEM item;
    ASSERT_TRUE(frame->Document()->Store().GetItem(ids.front(), item));
    EXPECT_EQ(item.URL, address);
    EXPECT_EQ(item.Status, STATUS_NOT_STARTED);
}

} // namespace
