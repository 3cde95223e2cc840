#include "platform/EventLog.h"
#include "platform/Registry.h"
#include "platform/RegistryHive.h"
#include "platform/RegistryText.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

const QString kKey = QStringLiteral("Software\\Quarn Software\\QuarnDM");

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

quint32 Mode(const QString &path)
{
    struct stat info {};
    return stat(path.toUtf8().constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// An open key that closes itself.
struct Key {
    HKEY handle = nullptr;
    ~Key()
    {
        if (handle)
            RegCloseKey(handle);
    }
};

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
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(Registry, HivesLiveWhereTheEnvironmentSays)
{
    quarn::test::TempHome home;
    EXPECT_EQ(RegHiveFile(HKEY_CURRENT_USER), home.ConfigHome() + "/Quarn Software/user.reg");
    EXPECT_EQ(RegHiveFile(HKEY_LOCAL_MACHINE), home.MachineHive());

    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.handle, "Value", 7), ERROR_SUCCESS);
    EXPECT_EQ(Mode(home.ConfigHome() + "/Quarn Software"), 0700u);
    EXPECT_EQ(Mode(home.ConfigHome() + "/Quarn Software/user.reg"), 0600u);
    const QByteArray text = ReadFile(home.ConfigHome() + "/Quarn Software/user.reg");
    EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\n"));
    EXPECT_TRUE(text.contains("[HKEY_CURRENT_USER\\Software\\Quarn Software\\QuarnDM]\n\"Value\"=dword:00000007\n"))
        << text.constData();

    Key machine;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, kKey, &machine.handle), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValue(machine.handle, "Install_Dir", REG_SZ, "/\0o\0p\0t\0", 8), ERROR_SUCCESS);
    EXPECT_TRUE(ReadFile(home.MachineHive()).contains("[HKEY_LOCAL_MACHINE\\Software\\Quarn Software\\QuarnDM]"));
}

