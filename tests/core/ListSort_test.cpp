#include "support/ListTestSupport.h"

#include "core/list/ListColumns.h"
#include "core/list/ListSort.h"
#include "support/TimeZoneGuard.h"

#include <algorithm>
#include <numeric>

using namespace quarn::test;

namespace {

// The order as the list defined it when it took its keys from the store: the
// store's key of each id, texts case-folded and compared by operator<, and
// std::sort over the row numbers.
template <typename Key>
std::vector<uint32_t> OrderByKeys(const std::vector<uint32_t> &ids, const std::vector<Key> &keys,
                                  bool ascending)
{
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t {0});
    if (ascending)
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    else
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[b] < keys[a]; });
    std::vector<uint32_t> sorted;
    for (size_t index : order)
        sorted.push_back(ids[index]);
    return sorted;
}

std::vector<uint32_t> StoreKeyOrder(CDownloadStore &store, const std::vector<uint32_t> &ids, int column,
                                    bool ascending)
{
    const SORT_KIND kind = SortKindOfColumn(static_cast<LIST_COLUMN>(column));
    if (IsTextSortKind(kind)) {
        std::vector<std::pair<uint32_t, QString>> pairs;
        EXPECT_EQ(1u, store.GetSortStrings(ids, pairs, kind));
        std::vector<QString> keys;
        for (const auto &pair : pairs)
            keys.push_back(pair.second.toCaseFolded());
        return OrderByKeys(ids, keys, ascending);
    }
    std::vector<std::pair<uint32_t, uint64_t>> pairs;
    EXPECT_EQ(1u, store.GetSortKeys(ids, pairs, kind));
    std::vector<uint64_t> keys;
    for (const auto &pair : pairs)
        keys.push_back(pair.second);
    return OrderByKeys(ids, keys, ascending);
}

// Seconds since 1970 UTC of a UTC calendar time.
int64_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t
    {
    };
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64_t>(timegm(&t));
}

// Rows that make the keys tie and differ in the ways that matter: texts equal
// but for case, non-ASCII (with folding and surrogate pairs), empty, one the
// start of another, all under one folder; dates on both sides of a year's end
// and of the zones' daylight-saving changes (the repeated autumn hour gives
// equal texts for different times, and texts that order against the times);
// sizes of 0 and unknown.
struct ROW_SET
{
    const char *what;
    std::vector<QString> names;
    std::vector<int64_t> dates;
};

const std::vector<QString> kMixedNames = {
    QString(),
    QStringLiteral("/home/u/dl/Report.PDF"),
    QStringLiteral("/home/u/dl/report.pdf"),
    QStringLiteral("/home/u/DL/REPORT.pdf"),
    QStringLiteral("/home/u/dl/\u00dcberweisung.txt"),
    QStringLiteral("/home/u/dl/\u00fcberweisung.TXT"),
    QStringLiteral("/home/u/dl/stra\u00dfe.iso"),
    QStringLiteral("/home/u/dl/STRASSE.iso"),
    QStringLiteral("/home/u/dl/\u03a3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2.zip"),
    QStringLiteral("/home/u/dl/\u03c3\u03af\u03c3\u03c5\u03c6\u03bf\u03c3.zip"),
    QStringLiteral("/home/u/dl/\U0001F600.png"),
    QStringLiteral("/home/u/dl/\uff21.bin"),
    QStringLiteral("/home/u/dl/a"),
    QStringLiteral("/home/u/dl/A"),
    QStringLiteral("/home/u/dl/ab"),
    QStringLiteral("/"),
};

const std::vector<QString> kOneFolderNames = {
    QStringLiteral("/srv/Downloads/"),
    QStringLiteral("/srv/Downloads/p"),
    QStringLiteral("/srv/Downloads/pack"),
    QStringLiteral("/srv/Downloads/packa"),
    QStringLiteral("/srv/Downloads/package-1.tar.gz"),
    QStringLiteral("/srv/Downloads/Package-1.tar.gz"),
    QStringLiteral("/srv/Downloads/package-10.tar.gz"),
    QStringLiteral("/srv/Downloads/package-2.tar.gz"),
    QStringLiteral("/srv/downloads/PACKAGE-2.TAR.GZ"),
    QStringLiteral("/srv/Downloads/pack\u00e9.bin"),
};

