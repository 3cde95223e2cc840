/*
 * Checks what the store leaves on disk and what it makes of a file it finds there. In the first
 * test a bare record database writes what the store loads, then reads back what the store wrote;
 * the second loads a stored sample against its expected text. The last two take away the room for
 * writing, by a process limit or a full disk, and check that a failed write is reported and does
 * not survive a restart. Where a bare database and a store share a file, one is closed before the
 * other opens it.
 */
#include "store/DownloadRecordCodec.h"
#include "store/DownloadStore.h"
#include "util/RecordDatabase.h"

#include "ItemText.h"
#include "StoreFixture.h"
#include "support/SmallTmpfs.h"
#include "support/TimeZoneGuard.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <csignal>
#include <map>
#include <sys/resource.h>

namespace {

using namespace quarn::test;

// A download with every stored field set; `n` varies them.
DOWNLOAD_ITEM FullItem(uint32_t n, int32_t nStatus)
{
    // Fields follow n through different remainders, so a mix-up between two records shows. For n =
    // 7 the item has CatID 5, Priority 2, SplitDownloadNum 8 and a user name; for n = 6 user name
    // and password are empty, since 6 is a multiple of 3.
    DOWNLOAD_ITEM item;
    item.URLID = n;
    item.CatID = 2 + n % 4;
    item.URL = QStringLiteral("https://h%1.example/files/f%1.bin?x=%1").arg(n);
    // Odd n stores the same address twice, even n two different ones, so both kinds of pair pass
    // through the codec.
    item.URLorg = n % 2 ? item.URL : QStringLiteral("http://example/page?id=%1").arg(n);
    item.Status = nStatus;
    item.Priority = static_cast<int32_t>(n % 5);
    item.FileName = QStringLiteral("/dl/f%1 \u00e9t\u00e9.bin").arg(n);
    item.TempFileName = QStringLiteral("/dl/f%1.part").arg(n);
    // Just above 32 bits: a size cut to its low half would come back as n alone.
    item.Size = 0x1'0000'0000LL + n;
    item.Comment = QStringLiteral("comment %1").arg(n);
    item.SplitDownloadNum = 1 + n % 8;
    item.UserName = n % 3 ? QStringLiteral("user%1").arg(n) : QString();
    item.Passwd = n % 3 ? QStringLiteral("p\u00e4ss%1").arg(n) : QString();
    item.Cookie = QStringLiteral("a=%1; b=2").arg(n);
    item.CreatDate = 1697000000 + n * 3600; // some five weeks before the fixture's clock: not purged
    item.StartDate = item.CreatDate + 60;
    item.CompleteDate = nStatus == STATUS_COMPLETED ? item.CreatDate + 600 : 0;
    uint8_t blocks[40];
    // The cast wraps at 256: for n = 36 the bytes run 252, 253, 254, 255, 0 and on, so the data
    // holds zero bytes and bytes above 127.
    for (uint32_t i = 0; i < sizeof blocks; ++i)
        blocks[i] = static_cast<uint8_t>(n * 7 + i);
    item.BlockInfo.Assign(blocks, sizeof blocks);
    item.TotalBytesReceived = static_cast<int64_t>(n) * 1000;
    item.Elapsed = n * 3;
    item.CanbeResumed = n % 2;
    item.IsStreaming = 0;
    item.ServerSupportResume = (n + 1) % 2;
    item.ExpectedRecordingMinutes = n % 7;
    item.LiveStopOnConnectLost = n % 3 == 0;
    return item;
}

CPropertyBag StoredBag(const DOWNLOAD_ITEM &item)
{
    CPropertyBag bag;
    CDownloadRecordCodec::ItemToBag(item, bag);
    return bag;
}

QByteArray Bytes(CPropertyBag &bag)
{
    CByteBuffer saved;
    bag.Save(saved);
    // The length is given explicitly, so zero bytes inside the record do not end it, and
    // QByteArray copies the data, so the result outlives the local buffer.
    return QByteArray(reinterpret_cast<const char *>(saved.GetData()),
                      static_cast<qsizetype>(saved.GetSize()));
}

// Every record of the download file, by identifier, as stored bytes.
std::map<uint32_t, QByteArray> ReadRecords(const QString &folder)
{
    std::map<uint32_t, QByteArray> out;
    CRecordDatabase db;
    uint32_t created = 0;
    // A file that cannot be opened gives an empty map, which then fails the caller's comparison.
    if (db.Open(created, folder, QStringLiteral("QNURLs"), QStringLiteral("QuarnDM"), 3, 0, 1, 1024, 8192)
        != DB_OK)
        return out;
    db.BeginLoad(QStringLiteral("URLID"));
    CPropertyBag bag;
    while (db.LoadNext(bag) == DB_OK) {
        uint32_t n = 0;
        const uint8_t *p = bag.Get(n, QStringLiteral("URLID"));
        // The identifier is put together from four bytes, lowest first: 29 00 00 00 in hex gives
        // 41. A record whose URLID is absent or not four bytes long goes under key 0, which none
        // of the written items uses. The cast on the last byte keeps the shift by 24 out of the
        // sign bit of an int.
        out[p != nullptr && n == 4 ? p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24 : 0] = Bytes(bag);
    }
    db.EndLoad();
    db.Close(1);
    return out;
}

// Covers the fields FullItem sets; a field added there needs a line here to be checked. The EXPECT
// forms let one run show every field that differs.
void ExpectSameStoredFields(const DOWNLOAD_ITEM &want, const DOWNLOAD_ITEM &got)
{
    SCOPED_TRACE(want.URLID);
    EXPECT_EQ(want.URLID, got.URLID);
    EXPECT_EQ(want.CatID, got.CatID);
    EXPECT_EQ(want.URLorg, got.URLorg);
    EXPECT_EQ(want.URL, got.URL);
    EXPECT_EQ(want.Status, got.Status);
    EXPECT_EQ(want.Priority, got.Priority);
    EXPECT_EQ(want.FileName, got.FileName);
    EXPECT_EQ(want.TempFileName, got.TempFileName);
    EXPECT_EQ(want.Size, got.Size);
    EXPECT_EQ(want.Comment, got.Comment);
    EXPECT_EQ(want.SplitDownloadNum, got.SplitDownloadNum);
    EXPECT_EQ(want.UserName, got.UserName);
    EXPECT_EQ(want.Passwd, got.Passwd);
    EXPECT_EQ(want.Cookie, got.Cookie);
    EXPECT_EQ(want.CreatDate, got.CreatDate);
    EXPECT_EQ(want.StartDate, got.StartDate);
    EXPECT_EQ(want.CompleteDate, got.CompleteDate);
    EXPECT_TRUE(want.BlockInfo == got.BlockInfo);
    EXPECT_EQ(want.TotalBytesReceived, got.TotalBytesReceived);
    EXPECT_EQ(want.Elapsed, got.Elapsed);
    EXPECT_EQ(want.CanbeResumed, got.CanbeResumed);
    EXPECT_EQ(want.IsStreaming, got.IsStreaming);
    EXPECT_EQ(want.ServerSupportResume, got.ServerSupportResume);
    EXPECT_EQ(want.ExpectedRecordingMinutes, got.ExpectedRecordingMinutes);
    EXPECT_EQ(want.LiveStopOnConnectLost, got.LiveStopOnConnectLost);
}

// Keeps every write from growing a file past its present size, so that a record
// write (which needs a new block) fails while writes in place still succeed.
class FileSizeLimit
{
public:
    // The signal is ignored before the limit drops, because SIGXFSZ ends the process by default;
    // once ignored, the write fails with an error instead. Only the soft limit is lowered, so the
    // destructor can raise it again without privileges. Both settings belong to the whole process
    // and hold for files written by other threads too.
    explicit FileSizeLimit(rlim_t nBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_old;
        limit.rlim_cur = nBytes;
        m_bSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit goes back first, so no write can meet the old signal handler while the low limit
    // still stands.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool IsSet() const { return m_bSet; }

private:
    struct rlimit m_old
    {
    };
    void (*m_oldHandler)(int) = nullptr;
    bool m_bSet = false;
};

using StoreFilesTest = StoreFixture;

// A download file written record by record through the codec and the record
// database (with a deleted record's block reused and one record chained over
// three blocks) loads with every stored field equal, in file order, and a record
// the store writes back is the same bytes.
TEST_F(StoreFilesTest, AFileWrittenByTheCodecLoadsWithEveryFieldEqual)
{
    // SetUp has already opened the store on this folder, so it is closed before the test writes
    // the same file itself.
    CloseStore();
    const int32_t statuses[] = {STATUS_FAILED, STATUS_STOPPED, STATUS_COMPLETED, STATUS_NOT_STARTED,
                                STATUS_SCHEDULED};
    std::vector<DOWNLOAD_ITEM> items;
    // The status repeats every five: n = 1, 6, 11 are stopped, n = 2, 7, 12 completed. Item n sits
    // at index n - 1.
    for (uint32_t n = 1; n <= 40; ++n)
        items.push_back(FullItem(n, statuses[n % 5]));
    // Index 6 is download 7. At one byte a character, 20000 does not fit two blocks of 8192
    // (16384) but does fit three (24576).
    items[6].Cookie = QString(20000, QLatin1Char('c')); // three blocks
    std::map<uint32_t, QByteArray> written;
    {
        CRecordDatabase db;
        uint32_t created = 0;
        ASSERT_EQ(DB_OK,
                  db.Open(created, Folder(), QStringLiteral("QNURLs"), QStringLiteral("QuarnDM"), 3, 0, 100,
                          1024, 8192));
        ASSERT_EQ(DB_OK, db.BeginLoad(QStringLiteral("URLID")));
        db.EndLoad();
        // The expected bytes come from the bag itself, not from reading the file, so the
        // comparison at the end covers the database as well as the store.
        for (const DOWNLOAD_ITEM &item : items) {
            CPropertyBag bag = StoredBag(item);
            ASSERT_EQ(DB_OK, db.Add(item.URLID, bag));
            written[item.URLID] = Bytes(bag);
        }
        ASSERT_EQ(DB_OK, db.Delete(3));
        written.erase(3);
        DOWNLOAD_ITEM late = FullItem(41, STATUS_STOPPED); // takes the freed block
        CPropertyBag bag = StoredBag(late);
        ASSERT_EQ(DB_OK, db.Add(41, bag));
        written[41] = Bytes(bag);
        // Index 2 is download 3, deleted above; with download 41 appended the list holds 40 items
        // again, the count the store must report.
        items.erase(items.begin() + 2);
        items.push_back(late);
        db.Close(0);
    }

    ASSERT_EQ(1u, OpenStore());
    EXPECT_EQ(0u, store->GetSkippedCount());
    ASSERT_EQ(items.size(), store->GetCount());
    for (const DOWNLOAD_ITEM &want : items)
        ExpectSameStoredFields(want, Get(want.URLID));
    std::vector<uint32_t> ids;
    // Stopped are 1, 6, 11 and so on up to 36, and 41. By identifier 41 would come last; by place
    // in the file it follows 1, since it sits where download 3 was, ahead of 6.
    store->GetURLIDsByStatus(STATUS_STOPPED, ids);
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(1u, ids[0]);
    EXPECT_EQ(41u, ids[1]) << "file order: the record in the reused block comes next";

    // Each priority is set to the value it already has, so the store's write may not alter a byte
    // of the record.
    for (const DOWNLOAD_ITEM &want : items) {
        int32_t nOld = 0;
        store->SetPriority(want.URLID, want.Priority, nOld);
    }
    CloseStore();
    // Comparing whole maps catches an extra record as well as a missing one: download 3 must not
    // reappear.
    EXPECT_EQ(written, ReadRecords(Folder()));
}

// A download file made by the store of an earlier version (data/legacy-store,
// see tools/make_legacy_store.cpp: every field, earlier versions' forms, odd keys,
// times around daylight-saving changes, a damaged date) loads as that store
// loaded it, field for field and in the same order.
TEST_F(StoreFilesTest, AFileOfAnEarlierVersionLoadsAsItDidThen)
{
    CloseStore();
    const QString data = QStringLiteral(QUARN_SOURCE_DIR "/tests/store/data/legacy-store");
    // QFile::copy does not overwrite, so a file left by the store that SetUp opened has to go
    // first.
    QFile::remove(URLFile());
    ASSERT_TRUE(QFile::copy(data + QStringLiteral("/QNURLs.qdb"), URLFile()));
    // The copy takes over the permissions of its source, which may be read-only, while the store
    // needs to write.
    QFile::setPermissions(URLFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile expectedFile(data + QStringLiteral("/expected.txt"));
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    // One line for the skipped count, then one for each download; dropping empty parts keeps a
    // final newline from counting as a line.
    const QStringList expected =
        QString::fromUtf8(expectedFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    COMPLETION_OPTIONS completion = settings.GetCompletion();
    completion.DaysToKeep = 1000000; // the file was loaded without a purge
    settings.SetCompletion(completion);

    // Set before the store opens and kept until the texts are compared, so that no step in between
    // depends on the zone of the machine.
    const TimeZoneGuard zone(kLegacyStoreZone);
    ASSERT_EQ(1u, OpenStore());
    QStringList loaded {QStringLiteral("skipped %1").arg(store->GetSkippedCount())};
    std::vector<uint32_t> ids;
    store->GetAllURLIDs(ids);
    for (uint32_t id : ids)
        loaded.append(ItemText(Get(id)));
    ASSERT_EQ(expected.size(), loaded.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i].toStdString(), loaded[i].toStdString());
}

TEST_F(StoreFilesTest, FailedWritesAreReportedAndNotAnnounced)
{
    uint32_t nCat = 0;
    ASSERT_EQ(1u, store->AddCategory(1, nCat, QStringLiteral("c"), QStringLiteral("/dl/c"), 0, QString()));
    const uint32_t queued = Add(QStringLiteral("http://h/queued"), STATUS_QUEUED);
    const uint32_t stopped = Add(QStringLiteral("http://h/stopped"), STATUS_STOPPED);
    const uint32_t completed = Add(QStringLiteral("http://h/completed"), STATUS_COMPLETED);
    const uint32_t filed = Add(QStringLiteral("http://h/filed"), STATUS_STOPPED, nCat);
    // The StopItem case works on a running download, so this one is taken from queued through
    // connecting to downloading.
    ASSERT_EQ(1u, store->SetConnecting(queued));
    ASSERT_EQ(1u, store->SetDownloading(queued));
    // Discards what the setup announced, so that the cases start from an empty recorder.
    notices.Take();
    const JOB_PROGRESS progress {100, 5, 6, 7, 0, 0};
    CByteBuffer blocks(8);
    DOWNLOAD_ITEM again = Get(completed);
    again.Status = STATUS_QUEUED;

    struct Case
    {
        const char *name;
        std::function<int64_t()> run;
    };
    const std::vector<Case> cases = {
        {"StopItem", [&] { return store->StopItem(queued, blocks, &progress); }},
        {"CompleteItem", [&] { return store->CompleteItem(stopped, &progress, QStringLiteral("/dl/s")); }},
        {"QueueItem", [&] { return store->QueueItem(stopped); }},
        {"SetFailed", [&] { return store->SetFailed(stopped, 2); }},
        {"SetCategory", [&] { return store->SetCategory(stopped, 2); }},
        {"SetSize", [&] { return store->SetSize(stopped, 5, 0); }},
        {"SetLogin", [&] { return store->SetLogin(stopped, QStringLiteral("u"), QStringLiteral("p")); }},
        {"SetFileNames", [&] { return store->SetFileNames(stopped, QStringLiteral("/dl/n"), 0, QString()); }},
        {"ResetProgress", [&] { return store->ResetProgress(stopped); }},
        {"SetStreamInfo", [&] { return store->SetStreamInfo(stopped, 1, 0, 3); }},
        {"SetSplitDownloadNum", [&] { return store->SetSplitDownloadNum(stopped, 4); }},
        {"SetServerSupportResume", [&] { return store->SetServerSupportResume(stopped, 0); }},
        {"SetPriority",
         [&] {
             int32_t nOld = 0;
             return store->SetPriority(stopped, 2, nOld);
         }},
        {"ResetForRedownload", [&] { return store->ResetForRedownload(completed, again, 0); }},
        {"DeleteCategory", [&] { return store->DeleteCategory(nCat); }},
    };
    {
        // The limit equals the present size, so a write past the end is refused. The inner scope
        // lifts it again before the last checks.
        FileSizeLimit limit(static_cast<rlim_t>(QFileInfo(URLFile()).size()));
        ASSERT_TRUE(limit.IsSet());
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(0, c.run());
            EXPECT_TRUE(notices.Take().empty());
            EXPECT_EQ(DB_IO_FAILED, store->GetLastWriteResult());
        }
    }
    // With room again the same kind of update is written and announced.
    EXPECT_EQ(1u, store->SetSplitDownloadNum(filed, 2));
    EXPECT_EQ(1u, notices.Take().size());
    // Reopening reads the file afresh, so the checks after it see what was stored and not what the
    // old store object held in memory.
    ASSERT_EQ(1u, Reopen());
    EXPECT_EQ(2u, Get(filed).SplitDownloadNum);
    EXPECT_EQ(STATUS_STOPPED, Get(stopped).Status) << "what was not written is not there after a restart";
}

// An add that cannot be written (a full disk) is refused whole: no row, no
// record after a restart, no half block left; and a half block that a crash
// left at the end of the file is reclaimed when the store loads.
TEST(StoreFullDisk, AnAddThatCannotBeWrittenLeavesNothingBehind)
{
    // The fixture is not used, because it would open its store in the ordinary data folder, while
    // this one has to live on the small disk.
    TempHome home;
    FakeLanguageText texts;
    SmallTmpfs disk(home.Path() + QStringLiteral("/small"), 256);
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs could be mounted here (the test needs root): the full disk is not tried";
    const QString file = disk.Path() + QStringLiteral("/QNURLs.qdb");
    auto open = [&](CDownloadStore &store) {
        store.SetDataFolder(disk.Path());
        store.Init();
        return store.Open(0);
    };
    auto item = [](const QString &url, int commentBytes) {
        DOWNLOAD_ITEM added;
        added.URL = added.URLorg = url;
        added.FileName = QStringLiteral("/dl/f");
        added.Comment = QString(commentBytes, QLatin1Char('c')); // more than one block when large
        return added;
    };
    // The file is a head of 1024 bytes and then blocks of 8192. Three blocks make 25600 bytes and
    // pass; 3000 bytes more leave a remainder and fail. A missing or empty file fails too. The
    // QFileInfo is made anew at each call, so no cached size is used.
    auto wholeBlocks = [&] { return (QFileInfo(file).size() - 1024) % 8192 == 0; };
    {
        CDownloadStore store;
        ASSERT_EQ(1u, open(store));
        for (int i = 0; i < 3; ++i) {
            uint32_t id = 0;
            ASSERT_EQ(0u, store.AddItem(id, item(QStringLiteral("http://h/%1").arg(i), 10)));
        }
        disk.Fill();
        // The large record needs several blocks, the small one a single block, so both a chain and
        // a lone block meet the full disk.
        for (const int size : {30000, 10}) {
            SCOPED_TRACE(size);
            uint32_t id = 0;
            EXPECT_EQ(uint32_t(CDownloadStore::ADD_FAILED),
                      store.AddItem(id, item(QStringLiteral("http://h/full%1").arg(size), size)));
            EXPECT_EQ(3u, store.GetCount()) << "not stored means not listed";
            EXPECT_TRUE(wholeBlocks()) << "no half block is left in the file";
        }
        disk.Free();
        store.Close();
    }
    // A crash in the middle of a block: the start of a first block and no more.
    {
        // The scope closes the file, which flushes the bytes before the store opens it.
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::Append));
        QByteArray half(3000, 'x');
        // These numbers fill the first 16 bytes in the machine's own byte order; the other 2984
        // stay 'x'.
        const uint32_t head[] = {1, 5000, 1, 0};
        memcpy(half.data(), head, sizeof head);
        raw.write(half);
    }
    CDownloadStore store;
    ASSERT_EQ(1u, open(store));
    EXPECT_EQ(3u, store.GetCount()) << "no phantom download";
    EXPECT_EQ(0u, store.GetSkippedCount());
    EXPECT_TRUE(wholeBlocks()) << "the half block is reclaimed";
    uint32_t id = 0;
    // A record of several blocks goes in after the reclaimed end and has to load again in another
    // store, which shows that the file is still sound for later writes.
    EXPECT_EQ(0u, store.AddItem(id, item(QStringLiteral("http://h/after"), 30000)));
    store.Close();
    CDownloadStore again;
    ASSERT_EQ(1u, open(again));
    EXPECT_EQ(4u, again.GetCount());
    again.Close();
}

} // namespace
