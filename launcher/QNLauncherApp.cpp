/*
 * Carries out one launcher run, from the parsed arguments to the exit code. InitInstance checks
 * the installation and picks the IE or Firefox path. Setting switches go to the running program
 * through SendSwitchRecord and fall back to the registry when it does not take them. An address
 * passes from HandleFirefoxRequest, which reads the settings, to DecideAddress, which filters it
 * and may ask the user, and on to HandToMainProgram. Each method opens the settings key for itself
 * and closes it before a dialog is shown or a message is sent.
 */
#include "launcher/QNLauncherApp.h"

#include "launcher/LauncherDialogs.h"
#include "launcher/MainWindowLink.h"
#include "launcher/URLParts.h"
#include "platform/DetachedProcess.h"
#include "platform/Registry.h"
#include "platform/TraceSink.h"
#include "platform/WindowChannel.h"
#include "util/CmdLineParser.h"
#include "util/CopyDataCommand.h"
#include "util/InstallInfo.h"
#include "util/RegistryRoutines.h"
#include "util/Tokenizer.h"
#include "util/URLNames.h"

#include <QFileInfo>
#include <cstdio>

namespace {
const QString kProductKey = QStringLiteral("Software\\Quarn Software\\QuarnDM");
const QString kDefaultExtensions = QStringLiteral("EXE MSI WMV ASF MOV MPG MP4 MPEG QT PLJ RM RMVB AVI FLV "
                                                  "ON2 FLH SWF MP3 MID WAV AIF WMA ZIP RAR TGZ TAZ CAB "
                                                  "MIM ARJ ACE BIN GZ GZIP Z LZH TAR ISO HLV");
// Carried by the switch records; the receiver does not read it.
const QByteArray kVendorSite = QByteArrayLiteral("http://www.quarnsoft.com/");
// As long as the longest default entries, such as MPEG and GZIP. A five-letter entry in the user's
// list never matches.
constexpr qsizetype kMaxExtensionLength = 4;

// Opens the settings key; with create, makes it when missing. Null on failure.
platform::HKEY OpenProductKey(bool create)
{
    platform::HKEY key = nullptr;
    const long rc = create ? platform::RegCreateKey(platform::HKEY_CURRENT_USER, kProductKey, &key)
                           : platform::RegOpenKey(platform::HKEY_CURRENT_USER, kProductKey, &key);
    // The caller has to close a key that is not null.
    return rc == platform::ERROR_SUCCESS ? key : nullptr;
}

WINDOW_MESSAGE Record(quint32 command, const QByteArray &text)
{
    return {platform::WM_COPYDATA, COPYDATA_COMMAND::Make(command, 0, text, QByteArray()).Encode()};
}
} // namespace

CQNLauncherApp::CQNLauncherApp(ILauncherDialogs &dialogs, IMainWindowLink &window)
    : m_dialogs(dialogs)
    , m_window(window)
{
}

int CQNLauncherApp::InitInstance(const QStringList &arguments)
{
    CCmdLineParser line(nullptr, true);
    line.ParseArguments(arguments);

    // Opened without creating it, so a user who has no settings key gets exit code 1 and no key is
    // left behind.
    platform::HKEY key = OpenProductKey(false);
    if (!key)
        return 1;
    QString installDir;
    // The placeholder is also the default, so the comparison below catches a missing Install_Dir
    // as well as one that still holds the placeholder.
    RegReadString(key, QStringLiteral("Install_Dir"), installDir, kInstallDirPlaceholder);
    platform::RegCloseKey(key);
    m_languageID = GetLanguageID();

    const QString programPath = MainProgramFile(installDir);
    if (installDir.compare(kInstallDirPlaceholder, Qt::CaseInsensitive) == 0
        || !QFileInfo(programPath).isFile())
        return 1;
    // Tested before MOZ, so a run with both switches is an IE run; with neither the exit code is
    // 1.
    if (line.HasSwitch(QStringLiteral("IE"))) {
        m_browserKind = BROWSER_IE;
        return HandleIESwitches(line);
    }
    if (line.HasSwitch(QStringLiteral("MOZ"))) {
        m_browserKind = BROWSER_FIREFOX;
        return HandleFirefoxRequest(line, programPath);
    }
    return 1;
}

