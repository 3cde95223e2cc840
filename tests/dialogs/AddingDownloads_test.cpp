// Adding downloads end to end inside the program's own parts: the download
// side's adding (dialog, paste, drop, list file) and the login prompt over a
// real document, with files from loopback nginx checked by SHA-256.
#include "DialogTestSupport.h"
#include "app/DownloadAdding.h"
#include "app/caption/QNCaptionBar.h"
#include "core/LoginPromptBridge.h"
#include "core/QNDownloadDoc.h"
#include "core/URLListFile.h"
#include "dialogs/accounts/AuthPromptFactory.h"
#include "dialogs/accounts/AuthRequiredDialog.h"
#include "dialogs/adding/NewDownloadDialog.h"
#include "dialogs/adding/TabNewSettings.h"
#include "engine/jobs/DownloadingJob.h"
#include "store/AccountStore.h"
#include "support/NginxServer.h"
#include "support/SavedSettings.h"
#include "support/TempHome.h"
#include "support/TestFiles.h"
#include "support/gui/Screenshots.h"
#include "util/LanguageText.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

// Each byte keeps the low eight bits of a random number, so files differ from one another and a
// hash that matches means the right file arrived.
QByteArray RandomBytes(int size)
{
    QByteArray data(size, '\0');
    for (char &c : data)
        c = char(QRandomGenerator::global()->generate());
    return data;
}

// Sets up a local server, an account store, a document and the adding side over a visible frame
// window. Settings are saved before the document is made, and the document gets the login prompt
// before it is opened. The constructor uses EXPECT_TRUE because ASSERT_TRUE contains a return
// statement that a constructor cannot have.
struct AddingTest : ::testing::Test
{
    AddingTest()
    {
        SaveDownloadSettings(Downloads(), [](DOWNLOAD_OPTIONS &download) {
            download.OnStartDL = 1;
            download.StartSetting = 1;
            download.AutoCategorize = 1;
            download.ShowDownloadStatus = 0;
        });
        QDir().mkpath(Downloads());
        CQNDownloadDoc::OPTIONS options;
        options.strDataFolder = home.DataHome() + QStringLiteral("/store");
        options.pAccounts = &accounts;
        doc = std::make_unique<CQNDownloadDoc>(options);
        prompts.SetAccounts(&accounts, [] {});
        doc->SetAuthPrompt(&prompt);
        EXPECT_TRUE(doc->OnNewDocument());
        frame.resize(400, 300);
        frame.show();
        adding = new CDownloadAdding(&frame, *doc);
        // Every address found is taken, as OK on the multi-URL dialog with all checked.
        adding->SetURLChooser([this](QStringList &urls, bool &showDialogEach, uint32_t &startChoice) {
            chooserSaw << urls;
            showDialogEach = false;
            startChoice = 1;
            return true;
        });
    }
    ~AddingTest() override
    {
        // Closing first ends a wait for a login, so that a worker is not left waiting in prompt
        // when the document goes. adding was given a reference to the document and so has to go
        // before it.
        prompt.Close();
        delete adding;
        doc.reset();
    }

    QString Downloads() const { return home.Path() + QStringLiteral("/dl"); }

    // mid(1) drops the leading slash: /f/file0.bin is asked for by URL but written as f/file0.bin,
    // relative to the server's folder.
    bool Serve(const QString &path, const QByteArray &data) { return nginx.WriteFile(path.mid(1), data); }

    // The stored download of the URL, completed with its file equal to data.
    bool Completed(const QString &url, const QByteArray &data, QString *file = nullptr)
    {
        return PumpUntil(
            [&] {
                // Ids are tried from 1 to 99, passing over those without an item. A match that is
                // not completed gives false and is polled again; once it is completed, the hashes
                // decide. The file name is handed out before the comparison, so it is set even
                // when the content is wrong.
                for (uint32_t id = 1; id < 100; ++id) {
                    DOWNLOAD_ITEM item;
                    if (!doc->Store().GetItem(id, item) || item.URLorg != url)
                        continue;
                    if (item.Status != STATUS_COMPLETED)
                        return false;
                    if (file)
                        *file = item.FileName;
                    return FileSha256(item.FileName) == Sha256(data);
                }
                return false;
            },
            60000);
    }

