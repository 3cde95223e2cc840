/*
 * Drives the notifier with a real download store, while fakes record sounds, program starts,
 * desktop notices and the messages posted to the main window. A test moves a download through the
 * store's states; the store's notices reach the notifier, perhaps on a job thread, and wait there
 * until Pump() runs the event loop on the test's thread. Only then do the fakes have something to
 * show, so options are set before the download moves and results are read after pumping. The last
 * test leaves the document out and uses the real program starter and sound player.
 */
#include "OpenedFiles.h"
#include "core/PostedMessage.h"
#include "core/QNDownloadDoc.h"
#include "core/WindowRegistry.h"
#include "dialogs/notifier/CanberraSoundPlayer.h"
#include "dialogs/notifier/DesktopNotices.h"
#include "dialogs/notifier/Notifier.h"
#include "dialogs/notifier/ProgramStarter.h"
#include "dialogs/notifier/SoundPlayer.h"
#include "support/TempHome.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QThread>
#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace quarn::test;

namespace {

// Records each path and the thread it was played from. The lock is there because a notifier that
// played on job threads would call this from several at once; the tests read the lists after those
// threads have been joined.
class FakeSound : public ISoundPlayer
{
public:
    void Play(const QString &path) override
    {
        std::lock_guard<std::mutex> guard(lock);
        played << path;
        threads.insert(std::this_thread::get_id());
    }
    std::mutex lock;
    QStringList played;
    std::set<std::thread::id> threads;
};

class FakeStarter : public IProgramStarter
{
public:
    // Program and arguments go into one list, so entry 0 is the program and entry 2 the second
    // argument. Each start counts as successful.
    bool Start(const QString &program, const QStringList &arguments) override
    {
        calls.push_back(QStringList {program} + arguments);
        return true;
    }
    std::vector<QStringList> calls;
};

// Both lists grow in the same call, so equal indexes belong to the same notice. Click() calls the
// handler held by the base class, as if the user had clicked the desktop's notice.
class FakeDesktop : public IDesktopNotices
{
public:
    bool Notify(const QString &summary, const QString &body, const QString &, int timeoutMs) override
    {
        notices.push_back({summary, body});
        timeouts.push_back(timeoutMs);
        return true;
    }
    void Click() { m_onClick(); }
    std::vector<std::pair<QString, QString>> notices;
    std::vector<int> timeouts;
};

// The main window as the notifier sees it: a window id that receives posts.
class OwnerStandIn : public QObject
{
public:
    // The cast is valid only after the type check. Returning true ends the handling of a posted
    // message here; other events take QObject's usual way.
    bool event(QEvent *event) override
    {
        if (event->type() != CPostedMessage::EventType())
            return QObject::event(event);
        messages.push_back(static_cast<CPostedMessage *>(event)->Message());
        return true;
    }
    int Count(uint32_t message) const
    {
        return static_cast<int>(std::count(messages.begin(), messages.end(), message));
    }
    std::vector<uint32_t> messages;
    // Declared last, so the window id is given up before the list that receives its messages.
    CWindowId id {this};
};

// Several rounds, because handling one event can post another, as a click posts a message to the
// owner. It returns early when nothing is pending and so does not wait for a timed slide to
// finish.
void Pump()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Starts with notices, scanning, two sounds and the shutdown all switched on; a test turns off
// what would disturb it.
class NotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CQNDownloadDoc::OPTIONS options;
        options.strDataFolder = home.DataHome() + QStringLiteral("/store");
        doc = std::make_unique<CQNDownloadDoc>(options);
        // Started and closed as the program does; nothing is handed to the
        // service, so no download runs.
        ASSERT_TRUE(doc->OnNewDocument());
        SOUNDS_OPTIONS sounds = doc->Settings().GetSounds();
        sounds.DownloadCompletedSndEn = sounds.DownloadStartedSndEn = 1;
        sounds.DownloadComplete = QStringLiteral("/snd/complete.wav");
        sounds.DownloadStarted = QStringLiteral("/snd/started.wav");
        doc->Settings().SetSounds(sounds);
        COMPLETION_OPTIONS completion = doc->Settings().GetCompletion();
        completion.ShowNotification = 1;
        completion.NotificationShowDelay = 5;
        completion.VirusCheck = 1;
        completion.VirusExe = QStringLiteral("/usr/bin/scanner");
        // %FILE% becomes the finished file's path as one argument. With "--scan" and "--quiet"
        // that makes three, so a recorded call has four entries including the program.
        completion.VirusParam = QStringLiteral("--scan %FILE% --quiet");
        // The shutdown is only a message to the owner. Here the owner merely records it, so the
        // machine keeps running.
        completion.ShutdownComputer = 1;
        doc->Settings().SetCompletion(completion);
        notifier = std::make_unique<CNotifier>(doc->Store(), doc->Settings());
        // The fakes are passed by address and are declared before the notifier, so they outlive
        // it.
        notifier->SetServices(&sound, &starter, &desktop);
        notifier->Create(nullptr, owner.id.Get());
        ASSERT_EQ(1,
                  notifier->SetSkin(QPixmap(
                      QStringLiteral(QUARN_SOURCE_DIR "/translations/pictures/notifier-lightblue.svg"))));
        // Read after the skin is set, as the text rectangle is derived from it with a margin of 10
        // and a top of 30.
        const QSize size = notifier->NotifierSize();
        notifier->SetTextFont(QStringLiteral("Verdana"), 85, 0, 4);
        notifier->SetTextColor(0, 0xC80000);
        notifier->SetTextRect(10, 30, size.width() - 10, size.height() - 10);
        // Comes last, so no store notice arrives before the services, the owner and the look are
        // in place.
        notifier->StartObserving();
    }
    // The notifier watches the document's store and uses its settings, so it has to go before the
    // document closes.
    void TearDown() override
    {
        notifier.reset();
        doc->OnCloseDocument();
    }

    // Only the store's entry is made, not the file. The check is an EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    uint32_t Add(const QString &name, int32_t status = STATUS_NOT_STARTED)
    {
        DOWNLOAD_ITEM item;
        item.URL = item.URLorg = QStringLiteral("http://127.0.0.1:9/") + name;
        item.FileName = home.Path() + QStringLiteral("/dl/") + name;
        item.Status = status;
        uint32_t id = 0;
        EXPECT_EQ(CDownloadStore::ADD_OK, doc->AddItem(id, item));
        return id;
    }
    // Walks the download through the states by hand, in the order a job would, without any
    // transfer. A failed ASSERT leaves only this helper, and the test goes on after it.
    void Run(uint32_t id)
    {
        ASSERT_TRUE(doc->Store().QueueItem(id));
        ASSERT_TRUE(doc->Store().SetConnecting(id));
        ASSERT_TRUE(doc->Store().SetDownloading(id));
    }
    // Runs on job threads too. The file name is read back from the store, so the completion
    // reports the path that Add() gave. The fixed progress of 20480 bytes in 4 seconds appears in
    // a notice as 20.00 KB and 0:00:04.
    void Complete(uint32_t id)
    {
        DOWNLOAD_ITEM item;
        ASSERT_TRUE(doc->Store().GetItem(id, item));
        JOB_PROGRESS progress;
        progress.nReceived = 20480;
        progress.nElapsed = 4;
        ASSERT_TRUE(doc->Store().CompleteItem(id, &progress, item.FileName));
    }

    // Members are destroyed from the bottom up: the notifier first, then the owner and the fakes,
    // then the document, and the home that holds its store last.
    TempHome home;
    std::unique_ptr<CQNDownloadDoc> doc;
    FakeSound sound;
    FakeStarter starter;
    FakeDesktop desktop;
    OwnerStandIn owner;
    std::unique_ptr<CNotifier> notifier;
};