int CQNLauncherApp::HandleIESwitches(const CCmdLineParser &line)
{
    // The first match decides: turnoncatchie wins over turnoffcatchie when both are given. Only
    // turnoffpromptie combines with another switch, turnoffcatchie, and it leaves turnoncatchie
    // and checkdropwindow without effect.
    if (line.HasSwitch(QStringLiteral("turnoffpromptie"))) {
        TurnOffPrompt(m_browserKind);
        if (line.HasSwitch(QStringLiteral("turnoffcatchie")))
            TurnOffCapture(m_browserKind);
    } else if (line.HasSwitch(QStringLiteral("turnoncatchie"))) {
        TurnOnCapture(m_browserKind);
    } else if (line.HasSwitch(QStringLiteral("turnoffcatchie"))) {
        TurnOffCapture(m_browserKind);
    } else if (line.HasSwitch(QStringLiteral("checkdropwindow"))) {
        ToggleDropWindow();
    }
    return 0;
}

int CQNLauncherApp::HandleFirefoxRequest(const CCmdLineParser &line, const QString &programPath)
{
    const std::optional<QString> url = line.GetSwitchValue(QStringLiteral("URL"));
    // The setting switches count only in a run without an address. Such a run ends with 0 even
    // when none of them is present.
    if (!url) {
        if (line.HasSwitch(QStringLiteral("turnoffpromptff")))
            TurnOffPrompt(m_browserKind);
        else if (line.HasSwitch(QStringLiteral("turnoncatchff")))
            TurnOnCapture(m_browserKind);
        else if (line.HasSwitch(QStringLiteral("turnoffcatchff")))
            TurnOffCapture(m_browserKind);
        else if (line.HasSwitch(QStringLiteral("checkdropwindow")))
            ToggleDropWindow();
        return 0;
    }
    // Checking once is enough: DecideAddress only shortens the address or keeps its length, so the
    // record built from it later still fits.
    if (!COPYDATA_COMMAND::Fits(*url)) {
        std::fprintf(stderr, "QNLauncher: the address is longer than %zu bytes and is left to the browser\n",
                     COPYDATA_COMMAND::kMaxTextBytes);
        return 1;
    }
    platform::HKEY key = OpenProductKey(false);
    if (!key)
        return 1;
    quint32 bringToFront = 1;
    quint32 capture = 1;
    QString ignoreSites;
    QString extensions;
    RegPendingWrites pending; // the defaults of these reads go out in one write
    RegReadDword(key, QStringLiteral("Bring_to_front"), bringToFront, 1, &pending);
    RegReadDword(key, QStringLiteral("CaptureFirefox"), capture, 1, &pending);
    RegReadString(key, QStringLiteral("IgnoreSites"), ignoreSites, QString(), &pending);
    RegReadString(key, QStringLiteral("ExtensionsEnabled"), extensions, kDefaultExtensions, &pending);
    RegWritePending(key, pending);
    // Closed before the decision, which may wait a long time for the user's answer.
    platform::RegCloseKey(key);
    return DecideAddress(*url, programPath, bringToFront, capture, ignoreSites, extensions);
}

int CQNLauncherApp::DecideAddress(QString url, const QString &programPath, quint32 bringToFront,
                                  quint32 capture, const QString &ignoreSites, const QString &extensions)
{
    if (url.isEmpty())
        return 1;
    // Quotes must go before the slash test: an address ending in /" loses the quote and then stays
    // with the browser because of its final slash.
    while (url.endsWith(QLatin1Char('"')))
        url.chop(1);
    if (url.endsWith(QLatin1Char('/')))
        return 1;
    // Rewrites the local copy, so the ignore list, the dialog and the main program all see the
    // same form. It precedes the capture test because only a video page brings up the information
    // dialog.
    const bool videoPage = NormalizeVideoPageURL(url) == 1;
    if (capture == 0) {
        if (videoPage)
            m_dialogs.ShowInformation();
        return 1;
    }
    if (IsIgnoredSite(url, ignoreSites))
        return 1;

    // A video page skips the extension list and is asked about with hideChoices set. The question
    // comes only when the prompt flag is exactly 1; with another value the address is handed over
    // at once.
    if (videoPage) {
        if (GetPromptFlag(m_browserKind) == 1 && AskConfirmDownload(url, m_browserKind, 1) == 0)
            return 1;
        return HandToMainProgram(programPath, url, bringToFront);
    }

    if (!IsListedExtension(url, extensions))
        return 1;
    if (GetPromptFlag(m_browserKind) == 1 && AskConfirmDownload(url, m_browserKind, 0) == 0)
        return 1;
    return HandToMainProgram(programPath, url, bringToFront);
}

