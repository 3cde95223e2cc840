/*
 * Checks how CSettings moves its option groups between memory and the registry. Most tests fill
 * the registry, run SetDefaults and then Load, and compare the getters or the raw registry bytes
 * with values written out here. Setters mark a group as changed, Save writes the marked groups,
 * and a second CSettings object shows what really reached the registry. Further tests cover the
 * default sound files, concurrent use, and how often the registry file is rewritten.
 */
#include "store/Settings.h"
#include "store/StoredPasswordKey.h"

#include "RegistrySnapshot.h"
#include "platform/Folders.h"
#include "platform/RegistryHive.h"
#include "support/FakeLanguageText.h"
#include "support/TempHome.h"
#include "util/LanguageFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace quarn::test;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

// The same path is used under both roots: the options live under the current user, Install_Dir
// under the local machine.
const QString kKey = QStringLiteral("Software\\Quarn Software\\QuarnDM");
const QString kExtensions =
    QStringLiteral("EXE MSI WMV ASF MOV MPG MP4 MPEG QT PLJ RM RMVB AVI FLV ON2 FLH SWF MP3 MID WAV AIF "
                   "WMA ZIP RAR TGZ TAZ CAB MIM ARJ ACE BIN GZ GZIP Z LZH TAR ISO HLV");
const QString kInstall = QStringLiteral("/opt/quarn");

// Binary stands for the two passwords and the two scheduler times, which loading does not create
// when they are missing.
enum class T { Dword, String, Binary };

// One row of the expected table. Only the member that matches the type counts: dword for Dword,
// text for String, and neither for Binary. The group tells which Save should write the value.
struct Expected
{
    const char *name;
    CSettings::Group group;
    T type;
    quint32 dword;
    QString text;
};

