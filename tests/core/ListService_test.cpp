/*
 * Drives the download list service against a real store and checks its rows, their order, the cell
 * texts and the notices it posts. SetView starts a fetch away from the test's thread, ready
 * notices reach the recording sink, and AdoptFetchedList then makes the fetched rows the current
 * ones. Store changes take a second path: after Start they arrive at the sink as records, and the
 * rows change when a test hands those records back to the service. Progress takes a third, read by
 * RefreshChangedRows without a posted record. A gate in the source can hold a listing, which lets
 * the tests fix the order of overlapping fetches.
 */
#include "support/ListTestSupport.h"

#include "core/list/DownloadListModel.h"
#include "core/list/ListColumns.h"
#include "engine/jobs/JobTaskInfo.h"
#include "util/ThreadLib.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <string>
#include <thread>

using namespace quarn::test;

namespace {

// Holds one service over the fixture's store. Tests that need store notices call Start themselves,
// so downloads added before that call reach the rows through a view's fetch, not through a notice.
class ListServiceTest : public ListStoreFixture
{
protected:
    void SetUp() override
    {
        ListStoreFixture::SetUp();
        // The gate stands between the service and the store, so a test can hold a listing midway
        // and count how many were asked for.
        source = std::make_shared<GateSource>(sharedStore);
        service = std::make_unique<CListService>(source);
        service->Prepare();
        service->SetNoticeSink(&sink);
    }
    void TearDown() override
    {
        // A test may have destroyed the service already, and then there is nothing left to stop.
        if (service) {
            // The expected 1 means that no fetch is still running. A test that holds a listing
            // must therefore open the gate, or drop the service, before it ends.
            EXPECT_EQ(1, service->Stop(5000));
            service->ReleaseSource();
            service.reset();
        }
        ListStoreFixture::TearDown();
    }

    // Selects a view and waits for its list, as the view does on UM_LIST_READY.
    uint32_t Show(int32_t kind, int32_t id)
    {
        // Counted before SetView, because the notices come from another thread and could arrive
        // before a later count was taken. With 3 notices so far, the wait below is for the fifth.
        const size_t before = sink.ReadyCount();
        service->SetView(kind, id, true);
        // One ready notice empties the view, the next brings the list.
        EXPECT_TRUE(sink.WaitReady(before + 2));
        // The rows change here, on the caller's thread, and the result is the number of rows
        // adopted.
        return service->AdoptFetchedList();
    }

    std::vector<uint32_t> Ids() const
    {
        // Ids in row order, so comparing the result checks both membership and sorting.
        std::vector<uint32_t> ids;
        for (uint32_t row = 0; row < service->GetCount(); ++row)
            ids.push_back(service->GetItemId(static_cast<int>(row)));
        return ids;
    }

    // Runs the posted notices through the service, as the view does.
    void Deliver()
    {
        // Taking the notices also empties the sink, so each Deliver handles what came since the
        // last take. After every record the count handed back must match the rows.
        for (const NOTIFY_RECORD &record : sink.TakeNotices()) {
            uint32_t count = 0;
            service->HandleListNotice(record, count);
            EXPECT_EQ(service->GetCount(), count);
        }
    }

