/*
 * Converts downloads and categories to and from the property bags that are written to disk. Saving
 * fills a bag field by field. Loading runs the other way: DownloadFields gathers the values of a
 * record in one pass, the small From helpers check the length of each value and decode it, and
 * StoredFromBag builds the record and its table row. A value that is absent or has the wrong
 * length leaves the default in place, while a damaged date drops the whole record. A loader
 * carries the cipher, the time converter and the known passwords from one record to the next.
 */
#include "store/DownloadRecordCodec.h"

#include "store/StoredPasswordCipher.h"
#include "store/StoredPasswordKey.h"
#include "util/LittleEndian.h"
#include "util/LocalTimeConverter.h"
#include "util/SystemTime.h"

#include <QByteArray>
#include <array>
#include <cstring>

namespace {

// The text ends at the first zero byte, or at nLength when there is none, so a value stored
// without its terminator is still read within its bounds. The five bytes "ab", zero, "cd" give
// "ab". Null gives a null string.
QString TextUpToZero(const uint8_t *p, uint32_t nLength)
{
    if (p == nullptr)
        return QString();
    const void *zero = std::memchr(p, 0, nLength);
    const uint32_t n = zero ? static_cast<uint32_t>(static_cast<const uint8_t *>(zero) - p) : nLength;
    return QString::fromUtf8(reinterpret_cast<const char *>(p), static_cast<qsizetype>(n));
}

// A time of 0, or one that cannot be turned into a calendar time, is stored as sixteen zero bytes,
// so the key is present in every record written.
void SetTime(CPropertyBag &bag, const char *key, int64_t nTime)
{
    SYSTEMTIME st;
    if (nTime == 0 || !TimeToStoredTime(nTime, st))
        st = SYSTEMTIME {};
    uint8_t bytes[16];
    // This order is the layout TimeFrom reads back, and the two must change together. The last
    // slot, the milliseconds, is written as 0 because the source counts whole seconds.
    const quint16 fields[8] = {st.wYear, st.wMonth,  st.wDayOfWeek, st.wDay,
                               st.wHour, st.wMinute, st.wSecond,    0};
    // Low byte first, written out by hand so that the layout does not depend on the machine: the
    // year 2024 is 0x07E8 and is stored as E8 07.
    for (int i = 0; i < 8; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(fields[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(fields[i] >> 8);
    }
    bag.SetBytes(QLatin1String(key), bytes, sizeof bytes);
}

// The cast keeps the bit pattern and S64From casts it back, so a negative value survives the round
// trip.
void SetQword(CPropertyBag &bag, const char *key, int64_t value)
{
    bag.SetQword(QLatin1String(key), static_cast<uint64_t>(value));
}

// Both sides must have n readable bytes; the caller compares the lengths first.
bool EqualsIgnoringAsciiCase(const uint8_t *pStored, const char *pName, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        // The range test is needed because setting bit 0x20 on other characters would merge
        // different ones: '@' (0x40) would become '`' (0x60).
        const auto fold = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c | 0x20) : c; };
        if (fold(pStored[i]) != fold(static_cast<uint8_t>(pName[i])))
            return false;
    }
    return true;
}

// The stored value of every key a download record has, found in one pass over
// the record's entries; each key takes its first entry, as a lookup does.
class DownloadFields
{
public:
    // In the order ItemToBag writes them, which is where a reader looks first.
    enum Field {
        // The values index kNames, m_values and m_lengths. A new field goes to the same position
        // here and in kNames, before FIELD_COUNT.
        URLID,
        CATID,
        URLORG,
        STATUS,
        URL,
        PRIORITY,
        FILENAME,
        TEMPFILENAME,
        SIZE,
        COMMENT,
        COOKIE,
        SPLITDOWNLOADNUM,
        USERNAME,
        PASSWD,
        CREATDATE,
        STARTDATE,
        COMPLETEDATE,
        BLOCKINFO,
        TOTALBYTESRECEIVED,
        ELAPSED,
        CANBERESUMED,
        ISSTREAMING,
        SERVERSUPPORTRESUME,
        EXPECTEDRECORDINGMINUTES,
        LIVESTOPONCONNECTLOST,
        FIELD_COUNT
    };