// Every registry value of the settings with its type and default, written out
// from the documented value table (not from the implementation's table).
std::vector<Expected> ExpectedValues()
{
    using G = CSettings::Group;
    // The S numbers are what the fixture's language texts give in place of real names. Folder and
    // file text are joined with nothing between them, so the completed sound is
    // /opt/quarnS495S496.
    const QString sounds = kInstall + QStringLiteral("S495");
    return {
        {"LaunchOnStartup", G::GROUP_GENERAL, T::Dword, 1, {}},
        {"StartMinimized", G::GROUP_GENERAL, T::Dword, 0, {}},
        {"XButtonBehaviour", G::GROUP_GENERAL, T::Dword, 1, {}},
        {"MinimizeHides", G::GROUP_GENERAL, T::Dword, 0, {}},
        {"DeleteRemovesFile", G::GROUP_GENERAL, T::Dword, 1, {}},
        {"DeleteShredFile", G::GROUP_GENERAL, T::Dword, 1, {}},
        {"ExitPrompt", G::GROUP_GENERAL, T::Dword, 1, {}},
        {"CustomizeEntry", G::GROUP_GENERAL, T::Dword, 0, {}},
        {"AutoCheckUpdate", G::GROUP_GENERAL, T::Dword, 1, {}},
        {"AutoResume", G::GROUP_GENERAL, T::Dword, 0, {}},
        {"BatchNotify", G::GROUP_GENERAL, T::Dword, 1, {}},
        {"LargeIcons", G::GROUP_GENERAL, T::Dword, 1, {}},
        {"StartSetting", G::GROUP_DOWNLOAD, T::Dword, 1, {}},
        {"OnStartDL", G::GROUP_DOWNLOAD, T::Dword, 1, {}},
        {"ReDownload", G::GROUP_DOWNLOAD, T::Dword, 1, {}},
        {"ReDownloadDeleteOrg", G::GROUP_DOWNLOAD, T::Dword, 1, {}},
        {"ShowDownloadStatus", G::GROUP_DOWNLOAD, T::Dword, 0, {}},
        {"ShowDownloadStatusMinimized", G::GROUP_DOWNLOAD, T::Dword, 1, {}},
        {"CloseDownloadStatusOnCompletion", G::GROUP_DOWNLOAD, T::Dword, 0, {}},
        {"AutoCategorize", G::GROUP_DOWNLOAD, T::Dword, 1, {}},
        {"DefaultPriority", G::GROUP_DOWNLOAD, T::Dword, 2, {}},
        {"YouTubeVideoDownloadQuality", G::GROUP_DOWNLOAD, T::Dword, 0, {}},
        {"ConcurrentConnections", G::GROUP_CONNECTION, T::Dword, 5, {}},
        {"RetryCount", G::GROUP_CONNECTION, T::Dword, 5, {}},
        {"RetryForever", G::GROUP_CONNECTION, T::Dword, 0, {}},
        {"UserAgent", G::GROUP_CONNECTION, T::Dword, 0, {}},
        {"UserAgentString", G::GROUP_CONNECTION, T::String, 0,
         QStringLiteral("Quarn Download Manager 5.0 (www.quarnsoft.com)")},
        {"MaxActiveInQueue", G::GROUP_CONNECTION, T::Dword, 10, {}},
        {"HttpEnabled", G::GROUP_PROXY, T::Dword, 0, {}},
        {"HttpProxy", G::GROUP_PROXY, T::String, 0, {}},
        {"HttpPort", G::GROUP_PROXY, T::Dword, 8080, {}},
        {"HttpLogin", G::GROUP_PROXY, T::Dword, 0, {}},
        {"HttpUsername", G::GROUP_PROXY, T::String, 0, {}},
        {"HttpPassword", G::GROUP_PROXY, T::Binary, 0, {}},
        {"FtpEnabled", G::GROUP_PROXY, T::Dword, 0, {}},
        {"FtpProxy", G::GROUP_PROXY, T::String, 0, {}},
        {"FtpPort", G::GROUP_PROXY, T::Dword, 21, {}},
        {"FtpType", G::GROUP_PROXY, T::Dword, 0, {}},
        {"FtpLogin", G::GROUP_PROXY, T::Dword, 0, {}},
        {"FtpUsername", G::GROUP_PROXY, T::String, 0, {}},
        {"FtpPassword", G::GROUP_PROXY, T::Binary, 0, {}},
        {"PasvMode", G::GROUP_PROXY, T::Dword, 1, {}},
        {"CaptureIE", G::GROUP_URLCATCHER, T::Dword, 1, {}},
        {"CaptureFirefox", G::GROUP_URLCATCHER, T::Dword, 1, {}},
        {"Bring_to_front", G::GROUP_URLCATCHER, T::Dword, 1, {}},
        {"Extensions", G::GROUP_URLCATCHER, T::String, 0, kExtensions},
        {"ExtensionsEnabled", G::GROUP_URLCATCHER, T::String, 0, kExtensions},
        {"IgnoreSites", G::GROUP_URLCATCHER, T::String, 0, {}},
        {"PromptIE", G::GROUP_URLCATCHER, T::Dword, 1, {}},
        {"PromptFireFox", G::GROUP_URLCATCHER, T::Dword, 1, {}},
        {"B1 Colour", G::GROUP_COLOURS, T::Dword, 0xF3F3F3, {}},
        {"B2 Colour", G::GROUP_COLOURS, T::Dword, 0x999999, {}},
        {"B3 Colour", G::GROUP_COLOURS, T::Dword, 0x2BD56F, {}},
        {"B4 Colour", G::GROUP_COLOURS, T::Dword, 0x5B5B5B, {}},
        {"DownloadCompletedSndEn", G::GROUP_SOUNDS, T::Dword, 1, {}},
        {"DownloadFailedSndEn", G::GROUP_SOUNDS, T::Dword, 1, {}},
        {"DownloadStartedSndEn", G::GROUP_SOUNDS, T::Dword, 1, {}},
        {"DownloadAddedSndEn", G::GROUP_SOUNDS, T::Dword, 1, {}},
        {"DownloadComplete", G::GROUP_SOUNDS, T::String, 0, sounds + QStringLiteral("S496")},
        {"DownloadFailed", G::GROUP_SOUNDS, T::String, 0, sounds + QStringLiteral("S497")},
        {"DownloadAuth", G::GROUP_SOUNDS, T::String, 0, {}},
        {"DownloadAdded", G::GROUP_SOUNDS, T::String, 0, sounds + QStringLiteral("S499")},
        {"DownloadStarted", G::GROUP_SOUNDS, T::String, 0, sounds + QStringLiteral("S498")},
        {"AllDownloadsComplete", G::GROUP_SOUNDS, T::String, 0, {}},
        {"DownloadDir", G::GROUP_COMPLETION, T::String, 0, QStringLiteral("S490")},
        {"UpdateCategoryDownloadDirectories", G::GROUP_COMPLETION, T::Dword, 1, {}},
        {"ShowNotification", G::GROUP_COMPLETION, T::Dword, 1, {}},
        {"NotificationShowDelay", G::GROUP_COMPLETION, T::Dword, 3, {}},
        {"NotificationOpenOnClick", G::GROUP_COMPLETION, T::Dword, 0, {}},
        {"DaysToKeep", G::GROUP_COMPLETION, T::Dword, 60, {}},
        {"VirusCheck", G::GROUP_COMPLETION, T::Dword, 0, {}},
        {"VirusExe", G::GROUP_COMPLETION, T::String, 0, {}},
        {"VirusParam", G::GROUP_COMPLETION, T::String, 0, {}},
        {"ShutdownQuarn", G::GROUP_COMPLETION, T::Dword, 0, {}},
        {"ShutdownComputer", G::GROUP_COMPLETION, T::Dword, 0, {}},
        {"SchedulerStart", G::GROUP_SCHEDULER, T::Dword, 0, {}},
        {"SchedulerStartOnce", G::GROUP_SCHEDULER, T::Dword, 1, {}},
        {"SchedulerStartTime", G::GROUP_SCHEDULER, T::Binary, 0, {}},
        {"SchedulerStop", G::GROUP_SCHEDULER, T::Dword, 0, {}},
        {"SchedulerStopFromNow", G::GROUP_SCHEDULER, T::Dword, 1, {}},
        {"SchedulerStopDuration", G::GROUP_SCHEDULER, T::Binary, 0, {}},
        {"PasswordsOptions", G::GROUP_PASSWORDS, T::Dword, 5, {}},
    };
}

// The members are built before SetUp runs, so Install_Dir is written after the temporary home is
// in place. Each test gets a new fixture object.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two trailing slashes are deliberate: the expected sound paths start with /opt/quarn
        // alone, so each test that compares them also checks the trimming.
        PutValue(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Install_Dir"), platform::REG_SZ,
                 Utf16Bytes(kInstall + QStringLiteral("//")));
    }

    static std::map<QString, std::pair<quint32, QByteArray>> Values()
    {
        // This is a new copy on each call. Tests that change the registry must call it again, and
        // may delete values while they walk through an earlier copy.
        return RegistrySnapshot(HKEY_CURRENT_USER, kKey);
    }

    // A settings object as the document builds it: defaults, then the registry.
    static void Start(CSettings &settings)
    {
        // The defaults have to be in memory before Load, because a value that is missing or
        // unreadable in the registry is expected to end up with its default.
        settings.SetDefaults();
        settings.Load();
    }

    TempHome m_home;
    FakeLanguageText m_texts;
};