const std::vector<int64_t> kFourDigitYears = {
    0,
    -1,
    Utc(1999, 12, 31, 23, 59, 59),
    Utc(2000, 1, 1, 0, 0, 0),
    Utc(2000, 1, 1, 0, 0, 0),
    Utc(2025, 12, 31, 22, 30, 0),
    Utc(2026, 1, 1, 0, 0, 1),
    Utc(2026, 3, 29, 0, 59, 59), // the spring change in Europe
    Utc(2026, 3, 29, 1, 0, 0),
    Utc(2026, 10, 25, 0, 30, 0), // 02:30 summer time in Berlin
    Utc(2026, 10, 25, 1, 30, 0), // 02:30 winter time in Berlin
    Utc(2026, 10, 25, 0, 50, 0), // 02:50 summer time
    Utc(2026, 10, 25, 1, 10, 0), // 02:10 winter time
    Utc(2026, 4, 5, 14, 45, 0),  // the autumn change on Lord Howe Island
    Utc(2026, 4, 5, 15, 15, 0),
    Utc(2026, 11, 1, 3, 45, 0), // the autumn change in Newfoundland
    Utc(2026, 11, 1, 4, 15, 0),
    Utc(9999, 12, 31, 12, 0, 0),
};

std::vector<int64_t> WithOtherYears()
{
    std::vector<int64_t> dates = kFourDigitYears;
    dates.push_back(Utc(10000, 1, 2, 0, 0, 0));
    dates.push_back(Utc(999, 6, 1, 12, 0, 0));
    dates.push_back(Utc(-5, 6, 1, 12, 0, 0));
    return dates;
}

class ListSortTest : public ListStoreFixture, public ::testing::WithParamInterface<const char *>
{
protected:
    // Adds `count` downloads cycling through the set's names and dates and
    // through tying figures; their ids.
    std::vector<uint32_t> AddRows(const ROW_SET &set, uint32_t count)
    {
        static const char *const kPaths[] = {"a", "A", "b", "\u00c4", "\u00e4", "a/", "a"};
        static const int64_t kSizes[] = {0, -1, 1000, 1000, 5, 1};
        static const int64_t kReceived[] = {0, 500, 1000, 2000, 5};
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < count; ++i) {
            DOWNLOAD_ITEM item;
            item.URL = QStringLiteral("http://127.0.0.1/") + QString::fromUtf8(kPaths[i % std::size(kPaths)]);
            item.URLorg = QStringLiteral("http://127.0.0.1/org/%1").arg(i);
            item.FileName = set.names[(i * 7) % set.names.size()];
            item.Status = static_cast<int32_t>(i % 8);
            item.StopReason = i % 3;
            item.Priority = static_cast<int32_t>(i % 7) - 1;
            item.Size = kSizes[i % std::size(kSizes)];
            item.TotalBytesReceived = kReceived[(i / 2) % std::size(kReceived)];
            item.Speed = (i % 4) * 1000;
            item.Elapsed = i % 5;
            item.TimeLeft = (i * 3) % 11;
            item.RetryLimit = i % 2;
            const int64_t date = set.dates[(i * 5) % set.dates.size()];
            store.SetClock([date] { return date; });
            uint32_t id = 0;
            EXPECT_EQ(CDownloadStore::ADD_OK, store.AddItem(id, item)) << i;
            ids.push_back(id);
        }
        return ids;
    }

    std::vector<LIST_ROW> RowsOf(const std::vector<uint32_t> &ids)
    {
        std::vector<LIST_ROW> rows;
        for (uint32_t id : ids) {
            DOWNLOAD_ITEM item;
            EXPECT_EQ(1u, store.GetItem(id, item));
            rows.push_back(LIST_ROW::FromItem(item));
        }
        return rows;
    }
};