int CQNLauncherApp::HandToMainProgram(const QString &programPath, const QString &url, quint32 bringToFront)
{
    // The wait of up to 30 seconds begins only if this look found no window and the start worked.
    if (!m_window.FindMainWindow()) {
        // Several launchers may start it at once: one becomes the program,
        // the others hand over to it and end, and every launcher sends its own.
        if (!StartMainProgram(programPath) || !m_window.WaitForMainWindow(kStartWaitMs)) {
            std::fprintf(stderr,
                         "QNLauncher: Quarn did not open its window; the download stays with the browser\n");
            return 1;
        }
    }
    std::vector<WINDOW_MESSAGE> messages;
    // Goes ahead of the download record. Send stops at the first failure, so a window that fails
    // here never gets the address and the browser keeps it.
    if (bringToFront != 0)
        messages.push_back({platform::UM_BRING_TO_FRONT, QByteArray()});
    messages.push_back(Record(COPYCMD_NEW_DOWNLOAD, url.toUtf8()));
    // A window that stopped answering or refused it did not take it.
    if (m_window.Send(messages))
        return 0;
    std::fprintf(stderr, "QNLauncher: Quarn did not take the download; it stays with the browser\n");
    return 1;
}

bool CQNLauncherApp::IsIgnoredSite(const QString &url, const QString &ignoreSites)
{
    // Both sides are lowered, and an entry matches anywhere in the address, not just in its host:
    // "Ads" matches "/loads/x.zip" too.
    const QString address = url.toLower();
    CTokenizer tokens;
    tokens.SetText(ignoreSites);
    tokens.SetDelimiter(QLatin1Char(';'));
    QString token;
    while (tokens.NextToken(token)) {
        // "a;b;" is a list of two sites, not a wildcard for every address.
        if (!token.isEmpty() && address.contains(token.toLower()))
            return true;
    }
    return false;
}

