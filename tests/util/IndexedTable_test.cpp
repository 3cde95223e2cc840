/*
 * Checks a table of byte-buffer rows that can be searched by its columns, together with the row
 * type it stores. Row and Dword build the input, and the results come back through output rows,
 * output vectors or visitors. Two orders matter throughout: rows have an insertion order, while
 * the rows sharing a value in one column form a group ordered by when each took that value. The
 * single-feature tests use tables small enough to trace by hand. The last two compare the table
 * with a plain model under random changes and run it from several threads at once.
 */
#include "util/IndexedTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace {

// Puts the low byte first, so 0x1234 becomes 34 12 00 00. Keys are compared with fields written by
// SetFieldDword, so both must use this same four-byte form or no lookup in these tests would
// match.
CByteBuffer Dword(uint32_t v)
{
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return CByteBuffer(bytes, 4);
}

// The list length fixes the field count, so the caller decides whether the row fits a table: three
// values give a row that a two-column table refuses.
CTableRow Row(std::initializer_list<uint32_t> values)
{
    CTableRow row(uint32_t(values.size()));
    uint32_t i = 0;
    for (uint32_t v : values)
        row.SetFieldDword(i++, v);
    return row;
}

} // namespace

TEST(TableRow, FieldsAndAccessors)
{
    CTableRow row; // two fields
    EXPECT_EQ(row.GetFieldCount(), 2u);
    // With two fields only indexes 0 and 1 are valid. Index 5 lies well outside and index 2 is the
    // first one past the end, which an off-by-one check would let through.
    EXPECT_FALSE(row.SetField(5, Dword(1)));
    EXPECT_FALSE(row.SetField(2, Dword(1)));

    // The buffer starts with three bytes, so a size of 0 afterwards shows that a failed GetField
    // empties its output instead of leaving old data in it.
    CByteBuffer out(3);
    EXPECT_FALSE(row.GetField(out, 2));
    EXPECT_EQ(out.GetSize(), 0u);

    const uint8_t two[] = {0x34, 0x12};
    ASSERT_TRUE(row.SetField(1, CByteBuffer(two, 2)));
    EXPECT_EQ(row.GetField1Dword(), 0x1234u) << "missing high bytes read as zero";

    CTableRow text(3);
    // The accented letter takes two bytes in UTF-8: 9 ASCII characters, 2 bytes and the final zero
    // make the 12 expected below.
    ASSERT_TRUE(text.SetField2Text(QStringLiteral("http://h/\u00e9")));
    EXPECT_EQ(text.FieldAt(2)->GetSize(), 12u) << "UTF-8 bytes and the zero byte";
    EXPECT_EQ(text.GetField2Text(), QStringLiteral("http://h/\u00e9"));

    // The copy needs field data of its own. If it shared buffers with its source, the change to
    // text on the next line would show in it too.
    CTableRow copy(text);
    text.SetField2Text(QStringLiteral("x"));
    EXPECT_EQ(copy.GetField2Text(), QStringLiteral("http://h/\u00e9"));
    // Assigning a row to itself must keep its fields; an assignment that released the old fields
    // before copying would lose them.
    CTableRow &self = copy;
    copy = self;
    EXPECT_EQ(copy.GetFieldCount(), 3u);
}