    // Shared with the service and with a fetch that is still running. The count of owners later
    // tells when such a fetch has let go.
    std::shared_ptr<GateSource> source;
    // Declared before the service, so it is destroyed after it: the service holds a plain pointer
    // to this sink.
    RecordingSink sink;
    std::unique_ptr<CListService> service;
};

TEST_F(ListServiceTest, ViewsListTheirDownloadsSortedByCreationDate)
{
    const uint32_t a = Add(QStringLiteral("a.bin"), STATUS_NOT_STARTED);
    const uint32_t b = Add(QStringLiteral("b.bin"), STATUS_STOPPED);
    const uint32_t c = Add(QStringLiteral("c.bin"), STATUS_NOT_STARTED);
    EXPECT_EQ(3u, Show(LISTMODE_STATUS, STATUSVIEW_ALL));
    EXPECT_EQ((std::vector<uint32_t> {a, b, c}), Ids());
    EXPECT_EQ(2u, Show(LISTMODE_STATUS, STATUSVIEW_NOT_STARTED));
    EXPECT_EQ((std::vector<uint32_t> {a, c}), Ids());
    // None of the three downloads was put in category 77, so an unmatched category gives an empty
    // list, not an error.
    EXPECT_EQ(0u, Show(LISTMODE_CATEGORY, 77));
    EXPECT_EQ(0u, Show(LISTMODE_STATUS, 42)); // no such view: empty
}

TEST_F(ListServiceTest, SameViewWithoutForceRepostsTheCountOnly)
{
    Add(QStringLiteral("a.bin"), STATUS_NOT_STARTED);
    Show(LISTMODE_STATUS, STATUSVIEW_ALL);
    // Both counts are taken after the first Show, so what follows measures the second SetView
    // alone.
    const int listings = source->Listings();
    const size_t ready = sink.ReadyCount();
    service->SetView(LISTMODE_STATUS, STATUSVIEW_ALL, false);
    // One notice is enough here, where a forced change posts two: the rows are not emptied first.
    ASSERT_TRUE(sink.WaitReady(ready + 1));
    EXPECT_EQ(1u, sink.LastReady());
    EXPECT_EQ(listings, source->Listings());
    EXPECT_EQ(1u, service->GetCount());
    Show(LISTMODE_STATUS, STATUSVIEW_ALL); // with force: fetched again
    EXPECT_EQ(listings + 1, source->Listings());
}

TEST_F(ListServiceTest, QuickViewChangesAdoptOnlyTheLastFetch)
{
    const uint32_t a = Add(QStringLiteral("a.bin"), STATUS_NOT_STARTED);
    Add(QStringLiteral("b.bin"), STATUS_STOPPED);
    // Arms the gate for the next listing only, so it has to come before the SetView whose fetch
    // should get stuck.
    source->HoldNextListing();
    service->SetView(LISTMODE_STATUS, STATUSVIEW_ALL, true);
    // Waiting until the first fetch is inside the gate makes sure that the second fetch is not the
    // one held.
    ASSERT_TRUE(source->WaitHeld(std::chrono::seconds(10)));
    // The first fetch is stuck in the store; the user picks another view.
    EXPECT_EQ(1u, Show(LISTMODE_STATUS, STATUSVIEW_NOT_STARTED));
    EXPECT_EQ((std::vector<uint32_t> {a}), Ids());
    // Taken after the second view's notices have arrived, so any further one could only come from
    // the late fetch.
    const size_t ready = sink.ReadyCount();
    source->Open();
    // The late fetch ends without handing anything over.
    EXPECT_EQ(1, service->Stop(10000));
    // Stop returned 1, so the late fetch has ended by now and can no longer post.
    EXPECT_EQ(ready, sink.ReadyCount());
    // Adopting again still gives the one row of the second view. Had the late fetch left its
    // result, this would be 2.
    EXPECT_EQ(1u, service->AdoptFetchedList());
    EXPECT_EQ((std::vector<uint32_t> {a}), Ids());
}

TEST_F(ListServiceTest, StopWithAFetchBlockedBeyondItsWait)
{
    Add(QStringLiteral("a.bin"), STATUS_NOT_STARTED);
    // Start is needed for the check after Stop: without it the later Add would post nothing in any
    // case, and the empty sink would prove nothing.
    service->Start(store);
    source->HoldNextListing();
    service->SetView(LISTMODE_STATUS, STATUSVIEW_ALL, true);
    ASSERT_TRUE(source->WaitHeld(std::chrono::seconds(10)));
    QElapsedTimer clock;
    clock.start();
    // The wait of 200 ms runs out while the gate is still closed, and 0 reports that the fetch did
    // not end.
    EXPECT_EQ(0, service->Stop(200));
    // Far above the 200 ms to allow for a slow machine, yet low enough to show that Stop does not
    // wait for the fetch.
    EXPECT_LT(clock.elapsed(), 3000);
    // Stopped: no more notices, no more views.
    Add(QStringLiteral("b.bin"), STATUS_NOT_STARTED);
    // Notices end with Stop even when it returns 0.
    EXPECT_TRUE(sink.TakeNotices().empty());
    // The service goes while its fetch is still in the store; the fetch then
    // ends touching only what it shares.
    service.reset();
    source->Open();
    for (int i = 0; i < 2000 && source.use_count() > 1; ++i) // 20 s
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Only the fixture's own reference is left, so the finished fetch has released the source.
    EXPECT_EQ(1, source.use_count());
}

TEST_F(ListServiceTest, SortByTheSameColumnTwiceReverses)
{
    // The sizes 10, 5000 and 300 order differently from both the names and the order of adding, so
    // each sort gives a result of its own.
    const uint32_t small = Add(QStringLiteral("b.bin"), STATUS_NOT_STARTED, 0, 10);
    const uint32_t big = Add(QStringLiteral("A.bin"), STATUS_NOT_STARTED, 0, 5000);
    const uint32_t mid = Add(QStringLiteral("c.bin"), STATUS_NOT_STARTED, 0, 300);
    Show(LISTMODE_STATUS, STATUSVIEW_ALL);
    service->SortBy(LIST_COLUMN_SIZE);
    EXPECT_EQ((std::vector<uint32_t> {small, mid, big}), Ids());
    // A column that was not the sort column starts ascending: 10, 300, 5000.
    EXPECT_TRUE(service->IsAscending());
    service->SortBy(LIST_COLUMN_SIZE);
    EXPECT_EQ((std::vector<uint32_t> {big, mid, small}), Ids());
    EXPECT_FALSE(service->IsAscending());
    // Text keys compare without regard to case: "A" before "b".
    service->SortBy(LIST_COLUMN_FILE_NAME);
    // The size sort ended descending, but the change of column starts ascending again.
    EXPECT_EQ((std::vector<uint32_t> {big, small, mid}), Ids());
}

TEST_F(ListServiceTest, SortingAnEmptyListChangesNothing)
{
    Show(LISTMODE_STATUS, STATUSVIEW_ALL);
    const size_t ready = sink.ReadyCount();
    service->SortBy(LIST_COLUMN_SIZE);
    // The column and direction stay at their defaults, so a click on an empty list does not decide
    // how later rows are sorted.
    EXPECT_EQ(LIST_COLUMN_CREATED, service->GetSortColumn());
    EXPECT_TRUE(service->IsAscending());
    EXPECT_EQ(ready, sink.ReadyCount());
}

TEST_F(ListServiceTest, StoreNoticesKeepTheRowsCurrent)
{
    const uint32_t a = Add(QStringLiteral("a.bin"), STATUS_NOT_STARTED);
    service->Start(store);
    Show(LISTMODE_STATUS, STATUSVIEW_NOT_STARTED);
    // An insert appends at the end, unsorted.
    const uint32_t b = Add(QStringLiteral("0.bin"), STATUS_NOT_STARTED);
    Deliver();
    EXPECT_EQ((std::vector<uint32_t> {a, b}), Ids());
    // Queued: leaves the not-started view.
    store.QueueItem(a);
    Deliver();
    EXPECT_EQ((std::vector<uint32_t> {b}), Ids());
    // Progress is not posted; the next refresh reads it.
    store.QueueItem(b);
    // Delivered before the view changes, so that the record of b leaving the not-started view is
    // handled under that view.
    Deliver();
    Show(LISTMODE_STATUS, STATUSVIEW_QUEUED);
    store.SetConnecting(b);
    store.SetDownloading(b);
    Deliver();
    // Both steps take b out of the queued view, which leaves a, queued earlier.
    EXPECT_EQ((std::vector<uint32_t> {a}), Ids());
    Show(LISTMODE_STATUS, STATUSVIEW_ALL);
    JOB_PROGRESS progress;
    progress.nReceived = 512;
    progress.nSpeed = 2048;
    store.UpdateProgress(b, progress);
    EXPECT_TRUE(sink.TakeNotices().empty());
    // The refresh finds the one changed row by itself, without a record from the sink.
    EXPECT_EQ(1, service->RefreshChangedRows());
    const int row = service->FindItem(b);
    ASSERT_GE(row, 0);
    EXPECT_EQ(512, service->GetRow(row)->TotalBytesReceived);
    // 2048 / 1024 gives 2.00 KB. The speed has a text because b is downloading.
    EXPECT_EQ(QStringLiteral("2.00 KB/sec"), service->GetCellText(row, LIST_COLUMN_SPEED));
    // The first refresh used up the change, so a second one has nothing to read.
    EXPECT_EQ(0, service->RefreshChangedRows());
    // Deleted: gone.
    store.DeleteItem(a);
    Deliver();
    EXPECT_EQ(-1, service->FindItem(a));
}

// The table model over the rows keeps Qt's model rules through views, sorts,
// moves between views and deletions.
TEST_F(ListServiceTest, TheModelHoldsUpUnderTheTester)
{
    CDownloadListModel model(*service);
    // In this mode a broken model rule ends the test program at once, so the tester checks on
    // every signal without an expectation here.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const uint32_t a = Add(QStringLiteral("a.bin"), STATUS_NOT_STARTED);
    const uint32_t b = Add(QStringLiteral("b.bin"), STATUS_STOPPED);
    Add(QStringLiteral("c.bin"), STATUS_NOT_STARTED);
    service->Start(store);
    Show(LISTMODE_STATUS, STATUSVIEW_ALL);
    EXPECT_EQ(3, model.rowCount());
    service->SortBy(LIST_COLUMN_FILE_NAME);
    service->SortBy(LIST_COLUMN_FILE_NAME);
    // The second sort by name reverses the first: c, b, a. That puts b in row 1.
    EXPECT_EQ(b, model.index(1, 0).data(CDownloadListModel::URLIDRole).toUInt());
    Show(LISTMODE_STATUS, STATUSVIEW_NOT_STARTED);
    EXPECT_EQ(2, model.rowCount());
    store.QueueItem(a);
    Deliver();
    EXPECT_EQ(1, model.rowCount());
    // b is stopped and so not in the current view. Deleting it must leave the shown rows alone,
    // and the later view of all downloads must lack it.
    store.DeleteItem(b);
    Deliver();
    Show(LISTMODE_STATUS, STATUSVIEW_ALL);
    EXPECT_EQ(2, model.rowCount());
    // Still sorted by name, descending.
    EXPECT_EQ(QStringLiteral("a.bin"), model.index(1, LIST_COLUMN_FILE_NAME).data().toString());
    // The column count is one past the last column, so the index is invalid and gives an empty
    // value.
    EXPECT_EQ(QVariant(), model.index(0, LIST_COLUMN_COUNT).data());
}

// Records what the rows tell a model.
class RowCalls : public IListRowObserver
{
public:
    void BeginReset() override { calls.push_back("reset"); }
    // The End calls are not recorded, so each change appears once in the list, under its Begin
    // call.
    void EndReset() override { }
    void BeginInsert(int nRow) override { calls.push_back("insert " + std::to_string(nRow)); }
    void EndInsert() override { }
    void BeginRemove(int nFirst, int nLast) override
    {
        calls.push_back("remove " + std::to_string(nFirst) + "-" + std::to_string(nLast));
    }
    void EndRemove() override { }
    void RowsChanged(int nFirst, int nLast) override
    {
        calls.push_back("rows " + std::to_string(nFirst) + "-" + std::to_string(nLast));
    }
    // The columns come as a bit mask with bit n for column n.
    void CellsChanged(int nRow, uint32_t nColumns) override
    {
        calls.push_back("cells " + std::to_string(nRow) + " " + std::to_string(nColumns));
    }
    std::vector<std::string> calls;
};

TEST_F(ListServiceTest, GatheredDeletionsLeaveTogetherAndEveryRowIsFoundByItsId)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 60; ++i)
        ids.push_back(Add(QStringLiteral("f%1.bin").arg(i), STATUS_NOT_STARTED));
    service->Start(store);
    Show(LISTMODE_STATUS, STATUSVIEW_ALL);
    // Read back from the rows, so that from here on ids[i] is the download in row i.
    ids = Ids();
    ASSERT_EQ(60u, ids.size());
    RowCalls rows;
    // Set after Show, so that the view change does not appear among the recorded calls.
    service->SetRowObserver(&rows);
    // Checks both directions: the id in each row, and the row found for each id. A removal shifts
    // the rows below it, and a stale index would show up in the second check.
    auto expectIndexed = [&](const std::vector<uint32_t> &expected) {
        ASSERT_EQ(expected, Ids());
        for (size_t row = 0; row < expected.size(); ++row)
            EXPECT_EQ(static_cast<int>(row), service->FindItem(expected[row])) << expected[row];
    };

    // A block of neighbours and one more: two runs told to the model, from the bottom.
    for (int i : {10, 11, 12, 40})
        store.DeleteItem(ids[static_cast<size_t>(i)]);
    uint32_t count = 0;
    EXPECT_EQ(1, service->HandleListNotices(sink.TakeNotices(), count));
    // With row 40 gone first, rows 10 to 12 still have their old numbers. From the top, the last
    // run would have to be told as 37.
    EXPECT_EQ((std::vector<std::string> {"remove 40-40", "remove 10-12"}), rows.calls);
    std::vector<uint32_t> kept;
    for (int i = 0; i < 60; ++i)
        if (i < 10 || (i > 12 && i != 40))
            kept.push_back(ids[static_cast<size_t>(i)]);
    expectIndexed(kept);
    for (int i : {10, 11, 12, 40})
        EXPECT_EQ(-1, service->FindItem(ids[static_cast<size_t>(i)]));

    // Many scattered ones with an insert among them: the deletions before the
    // insert leave in one reset, the insert appends, the last deletion follows.
    rows.calls.clear();
    std::vector<uint32_t> expected;
    for (size_t row = 0; row < kept.size(); ++row) {
        // Of the 56 rows kept, the 28 even ones are deleted and the 28 odd ones stay.
        if (row % 2 == 0)
            store.DeleteItem(kept[row]);
        else
            expected.push_back(kept[row]);
    }
    const uint32_t added = Add(QStringLiteral("new.bin"), STATUS_NOT_STARTED);
    // Deleted after the insert was posted, so the batch has to be applied in order: deletions,
    // insert, deletion.
    store.DeleteItem(expected.front());
    expected.erase(expected.begin());
    expected.push_back(added);
    EXPECT_EQ(1, service->HandleListNotices(sink.TakeNotices(), count));
    EXPECT_EQ(expected.size(), count);
    ASSERT_EQ(3u, rows.calls.size());
    EXPECT_EQ("reset", rows.calls[0]);
    // The insert is told while 28 rows remain, so its row is 28. The final size is also 28, since
    // one row was added and one removed.
    EXPECT_EQ("insert " + std::to_string(expected.size()), rows.calls[1]);
    EXPECT_EQ("remove 0-0", rows.calls[2]);
    expectIndexed(expected);
    // The recorder is a local of this test, while the service lives on until TearDown, so the
    // pointer is cleared first.
    service->SetRowObserver(nullptr);
}

