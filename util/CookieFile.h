#pragma once

#include <QString>

// Cookie files hand a cookie to a starting main program ("/cookie:<path>"):
// UTF-16 little-endian text without a byte-order mark. Because the switch names
// a file that is read and then deleted, only a file the helpers themselves made
// is accepted: a regular file directly inside the runtime folder, owned by this
// user, mode 0600, never reached through a symbolic link.
class CCookieFile
{
public:
    // Larger files are refused: a cookie header is far smaller.
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // Reads the file into *cookie and deletes it. Any other path is left
    // untouched and gives false with the reason in *why.
    static bool ReadAndDelete(const QString &path, const QString &runtimeDir, QString *cookie, QString *why);

    // Writes the text to a new file of that kind in runtimeDir; its path, or
    // empty when it could not be written.
    static QString Write(const QString &runtimeDir, const QString &cookie);
};