    static const char *Name(Field f)
    {
        // The array has FIELD_COUNT slots whatever the number of names, so a forgotten name leaves
        // a null pointer at the end, which strlen in Find would then read.
        static const char *const kNames[FIELD_COUNT] = {"URLID",
                                                        "CatID",
                                                        "URLorg",
                                                        "Status",
                                                        "URL",
                                                        "Priority",
                                                        "FileName",
                                                        "TempFileName",
                                                        "Size",
                                                        "Comment",
                                                        "Cookie",
                                                        "SplitDownloadNum",
                                                        "UserName",
                                                        "Passwd",
                                                        "CreatDate",
                                                        "StartDate",
                                                        "CompleteDate",
                                                        "BlockInfo",
                                                        "TotalBytesReceived",
                                                        "Elapsed",
                                                        "CanbeResumed",
                                                        "IsStreaming",
                                                        "ServerSupportResume",
                                                        "ExpectedRecordingMinutes",
                                                        "LiveStopOnConnectLost"};
        return kNames[f];
    }

    // False when a key holds a character outside ASCII: such a record is read
    // through the bag's own lookups, which compare those keys in full.
    bool Find(const CPropertyBag &bag)
    {
        // Measured once for the process. The initialisation of a local static is thread-safe,
        // which matters because records are parsed on several worker threads.
        static const auto kLengths = [] {
            std::array<uint32_t, FIELD_COUNT> lengths {};
            for (int f = 0; f < FIELD_COUNT; ++f)
                lengths[f] = static_cast<uint32_t>(std::strlen(Name(Field(f))));
            return lengths;
        }();
        bool bAscii = true;
        int next = 0; // the field after the one found last
        bag.VisitEntries([&](const uint8_t *pKey, uint32_t nKey, const uint8_t *pValue, uint32_t nValue) {
            // A key may come with its terminating zero counted in nKey; the comparison uses the
            // text before it.
            const auto *pZero = static_cast<const uint8_t *>(std::memchr(pKey, 0, nKey));
            const uint32_t nText = pZero ? static_cast<uint32_t>(pZero - pKey) : nKey;
            // The key as this codec writes it, where it writes it: the usual case.
            int found = -1;
            // After URLID is found at index 0, the next entry is tried against CatID alone, so a
            // record in the usual order costs one comparison per entry. The null test keeps the
            // first entry when a key occurs twice.
            if (next < FIELD_COUNT && m_values[next] == nullptr && kLengths[next] == nText
                && std::memcmp(pKey, Name(Field(next)), nText) == 0)
                found = next;
            // Reached with work to do only when the quick comparison failed. A key that passed it
            // equals one of the ASCII names and needs no scan.
            for (uint32_t i = 0; found < 0 && i < nText; ++i) {
                if (pKey[i] >= 0x80)
                    bAscii = false;
            }
            // A field that already has a value matches nothing more, so later duplicates fall
            // through and are dropped, as are unknown keys.
            const auto matches = [&](int f) {
                return m_values[f] == nullptr && kLengths[f] == nText
                    && EqualsIgnoringAsciiCase(pKey, Name(Field(f)), nText);
            };
            for (int f = 0; bAscii && found < 0 && f < FIELD_COUNT; ++f) {
                if (matches(f))
                    found = f;
            }
            // The pointers are kept, not the bytes, so the fields can be used only as long as the
            // visited entries stay where they are. An entry that matched nothing leaves `next`
            // alone, and the order is picked up again after it.
            if (bAscii && found >= 0) {
                m_values[found] = pValue;
                m_lengths[found] = nValue;
                next = found + 1;
            }
        });
        return bAscii;
    }

    // Null with length 0 when no entry supplied the field.
    const uint8_t *Value(Field f, uint32_t &nLength) const
    {
        nLength = m_lengths[f];
        return m_values[f];
    }

private:
    std::array<const uint8_t *, FIELD_COUNT> m_values {};
    std::array<uint32_t, FIELD_COUNT> m_lengths {};
};

// A stored value: found in one pass, or looked up in the bag.
struct StoredValue
{
    const uint8_t *p = nullptr;
    uint32_t n = 0;
};

// On failure `out` is left untouched, which is how a record keeps its default for a missing
// number. A length other than 4 counts as missing.
bool U32From(StoredValue v, uint32_t &out)
{
    if (v.p == nullptr || v.n != 4)
        return false;
    out = le::ReadU32(v.p);
    return true;
}