// Every column in both directions gives the order of the store's keys, ties
// included (enough rows that std::sort partitions rather than inserts).
TEST_P(ListSortTest, RowKeysOrderAsTheStoreKeysDid)
{
    const TimeZoneGuard zone(GetParam());
    const ROW_SET sets[] = {
        {"mixed texts, four-digit years", kMixedNames, kFourDigitYears},
        {"one folder", kOneFolderNames, {Utc(2026, 12, 17, 9, 0, 0), Utc(2026, 12, 17, 9, 0, 1)}},
        {"years of other lengths", kMixedNames, WithOtherYears()},
    };
    for (const ROW_SET &set : sets) {
        const std::vector<uint32_t> ids = AddRows(set, 150);
        const std::vector<LIST_ROW> rows = RowsOf(ids);
        for (int column = 0; column < kListColumnCount; ++column) {
            for (bool ascending : {true, false}) {
                std::vector<uint32_t> sortedIds = ids;
                std::vector<LIST_ROW> sortedRows = rows;
                ASSERT_TRUE(SortListRows(sortedIds, sortedRows, column, ascending));
                EXPECT_EQ(StoreKeyOrder(store, ids, column, ascending), sortedIds)
                    << set.what << ", column " << column << (ascending ? " ascending" : " descending");
                for (size_t i = 0; i < sortedIds.size(); ++i)
                    ASSERT_EQ(sortedIds[i], sortedRows[i].URLID) << set.what << ", column " << column;
            }
        }
        for (uint32_t id : ids)
            store.DeleteItem(id);
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, ListSortTest,
                         ::testing::Values("UTC", "Europe/Berlin", "America/St_Johns",
                                           "Australia/Lord_Howe"));

// Many texts made of a few pieces: long shared starts, one text the start of
// another, case, folding beyond ASCII, surrogate pairs and NUL units, each
// ordered as the case-folded texts compared by operator< order them.
TEST(ListSort, ComposedTextsOrderAsTheirFoldedTexts)
{
    const QString pieces[] =
        {QStringLiteral("a"),      QStringLiteral("A"),          QStringLiteral("b"),
         QStringLiteral("\u00e4"), QStringLiteral("\u00c4"),     QStringLiteral("\u00df"),
         QString(QChar(0)),        QStringLiteral("\U0001F600"), QStringLiteral("/downloads/"),
         QStringLiteral("\uffff")};
    uint32_t seed = 12345;
    std::vector<uint32_t> ids;
    std::vector<LIST_ROW> rows;
    for (uint32_t i = 0; i < 3000; ++i) {
        LIST_ROW row;
        row.URLID = i + 1;
        QString text;
        for (uint32_t n = (seed >> 16) % 9; n > 0; --n) {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % std::size(pieces)];
        }
        seed = seed * 1103515245u + 12345u;
        row.Texts = CListTexts::FromStrings(QString(), text);
        row.FileName = QStringLiteral("/home/user/Downloads/") + text;
        ids.push_back(row.URLID);
        rows.push_back(row);
    }
    for (int column : {LIST_COLUMN_FILE_NAME, LIST_COLUMN_URL}) {
        std::vector<QString> keys;
        for (const LIST_ROW &row : rows)
            keys.push_back((column == LIST_COLUMN_URL ? row.Texts.URL() : row.FileName).toCaseFolded());
        for (bool ascending : {true, false}) {
            std::vector<uint32_t> sortedIds = ids;
            std::vector<LIST_ROW> sortedRows = rows;
            ASSERT_TRUE(SortListRows(sortedIds, sortedRows, column, ascending));
            EXPECT_EQ(OrderByKeys(ids, keys, ascending), sortedIds)
                << "column " << column << (ascending ? " ascending" : " descending");
        }
    }
}

TEST(ListSort, RefusedSortsLeaveTheRowsAsTheyWere)
{
    std::vector<uint32_t> ids = {3, 1, 2};
    std::vector<LIST_ROW> rows(3);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].URLID = ids[i];
        rows[i].Size = static_cast<int64_t>(10 - ids[i]);
    }
    std::vector<LIST_ROW> fewer(rows.begin(), rows.begin() + 2);
    EXPECT_FALSE(SortListRows(ids, fewer, LIST_COLUMN_SIZE, true));
    EXPECT_FALSE(SortListRows(ids, rows, -1, true));
    EXPECT_FALSE(SortListRows(ids, rows, kListColumnCount, true));
    EXPECT_EQ((std::vector<uint32_t> {3, 1, 2}), ids);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(ids[i], rows[i].URLID);
    // An empty list sorts to itself.
    std::vector<uint32_t> noIds;
    std::vector<LIST_ROW> noRows;
    EXPECT_TRUE(SortListRows(noIds, noRows, LIST_COLUMN_URL, false));
}

} // namespace
