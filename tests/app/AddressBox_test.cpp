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
#include "support/gui/Screenshots.h"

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

    QLineEdit *edit = frame->URLSearchBox()->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("http://files.example/pub/report.pdf"));
    QTest::keyClick(edit, Qt::Key_Return); // runs the dialog until the driver cancels it
    driver.stop();

    EXPECT_EQ(choosers, 1);
    EXPECT_EQ(user, QStringLiteral("alice"));
    EXPECT_EQ(password, QStringLiteral("s3cret"));
    EXPECT_TRUE(login);
}

} // namespace