bool S64From(StoredValue v, int64_t &out)
{
    if (v.p == nullptr)
        return false;
    // The short form is widened as unsigned: FF FF FF FF becomes 4294967295, not -1.
    if (v.n == 4)
        out = static_cast<int64_t>(le::ReadU32(v.p)); // records of earlier versions
    else if (v.n == 8)
        out = static_cast<int64_t>(le::ReadU64(v.p));
    else
        return false;
    return true;
}

// False for an absent or empty value, as the bag's GetBuffer.
bool TextFrom(StoredValue v, QString &out)
{
    if (v.p == nullptr || v.n == 0)
        return false;
    out = TextUpToZero(v.p, v.n);
    return true;
}

// 1 read (or absent), 0 damaged.
int TimeFrom(StoredValue v, int64_t &out, CLocalTimeConverter *pConverter)
{
    // A wrong length is treated like an absent date: `out` keeps its value and the record is
    // accepted. The result 0 can come only from sixteen bytes that StoredTimeToTime refuses.
    if (v.p == nullptr || v.n != sizeof(SYSTEMTIME))
        return 1;
    SYSTEMTIME st;
    quint16 *fields[8] = {&st.wYear, &st.wMonth,  &st.wDayOfWeek, &st.wDay,
                          &st.wHour, &st.wMinute, &st.wSecond,    &st.wMilliseconds};
    // Low byte first, the reverse of SetTime: E8 07 gives 0x07E8, which is 2024.
    for (int i = 0; i < 8; ++i)
        *fields[i] = static_cast<quint16>(v.p[2 * i] | (v.p[2 * i + 1] << 8));
    return StoredTimeToTime(st, out, pConverter);
}

// The slower way to a value, used for categories and for download records that Find turned down.
// It yields the same StoredValue, so the From helpers serve both ways.
StoredValue Lookup(const CPropertyBag &bag, const char *key)
{
    StoredValue v;
    v.p = bag.Get(v.n, QLatin1String(key));
    return v;
}

bool GetU32(const CPropertyBag &bag, const char *key, uint32_t &out)
{
    return U32From(Lookup(bag, key), out);
}

bool GetText(const CPropertyBag &bag, const char *key, QString &out)
{
    return TextFrom(Lookup(bag, key), out);
}

} // namespace

// The keys are set in the order of DownloadFields::Field; another order would still load, but
// without the quick match in Find. StartState, StopReason, Speed, TimeLeft and the retry counters
// have no key and do not survive a restart. The bag is emptied first, so a caller may reuse it.
void CDownloadRecordCodec::ItemToBag(const DOWNLOAD_ITEM &item, CPropertyBag &bag)
{
    const DOWNLOAD_ITEM *p = &item;
    bag.RemoveAll();
    bag.SetDword(QStringLiteral("URLID"), p->URLID);
    bag.SetDword(QStringLiteral("CatID"), p->CatID);
    bag.SetString(QStringLiteral("URLorg"), p->URLorg);
    // Signed values go in as their bit pattern, and StoredFromBag casts them back.
    bag.SetDword(QStringLiteral("Status"), static_cast<uint32_t>(p->Status));
    bag.SetString(QStringLiteral("URL"), p->URL);
    bag.SetDword(QStringLiteral("Priority"), static_cast<uint32_t>(p->Priority));
    bag.SetString(QStringLiteral("FileName"), p->FileName);
    bag.SetString(QStringLiteral("TempFileName"), p->TempFileName);
    SetQword(bag, "Size", p->Size);
    bag.SetString(QStringLiteral("Comment"), p->Comment);
    bag.SetString(QStringLiteral("Cookie"), p->Cookie);
    bag.SetDword(QStringLiteral("SplitDownloadNum"), p->SplitDownloadNum);
    bag.SetString(QStringLiteral("UserName"), p->UserName);
    QByteArray plain = p->Passwd.toUtf8();
    // The terminator is enciphered with the text, and PasswordFrom cuts at it after deciphering.
    // It also means that an empty password still hands one byte to the cipher.
    plain.append('\0');
    const QByteArray stored = EncryptStoredPassword(plain);
    bag.SetBytes(QStringLiteral("Passwd"), reinterpret_cast<const uint8_t *>(stored.constData()),
                 static_cast<uint32_t>(stored.size()));
    SetTime(bag, "CreatDate", p->CreatDate);
    SetTime(bag, "StartDate", p->StartDate);
    SetTime(bag, "CompleteDate", p->CompleteDate);
    bag.SetBuffer(QStringLiteral("BlockInfo"), p->BlockInfo);
    SetQword(bag, "TotalBytesReceived", p->TotalBytesReceived);
    bag.SetDword(QStringLiteral("Elapsed"), p->Elapsed);
    bag.SetDword(QStringLiteral("CanbeResumed"), p->CanbeResumed);
    bag.SetDword(QStringLiteral("IsStreaming"), p->IsStreaming);
    bag.SetDword(QStringLiteral("ServerSupportResume"), p->ServerSupportResume);
    bag.SetDword(QStringLiteral("ExpectedRecordingMinutes"), p->ExpectedRecordingMinutes);
    bag.SetDword(QStringLiteral("LiveStopOnConnectLost"), p->LiveStopOnConnectLost);
}

