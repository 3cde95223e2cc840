#pragma once

#include "util/SemaphoreLock.h"
#include "util/SystemTime.h"

#include <QString>
#include <cstdint>

// The user's options of the main program in nine groups, kept in the registry
// under HKEY_CURRENT_USER "Software\Quarn Software\QuarnDM". Members are named
// after their registry values. Passwords are plain text here; they are stored
// enciphered. COLORREF values are 0x00BBGGRR.

struct GENERAL_OPTIONS
{
    uint32_t LaunchOnStartup = 0;
    uint32_t StartMinimized = 0;
    uint32_t XButtonBehaviour = 0;
    uint32_t MinimizeHides = 0;
    uint32_t DeleteRemovesFile = 0;
    uint32_t DeleteShredFile = 0;
    uint32_t ExitPrompt = 0;
    uint32_t CustomizeEntry = 0;
    uint32_t AutoCheckUpdate = 0;
    uint32_t AutoResume = 0;
    uint32_t BatchNotify = 0;
    uint32_t LargeIcons = 0;
    bool operator==(const GENERAL_OPTIONS &) const = default;
};

struct DOWNLOAD_OPTIONS
{
    uint32_t StartSetting = 0; // 1 start now, 2 add only, 3 schedule
    uint32_t OnStartDL = 0;
    uint32_t ReDownload = 0;
    uint32_t ReDownloadDeleteOrg = 0;
    uint32_t ShowDownloadStatus = 0;
    uint32_t ShowDownloadStatusMinimized = 0;
    uint32_t CloseDownloadStatusOnCompletion = 0;
    uint32_t AutoCategorize = 0;
    uint32_t DefaultPriority = 0; // 5: not set
    uint32_t YouTubeVideoDownloadQuality = 0;
    bool operator==(const DOWNLOAD_OPTIONS &) const = default;
};

struct CONNECTION_OPTIONS
{
    uint32_t ConcurrentConnections = 0;
    uint32_t RetryCount = 0;
    uint32_t RetryForever = 0;
    uint32_t UserAgent = 0;
    QString UserAgentString;
    uint32_t MaxActiveInQueue = 0;
    bool operator==(const CONNECTION_OPTIONS &) const = default;

    // The retry limit a new download is stored with: 0 (without limit) when
    // retrying forever, else the retry count.
    uint32_t RetryLimit() const { return RetryForever ? 0 : RetryCount; }
};

struct URLCATCHER_OPTIONS
{
    uint32_t CaptureIE = 0;
    uint32_t CaptureFirefox = 0;
    uint32_t Bring_to_front = 0;
    QString Extensions;
    QString ExtensionsEnabled;
    QString IgnoreSites;
    uint32_t PromptIE = 0;
    uint32_t PromptFireFox = 0;
    bool operator==(const URLCATCHER_OPTIONS &) const = default;
};

struct PROXY_OPTIONS
{
    uint32_t HttpEnabled = 0;
    QString HttpProxy;
    uint32_t HttpPort = 0;
    uint32_t HttpLogin = 0;
    QString HttpUsername;
    QString HttpPassword;
    uint32_t FtpEnabled = 0;
    QString FtpProxy;
    uint32_t FtpPort = 0;
    uint32_t FtpType = 0;
    uint32_t FtpLogin = 0;
    QString FtpUsername;
    QString FtpPassword;
    uint32_t PasvMode = 0;
    bool operator==(const PROXY_OPTIONS &) const = default;
};

struct COLOURS_OPTIONS
{
    uint32_t B1Colour = 0; // registry value "B1 Colour", and so on
    uint32_t B2Colour = 0;
    uint32_t B3Colour = 0;
    uint32_t B4Colour = 0;
    bool operator==(const COLOURS_OPTIONS &) const = default;
};

struct SOUNDS_OPTIONS
{
    uint32_t DownloadCompletedSndEn = 0;
    uint32_t DownloadFailedSndEn = 0;
    uint32_t DownloadStartedSndEn = 0;
    uint32_t DownloadAddedSndEn = 0;
    QString DownloadComplete;
    QString DownloadFailed;
    QString DownloadAuth;
    QString DownloadAdded;
    QString DownloadStarted;
    QString AllDownloadsComplete;
    bool operator==(const SOUNDS_OPTIONS &) const = default;
};

