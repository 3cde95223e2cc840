// The confirmation and information dialogs, offscreen: their controls by id,
// their texts per language, and how they are answered. Screenshots go to
// build/screenshots/.
#include "launcher/ConfirmDownload.h"
#include "launcher/FrenchConfirmDownload.h"
#include "launcher/GermanConfirmDownload.h"
#include "launcher/InformationDlg.h"
#include "launcher/LauncherDialogWindows.h"
#include "launcher/QNLauncherApp.h"
#include "support/gui/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Looks a control up by its id, which the dialogs store in decimal as the object name: id 305 is
// found as "305". The result is null when no child has both that name and the type T, so callers
// that may meet a missing control test the pointer before they use it.
template <typename T> T *Control(QWidget &dialog, unsigned int id)
{
    return dialog.findChild<T *>(QString::number(id));
}

// One dialog language with the texts it must show. make builds a new dialog on every call, so an
// answer given in one test cannot leak into another. firefox and ie are two texts of the same
// browser radio button, chosen by m_nBrowserKind.
struct LanguageCase
{
    const char *name;
    std::function<std::unique_ptr<CConfirmDownload>()> make;
    const char *caption;
    const char *question;
    const char *manager;
    const char *firefox;
    const char *ie;
    const char *cancel;
};

// Both table-driven tests walk these rows. The texts are UTF-8 bytes and go through
// QString::fromUtf8 before a comparison, or the accented letters would not match. The German row
// really expects an English "Cancel".
const LanguageCase kLanguages[] = {
    {"English", [] { return std::make_unique<CConfirmDownload>(); },
     "Quarn Download Manager - Confirm Download", "Do you want Quarn to download this file for you?",
     "Download with Quarn Download Manager", "Download with Firefox", "Download with Internet Explorer",
     "Cancel"},
    {"German", [] { return std::make_unique<CGermanConfirmDownload>(); },
     "Quarn Download Manager - Download bestätigen",
     "Wollen Sie, dass Quarn diese Datei für sie herunterlädt?", "Mit Quarn Download Manager herunterladen",
     "Mit Firefox herunterladen", "Mit Internet Explorer herunterladen", "Cancel"},
    {"French", [] { return std::make_unique<CFrenchConfirmDownload>(); },
     "Quarn Download Manager - Confirmer le téléchargement",
     "Voulez-vous Quarn pour télécharger ce fichier pour vous?", "Télécharger avec Quarn Download Manager",
     "Télécharger avec Firefox", "Télécharger Internet Explorer", "Annuler"},
};

// Sets the dialog's public input members; both callers do this before show(). Host and file name
// are given as separate values here, so nothing in these tests depends on the dialog cutting them
// out of the address.
void Fill(CConfirmDownload &dialog, int kind, int hide)
{
    dialog.m_strFullURL = "http://downloads.example.org/releases/2026/quarn-setup-5.0.tar.gz?mirror=eu";
    dialog.m_strHost = "downloads.example.org";
    dialog.m_strFileName = "quarn-setup-5.0.tar.gz";
    dialog.m_nBrowserKind = kind;
    dialog.m_nHideChoices = hide;
}

