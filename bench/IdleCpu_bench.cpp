// What the program costs while nothing happens: starts Quarn on an empty
// profile and on one of 100,000 downloads (none running, none queued), lets
// it settle, then reads its processor time from /proc over 30 s with nothing
// running. Offscreen always; on the X server of DISPLAY too when one is set.
// The helper processes of the web view are counted apart.
// Usage: bench_idle_cpu [program (the built Quarn)] [seconds (30)] [downloads (100000)]
#include "bench/BenchHome.h"
#include "bench/BenchStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

struct PROCESS_TICKS
{
    long long own = 0;     // the process itself
    long long helpers = 0; // its descendants (the web view's processes)
};

// utime + stime of one process and its parent, from /proc/<pid>/stat; -1 when gone.
long long ReadTicks(qint64 pid, qint64 *parent = nullptr)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = file.readAll();
    // The name may hold spaces and parentheses: the fields start after the last ')'.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    if (parent)
        *parent = fields[1].toLongLong();
    return fields[11].toLongLong() + fields[12].toLongLong();
}

PROCESS_TICKS ReadTree(qint64 root)
{
    PROCESS_TICKS ticks;
    ticks.own = ReadTicks(root);
    // Descendants: every process whose chain of parents reaches the root.
    QHash<qint64, qint64> parents;
    QHash<qint64, long long> times;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        qint64 parent = 0;
        if (!number || pid == root)
            continue;
        const long long t = ReadTicks(pid, &parent);
        if (t >= 0) {
            parents.insert(pid, parent);
            times.insert(pid, t);
        }
    }
    for (auto it = times.cbegin(); it != times.cend(); ++it) {
        for (qint64 up = parents.value(it.key()); up > 1; up = parents.value(up, 0)) {
            if (up == root) {
                ticks.helpers += it.value();
                break;
            }
        }
    }
    return ticks;
}

void Sleep(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QThread::msleep(50);
}

// Starts the program, lets it settle (until two quiet seconds in a row, at
// most 60 s), measures `seconds` and ends it. False when it did not run.
bool Measure(const QString &program, const QString &platform, const QString &label, int seconds)
{
    QProcess quarn;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // The web view's sandbox refuses to start for root (containers).
    if (geteuid() == 0)
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    quarn.setProcessEnvironment(environment);
    quarn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    quarn.start(program, {});
    if (!quarn.waitForStarted(10000)) {
        std::printf("%s: %s did not start\n", qPrintable(label), qPrintable(program));
        return false;
    }
    const qint64 pid = quarn.processId();
    long long last = ReadTicks(pid);
    int quiet = 0;
    for (int second = 0; second < 60 && quiet < 2 && last >= 0; ++second) {
        Sleep(1000);
        const long long now = ReadTicks(pid);
        quiet = now - last <= 2 ? quiet + 1 : 0;
        last = now;
    }
    const PROCESS_TICKS before = ReadTree(pid);
    Sleep(seconds * 1000);
    const PROCESS_TICKS after = ReadTree(pid);
    const bool running = quarn.state() == QProcess::Running && after.own >= 0;
    quarn.kill();
    quarn.waitForFinished(10000);
    if (!running) {
        std::printf("%s: the program ended early\n", qPrintable(label));
        return false;
    }
    const long long own = after.own - before.own;
    const double perCent = 100.0 * own / (static_cast<double>(sysconf(_SC_CLK_TCK)) * seconds);
    const long long goal = seconds / 2; // 0.5% of one core, at 100 ticks a second
    std::printf("%-34s %6lld ticks in %d s = %5.2f%% of a core (goal < %lld) %s; helpers %lld ticks\n",
                qPrintable(label), own, seconds, perCent, goal, own < goal ? "ok" : "MISSED",
                after.helpers - before.helpers);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0); // each figure as soon as it is measured
    QCoreApplication app(argc, argv);
    const QString program =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUARN_PROGRAM_DIR "/Quarn");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    const uint32_t downloads = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 100000;
    QStringList platforms {QStringLiteral("offscreen")};
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        platforms << QStringLiteral("xcb");
    std::printf("idle processor time of %s\n", qPrintable(program));
    bool ok = true;
    for (const uint32_t count : {0u, downloads}) {
        QTemporaryDir home;
        if (!home.isValid() || !quarn::bench::PointHomeAt(home.path()))
            return 1;
        qputenv("HOME", QFile::encodeName(home.path() + QStringLiteral("/home")));
        if (count > 0) {
            std::printf("filling the store with %u downloads...\n", count);
            CQNDownloadDoc doc;
            quarn::bench::BENCH_STORE store;
            if (!doc.IsStoreOpen() || !doc.OnNewDocument()
                || !quarn::bench::FillStore(doc, home.path(), count, store, true))
                return 1;
            doc.OnCloseDocument();
        }
        for (const QString &platform : platforms) {
            const QString label = QStringLiteral("%1, %2 downloads").arg(platform).arg(count);
            ok = Measure(program, platform, label, seconds) && ok;
        }
    }
    return ok ? 0 : 1;
}
