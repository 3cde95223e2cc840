#pragma once

#include <QString>

// The one rule for opening what a download produced. Files come from any
// server, so a file the desktop could run (an executable, a script, a desktop
// entry, a package, anything with the executable bit) is never handed to the
// desktop's handler: its folder is shown instead. Every window that opens a
// downloaded file asks this rule first.
class CDownloadOpenRule
{
public:
    // True when the desktop's handler might run the file: by its mode, its
    // name and its content.
    static bool IsRunnable(const QString &path);
    // What to open for `path`: the path itself (a folder, or a file that
    // cannot run), or the file's folder.
    static QString OpenTarget(const QString &path, bool bFolder);
};
