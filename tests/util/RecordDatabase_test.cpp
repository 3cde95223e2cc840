/*
 * Drives CRecordDatabase against a real file in a temporary directory, then checks what a later
 * load returns, the raw bytes on disk, or both. A typical test opens and loads a database, since
 * writes are refused until a load has built the index, then changes records and inspects the file
 * or loads it with a second object. Bags of an exact size decide how many blocks a record takes:
 * the file is a header followed by equal blocks, each with a 16-byte prefix before its data.
 */
#include "support/TestFiles.h"
#include "util/RecordDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const QString kName = QStringLiteral("QNURLs");
const QString kSignature = QStringLiteral("Quarn URL list");
const QString kKey = QStringLiteral("ID");
// A block carries 8192 - 16 = 8176 bytes of record data, and block n, counted from 0, starts at
// 1024 + n * 8192.
constexpr uint32_t kHeader = 1024, kBlock = 8192;

// A bag whose serialised form is exactly nSize bytes (nSize >= 25): the key field
// "ID" (15 bytes) and a filler "P" of nSize - 25 bytes.
CPropertyBag MakeBag(uint32_t nId, uint32_t nSize, uint8_t fill = 0xAB)
{
    CPropertyBag bag;
    bag.AddDword(kKey, nId);
    // The subtraction is unsigned, so nSize below 25 would wrap to a filler of nearly 4 GB; at
    // exactly 25 the filler is empty.
    const Bytes filler(nSize - 25, fill);
    bag.AddBytes(QStringLiteral("P"), filler.data(), uint32_t(filler.size()));
    EXPECT_EQ(bag.GetSize(), nSize);
    return bag;
}