    // Takes the first match among ids 1 to 99. Without a match it returns a default-made item
    // rather than failing, so a caller that polls it cannot tell a missing download from a blank
    // one.
    DOWNLOAD_ITEM ItemOf(const QString &url)
    {
        for (uint32_t id = 1; id < 100; ++id) {
            DOWNLOAD_ITEM item;
            if (doc->Store().GetItem(id, item) && item.URLorg == url)
                return item;
        }
        return {};
    }

    // Members are destroyed in reverse order, so home, declared first, outlasts the document whose
    // store lies in it. prompt refers to prompts and therefore has to be declared after it.
    TempHome home;
    NginxServer nginx;
    CAccountStore accounts;
    CAuthPromptFactory prompts;
    CLoginPromptBridge prompt {prompts};
    std::unique_ptr<CQNDownloadDoc> doc;
    QWidget frame;
    CDownloadAdding *adding = nullptr;
    QStringList chooserSaw;
};

TEST_F(AddingTest, ADownloadTypedIntoTheDialogIsCheckedAddedAndCompletes)
{
    const QByteArray data = RandomBytes(700000);
    ASSERT_TRUE(Serve(QStringLiteral("/pics/Holiday.PNG"), data));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    const QString url = nginx.Url(QStringLiteral("/pics/Holiday.PNG"));

    bool checked = false;
    QString category, size;
    // OnCommand does not return until the modal dialog is closed, so the work on the dialog is
    // queued beforehand and runs in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<CNewDownloadDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        CTabNewSettings *page = dialog->SettingsPage();
        QTest::keyClicks(page->URLEdit(), url);
        page->CheckButton()->click();
        // No events have run since the click, so the check cannot have finished and OK must still
        // be disabled; PumpUntil then lets the answer arrive.
        EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "OK waits for the check";
        checked = PumpUntil([&] { return dialog->OkButton()->isEnabled(); });
        category = page->CategoryCombo()->currentText();
        size = page->SizeLabel()->text();
        EXPECT_EQ(page->FileNameEdit()->text(), QStringLiteral("Holiday.PNG"));
        SaveScreenshot(*dialog, QStringLiteral("new-download"), QStringLiteral("typed"));
        dialog->OkButton()->click();
    });
    QGuiApplication::clipboard()->clear();
    adding->OnCommand(CDownloadAdding::ID_FILE_NEW);
    EXPECT_TRUE(checked);
    EXPECT_EQ(category, CLanguageText::Load(173)) << "the pictures category by the file's type";
    EXPECT_NE(size, CLanguageText::Load(236));
    QString file;
    EXPECT_TRUE(Completed(url, data, &file));
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Holiday.PNG"))) << file.toStdString();
    EXPECT_TRUE(file.startsWith(Downloads() + QLatin1Char('/'))) << file.toStdString();
}

TEST_F(AddingTest, PastedDroppedAndListedAddressesBecomeDownloads)
{
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 6; ++i) {
        const QString path = QStringLiteral("/f/file%1.bin").arg(i);
        // Each file has its own length, 50000 for file 0 up to 55000 for file 5, besides its own
        // bytes, so a mix-up cannot pass.
        files.emplace_back(path, RandomBytes(50000 + i * 1000));
        ASSERT_TRUE(Serve(path, files.back().second));
    }
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    auto url = [&](int i) { return nginx.Url(files[size_t(i)].first); };

    // A paste of two addresses, one per line.
    QGuiApplication::clipboard()->setText(url(0) + QStringLiteral("\r\n") + url(1));
    adding->OnCommand(CDownloadAdding::ID_PASTE_URLS);

    // A browser's link drop; a file manager's drop adds nothing.
    auto drop = [&](QMimeData *mime) {
        // A drag enters first, as it does on a desktop: the drop goes to the widget that took it.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&frame, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&frame, &event);
        // Acceptance is what tells the two drops apart: links are taken, local files refused, even
        // though the latter also carry a text.
        return event.isAccepted();
    };
    QMimeData links;
    links.setUrls({QUrl(url(2)), QUrl(url(3))});
    EXPECT_TRUE(drop(&links));
    QMimeData localFiles;
    localFiles.setUrls({QUrl::fromLocalFile(home.Path() + QStringLiteral("/x.txt"))});
    localFiles.setText(QStringLiteral("file:///etc/passwd"));
    EXPECT_FALSE(drop(&localFiles));

    // A list file.
    const QString list = home.Path() + QStringLiteral("/urls.lst");
    QString error;
    ASSERT_TRUE(WriteURLListFile(list, {url(4), QStringLiteral("not an address"), url(5)}, error));
    const URL_LIST_READ read = ReadURLListFile(list);
    adding->Adder().AddURLList(read.lines);

    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(Completed(url(i), files[size_t(i)].second)) << i;
    // Two pasted, two dropped and two listed make 6; the local file and the line that is no
    // address left no entry.
    EXPECT_EQ(doc->Store().GetCount(), 6u);
    EXPECT_TRUE(chooserSaw.contains(url(0)) && chooserSaw.contains(url(1)))
        << "the paste went through the choice";
}