// The visitors walk the rows themselves: matches in insertion order even when a
// row took the value by a later update (FindAll keeps the order the rows took
// it), and a visitor that returns false stops the walk.
TEST(IndexedTable, VisitorsKeepInsertionOrder)
{
    // Group 0 of column 1 starts as rows 0, 2, 4. Row 1 joins it by the update, which makes the
    // group order 0, 2, 4, 1, while the insertion order of the same rows is 0, 1, 2, 4.
    CIndexedTable table(2);
    for (uint32_t i = 0; i < 6; ++i)
        table.Insert(Row({i, i % 2}));
    CTableRow changed;
    ASSERT_TRUE(table.Update(changed, 0, Dword(1), 1, Dword(0))); // row 1 joins group 0 last

    std::vector<uint32_t> seen;
    auto collect = [&](const CTableRow &row) {
        seen.push_back(row.GetField0Dword());
        return true;
    };
    ASSERT_TRUE(table.VisitMatches(1, Dword(0), collect));
    EXPECT_EQ(seen, (std::vector<uint32_t> {0, 1, 2, 4}));
    std::vector<CTableRow> found;
    ASSERT_EQ(table.FindAll(found, 1, Dword(0)), 4u);
    EXPECT_EQ(found.back().GetField0Dword(), 1u) << "FindAll: the order the rows took the value";

    seen.clear();
    // The visitor answers true after one and two rows and false after the third, so rows 3 to 5
    // are not visited. VisitAll passes the early stop on as false.
    EXPECT_FALSE(table.VisitAll([&](const CTableRow &row) {
        seen.push_back(row.GetField0Dword());
        return seen.size() < 3;
    }));
    EXPECT_EQ(seen, (std::vector<uint32_t> {0, 1, 2}));
    // False is also the answer for a column that does not exist, so the result alone does not tell
    // a stopped walk from a refused one.
    EXPECT_FALSE(table.VisitMatches(2, Dword(0), collect)) << "column out of range";

    // Many rows, removed from the middle: everything else is still found.
    CIndexedTable big(2, 7);
    // Starting with 7 buckets, 20000 different keys in column 0 make many rows share a bucket, and
    // column 1 has three groups of more than 6000 rows each. Removal therefore has to unlink rows
    // from the middle of long chains.
    for (uint32_t i = 0; i < 20000; ++i)
        ASSERT_TRUE(big.Insert(Row({i, i % 3})));
    CTableRow removed;
    for (uint32_t i = 0; i < 20000; i += 2)
        ASSERT_TRUE(big.Remove(removed, 0, Dword(i)));
    EXPECT_EQ(big.GetCount(), 10000u);
    CTableRow out;
    // Checks both directions: an even key must be gone, and an odd one must still be reachable
    // after its neighbours were taken out.
    for (uint32_t i = 0; i < 20000; ++i)
        ASSERT_EQ(big.Find(out, 0, Dword(i)), i % 2 == 1) << i;
}

TEST(IndexedTable, FindOutOfRangeColumnAndWrongRowShape)
{
    CIndexedTable table(2);
    ASSERT_TRUE(table.Insert(Row({1, 2})));
    EXPECT_FALSE(table.Insert(Row({1, 2, 3}))) << "rows carry one field per column";

    // Filled beforehand so that the empty row after the failed Find proves the output was cleared.
    CTableRow out = Row({9, 9});
    EXPECT_FALSE(table.Find(out, 2, Dword(1)));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(table.Find(out, 1, Dword(2)));
    EXPECT_EQ(out.GetField0Dword(), 1u);
}

TEST(IndexedTable, DuplicatesFindAllAndRemoveFirstInserted)
{
    CIndexedTable table(2);
    table.Insert(Row({10, 7}));
    table.Insert(Row({11, 7}));
    table.Insert(Row({12, 8}));

    std::vector<CTableRow> found;
    ASSERT_EQ(table.FindAll(found, 1, Dword(7)), 2u);
    EXPECT_EQ(found[0].GetField0Dword(), 10u);
    EXPECT_EQ(found[1].GetField0Dword(), 11u);

    CTableRow removed;
    // Two rows hold 7 in column 1, but Remove takes only the first of them and hands it out. The
    // lookups that follow use column 0, so they also show that the row left the index of the
    // column that was not searched.
    ASSERT_TRUE(table.Remove(removed, 1, Dword(7)));
    EXPECT_EQ(removed.GetField0Dword(), 10u);
    CTableRow out;
    EXPECT_FALSE(table.Find(out, 0, Dword(10)));
    EXPECT_TRUE(table.Find(out, 0, Dword(11)));

    // The vector still holds the two rows of the earlier call; a search without a match has to
    // empty it, not just return 0.
    EXPECT_EQ(table.FindAll(found, 1, Dword(99)), 0u);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(table.FindAll(found, 5, Dword(7)), 0u);
}

TEST(IndexedTable, UpdateOfKeyColumnReindexes)
{
    CIndexedTable table(2);
    table.Insert(Row({1, 100}));
    CTableRow changed;
    // The arguments are the output row, the column and value to search by, then the column and
    // value to write. Here both columns are 0, so the row must move from key 1 to key 2 in the
    // index that found it.
    ASSERT_TRUE(table.Update(changed, 0, Dword(1), 0, Dword(2)));
    EXPECT_EQ(changed.GetField0Dword(), 2u);
    EXPECT_EQ(changed.GetField1Dword(), 100u);

    CTableRow out;
    EXPECT_FALSE(table.Find(out, 0, Dword(1)));
    ASSERT_TRUE(table.Find(out, 0, Dword(2)));
    EXPECT_EQ(out.GetField1Dword(), 100u);

    // Nothing holds key 1 any more, so this fails and clears the output. The last call does find
    // its row by key 2 but names target column 2, which a two-column table lacks.
    EXPECT_FALSE(table.Update(changed, 0, Dword(1), 1, Dword(5)));
    EXPECT_TRUE(changed.IsEmpty());
    EXPECT_FALSE(table.Update(changed, 0, Dword(2), 2, Dword(5)));
}

