/*
 * Checks the download record at three levels: the plain DOWNLOAD_ITEM with its helper functions,
 * the property bag it is serialised to, and the stored form that expands back into an item. One
 * test goes through a real store file and reopens it, while others build a bag or the expected
 * bytes by hand, so that a mistake made alike in writing and in reading still shows. The small
 * byte helpers in the middle spell out the saved layout, and the layout test and the reading table
 * are built from them. Tests that compare fixed date fields set the time zone to UTC first.
 */
#include "store/DownloadItem.h"
#include "store/DownloadRecordCodec.h"
#include "store/StoredDownload.h"
#include "store/StoredPasswordKey.h"
#include "store/URLRow.h"

#include "ItemText.h"
#include "StoreFixture.h"
#include "support/TimeZoneGuard.h"

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

using namespace quarn::test;

// The expected numbers are written out here, so a changed initialiser fails at once. They reach
// the file too: an item whose Priority and CanbeResumed were left alone is saved with 5 and 1, as
// the layout test further down shows.
TEST(DownloadItemTest, NewRecordDefaults)
{
    const DOWNLOAD_ITEM item;
    EXPECT_EQ(-1, item.StartState);
    EXPECT_EQ(-1, item.Status);
    EXPECT_EQ(5, item.Priority);
    EXPECT_EQ(1u, item.SplitDownloadNum);
    EXPECT_EQ(1u, item.CanbeResumed);
    EXPECT_EQ(1u, item.ServerSupportResume);
    EXPECT_EQ(1u, item.LiveStopOnConnectLost);
    EXPECT_EQ(0u, item.URLID);
    EXPECT_EQ(0, item.Size);
    EXPECT_EQ(0u, item.BlockInfo.GetSize());
    EXPECT_TRUE(item.URL.isEmpty());
}

// The source block is changed after the copy was made. A copy that merely shared the buffer would
// then read 'x' instead of 'a'.
TEST(DownloadItemTest, CopyIsDeep)
{
    DOWNLOAD_ITEM a;
    a.BlockInfo.Assign("abc", 3);
    DOWNLOAD_ITEM b = a;
    a.BlockInfo.GetData()[0] = 'x';
    EXPECT_EQ('a', b.BlockInfo.GetData()[0]);
}

// The scheme is matched without regard to case. A null string is refused, and so are addresses
// that have a scheme but not one of the accepted ones, with or without slashes after the colon.
TEST(DownloadItemTest, IsDownloadURL)
{
    EXPECT_TRUE(IsDownloadURL(QStringLiteral("HTTP://a")));
    EXPECT_TRUE(IsDownloadURL(QStringLiteral("https://a")));
    EXPECT_TRUE(IsDownloadURL(QStringLiteral("ftp://a")));
    EXPECT_FALSE(IsDownloadURL(QString()));
    EXPECT_FALSE(IsDownloadURL(QStringLiteral("mms://a")));
    EXPECT_FALSE(IsDownloadURL(QStringLiteral("mailto:a@b")));
}