// Compares in both directions: every row of the table must be in the registry with its type and
// bytes, and the registry may hold no name outside the table. A new setting therefore needs a row
// in ExpectedValues before this test passes.
TEST_F(SettingsTest, EmptyRegistryGetsEveryValueWithItsTypeAndDefault)
{
    CSettings settings;
    Start(settings);

    const auto values = Values();
    std::set<QString> expectedNames;
    for (const Expected &e : ExpectedValues()) {
        const QString name = QString::fromLatin1(e.name);
        expectedNames.insert(name);
        const auto it = values.find(name);
        if (e.type == T::Binary) {
            EXPECT_TRUE(it == values.end()) << e.name << " is never written back on reading";
            continue;
        }
        // ASSERT and not EXPECT, since the checks below dereference the iterator.
        ASSERT_TRUE(it != values.end()) << e.name;
        if (e.type == T::Dword) {
            EXPECT_EQ(it->second.first, quint32(platform::REG_DWORD)) << e.name;
            EXPECT_EQ(it->second.second, DwordBytes(e.dword)) << e.name;
        } else {
            EXPECT_EQ(it->second.first, quint32(platform::REG_SZ)) << e.name;
            EXPECT_EQ(it->second.second, Utf16Bytes(e.text)) << e.name << ": UTF-16 without a terminator";
        }
    }
    for (const auto &[name, value] : values)
        EXPECT_TRUE(expectedNames.count(name)) << "unexpected value " << name.toStdString();
    EXPECT_FALSE(values.count(QStringLiteral("StoredPasswordKey"))) << "the built-in key is not written";

    // The same defaults in memory.
    EXPECT_EQ(settings.GetConnection().UserAgentString.size(), 46);
    // The lengths catch a slip in the long texts that would be hard to see in a comparison of
    // their contents.
    EXPECT_EQ(settings.GetURLCatcher().Extensions.size(), 149);
    EXPECT_EQ(settings.GetColours().B3Colour, 0x2BD56Fu);
    EXPECT_EQ(settings.GetPasswordsOptions(), 5u);
    // Load wrote the defaults into the registry, but that does not count as a change made by the
    // user, so no flag is set.
    EXPECT_FALSE(settings.IsChanged(CSettings::GROUP_GENERAL));
}

// Values that differ from every default, including texts outside ASCII.
struct ChangedGroups
{
    GENERAL_OPTIONS general;
    DOWNLOAD_OPTIONS download;
    CONNECTION_OPTIONS connection;
    URLCATCHER_OPTIONS urlCatcher;
    PROXY_OPTIONS proxy;
    COLOURS_OPTIONS colours;
    SOUNDS_OPTIONS sounds;
    COMPLETION_OPTIONS completion;
    SCHEDULER_OPTIONS scheduler;
};

// Starts from the current groups and changes some fields in each, so the rest keep the values of
// base. YouTubeVideoDownloadQuality must stay among the untouched ones: it reads as 0 after every
// load, and any other value would break the round trip. The initializers follow the member order
// of ChangedGroups.
ChangedGroups MakeChanged(const CSettings &base)
{
    ChangedGroups c {base.GetGeneral(),    base.GetDownload(),   base.GetConnection(),
                     base.GetURLCatcher(), base.GetProxy(),      base.GetColours(),
                     base.GetSounds(),     base.GetCompletion(), base.GetScheduler()};
    c.general.LaunchOnStartup = 0;
    c.general.LargeIcons = 0;
    c.general.AutoResume = 1;
    c.download.StartSetting = 3;
    c.download.DefaultPriority = 5;
    c.connection.ConcurrentConnections = 8;
    c.connection.UserAgentString = QStringLiteral("Agent/1.0 (ünïcødé)");
    c.urlCatcher.CaptureIE = 0;
    c.urlCatcher.IgnoreSites = QStringLiteral("example.com intranet.local");
    c.urlCatcher.ExtensionsEnabled = QStringLiteral("ZIP ISO");
    c.proxy.HttpEnabled = 1;
    c.proxy.HttpProxy = QStringLiteral("proxy.local");
    c.proxy.HttpPort = 3128;
    c.proxy.HttpUsername = QStringLiteral("jörg");
    c.proxy.HttpPassword = QStringLiteral("pässw0rd");
    c.proxy.FtpPassword = QStringLiteral("ftp-secret");
    c.proxy.PasvMode = 0;
    c.colours = {0x010203, 0x040506, 0x070809, 0x0A0B0C};
    c.sounds.DownloadFailedSndEn = 0;
    c.sounds.DownloadAuth = QStringLiteral("/home/u/Sounds/auth.wav");
    c.completion.DownloadDir = QStringLiteral("/home/u/Téléchargements");
    c.completion.VirusCheck = 1;
    c.completion.VirusExe = QStringLiteral("/usr/bin/clamscan");
    c.completion.VirusParam = QStringLiteral("--no-summary");
    c.scheduler.SchedulerStart = 1;
    // The day of the week comes third, before the day: this is Thursday (4), 17 December 2026,
    // 23:30.
    c.scheduler.SchedulerStartTime = SYSTEMTIME {2026, 12, 4, 17, 23, 30, 0, 0};
    // A duration uses only the time fields, here 2 hours and 15 minutes, and leaves the date at
    // zero.
    c.scheduler.SchedulerStopDuration = SYSTEMTIME {0, 0, 0, 0, 2, 15, 0, 0};
    return c;
}

