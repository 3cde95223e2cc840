/*
 * Holds the program's settings in memory, one struct per group, and moves them to and from the
 * current user's registry key. One table, kValues, drives defaults, loading and saving, and each
 * row's kind decides how its untyped field pointer is cast. SetDefaults should come before Load,
 * because Load takes what is in memory as the default for a missing value; setters then mark their
 * group and Save writes the marked ones. m_lock guards the values, the change flags and the load
 * error.
 */
#include "store/Settings.h"

#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/RegistryBatch.h"
#include "store/StoredPasswordKey.h"
#include "util/LanguageText.h"
#include "util/RegistryRoutines.h"

#include <QDir>

#include <algorithm>
#include <cstring>

namespace {

using Group = CSettings::Group;

// Selects the cast applied to the field pointer: uint32_t for Dword, QString for String and
// Password, SYSTEMTIME for Time. A new kind needs a case in ReadValue, WriteValue and
// SetDefaultsLocked.
enum class Kind { Dword, String, Password, Time };

// One registry value of the settings: its name, type, group, default and where it
// lives in memory. Load, Save and SetDefaults all walk this one table, in the
// order values are read and written.
struct SettingsValue
{
    const char *name;
    Kind kind;
    Group group;
    uint32_t dwDefault;
    // A function rather than a text, because some defaults depend on the language file and the
    // home folder at the time of the call. Null stands for an empty text.
    QString (*strDefault)();
    // Finds the member in whichever SETTINGS_VALUES is passed in. The type is lost in the void
    // pointer, so kind must match the member, and the compiler does not check it.
    void *(*field)(SETTINGS_VALUES &);
};

constexpr const char *kVendorHost = "www.quarnsoft.com";
constexpr const char *kDefaultExtensions =
    "EXE MSI WMV ASF MOV MPG MP4 MPEG QT PLJ RM RMVB AVI FLV ON2 FLH SWF MP3 MID WAV AIF "
    "WMA ZIP RAR TGZ TAZ CAB MIM ARJ ACE BIN GZ GZIP Z LZH TAR ISO HLV";

constexpr unsigned kTextDownloadFolder = 490;
constexpr unsigned kTextSoundFolder = 495;

QString DefaultUserAgent()
{
    return QStringLiteral("Quarn Download Manager 5.0 (%1)").arg(QLatin1String(kVendorHost));
}

// The language files write the folder as "~/<name>" so that it follows the user.
QString DefaultDownloadFolder()
{
    // Only the first character is replaced: "~/Files" with the home folder "/home/me" becomes
    // "/home/me/Files". A text such as "~other" is left alone, because there the tilde does not
    // stand for this user's home.
    QString folder = CLanguageText::Load(kTextDownloadFolder);
    if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
        folder.replace(0, 1, QDir::homePath());
    return folder;
}

// A lambda without captures converts to a plain function pointer, which lets the table name nested
// members such as proxy.HttpPort.
#define FIELD(member) [](SETTINGS_VALUES &v) -> void * { return &v.member; }
#define DWORD_VALUE(name, group, member, def)                                                                \
    {                                                                                                        \
        name, Kind::Dword, CSettings::group, def, nullptr, FIELD(member)                                     \
    }
#define STRING_VALUE(name, group, member, def)                                                               \
    {                                                                                                        \
        name, Kind::String, CSettings::group, 0, def, FIELD(member)                                          \
    }
// Takes no default, as SetDefaultsLocked clears passwords. The group is fixed to the proxy group,
// so a password elsewhere would need another macro.
#define PASSWORD_VALUE(name, member)                                                                         \
    {                                                                                                        \
        name, Kind::Password, CSettings::GROUP_PROXY, 0, nullptr, FIELD(member)                              \
    }
#define TIME_VALUE(name, member)                                                                             \
    {                                                                                                        \
        name, Kind::Time, CSettings::GROUP_SCHEDULER, 0, nullptr, FIELD(member)                              \
    }

// A new setting needs a member and a row here, and nothing more for defaults, loading and saving.
// The row's group must be the one whose setter covers the member: Save skips the rows of unmarked
// groups, so a wrong group would leave the change unsaved. The names are those in the registry,
// spaces included; renaming one makes the stored value count as missing.
const SettingsValue kValues[] = {
    DWORD_VALUE("LaunchOnStartup", GROUP_GENERAL, general.LaunchOnStartup, 1),
    DWORD_VALUE("StartMinimized", GROUP_GENERAL, general.StartMinimized, 0),
    DWORD_VALUE("XButtonBehaviour", GROUP_GENERAL, general.XButtonBehaviour, 1),
    DWORD_VALUE("MinimizeHides", GROUP_GENERAL, general.MinimizeHides, 0),
    DWORD_VALUE("DeleteRemovesFile", GROUP_GENERAL, general.DeleteRemovesFile, 1),
    DWORD_VALUE("DeleteShredFile", GROUP_GENERAL, general.DeleteShredFile, 1),
    DWORD_VALUE("ExitPrompt", GROUP_GENERAL, general.ExitPrompt, 1),
    DWORD_VALUE("CustomizeEntry", GROUP_GENERAL, general.CustomizeEntry, 0),
    DWORD_VALUE("AutoCheckUpdate", GROUP_GENERAL, general.AutoCheckUpdate, 1),
    DWORD_VALUE("AutoResume", GROUP_GENERAL, general.AutoResume, 0),
    DWORD_VALUE("BatchNotify", GROUP_GENERAL, general.BatchNotify, 1),
    DWORD_VALUE("LargeIcons", GROUP_GENERAL, general.LargeIcons, 1),

    DWORD_VALUE("StartSetting", GROUP_DOWNLOAD, download.StartSetting, 1),
    DWORD_VALUE("OnStartDL", GROUP_DOWNLOAD, download.OnStartDL, 1),
    DWORD_VALUE("ReDownload", GROUP_DOWNLOAD, download.ReDownload, 1),
    DWORD_VALUE("ReDownloadDeleteOrg", GROUP_DOWNLOAD, download.ReDownloadDeleteOrg, 1),
    DWORD_VALUE("ShowDownloadStatus", GROUP_DOWNLOAD, download.ShowDownloadStatus, 0),
    DWORD_VALUE("ShowDownloadStatusMinimized", GROUP_DOWNLOAD, download.ShowDownloadStatusMinimized, 1),
    DWORD_VALUE("CloseDownloadStatusOnCompletion", GROUP_DOWNLOAD, download.CloseDownloadStatusOnCompletion,
                0),
    DWORD_VALUE("AutoCategorize", GROUP_DOWNLOAD, download.AutoCategorize, 1),
    DWORD_VALUE("DefaultPriority", GROUP_DOWNLOAD, download.DefaultPriority, 2),
    DWORD_VALUE("YouTubeVideoDownloadQuality", GROUP_DOWNLOAD, download.YouTubeVideoDownloadQuality, 0),

    DWORD_VALUE("ConcurrentConnections", GROUP_CONNECTION, connection.ConcurrentConnections, 5),
    DWORD_VALUE("RetryCount", GROUP_CONNECTION, connection.RetryCount, 5),
    DWORD_VALUE("RetryForever", GROUP_CONNECTION, connection.RetryForever, 0),
    DWORD_VALUE("UserAgent", GROUP_CONNECTION, connection.UserAgent, 0),
    STRING_VALUE("UserAgentString", GROUP_CONNECTION, connection.UserAgentString, DefaultUserAgent),
    DWORD_VALUE("MaxActiveInQueue", GROUP_CONNECTION, connection.MaxActiveInQueue, 10),

    DWORD_VALUE("HttpEnabled", GROUP_PROXY, proxy.HttpEnabled, 0),
    STRING_VALUE("HttpProxy", GROUP_PROXY, proxy.HttpProxy, nullptr),
    DWORD_VALUE("HttpPort", GROUP_PROXY, proxy.HttpPort, 8080),
    DWORD_VALUE("HttpLogin", GROUP_PROXY, proxy.HttpLogin, 0),
    STRING_VALUE("HttpUsername", GROUP_PROXY, proxy.HttpUsername, nullptr),
    PASSWORD_VALUE("HttpPassword", proxy.HttpPassword),
    DWORD_VALUE("FtpEnabled", GROUP_PROXY, proxy.FtpEnabled, 0),
    STRING_VALUE("FtpProxy", GROUP_PROXY, proxy.FtpProxy, nullptr),
    DWORD_VALUE("FtpPort", GROUP_PROXY, proxy.FtpPort, 21),
    DWORD_VALUE("FtpType", GROUP_PROXY, proxy.FtpType, 0),
    DWORD_VALUE("FtpLogin", GROUP_PROXY, proxy.FtpLogin, 0),
    STRING_VALUE("FtpUsername", GROUP_PROXY, proxy.FtpUsername, nullptr),
    PASSWORD_VALUE("FtpPassword", proxy.FtpPassword),
    DWORD_VALUE("PasvMode", GROUP_PROXY, proxy.PasvMode, 1),

    DWORD_VALUE("CaptureIE", GROUP_URLCATCHER, urlCatcher.CaptureIE, 1),
    DWORD_VALUE("CaptureFirefox", GROUP_URLCATCHER, urlCatcher.CaptureFirefox, 1),
    DWORD_VALUE("Bring_to_front", GROUP_URLCATCHER, urlCatcher.Bring_to_front, 1),
    STRING_VALUE("Extensions", GROUP_URLCATCHER, urlCatcher.Extensions, CSettings::DefaultExtensions),
    STRING_VALUE("ExtensionsEnabled", GROUP_URLCATCHER, urlCatcher.ExtensionsEnabled,
                 CSettings::DefaultExtensions),
    STRING_VALUE("IgnoreSites", GROUP_URLCATCHER, urlCatcher.IgnoreSites, nullptr),
    DWORD_VALUE("PromptIE", GROUP_URLCATCHER, urlCatcher.PromptIE, 1),
    DWORD_VALUE("PromptFireFox", GROUP_URLCATCHER, urlCatcher.PromptFireFox, 1),

    DWORD_VALUE("B1 Colour", GROUP_COLOURS, colours.B1Colour, 0xF3F3F3),
    DWORD_VALUE("B2 Colour", GROUP_COLOURS, colours.B2Colour, 0x999999),
    DWORD_VALUE("B3 Colour", GROUP_COLOURS, colours.B3Colour, 0x2BD56F),
    DWORD_VALUE("B4 Colour", GROUP_COLOURS, colours.B4Colour, 0x5B5B5B),

    // The default paths of the completed, failed, added and started sounds come
    // from SetDefaultSounds.
    DWORD_VALUE("DownloadCompletedSndEn", GROUP_SOUNDS, sounds.DownloadCompletedSndEn, 1),
    DWORD_VALUE("DownloadFailedSndEn", GROUP_SOUNDS, sounds.DownloadFailedSndEn, 1),
    DWORD_VALUE("DownloadStartedSndEn", GROUP_SOUNDS, sounds.DownloadStartedSndEn, 1),
    DWORD_VALUE("DownloadAddedSndEn", GROUP_SOUNDS, sounds.DownloadAddedSndEn, 1),
    STRING_VALUE("DownloadComplete", GROUP_SOUNDS, sounds.DownloadComplete, nullptr),
    STRING_VALUE("DownloadFailed", GROUP_SOUNDS, sounds.DownloadFailed, nullptr),
    STRING_VALUE("DownloadAuth", GROUP_SOUNDS, sounds.DownloadAuth, nullptr),
    STRING_VALUE("DownloadAdded", GROUP_SOUNDS, sounds.DownloadAdded, nullptr),
    STRING_VALUE("DownloadStarted", GROUP_SOUNDS, sounds.DownloadStarted, nullptr),
    STRING_VALUE("AllDownloadsComplete", GROUP_SOUNDS, sounds.AllDownloadsComplete, nullptr),

    STRING_VALUE("DownloadDir", GROUP_COMPLETION, completion.DownloadDir, DefaultDownloadFolder),
    DWORD_VALUE("UpdateCategoryDownloadDirectories", GROUP_COMPLETION,
                completion.UpdateCategoryDownloadDirectories, 1),
    DWORD_VALUE("ShowNotification", GROUP_COMPLETION, completion.ShowNotification, 1),
    DWORD_VALUE("NotificationShowDelay", GROUP_COMPLETION, completion.NotificationShowDelay, 3),
    DWORD_VALUE("NotificationOpenOnClick", GROUP_COMPLETION, completion.NotificationOpenOnClick, 0),
    DWORD_VALUE("DaysToKeep", GROUP_COMPLETION, completion.DaysToKeep, 60),
    DWORD_VALUE("VirusCheck", GROUP_COMPLETION, completion.VirusCheck, 0),
    STRING_VALUE("VirusExe", GROUP_COMPLETION, completion.VirusExe, nullptr),
    STRING_VALUE("VirusParam", GROUP_COMPLETION, completion.VirusParam, nullptr),
    DWORD_VALUE("ShutdownQuarn", GROUP_COMPLETION, completion.ShutdownQuarn, 0),
    DWORD_VALUE("ShutdownComputer", GROUP_COMPLETION, completion.ShutdownComputer, 0),

    DWORD_VALUE("SchedulerStart", GROUP_SCHEDULER, scheduler.SchedulerStart, 0),
    DWORD_VALUE("SchedulerStartOnce", GROUP_SCHEDULER, scheduler.SchedulerStartOnce, 1),
    TIME_VALUE("SchedulerStartTime", scheduler.SchedulerStartTime),
    DWORD_VALUE("SchedulerStop", GROUP_SCHEDULER, scheduler.SchedulerStop, 0),
    DWORD_VALUE("SchedulerStopFromNow", GROUP_SCHEDULER, scheduler.SchedulerStopFromNow, 1),
    TIME_VALUE("SchedulerStopDuration", scheduler.SchedulerStopDuration),

    // No group record carries it and nothing changes it; it is only kept present.
    DWORD_VALUE("PasswordsOptions", GROUP_PASSWORDS, PasswordsOptions, 5),
};

#undef FIELD
#undef DWORD_VALUE
#undef STRING_VALUE
#undef PASSWORD_VALUE
#undef TIME_VALUE

constexpr int kTimeBytes = 16;

// A SYSTEMTIME is stored as its eight 16-bit fields, little-endian.
QByteArray TimeToBytes(const SYSTEMTIME &time)
{
    // The order is part of the stored format: the day of the week comes between month and day, and
    // TimeFromBytes must follow the same order.
    const uint16_t words[8] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                               time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
    QByteArray bytes(kTimeBytes, '\0');
    for (int i = 0; i < 8; ++i) {
        // Low byte first, by arithmetic, so the result does not depend on the machine's byte
        // order: the year 2024, 0x07E8, gives E8 07.
        bytes[2 * i] = char(words[i] & 0xFF);
        bytes[2 * i + 1] = char(words[i] >> 8);
    }
    return bytes;
}

// The argument must hold at least 16 bytes; ReadValue ensures this by laying the stored value over
// the result of TimeToBytes.
SYSTEMTIME TimeFromBytes(const QByteArray &bytes)
{
    uint16_t words[8] = {};
    // The cast to uint8_t comes first because char may be signed: E8 would otherwise widen to a
    // negative number and spoil the high byte.
    for (int i = 0; i < 8; ++i)
        words[i] = uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    SYSTEMTIME time {};
    time.wYear = words[0];
    time.wMonth = words[1];
    time.wDayOfWeek = words[2];
    time.wDay = words[3];
    time.wHour = words[4];
    time.wMinute = words[5];
    time.wSecond = words[6];
    time.wMilliseconds = words[7];
    return time;
}

// A password is stored as the cipher of its UTF-16LE text, without a terminating zero.
QByteArray PasswordToStored(const QString &password)
{
    QByteArray utf16;
    utf16.reserve(password.size() * 2);
    // "A" becomes 41 00. A character beyond the 16-bit range is two QChars and so gives four
    // bytes, which PasswordFromStored joins again.
    for (QChar ch : password) {
        utf16.append(char(ch.unicode() & 0xFF));
        utf16.append(char(ch.unicode() >> 8));
    }
    return EncryptStoredPassword(utf16);
}

// Empty when the stored value does not decrypt; an odd last byte is ignored.
QString PasswordFromStored(const QByteArray &stored)
{
    const QByteArray plain = DecryptStoredPassword(stored);
    QString password;
    password.reserve(plain.size() / 2);
    for (qsizetype i = 0; i + 1 < plain.size(); i += 2)
        password.append(QChar(char16_t(uint8_t(plain[i]) | uint8_t(plain[i + 1]) << 8)));
    return password;
}

// The text of a REG_SZ value: UTF-16LE units up to the first zero.
QString TextOfStringValue(const QByteArray &data)
{
    QString text;
    // The bytes 41 00 00 00 42 00 give "A", as the zero unit ends the text. Without a zero, all
    // complete pairs are taken.
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const char16_t unit = char16_t(uint8_t(data[i]) | uint8_t(data[i + 1]) << 8);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

// A missing value's default is added to pending, for one write of the whole load.
void ReadValue(platform::HKEY key, const SettingsValue &value, SETTINGS_VALUES &values,
               RegPendingWrites &pending)
{
    const QString name = QString::fromLatin1(value.name);
    void *field = value.field(values);
    switch (value.kind) {
    case Kind::Dword: {
        // The same variable serves as target and default, so a missing value stays at what
        // SetDefaults or an earlier Load put there, and that is what goes into pending.
        auto &dw = *static_cast<uint32_t *>(field);
        RegReadDword(key, name, dw, dw, &pending);
        break;
    }
    case Kind::String: {
        auto &text = *static_cast<QString *>(field);
        RegReadString(key, name, text, text, &pending);
        break;
    }
    case Kind::Password: {
        CByteBuffer stored;
        // The default is an empty buffer, so a missing or empty value leaves the password in
        // memory unchanged.
        RegReadBinary(key, name, stored, CByteBuffer(), &pending);
        if (stored.GetSize() > 0)
            *static_cast<QString *>(field) = PasswordFromStored(
                QByteArray(reinterpret_cast<const char *>(stored.GetData()), qsizetype(stored.GetSize())));
        break;
    }
    case Kind::Time: {
        CByteBuffer stored;
        RegReadBinary(key, name, stored, CByteBuffer(), &pending);
        if (stored.GetSize() > 0) {
            auto &time = *static_cast<SYSTEMTIME *>(field);
            // At most 16 bytes replace the time; a shorter value only its first fields.
            QByteArray bytes = TimeToBytes(time);
            // Writing over the current time's bytes keeps the fields the value does not reach: 4
            // stored bytes replace year and month only, and 20 bytes are cut to 16.
            std::memcpy(bytes.data(), stored.GetData(), std::min<size_t>(kTimeBytes, stored.GetSize()));
            time = TimeFromBytes(bytes);
        }
        break;
    }
    }
}

void WriteValue(platform::HKEY key, const SettingsValue &value, SETTINGS_VALUES &values)
{
    const QString name = QString::fromLatin1(value.name);
    void *field = value.field(values);
    switch (value.kind) {
    case Kind::Dword:
        RegWriteDword(key, name, *static_cast<uint32_t *>(field));
        break;
    case Kind::String:
        RegWriteString(key, name, *static_cast<QString *>(field));
        break;
    case Kind::Password: {
        // An empty password leaves no value behind, enciphered or not.
        const QByteArray stored = PasswordToStored(*static_cast<QString *>(field));
        // Skipping the write would not be enough: a password saved earlier would stay in the key
        // and return at the next Load.
        if (stored.isEmpty())
            platform::RegDeleteValue(key, name);
        else
            RegWriteBinary(key, name, stored.constData(), quint32(stored.size()));
        break;
    }
    case Kind::Time: {
        const QByteArray bytes = TimeToBytes(*static_cast<SYSTEMTIME *>(field));
        RegWriteBinary(key, name, bytes.constData(), quint32(bytes.size()));
        break;
    }
    }
}

// The settings key, created when missing; null when it can be neither opened nor created.
platform::HKEY OpenSettingsKey()
{
    // The caller closes the key. Load and Save test the result directly in their if conditions, so
    // null must remain the sign of failure.
    platform::HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        != platform::ERROR_SUCCESS)
        return nullptr;
    return key;
}

} // namespace