// Runs one dialog per language through its whole life: fill, show, check texts and layout, answer
// with OK, read the members back. The screenshots come before and after the answer, so the first
// shows the default state.
TEST(ConfirmDownload, EachLanguageShowsItsTextsAndChoices)
{
    for (const LanguageCase &c : kLanguages) {
        SCOPED_TRACE(c.name);
        auto dialog = c.make();
        Fill(*dialog, BROWSER_FIREFOX, 0);
        dialog->show();
        // Lets Qt handle the pending show and layout events; the positions and visibility read
        // further down are not settled before that.
        QApplication::processEvents();
        // The control ids differ between the languages, so they are taken from the dialog itself.
        // The question, the three labels and the buttons 1 (OK) and 2 (Cancel) have the same ids
        // in all of them.
        const CONFIRM_TEMPLATE &ids = dialog->Template();
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(Control<QLabel>(*dialog, CConfirmDownload::kQuestionID)->text(),
                  QString::fromUtf8(c.question));
        EXPECT_EQ(Control<QLabel>(*dialog, ids.nHostID)->text(), "downloads.example.org");
        EXPECT_EQ(Control<QLabel>(*dialog, ids.nFileNameID)->text(), "quarn-setup-5.0.tar.gz");
        // The complete address is expected in the tooltip, query included; the label's own text is
        // not compared.
        EXPECT_EQ(Control<QLabel>(*dialog, ids.nFullURLID)->toolTip(), dialog->m_strFullURL);
        auto *manager = Control<QRadioButton>(*dialog, ids.nManagerRadioID);
        auto *browser = Control<QRadioButton>(*dialog, ids.nBrowserRadioID);
        // Stops the test here when a radio button is missing, since the lines below dereference
        // both pointers.
        ASSERT_TRUE(manager && browser);
        EXPECT_EQ(manager->text(), QString::fromUtf8(c.manager));
        EXPECT_EQ(browser->text(), QString::fromUtf8(c.firefox));
        // The manager is the preset choice, and with hide at 0 both choices can be seen.
        EXPECT_TRUE(manager->isChecked() && manager->isVisible() && browser->isVisible());
        EXPECT_FALSE(Control<QCheckBox>(*dialog, ids.nDontAskID)->isChecked());
        EXPECT_EQ(Control<QPushButton>(*dialog, 2)->text(), QString::fromUtf8(c.cancel));
        for (unsigned int id : {ids.nTitleID, ids.nSubtitleID}) {
            auto *label = Control<QLabel>(*dialog, id);
            ASSERT_TRUE(label);
            EXPECT_FALSE(label->autoFillBackground()) << "drawn over the banner";
            EXPECT_LE(label->geometry().right(), dialog->width()) << "not cut off";
        }
        EXPECT_GT(Control<QLabel>(*dialog, ids.nTitleID)->font().weight(), QFont::Normal);
        // Each value starts where the longest label ends, short or long.
        const QLabel *host = Control<QLabel>(*dialog, ids.nHostID);
        const QLabel *address = Control<QLabel>(*dialog, ids.nFullURLID);
        // Finds the right edge of the widest label from its sizeHint, the width its text needs,
        // because the layout may have made the widget itself wider. Labels at x 10 that need 40,
        // 90 and 60 give 100, so the host value may start at 120 at the latest.
        int labelsEnd = 0;
        for (unsigned int id : {1001u, 1002u, 1003u}) { // the three labels
            const QLabel *label = Control<QLabel>(*dialog, id);
            ASSERT_TRUE(label);
            labelsEnd = std::max(labelsEnd, label->x() + label->sizeHint().width());
        }
        EXPECT_LE(host->x() - labelsEnd, 20) << "the host sits beside its label";
        EXPECT_EQ(host->x(), address->x());
        EXPECT_EQ(manager->x(), host->x()) << "the choices line up with the values";
        quarn::test::SaveScreenshot(*dialog, "ConfirmDownload", QString::fromLatin1(c.name));

        // The user ticks don't-ask, keeps the download in the browser, presses OK.
        Control<QCheckBox>(*dialog, ids.nDontAskID)->setChecked(true);
        // The manager was checked until now; choosing the browser is what turns m_nUseManager to 0
        // below.
        browser->setChecked(true);
        quarn::test::SaveScreenshot(*dialog, "ConfirmDownload", QString::fromLatin1(c.name) + "-answered");
        // click() runs the connected slots before it returns, so the result and the members can be
        // read on the next lines without an event loop.
        Control<QPushButton>(*dialog, 1)->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->m_nDontAsk, 1);
        EXPECT_EQ(dialog->m_nUseManager, 0);
    }
}