// Commands 20000 + i of the caption's "Video Detected" menu: entry i is added
// under its title; an index beyond the list adds nothing.
TEST_F(AddingTest, ADetectedVideoIsAddedUnderItsTitle)
{
    const QByteArray clip = RandomBytes(120000);
    ASSERT_TRUE(Serve(QStringLiteral("/v/stream1"), clip));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    // Entry 1 is the one under test, so mixing it up with entry 0 shows: no file is served for
    // /v/other.
    std::vector<VIDEO_PARSE_RESULT> videos = {{nginx.Url(QStringLiteral("/v/other")),
                                               QStringLiteral("Other.mp4")},
                                              {nginx.Url(QStringLiteral("/v/stream1")),
                                               QStringLiteral("My clip.mp4")}};
    CQNCaptionBar *caption = CQNCaptionBar::GetInstance();
    caption->SetVideoSource(
        [&videos](std::vector<VIDEO_PARSE_RESULT> &out) {
            out = videos;
            return int(out.size());
        },
        [] {});
    caption->UpdateDetectedVideos();
    EXPECT_FALSE(adding->AddDetectedVideo(2));
    EXPECT_FALSE(adding->AddDetectedVideo(-1));
    EXPECT_TRUE(adding->AddDetectedVideo(1));
    QString file;
    EXPECT_TRUE(Completed(nginx.Url(QStringLiteral("/v/stream1")), clip, &file));
    // The name comes from the title and not from the address, with the blank turned into an
    // underscore.
    EXPECT_TRUE(file.endsWith(QStringLiteral("/My_clip.mp4"))) << file.toStdString();
    EXPECT_EQ(doc->Store().GetCount(), 1u);
    // The caption bar is a shared instance and the source refers to the local videos, so it has to
    // be removed before the test returns.
    caption->SetVideoSource(nullptr, nullptr);
    caption->UpdateDetectedVideos();
}

// Adds a folder behind basic authentication. The base constructor has already run, but the server
// is not yet started, so its configuration can still be written here before Start().
struct LoginTest : AddingTest
{
    LoginTest()
    {
        const QString passwords =
            nginx.WritePasswordFile(QStringLiteral("users"), QStringLiteral("ann"), QStringLiteral("s3cret"));
        nginx.SetServerText(
            QStringLiteral("location /private/ { auth_basic \"Quarn test\"; auth_basic_user_file %1; }")
                .arg(passwords));
        data = RandomBytes(300000);
        EXPECT_TRUE(Serve(QStringLiteral("/private/p.bin"), data));
        EXPECT_TRUE(nginx.Start()) << nginx.Error().toStdString();
        url = nginx.Url(QStringLiteral("/private/p.bin"));
        QObject::connect(&prompts, &CAuthPromptFactory::promptOpened, [this](QDialog *d) { opened = d; });
    }
    QByteArray data;
    QString url;
    // QPointer turns null when the dialog is deleted, so a test can ask about a prompt that may be
    // gone.
    QPointer<QDialog> opened;
};

