#include "core/list/ListSort.h"

#include "store/DownloadStore.h"
#include "store/ListColumns.h"

#include <QStringView>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>

namespace {

constexpr int64_t kDaySeconds = 86400;
// How many texts ahead a pass over the texts asks for their units.
constexpr std::ptrdiff_t kTextLead = 16;

// One place of the order: the row's key, or the first 64 bits of it for a
// text, and the row it belongs to. Sorting these instead of row numbers keeps
// the comparisons in one array; std::sort moves them exactly as it would move
// the row numbers, since it decides only by the comparisons' outcomes.
struct SortEntry
{
    uint64_t key;
    uint32_t row;
};

// The number keys, as CDownloadStore::GetSortKeys computes them.
uint64_t NumberKey(const LIST_ROW &row, SORT_KIND kind)
{
    switch (kind) {
    case SORT_PROGRESS:
        if (row.Size > 0 && row.TotalBytesReceived > 0)
            return static_cast<uint64_t>(static_cast<unsigned __int128>(row.TotalBytesReceived)
                                         * CDownloadStore::kProgressScale / static_cast<uint64_t>(row.Size));
        return 0;
    case SORT_STATUS:
        return static_cast<uint64_t>(static_cast<uint32_t>(row.Status));
    case SORT_SIZE:
        return static_cast<uint64_t>(row.Size);
    case SORT_RECEIVED:
        return static_cast<uint64_t>(row.TotalBytesReceived);
    case SORT_SPEED:
        return row.Speed;
    case SORT_PRIORITY:
        return static_cast<uint64_t>(static_cast<uint32_t>(row.Priority));
    case SORT_ELAPSED:
        return row.Elapsed;
    case SORT_TIME_LEFT:
        return row.TimeLeft;
    default:
        return 0;
    }
}

// The creation date's text, as CDownloadStore::GetSortStrings gives it.
QString CreatedText(int64_t date)
{
    const time_t t = static_cast<time_t>(date);
    struct tm local
    {
    };
    char buffer[64] = {};
    if (localtime_r(&t, &local) != nullptr)
        strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
    return QString::fromLatin1(buffer);
}

// The creation date's text "yyyy/MM/dd HH:mm:ss" as the number
// yyyyMMddHHmmss, which orders as the text does while every year has four
// digits. localtime_r costs too much for each of many rows, so the zone's
// offset is read once per day: a day whose offset is the same at its start
// and its end (and gives localtime_r's fields there) takes the offset for all
// its times; the few days with a change are converted time by time.
class CreatedKeys
{
public:
    // False when the date has no local time or its year has not four digits.
    bool Key(int64_t date, uint64_t &key)
    {
        const int64_t day = FloorDiv(date, kDaySeconds);
        if (day != m_lastDay) {
            auto found = m_offsets.find(day);
            if (found == m_offsets.end())
                found = m_offsets.emplace(day, DayOffset(day)).first;
            m_lastDay = day;
            m_lastOffset = found->second;
        }
        struct tm local
        {
        };
        if (m_lastOffset == kChanges) {
            const time_t t = static_cast<time_t>(date);
            if (localtime_r(&t, &local) == nullptr)
                return false;
        } else {
            FieldsOf(date + m_lastOffset, local);
        }
        return KeyOfFields(local, key);
    }

private:
    static constexpr int64_t kChanges = INT64_MIN;

    static int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

    // Calendar fields of seconds counted from 1970 in local time (days to
    // civil date after H. Hinnant).
    static void FieldsOf(int64_t local, struct tm &out)
    {
        const int64_t days = FloorDiv(local, kDaySeconds);
        const int64_t seconds = local - days * kDaySeconds;
        const int64_t z = days + 719468;
        const int64_t era = FloorDiv(z, 146097);
        const int64_t doe = z - era * 146097;
        const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const int64_t mp = (5 * doy + 2) / 153;
        const int64_t d = doy - (153 * mp + 2) / 5 + 1;
        const int64_t m = mp < 10 ? mp + 3 : mp - 9;
        const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
        out.tm_year = static_cast<int>(std::clamp<int64_t>(y - 1900, INT32_MIN / 2, INT32_MAX / 2));
        out.tm_mon = static_cast<int>(m - 1);
        out.tm_mday = static_cast<int>(d);
        out.tm_hour = static_cast<int>(seconds / 3600);
        out.tm_min = static_cast<int>(seconds / 60 % 60);
        out.tm_sec = static_cast<int>(seconds % 60);
    }

