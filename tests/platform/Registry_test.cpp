/*
 * Runs the registry calls against real hive files in a temporary home and checks both what the
 * calls return and what is on disk. Handles name keys, each change goes to the root's hive file,
 * and reads follow that file when someone else replaces it. Several tests fork or start threads to
 * show that writers sharing a hive lose nothing, alone or in a batch. The rest cover hives that
 * are damaged, too large or not files, locks held too long, and the limits on names and sizes.
 * Tests that expect a warning catch it through an EventLog sink.
 */
#include "platform/EventLog.h"
#include "platform/Registry.h"
#include "platform/RegistryBatch.h"
#include "platform/RegistryHive.h"
#include "platform/RegistryText.h"
#include "support/TempHome.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

using quarn::test::FileContent;
using quarn::test::PutFile;

// Has three components, which the depth test counts on, and is written out in full in the hive
// texts below; a change here must be made there too.
const QString kKey = QStringLiteral("Software\\Quarn Software\\QuarnDM");

// Keeps just the permission bits. A path that cannot be examined gives 0, which no test expects,
// so a missing file fails the comparison.
quint32 Mode(const QString &path)
{
    struct stat info
    {
    };
    return stat(path.toUtf8().constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// An open key that closes itself.
struct Key
{
    // Filled through its address by RegOpenKey or RegCreateKey, and left null when they fail, in
    // which case nothing is closed. Use a Key for one handle and do not copy it: a second fill
    // would lose the first handle, and a copy would close the same one twice.
    HKEY handle = nullptr;
    ~Key()
    {
        if (handle)
            RegCloseKey(handle);
    }
};

// Stores the number low byte first whatever the host's byte order, as the readers decode it, and
// returns the code from RegSetValue so that a test can expect a failure as well.
long SetDword(HKEY key, const QString &name, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return RegSetValue(key, name, REG_DWORD, bytes, 4);
}

// Waits for a child for at most `seconds`, then kills it; true when it exited 0.
bool WaitChild(pid_t pid, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so the loop can watch the
    // deadline instead of blocking on a child that hangs.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits again after the kill, this time blocking, so that no zombie process is left
            // behind.
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal has no exit code, so that is checked first and counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(Registry, HivesLiveWhereTheEnvironmentSays)
{
    // Declared before the keys and so destroyed after them: the handles are closed while the
    // temporary home is still there. The other tests keep this order.
    quarn::test::TempHome home;
    EXPECT_EQ(RegHiveFile(HKEY_CURRENT_USER), home.ConfigHome() + "/Quarn Software/user.reg");
    EXPECT_EQ(RegHiveFile(HKEY_LOCAL_MACHINE), home.MachineHive());

    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.handle, "Value", 7), ERROR_SUCCESS);
    // The folder and the hive are open to their owner alone.
    EXPECT_EQ(Mode(home.ConfigHome() + "/Quarn Software"), 0700u);
    EXPECT_EQ(Mode(home.ConfigHome() + "/Quarn Software/user.reg"), 0600u);
    const QByteArray text = FileContent(home.ConfigHome() + "/Quarn Software/user.reg");
    EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\n"));
    EXPECT_TRUE(
        text.contains("[HKEY_CURRENT_USER\\Software\\Quarn Software\\QuarnDM]\n\"Value\"=dword:00000007\n"))
        << text.constData();

    Key machine;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, kKey, &machine.handle), ERROR_SUCCESS);
    // The literal is "/opt" as UTF-16, low byte first: 4 characters, 8 bytes, no terminator. Each
    // \0 escape ends at the letter after it because that is no octal digit.
    ASSERT_EQ(RegSetValue(machine.handle, "Install_Dir", REG_SZ, "/\0o\0p\0t\0", 8), ERROR_SUCCESS);
    EXPECT_TRUE(
        FileContent(home.MachineHive()).contains("[HKEY_LOCAL_MACHINE\\Software\\Quarn Software\\QuarnDM]"));
}

