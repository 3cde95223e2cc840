/*
 * Shows the launcher's two dialogs and creates the widget application they need at the first one.
 * Both entry points call EnsureApplication first, which tries the display in a child process
 * before it builds QApplication in this one. AskConfirm then picks the dialog class by language,
 * fills its fields, runs it and copies the user's choices back.
 */
#include "launcher/LauncherDialogWindows.h"

#include "launcher/ConfirmDownload.h"
#include "launcher/FrenchConfirmDownload.h"
#include "launcher/GermanConfirmDownload.h"
#include "launcher/InformationDlg.h"

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kProbeLimitMs = 10000;

// Qt ends the process (abort) when it cannot reach its windowing system, so a
// child process opens the display first; only when it could does the launcher.
// The launcher has no threads yet, so the child may run Qt after fork().
bool DisplayCanBeOpened(int argc, char **argv)
{
    // Empties the stdio buffers before the fork, so that the child inherits no pending output to
    // write a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0)
            ::dup2(null, STDERR_FILENO); // Qt's own complaint is not the launcher's
        int count = argc;
        // An abort in here ends the child by a signal, which the parent sees as no normal exit.
        // Getting past it means the display opened; _exit then skips the exit handlers inherited
        // from the parent.
        QGuiApplication probe(count, argv);
        ::_exit(0);
    }
    int status = 0;
    // Polls with WNOHANG because a blocking wait could not be limited: 500 pauses of 20 ms make
    // about 10 seconds. An interrupted call is simply tried again.
    for (int waited = 0;; waited += 20) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        if (waited >= kProbeLimitMs) {
            // A display that does not answer is as good as none.
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        const timespec pause {0, 20 * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace

// QApplication keeps a reference to argc, so both arguments must outlive this object.
CLauncherDialogWindows::CLauncherDialogWindows(int &argc, char **argv)
    : m_argc(argc)
    , m_argv(argv)
{
}

// Defined here, where QApplication is a complete type that unique_ptr can delete.
CLauncherDialogWindows::~CLauncherDialogWindows() = default;

bool CLauncherDialogWindows::EnsureApplication()
{
    // A failure is not remembered: the next dialog probes the display again.
    if (QCoreApplication::instance())
        return true;
    if (!DisplayCanBeOpened(m_argc, m_argv))
        return false;
    m_application = std::make_unique<QApplication>(m_argc, m_argv);
    return true;
}

CONFIRM_ANSWER CLauncherDialogWindows::AskConfirm(const CONFIRM_REQUEST &request)
{
    if (!EnsureApplication()) {
        std::fprintf(
            stderr,
            "QNLauncher: no display can be opened to ask about %s; the download stays with the browser.\n",
            request.fullURL.toLocal8Bit().constData());
        return CONFIRM_ANSWER {};
    }
    std::unique_ptr<CConfirmDownload> dialog;
    switch (request.language) {
    case CONFIRM_LANGUAGE::German:
        dialog = std::make_unique<CGermanConfirmDownload>();
        break;
    case CONFIRM_LANGUAGE::French:
        dialog = std::make_unique<CFrenchConfirmDownload>();
        break;
    case CONFIRM_LANGUAGE::English:
        dialog = std::make_unique<CConfirmDownload>();
        break;
    }
    dialog->m_strFullURL = request.fullURL;
    dialog->m_strHost = request.host;
    dialog->m_strFileName = request.fileName;
    dialog->m_nBrowserKind = request.browserKind;
    dialog->m_nHideChoices = request.hideChoices ? 1 : 0;
    CONFIRM_ANSWER answer;
    answer.ok = dialog->exec() == QDialog::Accepted;
    // After Cancel the choices keep their defaults, with useManager true, so callers must test ok
    // first.
    if (answer.ok) {
        answer.useManager = dialog->m_nUseManager != 0;
        answer.dontAsk = dialog->m_nDontAsk != 0;
    }
    return answer;
}

void CLauncherDialogWindows::ShowInformation()
{
    if (!EnsureApplication()) {
        std::fprintf(stderr, "QNLauncher: no display can be opened to say that capturing is off.\n");
        return;
    }
    CInformationDlg dialog;
    dialog.exec();
}