    static bool KeyOfFields(const struct tm &t, uint64_t &key)
    {
        const int64_t year = int64_t {t.tm_year} + 1900;
        if (year < 1000 || year > 9999 || t.tm_sec > 59)
            return false;
        key = ((((static_cast<uint64_t>(year) * 100 + static_cast<uint64_t>(t.tm_mon + 1)) * 100
                 + static_cast<uint64_t>(t.tm_mday))
                    * 100
                + static_cast<uint64_t>(t.tm_hour))
                   * 100
               + static_cast<uint64_t>(t.tm_min))
                * 100
            + static_cast<uint64_t>(t.tm_sec);
        return true;
    }

    // The day's offset, or kChanges when it is not one offset all day.
    static int64_t DayOffset(int64_t day)
    {
        if (day > INT64_MAX / kDaySeconds - 1 || day < INT64_MIN / kDaySeconds + 1)
            return kChanges;
        const int64_t first = day * kDaySeconds;
        const int64_t last = first + kDaySeconds - 1;
        int64_t offset = 0;
        if (!Agrees(first, offset))
            return kChanges;
        int64_t lastOffset = 0;
        if (!Agrees(last, lastOffset) || lastOffset != offset)
            return kChanges;
        return offset;
    }

    // The offset at the time, when adding it gives localtime_r's fields.
    static bool Agrees(int64_t date, int64_t &offset)
    {
        const time_t t = static_cast<time_t>(date);
        struct tm zone
        {
        };
        if (localtime_r(&t, &zone) == nullptr)
            return false;
        offset = zone.tm_gmtoff;
        struct tm computed
        {
        };
        FieldsOf(date + offset, computed);
        return computed.tm_year == zone.tm_year && computed.tm_mon == zone.tm_mon
            && computed.tm_mday == zone.tm_mday && computed.tm_hour == zone.tm_hour
            && computed.tm_min == zone.tm_min && computed.tm_sec == zone.tm_sec;
    }

    std::unordered_map<int64_t, int64_t> m_offsets;
    int64_t m_lastDay = INT64_MIN;
    int64_t m_lastOffset = kChanges;
};

// The creation dates as number keys; false when one of them has no such key
// (then the dates sort by their texts).
bool CreatedNumberKeys(const std::vector<LIST_ROW> &rows, std::vector<SortEntry> &entries)
{
    CreatedKeys keys;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!keys.Key(rows[i].CreatDate, entries[i].key))
            return false;
        entries[i].row = static_cast<uint32_t>(i);
    }
    return true;
}