bool SCHEDULER_OPTIONS::operator==(const SCHEDULER_OPTIONS &other) const
{
    // Times are compared through their stored bytes, so all eight fields count, the day of the
    // week and the milliseconds included.
    return SchedulerStart == other.SchedulerStart && SchedulerStartOnce == other.SchedulerStartOnce
        && TimeToBytes(SchedulerStartTime) == TimeToBytes(other.SchedulerStartTime)
        && SchedulerStop == other.SchedulerStop && SchedulerStopFromNow == other.SchedulerStopFromNow
        && TimeToBytes(SchedulerStopDuration) == TimeToBytes(other.SchedulerStopDuration);
}

CSettings::CSettings() = default;

// Also called through kValues, so it must keep the plain signature without arguments that
// strDefault points to.
QString CSettings::DefaultExtensions()
{
    return QString::fromLatin1(kDefaultExtensions);
}

// Used under two roots: the current user's hive holds the settings, the machine hive the
// installation folder.
QString CSettings::KeyPath()
{
    return QStringLiteral("Software\\Quarn Software\\QuarnDM");
}

// Get returns a copy, so changing one field takes a Get, an edit and a Set of the whole group; the
// lock covers each call, not the sequence. Set marks the group even when the new options equal the
// old ones, and nothing reaches the registry before Save.
#define GROUP_ACCESSORS(Name, Type, member, group)                                                           \
    Type CSettings::Get##Name() const                                                                        \
    {                                                                                                        \
        CLockGuard guard(m_lock);                                                                            \
        return m_values.member;                                                                              \
    }                                                                                                        \
    void CSettings::Set##Name(const Type &options)                                                           \
    {                                                                                                        \
        CLockGuard guard(m_lock);                                                                            \
        m_values.member = options;                                                                           \
        m_bChanged[group] = 1;                                                                               \
    }

