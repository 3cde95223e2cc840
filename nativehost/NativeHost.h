#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>
#include <vector>

namespace platform {
class WindowChannelClient;
}

// Results of LaunchAndDeliver, and the reply words the add-on reads.
constexpr int LAUNCH_OK = 0;            // "successful"
constexpr int LAUNCH_NOT_INSTALLED = 1; // "noinstalled"
constexpr int LAUNCH_RUN_ERROR = 2;     // "runerror"

// The native-messaging host: one request per run. It reads one framed message,
// answers a ping, and hands a single download or a batch to the main program
// (started from "Install_Dir" every time; a second copy hands over and ends) as
// command records on the window channel; then it waits until the copy it
// started has ended and writes one framed reply. No window, no threads, and it
// never writes the registry.
class CNativeHost
{
public:
    // The main window is looked for lookCount times, lookIntervalMs apart (30 s,
    // as long as the launcher waits: a cold start on a busy machine takes more
    // than a few seconds), and no longer once the copy we started has ended.
    explicit CNativeHost(int inFd = 0, int outFd = 1, int lookCount = 150, int lookIntervalMs = 200);

    // The whole run; always 0.
    int NativeHostMain();
    // Serves one request text; writes the reply, or nothing for a request this
    // host does not serve.
    void HandleNativeRequest(const QString &text);
    // Reads RequestMode and RequestText; LAUNCH_OK, LAUNCH_NOT_INSTALLED or LAUNCH_RUN_ERROR.
    int LaunchAndDeliver();
    // Sends bring-to-front and the records over a connected channel; false when
    // the window stopped answering.
    bool DeliverToMainWindow(platform::WindowChannelClient &window);
    void WriteNativeReply(const QString &word);

    // The program folder named by "Install_Dir" (user key, else machine key,
    // read only); empty when not installed.
    static QString ReadInstallDir();
    static QString ReplyWord(int launchResult);

    int RequestMode = 0;
    QString RequestText;

private:
    // The record texts to send; false when the request cannot be delivered.
    bool RecordTexts(std::vector<QByteArray> *texts) const;
    bool FindMainWindow(platform::WindowChannelClient &window, pid_t started) const;

    int m_inFd;
    int m_outFd;
    int m_lookCount;
    int m_lookIntervalMs;
    std::vector<QByteArray> m_texts;
};
