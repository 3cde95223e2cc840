/*
 * Drives the read side of the store: lists of identifiers by status, category or completion
 * period, the fields handed out along with them, and the keys a list view sorts by. Tests add
 * downloads, keep their identifiers in order of adding and often write expectations as positions
 * in that list. Two rules recur: order depends on the status group and on adding, not on when a
 * download changed; and a query that is aborted or meets an unknown identifier gives 0 and an
 * empty result, not a part.
 */
#include "store/DownloadStore.h"

#include "StoreFixture.h"

#include <QRegularExpression>
#include <functional>
#include <thread>

namespace {

using namespace quarn::test;

using StoreQueriesTest = StoreFixture;

TEST_F(StoreQueriesTest, StatusGroupsKeepInsertionOrder)
{
    // Two downloads are downloading and two queued, with others between them, so that the order
    // inside a group is tested as well as the order of the groups.
    const int32_t statuses[] = {STATUS_DOWNLOADING, STATUS_FAILED,      STATUS_CONNECTING, STATUS_QUEUED,
                                STATUS_SCHEDULED,   STATUS_DOWNLOADING, STATUS_STOPPED,    STATUS_NOT_STARTED,
                                STATUS_COMPLETED,   STATUS_QUEUED};
    std::vector<uint32_t> ids;
    for (int32_t s : statuses)
        ids.push_back(Add(QStringLiteral("http://h/%1").arg(ids.size()), s));
    std::vector<uint32_t> out;
    EXPECT_EQ(10u, store->GetAllURLIDs(out));
    EXPECT_EQ(ids, out);
    // Groups come one after another, each in order of adding: downloading (positions 0 and 5)
    // precedes connecting (2), although 2 was added before 5.
    EXPECT_EQ(3u, store->GetActiveURLIDs(out));
    EXPECT_EQ((std::vector<uint32_t> {ids[0], ids[5], ids[2]}), out);
    // Scheduled (4) precedes queued (3 and 9), again against the order of adding.
    EXPECT_EQ(3u, store->GetWaitingURLIDs(out));
    EXPECT_EQ((std::vector<uint32_t> {ids[4], ids[3], ids[9]}), out);
    // Nine of the ten, since position 8 is completed. The groups follow each other as failed,
    // stopped, queued, not started, scheduled, connecting, downloading.
    EXPECT_EQ(9u, store->GetIncompleteURLIDs(out));
    EXPECT_EQ((std::vector<uint32_t> {ids[1], ids[6], ids[3], ids[9], ids[7], ids[4], ids[2], ids[0],
                                      ids[5]}),
              out);

    // A status change does not move a download within its new group's order.
    ASSERT_EQ(1u, store->SetFailed(ids[0], 1));
    EXPECT_EQ(2u, store->GetURLIDsByStatus(STATUS_FAILED, out));
    // Position 0 failed later than position 1 but was added earlier, so it is listed first.
    EXPECT_EQ((std::vector<uint32_t> {ids[0], ids[1]}), out);
}

TEST_F(StoreQueriesTest, CategoryQueries)
{
    const uint32_t a = Add(QStringLiteral("http://h/a"), STATUS_NOT_STARTED, 2);
    Add(QStringLiteral("http://h/b"), STATUS_NOT_STARTED, 3);
    const uint32_t c = Add(QStringLiteral("http://h/c"), STATUS_NOT_STARTED, 2);
    std::vector<uint32_t> out;
    EXPECT_EQ(2u, store->GetURLIDsByCategory(2, out));
    EXPECT_EQ((std::vector<uint32_t> {a, c}), out);
    // The vector still holds the two downloads of category 2 here; an empty answer has to clear
    // it.
    EXPECT_EQ(0u, store->GetURLIDsByCategory(5, out));
    EXPECT_TRUE(out.empty());
}

TEST_F(StoreQueriesTest, CompletedPeriods)
{
    struct Entry
    {
        const char *name;
        // Seconds before kNow at which the download is completed; a negative age lies after kNow.
        int64_t age;
    };
    const Entry entries[] = {{"23h", 23 * 3600},  {"25h", 25 * 3600},  {"6d", 6 * 86400}, {"8d", 8 * 86400},
                             {"29d", 29 * 86400}, {"31d", 31 * 86400}, {"future", -3600}};
    std::vector<uint32_t> ids;
    for (const Entry &e : entries) {
        // The clock is moved before adding and completing, so the store itself stamps the
        // completion at kNow - e.age. The oldest is 31 days, inside the 60 days the fixture keeps.
        now = kNow - e.age;
        const uint32_t id = Add(QStringLiteral("http://h/%1").arg(e.name), STATUS_QUEUED);
        ASSERT_EQ(1u, store->CompleteItem(id, nullptr, QStringLiteral("/dl/x")));
        ids.push_back(id);
    }
    now = kNow;
    struct Case
    {
        uint32_t period;
        std::vector<int> want;
    };
    // The numbers are positions in entries. Period 0 takes every past completion, 1 includes 23
    // hours but not 25, 2 includes 6 days but not 8, 3 includes 29 days but not 31, and 4 finds
    // nothing. Position 6, an hour in the future, appears in none.
    const Case cases[] = {
        {0, {0, 1, 2, 3, 4, 5}}, {1, {0}}, {2, {0, 1, 2}}, {3, {0, 1, 2, 3, 4}}, {4, {}},
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> want;
        for (int i : c.want)
            want.push_back(ids[i]);
        std::vector<uint32_t> out;
        EXPECT_EQ(want.size(), store->GetCompletedURLIDs(c.period, out)) << c.period;
        EXPECT_EQ(want, out) << c.period;
    }
    // Completed again today: the new time counts, not the one it was loaded or added with.
    ASSERT_EQ(1u, store->CompleteItem(ids[5], nullptr, QStringLiteral("/dl/x")));
    std::vector<uint32_t> today;
    // Position 5 was 31 days old and absent from this period before; it comes after position 0
    // because it was added later.
    EXPECT_EQ(2u, store->GetCompletedURLIDs(1, today));
    EXPECT_EQ((std::vector<uint32_t> {ids[0], ids[5]}), today);
    // The edge belongs to the period: exactly 86400 seconds ago counts, one second more does not.
    // A time ahead of now is refused even by period 0.
    EXPECT_TRUE(CDownloadStore::IsCompletedWithin(kNow, 1, kNow - 86400));
    EXPECT_FALSE(CDownloadStore::IsCompletedWithin(kNow, 1, kNow - 86401));
    EXPECT_FALSE(CDownloadStore::IsCompletedWithin(kNow, 0, kNow + 1));
}

// The fields a listing hands out, against the whole record GetItem expands.
void ExpectListFieldsOf(const DOWNLOAD_ITEM &item, const DOWNLOAD_LIST_FIELDS &fields)
{
    // Running figures such as Speed and TimeLeft are compared too, so both sides must be taken
    // while the store is in the same state.
    SCOPED_TRACE(item.URLID);
    EXPECT_EQ(item.URLID, fields.URLID);
    EXPECT_EQ(item.CatID, fields.CatID);
    EXPECT_EQ(item.Status, fields.Status);
    EXPECT_EQ(item.StopReason, fields.StopReason);
    EXPECT_EQ(item.Priority, fields.Priority);
    EXPECT_EQ(item.Size, fields.Size);
    EXPECT_EQ(item.TotalBytesReceived, fields.TotalBytesReceived);
    EXPECT_EQ(item.Speed, fields.Speed);
    EXPECT_EQ(item.Elapsed, fields.Elapsed);
    EXPECT_EQ(item.TimeLeft, fields.TimeLeft);
    EXPECT_EQ(item.RetriesUsed, fields.RetriesUsed);
    EXPECT_EQ(item.RetryLimit, fields.RetryLimit);
    EXPECT_EQ(item.CreatDate, fields.CreatDate);
    EXPECT_EQ(item.CompleteDate, fields.CompleteDate);
    EXPECT_EQ(item.CanbeResumed, fields.CanbeResumed);
    EXPECT_EQ(item.IsStreaming, fields.IsStreaming);
    EXPECT_EQ(item.ServerSupportResume, fields.ServerSupportResume);
    EXPECT_EQ(item.FileName, fields.FileName);
    EXPECT_EQ(item.URL, fields.Texts.URL());
    EXPECT_EQ(item.URLorg, fields.Texts.URLorg());
}

TEST_F(StoreQueriesTest, ListingsHandOutTheListFieldsOfTheirIds)
{
    // Texts the record keeps apart (URLorg not the URL, non-ASCII, no file name) and
    // figures away from their defaults, in every kind of query.
    DOWNLOAD_ITEM moved = Item(QStringLiteral("http://h/now.iso"), STATUS_STOPPED, 2);
    moved.URLorg = QStringLiteral("http://h/first.iso");
    moved.FileName = QStringLiteral("/dl/\u00fcber \u6587\u4ef6.iso");
    moved.Size = 6'000'000'000LL;
    moved.TotalBytesReceived = 123456;
    moved.Priority = 1;
    moved.CanbeResumed = 0;
    moved.IsStreaming = 1;
    moved.ServerSupportResume = 0;
    moved.Comment = QStringLiteral("not listed");
    moved.Cookie = QStringLiteral("a=b");
    DOWNLOAD_ITEM plain = Item(QStringLiteral("http://h/plain"), STATUS_NOT_STARTED);
    plain.FileName.clear();
    DOWNLOAD_ITEM wide = Item(QStringLiteral("http://h/stra\u00dfe"), STATUS_FAILED);
    std::vector<uint32_t> ids;
    for (const DOWNLOAD_ITEM &item :
         {moved, plain, wide, Item(QStringLiteral("http://h/done"), STATUS_QUEUED),
          Item(QStringLiteral("http://h/run"), STATUS_QUEUED, 2)}) {
        uint32_t id = 0;
        ASSERT_EQ(0u, store->AddItem(id, item));
        ids.push_back(id);
    }
    // Positions 3 and 4 become the completed and the running download; without them the completed
    // and active queries would find nothing. The progress below gives the running one a speed and
    // a byte count above zero.
    ASSERT_EQ(1u, store->CompleteItem(ids[3], nullptr, QStringLiteral("/dl/done")));
    ASSERT_EQ(1u, store->SetConnecting(ids[4]));
    ASSERT_EQ(1u, store->SetDownloading(ids[4]));
    JOB_PROGRESS progress;
    progress.nReceived = 77;
    progress.nSpeed = 5000;
    ASSERT_EQ(1u, store->UpdateProgress(ids[4], progress));

    using Query = std::function<uint32_t(std::vector<uint32_t> &, const CDownloadStore::ListFieldsSink *)>;
    // The nullptr inside each call stands in the place of the abort flag; p is the sink, null for
    // a plain listing, so one entry serves both ways of asking.
    const std::pair<const char *, Query> queries[] = {
        {"all", [&](auto &out, auto *p) { return store->GetAllURLIDs(out, nullptr, p); }},
        {"status",
         [&](auto &out, auto *p) { return store->GetURLIDsByStatus(STATUS_STOPPED, out, nullptr, p); }},
        {"category", [&](auto &out, auto *p) { return store->GetURLIDsByCategory(2, out, nullptr, p); }},
        {"active", [&](auto &out, auto *p) { return store->GetActiveURLIDs(out, nullptr, p); }},
        {"incomplete", [&](auto &out, auto *p) { return store->GetIncompleteURLIDs(out, nullptr, p); }},
        {"completed", [&](auto &out, auto *p) { return store->GetCompletedURLIDs(0, out, nullptr, p); }},
    };
    // Fresh records, then the same records as loading makes them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &[name, query] : queries) {
            SCOPED_TRACE(name);
            std::vector<uint32_t> plainIds;
            // The plain listing sets the measure: with a sink, the count, the identifiers and
            // their order must be the same.
            const uint32_t n = query(plainIds, nullptr);
            if (pass == 0) {
                EXPECT_NE(0u, n); // loading ends the running download
            }
            std::vector<uint32_t> listed;
            std::vector<DOWNLOAD_LIST_FIELDS> fields;
            // Fields arrive as an rvalue and are moved into the vector. The matching GetItem calls
            // wait until the query has returned.
            const CDownloadStore::ListFieldsSink take = [&](DOWNLOAD_LIST_FIELDS &&f) {
                fields.push_back(std::move(f));
            };
            EXPECT_EQ(n, query(listed, &take));
            EXPECT_EQ(plainIds, listed);
            // The sink must have been called once for each identifier; the loop below pairs the
            // two vectors by index.
            ASSERT_EQ(listed.size(), fields.size());
            for (size_t i = 0; i < listed.size(); ++i)
                ExpectListFieldsOf(Get(listed[i]), fields[i]);
        }
        // The next pass sees the records as read from the file. The second pass ends with a
        // reopening too, so the abort check below works on loaded records.
        ASSERT_EQ(1u, Reopen());
    }

    // Aborted: no ids, and nothing for the caller to keep.
    CDownloadStore::AbortFlag abort {1};
    std::vector<uint32_t> out;
    size_t taken = 0;
    const CDownloadStore::ListFieldsSink count = [&](DOWNLOAD_LIST_FIELDS &&) { ++taken; };
    EXPECT_EQ(0u, store->GetAllURLIDs(out, &abort, &count));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(0u, taken);
}