GROUP_ACCESSORS(General, GENERAL_OPTIONS, general, GROUP_GENERAL)
GROUP_ACCESSORS(Download, DOWNLOAD_OPTIONS, download, GROUP_DOWNLOAD)
GROUP_ACCESSORS(Connection, CONNECTION_OPTIONS, connection, GROUP_CONNECTION)
GROUP_ACCESSORS(URLCatcher, URLCATCHER_OPTIONS, urlCatcher, GROUP_URLCATCHER)
GROUP_ACCESSORS(Proxy, PROXY_OPTIONS, proxy, GROUP_PROXY)
GROUP_ACCESSORS(Colours, COLOURS_OPTIONS, colours, GROUP_COLOURS)
GROUP_ACCESSORS(Sounds, SOUNDS_OPTIONS, sounds, GROUP_SOUNDS)
GROUP_ACCESSORS(Completion, COMPLETION_OPTIONS, completion, GROUP_COMPLETION)
GROUP_ACCESSORS(Scheduler, SCHEDULER_OPTIONS, scheduler, GROUP_SCHEDULER)

#undef GROUP_ACCESSORS

uint32_t CSettings::GetPasswordsOptions() const
{
    CLockGuard guard(m_lock);
    return m_values.PasswordsOptions;
}

bool CSettings::IsChanged(Group group) const
{
    CLockGuard guard(m_lock);
    return group >= 0 && group < GROUP_COUNT && m_bChanged[group] != 0;
}

