/*
 * Runs a child program to its end and gathers its exit state and output, letting the calling
 * thread handle Qt events between short waits.
 */
#include "support/ProgramRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

namespace quarn::test {

PROGRAM_RUN RunProgram(const QString &program, const QStringList &arguments, const QByteArray &input,
                       const std::map<QString, QString> &extra, int timeoutMs)
{
    PROGRAM_RUN run;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : extra)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    // One long wait would keep this thread from its events, so the wait is cut into 10 ms slices
    // with event handling between them.
    while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    } else {
        // Set only for a program that ended by itself: a crash leaves finished false, and a killed
        // run also keeps exitCode at -1.
        run.finished = process.exitStatus() == QProcess::NormalExit;
        run.exitCode = process.exitCode();
    }
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

} // namespace quarn::test