// Defined here rather than in the header, where CLocalTimeConverter is only declared: creating it
// and destroying the unique_ptr need the complete type.
CDownloadRecordCodec::LOADER::LOADER(std::shared_ptr<const CStoredPasswordCipher> cipher)
    : pCipher(std::move(cipher))
    , pTimes(std::make_unique<CLocalTimeConverter>())
{
}

CDownloadRecordCodec::LOADER::~LOADER() = default;

namespace {

// Lengths that are not a multiple of 8 cannot be cipher text and skip the deciphering: six stored
// bytes leave 6 % 8 = 6 and are read as they stand. Without a cipher object the call goes to
// DecryptStoredPassword.
QString PasswordFrom(const uint8_t *p, uint32_t n, const CStoredPasswordCipher *pCipher)
{
    const QByteArray stored(reinterpret_cast<const char *>(p), static_cast<qsizetype>(n));
    QByteArray plain;
    if (n % 8 == 0)
        plain = pCipher != nullptr ? pCipher->Decrypt(stored) : DecryptStoredPassword(stored);
    // Anything that does not decipher is the plain text of earlier versions.
    const QByteArray &bytes = plain.isEmpty() ? stored : plain;
    return TextUpToZero(reinterpret_cast<const uint8_t *>(bytes.constData()),
                        static_cast<uint32_t>(bytes.size()));
}

// Eight bytes at a time and without an early way out, so the compiler can
// widen the loop: every text of every record passes here while loading.
bool IsAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    // Collects the bits of all bytes, so a single high bit anywhere is still there at the end.
    uint64_t bits = 0;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        // Copied with memcpy because the text may start at any address, and reading a uint64_t
        // through a misaligned pointer is undefined.
        std::memcpy(&word, p, sizeof word);
        bits |= word;
    }
    for (; n > 0; ++p, --n)
        bits |= static_cast<uint8_t>(*p);
    // The mask tests the top bit of each of the eight bytes. Tail bytes were merged into the
    // lowest one, which the mask covers too: a last byte 0xC3 leaves 0x80 and the text is not
    // ASCII.
    return (bits & 0x8080808080808080ull) == 0;
}

// A stored text as the store keeps it: the bytes up to the zero, as UTF-8 that
// decodes to the text and encodes back to itself (what decoding the text and
// encoding it again gives). Most texts are ASCII and are taken as they are;
// `spare` holds the bytes of the others.
QByteArrayView TextBytesFrom(StoredValue v, QByteArray &spare, bool *pAscii = nullptr)
{
    // Set before the early return, so an absent or empty text is reported as ASCII.
    if (pAscii != nullptr)
        *pAscii = true;
    if (v.p == nullptr || v.n == 0)
        return {};
    // The view returned points either into the stored value or into `spare`, and both must outlive
    // it.
    const void *zero = std::memchr(v.p, 0, v.n);
    const uint32_t n = zero ? static_cast<uint32_t>(static_cast<const uint8_t *>(zero) - v.p) : v.n;
    const QByteArrayView bytes(reinterpret_cast<const char *>(v.p), static_cast<qsizetype>(n));
    if (IsAscii(bytes))
        return bytes;
    if (pAscii != nullptr)
        *pAscii = false;
    // Decoding replaces malformed sequences by U+FFFD, so a stray byte FF comes out as EF BF BD.
    spare = QString::fromUtf8(bytes).toUtf8();
    return spare;
}