Bytes Serialised(CPropertyBag bag)
{
    CByteBuffer out;
    bag.Save(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// Reads a little-endian number whatever the byte order of the host. Nothing checks the range, so
// offset + 3 must lie inside b.
uint32_t U32At(const Bytes &b, size_t offset)
{
    return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16
        | uint32_t(b[offset + 3]) << 24;
}

class RecordDatabaseTest : public ::testing::Test
{
protected:
    QString Path() const { return m_dir.path() + QStringLiteral("/QNURLs.qdb"); }

    // The defaults agree between calls, so a second Open accepts the file the first one made. The
    // fixed 1 is the first id NextID hands out. pCreated may be null; otherwise it receives 1 for
    // a new file and 0 for an existing one.
    uint32_t Open(CRecordDatabase &db, uint32_t nVersionA = 3, const QString &sig = kSignature,
                  uint32_t nHeader = kHeader, uint32_t nBlock = kBlock, uint32_t *pCreated = nullptr)
    {
        uint32_t bCreated = 0;
        const uint32_t r = db.Open(bCreated, m_dir.path(), kName, sig, nVersionA, 0, 1, nHeader, nBlock);
        if (pCreated)
            *pCreated = bCreated;
        return r;
    }

    // Opens and loads; returns id -> serialised record.
    std::map<uint32_t, Bytes> OpenAndLoad(CRecordDatabase &db, uint32_t nHeader = kHeader,
                                          uint32_t nBlock = kBlock)
    {
        // Keyed by id, so the size of the map counts distinct ids. The database stays open and
        // loaded, ready for Add, Update and Delete.
        std::map<uint32_t, Bytes> records;
        EXPECT_EQ(Open(db, 3, kSignature, nHeader, nBlock), DB_OK);
        EXPECT_EQ(db.BeginLoad(kKey), DB_OK);
        CPropertyBag bag;
        for (int guard = 0; guard < 10000; ++guard) {
            const uint32_t r = db.LoadNext(bag);
            if (r != DB_OK) {
                EXPECT_EQ(r, DB_END_OF_FILE);
                break;
            }
            uint32_t n = 0;
            const uint8_t *p = bag.Get(n, kKey);
            // The key holds the id as four little-endian bytes. The top byte is widened first
            // because shifting an int left by 24 could reach the sign bit.
            records[p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24] = Serialised(bag);
        }
        EXPECT_EQ(db.EndLoad(), DB_OK);
        return records;
    }

    Bytes ReadFile() const { return quarn::test::FileBytes(Path()); }
    void WriteFile(const Bytes &bytes) const { quarn::test::PutFileBytes(Path(), bytes); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(RecordDatabaseTest, RecordOfBlockSizeMinus16FillsOneBlockAndOneMoreChains)
{
    CRecordDatabase db;
    OpenAndLoad(db);
    // 8176 bytes fill the data part of one block exactly; 8177 leave one byte for a second block,
    // so the two records take three blocks.
    CPropertyBag fits = MakeBag(1, kBlock - 16);
    CPropertyBag chains = MakeBag(2, kBlock - 15);
    ASSERT_EQ(db.Add(1, fits), DB_OK);
    ASSERT_EQ(db.Add(2, chains), DB_OK);
    // The refused duplicate must leave no trace: the file size checked below has no room for a
    // second copy.
    EXPECT_EQ(db.Add(2, chains), DB_ID_EXISTS);
    ASSERT_EQ(db.Close(0), DB_OK);

    const Bytes file = ReadFile();
    ASSERT_EQ(file.size(), kHeader + 3 * kBlock);
    const size_t b0 = kHeader, b1 = kHeader + kBlock, b2 = kHeader + 2 * kBlock;
    // In the prefix, +0 is 1 for a block in use, +4 counts the data bytes in this block, +8 is 1
    // on the first block of a record and 0 on a continuation, and +12 is the file offset of the
    // next block, or 0 at the end of the chain.
    EXPECT_EQ(U32At(file, b0), 1u);
    EXPECT_EQ(U32At(file, b0 + 4), kBlock - 16);
    EXPECT_EQ(U32At(file, b0 + 8), 1u);
    EXPECT_EQ(U32At(file, b0 + 12), 0u);
    EXPECT_EQ(U32At(file, b1 + 4), kBlock - 16);
    EXPECT_EQ(U32At(file, b1 + 8), 1u);
    EXPECT_EQ(U32At(file, b1 + 12), b2);
    EXPECT_EQ(U32At(file, b2), 1u);
    EXPECT_EQ(U32At(file, b2 + 4), 1u) << "the second block holds one data byte";
    EXPECT_EQ(U32At(file, b2 + 8), 0u);
    EXPECT_EQ(U32At(file, b2 + 12), 0u);

    CRecordDatabase again;
    auto records = OpenAndLoad(again);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[2], Serialised(MakeBag(2, kBlock - 15)));
}

TEST_F(RecordDatabaseTest, NewBlocksFollowTheLastBlockAfterLoadingChains)
{
    {
        CRecordDatabase db;
        OpenAndLoad(db);
        // 24576 bytes at 8176 per block need four blocks, and the small record takes a fifth.
        CPropertyBag a = MakeBag(1, 3 * kBlock), b = MakeBag(2, 100);
        ASSERT_EQ(db.Add(1, a), DB_OK);
        ASSERT_EQ(db.Add(2, b), DB_OK);
    }
    const size_t nBefore = ReadFile().size();
    ASSERT_EQ(nBefore, kHeader + 5 * kBlock);
    CRecordDatabase db;
    ASSERT_EQ(OpenAndLoad(db).size(), 2u);
    CPropertyBag c = MakeBag(3, 100);
    // The append position must come from the last block, not from the number of records: two
    // records occupy five blocks, so writing after the second block would overwrite chain data.
    ASSERT_EQ(db.Add(3, c), DB_OK);
    db.Close(0);
    const Bytes file = ReadFile();
    ASSERT_EQ(file.size(), nBefore + kBlock);
    EXPECT_EQ(U32At(file, nBefore + 8), 1u);
}

TEST_F(RecordDatabaseTest, FreedBlocksAreReusedTailForDeleteHeadForUpdate)
{
    CRecordDatabase db;
    OpenAndLoad(db);
    for (uint32_t id = 1; id <= 4; ++id) {
        CPropertyBag bag = MakeBag(id, 100);
        ASSERT_EQ(db.Add(id, bag), DB_OK);
    }
    // The records were added in order to an empty file, so record n sits in b[n - 1].
    const uint32_t b[] = {kHeader, kHeader + kBlock, kHeader + 2 * kBlock, kHeader + 3 * kBlock};

    // Deletes go to the tail: blocks of 1 then 3 are reused in that order.
    ASSERT_EQ(db.Delete(1), DB_OK);
    ASSERT_EQ(db.Delete(3), DB_OK);
    EXPECT_EQ(db.Delete(3), DB_ID_NOT_FOUND);
    {
        // The file is read while the database is still open, so the deletes must already have
        // reached it.
        const Bytes file = ReadFile();
        EXPECT_EQ(Bytes(file.begin() + b[0], file.begin() + b[0] + kBlock), Bytes(kBlock, 0))
            << "a freed block is zeroed whole";
    }
    CPropertyBag five = MakeBag(5, 100, 0x55);
    ASSERT_EQ(db.Add(5, five), DB_OK); // takes b[0]; b[2] stays free

    // Update writes the new version first (into the free b[2]), then frees the old
    // block b[1] to the head, so the next new record takes b[1].
    CPropertyBag two = MakeBag(2, 120, 0x22);
    ASSERT_EQ(db.Update(2, two), DB_OK);
    CPropertyBag six = MakeBag(6, 100, 0x66);
    ASSERT_EQ(db.Add(6, six), DB_OK);
    db.Close(0);

    const Bytes file = ReadFile();
    EXPECT_EQ(file.size(), kHeader + 4 * kBlock) << "no block appended";
    // Offset 16 + 25 skips the block prefix and the fixed bytes of the bag and lands on a filler
    // byte, whose value tells which record owns the block.
    EXPECT_EQ(file[b[0] + 16 + 25], 0x55);
    EXPECT_EQ(file[b[1] + 16 + 25], 0x66);
    EXPECT_EQ(file[b[2] + 16 + 25], 0x22);

    CRecordDatabase again;
    auto records = OpenAndLoad(again);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2], Serialised(MakeBag(2, 120, 0x22)));
    EXPECT_EQ(records.count(1), 0u);
}

TEST_F(RecordDatabaseTest, OpenChecksVersionAndSignatureAndClosesOnRefusal)
{
    uint32_t bCreated = 0;
    {
        CRecordDatabase db;
        ASSERT_EQ(Open(db, 3, kSignature, kHeader, kBlock, &bCreated), DB_OK);
        EXPECT_EQ(bCreated, 1u);
        EXPECT_EQ(Open(db), DB_ALREADY_OPEN);
    }
    struct stat st
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(Path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "records may hold cookies and passwords";

    CRecordDatabase db;
    // The file was made with version 3. A refused Open must leave the object closed, or the next
    // Open on it would report DB_ALREADY_OPEN instead of its own result.
    EXPECT_EQ(Open(db, 2), DB_VERSION_MISMATCH);
    EXPECT_EQ(db.GetState(), CRecordDatabase::STATE_CLOSED);
    EXPECT_EQ(Open(db, 3, QStringLiteral("another")), DB_SIGNATURE_MISMATCH);
    EXPECT_EQ(db.GetState(), CRecordDatabase::STATE_CLOSED);
    ASSERT_EQ(Open(db, 3, kSignature, kHeader, kBlock, &bCreated), DB_OK);
    EXPECT_EQ(bCreated, 0u);

    CRecordDatabase tiny;
    uint32_t created = 0;
    EXPECT_EQ(tiny.Open(created, m_dir.path(), QStringLiteral("x"), kSignature, 3, 0, 1, 31, kBlock),
              DB_OPEN_FAILED);
    EXPECT_EQ(tiny.Open(created, m_dir.path(), QStringLiteral("x"), kSignature, 3, 0, 1, 40, kBlock),
              DB_OPEN_FAILED)
        << "the header record does not fit";
    EXPECT_EQ(tiny.Open(created, m_dir.path() + QStringLiteral("/missing/dir"), kName, kSignature, 3, 0, 1,
                        kHeader, kBlock),
              DB_OPEN_FAILED);
}

TEST_F(RecordDatabaseTest, NextIdIsWrittenAtOnce)
{
    CRecordDatabase db;
    uint32_t bCreated = 0;
    ASSERT_EQ(db.Open(bCreated, m_dir.path(), kName, kSignature, 3, 0, 40, kHeader, kBlock), DB_OK);
    EXPECT_EQ(db.NextID(), 40u);
    EXPECT_EQ(db.NextID(), 41u);
    // Offset 8 of the file header holds the next id to hand out: 42 after 40 and 41. It is there
    // before Close, so an id is not given twice even if Close never runs.
    EXPECT_EQ(U32At(ReadFile(), 8), 42u);
    db.Close(1);
    EXPECT_EQ(db.NextID(), 0u) << "closed";
}

TEST_F(RecordDatabaseTest, UpdateOfUnknownIdAddsNothingAndCallsCheckTheState)
{
    CRecordDatabase db;
    CPropertyBag bag = MakeBag(1, 50);
    EXPECT_EQ(db.Close(1), DB_OK) << "closing a closed database is harmless";
    EXPECT_EQ(db.Add(1, bag), DB_NOT_READY);
    ASSERT_EQ(Open(db), DB_OK);
    EXPECT_EQ(db.Add(1, bag), DB_NOT_READY) << "writes need the index built by loading";
    CPropertyBag out;
    EXPECT_EQ(db.LoadNext(out), DB_NOT_READY);
    ASSERT_EQ(db.BeginLoad(kKey), DB_OK);
    EXPECT_EQ(db.LoadNext(out), DB_END_OF_FILE);
    ASSERT_EQ(db.EndLoad(), DB_OK);
    // Update does not add a missing record: the count stays 0 and the file keeps just its
    // 1024-byte header.
    EXPECT_EQ(db.Update(9, bag), DB_ID_NOT_FOUND);
    EXPECT_EQ(db.GetRecordCount(), 0u);
    db.Close(0);
    EXPECT_EQ(ReadFile().size(), kHeader);
}

TEST_F(RecordDatabaseTest, ChangesSurviveCloseAndReopen)
{
    {
        CRecordDatabase db;
        OpenAndLoad(db);
        for (uint32_t id = 1; id <= 3; ++id) {
            CPropertyBag bag = MakeBag(id, 40 + id);
            ASSERT_EQ(db.Add(id, bag), DB_OK);
        }
    }
    {
        CRecordDatabase db;
        ASSERT_EQ(OpenAndLoad(db).size(), 3u);
        // Growing from 42 to 16384 bytes turns a one-block record into a chain of three, since two
        // blocks hold 2 * 8176 = 16352 bytes.
        CPropertyBag bigger = MakeBag(2, 2 * kBlock);
        ASSERT_EQ(db.Update(2, bigger), DB_OK);
        ASSERT_EQ(db.Delete(3), DB_OK);
        ASSERT_EQ(db.Close(0), DB_OK);
    }
    CRecordDatabase db;
    auto records = OpenAndLoad(db);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], Serialised(MakeBag(1, 41)));
    EXPECT_EQ(records[2], Serialised(MakeBag(2, 2 * kBlock)));
}