// A failed download gets the text of its status followed by the text of its reason, so reason 1
// gives S159 and then S271. Reason 0 and reasons above 6 add nothing, up to the largest unsigned
// value. Other statuses ignore the reason: STOPPED with 3 is plain S156. A status outside the
// known range, such as -1, gives an empty string.
TEST(DownloadItemTest, StatusTextTable)
{
    FakeLanguageText texts;
    const struct
    {
        int32_t status;
        uint32_t reason;
        const char *text;
    } cases[] = {
        {STATUS_FAILED, 0, "S159"},           {STATUS_FAILED, 1, "S159S271"},
        {STATUS_FAILED, 2, "S159S270"},       {STATUS_FAILED, 3, "S159S272"},
        {STATUS_FAILED, 4, "S159S273"},       {STATUS_FAILED, 5, "S159S274"},
        {STATUS_FAILED, 6, "S159S276"},       {STATUS_FAILED, 7, "S159"},
        {STATUS_FAILED, 0xFFFFFFFFu, "S159"}, {STATUS_STOPPED, 3, "S156"},
        {STATUS_COMPLETED, 0, "S155"},        {STATUS_QUEUED, 0, "S157"},
        {STATUS_NOT_STARTED, 0, "S136"},      {STATUS_SCHEDULED, 3, "S325"},
        {STATUS_CONNECTING, 0, "S158"},       {STATUS_DOWNLOADING, 0, "S154"},
        {STATUS_DOWNLOADING + 1, 0, ""},      {-1, 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetStatusText(c.status, c.reason), QString::fromLatin1(c.text))
            << c.status << "/" << c.reason;
}

// Converts each time to its stored form and back under two zones, one of them with daylight
// saving. The milliseconds must be 0 because the source counts whole seconds.
TEST(DownloadItemTest, StoredTimeRoundTrip)
{
    // In UTC these are an evening in November 2023, the first second of 2000, noon on 1 July 2024
    // and the last second of 2023. The last one already falls in 2024 in Berlin, so a conversion
    // that mixed two zones would be off by a whole year in one field.
    const int64_t times[] = {1700000000, 946684800, 1719835200 /* summer */, 1704067199};
    for (const char *zone : {"UTC", "Europe/Berlin"}) {
        TimeZoneGuard tz(zone);
        for (int64_t t : times) {
            SYSTEMTIME st;
            ASSERT_TRUE(TimeToStoredTime(t, st));
            EXPECT_EQ(0, st.wMilliseconds);
            int64_t back = 0;
            ASSERT_EQ(1, StoredTimeToTime(st, back));
            EXPECT_EQ(t, back) << zone;
        }
    }
    // The fields themselves are compared under one fixed zone, so the result does not depend on
    // the machine. A round trip alone would not notice two fields swapped in both directions.
    TimeZoneGuard tz("UTC");
    SYSTEMTIME st;
    ASSERT_TRUE(TimeToStoredTime(1700000000, st)); // Tue 2023-11-14 22:13:20
    EXPECT_EQ(2023, st.wYear);
    EXPECT_EQ(11, st.wMonth);
    EXPECT_EQ(2, st.wDayOfWeek);
    EXPECT_EQ(14, st.wDay);
    EXPECT_EQ(22, st.wHour);
}

// A result of 1 means the stored value is acceptable, which includes "no date": an all-zero value
// and a year before 1900 both give time 0. A result of 0 means refused, for a field out of range
// or a year that cannot be represented. The last row passes weekday 4 although 2 January 1970 was
// a Friday (5), so the weekday has no say in the result.
TEST(DownloadItemTest, StoredTimeRules)
{
    TimeZoneGuard tz("UTC");
    struct Case
    {
        SYSTEMTIME st;
        int result;
        int64_t time;
    };
    const Case cases[] = {
        {SYSTEMTIME {}, 1, 0},
        {SYSTEMTIME {1899, 12, 0, 31, 23, 59, 59, 0}, 1, 0},
        {SYSTEMTIME {2020, 13, 0, 1, 0, 0, 0, 0}, 0, 0},
        {SYSTEMTIME {2020, 1, 0, 32, 0, 0, 0, 0}, 0, 0},
        {SYSTEMTIME {2020, 1, 0, 1, 24, 0, 0, 0}, 0, 0},
        {SYSTEMTIME {2020, 1, 0, 1, 0, 60, 0, 0}, 0, 0},
        {SYSTEMTIME {1950, 1, 0, 1, 0, 0, 0, 0}, 0, 0}, // before 1970: not representable
        {SYSTEMTIME {3001, 1, 0, 1, 0, 0, 0, 0}, 0, 0},
        {SYSTEMTIME {1970, 1, 4, 2, 0, 0, 0, 0}, 1, 86400},
    };
    for (const Case &c : cases) {
        // Starts from a value that no row expects, so an accepted value that failed to write its
        // output, even an output of 0, is noticed.
        int64_t t = -5;
        EXPECT_EQ(c.result, StoredTimeToTime(c.st, t)) << c.st.wYear << "-" << c.st.wMonth;
        // After a refusal the output is left unchecked, so callers must look at the result before
        // they use the time.
        if (c.result) {
            EXPECT_EQ(c.time, t);
        }
    }
}

class DownloadRecordTest : public StoreFixture
{
};

// Each persistent field is given a value that differs from its default where that matters, then
// the file is closed and loaded again. The status is STOPPED because loading changes the running
// ones, which would make the comparison fail for a reason unrelated to the codec.
TEST_F(DownloadRecordTest, FullRecordRoundTripsThroughTheFile)
{
    DOWNLOAD_ITEM item =
        Item(QStringLiteral("https://example.org/f\u00fcr/\u6587\u4ef6.zip"), STATUS_STOPPED, 3);
    item.FileName = QStringLiteral("/home/j\u00fcrgen/\u6587\u4ef6.zip");
    item.TempFileName = QStringLiteral("/tmp/x.part");
    // Both byte counts are larger than 4294967295, so a field cut to 32 bits on the way to the
    // file or back would return a different number.
    item.Size = 5'000'000'000LL;
    item.TotalBytesReceived = 4'400'000'000LL;
    item.Comment = QStringLiteral("caf\u00e9");
    item.Cookie = QStringLiteral("sid=1");
    item.UserName = QStringLiteral("user");
    item.Passwd = QStringLiteral("p\u00e4ss");
    item.Priority = 2;
    item.SplitDownloadNum = 8;
    item.StartDate = kNow - 3600;
    item.CompleteDate = kNow - 60;
    item.Elapsed = 77;
    item.IsStreaming = 0;
    item.CanbeResumed = 0;
    item.ServerSupportResume = 0;
    item.LiveStopOnConnectLost = 0;
    item.ExpectedRecordingMinutes = 9;
    // The block starts with a zero byte and holds 0xff, so the explicit length of 4 is needed and
    // nothing on the way may treat the block as text.
    item.BlockInfo.Assign("\x00\x01\xff\x7f", 4);
    item.StopReason = 3;
    item.Speed = 5;
    item.RetriesUsed = 2;
    uint32_t id = 0;
    ASSERT_EQ(0u, store->AddItem(id, item));
    ASSERT_EQ(1u, Reopen());
    const DOWNLOAD_ITEM back = Get(id);
    EXPECT_EQ(id, back.URLID);
    EXPECT_EQ(item.CatID, back.CatID);
    EXPECT_EQ(item.URLorg, back.URLorg);
    EXPECT_EQ(item.URL, back.URL);
    EXPECT_EQ(item.Status, back.Status);
    EXPECT_EQ(item.Priority, back.Priority);
    EXPECT_EQ(item.FileName, back.FileName);
    EXPECT_EQ(item.TempFileName, back.TempFileName);
    EXPECT_EQ(item.Size, back.Size);
    EXPECT_EQ(item.Comment, back.Comment);
    EXPECT_EQ(item.Cookie, back.Cookie);
    EXPECT_EQ(item.SplitDownloadNum, back.SplitDownloadNum);
    EXPECT_EQ(item.UserName, back.UserName);
    EXPECT_EQ(item.Passwd, back.Passwd);
    // The item above was given no creation date, so this is compared with the fixture's clock at
    // the time of the add.
    EXPECT_EQ(kNow, back.CreatDate);
    EXPECT_EQ(item.StartDate, back.StartDate);
    EXPECT_EQ(item.CompleteDate, back.CompleteDate);
    EXPECT_TRUE(item.BlockInfo == back.BlockInfo);
    EXPECT_EQ(item.TotalBytesReceived, back.TotalBytesReceived);
    EXPECT_EQ(item.Elapsed, back.Elapsed);
    EXPECT_EQ(item.CanbeResumed, back.CanbeResumed);
    EXPECT_EQ(item.IsStreaming, back.IsStreaming);
    EXPECT_EQ(item.ServerSupportResume, back.ServerSupportResume);
    EXPECT_EQ(item.ExpectedRecordingMinutes, back.ExpectedRecordingMinutes);
    EXPECT_EQ(item.LiveStopOnConnectLost, back.LiveStopOnConnectLost);
    // Memory-only fields come back at their defaults.
    EXPECT_EQ(-1, back.StartState);
    // These were set to 3, 5 and 2 above where a value was given, so getting 0 here shows that
    // they were not saved, and not merely that they were never set.
    EXPECT_EQ(0u, back.StopReason);
    EXPECT_EQ(0u, back.Speed);
    EXPECT_EQ(0u, back.TimeLeft);
    EXPECT_EQ(0u, back.RetriesUsed);
    EXPECT_EQ(0u, back.RetryLimit);
}

// Writes one property as the file holds it: key length, key, value length, value. The key length
// counts the closing zero byte. "URLID" with the value 7 becomes 06 00 00 00, the six key bytes,
// 04 00 00 00 and 07 00 00 00, which is 18 bytes.
void AppendEntry(QByteArray &out, const char *key, const QByteArray &value)
{
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    u32(static_cast<uint32_t>(strlen(key) + 1));
    out.append(key, static_cast<qsizetype>(strlen(key) + 1));
    u32(static_cast<uint32_t>(value.size()));
    out.append(value);
}

// Lowest byte first, whatever the byte order of the machine: 1000 becomes e8 03 00 00.
QByteArray U32(uint32_t v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return b;
}

// The 64-bit counterpart: 0x100000002 becomes 02 00 00 00 01 00 00 00.
QByteArray U64(uint64_t v)
{
    QByteArray b;
    for (int i = 0; i < 8; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return b;
}

// Stored texts carry their closing zero byte and count it in the length, so "pw" is three bytes
// and an empty text is one byte, not none.
QByteArray Text(const char *utf8)
{
    return QByteArray(utf8, static_cast<qsizetype>(strlen(utf8) + 1));
}

// Compares the saved bag byte for byte with entries assembled by hand. The order of the entries
// counts as much as their content, so a renamed key, a changed width or a property moved in the
// codec fails here even if reading it back would still work.
TEST_F(DownloadRecordTest, SerialisedLayoutIsFixed)
{
    TimeZoneGuard tz("UTC");
    DOWNLOAD_ITEM item;
    item.URLID = 7;
    item.CatID = 2;
    item.URLorg = QStringLiteral("http://a/\u00e9");
    item.URL = QStringLiteral("http://b/");
    item.Status = STATUS_STOPPED;
    item.Size = 0x1'0000'0002LL;
    item.Passwd = QStringLiteral("pw");
    item.CreatDate = 1700000000; // Tue 2023-11-14 22:13:20 UTC
    item.BlockInfo.Assign("\x01\x02", 2);
    item.TotalBytesReceived = 3;
    item.Elapsed = 4;
    CPropertyBag bag;
    CDownloadRecordCodec::ItemToBag(item, bag);
    CByteBuffer saved;
    ASSERT_TRUE(bag.Save(saved));

    // Eight 16-bit fields, low byte first: 0x07e7 is 2023, then month 11, weekday 2, day 14,
    // 22:13:20 and 0 milliseconds.
    const char created[16] = {'\xe7', '\x07', 11, 0, 2, 0, 14, 0, 22, 0, 13, 0, 20, 0, 0, 0};
    QByteArray expected;
    AppendEntry(expected, "URLID", U32(7));
    AppendEntry(expected, "CatID", U32(2));
    AppendEntry(expected, "URLorg", Text("http://a/\xc3\xa9"));
    AppendEntry(expected, "Status", U32(1));
    AppendEntry(expected, "URL", Text("http://b/"));
    AppendEntry(expected, "Priority", U32(5));
    AppendEntry(expected, "FileName", Text(""));
    AppendEntry(expected, "TempFileName", Text(""));
    AppendEntry(expected, "Size", U64(0x1'0000'0002ULL));
    AppendEntry(expected, "Comment", Text(""));
    AppendEntry(expected, "Cookie", Text(""));
    AppendEntry(expected, "SplitDownloadNum", U32(1));
    AppendEntry(expected, "UserName", Text(""));
    // The closing zero byte is enciphered along with the text, so the helper's result is passed on
    // whole.
    AppendEntry(expected, "Passwd", EncryptStoredPassword(Text("pw")));
    AppendEntry(expected, "CreatDate", QByteArray(created, 16));
    // A date that was never set is saved as 16 zero bytes and not left out; StoredTimeToTime reads
    // that form as time 0.
    AppendEntry(expected, "StartDate", QByteArray(16, '\0'));
    AppendEntry(expected, "CompleteDate", QByteArray(16, '\0'));
    AppendEntry(expected, "BlockInfo", QByteArray("\x01\x02", 2));
    AppendEntry(expected, "TotalBytesReceived", U64(3));
    AppendEntry(expected, "Elapsed", U32(4));
    AppendEntry(expected, "CanbeResumed", U32(1));
    AppendEntry(expected, "IsStreaming", U32(0));
    AppendEntry(expected, "ServerSupportResume", U32(1));
    AppendEntry(expected, "ExpectedRecordingMinutes", U32(0));
    AppendEntry(expected, "LiveStopOnConnectLost", U32(1));
    // Compared as hex so that a failure prints readable bytes, although the data contains zeros.
    EXPECT_EQ(expected.toHex(),
              QByteArray(reinterpret_cast<const char *>(saved.GetData()),
                         static_cast<qsizetype>(saved.GetSize()))
                  .toHex());
    // Three bytes of text come out as 8, a whole enciphering block.
    EXPECT_EQ(8u, EncryptStoredPassword(Text("pw")).size());
}

// Feeds hand-made properties to the codec and checks what the record makes of them. Most oddities
// are repaired or tolerated, such as blanks around an address, broken UTF-8 or a size of only 4
// bytes, while an impossible date rejects the whole record. An original address with an unaccepted
// scheme is replaced by the URL, and a mailto URL is emptied while its record is kept.
TEST_F(DownloadRecordTest, ReadingRules)
{
    TimeZoneGuard tz("UTC");
    struct Case
    {
        const char *name;
        QByteArray urlOrg, url, size, date, passwd;
        QString wantOrg, wantURL;
        int64_t wantSize;
        bool wantRecord;
        int64_t wantDate;
        QString wantPasswd;
    };
    // An empty array stands for "property absent", which the loop below turns into not setting
    // StartDate at all. The row with 16 zero bytes covers the other way of having no date.
    const QByteArray noDate;
    // The first two bytes are the year, 0x07e4 for 2020 here and 0x076b for 1899 in the next
    // array. The first date is refused for its month; the second counts as no date because of its
    // year.
    const char month13[16] = {'\xe4', '\x07', 13, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const char year1899[16] = {'\x6b', '\x07', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"capitals and blanks",
         Text("  HTTP://EXAMPLE.ORG/A \t"),
         Text("http://x/"),
         U64(1),
         noDate,
         {},
         QStringLiteral("HTTP://EXAMPLE.ORG/A"),
         QStringLiteral("http://x/"),
         1,
         true,
         0,
         {}},
        {"other scheme takes the ftp URL",
         Text("mms://s/"),
         Text("ftp://h/f"),
         U64(1),
         noDate,
         {},
         QStringLiteral("ftp://h/f"),
         QStringLiteral("ftp://h/f"),
         1,
         true,
         0,
         {}},
        {"mail address",
         Text("http://o/"),
         Text("mailto:a@b"),
         U64(1),
         noDate,
         {},
         QStringLiteral("http://o/"),
         QString(),
         1,
         true,
         0,
         {}},
        // Texts outside ASCII: trimmed of any blank, bytes that are not UTF-8 read as U+FFFD.
        {"blanks outside ASCII",
         Text("\xc2\xa0http://\xc3\xa9.example/\xe2\x80\x83"),
         Text("http://x/"),
         U64(1),
         noDate,
         {},
         QStringLiteral("http://\u00e9.example/"),
         QStringLiteral("http://x/"),
         1,
         true,
         0,
         {}},
        {"not UTF-8",
         Text("http://o/\xff"),
         Text("http://o/\xff"),
         U64(1),
         noDate,
         {},
         QStringLiteral("http://o/\ufffd"),
         QStringLiteral("http://o/\ufffd"),
         1,
         true,
         0,
         {}},
        {"4-byte size",
         Text("http://o/"),
         Text("http://o/"),
         U32(1000),
         noDate,
         {},
         QStringLiteral("http://o/"),
         QStringLiteral("http://o/"),
         1000,
         true,
         0,
         {}},
        {"zero date",
         Text("http://o/"),
         Text("http://o/"),
         U64(1),
         QByteArray(16, '\0'),
         {},
         QStringLiteral("http://o/"),
         QStringLiteral("http://o/"),
         1,
         true,
         0,
         {}},
        {"year 1899",
         Text("http://o/"),
         Text("http://o/"),
         U64(1),
         QByteArray(year1899, 16),
         {},
         QStringLiteral("http://o/"),
         QStringLiteral("http://o/"),
         1,
         true,
         0,
         {}},
        {"month 13",
         Text("http://o/"),
         Text("http://o/"),
         U64(1),
         QByteArray(month13, 16),
         {},
         {},
         {},
         0,
         false,
         0,
         {}},
        {"legacy plain password", Text("http://o/"), Text("http://o/"), U64(1), noDate, Text("secret"),
         QStringLiteral("http://o/"), QStringLiteral("http://o/"), 1, true, 0, QStringLiteral("secret")},
        {"enciphered password", Text("http://o/"), Text("http://o/"), U64(1), noDate,
         EncryptStoredPassword(Text("s\xc3\xa9")), QStringLiteral("http://o/"), QStringLiteral("http://o/"),
         1, true, 0, QStringLiteral("s\u00e9")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CPropertyBag bag;
        bag.SetDword(QStringLiteral("URLID"), 4);
        // The addresses go in as raw bytes, since setting them as strings would already have
        // replaced the invalid UTF-8 that some rows are about.
        bag.SetBytes(QStringLiteral("URLorg"), reinterpret_cast<const uint8_t *>(c.urlOrg.constData()),
                     static_cast<uint32_t>(c.urlOrg.size()));
        bag.SetBytes(QStringLiteral("URL"), reinterpret_cast<const uint8_t *>(c.url.constData()),
                     static_cast<uint32_t>(c.url.size()));
        bag.SetBytes(QStringLiteral("Size"), reinterpret_cast<const uint8_t *>(c.size.constData()),
                     static_cast<uint32_t>(c.size.size()));
        if (!c.date.isEmpty())
            bag.SetBytes(QStringLiteral("StartDate"), reinterpret_cast<const uint8_t *>(c.date.constData()),
                         16);
        if (!c.passwd.isEmpty())
            bag.SetBytes(QStringLiteral("Passwd"), reinterpret_cast<const uint8_t *>(c.passwd.constData()),
                         static_cast<uint32_t>(c.passwd.size()));
        CURLRow row;
        // The test owns the returned record, while the row only has to refer to the same object,
        // as the last check of the loop confirms. The row also receives the keys that the list of
        // downloads is searched by.
        std::unique_ptr<CStoredDownload> p(CDownloadRecordCodec::StoredFromBag(bag, row));
        // Null is the expected answer for month 13. An ASSERT is used because the lines below
        // dereference the pointer.
        ASSERT_EQ(c.wantRecord, p != nullptr);
        if (p == nullptr)
            continue;
        DOWNLOAD_ITEM item;
        p->Expand(item);
        EXPECT_EQ(c.wantOrg, item.URLorg);
        // The key in the row must be built from the corrected address. If it kept the raw text,
        // blanks included, a lookup by the address shown to the user would miss the record.
        EXPECT_TRUE(*row.FieldAt(CURLRow::COL_URLORG) == CURLRow::TextKey(c.wantOrg.toUtf8()));
        EXPECT_EQ(c.wantURL, item.URL);
        EXPECT_EQ(c.wantSize, item.Size);
        EXPECT_EQ(c.wantDate, item.StartDate);
        EXPECT_EQ(c.wantPasswd, item.Passwd);
        EXPECT_EQ(4u, row.GetField0Dword());
        EXPECT_EQ(p.get(), row.GetRecord());
    }
}

// An old record may hold its password as plain text. It is read as it stands, and the next
// conversion to a bag enciphers it, so no separate migration step is needed.
TEST_F(DownloadRecordTest, LegacyPasswordIsEncipheredAtTheNextWrite)
{
    CPropertyBag bag;
    bag.SetDword(QStringLiteral("URLID"), 1);
    bag.SetString(QStringLiteral("URL"), QStringLiteral("http://o/"));
    bag.SetString(QStringLiteral("Passwd"), QStringLiteral("secret"));
    CURLRow row;
    std::unique_ptr<CStoredDownload> p(CDownloadRecordCodec::StoredFromBag(bag, row));
    ASSERT_NE(nullptr, p);
    DOWNLOAD_ITEM item;
    p->Expand(item);
    CPropertyBag written;
    CDownloadRecordCodec::ItemToBag(item, written);
    // "secret" with its closing zero byte is 7 bytes long. A length that divides by 8 therefore
    // cannot be the plain text passed through.
    const uint32_t n = written.GetLength(QStringLiteral("Passwd"));
    EXPECT_GT(n, 0u);
    EXPECT_EQ(0u, n % 8);
}

} // namespace

namespace {

// The store keeps downloads as CStoredDownload and hands out expanded copies:
// every field, the memory-only ones too, comes back as it went in.
TEST(StoredDownloadTest, KeepsEveryFieldOfTheDownload)
{
    // The values differ from those of a new item, so a field that the stored form forgot would
    // come back at its default and show up in the comparison.
    DOWNLOAD_ITEM full;
    full.URLID = 7;
    full.CatID = 3;
    full.URLorg = QStringLiteral("https://mirror.example/get?id=7");
    full.URL = QStringLiteral("https://cdn.example/f\u00fcr/a b.zip");
    full.StartState = STATUS_SCHEDULED;
    full.Status = STATUS_DOWNLOADING;
    full.Priority = 2;
    full.FileName = QStringLiteral("/home/u/Downloads/\u65e5\u672c.zip");
    full.TempFileName = QStringLiteral("/tmp/x.qn#");
    full.Size = int64_t(1) << 40;
    full.Comment = QStringLiteral("note");
    full.SplitDownloadNum = 8;
    full.UserName = QStringLiteral("user");
    full.Passwd = QStringLiteral("s\u00e9cret");
    full.Cookie = QStringLiteral("a=1; b=2");
    full.CreatDate = 1700000000;
    full.StartDate = 1700000060;
    full.CompleteDate = 1700000120;
    full.IsStreaming = 1;
    full.CanbeResumed = 0;
    full.ServerSupportResume = 0;
    full.LiveStopOnConnectLost = 0;
    full.ExpectedRecordingMinutes = 30;
    full.StopReason = 4;
    const uint8_t blocks[3] = {1, 0, 2};
    full.BlockInfo.Assign(blocks, sizeof blocks);
    full.Speed = 5000;
    full.TimeLeft = 60;
    full.TotalBytesReceived = 12345;
    full.Elapsed = 99;
    full.RetriesUsed = 2;
    full.RetryLimit = 5;
    // Both addresses equal is a case of its own, because the list fields report it through
    // OrgIsURL.
    DOWNLOAD_ITEM sameAddress = full;
    sameAddress.URLorg = sameAddress.URL;
    const DOWNLOAD_ITEM empty;

    // Turns an item into one string for comparison. Six fields that the file does not keep are
    // appended, because CStoredDownload must preserve them all the same.
    const auto text = [](const DOWNLOAD_ITEM &item) {
        return quarn::test::ItemText(item)
            + QStringLiteral("|%1|%2|%3|%4|%5|%6")
                  .arg(item.StartState)
                  .arg(item.StopReason)
                  .arg(item.Speed)
                  .arg(item.TimeLeft)
                  .arg(item.RetriesUsed)
                  .arg(item.RetryLimit);
    };
    CStoredDownload stored; // a new one expands to a new download
    DOWNLOAD_ITEM out;
    stored.Expand(out);
    EXPECT_EQ(text(empty), text(out));
    // Assigned in turn to one record: a longer block, a shorter one, none.
    for (const DOWNLOAD_ITEM *item :
         std::initializer_list<const DOWNLOAD_ITEM *> {&full, &sameAddress, &empty, &full}) {
        stored.Assign(*item);
        // Starts from a full item on purpose: a field that Expand skipped would keep its old value
        // and be noticed when the empty item is expanded.
        DOWNLOAD_ITEM expanded = full; // every field overwritten
        stored.Expand(expanded);
        EXPECT_EQ(text(*item), text(expanded));
        EXPECT_EQ(item->URLorg.toUtf8(), stored.Bytes(CStoredDownload::URLORG).toByteArray());
    }

    // The list's fields share the record's addresses: they keep the texts they
    // were given after the record changes and after it is gone.
    DOWNLOAD_ITEM orgOnly;
    orgOnly.URLorg = QStringLiteral("https://mirror.example/only");
    std::vector<std::pair<const DOWNLOAD_ITEM *, DOWNLOAD_LIST_FIELDS>> listed;
    auto record = std::make_unique<CStoredDownload>();
    for (const DOWNLOAD_ITEM *item :
         std::initializer_list<const DOWNLOAD_ITEM *> {&full, &sameAddress, &empty, &orgOnly}) {
        record->Assign(*item);
        listed.emplace_back(item, DOWNLOAD_LIST_FIELDS {});
        // Appending to the vector may move the entries made earlier, so the list fields must
        // survive being moved as well as the later changes to the record.
        record->ExpandListFields(listed.back().second);
        EXPECT_EQ(item->FileName, listed.back().second.FileName);
    }
    // The record is destroyed before the texts are read, so a field that merely pointed into it
    // could not pass reliably.
    record.reset();
    for (const auto &[item, fields] : listed) {
        const DOWNLOAD_LIST_FIELDS copy = fields;
        EXPECT_EQ(item->URL, copy.Texts.URL());
        EXPECT_EQ(item->URLorg, copy.Texts.URLorg());
        // Only the item with two equal, filled addresses counts. The empty item has equal
        // addresses too, both of them empty, and is expected to answer false.
        EXPECT_EQ(item == &sameAddress, copy.Texts.OrgIsURL());
    }
}

} // namespace
