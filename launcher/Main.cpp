/*
 * Wires the dialogs and the window link into one launcher run and returns its exit code.
 */
#include "launcher/LauncherDialogWindows.h"
#include "launcher/MainWindowLink.h"
#include "launcher/QNLauncherApp.h"

#include <QString>
#include <QStringList>
#include <csignal>

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    QStringList arguments;
    // Copied before any QApplication exists, as that removes the options it knows from argv.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(QString::fromUtf8(argv[i]));
    CLauncherDialogWindows dialogs(argc, argv);
    CMainWindowLink window;
    CQNLauncherApp app(dialogs, window);
    return app.InitInstance(arguments);
}
