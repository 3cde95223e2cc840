#pragma once

#include <QString>
#include <QStringList>

class CCmdLineParser;
class ILauncherDialogs;
class IMainWindowLink;

constexpr int BROWSER_IE = 1;
constexpr int BROWSER_FIREFOX = 2;

// The launcher that browser integrations start: one action per run, ended with
// an exit code that tells the integration whether the download was taken (0)
// or stays with the browser (1). It switches the capture and prompt settings
// or the drop window (through the running main window, else in the registry),
// or decides whether a clicked address goes to the main program, after asking
// the user when prompting is on.
class CQNLauncherApp
{
public:
    CQNLauncherApp(ILauncherDialogs &dialogs, IMainWindowLink &window);

    // The whole run on the program's arguments (without argv[0]); the exit code.
    int InitInstance(const QStringList &arguments);

    // Always 0.
    int HandleIESwitches(const CCmdLineParser &line);
    // The exit code of a Firefox-mode run.
    int HandleFirefoxRequest(const CCmdLineParser &line, const QString &programPath);

    void TurnOffPrompt(int browserKind);
    void TurnOnCapture(int browserKind);
    void TurnOffCapture(int browserKind);
    void ToggleDropWindow();

    // Hands the address to the running main program, starting it first when
    // none runs; 0 only when the program answered that it took it, so that
    // the browser keeps every download the program did not take.
    int HandToMainProgram(const QString &programPath, const QString &url, quint32 bringToFront);
    // Starts the main program without arguments (the launcher hands the
    // address over itself, to hear the answer). False when it could not be started.
    bool StartMainProgram(const QString &programPath);

    // How long a started main program has to open its window: a first start
    // with a large settings file takes seconds.
    static constexpr int kStartWaitMs = 30000;

    // 1 for a watch page of the video site (its "#v=" and "#!v=" rewritten to
    // "?v="), else 0 with the address unchanged.
    static int NormalizeVideoPageURL(QString &url);
    // 1 when the user is to be asked before a download of that browser is taken.
    int GetPromptFlag(int browserKind);
    // The dialog language: "CurLanguageID", defaulting to "InstallerLanguage".
    quint32 GetLanguageID();
    // 1 when the user chose the download manager.
    int AskConfirmDownload(const QString &url, int browserKind, int hideChoices);

    int m_browserKind = 0;
    quint32 m_languageID = 0;

private:
    // Sends one switch record when the main window runs; false when it does not.
    bool SendSwitchRecord(quint32 command);
    void WriteSetting(const QString &name, quint32 value);
    // The address decision once the settings are read; the exit code.
    int DecideAddress(QString url, const QString &programPath, quint32 bringToFront, quint32 capture,
                      const QString &ignoreSites, const QString &extensions);
    static bool IsIgnoredSite(const QString &url, const QString &ignoreSites);
    static bool IsListedExtension(const QString &url, const QString &extensions);

    ILauncherDialogs &m_dialogs;
    IMainWindowLink &m_window;
};
