#pragma once

#include <QString>

// Opening what a download produced with the desktop's handler, after the one
// rule of CDownloadOpenRule: a file the desktop could run gets its folder
// opened instead, so a downloaded file cannot start a program by a click.
// The list, the completion notice and the status window all open through here.
class CDesktopOpen
{
public:
    // Only http and https addresses leave the program.
    static bool IsWebAddress(const QString &address);
    // The notifier's finished file: folder and name joined with one "/".
    static QString JoinFolderAndName(const QString &folder, const QString &name);

    // Opens a local file or folder (the rule first), or a web address.
    static bool OpenPath(const QString &path, bool bFolder);
    static bool OpenWebAddress(const QString &address);
};
