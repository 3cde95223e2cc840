// The download list with many downloads: how long a view change and a sort
// take until the rows show, how many rows a scroll draws, and what a second of
// progress from 20 running downloads costs the user-interface thread, and
// what removing a tenth of the list costs it. Half the
// downloads are completed, as in a long history, and nine in ten of those have
// their file on disk, so the list's check for the finished file is measured.
// Runs offscreen in a temporary home.
// Usage: bench_download_list [count (100000)] [running (20)]
#include "app/list/DownloadItemDelegate.h"
#include "app/list/QNDownloadView.h"
#include "bench/BenchHome.h"
#include "bench/BenchStore.h"
#include "core/QNDownloadDoc.h"
#include "core/UserMessages.h"
#include "core/WindowRegistry.h"
#include "core/list/DownloadListModel.h"
#include "core/list/ListColumns.h"
#include "core/list/ListOperations.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

// Counts the cells it draws.
class CountingDelegate : public CDownloadItemDelegate
{
public:
    using CDownloadItemDelegate::CDownloadItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++cells;
        if (index.column() == 0)
            ++rows;
        CDownloadItemDelegate::paint(painter, option, index);
    }
    mutable long cells = 0;
    mutable long rows = 0;
};

bool Pump(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The processor time of the calling thread so far.
double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void Report(const char *what, double value, const char *unit, double goal)
{
    std::printf("%-44s %10.2f %-4s (goal < %g %s) %s\n", what, value, unit, goal, unit,
                value < goal ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0); // each figure as soon as it is measured
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const uint32_t count = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;
    const uint32_t running = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 20;
    QTemporaryDir home;
    if (!home.isValid() || !quarn::bench::PointHomeAt(home.path()))
        return 1;
    QApplication app(argc, argv);

    CQNDownloadDoc doc;
    if (!doc.IsStoreOpen() || !doc.OnNewDocument())
        return 1;
    std::printf("filling the store with %u downloads...\n", count);
    quarn::bench::BENCH_STORE store;
    if (!quarn::bench::FillStore(doc, home.path(), count, store))
        return 1;
    const std::vector<uint32_t> &incomplete = store.incomplete;
    const uint32_t completed = store.completed;
    const uint32_t notStarted = store.notStarted;

    CQNDownloadView view(doc);
    auto *delegate = new CountingDelegate(doc.ListService(), &view);
    view.setItemDelegate(delegate);
    view.resize(1280, 800);
    view.Initialize();
    view.show();
    QCoreApplication::processEvents();

    // View changes: from an empty view to all downloads and back, and to the
    // completed ones, timed until the rows are in the model and drawn.
    double worstView = 0;
    const struct
    {
        int32_t kind;
        int32_t id;
        uint32_t expect;
    } kViews[] = {
        {LISTMODE_STATUS, STATUSVIEW_ALL, count},
        {LISTMODE_STATUS, STATUSVIEW_NOT_STARTED, notStarted},
        {LISTMODE_STATUS, STATUSVIEW_INCOMPLETE, count - completed},
        {LISTMODE_STATUS, STATUSVIEW_COMPLETED, completed},
        {LISTMODE_FINISHED, 0, completed},
        {LISTMODE_STATUS, STATUSVIEW_ALL, count},
    };
    // Two views can list as many rows, so a view counts as shown once the
    // model was reset with its count after the change.
    bool adopted = false;
    QObject::connect(view.Model(), &QAbstractItemModel::modelReset, [&] { adopted = true; });
    for (const auto &v : kViews) {
        QElapsedTimer clock;
        clock.start();
        adopted = false;
        doc.ListService().SetView(v.kind, v.id, true);
        if (!Pump([&] { return adopted && static_cast<uint32_t>(view.Model()->rowCount()) == v.expect; },
                  20000)) {
            std::printf("view (%d, %d) did not show %u rows\n", v.kind, v.id, v.expect);
            return 1;
        }
        view.viewport()->repaint();
        const double ms = clock.nsecsElapsed() / 1e6;
        std::printf("  view (%d, %d): %u rows in %.1f ms\n", v.kind, v.id, v.expect, ms);
        worstView = std::max(worstView, ms);
    }
    Report("view change, slowest", worstView, "ms", 300);

    double worstSort = 0;
    for (int column = 0; column < static_cast<int>(LIST_COLUMN_COUNT); ++column) {
        QElapsedTimer clock;
        clock.start();
        doc.ListService().SortBy(column);
        view.viewport()->repaint();
        const double ms = clock.nsecsElapsed() / 1e6;
        std::printf("  sort by column %d: %.1f ms\n", column, ms);
        worstSort = std::max(worstSort, ms);
    }
    Report("sort by a column, slowest", worstSort, "ms", 300);
    Pump([] { return false; }, 50);

    // Scrolling: a page down from the middle draws only what is visible.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.viewport()->repaint();
    delegate->rows = delegate->cells = 0;
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + view.viewport()->height() / 2);
    view.viewport()->repaint();
    const int visible = view.viewport()->height() / view.verticalHeader()->defaultSectionSize() + 2;
    std::printf("%-44s %10ld rows (%ld cells; %d rows fit the view)\n", "rows drawn by a scroll",
                delegate->rows, delegate->cells, visible);
    Report("rows drawn beyond the visible ones", std::max<long>(0, delegate->rows - visible), "rows", 1);

    // A second of progress from the running downloads: one notice each, then
    // the one-second refresh, as the UI thread handles it.
    std::vector<uint32_t> active(incomplete.begin(),
                                 incomplete.begin() + std::min<size_t>(running, incomplete.size()));
    for (uint32_t id : active) {
        doc.Store().QueueItem(id);
        doc.Store().SetConnecting(id);
        doc.Store().SetDownloading(id);
    }
    Pump([] { return false; }, 200);
    // Some of them on screen, as when the user looks at the running downloads.
    view.scrollTo(view.Model()->index(doc.ListService().FindItem(active.front()), 0));
    Pump([] { return false; }, 100);
    double worstTick = 0;
    for (int tick = 0; tick < 5; ++tick) {
        for (uint32_t id : active) {
            JOB_PROGRESS progress;
            progress.nReceived = 1000u * (tick + 1);
            progress.nSpeed = 50000;
            doc.Store().UpdateProgress(id, progress);
        }
        QElapsedTimer clock;
        clock.start();
        // The refresh and the repaint it asks for (only the changed cells
        // that are visible).
        CWindowRegistry::Post(view.WindowId(), UM_REFRESH_ACTIVE_ROWS, 0, 0);
        QCoreApplication::sendPostedEvents(&view);
        QCoreApplication::processEvents();
        worstTick = std::max(worstTick, clock.nsecsElapsed() / 1e6);
    }
    Report("one second of progress, UI thread", worstTick, "ms", 5);

    // A tenth of the list removed through the list operations, as the Remove
    // command does for a selection: the worker deletes, the UI thread takes
    // the rows out. Timed as the UI thread's processor time until the list
    // is short by that many rows.
    doc.ListService().SetView(LISTMODE_STATUS, STATUSVIEW_ALL, true);
    adopted = false;
    Pump([&] { return adopted && static_cast<uint32_t>(view.Model()->rowCount()) == count; }, 20000);
    LIST_OP_REQUEST removal;
    removal.nKind = LISTOP_REMOVE;
    // Every tenth row, but none that is queued or running, whose jobs the
    // removal would wait for.
    for (uint32_t row = 0; row < count; row += 10) {
        const LIST_ROW *shown = doc.ListService().GetRow(static_cast<int>(row));
        if (shown && shown->Status != STATUS_DOWNLOADING && shown->Status != STATUS_CONNECTING
            && shown->Status != STATUS_QUEUED)
            removal.ids.push_back(shown->URLID);
    }
    const uint32_t left = count - static_cast<uint32_t>(removal.ids.size());
    const double before = ThreadCpuMs();
    view.Operations().QueueListOp(std::move(removal));
    // Waits without spinning, so the time is the handling's, not the wait's.
    QElapsedTimer waited;
    waited.start();
    while (static_cast<uint32_t>(view.Model()->rowCount()) != left && waited.elapsed() < 300000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    const bool removed = static_cast<uint32_t>(view.Model()->rowCount()) == left;
    view.viewport()->repaint();
    const double removeMs = ThreadCpuMs() - before;
    std::printf("  removed a tenth: %s, %d rows left\n", removed ? "done" : "NOT DONE",
                view.Model()->rowCount());
    Report("removing a tenth of the list, UI thread", removeMs, "ms", 300);
    return removed ? 0 : 1;
}