TEST(Registry, KeysAndValuesByHandle)
{
    quarn::test::TempHome home;
    Key missing;
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, kKey, &missing.handle), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing.handle, nullptr);

    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    Key again;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "SOFTWARE\\quarn software\\QUARNDM", &again.handle), ERROR_SUCCESS);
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

    size = 2;
    EXPECT_EQ(RegQueryValue(key.handle, "Blob", &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 3u);
    size = 0;
    EXPECT_EQ(RegQueryValue(key.handle, "Blob", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(RegQueryValue(key.handle, "Nothing", &type, buffer, &size), ERROR_FILE_NOT_FOUND);

    QString name;
    QByteArray data;
    ASSERT_EQ(RegEnumValue(key.handle, 0, &name, &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(name, "Count") << "the first spelling stays";
    ASSERT_EQ(RegEnumValue(key.handle, 1, &name, &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(name, "Blob");
    EXPECT_EQ(data, QByteArray("\x01\x02\x03"));
    EXPECT_EQ(RegEnumValue(key.handle, 2, &name, &type, &data), ERROR_NO_MORE_ITEMS);

    EXPECT_EQ(RegDeleteValue(key.handle, "BLOB"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key.handle, "Blob"), ERROR_FILE_NOT_FOUND);

    Key accounts, deeper;
    ASSERT_EQ(RegCreateKey(key.handle, "Accounts", &accounts.handle), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKey(key.handle, "Profile\\MainFrame", &deeper.handle), ERROR_SUCCESS);
    ASSERT_EQ(RegEnumKey(key.handle, 0, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Accounts");
    ASSERT_EQ(RegEnumKey(key.handle, 1, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Profile");
    EXPECT_EQ(RegEnumKey(key.handle, 2, &name), ERROR_NO_MORE_ITEMS);

    EXPECT_EQ(RegDeleteKey(key.handle, "Profile"), ERROR_KEY_HAS_CHILDREN);
    EXPECT_EQ(RegDeleteTree(key.handle, "Profile"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(key.handle, "Accounts"), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumKey(key.handle, 0, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(SetDword(deeper.handle, "X", 1), ERROR_SUCCESS) << "a deleted key comes back on write";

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
    QByteArray text = ReadFile(hive);
    text.replace("dword:00000001", "dword:00000002");
    WriteFile(hive + ".new", text);
    ASSERT_EQ(rename((hive + ".new").toUtf8().constData(), hive.toUtf8().constData()), 0);

    QByteArray data;
    ASSERT_EQ(RegQueryValue(key.handle, "Flag", nullptr, &data), ERROR_SUCCESS);
    EXPECT_EQ(qFromLittleEndian<quint32>(data.constData()), 2u);

    ASSERT_TRUE(QFile::remove(hive));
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
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kValues; ++i) {
                HKEY own = nullptr;
                failures += RegCreateKey(HKEY_CURRENT_USER, kKey, &own) != ERROR_SUCCESS;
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
            ASSERT_EQ(RegQueryValue(key.handle, QStringLiteral("P%1-%2").arg(p).arg(i), nullptr, &data),
                      ERROR_SUCCESS) << p << "-" << i;
            EXPECT_EQ(qFromLittleEndian<quint32>(data.constData()), quint32(p * 1000 + i));
        }
    }
}

TEST(Registry, ThreadsOfOneProcessShareTheHiveSafely)
{
    quarn::test::TempHome home;
    constexpr int kThreads = 4;
    constexpr int kValues = 25;
    std::atomic<bool> writing{true};
    std::atomic<int> failures{0};
    std::thread reader([&] {
        while (writing) {
            HKEY key = nullptr;
            if (RegOpenKey(HKEY_CURRENT_USER, kKey, &key) != ERROR_SUCCESS)
                continue;
            QString name;
            QByteArray data;
            for (quint32 i = 0; RegEnumValue(key, i, &name, nullptr, &data) == ERROR_SUCCESS; ++i)
                failures += data.size() != 4;
            RegCloseKey(key);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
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
    writing = false;
    reader.join();
    EXPECT_EQ(failures, 0);

    Key key;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    quint32 count = 0;
    while (RegEnumValue(key.handle, count, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
        ++count;
    EXPECT_EQ(count, quint32(kThreads * kValues));
}

TEST(Registry, AnUnparsableHiveIsSetAsideNotOverwritten)
{
    quarn::test::TempHome home;
    std::vector<EventLog::Event> events;
    EventLog::SetSink([&](const EventLog::Event &e) { events.push_back(e); });

    const QString folder = home.ConfigHome() + "/Quarn Software";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray broken = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:zz\n";
    WriteFile(folder + "/user.reg", broken);

    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.handle, "Fresh", 1), ERROR_SUCCESS);
    EventLog::SetSink({});

    const QStringList aside = QDir(folder).entryList({"user.reg.broken-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(QRegularExpression("^user\\.reg\\.broken-\\d{14}$").match(aside.first()).hasMatch())
        << aside.first().toStdString();
    EXPECT_EQ(ReadFile(folder + "/" + aside.first()), broken) << "kept byte for byte";
    EXPECT_TRUE(ReadFile(folder + "/user.reg").contains("\"Fresh\"=dword:00000001"));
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
    const QByteArray before = ReadFile(hive);

    // Another process (here: another open file description) sits on the lock.
    const int holder = open((hive + ".lock").toUtf8().constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    RegistryHive::SetLockWaitMs(200);
    EXPECT_EQ(SetDword(key.handle, "Kept", 2), ERROR_LOCK_VIOLATION);
    EXPECT_EQ(ReadFile(hive), before);
    QByteArray data;
    EXPECT_EQ(RegQueryValue(key.handle, "Kept", nullptr, &data), ERROR_SUCCESS) << "readers need no lock";

    close(holder);
    EXPECT_EQ(SetDword(key.handle, "Kept", 2), ERROR_SUCCESS);
    RegistryHive::SetLockWaitMs(0);
}

TEST(Registry, AHiveThatCannotBeReadIsLeftAlone)
{
    quarn::test::TempHome home;
    // A folder where the hive should be: unreadable as a file, even for root.
    const QString hive = home.ConfigHome() + "/Quarn Software/user.reg";
    ASSERT_TRUE(QDir().mkpath(hive + "/inside"));

    Key key;
    EXPECT_NE(RegCreateKey(HKEY_CURRENT_USER, kKey, &key.handle), ERROR_SUCCESS);
    EXPECT_TRUE(QFileInfo(hive + "/inside").isDir());
    EXPECT_TRUE(QDir(home.ConfigHome() + "/Quarn Software").entryList({"*.broken-*"}).isEmpty());
}