// With hide at 1 the two choices disappear but keep their state. The test then changes a control
// and cancels, to show that the members keep the values they had before.
TEST(ConfirmDownload, VideoPagesHideTheChoicesAndCancelReadsNothing)
{
    for (const LanguageCase &c : kLanguages) {
        SCOPED_TRACE(c.name);
        auto dialog = c.make();
        Fill(*dialog, BROWSER_IE, 1);
        dialog->show();
        QApplication::processEvents();
        const CONFIRM_TEMPLATE &ids = dialog->Template();
        auto *manager = Control<QRadioButton>(*dialog, ids.nManagerRadioID);
        // A hidden widget is still a child of the dialog, so Control() finds it and its text and
        // checked state can be tested.
        EXPECT_FALSE(manager->isVisible());
        EXPECT_FALSE(Control<QRadioButton>(*dialog, ids.nBrowserRadioID)->isVisible());
        EXPECT_TRUE(manager->isChecked()) << "the manager stays chosen";
        EXPECT_EQ(Control<QRadioButton>(*dialog, ids.nBrowserRadioID)->text(), QString::fromUtf8(c.ie));
        quarn::test::SaveScreenshot(*dialog, "ConfirmDownload", QString::fromLatin1(c.name) + "-video");

        // Ticked on purpose before Cancel: m_nDontAsk staying 0 shows that the controls are copied
        // into the members on OK and not on a cancel.
        Control<QCheckBox>(*dialog, ids.nDontAskID)->setChecked(true);
        Control<QPushButton>(*dialog, 2)->click();
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(dialog->m_nDontAsk, 0);
        EXPECT_EQ(dialog->m_nUseManager, 1);
    }
}

// Goes through AskConfirm instead of building the dialog directly, and so covers the choice of the
// dialog by language and the way its members become a CONFIRM_ANSWER.
TEST(ConfirmDownload, TheModalDialogIsAnsweredThroughTheLauncherDialogs)
{
    int argc = 0;
    CLauncherDialogWindows windows(argc, nullptr);
    CONFIRM_REQUEST request;
    request.language = CONFIRM_LANGUAGE::German;
    request.fullURL = "http://h.example/a.zip";
    request.host = "h.example";
    request.fileName = "a.zip";
    request.browserKind = BROWSER_FIREFOX;
    bool seen = false;
    // Has to be queued before AskConfirm, which blocks until the dialog is closed. The timer fires
    // inside the dialog's own event loop and answers it from there.
    QTimer::singleShot(0, [&] {
        // The cast gives null for no modal window or one of another class; seen then stays false.
        auto *dialog = qobject_cast<CConfirmDownload *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = dialog->objectName() == "300";
        Control<QCheckBox>(*dialog, 305)->setChecked(true);
        Control<QPushButton>(*dialog, 1)->click();
    });
    const CONFIRM_ANSWER answer = windows.AskConfirm(request);
    EXPECT_TRUE(seen) << "the German dialog was shown";
    EXPECT_TRUE(answer.ok);
    // No radio button was touched, so this is the preset choice coming back.
    EXPECT_TRUE(answer.useManager);
    EXPECT_TRUE(answer.dontAsk);
}

// The dialog is opened with show(), which does not block, so the test can inspect it and press its
// button in a straight line.
TEST(InformationDlg, ShowsHowToSwitchIntegrationOn)
{
    CInformationDlg dialog;
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), "Quarn Download Manager");
    EXPECT_EQ(Control<QLabel>(dialog, 1001)->text(),
              "You will need to enable \"Options >> URLCatcher >> Integrate with Firefox\"");
    const QPixmap picture = Control<QLabel>(dialog, CInformationDlg::kPictureID)->pixmap();
    // A pixmap that could not be loaded is null and measures 0 x 0, so the exact size also proves
    // that the picture is there.
    EXPECT_EQ(picture.size(), QSize(371, 115));
    quarn::test::SaveScreenshot(dialog, "InformationDlg", "English");
    Control<QPushButton>(dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
