// The load on worker threads (CRecordDatabase::LoadAll) against the load one
// record at a time (LoadNext): on a file of many windows, with chains that jump
// between windows and damage of every kind, both keep, skip and free the same.
#include "support/TestFiles.h"
#include "util/RecordDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const QString kName = QStringLiteral("Many");
const QString kSignature = QStringLiteral("S1");
const QString kKey = QStringLiteral("ID");
// A window of the load holds 1,024 of these blocks: the file below spans several.
constexpr uint32_t kHeader = 128, kBlock = 1024;

Bytes Serialised(CPropertyBag bag)
{
    CByteBuffer out;
    bag.Save(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

CPropertyBag MakeBag(uint32_t nId, uint32_t nFill, std::mt19937 &random)
{
    CPropertyBag bag;
    bag.AddDword(kKey, nId);
    Bytes filler(nFill);
    for (uint8_t &b : filler)
        b = uint8_t(random());
    bag.AddBytes(QStringLiteral("P"), filler.data(), uint32_t(filler.size()));
    return bag;
}

// Keeps each record's bytes; Parse runs on the workers.
class CCollectingSink : public IRecordLoadSink
{
public:
    explicit CCollectingSink(uint32_t nContexts)
        : m_nContexts(nContexts)
    {
    }

    std::unique_ptr<CProduct> Parse(uint32_t nContext, const CPropertyBag &bag) override
    {
        if (nContext >= m_nContexts)
            m_bBadContext = true;
        auto copy = std::make_unique<COPY>();
        copy->bytes = Serialised(bag);
        return copy;
    }
    void Accept(std::unique_ptr<CProduct> product) override
    {
        records.push_back(static_cast<COPY &>(*product).bytes);
    }

    std::vector<Bytes> records;
    bool BadContext() const { return m_bBadContext; }

private:
    struct COPY : CProduct
    {
        Bytes bytes;
    };
    const uint32_t m_nContexts;
    std::atomic<bool> m_bBadContext {false};
};

// What a load leaves: the records in order, the counts, the result, and the
// file after two records more (they land where the free list says).
struct Outcome
{
    std::vector<Bytes> records;
    uint32_t nResult = 0;
    uint32_t nSkipped = 0;
    uint32_t nDuplicates = 0;
    uint32_t nCount = 0;
    Bytes fileAfter;

    bool operator==(const Outcome &o) const
    {
        return records == o.records && nResult == o.nResult && nSkipped == o.nSkipped
            && nDuplicates == o.nDuplicates && nCount == o.nCount && fileAfter == o.fileAfter;
    }
};

class ParallelRecordLoadTest : public ::testing::Test
{
protected:
    QString Path() const { return m_dir.path() + QStringLiteral("/Many.qdb"); }

    uint32_t Open(CRecordDatabase &db)
    {
        uint32_t bCreated = 0;
        return db.Open(bCreated, m_dir.path(), kName, kSignature, 3, 0, 1, kHeader, kBlock);
    }

    Bytes ReadFile() const { return quarn::test::FileBytes(Path()); }
    void WriteFile(const Bytes &bytes) const { quarn::test::PutFileBytes(Path(), bytes); }

    // Adds, deletes and rewrites records of one to five blocks, so that chains
    // run through blocks freed anywhere in the file.
    void WriteHistory(uint32_t nRecords)
    {
        std::mt19937 random(17);
        CRecordDatabase db;
        ASSERT_EQ(Open(db), DB_OK);
        ASSERT_EQ(db.BeginLoad(kKey), DB_OK);
        ASSERT_EQ(db.EndLoad(), DB_OK);
        for (uint32_t id = 1; id <= nRecords; ++id) {
            CPropertyBag bag = MakeBag(id, random() % 4000, random);
            ASSERT_EQ(db.Add(id, bag), DB_OK);
            if (id % 7 == 0)
                db.Delete(1 + random() % id); // 9 when it is gone already
            if (id % 5 == 0) {
                const uint32_t nOld = 1 + random() % id;
                CPropertyBag again = MakeBag(nOld, random() % 4000, random);
                db.Update(nOld, again); // 9 when it was deleted
            }
        }
        ASSERT_EQ(db.Close(0), DB_OK);
    }

    // Header words and data bytes changed at random: chains into other records,
    // loops, free and first blocks in a chain, lengths past the block, bags
    // that do not parse, repeated first blocks.
    void Damage(uint32_t nChanges)
    {
        Bytes file = ReadFile();
        const uint32_t nBlocks = uint32_t((file.size() - kHeader) / kBlock);
        std::mt19937 random(4711);
        const auto block = [&] { return kHeader + (random() % nBlocks) * kBlock; };
        const auto put = [&](size_t at, uint32_t v) { std::memcpy(file.data() + at, &v, 4); };
        for (uint32_t i = 0; i < nChanges; ++i) {
            const size_t at = block();
            switch (random() % 6) {
            case 0:
                put(at + 12, block());
                break; // next: another block
            case 1:
                put(at, random() % 2);
                break; // in use
            case 2:
                put(at + 8, random() % 2);
                break; // first
            case 3:
                put(at + 4, random() % (2 * kBlock));
                break; // data length
            case 4:
                file[at + 16 + random() % (kBlock - 16)] ^= 0xFF;
                break;
            case 5:
                std::memcpy(file.data() + block(), file.data() + at, kBlock);
                break;
            }
        }
        WriteFile(file);
    }

    // LoadNext (nWorkers < 0) or LoadAll, on the file as it stands, which is
    // restored afterwards. With nTruncateAt the file is cut there once the
    // load has begun, as another process could.
    Outcome Load(int nWorkers, uint32_t nTruncateAt = 0)
    {
        const Bytes before = ReadFile();
        Outcome out;
        {
            CRecordDatabase db;
            EXPECT_EQ(Open(db), DB_OK);
            EXPECT_EQ(db.BeginLoad(kKey), DB_OK);
            if (nTruncateAt) {
                EXPECT_TRUE(QFile::resize(Path(), nTruncateAt));
            }
            if (nWorkers < 0) {
                CPropertyBag bag;
                while ((out.nResult = db.LoadNext(bag)) == DB_OK)
                    out.records.push_back(Serialised(bag));
            } else {
                CCollectingSink sink(uint32_t(nWorkers) + 1);
                out.nResult = db.LoadAll(sink, uint32_t(nWorkers));
                out.records = sink.records;
                EXPECT_FALSE(sink.BadContext());
            }
            db.EndLoad();
            out.nSkipped = db.GetSkippedCount();
            out.nDuplicates = db.GetDuplicateCount();
            out.nCount = db.GetRecordCount();
            std::mt19937 random(99);
            for (uint32_t id : {900001u, 900002u}) {
                CPropertyBag bag = MakeBag(id, 600, random);
                db.Add(id, bag);
            }
            db.Close(0);
        }
        out.fileAfter = ReadFile();
        WriteFile(before);
        return out;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ParallelRecordLoadTest, KeepsSkipsAndFreesAsTheLoadOneRecordAtATime)
{
    WriteHistory(3000);
    const uint32_t nFileSize = uint32_t(ReadFile().size());
    ASSERT_GT(nFileSize, kHeader + 4 * 1024 * kBlock) << "several windows";
    const Outcome sound = Load(-1);
    EXPECT_EQ(sound.nSkipped, 0u);
    ASSERT_GT(sound.records.size(), 2000u);

    Damage(300);
    const Outcome damaged = Load(-1);
    EXPECT_GT(damaged.nSkipped, 20u);
    EXPECT_GT(damaged.nDuplicates, 0u);
    EXPECT_LT(damaged.records.size(), sound.records.size());
    // Cut inside a block header two windows in: the blocks after it cannot be read.
    const uint32_t nCut = kHeader + 2 * 1024 * kBlock + 300 * kBlock + 7;
    const Outcome cut = Load(-1, nCut);
    EXPECT_EQ(cut.nResult, DB_IO_FAILED);
    EXPECT_LT(cut.records.size(), damaged.records.size());

    for (int nWorkers : {0, 1, 3}) {
        SCOPED_TRACE(nWorkers);
        EXPECT_TRUE(Load(nWorkers) == damaged);
        EXPECT_TRUE(Load(nWorkers, nCut) == cut);
    }
    EXPECT_TRUE(Load(3) == damaged) << "again, as threads interleave differently";
}