// An address: the text trimmed as QString::trimmed does, empty unless it is one
// the store takes (http, https, ftp).
QByteArrayView AddressBytesFrom(StoredValue v, QByteArray &spare)
{
    bool bAscii = true;
    QByteArrayView bytes = TextBytesFrom(v, spare, &bAscii);
    if (bAscii) {
        // Space and the characters 9 to 13 are the ASCII part of what QString::trimmed removes, so
        // ASCII addresses are trimmed in place without being decoded.
        const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (!bytes.isEmpty() && isSpace(bytes.front()))
            bytes = bytes.sliced(1);
        while (!bytes.isEmpty() && isSpace(bytes.back()))
            bytes.chop(1);
    } else {
        // `bytes` is a view of `spare` here. The QString holds its own copy before `spare` is
        // overwritten.
        spare = QString::fromUtf8(bytes).trimmed().toUtf8();
        bytes = spare;
    }
    return IsDownloadURL(bytes) ? bytes : QByteArrayView();
}

} // namespace

// The record is built under a unique_ptr and handed to the caller on success, who then owns it. On
// null nothing is left behind and `row` is untouched. A loader is changed by this call, through
// its password table, so two threads must not share one.
CStoredDownload *CDownloadRecordCodec::StoredFromBag(const CPropertyBag &bag, CURLRow &row, LOADER *pLoader)
{
    CLocalTimeConverter *pConverter = pLoader != nullptr ? pLoader->pTimes.get() : nullptr;
    using F = DownloadFields;
    DownloadFields found;
    const bool bFound = found.Find(bag);
    // Both sources give the first entry of a key and null for a missing one, so the code below
    // need not know which was used.
    const auto value = [&](F::Field f) {
        StoredValue v;
        if (bFound)
            v.p = found.Value(f, v.n);
        else
            v = Lookup(bag, DownloadFields::Name(f));
        return v;
    };

    auto p = std::make_unique<CStoredDownload>();
    S64From(value(F::SIZE), p->Size);
    S64From(value(F::TOTALBYTESRECEIVED), p->TotalBytesReceived);
    // The dates come before the costlier texts and the password, so a damaged record is given up
    // early.
    if (!TimeFrom(value(F::CREATDATE), p->CreatDate, pConverter)
        || !TimeFrom(value(F::STARTDATE), p->StartDate, pConverter)
        || !TimeFrom(value(F::COMPLETEDATE), p->CompleteDate, pConverter))
        return nullptr;
    // Shared by the signed and id fields below. It is assigned on only when a read succeeded, so
    // the value of one field cannot leak into the next.
    uint32_t v = 0;
    if (U32From(value(F::URLID), v))
        p->URLID = v;
    if (U32From(value(F::CATID), v))
        p->CatID = v;
    if (U32From(value(F::STATUS), v))
        p->Status = static_cast<int32_t>(v);
    if (U32From(value(F::PRIORITY), v))
        p->Priority = static_cast<int32_t>(v);
    U32From(value(F::SPLITDOWNLOADNUM), p->SplitDownloadNum);
    U32From(value(F::ELAPSED), p->Elapsed);
    U32From(value(F::CANBERESUMED), p->CanbeResumed);
    U32From(value(F::ISSTREAMING), p->IsStreaming);
    U32From(value(F::SERVERSUPPORTRESUME), p->ServerSupportResume);
    U32From(value(F::EXPECTEDRECORDINGMINUTES), p->ExpectedRecordingMinutes);
    U32From(value(F::LIVESTOPONCONNECTLOST), p->LiveStopOnConnectLost);
    TextFrom(value(F::FILENAME), p->FileName);

    using T = CStoredDownload;
    // These are views. They point into the bag, into `spare` or into the loader's password table,
    // all of which must stay unchanged until SetTexts has run. Each text has its own spare buffer,
    // so that one conversion cannot overwrite another.
    CStoredDownload::TextBytes texts;
    std::array<QByteArray, T::TEXT_COUNT> spare;
    texts[T::URLORG] = AddressBytesFrom(value(F::URLORG), spare[T::URLORG]);
    texts[T::URL] = AddressBytesFrom(value(F::URL), spare[T::URL]);
    // A record without a usable original address takes its current one. The store recognises
    // duplicates by URLORG, and an empty one would match nothing.
    if (!texts[T::URL].isEmpty() && texts[T::URLORG].isEmpty())
        texts[T::URLORG] = texts[T::URL];
    texts[T::TEMPFILENAME] = TextBytesFrom(value(F::TEMPFILENAME), spare[T::TEMPFILENAME]);
    texts[T::COMMENT] = TextBytesFrom(value(F::COMMENT), spare[T::COMMENT]);
    texts[T::COOKIE] = TextBytesFrom(value(F::COOKIE), spare[T::COOKIE]);
    texts[T::USERNAME] = TextBytesFrom(value(F::USERNAME), spare[T::USERNAME]);
    if (const StoredValue pw = value(F::PASSWD); pw.p != nullptr) {
        if (pLoader == nullptr) {
            spare[T::PASSWD] = PasswordFrom(pw.p, pw.n, nullptr).toUtf8();
            texts[T::PASSWD] = spare[T::PASSWD];
        } else {
            // The same stored bytes always decipher to the same text.
            const QByteArray stored =
                QByteArray::fromRawData(reinterpret_cast<const char *>(pw.p), static_cast<qsizetype>(pw.n));
            // Looked up through fromRawData, so a known password costs no copy of its stored
            // bytes.
            auto it = pLoader->passwords.constFind(stored);
            // The key inserted is a deep copy: `stored` merely refers to bytes of the record,
            // while the table lives on with the loader.
            if (it == pLoader->passwords.constEnd())
                it = pLoader->passwords.insert(QByteArray(stored.constData(), stored.size()),
                                               PasswordFrom(pw.p, pw.n, pLoader->pCipher.get()).toUtf8());
            texts[T::PASSWD] = it.value();
        }
    }
    // Taken with its full length and no search for a zero: this is binary data in which zero bytes
    // may occur.
    if (const StoredValue blocks = value(F::BLOCKINFO); blocks.p != nullptr)
        texts[T::BLOCKINFO] =
            QByteArrayView(reinterpret_cast<const char *>(blocks.p), static_cast<qsizetype>(blocks.n));
    p->SetTexts(texts);
    // Built last, because the row takes its columns from the finished record.
    row = CURLRow(p.get());
    return p.release();
}

