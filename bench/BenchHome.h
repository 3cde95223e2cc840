#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>

namespace quarn::bench {

// Every per-user folder and the machine hive go to the temporary folder, so a
// run never reads or writes the real home. False when a folder cannot be made.
inline bool PointHomeAt(const QString &folder)
{
    const struct
    {
        const char *name;
        const char *sub;
    } kFolders[] = {
        {"XDG_DATA_HOME", "/data"},
        {"XDG_CACHE_HOME", "/cache"},
        {"XDG_CONFIG_HOME", "/config"},
        {"XDG_RUNTIME_DIR", "/runtime"},
    };
    for (const auto &entry : kFolders) {
        const QString path = folder + QString::fromLatin1(entry.sub);
        if (!QDir().mkpath(path)
            || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        setenv(entry.name, QFile::encodeName(path).constData(), 1);
    }
    setenv("QUARN_MACHINE_REGISTRY", QFile::encodeName(folder + "/machine/machine.reg").constData(), 1);
    return true;
}

} // namespace quarn::bench