TEST_F(NotifierTest, SeveralCompletionsAtOnceAreEachAnnouncedScannedAndTested)
{
    // The names contain a blank, a quote, a semicolon and "$(": characters that would break a
    // command line which is joined and split again.
    const uint32_t ids[] = {Add(QStringLiteral("a b.zip")), Add(QStringLiteral("c.iso")),
                            Add(QStringLiteral("d\" ; $(id).txt"))};
    for (uint32_t id : ids)
        Run(id);
    // Three job threads finish before the window handles the first message.
    std::vector<std::thread> jobs;
    // The id is captured by value, since the loop variable is gone by the time the thread may use
    // it.
    for (uint32_t id : ids)
        jobs.emplace_back([this, id] { Complete(id); });
    for (std::thread &job : jobs)
        job.join();
    // The jobs are done but this thread has run no events yet, so all three completions must still
    // be waiting.
    EXPECT_EQ(3u, notifier->QueuedCount());
    EXPECT_TRUE(sound.played.isEmpty()) << "no sound on a job thread";
    Pump();
    EXPECT_EQ(0u, notifier->QueuedCount());
    ASSERT_EQ(3u, starter.calls.size());
    QStringList scanned;
    for (const QStringList &call : starter.calls) {
        // A name split at its blank would show here: "a b.zip" would give five entries instead of
        // four.
        ASSERT_EQ(4, call.size());
        EXPECT_EQ(QStringLiteral("/usr/bin/scanner"), call[0]);
        EXPECT_EQ(QStringLiteral("--scan"), call[1]);
        EXPECT_EQ(QStringLiteral("--quiet"), call[3]);
        scanned << call[2];
    }
    // The threads finish in any order, so the paths are sorted before they are compared.
    scanned.sort();
    EXPECT_EQ((QStringList {home.Path() + QStringLiteral("/dl/a b.zip"),
                            home.Path() + QStringLiteral("/dl/c.iso"),
                            home.Path() + QStringLiteral("/dl/d\" ; $(id).txt")}),
              scanned);
    EXPECT_EQ(3, sound.played.count(QStringLiteral("/snd/complete.wav")));
    EXPECT_EQ(3, sound.played.count(QStringLiteral("/snd/started.wav")));
    // One element, and it is this thread: no sound was played from a job.
    EXPECT_EQ(std::set<std::thread::id> {std::this_thread::get_id()}, sound.threads);
    // How often the message comes is left open, since by the time the completions are handled all
    // three downloads may already be finished.
    EXPECT_GE(owner.Count(UM_SHUTDOWN_COMPUTER), 1);
    EXPECT_EQ(0, owner.Count(UM_EXIT_APP));
    // The first notice slides in; the two after it make it the general notice.
    EXPECT_TRUE(notifier->isVisible());
    EXPECT_EQ(CNotifierSlide::SlidingIn, notifier->Slide().GetState());
    EXPECT_TRUE(notifier->Slide().Texts().IsEmpty());
    SaveScreenshot(*notifier, QStringLiteral("notifier"), QStringLiteral("general"));
}

