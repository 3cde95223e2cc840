// The record database against files built byte by byte: a golden file that the
// writer must reproduce exactly, and damaged files that must load to a defined result.
#include "support/TestFiles.h"
#include "util/RecordDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A block is 48 bytes, of which 16 are its header, leaving 32 for data. Blocks this small make
// short records span several of them.
constexpr uint32_t kHdr = 96, kBs = 48, kData = kBs - 16;
const QString kName = QStringLiteral("Gold");
const QString kSig = QStringLiteral("S1");
const QString kKey = QStringLiteral("ID");

// File offset of block n, counted from 0: Blk(2) = 96 + 2 * 48 = 192. Links between blocks are
// such offsets, not block numbers, and 0 can end a chain because the file header lies there.
constexpr uint32_t Blk(uint32_t n)
{
    return kHdr + n * kBs;
}

// Writes the low byte first whatever the byte order of the host, so 7 becomes 07 00 00 00.
void Put32(Bytes &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void PutText(Bytes &b, const std::string &text) // the text and its zero byte
{
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

// One property-bag entry: K, key and zero, V, value.
void PutEntry(Bytes &b, const std::string &key, const Bytes &value)
{
    Put32(b, uint32_t(key.size() + 1));
    PutText(b, key);
    Put32(b, uint32_t(value.size()));
    b.insert(b.end(), value.begin(), value.end());
}

Bytes U32(uint32_t v)
{
    Bytes b;
    Put32(b, v);
    return b;
}

Bytes Text(const std::string &text)
{
    Bytes b;
    PutText(b, text);
    return b;
}

// The fixed fields take 32 bytes and the two entries 20 + 21 = 41, so 73 of the 96 bytes are used
// and the rest is zero. A nonzero override stores a false record length while the record itself
// stays as it is.
Bytes Header(uint32_t nNextId, uint32_t nRecordLengthOverride = 0)
{
    Bytes record;
    PutEntry(record, "DBName", Text("Gold"));
    PutEntry(record, "Signature", Text("S1"));
    Bytes b;
    Put32(b, 3); // version A
    Put32(b, 0); // version B
    Put32(b, nNextId);
    b.resize(b.size() + 16); // reserved
    Put32(b, nRecordLengthOverride ? nRecordLengthOverride : uint32_t(record.size()));
    b.insert(b.end(), record.begin(), record.end());
    b.resize(kHdr);
    return b;
}

// A block: 16-byte header, then the data cut or padded to the block.
void PutBlock(Bytes &file, uint32_t inUse, uint32_t length, uint32_t first, uint32_t next, Bytes data = {})
{
    // The length counts the data bytes used in this block, not in the whole record. The field
    // after it is 1 in the block where a record starts and 0 in those that continue it; the last
    // is the offset of the next block, or 0 at the end.
    Put32(file, inUse);
    Put32(file, length);
    Put32(file, first);
    Put32(file, next);
    data.resize(kData);
    file.insert(file.end(), data.begin(), data.end());
}

// The "ID" entry takes 4 + 3 + 4 + 4 = 15 bytes and the optional "F" entry 10 plus fillLength,
// which lets a test choose how many blocks a record needs.
Bytes Record(uint32_t id, uint8_t fill = 0, uint32_t fillLength = 0)
{
    Bytes b;
    PutEntry(b, "ID", U32(id));
    if (fillLength)
        PutEntry(b, "F", Bytes(fillLength, fill));
    return b;
}

// A record in one block.
void PutRecord(Bytes &file, const Bytes &record)
{
    // Meant for records of up to 32 bytes: PutBlock would cut a longer one, while the length
    // written here would still give its full size.
    PutBlock(file, 1, uint32_t(record.size()), 1, 0, record);
}

Bytes Slice(const Bytes &b, size_t from, size_t count)
{
    // The end is capped at the size of b, so a slice may come out shorter than asked; from itself
    // must not lie past the end.
    return Bytes(b.begin() + from, b.begin() + std::min(b.size(), from + count));
}

class RecordDatabaseFileTest : public ::testing::Test
{
protected:
    QString Path() const { return m_dir.path() + QStringLiteral("/Gold.qdb"); }

    uint32_t Open(CRecordDatabase &db, uint32_t *pCreated = nullptr)
    {
        uint32_t bCreated = 0;
        // The versions 3 and 0 and the signature match what Header writes. The 5 is the first id
        // of a new file, as the writer test shows with its first NextID.
        const uint32_t r = db.Open(bCreated, m_dir.path(), kName, kSig, 3, 0, 5, kHdr, kBs);
        if (pCreated)
            *pCreated = bCreated;
        return r;
    }

    std::set<uint32_t> Load(CRecordDatabase &db, std::vector<CPropertyBag> *pBags = nullptr)
    {
        std::set<uint32_t> ids;
        EXPECT_EQ(Open(db), DB_OK);
        EXPECT_EQ(db.BeginLoad(kKey), DB_OK);
        CPropertyBag bag;
        // The guard ends the loop should LoadNext keep on delivering records, as it might on a
        // file with a looping chain.
        for (int guard = 0; guard < 1000; ++guard) {
            const uint32_t r = db.LoadNext(bag);
            if (r != DB_OK) {
                EXPECT_EQ(r, DB_END_OF_FILE);
                break;
            }
            // The pointer is used unchecked because a record whose key field is absent or not four
            // bytes long is skipped by the database and does not get here. The bytes are joined
            // low byte first.
            const uint8_t *p = bag.GetValue(kKey);
            ids.insert(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
            if (pBags)
                pBags->push_back(bag);
        }
        EXPECT_EQ(db.EndLoad(), DB_OK);
        return ids;
    }

    Bytes ReadFile() const { return quarn::test::FileBytes(Path()); }
    void WriteFile(const Bytes &bytes) const { quarn::test::PutFileBytes(Path(), bytes); }

    QTemporaryDir m_dir;
};

// Header, one one-block record (id 5) and one record chained over two blocks (id 6).
Bytes GoldenFile()
{
    Bytes second;
    PutEntry(second, "ID", U32(6));
    PutEntry(second, "Name", Text("a chained record")); // 15 + 30 = 45 bytes: 32 + 13
    Bytes file = Header(7);
    PutRecord(file, Record(5));
    // The long record starts in block 1 and links to block 2, which is marked as a continuation
    // and ends the chain.
    PutBlock(file, 1, 32, 1, Blk(2), Slice(second, 0, 32));
    PutBlock(file, 1, 13, 0, 0, Slice(second, 32, 13));
    return file;
}

} // namespace

TEST_F(RecordDatabaseFileTest, WriterReproducesGoldenFileByteForByte)
{
    const Bytes golden = GoldenFile();
    ASSERT_EQ(golden.size(), kHdr + 3 * kBs);
    {
        CRecordDatabase db;
        uint32_t bCreated = 0;
        ASSERT_EQ(Open(db, &bCreated), DB_OK);
        EXPECT_EQ(bCreated, 1u);
        // The load is run to its end even though the new file has no records: in these tests each
        // Add comes after a finished load.
        ASSERT_EQ(db.BeginLoad(kKey), DB_OK);
        CPropertyBag bag;
        ASSERT_EQ(db.LoadNext(bag), DB_END_OF_FILE);
        ASSERT_EQ(db.EndLoad(), DB_OK);

        // Taking ids 5 and 6 moves the stored counter on to 7, the value in the golden header.
        ASSERT_EQ(db.NextID(), 5u);
        CPropertyBag first;
        first.SetDword(kKey, 5);
        ASSERT_EQ(db.Add(5, first), DB_OK);
        ASSERT_EQ(db.NextID(), 6u);
        CPropertyBag second;
        second.SetDword(kKey, 6);
        second.SetString(QStringLiteral("Name"), QStringLiteral("a chained record"));
        ASSERT_EQ(db.Add(6, second), DB_OK);
        ASSERT_EQ(db.Close(0), DB_OK);
    }
    EXPECT_EQ(ReadFile(), golden);
}

TEST_F(RecordDatabaseFileTest, ReaderLoadsGoldenFile)
{
    WriteFile(GoldenFile());
    CRecordDatabase db;
    std::vector<CPropertyBag> bags;
    EXPECT_EQ(Load(db, &bags), (std::set<uint32_t> {5, 6}));
    ASSERT_EQ(bags.size(), 2u);
    uint32_t n = 0;
    const uint8_t *p = bags[1].Get(n, QStringLiteral("name"));
    ASSERT_NE(p, nullptr);
    // The length 17 is the 16 characters and the stored zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p), n), std::string("a chained record", 17));
    EXPECT_EQ(db.GetSkippedCount(), 0u);
    EXPECT_EQ(db.NextID(), 7u);
}

// Each damaged file loads to a defined result: the sound records, the damaged ones
// skipped and counted. Afterwards a new record can be added without harming any
// record that loaded, and all of them come back on the next open.
TEST_F(RecordDatabaseFileTest, DamagedFilesLoadToADefinedResult)
{
    struct Case
    {
        const char *name;
        Bytes file;
        // The ids that must still load; nSkipped counts records, not blocks, so a broken chain of
        // three blocks counts once.
        std::set<uint32_t> ids;
        uint32_t nSkipped;
        uint32_t nDuplicates = 0;
    };
    const Bytes good7 = Record(7);
    const Bytes chained = Record(2, 0x22, 40); // 15 + 8 + 2 + 40 = 65 bytes: 32 + 32 + 1
    // Lays record 2 over blocks 0 to 2 with the given links, and puts the sound record 7 in block
    // 3. That 7 still loads shows that a broken chain does not stop the reader. An inUse1 of 0
    // marks the middle block as free.
    auto chain = [&](uint32_t next0, uint32_t next1, uint32_t next2, uint32_t inUse1 = 1) {
        Bytes f = Header(10);
        PutBlock(f, 1, 32, 1, next0, Slice(chained, 0, 32));
        PutBlock(f, inUse1, 32, 0, next1, Slice(chained, 32, 32));
        PutBlock(f, 1, 1, 0, next2, Slice(chained, 64, 1));
        PutRecord(f, good7);
        return f;
    };
    std::vector<Case> cases;
    cases.push_back({"sound chain", chain(Blk(1), Blk(2), 0), {2, 7}, 0});
    // The third block links back to the second, so a reader that does not notice blocks it has
    // already visited would never finish.
    cases.push_back({"loop between further blocks", chain(Blk(1), Blk(2), Blk(1)), {7}, 1});
    cases.push_back({"first block points at itself", chain(Blk(0), Blk(2), 0), {7}, 1});
    cases.push_back({"further block points back at the first", chain(Blk(1), Blk(0), 0), {7}, 1});
    cases.push_back({"next offset past the end", chain(Blk(1), Blk(40), 0), {7}, 1});
    // 148 lies inside the file, but no block starts there: the starts are 96, 144, 192 and 240.
    cases.push_back({"next offset off the block grid", chain(Blk(1) + 4, Blk(2), 0), {7}, 1});
    cases.push_back({"next offset inside the header", chain(kHdr - kBs, Blk(2), 0), {7}, 1});
    // Adding the 16 bytes of a block header to this offset wraps to 0 in 32 bits, so a check on
    // the sum alone would let it through.
    cases.push_back({"next offset 0xFFFFFFF0", chain(0xFFFFFFF0u, Blk(2), 0), {7}, 1});
    cases.push_back({"chain through a free block", chain(Blk(1), Blk(2), 0, 0), {7}, 1});
    {
        // Two records of 55 bytes (32 + 23) whose chains end in the same block: the
        // first one read keeps it, the second is skipped.
        const Bytes a = Record(2, 0x22, 30), b = Record(3, 0x22, 30);
        Bytes f = Header(10);
        PutBlock(f, 1, 32, 1, Blk(2), Slice(a, 0, 32));
        PutBlock(f, 1, 32, 1, Blk(2), Slice(b, 0, 32));
        PutBlock(f, 1, 23, 0, 0, Slice(a, 32, 23));
        cases.push_back({"two records share a block", f, {2}, 1});
    }
    {
        Bytes f = Header(10);
        // The 17 zero bytes after the entry read as two empty entries of 8 bytes and one stray
        // byte, and a bag refuses trailing bytes.
        PutBlock(f, 1, 0xFFFFFFFF, 1, 0, Record(4)); // clamped to 32: 15 bytes and zeros
        PutRecord(f, good7);
        cases.push_back({"oversized data length", f, {7}, 1});
    }
    {
        Bytes f = Header(10);
        PutRecord(f, good7);
        PutRecord(f, Record(8, 0x88, 5));
        f.resize(f.size() - kBs + 16 + 5);                    // the last block ends five bytes into its data
        cases.push_back({"truncated last block", f, {7}, 0}); // cut off at load, not read
    }
    {
        Bytes f = Header(10);
        PutRecord(f, good7);
        PutRecord(f, Record(8));
        // As in the case above, an incomplete last block is not counted as a skipped record.
        f.resize(f.size() - kBs + 6); // the last block ends inside its header
        cases.push_back({"truncated block header", f, {7}, 0});
    }
    {
        Bytes f = Header(10);
        PutRecord(f, good7);
        // The block header is sound here; it is the content that fails, with a key length of
        // 0xFFFFFFFF in a record of six bytes.
        PutBlock(f, 1, 6, 1, 0, Bytes {0xff, 0xff, 0xff, 0xff, 0xff, 0xff});
        cases.push_back({"record that does not parse", f, {7}, 1});
    }
    {
        Bytes f = Header(10);
        Bytes noKey;
        PutEntry(noKey, "Other", U32(1));
        Bytes shortKey;
        PutEntry(shortKey, "ID", Bytes {9, 0});
        PutRecord(f, good7);
        PutRecord(f, noKey);
        // Both records parse as bags, but one has no "ID" and the other has one of two bytes
        // instead of four.
        PutRecord(f, shortKey);
        cases.push_back({"records without a usable key field", f, {7}, 2});
    }
    {
        Bytes f = Header(10);
        PutRecord(f, Record(3, 0x01, 4));
        PutRecord(f, good7);
        PutRecord(f, Record(3, 0x02, 4));
        // A repeated id is counted on its own and not among the skipped records.
        cases.push_back({"duplicate ids", f, {3, 7}, 0, 1});
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file);
        std::set<uint32_t> expected = c.ids;
        {
            CRecordDatabase db;
            EXPECT_EQ(Load(db), expected);
            EXPECT_EQ(db.GetSkippedCount(), c.nSkipped);
            EXPECT_EQ(db.GetDuplicateCount(), c.nDuplicates);
            CPropertyBag added;
            added.SetDword(kKey, 100);
            // The text and its zero are 39 bytes, so the record is 15 + 10 + 39 = 64 bytes and
            // fills two blocks exactly. If the load had wrongly taken a block of a sound record
            // for free, this Add could overwrite it.
            added.SetString(QStringLiteral("F"), QStringLiteral("new record over two blocks of the file"));
            ASSERT_EQ(db.Add(100, added), DB_OK);
            ASSERT_EQ(db.Close(0), DB_OK);
        }
        expected.insert(100);
        CRecordDatabase db;
        // A new object reads everything back from the file. The duplicate count is 0 even after
        // the case with repeated ids, because the first load freed the later copy.
        EXPECT_EQ(Load(db), expected);
        EXPECT_EQ(db.GetDuplicateCount(), 0u);
    }
}

TEST_F(RecordDatabaseFileTest, DuplicateKeepsTheFirstCopyAndFreesTheLater)
{
    Bytes f = Header(10);
    PutRecord(f, Record(3, 0x01, 4));
    PutRecord(f, Record(3, 0x02, 4));
    WriteFile(f);
    CRecordDatabase db;
    std::vector<CPropertyBag> bags;
    ASSERT_EQ(Load(db, &bags).size(), 1u);
    EXPECT_EQ(bags[0].GetValue(QStringLiteral("F"))[0], 0x01);
    // The file is read while the database is still open, so the freed block has to be zeroed on
    // disk during the load, its header included.
    EXPECT_EQ(Slice(ReadFile(), Blk(1), kBs), Bytes(kBs, 0)) << "the later copy is freed and zeroed";
    CPropertyBag next;
    next.SetDword(kKey, 4);
    ASSERT_EQ(db.Add(4, next), DB_OK);
    db.Close(0);
    // Blk(2) is 192, the header and two blocks: record 4 went into freed block 1 instead of
    // extending the file.
    EXPECT_EQ(ReadFile().size(), Blk(2)) << "the freed block was reused";
}

TEST_F(RecordDatabaseFileTest, DamagedHeadersAreRefused)
{
    // The results depend on how much can be read. An empty file has no version to compare, while
    // 10 bytes still hold both version numbers, so that file fails later, at the signature. An
    // empty file that already exists is not treated as a new database.
    struct Case
    {
        const char *name;
        Bytes file;
        uint32_t result;
    } cases[] = {
        {"record length past the header", Header(10, 0xFFFF), DB_SIGNATURE_MISMATCH},
        {"empty existing file", {}, DB_VERSION_MISMATCH},
        {"file shorter than the fixed header", Slice(Header(10), 0, 10), DB_SIGNATURE_MISMATCH},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file);
        CRecordDatabase db;
        EXPECT_EQ(Open(db), c.result);
        EXPECT_EQ(db.GetState(), CRecordDatabase::STATE_CLOSED);
        EXPECT_EQ(ReadFile(), c.file) << "a refused file is left as it was";
    }
}
