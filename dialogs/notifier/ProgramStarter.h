#pragma once

#include <QString>
#include <QStringList>

// Starts a program named by the settings (the virus scanner) with an argument
// vector, never through a shell, and does not wait for it.
class IProgramStarter
{
public:
    virtual ~IProgramStarter() = default;
    // True when the program was started.
    virtual bool Start(const QString &program, const QStringList &arguments) = 0;
};

// platform::DetachedProcess, like every program Quarn starts: the program
// path as it stands (no PATH search), no descriptor of ours, output to
// /dev/null, a session of its own. A thread of the thread library reaps the
// child when it ends, so the user-interface thread never waits and no zombie
// is left.
class CSpawnProgramStarter : public IProgramStarter
{
public:
    bool Start(const QString &program, const QStringList &arguments) override;
};