// The added sound comes with the store's insert notice: once for a download
// added without starting, and before the started sound for one that starts.
TEST_F(NotifierTest, AnAddedDownloadPlaysTheAddedSound)
{
    SOUNDS_OPTIONS sounds = doc->Settings().GetSounds();
    // The fixture does not set this switch or its file, so the test does both.
    sounds.DownloadAddedSndEn = 1;
    sounds.DownloadAdded = QStringLiteral("/snd/added.wav");
    doc->Settings().SetSounds(sounds);
    Add(QStringLiteral("later.iso"));
    Pump();
    EXPECT_EQ((QStringList {QStringLiteral("/snd/added.wav")}), sound.played);

    // Added as queued, so it can go to connecting without QueueItem(). The played list is not
    // cleared in between: the first download gave one entry, this one adds two, and the quiet one
    // at the end must leave it at three.
    const uint32_t id = Add(QStringLiteral("now.iso"), STATUS_QUEUED);
    ASSERT_TRUE(doc->Store().SetConnecting(id));
    Pump();
    EXPECT_EQ((QStringList {QStringLiteral("/snd/added.wav"), QStringLiteral("/snd/added.wav"),
                            QStringLiteral("/snd/started.wav")}),
              sound.played);

    // With its switch off, adding plays nothing.
    sounds.DownloadAddedSndEn = 0;
    doc->Settings().SetSounds(sounds);
    Add(QStringLiteral("quiet.iso"));
    Pump();
    EXPECT_EQ(3, sound.played.size());
}

