#include "store/DownloadRecordCodec.h"

#include "store/StoredPasswordCipher.h"
#include "store/StoredPasswordKey.h"
#include "util/LittleEndian.h"
#include "util/SystemTime.h"

#include <cstring>

namespace {

QString TextUpToZero(const uint8_t *p, uint32_t nLength)
{
    if (p == nullptr)
        return QString();
    const void *zero = std::memchr(p, 0, nLength);
    const uint32_t n = zero ? static_cast<uint32_t>(static_cast<const uint8_t *>(zero) - p) : nLength;
    return QString::fromUtf8(reinterpret_cast<const char *>(p), static_cast<qsizetype>(n));
}

bool GetU32(const CPropertyBag &bag, const char *key, uint32_t &out)
{
    uint32_t n = 0;
    const uint8_t *p = bag.Get(n, QLatin1String(key));
    if (p == nullptr || n != 4)
        return false;
    out = le::ReadU32(p);
    return true;
}

bool GetS64(const CPropertyBag &bag, const char *key, int64_t &out)
{
    uint32_t n = 0;
    const uint8_t *p = bag.Get(n, QLatin1String(key));
    if (p == nullptr)
        return false;
    if (n == 4)
        out = static_cast<int64_t>(le::ReadU32(p)); // records of earlier versions
    else if (n == 8)
        out = static_cast<int64_t>(le::ReadU64(p));
    else
        return false;
    return true;
}

bool GetText(const CPropertyBag &bag, const char *key, QString &out)
{
    CByteBuffer value;
    if (!bag.GetBuffer(value, QLatin1String(key)))
        return false;
    out = TextUpToZero(value.GetData(), value.GetSize());
    return true;
}

// 1 read (or absent), 0 damaged.
int GetTime(const CPropertyBag &bag, const char *key, int64_t &out)
{
    uint32_t n = 0;
    const uint8_t *p = bag.Get(n, QLatin1String(key));
    if (p == nullptr || n != sizeof(SYSTEMTIME))
        return 1;
    SYSTEMTIME st;
    quint16 *fields[8] = {&st.wYear, &st.wMonth, &st.wDayOfWeek, &st.wDay,
                          &st.wHour, &st.wMinute, &st.wSecond, &st.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        *fields[i] = static_cast<quint16>(p[2 * i] | (p[2 * i + 1] << 8));
    return StoredTimeToTime(st, out);
}

void SetTime(CPropertyBag &bag, const char *key, int64_t nTime)
{
    SYSTEMTIME st;
    if (nTime == 0 || !TimeToStoredTime(nTime, st))
        st = SYSTEMTIME{};
    uint8_t bytes[16];
    const quint16 fields[8] = {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, 0};
    for (int i = 0; i < 8; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(fields[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(fields[i] >> 8);
    }
    bag.SetBytes(QLatin1String(key), bytes, sizeof bytes);
}

void SetQword(CPropertyBag &bag, const char *key, int64_t value)
{
    bag.SetQword(QLatin1String(key), static_cast<uint64_t>(value));
}

} // namespace

void CDownloadRecordCodec::ItemToBag(const CURLRow &row, CPropertyBag &bag)
{
    bag.RemoveAll();
    bag.SetDword(QStringLiteral("URLID"), row.GetField0Dword());
    bag.SetDword(QStringLiteral("CatID"), row.GetFieldDword(CURLRow::COL_CATID));
    bag.SetString(QStringLiteral("URLorg"), row.GetField2Text());
    bag.SetDword(QStringLiteral("Status"), row.GetField3Dword());
    const DOWNLOAD_ITEM *p = row.GetRecord();
    if (p == nullptr)
        return;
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

DOWNLOAD_ITEM *CDownloadRecordCodec::ItemFromBag(const CPropertyBag &bag, CURLRow &row,
                                                 const CStoredPasswordCipher *pCipher)
{
    auto *p = new DOWNLOAD_ITEM;
    uint32_t v = 0;
    if (GetU32(bag, "URLID", v))
        p->URLID = v;
    if (GetU32(bag, "CatID", v))
        p->CatID = v;
    if (GetU32(bag, "Status", v))
        p->Status = static_cast<int32_t>(v);
    QString text;
    if (GetText(bag, "URLorg", text) && IsDownloadURL(text.trimmed()))
        p->URLorg = text.trimmed();
    if (GetText(bag, "URL", text) && IsDownloadURL(text.trimmed())) {
        p->URL = text.trimmed();
        if (p->URLorg.isEmpty() || p->URLorg == p->URL)
            p->URLorg = p->URL; // one shared text when both are the same, as most are
    }
    if (GetU32(bag, "Priority", v))
        p->Priority = static_cast<int32_t>(v);
    GetU32(bag, "SplitDownloadNum", p->SplitDownloadNum);
    GetU32(bag, "Elapsed", p->Elapsed);
    GetU32(bag, "CanbeResumed", p->CanbeResumed);
    GetU32(bag, "IsStreaming", p->IsStreaming);
    GetU32(bag, "ServerSupportResume", p->ServerSupportResume);
    GetU32(bag, "ExpectedRecordingMinutes", p->ExpectedRecordingMinutes);
    GetU32(bag, "LiveStopOnConnectLost", p->LiveStopOnConnectLost);
    GetText(bag, "FileName", p->FileName);
    GetText(bag, "TempFileName", p->TempFileName);
    GetText(bag, "Comment", p->Comment);
    GetText(bag, "Cookie", p->Cookie);
    GetText(bag, "UserName", p->UserName);
    uint32_t n = 0;
    if (const uint8_t *pw = bag.Get(n, QStringLiteral("Passwd")); pw != nullptr) {
        const QByteArray stored(reinterpret_cast<const char *>(pw), static_cast<qsizetype>(n));
        QByteArray plain;
        if (n % 8 == 0)
            plain = pCipher != nullptr ? pCipher->Decrypt(stored) : DecryptStoredPassword(stored);
        // Anything that does not decipher is the plain text of earlier versions.
        const QByteArray &bytes = plain.isEmpty() ? stored : plain;
        p->Passwd = TextUpToZero(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                 static_cast<uint32_t>(bytes.size()));
    }
    GetS64(bag, "Size", p->Size);
    GetS64(bag, "TotalBytesReceived", p->TotalBytesReceived);
    if (!GetTime(bag, "CreatDate", p->CreatDate) || !GetTime(bag, "StartDate", p->StartDate)
        || !GetTime(bag, "CompleteDate", p->CompleteDate)) {
        delete p;
        return nullptr;
    }
    bag.GetBuffer(p->BlockInfo, QStringLiteral("BlockInfo"));
    row = CURLRow();
    row.SetField0Dword(p->URLID);
    row.SetField1Dword(p->CatID);
    row.SetField2Text(p->URLorg);
    row.SetField3Dword(static_cast<uint32_t>(p->Status));
    row.SetRecord(p);
    return p;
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
    c = CATEGORY{};
    uint32_t v = 0;
    GetU32(bag, "CATEGORYID", c.CATEGORYID);
    GetU32(bag, "ParentID", c.ParentID);
    GetText(bag, "Name", c.Name);
    GetText(bag, "Dir", c.Dir);
    if (GetU32(bag, "IconID", v))
        c.IconID = static_cast<int32_t>(v);
    QString text;
    if (GetText(bag, "FileExt", text))
        c.FileExt = SplitExtensions(text);
}

uint32_t CDownloadRecordCodec::StoredURLID(const CPropertyBag &bag)
{
    uint32_t id = 0;
    GetU32(bag, "URLID", id);
    return id;
}