// The rows' texts case-folded as QString::toCaseFolded folds them, without a
// copy for the usual text: an ASCII text is read as it stands and folded unit
// by unit as it is read (A-Z to a-z, which leaves a folded text unchanged);
// only other texts are folded, once, and kept. Char is char16_t for UTF-16
// texts, or char for texts that are all ASCII bytes (the same unit values),
// so that reading a unit never asks which kind a text is.
template <typename Char> class FoldedTexts
{
public:
    explicit FoldedTexts(size_t count) { m_views.reserve(count); }

    // Adds a text that outlives this object.
    void Add(const QString &text)
    {
        static_assert(sizeof(Char) == 2, "UTF-16 texts");
        if (IsAscii(text))
            m_views.push_back(
                View {reinterpret_cast<const Char *>(text.constData()), static_cast<uint32_t>(text.size())});
        else
            Keep(text);
    }
    // Adds a text that this object keeps.
    void Keep(QString text)
    {
        static_assert(sizeof(Char) == 2, "UTF-16 texts");
        m_kept.push_back(IsAscii(text) ? std::move(text) : text.toCaseFolded());
        m_views.push_back(View {reinterpret_cast<const Char *>(m_kept.back().constData()),
                                static_cast<uint32_t>(m_kept.back().size())});
    }
    // Adds a copy of UTF-8 bytes when they are all ASCII (else false), packed
    // with the others in memory of this object's own: the passes over the
    // texts then read a few MiB instead of a line or two in every record of
    // the store.
    bool AddAscii(QByteArrayView bytes)
    {
        static_assert(sizeof(Char) == 1, "ASCII bytes");
        if (!std::all_of(bytes.begin(), bytes.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return false;
        m_views.push_back(View {Pack(bytes), static_cast<uint32_t>(bytes.size())});
        return true;
    }

    size_t Count() const { return m_views.size(); }
    // Asks for a text's units ahead of reading them: texts lie spread over
    // memory, and reading them is most of a text sort's time.
    void Prefetch(uint32_t text, qsizetype at) const
    {
        if (at < Size(text))
            __builtin_prefetch(m_views[text].units + at);
    }
    qsizetype Size(uint32_t text) const { return m_views[text].size; }
    // The folded unit at `at`, which must be inside the text.
    char16_t Unit(uint32_t text, qsizetype at) const
    {
        const char16_t c = static_cast<std::make_unsigned_t<Char>>(m_views[text].units[at]);
        return static_cast<char16_t>(static_cast<unsigned>(c - u'A') < 26u ? c + (u'a' - u'A') : c);
    }

private:
    static bool IsAscii(const QString &text)
    {
        const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
        return std::all_of(units, units + text.size(), [](char16_t c) { return c < 0x80; });
    }

    // A text's units (a download's texts are far shorter than 4 Gi units).
    struct View
    {
        const Char *units;
        uint32_t size;
    };

    // A copy of the bytes in the current piece of packed memory, or in a new one.
    const Char *Pack(QByteArrayView bytes)
    {
        const size_t size = static_cast<size_t>(bytes.size());
        if (size == 0)
            return nullptr;
        if (m_packedLeft < size) {
            const size_t piece = std::max(kPackedPiece, size);
            m_packed.push_back(std::unique_ptr<char[]>(new char[piece]));
            m_packNext = m_packed.back().get();
            m_packedLeft = piece;
        }
        char *at = m_packNext;
        std::memcpy(at, bytes.data(), size);
        m_packNext += size;
        m_packedLeft -= size;
        return at;
    }

    static constexpr size_t kPackedPiece = size_t {1} << 20;

    std::vector<View> m_views;
    std::deque<QString> m_kept;                    // a deque: adding never moves what the views point to
    std::vector<std::unique_ptr<char[]>> m_packed; // pieces that never move
    char *m_packNext = nullptr;
    size_t m_packedLeft = 0;
};

// Eight units of a text from a depth on, and how many of them the text has
// (9 when it goes on past them). Ordered by both, texts order by the units
// from that depth on, the shorter first where one is the start of the other.
struct TEXT_CHUNK
{
    uint64_t high;
    uint64_t low;
    uint32_t tail;
    uint32_t text;
};

constexpr qsizetype kChunkUnits = 8;

template <typename Texts> TEXT_CHUNK ChunkOf(const Texts &texts, uint32_t text, qsizetype depth)
{
    const qsizetype left = texts.Size(text) - depth;
    uint64_t packed[2] = {0, 0};
    for (qsizetype i = 0; i < kChunkUnits; ++i)
        packed[i / 4] = (packed[i / 4] << 16) | (i < left ? texts.Unit(text, depth + i) : 0u);
    return TEXT_CHUNK {packed[0], packed[1],
                       static_cast<uint32_t>(std::min<qsizetype>(left, kChunkUnits + 1)), text};
}

bool SameChunk(const TEXT_CHUNK &a, const TEXT_CHUNK &b)
{
    return a.high == b.high && a.low == b.low && a.tail == b.tail;
}

// How many units from `depth` on all the texts of the range have in common.
template <typename Texts>
qsizetype CommonUnits(const Texts &texts, const TEXT_CHUNK *first, const TEXT_CHUNK *last, qsizetype depth)
{
    const uint32_t lead = first->text;
    qsizetype common = texts.Size(lead) - depth;
    for (const TEXT_CHUNK *p = first + 1; p != last && common > 0; ++p) {
        if (last - p > kTextLead)
            texts.Prefetch(p[kTextLead].text, depth);
        common = std::min(common, texts.Size(p->text) - depth);
        qsizetype i = 0;
        while (i < common && texts.Unit(p->text, depth + i) == texts.Unit(lead, depth + i))
            ++i;
        common = i;
    }
    return common;
}

// Ranks of the texts: equal texts have equal ranks, and ranks order as the
// texts do (code unit by code unit, as QString's operator<). Sorting the
// texts eight units at a time from the first unit they differ in reads each
// text's units about once, where comparing whole texts reads them again for
// every comparison.
template <typename Texts> std::vector<uint32_t> TextRanks(const Texts &texts)
{
    struct RANGE
    {
        size_t first;
        size_t last;
        qsizetype depth;
    };
    std::vector<uint32_t> ranks(texts.Count());
    std::vector<TEXT_CHUNK> chunks(texts.Count());
    for (size_t i = 0; i < chunks.size(); ++i)
        chunks[i].text = static_cast<uint32_t>(i);
    uint32_t next = 0;
    // Depth first, smallest texts first, so that ranks are handed out in order.
    std::vector<RANGE> pending;
    if (!chunks.empty())
        pending.push_back(RANGE {0, chunks.size(), 0});
    while (!pending.empty()) {
        RANGE range = pending.back();
        pending.pop_back();
        TEXT_CHUNK *first = chunks.data() + range.first;
        TEXT_CHUNK *last = chunks.data() + range.last;
        if (range.last - range.first > 1)
            range.depth += CommonUnits(texts, first, last, range.depth);
        for (TEXT_CHUNK *p = first; p != last; ++p) {
            if (last - p > kTextLead)
                texts.Prefetch(p[kTextLead].text, range.depth);
            *p = ChunkOf(texts, p->text, range.depth);
        }
        std::sort(first, last, [](const TEXT_CHUNK &a, const TEXT_CHUNK &b) {
            if (a.high != b.high)
                return a.high < b.high;
            return a.low != b.low ? a.low < b.low : a.tail < b.tail;
        });
        // Runs of equal chunks: ended texts are equal, the others go on.
        const size_t before = pending.size();
        for (TEXT_CHUNK *run = first; run != last;) {
            TEXT_CHUNK *end = run + 1;
            while (end != last && SameChunk(*end, *run))
                ++end;
            if (end - run > 1 && run->tail > kChunkUnits)
                pending.push_back(RANGE {static_cast<size_t>(run - chunks.data()),
                                         static_cast<size_t>(end - chunks.data()),
                                         range.depth + kChunkUnits});
            else
                pending.push_back(RANGE {static_cast<size_t>(run - chunks.data()),
                                         static_cast<size_t>(end - chunks.data()), -1});
            run = end;
        }
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end());
        // Ranges of equal texts take their rank as they come to the top.
        while (!pending.empty() && pending.back().depth < 0) {
            for (size_t i = pending.back().first; i < pending.back().last; ++i)
                ranks[chunks[i].text] = next;
            ++next;
            pending.pop_back();
        }
    }
    return ranks;
}

template <typename Less> void SortEntries(std::vector<SortEntry> &entries, bool bAscending, Less less)
{
    if (bAscending)
        std::sort(entries.begin(), entries.end(), less);
    else
        std::sort(entries.begin(), entries.end(),
                  [&](const SortEntry &a, const SortEntry &b) { return less(b, a); });
}

void SortByKeys(std::vector<SortEntry> &entries, bool bAscending)
{
    SortEntries(entries, bAscending, [](const SortEntry &a, const SortEntry &b) { return a.key < b.key; });
}

void OrderEntries(const std::vector<LIST_ROW> &rows, SORT_KIND kind, bool bAscending,
                  std::vector<SortEntry> &entries)
{
    if (!IsTextSortKind(kind)) {
        for (size_t i = 0; i < rows.size(); ++i)
            entries[i] = SortEntry {NumberKey(rows[i], kind), static_cast<uint32_t>(i)};
        SortByKeys(entries, bAscending);
        return;
    }
    if (kind == SORT_CREATED && CreatedNumberKeys(rows, entries)) {
        SortByKeys(entries, bAscending);
        return;
    }
    // One rule for "without regard to case": compare the case-folded texts.
    std::vector<uint32_t> ranks;
    if (kind == SORT_URL) {
        FoldedTexts<char> ascii(rows.size());
        for (size_t i = 0; i < rows.size() && ascii.Count() == i; ++i) {
            if (i + kTextLead < rows.size())
                rows[i + kTextLead].Texts.Prefetch();
            ascii.AddAscii(rows[i].Texts.URLBytes());
        }
        if (ascii.Count() == rows.size()) {
            ranks = TextRanks(ascii);
        } else {
            // Some address is not ASCII: all of them as UTF-16, folded.
            FoldedTexts<char16_t> folded(rows.size());
            for (const LIST_ROW &row : rows)
                folded.Keep(row.Texts.URL());
            ranks = TextRanks(folded);
        }
    } else {
        FoldedTexts<char16_t> folded(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            if (kind == SORT_CREATED) {
                folded.Keep(CreatedText(rows[i].CreatDate));
                continue;
            }
            if (i + kTextLead < rows.size())
                __builtin_prefetch(rows[i + kTextLead].FileName.constData());
            folded.Add(rows[i].FileName);
        }
        ranks = TextRanks(folded);
    }
    for (size_t i = 0; i < rows.size(); ++i)
        entries[i] = SortEntry {ranks[i], static_cast<uint32_t>(i)};
    SortByKeys(entries, bAscending);
}

void PrefetchRow(const LIST_ROW &row)
{
    const char *at = reinterpret_cast<const char *>(&row);
    for (size_t line = 0; line < sizeof(LIST_ROW); line += 64)
        __builtin_prefetch(at + line, 1);
}

// Puts ids and rows into the order in place, one cycle of the permutation at
// a time (order[i] is the row that goes to place i). The rows are spread over
// memory in no useful order, so a scout runs a few places ahead along the
// cycle and asks for the rows it will move.
void ApplyOrder(std::vector<uint32_t> &order, std::vector<uint32_t> &ids, std::vector<LIST_ROW> &rows)
{
    constexpr uint32_t kPlaced = UINT32_MAX;
    constexpr int kScoutLead = 8;
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == kPlaced || order[start] == start)
            continue;
        size_t scout = start;
        const auto advance = [&] {
            if (scout == SIZE_MAX)
                return;
            scout = order[scout];
            if (scout == start)
                scout = SIZE_MAX;
            else
                PrefetchRow(rows[scout]);
        };
        for (int i = 0; i < kScoutLead; ++i)
            advance();
        LIST_ROW held = std::move(rows[start]);
        const uint32_t heldId = ids[start];
        size_t to = start;
        for (;;) {
            const size_t from = order[to];
            order[to] = kPlaced;
            if (from == start)
                break;
            advance();
            rows[to] = std::move(rows[from]);
            ids[to] = ids[from];
            to = from;
        }
        rows[to] = std::move(held);
        ids[to] = heldId;
    }
}

} // namespace

bool SortListRows(std::vector<uint32_t> &ids, std::vector<LIST_ROW> &rows, int nColumn, bool bAscending)
{
    if (ids.size() != rows.size() || rows.size() >= UINT32_MAX || nColumn < 0
        || nColumn >= static_cast<int>(LIST_COLUMN_COUNT))
        return false;
    const SORT_KIND kind = SortKindOfColumn(static_cast<LIST_COLUMN>(nColumn));
    std::vector<uint32_t> order;
    try {
        std::vector<SortEntry> entries(rows.size());
        OrderEntries(rows, kind, bAscending, entries);
        order.resize(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            order[i] = entries[i].row;
    } catch (const std::bad_alloc &) {
        return false;
    }
    ApplyOrder(order, ids, rows);
    return true;
}