// Clears the flags because defaults that only prepare for a Load are no change: a Save right after
// this writes no values.
void CSettings::SetDefaults()
{
    CLockGuard guard(m_lock);
    SetDefaultsLocked();
    std::fill(std::begin(m_bChanged), std::end(m_bChanged), 0u);
}

// Marks every group, so the next Save writes all rows over the stored values. That includes
// PasswordsOptions, whose group has no setter among the accessors above.
void CSettings::ResetToDefaults()
{
    CLockGuard guard(m_lock);
    SetDefaultsLocked();
    std::fill(std::begin(m_bChanged), std::end(m_bChanged), 1u);
}

// The caller holds m_lock. Works on m_values only and leaves the flags to SetDefaults and
// ResetToDefaults, which differ just in how they set them.
void CSettings::SetDefaultsLocked()
{
    for (const SettingsValue &value : kValues) {
        void *field = value.field(m_values);
        switch (value.kind) {
        case Kind::Dword:
            *static_cast<uint32_t *>(field) = value.dwDefault;
            break;
        case Kind::String:
            *static_cast<QString *>(field) = value.strDefault ? value.strDefault() : QString();
            break;
        case Kind::Password:
            static_cast<QString *>(field)->clear();
            break;
        case Kind::Time:
            *static_cast<SYSTEMTIME *>(field) = SYSTEMTIME {};
            break;
        }
    }
    // Must follow the loop, which has just emptied the sound paths because their rows have no
    // default; run earlier, these paths would be wiped.
    SetDefaultSoundsLocked();
}