TEST_F(StoreQueriesTest, SortKeys)
{
    DOWNLOAD_ITEM half = Item(QStringLiteral("http://h/half"), STATUS_STOPPED);
    half.Size = 1000;
    half.TotalBytesReceived = 500;
    half.Priority = 3;
    half.Elapsed = 8;
    DOWNLOAD_ITEM third = Item(QStringLiteral("http://h/third"), STATUS_STOPPED);
    third.Size = 3000;
    third.TotalBytesReceived = 1000;
    DOWNLOAD_ITEM done = Item(QStringLiteral("http://h/done"), STATUS_COMPLETED);
    // Above 32 bits, so a key narrowed on its way would differ.
    done.Size = 6'000'000'000LL;
    done.TotalBytesReceived = 6'000'000'000LL;
    DOWNLOAD_ITEM unknown = Item(QStringLiteral("http://h/unknown"), STATUS_QUEUED);
    unknown.TotalBytesReceived = 5;
    std::vector<uint32_t> ids;
    for (const DOWNLOAD_ITEM &item : {half, third, done, unknown}) {
        uint32_t id = 0;
        ASSERT_EQ(0u, store->AddItem(id, item));
        ids.push_back(id);
    }
    struct Case
    {
        SORT_KIND kind;
        std::vector<uint64_t> keys;
    };
    // Keys stand in the order of ids. Progress is received over size, scaled: 500 of 1000 gives
    // half of kProgressScale, 1000 of 3000 a third, rounded down. The last row has no size set and
    // gives 0 in spite of its 5 bytes. Priority 5 is what an item has when none is set.
    const Case cases[] = {
        {SORT_PROGRESS,
         {CDownloadStore::kProgressScale / 2, CDownloadStore::kProgressScale / 3,
          CDownloadStore::kProgressScale, 0}},
        {SORT_STATUS, {STATUS_STOPPED, STATUS_STOPPED, STATUS_COMPLETED, STATUS_QUEUED}},
        {SORT_SIZE, {1000, 3000, 6'000'000'000ULL, 0}},
        {SORT_RECEIVED, {500, 1000, 6'000'000'000ULL, 5}},
        {SORT_PRIORITY, {3, 5, 5, 5}},
        {SORT_ELAPSED, {8, 0, 0, 0}},
        {SORT_RETRIES, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<uint32_t, uint64_t>> out;
        ASSERT_EQ(1u, store->GetSortKeys(ids, out, c.kind)) << c.kind;
        ASSERT_EQ(ids.size(), out.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(ids[i], out[i].first);
            EXPECT_EQ(c.keys[i], out[i].second) << "kind " << c.kind << " row " << i;
        }
    }
    // The first three kinds sort by text and SORT_KIND_COUNT is only the end of the list, so none
    // of them has a number as its key.
    for (SORT_KIND kind : {SORT_FILE_NAME, SORT_CREATED, SORT_URL, SORT_KIND_COUNT}) {
        std::vector<std::pair<uint32_t, uint64_t>> out;
        EXPECT_EQ(0u, store->GetSortKeys(ids, out, kind));
        EXPECT_TRUE(out.empty());
    }
    std::vector<std::pair<uint32_t, uint64_t>> out;
    // One unknown identifier spoils the whole answer: the keys of the two known downloads around
    // it are not handed out either.
    EXPECT_EQ(0u, store->GetSortKeys({ids[0], 999, ids[1]}, out, SORT_SIZE));
    EXPECT_TRUE(out.empty());
}

TEST_F(StoreQueriesTest, SortStrings)
{
    const uint32_t id = Add(QStringLiteral("http://h/s"));
    std::vector<std::pair<uint32_t, QString>> out;
    ASSERT_EQ(1u, store->GetSortStrings({id}, out, SORT_FILE_NAME));
    EXPECT_EQ(QStringLiteral("/dl/file"), out[0].second);
    ASSERT_EQ(1u, store->GetSortStrings({id}, out, SORT_URL));
    EXPECT_EQ(QStringLiteral("http://h/s"), out[0].second);
    // The fixture's clock stands at 22:13:20 UTC on the 14th. The pattern leaves the zone open by
    // allowing the 14th or 15th with any hour and minute, while the seconds stay 20, since
    // present-day zone offsets are whole minutes.
    ASSERT_EQ(1u, store->GetSortStrings({id}, out, SORT_CREATED));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^2023/11/1[45] \\d\\d:\\d\\d:20$"))
                    .match(out[0].second)
                    .hasMatch())
        << out[0].second.toStdString();
    // A number kind has no text, and the call has to empty the vector, which still holds the date
    // from before.
    EXPECT_EQ(0u, store->GetSortStrings({id}, out, SORT_SIZE));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(0u, store->GetSortStrings({id, 999}, out, SORT_FILE_NAME));
    EXPECT_TRUE(out.empty());
}

// Every list column sorts by a key the store gives, by number or by text and
// never both; the icon column sorts like the name.
TEST_F(StoreQueriesTest, EveryColumnHasOneKindOfKey)
{
    const uint32_t id = Add(QStringLiteral("http://h/column"));
    // Indexed by column value. A column added without an entry here would be compared with the
    // kind whose value is 0.
    const SORT_KIND expected[LIST_COLUMN_COUNT] = {
        SORT_FILE_NAME, SORT_FILE_NAME, SORT_PROGRESS, SORT_STATUS,  SORT_SIZE,
        SORT_RECEIVED,  SORT_SPEED,     SORT_PRIORITY, SORT_CREATED, SORT_ELAPSED,
        SORT_TIME_LEFT, SORT_RETRIES,   SORT_URL,
    };
    for (uint32_t c = LIST_COLUMN_ICON; c < LIST_COLUMN_COUNT; ++c) {
        const SORT_KIND kind = SortKindOfColumn(static_cast<LIST_COLUMN>(c));
        EXPECT_EQ(expected[c], kind) << "column " << c;
        std::vector<std::pair<uint32_t, uint64_t>> keys;
        std::vector<std::pair<uint32_t, QString>> texts;
        const uint32_t byNumber = store->GetSortKeys({id}, keys, kind);
        const uint32_t byText = store->GetSortStrings({id}, texts, kind);
        // Each call gives 0 or 1, so a sum of 1 means exactly one of them answered; 0 would be a
        // column with no key and 2 one with both.
        EXPECT_EQ(1u, byNumber + byText) << "column " << c;
        // IsTextSortKind has to agree with which of the two calls answered, so a caller can choose
        // by it beforehand.
        EXPECT_EQ(IsTextSortKind(kind), byText == 1u) << "column " << c;
    }
}

TEST_F(StoreQueriesTest, AbortFlag)
{
    // The remainder gives eight statuses of 250 downloads each; one of them is completed, so 7 *
    // 250 = 1750 are incomplete, the number tested below.
    for (int i = 0; i < 2000; ++i) {
        DOWNLOAD_ITEM item = Item(QStringLiteral("http://h/%1").arg(i), i % 8);
        uint32_t id = 0;
        ASSERT_EQ(0u, store->AddItem(id, item));
    }
    CDownloadStore::AbortFlag abort {1};
    std::vector<uint32_t> out;
    EXPECT_EQ(0u, store->GetAllURLIDs(out, &abort));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(0u, store->GetIncompleteURLIDs(out, &abort));
    EXPECT_TRUE(out.empty());

    // Set from another thread while the listing runs: either the listing finished
    // first (all ids) or it gave nothing; never a part.
    abort = 0;
    // Repeated because the thread may set the flag before, during or after the listing. The vector
    // is reused, so an aborted round has to clear what an earlier one left.
    for (int round = 0; round < 20; ++round) {
        abort = 0;
        std::thread setter([&] { abort = 1; });
        const uint32_t n = store->GetIncompleteURLIDs(out, &abort);
        // Joined before the next round resets the flag, or a late setter could abort the wrong
        // listing; a std::thread also has to be joined before it is destroyed.
        setter.join();
        EXPECT_TRUE((n == 0 && out.empty()) || (n == 1750 && out.size() == 1750)) << n;
    }
}

} // namespace