// One download finishes while another is queued. The scan still runs, but the shutdown message
// must not go out while something waits to run.
TEST_F(NotifierTest, AWaitingDownloadHoldsTheEndBackAndNoticesCanBeOff)
{
    COMPLETION_OPTIONS completion = doc->Settings().GetCompletion();
    completion.ShowNotification = 0;
    doc->Settings().SetCompletion(completion);
    const uint32_t done = Add(QStringLiteral("done.bin"));
    const uint32_t queued = Add(QStringLiteral("queued.bin"));
    Add(QStringLiteral("stopped.bin"), STATUS_STOPPED);
    Add(QStringLiteral("failed.bin"), STATUS_FAILED);
    Run(done);
    // Queued and taken no further, so it is still waiting when the other one completes.
    ASSERT_TRUE(doc->Store().QueueItem(queued));
    Complete(done);
    Pump();
    EXPECT_EQ(1u, starter.calls.size()); // scanned without a notice
    EXPECT_FALSE(notifier->isVisible());
    EXPECT_EQ(0, owner.Count(UM_SHUTDOWN_COMPUTER));
    EXPECT_EQ(0, owner.Count(UM_EXIT_APP));
}

TEST_F(NotifierTest, AClickTellsTheOwnerWhichOpensTheFileOrItsFolder)
{
    COMPLETION_OPTIONS completion = doc->Settings().GetCompletion();
    completion.NotificationOpenOnClick = 1;
    completion.ShutdownComputer = 0;
    doc->Settings().SetCompletion(completion);
    const uint32_t id = Add(QStringLiteral("song.mp3"));
    ASSERT_TRUE(QDir().mkpath(home.Path() + QStringLiteral("/dl")));
    // Completing changes only the store's entry, so the file is created by hand at the path that
    // Add() gives.
    QFile file(home.Path() + QStringLiteral("/dl/song.mp3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Run(id);
    Complete(id);
    Pump();
    // With a single completion the slide carries the download's own name, unlike the general
    // notice, whose texts are empty.
    EXPECT_EQ(QStringLiteral("song.mp3"), notifier->Slide().Texts().strName);
    SaveScreenshot(*notifier, QStringLiteral("notifier"), QStringLiteral("completed"));

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(notifier.get(), &release);
    Pump();
    ASSERT_EQ(1, owner.Count(UM_NOTIFIER_CLICK));
    // What the owner does with it.
    ASSERT_FALSE(notifier->IsUpdateNoticeShowing());
    QStringList opened;
    // Replaces the real opener so that no program starts. The lambda refers to the local list, so
    // it must not be called after the test has returned.
    notifier->SetFileOpener([&](const QString &path) {
        opened << path;
        return true;
    });
    notifier->OpenClickedNotice();
    EXPECT_EQ(QStringList {file.fileName()}, opened);
    // Opening also puts the notice away at once, without waiting for a slide out.
    EXPECT_FALSE(notifier->isVisible());
    EXPECT_EQ(CNotifierSlide::Idle, notifier->Slide().GetState());
}

// For these names the default opener must be given the folder and not the file. The click itself
// is left out here; the owner's call is made directly.
TEST_F(NotifierTest, AClickedRunnableDownloadOpensItsFolderThroughTheOneRule)
{
    COMPLETION_OPTIONS completion = doc->Settings().GetCompletion();
    completion.NotificationOpenOnClick = 1;
    completion.ShutdownComputer = 0;
    doc->Settings().SetCompletion(completion);
    // Names the list always refused and the notice once opened.
    for (const QString &name : {QStringLiteral("a.run"), QStringLiteral("a.bin"), QStringLiteral("a.bat")}) {
        const uint32_t id = Add(name);
        ASSERT_TRUE(QDir().mkpath(home.Path() + QStringLiteral("/dl")));
        QFile file(home.Path() + QStringLiteral("/dl/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        Run(id);
        Complete(id);
        Pump();
        // New in each pass, so the list holds just this name's entry. The call below also closes
        // the notice, so the next completion gets one of its own instead of the general one.
        COpenedFiles files; // the default opener, as the program has it
        notifier->OpenClickedNotice();
        EXPECT_EQ(QStringList {home.Path() + QStringLiteral("/dl")}, files.opened) << name.toStdString();
    }
}

// "0: until clicked": the notice slides in and stays, far longer than a slide
// out takes, until it is clicked; the desktop's notice gets no time-out either.
TEST_F(NotifierTest, ANoticeTimeOfZeroKeepsTheNoticeUntilItIsClicked)
{
    COMPLETION_OPTIONS completion = doc->Settings().GetCompletion();
    completion.NotificationShowDelay = 0;
    completion.ShutdownComputer = 0;
    doc->Settings().SetCompletion(completion);
    const uint32_t id = Add(QStringLiteral("kept.zip"));
    Run(id);
    Complete(id);
    // Ends when the condition holds or the time is up and does not say which, so the caller has to
    // check the state afterwards.
    const auto pumpUntil = [](const std::function<bool()> &done, int ms) {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    pumpUntil([this] { return notifier->Slide().GetState() == CNotifierSlide::Staying; }, 10000);
    ASSERT_EQ(CNotifierSlide::Staying, notifier->Slide().GetState());
    // The condition is never true, so this runs events for the full time and gives the notice
    // every chance to leave.
    pumpUntil([] { return false; }, 1500); // several slide-out times
    EXPECT_EQ(CNotifierSlide::Staying, notifier->Slide().GetState());
    EXPECT_TRUE(notifier->isVisible());
    SaveScreenshot(*notifier, QStringLiteral("notifier"), QStringLiteral("until-clicked"));
    notifier->OpenClickedNotice();
    EXPECT_EQ(CNotifierSlide::Idle, notifier->Slide().GetState());
    EXPECT_FALSE(notifier->isVisible());

    // The second download goes to the desktop service instead of the window. The first never did,
    // so its list holds exactly one time-out, and the zero from the options must arrive there
    // unchanged.
    notifier->SetCanPlaceWindows(false);
    const uint32_t second = Add(QStringLiteral("second.zip"));
    Run(second);
    Complete(second);
    Pump();
    ASSERT_EQ(1u, desktop.timeouts.size());
    EXPECT_EQ(0, desktop.timeouts[0]) << "a desktop notice without a time-out stays until clicked";
}

// When the program cannot place its own window, the desktop service gets the same texts, and a
// click there takes the same way through the owner.
TEST_F(NotifierTest, WithoutWindowPlacementTheDesktopServiceShowsTheSameNotice)
{
    notifier->SetCanPlaceWindows(false);
    COMPLETION_OPTIONS completion = doc->Settings().GetCompletion();
    completion.NotificationOpenOnClick = 1;
    doc->Settings().SetCompletion(completion);
    const uint32_t id = Add(QStringLiteral("movie.mkv"));
    ASSERT_TRUE(QDir().mkpath(home.Path() + QStringLiteral("/dl")));
    QFile file(home.Path() + QStringLiteral("/dl/movie.mkv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Run(id);
    Complete(id);
    Pump();
    EXPECT_FALSE(notifier->isVisible());
    ASSERT_EQ(1u, desktop.notices.size());
    EXPECT_EQ(QStringLiteral("movie.mkv"), desktop.notices[0].first);
    // 20480 / 1024 gives 20.00 KB, and 4 seconds are written as 0:00:04; both come from
    // Complete().
    EXPECT_TRUE(desktop.notices[0].second.contains(QStringLiteral("20.00 KB")));
    EXPECT_TRUE(desktop.notices[0].second.contains(QStringLiteral("0:00:04")));
    // The desktop's click must reach the owner as the same message that a click on the window
    // posts.
    desktop.Click();
    Pump();
    EXPECT_EQ(1, owner.Count(UM_NOTIFIER_CLICK));
    QStringList opened;
    notifier->SetFileOpener([&](const QString &path) {
        opened << path;
        return true;
    });
    notifier->OpenClickedNotice();
    EXPECT_EQ(QStringList {file.fileName()}, opened);
}

TEST_F(NotifierTest, AnUpdateNoticeFromAnotherThreadIsShownAndDrawn)
{
    // The call only posts. The thread has ended before the pump starts, so the window is changed
    // on this thread alone.
    std::thread checker(
        [this] { notifier->PostUpdateNotice(QStringLiteral("6.3"), QStringLiteral("Quarn 6.3 is out")); });
    checker.join();
    Pump();
    EXPECT_TRUE(notifier->IsUpdateNoticeShowing());
    EXPECT_TRUE(notifier->isVisible());
    SaveScreenshot(*notifier, QStringLiteral("notifier"), QStringLiteral("update"));
}

TEST(NotifierServicesTest, TheScannerStartsWithoutAShellAndAMissingSoundPlaysNothing)
{
    TempHome home;
    // A name a shell would run commands from: touch gets it as one argument.
    const QString path = home.Path() + QStringLiteral("/x\" ; touch pwned ; $(id) `id`.zip");
    CSpawnProgramStarter starter;
    // Start() returns once the program runs, not when it has finished, so the file is awaited
    // below for up to ten seconds.
    ASSERT_TRUE(starter.Start(QStringLiteral("/usr/bin/touch"), {path}));
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(path));
    // One file with the whole odd name; a name cut into several arguments would have left more
    // than one or a different one.
    EXPECT_EQ(1u, QDir(home.Path()).entryList(QDir::Files).size());
    // A program that does not exist is reported by the return value, not only later in the child.
    EXPECT_FALSE(starter.Start(QStringLiteral("/no/such/scanner"), {path}));

    EXPECT_FALSE(starter.Start(QStringLiteral("touch"), {path})) << "a path as it stands, no search";

    // Started as every program Quarn starts: standard input and error on
    // /dev/null, and no other descriptor of ours (a plain one stands for the
    // store's and the sockets' descriptors).
    const int ours = ::open("/dev/null", O_RDONLY);
    // Numbers 0 to 2 are the standard descriptors, which a child has anyway, so a lower one would
    // prove nothing.
    ASSERT_GE(ours, 3);
    const QString report = home.Path() + QStringLiteral("/descriptors");
    // "sh" fills $0 and the report's path becomes $1. $$ is the shell itself, so its own
    // descriptors are listed and not those of readlink or ls. The report is written under another
    // name and then renamed, so once it exists it is complete. Our descriptor stays open until
    // then.
    ASSERT_TRUE(starter.Start(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"),
                               QStringLiteral(
                                   "{ readlink /proc/$$/fd/0 /proc/$$/fd/2; ls /proc/$$/fd; } > \"$1.part\";"
                                   " mv \"$1.part\" \"$1\""),
                               QStringLiteral("sh"), report}));
    QDeadlineTimer reported(10000);
    while (!QFile::exists(report) && !reported.hasExpired())
        QThread::msleep(10);
    ::close(ours);
    QFile lines(report);
    ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
    const QStringList seen = QString::fromUtf8(lines.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Guards the two index accesses below; the first lines are the targets of descriptors 0 and 2,
    // the rest are descriptor numbers.
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen[0], QStringLiteral("/dev/null"));
    EXPECT_EQ(seen[1], QStringLiteral("/dev/null"));
    // Looks only for our number, because the shell may hold descriptors of its own.
    EXPECT_FALSE(seen.mid(2).contains(QString::number(ours))) << seen.join(QLatin1Char(' ')).toStdString();

    // There is nothing to compare here: the calls just have to return for a missing file, an empty
    // path and the empty file that touch made.
    CCanberraSoundPlayer player;
    player.Play(home.Path() + QStringLiteral("/missing.wav"));
    player.Play(QString());
    player.Play(path); // not a sound: no error, nothing to hear
}

} // namespace
