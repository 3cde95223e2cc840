/*
 * Puts a shell script in the main program's place and deals with it only through files in its
 * folder. The script adds a line to "starts", then waits if "linger" exists until "release"
 * appears. It looks for "linger" once, so SetLingering has to come before the start it is meant
 * for.
 */
#include "support/FakeMainProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace quarn::test {

namespace {
// Each start appends its arguments, each ended by a record separator (036), and a line end.
const char kScript[] = R"(#!/bin/sh
dir=$(dirname "$0")
for argument in "$@"; do printf '%s\036' "$argument"; done >> "$dir/starts"
echo >> "$dir/starts"
if [ -e "$dir/linger" ]; then
    i=0
    while [ ! -e "$dir/release" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done
fi
exit 0
)";
} // namespace

FakeMainProgram::FakeMainProgram(const QString &folder)
    : m_folder(folder)
{
    QDir().mkpath(folder);
    QFile script(Path());
    if (script.open(QIODevice::WriteOnly)) {
        script.write(kScript);
        script.close();
        // Without the execute permission the script could not be started as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

void FakeMainProgram::SetLingering(bool lingering)
{
    QFile marker(m_folder + QStringLiteral("/linger"));
    if (lingering)
        marker.open(QIODevice::WriteOnly);
    else
        marker.remove();
}

void FakeMainProgram::Release()
{
    // Only the file's existence counts. It stays there, so later lingering starts end at once too.
    // Unreleased, a script gives up after 600 waits of 0.05 seconds, about 30 seconds.
    QFile(m_folder + QStringLiteral("/release")).open(QIODevice::WriteOnly);
}

QStringList FakeMainProgram::Starts() const
{
    QFile file(m_folder + QStringLiteral("/starts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList starts;
    for (const QByteArray &line : file.readAll().split('\n')) {
        QString start = QString::fromUtf8(line);
        // Arguments a and b arrive as a, separator, b, separator. Only the last separator is
        // dropped, so an empty final argument still shows.
        if (start.endsWith(QChar(0x1E)))
            start.chop(1);
        starts.push_back(start.replace(QChar(0x1E), QLatin1Char('\n')));
    }
    if (!starts.isEmpty())
        starts.pop_back(); // what follows the last line end: nothing, or a start still being written
    return starts;
}

bool FakeMainProgram::WaitForStarts(int count, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (Starts().size() < count && clock.elapsed() < timeoutMs)
        QThread::msleep(20);
    // Read once more, so a start noted during the last sleep still counts.
    return Starts().size() >= count;
}

} // namespace quarn::test