void CDownloadRecordCodec::CategoryToBag(const CATEGORY &c, CPropertyBag &bag)
{
    bag.RemoveAll();
    bag.SetDword(QStringLiteral("CATEGORYID"), c.CATEGORYID);
    bag.SetDword(QStringLiteral("ParentID"), c.ParentID);
    bag.SetString(QStringLiteral("Name"), c.Name);
    bag.SetString(QStringLiteral("Dir"), c.Dir);
    bag.SetDword(QStringLiteral("IconID"), static_cast<uint32_t>(c.IconID));
    bag.SetString(QStringLiteral("FileExt"), JoinExtensions(c.FileExt));
}

void CDownloadRecordCodec::CategoryFromBag(const CPropertyBag &bag, CATEGORY &c)
{
    // Without this reset, a key missing from the bag would leave the value of the caller's
    // previous category in place.
    c = CATEGORY {};
    uint32_t v = 0;
    GetU32(bag, "CATEGORYID", c.CATEGORYID);
    GetU32(bag, "ParentID", c.ParentID);
    GetText(bag, "Name", c.Name);
    GetText(bag, "Dir", c.Dir);
    // IconID is signed, so it is read through `v` and cast back from the bit pattern CategoryToBag
    // stored.
    if (GetU32(bag, "IconID", v))
        c.IconID = static_cast<int32_t>(v);
    QString text;
    if (GetText(bag, "FileExt", text))
        c.FileExt = SplitExtensions(text);
}

// Works on records that StoredFromBag refuses, since it looks at nothing but the id.
uint32_t CDownloadRecordCodec::StoredURLID(const CPropertyBag &bag)
{
    uint32_t id = 0;
    GetU32(bag, "URLID", id);
    return id;
}
