#pragma once

#include <QString>

// Files from the net are opened with the desktop's handler only when opening
// cannot run them: executables, scripts and .desktop entries get their folder
// opened instead. Nothing is ever made executable here.
bool IsRunnableFile(const QString &path);

// What opening the file hands to the desktop: the file itself, or its folder
// for a runnable file.
QString DownloadOpenTarget(const QString &path);

// Opens the file (or, for a runnable one, its folder) with the desktop's
// handler. False when the desktop refused or the path is empty.
bool OpenDownloadedFile(const QString &path);