// A column without an index is carried and updated with its row, and no lookup
// finds a row by it.
TEST(IndexedTable, ColumnsWithoutAnIndexAreCarriedNotFound)
{
    // The third argument is the number of indexed columns, counted from the left: columns 0 and 1
    // can be searched, column 2 cannot.
    CIndexedTable table(3, CIndexedTable::kDefaultBuckets, 2);
    ASSERT_TRUE(table.Insert(Row({1, 7, 100})));
    ASSERT_TRUE(table.Insert(Row({2, 7, 100})));

    CTableRow out;
    std::vector<CTableRow> found;
    // Both rows hold 100 in column 2, yet every kind of search by it has to fail. The count of 2
    // afterwards shows that neither removing call took a row.
    EXPECT_FALSE(table.Find(out, 2, Dword(100)));
    EXPECT_EQ(table.FindAll(found, 2, Dword(100)), 0u);
    EXPECT_FALSE(table.VisitMatches(2, Dword(100), [](const CTableRow &) { return true; }));
    EXPECT_EQ(table.RemoveAllMatching(found, 2, Dword(100)), 0u);
    EXPECT_FALSE(table.Remove(out, 2, Dword(100)));
    EXPECT_EQ(table.GetCount(), 2u);

    CTableRow changed;
    ASSERT_TRUE(table.Update(changed, 0, Dword(2), 2, Dword(200)));
    EXPECT_EQ(changed.GetFieldDword(2), 200u);
    // Both rows hold 7 in column 1 and Find returns the first, row 1, so its 100 shows that the
    // update changed row 2 alone.
    ASSERT_TRUE(table.Find(out, 1, Dword(7)));
    EXPECT_EQ(out.GetFieldDword(2), 100u) << "the first row keeps its own value";
    ASSERT_TRUE(table.Remove(out, 0, Dword(2)));
    EXPECT_EQ(out.GetFieldDword(2), 200u);
    ASSERT_EQ(table.FindAll(found, 1, Dword(7)), 1u);
    EXPECT_EQ(found[0].GetField0Dword(), 1u);
}

TEST(IndexedTable, AbortClearAndRemoveAllMatching)
{
    CIndexedTable table(2);
    std::vector<CTableRow> rows;
    EXPECT_EQ(table.Clear(rows), 0u);
    EXPECT_TRUE(rows.empty());

    for (uint32_t i = 0; i < 5; ++i)
        table.Insert(Row({i, i % 2}));
    // A flag that is not zero makes the calls give up with 0 and an empty result, although all
    // five rows are there and three of them match. Callers cannot tell this from a search without
    // matches by the result alone.
    std::atomic<uint32_t> abort {1};
    EXPECT_EQ(table.GetAllRows(rows, &abort), 0u);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(table.FindAll(rows, 1, Dword(0), &abort), 0u);
    abort = 0;
    ASSERT_EQ(table.GetAllRows(rows, &abort), 5u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i].GetField0Dword(), i) << "insertion order";

    // Rows 0, 2 and 4 hold 0 in column 1, which leaves 1 and 3 for the Clear below to hand out in
    // insertion order.
    EXPECT_EQ(table.RemoveAllMatching(rows, 1, Dword(0)), 3u);
    EXPECT_EQ(table.GetCount(), 2u);
    EXPECT_EQ(table.RemoveAllMatching(rows, 7, Dword(0)), 0u);

    ASSERT_EQ(table.Clear(rows), 2u);
    EXPECT_EQ(rows[0].GetField0Dword(), 1u);
    EXPECT_EQ(rows[1].GetField0Dword(), 3u);
    EXPECT_EQ(table.GetCount(), 0u);
}