TEST_F(ListServiceTest, ProgressRedrawsOnlyTheCellsWhoseValueChanged)
{
    const uint32_t id = Add(QStringLiteral("run.bin"), STATUS_NOT_STARTED, 0, 100000);
    // The download is taken to its running state before Start and Show, so the refresh below has
    // progress alone to report.
    store.QueueItem(id);
    store.SetConnecting(id);
    store.SetDownloading(id);
    service->Start(store);
    Show(LISTMODE_STATUS, STATUSVIEW_ALL);
    RowCalls rows;
    service->SetRowObserver(&rows);
    JOB_PROGRESS progress;
    progress.nReceived = 50000;
    progress.nSpeed = 2048;
    store.UpdateProgress(id, progress);
    EXPECT_EQ(1, service->RefreshChangedRows());
    // 50000 of 100000 bytes moves the percentage from 0 to 50, and the received bytes and the
    // speed change too. Size and status stay the same, so their bits must be clear.
    const uint32_t moved =
        (1u << LIST_COLUMN_PROGRESS) | (1u << LIST_COLUMN_RECEIVED) | (1u << LIST_COLUMN_SPEED);
    EXPECT_EQ((std::vector<std::string> {"cells 0 " + std::to_string(moved)}), rows.calls);
    // The same values again: a notice, but nothing to draw.
    rows.calls.clear();
    store.UpdateProgress(id, progress);
    EXPECT_EQ(1, service->RefreshChangedRows());
    EXPECT_TRUE(rows.calls.empty());
    service->SetRowObserver(nullptr);
}

