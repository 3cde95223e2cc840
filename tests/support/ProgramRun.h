#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>

namespace quarn::test {

// What one run of a built program gave.
struct PROGRAM_RUN
{
    bool finished = false; // false: killed after the time limit
    int exitCode = -1;
    QByteArray output; // standard output
    QByteArray errors; // standard error
};

// Runs a program with the test's environment (plus `extra`), writes `input` to
// its standard input and closes it, and waits at most timeoutMs while running
// Qt's event loop, so a window channel served by this thread keeps answering.
PROGRAM_RUN RunProgram(const QString &program, const QStringList &arguments, const QByteArray &input,
                       const std::map<QString, QString> &extra = {}, int timeoutMs = 30000);

} // namespace quarn::test