struct COMPLETION_OPTIONS
{
    QString DownloadDir;
    uint32_t UpdateCategoryDownloadDirectories = 0;
    uint32_t ShowNotification = 0;
    uint32_t NotificationShowDelay = 0;
    uint32_t NotificationOpenOnClick = 0;
    uint32_t DaysToKeep = 0;
    uint32_t VirusCheck = 0;
    // The virus scanner and its arguments. Stored only: whoever runs the scanner
    // starts it with an argument vector, never through a shell.
    QString VirusExe;
    QString VirusParam;
    uint32_t ShutdownQuarn = 0;
    uint32_t ShutdownComputer = 0;
    bool operator==(const COMPLETION_OPTIONS &) const = default;
};

struct SCHEDULER_OPTIONS
{
    uint32_t SchedulerStart = 0;
    uint32_t SchedulerStartOnce = 0;
    SYSTEMTIME SchedulerStartTime {};
    uint32_t SchedulerStop = 0;
    uint32_t SchedulerStopFromNow = 0;
    SYSTEMTIME SchedulerStopDuration {};
    bool operator==(const SCHEDULER_OPTIONS &other) const;
};

// Every group at once: what the object holds under its lock.
struct SETTINGS_VALUES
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
    uint32_t PasswordsOptions = 0;
};

// Readers copy a whole group out under the lock, writers copy a whole group in
// and mark it changed; only changed groups are written back. Every operation
// holds the lock for its whole run, registry access included.
class CSettings
{
public:
    // The groups in the order they are loaded and saved; the last "group" is the
    // lone value PasswordsOptions.
    enum Group {
        GROUP_GENERAL,
        GROUP_DOWNLOAD,
        GROUP_CONNECTION,
        GROUP_PROXY,
        GROUP_URLCATCHER,
        GROUP_COLOURS,
        GROUP_SOUNDS,
        GROUP_COMPLETION,
        GROUP_SCHEDULER,
        GROUP_PASSWORDS,
        GROUP_COUNT
    };

    CSettings();
    CSettings(const CSettings &) = delete;
    CSettings &operator=(const CSettings &) = delete;

    GENERAL_OPTIONS GetGeneral() const;
    void SetGeneral(const GENERAL_OPTIONS &options);
    DOWNLOAD_OPTIONS GetDownload() const;
    void SetDownload(const DOWNLOAD_OPTIONS &options);
    CONNECTION_OPTIONS GetConnection() const;
    void SetConnection(const CONNECTION_OPTIONS &options);
    URLCATCHER_OPTIONS GetURLCatcher() const;
    void SetURLCatcher(const URLCATCHER_OPTIONS &options);
    PROXY_OPTIONS GetProxy() const;
    void SetProxy(const PROXY_OPTIONS &options);
    COLOURS_OPTIONS GetColours() const;
    void SetColours(const COLOURS_OPTIONS &options);
    SOUNDS_OPTIONS GetSounds() const;
    void SetSounds(const SOUNDS_OPTIONS &options);
    COMPLETION_OPTIONS GetCompletion() const;
    void SetCompletion(const COMPLETION_OPTIONS &options);
    SCHEDULER_OPTIONS GetScheduler() const;
    void SetScheduler(const SCHEDULER_OPTIONS &options);
    uint32_t GetPasswordsOptions() const;

    // Every value to its default and every changed flag cleared; writes nothing.
    void SetDefaults();
    // Defaults as the user's choice (the options dialog's reset): like SetDefaults,
    // but every group is marked changed, so the next Save stores the reset.
    void ResetToDefaults();
    // The four default sound paths: install folder + text 495 + texts 496-499.
    void SetDefaultSounds();

    // Reads every value, each with its in-memory value as default; a DWORD or
    // string that cannot be read is written back, all in one write. Changed
    // flags stay as they are.
    void Load();
    // Why the last Load found no settings key it could read or make (the
    // settings file is a folder, say): the program then runs on its defaults
    // and saves nothing. Empty when the key was there.
    QString LoadError() const;
    // Writes the changed groups, then clears every changed flag.
    void Save();
    void Refresh() { Load(); }
    void Flush() { Save(); }

    bool IsChanged(Group group) const;

    // "Software\Quarn Software\QuarnDM" below HKEY_CURRENT_USER.
    static QString KeyPath();
    // The file types caught by default ("ExtensionsEnabled").
    static QString DefaultExtensions();

    // The folder the default sounds live in: HKLM "Install_Dir" without trailing
    // separators, else the program folder.
    static QString InstallFolder();

private:
    void SetDefaultsLocked();
    void SetDefaultSoundsLocked();

    mutable CSemaphoreLock m_lock {CSemaphoreLock::kOpen};
    SETTINGS_VALUES m_values;
    uint32_t m_bChanged[GROUP_COUNT] = {};
    QString m_strLoadError;
};