// The values are set in one object and read in another, so a match can only come through the
// registry and not from memory left over in the first object.
TEST_F(SettingsTest, EveryGroupRoundTripsThroughTheRegistry)
{
    CSettings first;
    Start(first);
    const ChangedGroups c = MakeChanged(first);
    first.SetGeneral(c.general);
    first.SetDownload(c.download);
    first.SetConnection(c.connection);
    first.SetURLCatcher(c.urlCatcher);
    first.SetProxy(c.proxy);
    first.SetColours(c.colours);
    first.SetSounds(c.sounds);
    first.SetCompletion(c.completion);
    first.SetScheduler(c.scheduler);
    first.Save();
    EXPECT_FALSE(first.IsChanged(CSettings::GROUP_PROXY)) << "Save clears the flags";

    CSettings second;
    Start(second);
    EXPECT_EQ(second.GetGeneral(), c.general);
    EXPECT_EQ(second.GetDownload(), c.download);
    EXPECT_EQ(second.GetConnection(), c.connection);
    EXPECT_EQ(second.GetURLCatcher(), c.urlCatcher);
    EXPECT_EQ(second.GetProxy(), c.proxy);
    EXPECT_EQ(second.GetColours(), c.colours);
    EXPECT_EQ(second.GetSounds(), c.sounds);
    EXPECT_EQ(second.GetCompletion(), c.completion);
    EXPECT_EQ(second.GetScheduler(), c.scheduler);

    // The passwords are not in the file in the clear.
    QFile hive(m_home.ConfigHome() + QStringLiteral("/Quarn Software/user.reg"));
    // The file must open, because the checks that follow look for something absent and would also
    // pass on empty text.
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    const QByteArray text = hive.readAll();
    EXPECT_FALSE(text.contains("ftp-secret"));
    EXPECT_FALSE(text.contains(Utf16Bytes(QStringLiteral("ftp-secret")).toHex()));
}

// Guards against a group that writes too little or spills into another group. All groups are in
// memory from the start, so the key can be emptied before each round and the names found
// afterwards are those that this one Save wrote.
TEST_F(SettingsTest, SavingOneGroupWritesExactlyItsValues)
{
    CSettings settings;
    Start(settings);
    // Passwords set so that their values are written too.
    PROXY_OPTIONS proxy = settings.GetProxy();
    // An empty password deletes its value instead of writing it, so with empty ones the proxy
    // group would come out two names short of the table.
    proxy.HttpPassword = QStringLiteral("a");
    proxy.FtpPassword = QStringLiteral("b");
    settings.SetProxy(proxy);
    settings.Save();

    // A new group needs its own case in the switch below, or the IsChanged check fails for it.
    for (int g = 0; g < CSettings::GROUP_COUNT; ++g) {
        const auto group = CSettings::Group(g);
        if (group == CSettings::GROUP_PASSWORDS)
            continue; // no setter: nothing in the program changes it
        // Empty the key, then save the one group unchanged: what appears is what it writes.
        for (const auto &entry : Values())
            DeleteValue(HKEY_CURRENT_USER, kKey, entry.first);
        // Setting a group to the value it already has still marks it as changed. Save depends on
        // the mark and not on a comparison, so the deleted values are written again from memory.
        switch (group) {
        case CSettings::GROUP_GENERAL:
            settings.SetGeneral(settings.GetGeneral());
            break;
        case CSettings::GROUP_DOWNLOAD:
            settings.SetDownload(settings.GetDownload());
            break;
        case CSettings::GROUP_CONNECTION:
            settings.SetConnection(settings.GetConnection());
            break;
        case CSettings::GROUP_PROXY:
            settings.SetProxy(settings.GetProxy());
            break;
        case CSettings::GROUP_URLCATCHER:
            settings.SetURLCatcher(settings.GetURLCatcher());
            break;
        case CSettings::GROUP_COLOURS:
            settings.SetColours(settings.GetColours());
            break;
        case CSettings::GROUP_SOUNDS:
            settings.SetSounds(settings.GetSounds());
            break;
        case CSettings::GROUP_COMPLETION:
            settings.SetCompletion(settings.GetCompletion());
            break;
        case CSettings::GROUP_SCHEDULER:
            settings.SetScheduler(settings.GetScheduler());
            break;
        default:
            break;
        }
        EXPECT_TRUE(settings.IsChanged(group));
        settings.Save();

        std::set<QString> written, expected;
        for (const auto &entry : Values())
            written.insert(entry.first);
        // Binary rows count here too: Save writes the scheduler times even though loading never
        // creates them.
        for (const Expected &e : ExpectedValues()) {
            if (e.group == group)
                expected.insert(QString::fromLatin1(e.name));
        }
        EXPECT_EQ(written, expected) << "group " << g;
    }
}