void CSettings::SetDefaultSounds()
{
    CLockGuard guard(m_lock);
    SetDefaultSoundsLocked();
}

void CSettings::SetDefaultSoundsLocked()
{
    const QString folder = InstallFolder();
    // With no folder known the paths stay as they are; when called from SetDefaultsLocked that
    // means empty.
    if (folder.isEmpty())
        return;
    // No separator is added, here or before the file names below, so it has to come with the
    // language texts.
    const QString base = folder + CLanguageText::Load(kTextSoundFolder);
    SOUNDS_OPTIONS &sounds = m_values.sounds;
    // DownloadAuth and AllDownloadsComplete get no default path and are not touched.
    sounds.DownloadComplete = base + CLanguageText::Load(496);
    sounds.DownloadFailed = base + CLanguageText::Load(497);
    sounds.DownloadStarted = base + CLanguageText::Load(498);
    sounds.DownloadAdded = base + CLanguageText::Load(499);
}

// Prefers the folder that Install_Dir gives in the machine hive and falls back to the program's
// own folder when the key, the value or its text is missing.
QString CSettings::InstallFolder()
{
    auto trimmed = [](QString folder) {
        // "/opt/app//" becomes "/opt/app". A lone "/" becomes empty, which counts as no folder, so
        // a registry value of that kind leads to the fallback.
        while (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        return folder;
    };

    // Read only: the machine hive belongs to the installation.
    platform::HKEY key = nullptr;
    if (platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, KeyPath(), &key) == platform::ERROR_SUCCESS) {
        QByteArray data;
        quint32 type = 0;
        const long rc = platform::RegQueryValue(key, QStringLiteral("Install_Dir"), &type, &data);
        platform::RegCloseKey(key);
        // The size is in bytes: at most 4095 are accepted, which is 2047 UTF-16 units. Longer data
        // is ignored in favour of the fallback.
        if (rc == platform::ERROR_SUCCESS && data.size() < 4096) {
            const QString folder = trimmed(TextOfStringValue(data));
            if (!folder.isEmpty())
                return folder;
        }
    }
    return trimmed(platform::Folders::ProgramDir());
}