bool CQNLauncherApp::IsListedExtension(const QString &url, const QString &extensions)
{
    // Takes what follows the last dot and cuts it at the query: "/x.ZIP?id=1" gives "zip?id=1",
    // then "zip".
    QString extension = url.mid(url.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    const qsizetype query = extension.indexOf(QLatin1Char('?'));
    if (query >= 0)
        extension.truncate(query);
    if (extension.size() > kMaxExtensionLength)
        return false;
    CTokenizer entries(extensions, QStringLiteral(" "));
    QString entry;
    // An empty entry ends the search, so an empty extension, as in an address ending with a dot,
    // never matches.
    while (entries.NextToken(entry) && !entry.isEmpty()) {
        if (entry.compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The registry is written only when no running program took the record. Here and in the two
// capture methods below, a kind other than BROWSER_IE counts as Firefox.
void CQNLauncherApp::TurnOffPrompt(int browserKind)
{
    if (!SendSwitchRecord(browserKind == BROWSER_IE ? COPYCMD_PROMPT_IE_OFF : COPYCMD_PROMPT_FIREFOX_OFF))
        WriteSetting(browserKind == BROWSER_IE ? QStringLiteral("PromptIE") : QStringLiteral("PromptFireFox"),
                     0);
}

void CQNLauncherApp::TurnOnCapture(int browserKind)
{
    if (!SendSwitchRecord(browserKind == BROWSER_IE ? COPYCMD_CAPTURE_IE_ON : COPYCMD_CAPTURE_FIREFOX_ON))
        WriteSetting(browserKind == BROWSER_IE ? QStringLiteral("CaptureIE")
                                               : QStringLiteral("CaptureFirefox"),
                     1);
}

void CQNLauncherApp::TurnOffCapture(int browserKind)
{
    if (!SendSwitchRecord(browserKind == BROWSER_IE ? COPYCMD_CAPTURE_IE_OFF : COPYCMD_CAPTURE_FIREFOX_OFF))
        WriteSetting(browserKind == BROWSER_IE ? QStringLiteral("CaptureIE")
                                               : QStringLiteral("CaptureFirefox"),
                     0);
}

void CQNLauncherApp::ToggleDropWindow()
{
    if (SendSwitchRecord(COPYCMD_SHOW_HIDE_DROP_WINDOW))
        return;
    platform::HKEY key = OpenProductKey(true);
    if (!key)
        return;
    quint32 shown = 1;
    // A missing value counts as shown, so the first toggle reads 1 and writes 0, and the next one
    // writes 1.
    RegReadDword(key, QStringLiteral("DropWindow"), shown, 1);
    RegWriteDword(key, QStringLiteral("DropWindow"), shown == 0 ? 1 : 0);
    platform::RegCloseKey(key);
}

// False also when the window refuses the record, so the callers then change the registry
// themselves.
bool CQNLauncherApp::SendSwitchRecord(quint32 command)
{
    if (!m_window.FindMainWindow())
        return false;
    // A window that stops answering is treated as gone: the registry gets the value.
    return m_window.Send({Record(command, kVendorSite)});
}

void CQNLauncherApp::WriteSetting(const QString &name, quint32 value)
{
    platform::HKEY key = OpenProductKey(true);
    if (!key)
        return;
    RegWriteDword(key, name, value);
    platform::RegCloseKey(key);
}

bool CQNLauncherApp::StartMainProgram(const QString &programPath)
{
    QString why;
    const pid_t pid =
        platform::DetachedProcess::Start(programPath, {}, QFileInfo(programPath).absolutePath(), &why);
    // Only traced here; HandToMainProgram prints the message and returns 1.
    if (pid < 0)
        platform::TraceSink::Write("CQNLauncherApp::StartMainProgram-1\r\n");
    return pid >= 0;
}

int CQNLauncherApp::NormalizeVideoPageURL(QString &url)
{
    // The match is case-sensitive and needs the host right after "://". "/watch#!v=abc" becomes
    // "/watch?v=abc".
    if (!url.contains(QStringLiteral("://") + kDefaultWatchSiteHost + QStringLiteral("/watch")))
        return 0;
    url.replace(QStringLiteral("#v="), QStringLiteral("?v="));
    url.replace(QStringLiteral("#!v="), QStringLiteral("?v="));
    return 1;
}

int CQNLauncherApp::GetPromptFlag(int browserKind)
{
    // An unknown browser is never asked about. For a known one the flag stays 1, so the user is
    // asked, when the key cannot be opened or the value is missing.
    if (browserKind != BROWSER_IE && browserKind != BROWSER_FIREFOX)
        return 0;
    platform::HKEY key = OpenProductKey(true);
    quint32 prompt = 1;
    if (key) {
        RegReadDword(key,
                     browserKind == BROWSER_IE ? QStringLiteral("PromptIE") : QStringLiteral("PromptFireFox"),
                     prompt, 1);
        platform::RegCloseKey(key);
    }
    return int(prompt);
}

quint32 CQNLauncherApp::GetLanguageID()
{
    platform::HKEY key = OpenProductKey(true);
    quint32 installer = 1033;
    quint32 current = 1033;
    if (key) {
        RegReadDword(key, QStringLiteral("InstallerLanguage"), installer, 1033);
        // Read second because the installer's language is its default: with InstallerLanguage 1031
        // and no CurLanguageID the result is 1031. If both are missing, or the key cannot be
        // opened, it is 1033.
        RegReadDword(key, QStringLiteral("CurLanguageID"), current, installer);
        platform::RegCloseKey(key);
    }
    return current;
}

int CQNLauncherApp::AskConfirmDownload(const QString &url, int browserKind, int hideChoices)
{
    // Read afresh, so the dialog follows the setting as it stands when the question is asked.
    m_languageID = GetLanguageID();
    CONFIRM_REQUEST request;
    // French takes every id other than 1033 and 1031.
    request.language = m_languageID == 1033 ? CONFIRM_LANGUAGE::English
        : m_languageID == 1031              ? CONFIRM_LANGUAGE::German
                                            : CONFIRM_LANGUAGE::French;
    request.fullURL = url;
    request.host = GetURLHost(url);
    request.fileName = GetURLFileName(url);
    request.browserKind = browserKind;
    request.hideChoices = hideChoices != 0;
    const CONFIRM_ANSWER answer = m_dialogs.AskConfirm(request);
    // Cancel, or a dialog that could not be shown, ends here and changes no setting.
    if (!answer.ok)
        return 0;
    // Comes before the returns below because it applies in every language and to both download
    // choices.
    if (answer.dontAsk)
        TurnOffPrompt(browserKind);
    if (request.language != CONFIRM_LANGUAGE::English)
        return answer.useManager ? 1 : 0;
    // Only the English dialog also switches capture off when the browser keeps
    // the download for good.
    if (answer.useManager)
        return 1;
    // Reached only with the browser chosen in the English dialog. With the box ticked in a Firefox
    // run, both prompting and capture end up off.
    if (answer.dontAsk)
        TurnOffCapture(browserKind);
    return 0;
}