// Follows a password through storing, clearing and damage. The damaged forms must neither reach
// the options as garbage nor be overwritten, so the stored bytes are compared after each load as
// well.
TEST_F(SettingsTest, PasswordsAreStoredEncipheredAndEmptyOrDamagedOnesReadAsEmpty)
{
    CSettings settings;
    Start(settings);
    PROXY_OPTIONS proxy = settings.GetProxy();
    proxy.HttpPassword = QStringLiteral("abcde");
    proxy.FtpPassword = QStringLiteral("old");
    settings.SetProxy(proxy);
    settings.Save();

    auto values = Values();
    const QByteArray stored = values[QStringLiteral("HttpPassword")].second;
    EXPECT_EQ(values[QStringLiteral("HttpPassword")].first, quint32(platform::REG_BINARY));
    // Five characters take 10 bytes in UTF-16. With the 4-byte length that makes 14, and zero
    // bytes fill it up to 16, the next multiple of 8.
    EXPECT_EQ(stored.size(), 16) << "4-byte length, 10 text bytes, 2 zero bytes";
    // Deciphering gives back just the 10 text bytes: the length prefix and the filling are gone.
    EXPECT_EQ(DecryptStoredPassword(stored), Utf16Bytes(QStringLiteral("abcde")));

    // The local copy still holds "abcde" as the HTTP password, so saving the group again keeps
    // that value and removes only the FTP one.
    proxy.FtpPassword.clear();
    settings.SetProxy(proxy);
    settings.Save();
    EXPECT_FALSE(Values().count(QStringLiteral("FtpPassword"))) << "an empty password deletes the value";

    CSettings reloaded;
    Start(reloaded);
    EXPECT_EQ(reloaded.GetProxy().HttpPassword, QStringLiteral("abcde"));
    EXPECT_TRUE(reloaded.GetProxy().FtpPassword.isEmpty());

    // Damaged values: a length that is not a multiple of 8, and a length prefix
    // larger than the data.
    for (const QByteArray &damaged : {QByteArray(12, 'x'), EncryptStoredPassword("abcdefgh").left(8)}) {
        // The second damaged value has a proper size but is cut in half. Eight text bytes and the
        // length fill 16 bytes; the first 8 still promise 8 text bytes, while only 4 follow the
        // prefix.
        PutValue(HKEY_CURRENT_USER, kKey, QStringLiteral("HttpPassword"), platform::REG_BINARY, damaged);
        CSettings withDamage;
        Start(withDamage);
        EXPECT_TRUE(withDamage.GetProxy().HttpPassword.isEmpty());
        EXPECT_EQ(Values()[QStringLiteral("HttpPassword")].second, damaged)
            << "a damaged value is left alone";
    }
}

// This option is the exception among the settings: the value in the registry is kept but does not
// take effect in memory. The test puts 2 in the registry and expects 0 in memory with the 2 still
// stored.
TEST_F(SettingsTest, VideoQualityIsZeroAfterEveryLoadWhileTheRegistryKeepsItsValue)
{
    PutValue(HKEY_CURRENT_USER, kKey, QStringLiteral("YouTubeVideoDownloadQuality"), platform::REG_DWORD,
             DwordBytes(2));
    CSettings settings;
    Start(settings);
    EXPECT_EQ(settings.GetDownload().YouTubeVideoDownloadQuality, 0u);
    EXPECT_EQ(Values()[QStringLiteral("YouTubeVideoDownloadQuality")].second, DwordBytes(2));

    DOWNLOAD_OPTIONS download = settings.GetDownload();
    download.YouTubeVideoDownloadQuality = 3;
    // No Save follows, so the group is still marked when Load runs. Load replaces the 3 in memory
    // and must leave the mark standing.
    settings.SetDownload(download);
    settings.Load();
    EXPECT_EQ(settings.GetDownload().YouTubeVideoDownloadQuality, 0u) << "also on a reload";
    EXPECT_TRUE(settings.IsChanged(CSettings::GROUP_DOWNLOAD)) << "Load leaves the flags alone";
}

// All odd values are put in place before a single load, and each is then checked twice where it
// matters: what the options hold, and whether the registry still has its original bytes.
TEST_F(SettingsTest, ValuesOfWrongSizeOrTypeFallBackOrAreReadByTheirBytes)
{
    // A 6-byte DWORD is unreadable: the default. The registry routines leave an
    // existing value that is too long as it is.
    PutValue(HKEY_CURRENT_USER, kKey, QStringLiteral("RetryCount"), platform::REG_DWORD,
             QByteArray(6, '\x07'));
    // A string where a DWORD belongs is read by its first bytes: "1" is 0x31 0x00.
    PutValue(HKEY_CURRENT_USER, kKey, QStringLiteral("MaxActiveInQueue"), platform::REG_SZ,
             Utf16Bytes(QStringLiteral("1")));
    // A string too long for the read buffer gives the default but is not destroyed.
    const QByteArray longList = Utf16Bytes(QString(2048, QLatin1Char('a')));
    // 2048 characters are 4096 bytes, one character more than the longest text that is still read.
    PutValue(HKEY_CURRENT_USER, kKey, QStringLiteral("IgnoreSites"), platform::REG_SZ, longList);
    // A string of 2047 characters still fits.
    const QString fits(2047, QLatin1Char('b'));
    PutValue(HKEY_CURRENT_USER, kKey, QStringLiteral("VirusParam"), platform::REG_SZ, Utf16Bytes(fits));
    // A scheduler time longer than 16 bytes: its first 16 bytes count.
    QByteArray time = QByteArray::fromHex("ea070c0004001100170000000000000099999999");
    // The value is 20 bytes long: a full SYSTEMTIME of eight 16-bit fields and four surplus bytes.
    PutValue(HKEY_CURRENT_USER, kKey, QStringLiteral("SchedulerStartTime"), platform::REG_BINARY, time);

    CSettings settings;
    Start(settings);
    auto values = Values();
    // 5 is the default; had the first four bytes been used, the count would be 0x07070707.
    EXPECT_EQ(settings.GetConnection().RetryCount, 5u);
    EXPECT_EQ(values[QStringLiteral("RetryCount")].second, QByteArray(6, '\x07'));
    // The text has only two bytes, 31 00, so the upper half of the number must come out as zero.
    EXPECT_EQ(settings.GetConnection().MaxActiveInQueue, 0x31u);
    EXPECT_TRUE(settings.GetURLCatcher().IgnoreSites.isEmpty());
    EXPECT_EQ(values[QStringLiteral("IgnoreSites")].second, longList);
    EXPECT_EQ(settings.GetCompletion().VirusParam, fits);
    const SYSTEMTIME start = settings.GetScheduler().SchedulerStartTime;
    EXPECT_EQ(start.wYear, 2026);
    EXPECT_EQ(start.wMonth, 12);
    EXPECT_EQ(start.wDay, 17);
    EXPECT_EQ(start.wHour, 23);
    // The last field ends at byte 16, so a zero here shows that none of the surplus 0x99 bytes
    // were read into the time.
    EXPECT_EQ(start.wMilliseconds, 0);
    EXPECT_EQ(values[QStringLiteral("SchedulerStartTime")].second, time)
        << "times are never written back on reading";
}