// Keeps m_lock for the whole pass, so no getter sees a group that is only half loaded.
void CSettings::Load()
{
    CLockGuard guard(m_lock);
    if (platform::HKEY key = OpenSettingsKey()) {
        m_strLoadError.clear();
        RegPendingWrites pending;
        for (const SettingsValue &value : kValues)
            ReadValue(key, value, m_values, pending);
        // Written once the loop is done and before the key is closed. On a first run, with nothing
        // stored, this is where the defaults reach the key.
        RegWritePending(key, pending);
        platform::RegCloseKey(key);
    } else {
        // The loop has not run, so the program goes on with what SetDefaults gave; LoadError hands
        // the reason to whoever asks.
        m_strLoadError = QStringLiteral("The settings file %1 cannot be read or written: Quarn runs on its "
                                        "default settings and saves none.")
                             .arg(platform::RegHiveFile(platform::HKEY_CURRENT_USER));
    }
    // The quality choice lasts for one run of the program; the stored value stays
    // until the download group is saved.
    m_values.download.YouTubeVideoDownloadQuality = 0;
}

QString CSettings::LoadError() const
{
    CLockGuard guard(m_lock);
    return m_strLoadError;
}

// Writes whole groups: a change of HttpPort alone writes all 14 proxy rows, passwords included.
// Values of unmarked groups stay untouched in the key.
void CSettings::Save()
{
    CLockGuard guard(m_lock);
    // Declared after guard, so it is destroyed before the lock is released and the batch never
    // outlives the lock.
    platform::RegistryBatch oneWrite; // every value of the changed groups in one write of the file
    if (platform::HKEY key = OpenSettingsKey()) {
        for (const SettingsValue &value : kValues) {
            if (m_bChanged[value.group])
                WriteValue(key, value, m_values);
        }
        platform::RegCloseKey(key);
    }
    // Still under the lock, so a setter on another thread runs before or after the whole Save, and
    // its mark cannot get lost between writing and clearing.
    std::fill(std::begin(m_bChanged), std::end(m_bChanged), 0u);
}