TEST_F(ListServiceTest, ACompletedDownloadEntersTheFinishedViews)
{
    const uint32_t a = Add(QStringLiteral("a.bin"), STATUS_NOT_STARTED);
    service->Start(store);
    Show(LISTMODE_FINISHED, 1);
    EXPECT_EQ(0u, service->GetCount());
    Add(QStringLiteral("b.bin"), STATUS_NOT_STARTED);
    store.QueueItem(a);
    store.SetConnecting(a);
    store.SetDownloading(a);
    Deliver();
    // Neither the insert of b nor the steps of a up to downloading bring a row into this view.
    EXPECT_EQ(0u, service->GetCount());
    JOB_PROGRESS progress;
    progress.nReceived = 1000;
    store.CompleteItem(a, &progress, QString());
    Deliver();
    // The completion record alone adds the row, with no new fetch. b is not finished and stays
    // out.
    EXPECT_EQ((std::vector<uint32_t> {a}), Ids());
}

TEST_F(ListServiceTest, OnlyStoreNoticeKindsOneToFourArePosted)
{
    service->Start(store);
    NOTIFY_RECORD record;
    for (uint32_t kind : {1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
        record.nKind = kind;
        record.nURLID = 9;
        store.SetChanged();
        store.NotifyAll(&record);
    }
    const auto posted = sink.TakeNotices();
    ASSERT_EQ(4u, posted.size());
    // The first four kinds arrive in the order they were sent, one record each.
    for (size_t i = 0; i < posted.size(); ++i)
        EXPECT_EQ(i + 1, posted[i].nKind);
    // Starts at a value that no result here could have, so the 0 below shows that the count is
    // written even for a record that is not handled.
    uint32_t count = 99;
    record.nKind = NOTIFY_CATEGORYDELETE;
    EXPECT_EQ(0, service->HandleListNotice(record, count));
    EXPECT_EQ(0u, count);
}

TEST_F(ListServiceTest, CellTexts)
{
    DOWNLOAD_ITEM item;
    // The current and the original address differ, so the URL cell shows which of the two it
    // takes.
    item.URL = QStringLiteral("http://h/now.iso");
    item.URLorg = QStringLiteral("http://h/first.iso");
    item.FileName = QStringLiteral("/dl/sub/now.iso");
    item.Status = STATUS_FAILED;
    item.StopReason = 2;
    // The stored priority counts from 0 and the cell from 1, so 0 is shown as 1.
    item.Priority = 0;
    item.Size = 1048576;
    // One below 1024, the largest amount still written in bytes.
    item.TotalBytesReceived = 1023;
    // 3600 + 60 + 1 seconds, which gives 1:01:01 with minutes and seconds padded to two digits.
    item.Elapsed = 3661;
    item.RetriesUsed = 2;
    item.RetryLimit = 10;
    item.Speed = 100;
    const LIST_ROW row = LIST_ROW::FromItem(item);
    EXPECT_EQ(QString(), FormatListCell(row, LIST_COLUMN_ICON));
    EXPECT_EQ(QStringLiteral("now.iso"), FormatListCell(row, LIST_COLUMN_FILE_NAME));
    EXPECT_EQ(QString(), FormatListCell(row, LIST_COLUMN_PROGRESS));
    EXPECT_EQ(GetStatusText(STATUS_FAILED, 2), FormatListCell(row, LIST_COLUMN_STATUS));
    EXPECT_EQ(QStringLiteral("1.00 MB"), FormatListCell(row, LIST_COLUMN_SIZE));
    EXPECT_EQ(QStringLiteral("1023 Bytes"), FormatListCell(row, LIST_COLUMN_RECEIVED));
    EXPECT_EQ(QString(), FormatListCell(row, LIST_COLUMN_SPEED)); // not running
    EXPECT_EQ(QStringLiteral("1"), FormatListCell(row, LIST_COLUMN_PRIORITY));
    EXPECT_EQ(QStringLiteral("1:01:01"), FormatListCell(row, LIST_COLUMN_ELAPSED));
    EXPECT_EQ(QStringLiteral("2/10"), FormatListCell(row, LIST_COLUMN_RETRIES));
    EXPECT_EQ(QStringLiteral("http://h/now.iso"), FormatListCell(row, LIST_COLUMN_URL));
    EXPECT_EQ(QString(), FormatListCell(row, 13));
    LIST_ROW unset = row;
    // A priority outside the known range has no text.
    unset.Priority = 5;
    // Without a limit the cell stays empty, where the two figures would read 2/0.
    unset.RetryLimit = 0;
    EXPECT_EQ(QString(), FormatListCell(unset, LIST_COLUMN_PRIORITY));
    EXPECT_EQ(QString(), FormatListCell(unset, LIST_COLUMN_RETRIES));
}

// The rows a view change reads from the store's listing are the rows a
// single record gives: same fields, same cells, same file answer.
TEST_F(ListServiceTest, ListedRowsAreTheRowsOfTheirRecords)
{
    QDir().mkpath(home.Path() + QStringLiteral("/dl"));
    const uint32_t here = Add(QStringLiteral("here.iso"), STATUS_QUEUED);
    const uint32_t gone = Add(QStringLiteral("gone.iso"), STATUS_QUEUED);
    const uint32_t unfinished = Add(QStringLiteral("part.iso"), STATUS_STOPPED, 0, 5000);
    const uint32_t nameless = Add(QStringLiteral("nameless.iso"), STATUS_QUEUED);
    ASSERT_EQ(1u, store.CompleteItem(here, nullptr, home.Path() + QStringLiteral("/dl/here.iso")));
    ASSERT_EQ(1u, store.CompleteItem(gone, nullptr, home.Path() + QStringLiteral("/dl/gone.iso")));
    ASSERT_EQ(1u, store.CompleteItem(nameless, nullptr, QString()));
    // Only two files are created. gone.iso is completed with a path that leads to no file, and
    // nameless.iso has no path at all, so the file answer is tested for both.
    for (const char *name : {"here.iso", "part.iso"}) {
        QFile file(home.Path() + QStringLiteral("/dl/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(1u, store.SetLogin(unfinished, QStringLiteral("user"), QStringLiteral("secret")));

    // Asked directly, without the service, so the listing runs on this thread and its result can
    // be compared at once.
    CStoreListSource listing(sharedStore);
    std::vector<uint32_t> ids;
    std::vector<LIST_ROW> rows;
    ASSERT_TRUE(listing.ListRows(LISTMODE_STATUS, STATUSVIEW_ALL, ids, rows, nullptr));
    ASSERT_EQ((std::vector<uint32_t> {here, gone, unfinished, nameless}), ids);
    ASSERT_EQ(ids.size(), rows.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        DOWNLOAD_ITEM item;
        ASSERT_TRUE(listing.GetItem(ids[i], item));
        const LIST_ROW want = LIST_ROW::FromItem(item);
        EXPECT_EQ(ids[i], rows[i].URLID);
        EXPECT_EQ(want.Texts.URLorg(), rows[i].Texts.URLorg());
        EXPECT_EQ(want.CatID, rows[i].CatID);
        EXPECT_EQ(want.CompleteDate, rows[i].CompleteDate);
        EXPECT_EQ(want.bFileExists, rows[i].bFileExists) << i;
        for (int column = 0; column < kListColumnCount; ++column)
            EXPECT_EQ(FormatListCell(want, column), FormatListCell(rows[i], column))
                << i << " column " << column;
    }
    EXPECT_TRUE(rows[0].bFileExists);
    EXPECT_FALSE(rows[1].bFileExists);
    EXPECT_FALSE(rows[2].bFileExists); // a file, but not a finished download's

    // The flag is set before the call, and both vectors still hold the four rows of the first
    // listing. Their being empty afterwards shows that an aborted listing clears them.
    CDownloadStore::AbortFlag abort {1};
    EXPECT_FALSE(listing.ListRows(LISTMODE_STATUS, STATUSVIEW_ALL, ids, rows, &abort));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(rows.empty());
}

TEST_F(ListServiceTest, TheTaskOfARowComesFromItsStoredRecord)
{
    const uint32_t first = Add(QStringLiteral("a.bin"), STATUS_STOPPED);
    DOWNLOAD_ITEM item;
    item.URL = QStringLiteral("http://h/now.iso");
    item.URLorg = QStringLiteral("http://h/first.iso");
    item.FileName = QStringLiteral("/dl/now.iso");
    item.UserName = QStringLiteral("ann");
    item.Passwd = QStringLiteral("pw");
    item.Cookie = QStringLiteral("c=1");
    item.Comment = QStringLiteral("note");
    item.Status = STATUS_STOPPED;
    item.Priority = 1;
    item.SplitDownloadNum = 4;
    item.Size = 5000;
    item.ExpectedRecordingMinutes = 7;
    uint32_t second = 0;
    ASSERT_EQ(CDownloadStore::ADD_OK, store.AddItem(second, item));
    ASSERT_EQ(2u, Show(LISTMODE_STATUS, STATUSVIEW_ALL));
    JOB_TASK_INFO task;
    uint32_t id = 0;
    // The row is looked up by id, and a second download is in the list, so a task taken from the
    // wrong row would show in the fields below.
    ASSERT_EQ(1, service->GetTaskInfo(service->FindItem(second), task, id));
    EXPECT_EQ(second, id);
    EXPECT_EQ(QStringLiteral("http://h/now.iso"), task.m_strURL);
    EXPECT_EQ(QStringLiteral("/dl/now.iso"), task.m_strFileName);
    EXPECT_EQ(QStringLiteral("ann"), task.m_strUserName);
    EXPECT_EQ(QStringLiteral("pw"), task.m_strPasswd);
    EXPECT_EQ(QStringLiteral("c=1"), task.m_strCookie);
    EXPECT_EQ(QStringLiteral("note"), task.m_strComment);
    EXPECT_EQ(1u, task.m_dwPriority);
    EXPECT_EQ(4u, task.m_dwSplitDownloadNum.load());
    EXPECT_EQ(5000u, task.m_ullSize);
    EXPECT_EQ(7u, task.m_dwExpectedRecordingMinutes);
    // Outside the list, or a download gone from the store: 0, nothing filled.
    id = 0;
    EXPECT_EQ(0, service->GetTaskInfo(-1, task, id));
    // The list has rows 0 and 1, so 2 is the first row past its end.
    EXPECT_EQ(0, service->GetTaskInfo(2, task, id));
    const int row = service->FindItem(first);
    // The service was not started, so its row stays after the deletion. The row number is still
    // valid, and the 0 comes from the missing record.
    ASSERT_TRUE(store.DeleteItem(first));
    EXPECT_EQ(0, service->GetTaskInfo(row, task, id));
    EXPECT_EQ(0u, id);
}

TEST(ProgressPercent, Rule)
{
    EXPECT_EQ(0, ProgressPercent(0, 0));
    EXPECT_EQ(100, ProgressPercent(1, 0)); // size 0 counts as 1
    // 42.9 is cut, not rounded.
    EXPECT_EQ(42, ProgressPercent(429, 1000));
    // Cutting 99.9 to 99 keeps 100 for downloads that have all their bytes.
    EXPECT_EQ(99, ProgressPercent(999, 1000));
    EXPECT_EQ(100, ProgressPercent(5000, 1000)); // capped
    // Received times 100 would overflow 64 bits here. INT64_MAX is odd, so its half rounded down
    // is exactly half of INT64_MAX - 1, and the result must be 50.
    EXPECT_EQ(50, ProgressPercent(INT64_MAX / 2, INT64_MAX - 1));
}

} // namespace