TEST(Registry, KeysAndValuesByHandle)
{
    quarn::test::TempHome home;
    Key missing;
    // Opening does not create a key; the handle must stay null so that Key has nothing to close.
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, kKey, &missing.handle), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing.handle, nullptr);

    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    Key again;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "SOFTWARE\\quarn software\\QUARNDM", &again.handle),
              ERROR_SUCCESS);
    // Count is written before Blob, and the enumeration below relies on that order.
    ASSERT_EQ(SetDword(key.handle, "Count", 1), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValue(key.handle, "Blob", REG_BINARY, "\x01\x02\x03", 3), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(again.handle, "COUNT", 2), ERROR_SUCCESS) << "same value, other case";

    quint32 type = 0;
    char buffer[8] = {};
    quint32 size = sizeof buffer;
    ASSERT_EQ(RegQueryValue(key.handle, "count", &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, quint32(REG_DWORD));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(qFromLittleEndian<quint32>(buffer), 2u);

    // size goes in as the room in the buffer and comes out as the length of the data. With room
    // for 2 and a value of 3 bytes the call fails but still reports 3, so a caller can retry with
    // enough room.
    size = 2;
    EXPECT_EQ(RegQueryValue(key.handle, "Blob", &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 3u);
    size = 0;
    // Without a buffer the call just asks for the length, so a size of 0 is no error here.
    EXPECT_EQ(RegQueryValue(key.handle, "Blob", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(RegQueryValue(key.handle, "Nothing", &type, buffer, &size), ERROR_FILE_NOT_FOUND);

    QString name;
    QByteArray data;
    ASSERT_EQ(RegEnumValue(key.handle, 0, &name, &type, &data), ERROR_SUCCESS);
    // The write through the other handle used "COUNT"; it changed the data but neither the name
    // nor the place in the list.
    EXPECT_EQ(name, "Count") << "the first spelling stays";
    ASSERT_EQ(RegEnumValue(key.handle, 1, &name, &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(name, "Blob");
    EXPECT_EQ(data, QByteArray("\x01\x02\x03"));
    EXPECT_EQ(RegEnumValue(key.handle, 2, &name, &type, &data), ERROR_NO_MORE_ITEMS);

    EXPECT_EQ(RegDeleteValue(key.handle, "BLOB"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key.handle, "Blob"), ERROR_FILE_NOT_FOUND);

    Key accounts, deeper;
    ASSERT_EQ(RegCreateKey(key.handle, "Accounts", &accounts.handle), ERROR_SUCCESS);
    // Creates Profile on the way to MainFrame. The enumeration that follows lists direct subkeys,
    // so it shows Profile and not MainFrame.
    ASSERT_EQ(RegCreateKey(key.handle, "Profile\\MainFrame", &deeper.handle), ERROR_SUCCESS);
    ASSERT_EQ(RegEnumKey(key.handle, 0, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Accounts");
    ASSERT_EQ(RegEnumKey(key.handle, 1, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Profile");
    EXPECT_EQ(RegEnumKey(key.handle, 2, &name), ERROR_NO_MORE_ITEMS);

    // RegDeleteKey refuses a key that has subkeys and leaves it as it is; RegDeleteTree takes the
    // subkeys along.
    EXPECT_EQ(RegDeleteKey(key.handle, "Profile"), ERROR_KEY_HAS_CHILDREN);
    EXPECT_EQ(RegDeleteTree(key.handle, "Profile"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(key.handle, "Accounts"), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumKey(key.handle, 0, &name), ERROR_NO_MORE_ITEMS);
    // This handle names Profile\MainFrame, which went with the tree. It stays usable, and writing
    // through it makes the key anew.
    EXPECT_EQ(SetDword(deeper.handle, "X", 1), ERROR_SUCCESS) << "a deleted key comes back on write";

    // A name is written within one line of the hive text, so a name with a line break is turned
    // down before anything is stored.
    EXPECT_EQ(RegSetValue(key.handle, "bad\nname", REG_DWORD, "\0\0\0\0", 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS) << "the roots stay open";
}

TEST(Registry, ReadersSeeAnotherWritersChange)
{
    quarn::test::TempHome home;
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.handle, "Flag", 1), ERROR_SUCCESS);

    // Another process replaces the hive (same size, same second) as writers do.
    const QString hive = RegHiveFile(key.handle);
    QByteArray text = FileContent(hive);
    text.replace("dword:00000001", "dword:00000002");
    // Written under another name and then renamed over the hive, so a reader finds either the old
    // file or the new one, not half of one. The new text has the same length, so a size check
    // alone would miss the change.
    PutFile(hive + ".new", text);
    ASSERT_EQ(rename((hive + ".new").toUtf8().constData(), hive.toUtf8().constData()), 0);

    QByteArray data;
    ASSERT_EQ(RegQueryValue(key.handle, "Flag", nullptr, &data), ERROR_SUCCESS);
    EXPECT_EQ(qFromLittleEndian<quint32>(data.constData()), 2u);

    ASSERT_TRUE(QFile::remove(hive));
    // Once the file is gone the value must be gone too; an answer from what was read earlier would
    // be wrong.
    EXPECT_EQ(RegQueryValue(key.handle, "Flag", nullptr, &data), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing)
{
    quarn::test::TempHome home;
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    constexpr int kProcesses = 4;
    constexpr int kValues = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child counts its failures and reports them through its exit code, since a gtest
        // assertion in it would not reach the parent. _exit skips the destructors of home and key,
        // which belong to the parent.
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kValues; ++i) {
                HKEY own = nullptr;
                failures += RegCreateKey(HKEY_CURRENT_USER, kKey, &own) != ERROR_SUCCESS;
                // Steps of 1000 keep the numbers of the processes apart: process 2 writes 2007 for
                // i = 7. A value stored under the wrong name would show below.
                failures += SetDword(own, QStringLiteral("p%1-%2").arg(p).arg(i), quint32(p * 1000 + i)) != 0;
                RegCloseKey(own);
            }
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children)
        EXPECT_TRUE(WaitChild(pid, 60)) << "a writer failed or hung";

    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kValues; ++i) {
            QByteArray data;
            // Looks up "P" where the children wrote "p", so names must match without case. All 160
            // values have to be there: a writer that saved an older copy of the hive would have
            // dropped some of the others'.
            ASSERT_EQ(RegQueryValue(key.handle, QStringLiteral("P%1-%2").arg(p).arg(i), nullptr, &data),
                      ERROR_SUCCESS)
                << p << "-" << i;
            EXPECT_EQ(qFromLittleEndian<quint32>(data.constData()), quint32(p * 1000 + i));
        }
    }
}

// Writes made together rewrite the file once: this process reads its own
// writes at once, others see them at the batch's end, and what another
// process wrote meanwhile is kept.
TEST(Registry, ABatchOfWritesIsOneWriteOfTheFile)
{
    quarn::test::TempHome home;
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    const QString hive = RegHiveFile(HKEY_CURRENT_USER);
    // The child waits on this pipe for one byte, which lets the parent choose the moment of the
    // child's write.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Forked before the batch is opened, so the child has no batch of its own and its write goes
    // to the file at once.
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        char go = 0;
        (void)!read(ready[0], &go, 1);
        HKEY own = nullptr;
        const bool ok = RegOpenKey(HKEY_CURRENT_USER, kKey, &own) == ERROR_SUCCESS
            && SetDword(own, QStringLiteral("other"), 7) == ERROR_SUCCESS;
        _exit(ok ? 0 : 1);
    }
    close(ready[0]);

    // The child counts its writes in its own memory, so the difference checked at the end covers
    // this process alone.
    const int before = RegistryHive::WriteCount();
    {
        // The braces matter: the batch is written when this object is destroyed, and the checks
        // after the block need that to have happened.
        RegistryBatch batch;
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(SetDword(key.handle, QStringLiteral("v%1").arg(i), quint32(i)), ERROR_SUCCESS);
        {
            RegistryBatch nested; // ends inside the outer one: writes nothing yet
            Key sub;
            ASSERT_EQ(RegCreateKey(key.handle, QStringLiteral("Sub"), &sub.handle), ERROR_SUCCESS);
            ASSERT_EQ(SetDword(sub.handle, QStringLiteral("deep"), 9), ERROR_SUCCESS);
        }
        QByteArray data;
        ASSERT_EQ(RegQueryValue(key.handle, QStringLiteral("v49"), nullptr, &data), ERROR_SUCCESS)
            << "this process reads what it wrote";
        EXPECT_EQ(qFromLittleEndian<quint32>(data.constData()), 49u);
        EXPECT_EQ(RegistryHive::WriteCount(), before) << "nothing written inside the batch";
        // Reads the file itself, past the registry calls, to see what another process would see.
        EXPECT_FALSE(FileContent(hive).contains("\"v0\"")) << "others do not see it yet";

        (void)!write(ready[1], "g", 1); // the other process writes meanwhile
        // The child exits with 0 only if its write went through while the batch was still open. An
        // open batch must therefore not keep other writers locked out.
        EXPECT_TRUE(WaitChild(other, 30));
    }
    close(ready[1]);
    EXPECT_EQ(RegistryHive::WriteCount(), before + 1) << "the batch is one write";
    const QByteArray text = FileContent(hive);
    EXPECT_TRUE(text.contains("\"v0\"") && text.contains("\"v49\"") && text.contains("\"deep\""));
    // The child's value reached the file after the batch had begun, so the batch has to add its
    // changes to the file's present contents, not write back the state it started from.
    EXPECT_TRUE(text.contains("\"other\"")) << "the other process's value is kept";
}

TEST(Registry, ThreadsOfOneProcessShareTheHiveSafely)
{
    quarn::test::TempHome home;
    constexpr int kThreads = 4;
    constexpr int kValues = 25;
    // Both are shared between threads without a lock and so have to be atomic; writing tells the
    // reader when to stop.
    std::atomic<bool> writing {true};
    std::atomic<int> failures {0};
    std::thread reader([&] {
        while (writing) {
            HKEY key = nullptr;
            // Fails until one of the writers has created the key, which is no error here; the
            // reader tries again.
            if (RegOpenKey(HKEY_CURRENT_USER, kKey, &key) != ERROR_SUCCESS)
                continue;
            QString name;
            QByteArray data;
            // Each value in this test is a dword, so any other length means that the reader saw a
            // half-made change.
            for (quint32 i = 0; RegEnumValue(key, i, &name, nullptr, &data) == ERROR_SUCCESS; ++i)
                failures += data.size() != 4;
            RegCloseKey(key);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the thread runs. The rest is
        // captured by reference, which holds because the threads are joined before those variables
        // go away.
        writers.emplace_back([&, t] {
            for (int i = 0; i < kValues; ++i) {
                Key key;
                failures += RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle) != ERROR_SUCCESS;
                failures += SetDword(key.handle, QStringLiteral("t%1-%2").arg(t).arg(i), quint32(i)) != 0;
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    // Cleared after the writers are joined, so that the reader runs against them to the end, and
    // before the reader is joined, since it would not leave its loop otherwise.
    writing = false;
    reader.join();
    EXPECT_EQ(failures, 0);

    Key key;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    quint32 count = 0;
    // The outputs may all be null when just the count is wanted. 4 threads with 25 names each must
    // give 100 values.
    while (RegEnumValue(key.handle, count, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
        ++count;
    EXPECT_EQ(count, quint32(kThreads * kValues));
}

TEST(Registry, AnUnparsableHiveIsSetAsideNotOverwritten)
{
    quarn::test::TempHome home;
    std::vector<EventLog::Event> events;
    // The sink refers to the local vector, so it has to be taken off before the vector goes out of
    // scope.
    EventLog::SetSink([&](const EventLog::Event &e) { events.push_back(e); });

    const QString folder = home.ConfigHome() + "/Quarn Software";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The header and the key line are sound and only the dword is damaged. The file does not
    // contain kKey, so creating that key is already the first write, and the old file must be set
    // aside by then.
    const QByteArray broken =
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:zz\n";
    PutFile(folder + "/user.reg", broken);

    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.handle, "Fresh", 1), ERROR_SUCCESS);
    EventLog::SetSink({});

    const QStringList aside = QDir(folder).entryList({"user.reg.broken-*"});
    // Creating the key and setting the value are two writes, but the old file is set aside once.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(QRegularExpression("^user\\.reg\\.broken-\\d{14}$").match(aside.first()).hasMatch())
        << aside.first().toStdString();
    EXPECT_EQ(FileContent(folder + "/" + aside.first()), broken) << "kept byte for byte";
    EXPECT_TRUE(FileContent(folder + "/user.reg").contains("\"Fresh\"=dword:00000001"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventLog::Warning);
    EXPECT_TRUE(events[0].strings.join(' ').contains(aside.first()));
}

TEST(Registry, AWriterGivesUpOnALockHeldTooLong)
{
    quarn::test::TempHome home;
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.handle, "Kept", 1), ERROR_SUCCESS);
    const QString hive = RegHiveFile(key.handle);
    const QByteArray before = FileContent(hive);

    // Another process (here: another open file description) sits on the lock.
    const int holder = open((hive + ".lock").toUtf8().constData(), O_RDWR | O_CLOEXEC);
    // The lock file is opened without O_CREAT, so it must already exist from the writes above.
    ASSERT_GE(holder, 0);
    // A flock lock belongs to the open file description, not to the process. A second open of the
    // same file therefore competes with it, and one process is enough for this test.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    // Shortens the wait, so the refused write below ends soon.
    RegistryHive::SetLockWaitMs(200);
    EXPECT_EQ(SetDword(key.handle, "Kept", 2), ERROR_LOCK_VIOLATION);
    // A write that gave up on the lock must not have touched the file.
    EXPECT_EQ(FileContent(hive), before);
    QByteArray data;
    EXPECT_EQ(RegQueryValue(key.handle, "Kept", nullptr, &data), ERROR_SUCCESS) << "readers need no lock";

    // Closing the one descriptor of this description releases the lock, so the same write now
    // succeeds.
    close(holder);
    EXPECT_EQ(SetDword(key.handle, "Kept", 2), ERROR_SUCCESS);
    // The wait is a setting of the whole process, so it must not stay at 200 ms for the tests that
    // run after this one.
    RegistryHive::SetLockWaitMs(0);
}

TEST(Registry, AHiveThatCannotBeReadIsLeftAlone)
{
    quarn::test::TempHome home;
    // A folder where the hive should be: unreadable as a file, even for root.
    const QString hive = home.ConfigHome() + "/Quarn Software/user.reg";
    // mkpath makes user.reg itself a folder. The folder inside serves as a mark that its contents
    // were left in place.
    ASSERT_TRUE(QDir().mkpath(hive + "/inside"));

    Key key;
    EXPECT_NE(RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    EXPECT_TRUE(QFileInfo(hive + "/inside").isDir());
    // Unlike the FIFO or the link in a later test, a folder is not moved aside: the call fails and
    // everything stays where it was.
    EXPECT_TRUE(QDir(home.ConfigHome() + "/Quarn Software").entryList({"*.broken-*"}).isEmpty());
}

namespace {

QByteArray DeepKeyHive(int depth, int nameLength)
{
    QByteArray text = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER";
    for (int i = 0; i < depth; ++i)
        text += '\\' + QByteArray(nameLength, 'k');
    return text + "]\n\"Old\"=dword:00000001\n";
}

// The child's exit code: 0 when the registry started afresh after setting the
// hive aside with one warning that names `reason`.
int StartAfreshAfterSettingAside(const QString &reason)
{
    // Runs in a forked child, where the exit code is the only report. Each step has its own code:
    // 2 for creating the key, 3 for writing, 4 for reading, 5 for a wrong number or type of
    // events, 6 for a warning without the reason.
    std::vector<EventLog::Event> events;
    EventLog::SetSink([&](const EventLog::Event &e) { events.push_back(e); });
    HKEY key = nullptr;
    if (RegCreateKey(HKEY_CURRENT_USER, kKey, &key) != ERROR_SUCCESS)
        return 2;
    if (SetDword(key, "Fresh", 1) != ERROR_SUCCESS)
        return 3;
    QByteArray data;
    if (RegQueryValue(key, "Fresh", nullptr, &data) != ERROR_SUCCESS)
        return 4;
    RegCloseKey(key);
    if (events.size() != 1 || events[0].type != EventLog::Warning)
        return 5;
    return events[0].strings.join(' ').contains(reason) ? 0 : 6;
}

} // namespace

TEST(Registry, AHiveBeyondItsBoundsOrNotAFileIsSetAside)
{
    const struct
    {
        const char *what;
        // Puts the unusable object where the hive belongs. The folder must exist by then.
        std::function<void(const QString &hive)> make;
        const char *reason; // in the warning
        mode_t kind;        // of what was set aside
    } cases[] = {
        {"a key path of 20,000 components", [](const QString &hive) { PutFile(hive, DeepKeyHive(20000, 1)); },
         "line 2", S_IFREG},
        {"a key name of 256 characters", [](const QString &hive) { PutFile(hive, DeepKeyHive(1, 256)); },
         "line 2", S_IFREG},
        {"a file over 16 MiB",
         [](const QString &hive) {
             PutFile(hive, "Windows Registry Editor Version 5.00\n");
             // truncate lengthens the short file to one byte over the bound without writing the
             // data, so the case costs almost no disk space.
             ASSERT_EQ(truncate(hive.toUtf8().constData(), 16 * 1024 * 1024 + 1), 0); // sparse
         },
         "16 MiB", S_IFREG},
        {"a FIFO", [](const QString &hive) { ASSERT_EQ(mkfifo(hive.toUtf8().constData(), 0600), 0); },
         "not a regular file", S_IFIFO},
        {"a link to a device",
         [](const QString &hive) { ASSERT_EQ(symlink("/dev/null", hive.toUtf8().constData()), 0); },
         "not a regular file", S_IFLNK},
    };
    for (const auto &c : cases) {
        // A fresh home for each case, so that a file set aside by one is not counted in the next.
        quarn::test::TempHome home;
        const QString folder = home.ConfigHome() + "/Quarn Software";
        const QString hive = folder + "/user.reg";
        ASSERT_TRUE(QDir().mkpath(folder));
        c.make(hive);

        // In a child: before, a FIFO blocked the reader for ever.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(StartAfreshAfterSettingAside(c.reason));
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // If the loop has already collected the child, this call returns -1 and leaves status
        // alone; 0 means the child is still running after the deadline. That tells a hang from a
        // child that ended.
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << c.what << ": the registry hung";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.what << ": child ended with " << status;

        // QDir::System is needed because a FIFO or a link to a device is not listed as an ordinary
        // file.
        const QStringList aside = QDir(folder).entryList({"user.reg.broken-*"}, QDir::System | QDir::Files);
        EXPECT_EQ(aside.size(), 1) << c.what;
        struct stat info
        {
        };
        // lstat looks at the link itself; stat would follow it and report the device. The size is
        // checked first because first() needs an entry.
        if (aside.size() == 1 && lstat((folder + "/" + aside.first()).toUtf8().constData(), &info) == 0) {
            EXPECT_EQ(info.st_mode & S_IFMT, c.kind) << c.what;
        }
        EXPECT_TRUE(FileContent(hive).contains("\"Fresh\"=dword:00000001")) << c.what;
        EXPECT_FALSE(FileContent(hive).contains("Old")) << c.what;
    }
}

TEST(Registry, ADamagedLineIsSkippedAndTheOriginalKeptBeforeTheFirstWrite)
{
    quarn::test::TempHome home;
    std::vector<EventLog::Event> events;
    EventLog::SetSink([&](const EventLog::Event &e) { events.push_back(e); });
    const QString folder = home.ConfigHome() + "/Quarn Software";
    const QString hive = folder + "/user.reg";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray damaged = "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_CURRENT_USER\\Software\\Quarn Software\\QuarnDM]\n"
                               "\"Kept\"=dword:00000001\n"
                               "\"Bad\"=dword:0000\xff\n"
                               "\"Also kept\"=\"text\"\n";
    PutFile(hive, damaged);

    Key key;
    // Opened, not created, so that this part of the test does nothing but read.
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    QByteArray data;
    ASSERT_EQ(RegQueryValue(key.handle, "Kept", nullptr, &data), ERROR_SUCCESS) << "the rest loads";
    EXPECT_EQ(qFromLittleEndian<quint32>(data.constData()), 1u);
    EXPECT_EQ(RegQueryValue(key.handle, "Also kept", nullptr, &data), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValue(key.handle, "Bad", nullptr, &data), ERROR_FILE_NOT_FOUND);
    Key same;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKey, &same.handle), ERROR_SUCCESS)
        << "finds it: writes nothing";
    // The damaged line is skipped in memory alone. As long as nobody writes, the file stays as it
    // is, and there is neither a copy nor a warning.
    EXPECT_EQ(FileContent(hive), damaged) << "reading rewrites nothing";
    EXPECT_TRUE(QDir(folder).entryList({"user.reg.broken-*"}).isEmpty());
    EXPECT_TRUE(events.empty());

    // The first real change. Rewriting the hive would lose the bad line for good, so the original
    // must be kept aside before that.
    ASSERT_EQ(SetDword(key.handle, "Fresh", 2), ERROR_SUCCESS);
    const QStringList aside = QDir(folder).entryList({"user.reg.broken-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(FileContent(folder + "/" + aside.first()), damaged) << "the damaged original, byte for byte";
    const QByteArray written = FileContent(hive);
    // The values that could be read keep their order, the new one goes to the end, and the bad one
    // leaves no trace between them.
    EXPECT_TRUE(
        written.contains("\"Kept\"=dword:00000001\n\"Also kept\"=\"text\"\n\"Fresh\"=dword:00000002\n"))
        << written.constData();
    EXPECT_FALSE(written.contains("Bad"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventLog::Warning);
    EXPECT_TRUE(events[0].strings.join(' ').contains(aside.first()));

    // The hive was rewritten without the bad line, so a further write finds nothing to keep.
    ASSERT_EQ(SetDword(key.handle, "Fresh", 3), ERROR_SUCCESS);
    EXPECT_EQ(QDir(folder).entryList({"user.reg.broken-*"}).size(), 1) << "a sound hive is not kept again";
    EventLog::SetSink({});
}

TEST(Registry, NamesValuesAndTheHiveStayWithinTheirLimits)
{
    quarn::test::TempHome home;
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    const QString hive = RegHiveFile(key.handle);
    const quint32 kMiB = 1024 * 1024;

    // kKey has 3 components: 61 more reach the limit of 64.
    QStringList parts;
    // The first name has 255 characters and the others one, so this path meets the limit on a name
    // and the limit on depth at the same time.
    for (int i = 0; i < 61; ++i)
        parts << QString(i == 0 ? 255 : 1, QLatin1Char('k'));
    Key deepest, deeper, longer;
    EXPECT_EQ(RegCreateKey(key.handle, parts.join('\\'), &deepest.handle), ERROR_SUCCESS);
    EXPECT_EQ(RegCreateKey(key.handle, parts.join('\\') + "\\one more", &deeper.handle),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKey(key.handle, QString(256, 'k'), &longer.handle), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(deeper.handle, nullptr);
    EXPECT_EQ(SetDword(key.handle, QString(16383, 'n'), 1), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key.handle, QString(16384, 'n'), 1), ERROR_INVALID_PARAMETER);

    // One byte over the limit. The calls below pass the length on its own, so the same bytes serve
    // for the refused value and for the largest one allowed.
    const QByteArray big(kMiB + 1, '\x5a');
    const QByteArray before = FileContent(hive);
    EXPECT_EQ(RegSetValue(key.handle, "Big", REG_BINARY, big.constData(), kMiB + 1), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(FileContent(hive), before);
    ASSERT_EQ(RegSetValue(key.handle, "Big", REG_BINARY, big.constData(), kMiB), ERROR_SUCCESS);
    QByteArray data;
    ASSERT_EQ(RegQueryValue(key.handle, "Big", nullptr, &data), ERROR_SUCCESS);
    EXPECT_EQ(data, big.left(kMiB));

    // A 1 MiB binary value takes some 3.2 MiB of text: five fit in 16 MiB, a sixth does not.
    RegistryData full;
    // Builds the full hive in memory and writes it to disk directly, in place of five large writes
    // through the registry.
    RegistryKey &values = full.CreateKey(kKey);
    for (int i = 0; i < 5; ++i)
        RegistryData::SetValue(values, QStringLiteral("Big%1").arg(i), REG_BINARY, big.left(kMiB));
    const QByteArray fullText = RegistryText::Serialize(full, "HKEY_CURRENT_USER");
    // The file itself must be within the bound; a larger one would be set aside when read, and the
    // refusal below would not be tested.
    ASSERT_LE(fullText.size(), RegistryHive::kMaxFileSize);
    PutFile(hive, fullText);
    // At two digits and a comma a byte, a sixth value brings the text to at least 18 MiB. The
    // write is refused as a whole and the file keeps its old contents.
    EXPECT_EQ(RegSetValue(key.handle, "Big5", REG_BINARY, big.constData(), kMiB), ERROR_NO_SYSTEM_RESOURCES);
    EXPECT_EQ(FileContent(hive), fullText);
    // The refused value must not linger in memory, or this small write would have to save it too
    // and would fail as well.
    EXPECT_EQ(SetDword(key.handle, "Small", 1), ERROR_SUCCESS) << "what still fits is written";
    ASSERT_EQ(RegQueryValue(key.handle, "Big4", nullptr, &data), ERROR_SUCCESS);
    EXPECT_EQ(data.size(), qsizetype(kMiB));
}