// The folder in front of the default sounds is Install_Dir without its trailing slashes. When
// nothing is left after trimming, or the value is missing, the program folder takes its place.
TEST_F(SettingsTest, DefaultSoundsFollowTheInstallFolderOrTheProgramFolder)
{
    // With present false the value is deleted, which differs from storing an empty text;
    // installDir is then null and is used only for the failure message.
    struct Case
    {
        const char *installDir;
        bool present;
        QString folder;
    };
    const QString program = QStringLiteral("/usr/lib/quarn");
    const Case cases[] = {
        {"/opt/quarn", true, QStringLiteral("/opt/quarn")},
        {"/opt/quarn///", true, QStringLiteral("/opt/quarn")},
        {"", true, program}, // empty after trimming: the program folder
        {"/", true, program},
        {nullptr, false, program},
    };
    // The program folder is shared by the whole process, so it is put back at the end for the
    // tests that run later.
    const QString savedProgramDir = platform::Folders::ProgramDir();
    // The slash at the end is not in the expected folder, so the program folder has to be trimmed
    // like Install_Dir.
    platform::Folders::SetProgramDir(program + QStringLiteral("/"));
    for (const Case &c : cases) {
        if (c.present)
            PutValue(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Install_Dir"), platform::REG_SZ,
                     Utf16Bytes(QString::fromUtf8(c.installDir)));
        else
            DeleteValue(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Install_Dir"));
        CSettings settings;
        // Load is left out on purpose: the sounds are computed by SetDefaults alone, and the last
        // check of this test relies on nothing having been written for the user.
        settings.SetDefaults();
        const SOUNDS_OPTIONS sounds = settings.GetSounds();
        EXPECT_EQ(sounds.DownloadComplete, c.folder + QStringLiteral("S495S496"))
            << (c.installDir ? c.installDir : "absent");
        EXPECT_EQ(sounds.DownloadFailed, c.folder + QStringLiteral("S495S497"));
        EXPECT_EQ(sounds.DownloadStarted, c.folder + QStringLiteral("S495S498"));
        EXPECT_EQ(sounds.DownloadAdded, c.folder + QStringLiteral("S495S499"));
        EXPECT_TRUE(sounds.DownloadAuth.isEmpty());
        EXPECT_TRUE(sounds.AllDownloadsComplete.isEmpty());
    }
    platform::Folders::SetProgramDir(savedProgramDir);
    EXPECT_TRUE(RegistrySnapshot(HKEY_CURRENT_USER, kKey).empty()) << "SetDefaults writes nothing";
}

// A RIFF WAVE file whose PCM format and data chunk are consistent with its size.
::testing::AssertionResult IsPcmWave(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "cannot open " << path.toStdString();
    const QByteArray bytes = file.readAll();
    // Byte by byte: a pointer into the array would be read past an empty one's end in the compiler's eyes.
    auto byte = [&](qsizetype at) { return quint32(uchar(bytes.at(at))); };
    // WAVE numbers are stored low byte first, so the byte at the higher position is shifted up.
    auto u16 = [&](qsizetype at) { return quint16(byte(at) | byte(at + 1) << 8); };
    auto u32 = [&](qsizetype at) { return quint32(u16(at) | quint32(u16(at + 2)) << 16); };
    // The size test comes first, so the later reads stay inside the array. The RIFF size leaves
    // out its own 8-byte header: a file of 1044 bytes must state 1036.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE"
        || u32(4) != quint32(bytes.size() - 8))
        return ::testing::AssertionFailure() << path.toStdString() << " has no RIFF WAVE header of its size";
    // Zero means that no format chunk has been seen yet.
    quint16 blockAlign = 0;
    // Walks the chunks after the 12-byte header. Each has a 4-byte name and a 4-byte size, and the
    // condition makes sure that both can be read.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = u32(at + 4);
        // Compares with the bytes that are left instead of adding size to the position, so a huge
        // size cannot wrap around and pass.
        if (size > quint32(bytes.size() - at - 8))
            return ::testing::AssertionFailure()
                << path.toStdString() << ": chunk " << id.constData() << " runs past the end";
        // The contents start at offset 8: format tag, channels, sample rate, bytes per second,
        // block size, bits per sample. Those take 16 bytes, so a shorter chunk is passed over as
        // if it were no format.
        if (id == "fmt " && size >= 16) {
            const quint16 channels = u16(at + 10), bits = u16(at + 22);
            blockAlign = u16(at + 20);
            // The fields must agree with each other. For 44100 Hz, stereo and 16 bits, a block is
            // 2 * 16 / 8 = 4 bytes and a second is 176400 bytes. Format tag 1 is PCM.
            if (u16(at + 8) != 1 || channels == 0 || (bits != 8 && bits != 16)
                || blockAlign != channels * bits / 8 || u32(at + 16) != u32(at + 12) * blockAlign
                || u32(at + 12) == 0)
                return ::testing::AssertionFailure() << path.toStdString() << ": not a consistent PCM format";
        }
        // The first data chunk decides the result. It must come after a format and hold a whole
        // number of blocks, at least one.
        if (id == "data")
            return blockAlign != 0 && size > 0 && size % blockAlign == 0
                ? ::testing::AssertionSuccess()
                : ::testing::AssertionFailure() << path.toStdString() << ": no samples after a format";
        // A chunk of odd size is followed by a filler byte that its size does not count: from
        // position 36, a size of 5 leads to 36 + 8 + 5 + 1 = 50.
        at += 8 + size + (size & 1);
    }
    return ::testing::AssertionFailure() << path.toStdString() << " has no data chunk";
}