// Random inserts, updates and removals against a plain model, with few values so
// that many rows share one. After each step every column must find exactly the
// rows the model holds. Column 3 is a serial number that is never changed: it
// tells which row a call touched (the first match in group order, which after an
// update need not be the first inserted).
TEST(IndexedTable, AgreesWithModelUnderRandomChanges)
{
    constexpr uint32_t kColumns = 4, kValues = 6;
    // Three buckets and six values make rows collide both by equal values and by shared buckets,
    // which is where index links are easiest to break.
    CIndexedTable table(kColumns, 3);
    std::vector<std::vector<uint32_t>> model; // insertion order
    // The fixed seed repeats the same sequence in each run, so a failing step number can be
    // reproduced.
    std::mt19937 rng(4711);
    auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
    auto bySerial = [&](const CTableRow &row) {
        return std::find_if(model.begin(), model.end(),
                            [&](auto &r) { return r[3] == row.GetFieldDword(3); });
    };
    auto matches = [&](uint32_t col, uint32_t v) {
        return uint32_t(std::count_if(model.begin(), model.end(), [&](auto &r) { return r[col] == v; }));
    };
    uint32_t serial = 1000;

    for (int step = 0; step < 2000; ++step) {
        // Of ten values of op, four insert, three update, two remove one row and one removes all
        // matches. Since col is 0 to 2, the serial in column 3 is never a search key.
        const uint32_t op = pick(10), col = pick(3), v = pick(kValues);
        if (op < 4) {
            std::vector<uint32_t> r = {pick(kValues), pick(kValues), pick(kValues), serial++};
            ASSERT_TRUE(table.Insert(Row({r[0], r[1], r[2], r[3]})));
            model.push_back(r);
        } else if (op < 7) {
            const uint32_t target = pick(3), nv = pick(kValues);
            CTableRow out;
            const bool updated = table.Update(out, col, Dword(v), target, Dword(nv));
            ASSERT_EQ(updated, matches(col, v) > 0);
            if (updated) {
                // The model does not predict which match the table picks. It takes the serial from
                // the returned row and checks that this row held the searched value, before the
                // write, because target may be the same column as col.
                auto it = bySerial(out);
                ASSERT_NE(it, model.end());
                ASSERT_EQ((*it)[col], v);
                (*it)[target] = nv;
            }
        } else if (op < 9) {
            CTableRow out;
            const bool removed = table.Remove(out, col, Dword(v));
            ASSERT_EQ(removed, matches(col, v) > 0);
            if (removed) {
                auto it = bySerial(out);
                ASSERT_NE(it, model.end());
                model.erase(it);
            }
        } else {
            std::vector<CTableRow> out;
            // The expected count is taken while the model still holds the rows; erasing them first
            // would make it 0.
            EXPECT_EQ(table.RemoveAllMatching(out, col, Dword(v)), matches(col, v));
            std::erase_if(model, [&](auto &r) { return r[col] == v; });
        }

        ASSERT_EQ(table.GetCount(), model.size());
        std::vector<CTableRow> all;
        table.GetAllRows(all);
        ASSERT_EQ(all.size(), model.size());
        // Rows are compared position by position, so an update must also leave a row at its place
        // in the insertion order.
        for (size_t i = 0; i < model.size(); ++i)
            for (uint32_t c = 0; c < kColumns; ++c)
                ASSERT_EQ(all[i].GetFieldDword(c), model[i][c]) << "step " << step;
        for (uint32_t c = 0; c < 3; ++c) {
            for (uint32_t value = 0; value < kValues; ++value) {
                std::vector<CTableRow> found;
                ASSERT_EQ(table.FindAll(found, c, Dword(value)), matches(c, value)) << "step " << step;
            }
        }
    }
}

// Readers and a writer at once; rows always hold field 1 = 2 x field 0, so a reader
// that ever sees a half-changed row or a freed one fails (or trips a sanitizer).
TEST(IndexedTable, ConcurrentReadersAndWriter)
{
    CIndexedTable table(2, 17);
    std::atomic<bool> done {false};
    std::atomic<int> bad {0};

    std::thread writer([&] {
        for (uint32_t i = 0; i < 3000; ++i) {
            table.Insert(Row({i % 50, 2 * (i % 50)}));
            CTableRow out;
            // Since 7 and 50 share no factor, the removals reach different keys than the inserts:
            // i = 3 inserts key 3 and removes key 21. The key may be absent at that moment, so the
            // result is ignored.
            if (i % 3 == 0)
                table.Remove(out, 0, Dword((i * 7) % 50));
            // Writes the value the row already has, so Update runs beside the readers without
            // breaking the rule they check.
            if (i % 5 == 0)
                table.Update(out, 0, Dword(i % 50), 1, Dword(2 * (i % 50)));
        }
        // Set after the last change, because the readers loop until they see it.
        done = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            uint32_t k = uint32_t(r);
            while (!done) {
                std::vector<CTableRow> rows;
                table.GetAllRows(rows);
                for (auto &row : rows)
                    if (row.GetField1Dword() != 2 * row.GetField0Dword())
                        ++bad;
                CTableRow one;
                // A key may be missing at this moment, so only a row that was found is judged.
                if (table.Find(one, 0, Dword(k % 50)) && one.GetField1Dword() != 2 * (k % 50))
                    ++bad;
                table.FindAll(rows, 1, Dword(2 * (k % 50)));
                table.GetCount();
                ++k;
            }
        });
    }
    // The writer is joined first because the readers end only once it has set done; bad is read
    // when no thread is left to change it.
    writer.join();
    for (auto &t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}
