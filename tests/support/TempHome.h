#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <string>

namespace quarn::test {

// Points the home folder, every per-user folder (XDG data, cache, config,
// runtime) and the machine hive at a fresh temporary folder for the lifetime of
// the object, then restores the environment. Tests never touch the real home
// folder, not even through a default such as "~/Downloads".
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString Path() const { return m_dir.path(); }
    QString Home() const { return Path() + QStringLiteral("/home"); }
    QString DataHome() const { return Path() + QStringLiteral("/data"); }
    QString CacheHome() const { return Path() + QStringLiteral("/cache"); }
    QString ConfigHome() const { return Path() + QStringLiteral("/config"); }
    QString RuntimeHome() const { return Path() + QStringLiteral("/runtime"); }
    QString MachineHive() const { return Path() + QStringLiteral("/machine/machine.reg"); }

private:
    void Set(const char *name, const QString &value);

    QTemporaryDir m_dir;
    std::map<std::string, std::pair<bool, QByteArray>> m_saved;
};

} // namespace quarn::test
