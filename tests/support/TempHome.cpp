/*
 * Makes a folder tree in a temporary folder, points environment variables at it through Set, and
 * puts the old values back on destruction.
 */
#include "support/TempHome.h"

#include <QDir>
#include <cstdlib>
#include <sys/stat.h>

namespace quarn::test {

TempHome::TempHome()
{
    for (const QString &sub : {Home(), DataHome(), CacheHome(), ConfigHome(), RuntimeHome()})
        QDir().mkpath(sub);
    // The XDG rules want the runtime folder open to its owner alone, whatever the umask gave.
    chmod(RuntimeHome().toUtf8().constData(), 0700);
    Set("HOME", Home());
    Set("XDG_DATA_HOME", DataHome());
    Set("XDG_CACHE_HOME", CacheHome());
    Set("XDG_CONFIG_HOME", ConfigHome());
    Set("XDG_RUNTIME_DIR", RuntimeHome());
    Set("QUARN_MACHINE_REGISTRY", MachineHive());
}

TempHome::~TempHome()
{
    for (const auto &[name, saved] : m_saved) {
        // A variable that was unset is removed again, not left as an empty string.
        if (saved.first)
            setenv(name.c_str(), saved.second.constData(), 1);
        else
            unsetenv(name.c_str());
    }
}

void TempHome::Set(const char *name, const QString &value)
{
    // Keeps the value from before the first change only.
    if (m_saved.find(name) == m_saved.end()) {
        const char *old = std::getenv(name);
        m_saved[name] = {old != nullptr, old ? QByteArray(old) : QByteArray()};
    }
    setenv(name, value.toUtf8().constData(), 1);
}

} // namespace quarn::test