TEST_F(RecordDatabaseTest, StoppingEarlyNeverOverwritesUnscannedBlocks)
{
    {
        CRecordDatabase db;
        OpenAndLoad(db);
        for (uint32_t id = 1; id <= 3; ++id) {
            CPropertyBag bag = MakeBag(id, 60);
            ASSERT_EQ(db.Add(id, bag), DB_OK);
        }
    }
    {
        CRecordDatabase db;
        ASSERT_EQ(Open(db), DB_OK);
        ASSERT_EQ(db.BeginLoad(kKey), DB_OK);
        CPropertyBag bag;
        ASSERT_EQ(db.LoadNext(bag), DB_OK); // the caller stops after one record
        ASSERT_EQ(db.EndLoad(), DB_OK);
        // Two used blocks have not been scanned. If they counted as free or as past the end, this
        // record would land on one of them and the final load would find fewer than four.
        CPropertyBag added = MakeBag(4, 60);
        ASSERT_EQ(db.Add(4, added), DB_OK);
    }
    CRecordDatabase db;
    EXPECT_EQ(OpenAndLoad(db).size(), 4u);
}

// Writes that fail (here: past the file-size limit) are reported, and a failed
// update leaves the old record in place.
TEST_F(RecordDatabaseTest, WriteFailuresAreReportedAndKeepTheOldRecord)
{
    {
        CRecordDatabase db;
        OpenAndLoad(db);
        CPropertyBag bag = MakeBag(1, 100, 0x11);
        ASSERT_EQ(db.Add(1, bag), DB_OK);
    }
    CRecordDatabase db;
    ASSERT_EQ(OpenAndLoad(db).size(), 1u);

    struct rlimit old
    {
    };
    getrlimit(RLIMIT_FSIZE, &old);
    // By default a write past the limit raises SIGXFSZ and ends the process; with the signal
    // ignored, the write fails with an error that the database can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    // 1024 + 8192 = 9216 bytes is the present file size, so no further block can be appended.
    // Lowering just the soft limit lets it be raised again without privileges.
    limit.rlim_cur = kHeader + kBlock;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    CPropertyBag other = MakeBag(2, 100);
    const uint32_t nAdd = db.Add(2, other);
    CPropertyBag newer = MakeBag(1, 100, 0x22);
    // The new version is written before the old block is freed. With no free block it needs an
    // append, which fails, so record 1 is still untouched.
    const uint32_t nUpdate = db.Update(1, newer);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(nAdd, DB_IO_FAILED);
    EXPECT_EQ(nUpdate, DB_IO_FAILED);
    EXPECT_EQ(db.GetRecordCount(), 1u);
    db.Close(0);

    CRecordDatabase again;
    auto records = OpenAndLoad(again);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[1], Serialised(MakeBag(1, 100, 0x11)));
}