// The texts of one of the program folder's language files.
struct LanguageFileText : CLanguageText
{
    // Held by value, so the loaded texts live as long as the source that hands them out.
    CLanguageFile file;
    QString LoadString(unsigned int nID) const override { return file.LoadString(nID); }
};

TEST(DefaultSoundsTest, EveryLanguageNamesPlayableSoundsInTheProgramFolder)
{
    TempHome home; // no machine-wide install folder: the program folder answers
    const QString savedProgramDir = platform::Folders::ProgramDir();
    platform::Folders::SetProgramDir(QStringLiteral(QUARN_PROGRAM_DIR));
    for (const QString &language :
         {QString(), QStringLiteral("English"), QStringLiteral("German"), QStringLiteral("French")}) {
        SCOPED_TRACE(language.isEmpty() ? std::string("built-in texts") : language.toStdString());
        // Stays null for the first round, which selects the built-in texts.
        std::shared_ptr<LanguageFileText> texts;
        if (!language.isEmpty()) {
            texts = std::make_shared<LanguageFileText>();
            ASSERT_TRUE(
                texts->file.Load(QStringLiteral(QUARN_PROGRAM_DIR "/Translations/%1.lang").arg(language)));
        }
        // The source is global. It is needed only while SetDefaults builds the paths, and it is
        // put back before the checks so that a failed one cannot leave it changed.
        const auto previous = CLanguageText::SetSource(texts);
        CSettings settings;
        settings.SetDefaults();
        const SOUNDS_OPTIONS sounds = settings.GetSounds();
        CLanguageText::SetSource(previous);
        // The two sounds missing here, DownloadAuth and AllDownloadsComplete, are empty by default
        // and name no file.
        for (const QString &path :
             {sounds.DownloadAdded, sounds.DownloadStarted, sounds.DownloadFailed, sounds.DownloadComplete}) {
            EXPECT_TRUE(path.startsWith(QStringLiteral(QUARN_PROGRAM_DIR "/Sounds/"))) << path.toStdString();
            EXPECT_TRUE(IsPcmWave(path));
        }
    }
    platform::Folders::SetProgramDir(savedProgramDir);
}

// Both calls give the same values in memory but differ in the change marks. After SetDefaults,
// Save finds nothing marked and the stored 0x123456 survives; after ResetToDefaults it writes
// 0xF3F3F3 over it.
TEST_F(SettingsTest, ResetToDefaultsIsSavedWhileSetDefaultsAloneIsNot)
{
    CSettings settings;
    Start(settings);
    COLOURS_OPTIONS colours = settings.GetColours();
    colours.B1Colour = 0x123456;
    settings.SetColours(colours);
    settings.Save();

    settings.SetDefaults();
    settings.Save();
    EXPECT_EQ(Values()[QStringLiteral("B1 Colour")].second, DwordBytes(0x123456));

    settings.ResetToDefaults();
    // This includes the passwords group, which has no setter and which the other tests here never
    // see marked.
    for (int g = 0; g < CSettings::GROUP_COUNT; ++g)
        EXPECT_TRUE(settings.IsChanged(CSettings::Group(g)));
    settings.Save();
    EXPECT_EQ(Values()[QStringLiteral("B1 Colour")].second, DwordBytes(0xF3F3F3));
}

