#pragma once

#include <QString>

// Opening what a download produced with the desktop's handler. A file the
// desktop would run (an executable, a script, a .desktop entry) is never
// opened: its folder is, so a downloaded file cannot start a program by a
// click.
class CDesktopOpen
{
public:
    // What to open for `path`: the path itself, or its folder.
    static QString ChooseTarget(const QString &path, bool bFolder);
    static bool IsRunnable(const QString &path);
    // Only http and https addresses leave the program.
    static bool IsWebAddress(const QString &address);
    // The notifier's finished file: folder and name joined with one "/".
    static QString JoinFolderAndName(const QString &folder, const QString &name);

    // Opens a local file or folder (ChooseTarget first), or a web address.
    static bool OpenPath(const QString &path, bool bFolder);
    static bool OpenWebAddress(const QString &address);
};