TEST_F(LoginTest, ThePromptIsAnsweredAndTheDownloadCompletes)
{
    adding->Adder().AddWithSettings(url, {}, {});
    ASSERT_TRUE(PumpUntil([&] { return !opened.isNull(); }));
    auto *dialog = qobject_cast<CAuthRequiredDialog *>(opened.data());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->PasswordEdit()->echoMode(), QLineEdit::Password);
    dialog->UserEdit()->setText(QStringLiteral("ann"));
    dialog->PasswordEdit()->setText(QStringLiteral("s3cret"));
    SaveScreenshot(*dialog, QStringLiteral("login-prompt"), QStringLiteral("asked"));
    dialog->accept();
    EXPECT_TRUE(Completed(url, data));
    EXPECT_EQ(ItemOf(url).UserName, QStringLiteral("ann"));
}

TEST_F(LoginTest, ACancelledPromptFailsTheDownloadWithTheLoginReason)
{
    adding->Adder().AddWithSettings(url, {}, {});
    ASSERT_TRUE(PumpUntil([&] { return !opened.isNull(); }));
    opened->reject();
    ASSERT_TRUE(PumpUntil([&] { return ItemOf(url).Status == STATUS_FAILED; }));
    EXPECT_EQ(ItemOf(url).StopReason, uint32_t(STOP_REASON_LOGIN));
}

TEST_F(LoginTest, AStopWhileThePromptIsOpenClosesIt)
{
    uint32_t id = 0;
    adding->Adder().AddDownload(url, {}, 1, {}, 1, &id);
    // Being visible is waited for too, so that the closing checked below is a real change; a
    // closed prompt may be hidden or deleted, and either counts.
    ASSERT_TRUE(PumpUntil([&] { return !opened.isNull() && opened->isVisible(); }));
    doc->StopDownloads({id});
    EXPECT_TRUE(PumpUntil([&] { return opened.isNull() || !opened->isVisible(); }));
    EXPECT_EQ(prompt.OpenPromptCount(), 0);
    EXPECT_TRUE(PumpUntil(
        [&] { return ItemOf(url).Status == STATUS_STOPPED || ItemOf(url).Status == STATUS_FAILED; }));
}

TEST(LoginPromptBridge, AWorkerThreadGetsTheAnswerAndCloseEndsEveryWait)
{
    CAuthPromptFactory prompts;
    CLoginPromptBridge bridge(prompts);
    QObject::connect(&prompts, &CAuthPromptFactory::promptOpened, [](QDialog *d) {
        auto *prompt = qobject_cast<CAuthRequiredDialog *>(d);
        prompt->UserEdit()->setText(QStringLiteral("u"));
        prompt->PasswordEdit()->setText(QStringLiteral("p"));
        prompt->accept();
    });
    std::atomic<bool> cancel {false};
    QString user, password;
    // -1 means that AskLogin has not returned; 1 is an answered prompt and 0 no login.
    std::atomic<int> answer {-1};
    std::thread worker([&] {
        answer = bridge.AskLogin(QStringLiteral("http://h/"), QStringLiteral("http://h/x"), user, password,
                                 &cancel);
    });
    // The prompt is answered from this thread's event loop while the worker waits, so joining
    // before pumping would hang both.
    EXPECT_TRUE(PumpUntil([&] { return answer.load() >= 0; }));
    // user and password are plain strings written by the worker; the join makes them complete
    // before they are read below.
    worker.join();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_EQ(user, QStringLiteral("u"));
    EXPECT_EQ(password, QStringLiteral("p"));

    // Nobody answers: Close ends the wait with "no login".
    QObject::disconnect(&prompts, &CAuthPromptFactory::promptOpened, nullptr, nullptr);
    // Set back from the first round's 1, or the wait below would end at once.
    answer = -1;
    std::thread waiting([&] {
        QString u, p;
        answer = bridge.AskLogin(QStringLiteral("http://h/"), QStringLiteral("http://h/y"), u, p, &cancel);
    });
    // Close() comes only once the prompt is counted, so that it ends a wait that has begun.
    ASSERT_TRUE(PumpUntil([&] { return bridge.OpenPromptCount() == 1; }));
    bridge.Close();
    EXPECT_TRUE(PumpUntil([&] { return answer.load() >= 0; }));
    waiting.join();
    EXPECT_EQ(answer.load(), 0);
    EXPECT_EQ(bridge.OpenPromptCount(), 0);
}

} // namespace