// Each writer gives all four colours the same number, so a reader that sees two different ones has
// caught a group halfway through a change. Two writers, one reader and the saving and loading main
// thread work on one object.
TEST_F(SettingsTest, GroupsAreCopiedWholeWhileOtherThreadsSaveAndLoad)
{
    CSettings settings;
    Start(settings);
    // Must happen before the threads start, or the reader would count the differing defaults as
    // torn.
    settings.SetColours({0, 0, 0, 0}); // the defaults differ from each other
    std::atomic<bool> stop {false};
    std::atomic<int> torn {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (quint32 i = 1; !stop; ++i) {
                // The thread number sits in the top byte, so the writers use different numbers:
                // round 5 of thread 1 gives 0x01000005.
                const quint32 v = (quint32(t) << 24) | i;
                settings.SetColours({v, v, v, v});
                // Gives Save and Load a group with a string to copy while it is being replaced.
                CONNECTION_OPTIONS connection = settings.GetConnection();
                connection.UserAgentString = QString::number(v);
                settings.SetConnection(connection);
            }
        });
    }
    threads.emplace_back([&] {
        while (!stop) {
            // One call takes one copy; four separate calls could see different writes and report a
            // tear that never happened.
            const COLOURS_OPTIONS c = settings.GetColours();
            if (c.B1Colour != c.B2Colour || c.B1Colour != c.B3Colour || c.B1Colour != c.B4Colour)
                ++torn;
        }
    });
    for (int round = 0; round < 20; ++round) {
        // Save has to come before Load. The registry still holds the four default colours at
        // first, and loading them would make the reader count a tear.
        settings.Save();
        settings.Load();
    }
    // The loops end only on this flag, so it must be set before the joins, which would otherwise
    // wait forever.
    stop = true;
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);

    // What the last save wrote is one whole group.
    settings.Save();
    // The writers have ended by now, so memory and registry stand still while they are compared.
    const auto values = Values();
    const QByteArray b1 = values.at(QStringLiteral("B1 Colour")).second;
    EXPECT_EQ(values.at(QStringLiteral("B4 Colour")).second, b1);
}

} // namespace

// Counts how often the registry file is replaced during a first start by watching its folder. If
// each default were written separately, the number of replacements would grow with the number of
// settings, and every one would rewrite all 40000 keys.
TEST_F(SettingsTest, TheDefaultsOfOneLoadAreWrittenInOneChangeOfAHiveWithManyKeys)
{
    // A large but valid hive: many small keys of other programs' parts.
    const QString hivePath = platform::RegHiveFile(HKEY_CURRENT_USER);
    QByteArray text = "Windows Registry Editor Version 5.00\r\n";
    for (int i = 0; i < 40000; ++i)
        text += "\r\n[HKEY_CURRENT_USER\\Software\\Other\\k" + QByteArray::number(i)
            + "]\r\n\"v\"=dword:00000001\r\n";
    QFile file(hivePath);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(hivePath).absolutePath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
    // Closing flushes the text to disk before the settings first read the file.
    file.close();

    // Each change of the hive makes a new file and renames it over the hive.
    // (Both events are watched: the system merges repeats of one event.)
    const QFileInfo hive(platform::RegHiveFile(HKEY_CURRENT_USER));
    // Without waiting, read fails once the queue is empty and so ends the loop below; a blocking
    // read would hang there.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The folder is watched and not the file, because a rename puts a new file in place and a
    // watch on the old one would miss it. It starts after the hive is written, so the test's own
    // file is not counted.
    ASSERT_GE(inotify_add_watch(watch, hive.absolutePath().toUtf8().constData(), IN_CREATE | IN_MOVED_TO), 0);
    CSettings settings;
    Start(settings);
    int replaced = 0;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
        for (char *at = events; at < events + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            // The name filter leaves out other files in the folder, and the mask leaves out the
            // creation of the new file before its rename.
            if ((event->mask & IN_MOVED_TO) && event->len > 0
                && hive.fileName() == QString::fromUtf8(event->name))
                ++replaced;
            // Events differ in length: each is a fixed head followed by len bytes of name, so the
            // step has to be computed from the event itself.
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    EXPECT_EQ(replaced, 2) << "one write makes the settings key, one writes all the defaults";
    // Counting the replacements alone would also pass if defaults were lost, so the number of
    // stored values is compared with the table, without its Binary rows.
    const auto expected = ExpectedValues();
    EXPECT_EQ(Values().size(),
              size_t(std::count_if(expected.begin(), expected.end(),
                                   [](const Expected &e) { return e.type != T::Binary; })))
        << "every default is there";
}

// A save of every group (an options dialog's Apply) rewrites the file once,
// however many values it holds: a large hive takes a second per write.
TEST_F(SettingsTest, ASaveOfEveryGroupIsOneWriteOfTheHive)
{
    CSettings settings;
    Start(settings);
    GENERAL_OPTIONS general = settings.GetGeneral();
    // One value has to differ, so that reading it back proves the write: the default 1 becomes 0.
    // The other groups are set unchanged, which is enough to mark them.
    general.ExitPrompt = general.ExitPrompt ? 0 : 1;
    settings.SetGeneral(general);
    settings.SetDownload(settings.GetDownload());
    settings.SetConnection(settings.GetConnection());
    settings.SetURLCatcher(settings.GetURLCatcher());
    settings.SetProxy(settings.GetProxy());
    settings.SetColours(settings.GetColours());
    settings.SetSounds(settings.GetSounds());
    settings.SetCompletion(settings.GetCompletion());
    settings.SetScheduler(settings.GetScheduler());
    // Taken after Start, whose own writing of the defaults would otherwise be counted.
    const int before = platform::RegistryHive::WriteCount();
    settings.Save();
    EXPECT_EQ(platform::RegistryHive::WriteCount(), before + 1);
    // A second object has only the registry to get the flipped value from.
    CSettings again;
    again.Load();
    EXPECT_EQ(again.GetGeneral().ExitPrompt, general.ExitPrompt) << "and the values are there";
}
