#pragma once

#include <QString>

namespace platform {

// Where the programs keep their files (XDG base directories) and where they run from.
class Folders
{
public:
    static QString DataHome();   // $XDG_DATA_HOME, default ~/.local/share
    static QString CacheHome();  // $XDG_CACHE_HOME, default ~/.cache
    static QString ConfigHome(); // $XDG_CONFIG_HOME, default ~/.config

    // $XDG_RUNTIME_DIR/quarn, else /tmp/quarn-<uid>; created 0700. Empty when the
    // folder is owned by another user or open to others (it would let them in).
    static QString RuntimeDir();
    // The folder RuntimeDir() uses, unchecked (for messages).
    static QString RuntimeDirPath();

    // Folder of the running executable; tests may point it elsewhere.
    static QString ProgramDir();
    static void SetProgramDir(const QString &folder);

    // Creates the folder and its missing parents, each new one with `mode`.
    static bool CreatePath(const QString &folder, unsigned mode = 0700);
};

} // namespace platform
