// Writes tests/store/data/legacy-store: a download file of records in the forms
// users' files hold (every field, earlier versions' 4-byte sizes and plain-text
// passwords, keys in other cases, a key outside ASCII, a repeated key, addresses
// with spaces or of another scheme, times in the repeated and the skipped hour of
// a daylight-saving change, a damaged date) and expected.txt, each download as the
// store loaded it when the file was made. Built against the store of that time:
//
//   g++ -std=c++17 -fPIC -I<tree> -I<tree>/tests/store -I<tree>/tests/support \
//       $(pkg-config --cflags Qt6Core) make_legacy_store.cpp <build>/store/libquarn_store.a \
//       <build>/util/libquarn_util.a <build>/platform/libquarn_platform.a -lQt6Core -o make_legacy_store
//   make_legacy_store <tree>/tests/store/data/legacy-store
#include "store/DownloadRecordCodec.h"
#include "store/DownloadStore.h"
#include "store/URLRow.h"
#include "util/RecordDatabase.h"

#include "ItemText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void SetTime(CPropertyBag &bag, const char *key, int y, int mo, int d, int h, int mi, int s)
{
    const uint16_t fields[8] = {uint16_t(y), uint16_t(mo), 0,           uint16_t(d),
                                uint16_t(h), uint16_t(mi), uint16_t(s), 0};
    uint8_t bytes[16];
    for (int i = 0; i < 8; ++i) {
        bytes[2 * i] = uint8_t(fields[i] & 0xFF);
        bytes[2 * i + 1] = uint8_t(fields[i] >> 8);
    }
    bag.SetBytes(QLatin1String(key), bytes, sizeof bytes);
}

DOWNLOAD_ITEM Full(uint32_t n, int32_t nStatus)
{
    DOWNLOAD_ITEM item;
    item.URLID = n;
    item.CatID = 2 + n % 4;
    item.URL = QStringLiteral("https://h%1.example/files/f%1%%20x.bin?x=%1").arg(n);
    item.URLorg = n % 2 ? item.URL : QStringLiteral("http://example/page?id=%1").arg(n);
    item.Status = nStatus;
    item.Priority = int32_t(n % 5);
    item.FileName = QStringLiteral("/dl/f%1 \u00e9t\u00e9 \U0001F600.bin").arg(n);
    item.TempFileName = n % 2 ? QStringLiteral("/dl/f%1.part").arg(n) : QString();
    item.Size = 0x1'0000'0000LL + n;
    item.Comment = n % 3 ? QStringLiteral("comment %1").arg(n) : QString();
    item.SplitDownloadNum = 1 + n % 8;
    item.UserName = n % 3 ? QStringLiteral("user%1").arg(n % 2) : QString();
    item.Passwd = n % 3 ? QStringLiteral("p\u00e4ss%1").arg(n % 2) : QString();
    item.Cookie = n % 2 ? QStringLiteral("a=%1; b=2").arg(n) : QString();
    item.CreatDate = 1697000000 + int64_t(n) * 86400 * 9; // across both changes of 2023 and 2024
    item.StartDate = item.CreatDate + 60;
    item.CompleteDate = nStatus == STATUS_COMPLETED ? item.CreatDate + 600 : 0;
    uint8_t blocks[40];
    for (uint32_t i = 0; i < sizeof blocks; ++i)
        blocks[i] = uint8_t(n * 7 + i);
    if (nStatus != STATUS_COMPLETED)
        item.BlockInfo.Assign(blocks, sizeof blocks);
    item.TotalBytesReceived = int64_t(n) * 1000;
    item.Elapsed = n * 3;
    item.CanbeResumed = n % 2;
    item.IsStreaming = n % 5 == 0;
    item.ServerSupportResume = (n + 1) % 2;
    item.ExpectedRecordingMinutes = n % 7;
    item.LiveStopOnConnectLost = n % 3 == 0;
    return item;
}

bool Write(const QString &folder)
{
    CRecordDatabase db;
    uint32_t created = 0;
    if (db.Open(created, folder, QStringLiteral("QNURLs"), QStringLiteral("QuarnDM"), 3, 0, 1, 1024, 8192)
        != DB_OK)
        return false;
    db.BeginLoad(QStringLiteral("URLID"));
    CPropertyBag bag;
    while (db.LoadNext(bag) == DB_OK) { }
    db.EndLoad();
    uint32_t n = 1;
    const auto add = [&](CPropertyBag &b) { return db.Add(n++, b) == DB_OK; };
    const int32_t statuses[] = {STATUS_COMPLETED,   STATUS_STOPPED,   STATUS_FAILED,      STATUS_QUEUED,
                                STATUS_NOT_STARTED, STATUS_SCHEDULED, STATUS_DOWNLOADING, STATUS_CONNECTING};
    for (int i = 0; i < 40; ++i) {
        DOWNLOAD_ITEM item = Full(n, statuses[i % 8]);
        CURLRow row; // the codec of that time wrote from the table's row
        row.SetField0Dword(item.URLID);
        row.SetField1Dword(item.CatID);
        row.SetField2Text(item.URLorg);
        row.SetField3Dword(uint32_t(item.Status));
        row.SetRecord(&item);
        CDownloadRecordCodec::ItemToBag(row, bag);
        if (!add(bag))
            return false;
    }
    // Earlier versions: 4-byte sizes, a plain-text password, keys in other cases.
    bag.RemoveAll();
    bag.SetDword(QStringLiteral("urlid"), n);
    bag.SetString(QStringLiteral("url"), QStringLiteral("  HTTP://Old.Example/a b.zip  "));
    bag.SetString(QStringLiteral("URLORG"), QStringLiteral("ftp://old.example/a.zip"));
    bag.SetDword(QStringLiteral("STATUS"), STATUS_STOPPED);
    bag.SetDword(QStringLiteral("Size"), 123456);
    bag.SetDword(QStringLiteral("TotalBytesReceived"), 456);
    bag.SetString(QStringLiteral("Passwd"), QStringLiteral("plain"));
    bag.SetString(QStringLiteral("FILENAME"), QStringLiteral("/dl/old.zip"));
    SetTime(bag, "creatdate", 2023, 10, 29, 2, 30, 0);   // the repeated hour
    SetTime(bag, "StartDate", 2023, 3, 26, 2, 30, 0);    // the skipped hour
    SetTime(bag, "CompleteDate", 2023, 6, 31, 12, 0, 0); // a day past the month's end
    if (!add(bag))
        return false;
    // A key outside ASCII, a repeated key (the first counts), no address at all,
    // a password that is not enciphered yet is a multiple of 8 bytes long.
    bag.RemoveAll();
    bag.SetDword(QStringLiteral("URLID"), n);
    bag.SetString(QStringLiteral("K\u00e4se"), QStringLiteral("x"));
    bag.SetString(QStringLiteral("FileName"), QStringLiteral("/dl/first"));
    bag.SetDword(QStringLiteral("Status"), STATUS_FAILED);
    const uint8_t eight[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    bag.SetBytes(QStringLiteral("Passwd"), eight, sizeof eight);
    SetTime(bag, "CreatDate", 1899, 1, 1, 0, 0, 0); // before 1900: no date
    {
        CByteBuffer saved;
        bag.Save(saved);
        // A second "filename" entry after the first, which the bag's setters
        // would replace: appended by hand.
        const QByteArray key("filename");
        const QByteArray value("/dl/second");
        QByteArray extra;
        const auto u32 = [&extra](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                extra.append(char((v >> (8 * i)) & 0xFF));
        };
        u32(uint32_t(key.size() + 1));
        extra.append(key).append('\0');
        u32(uint32_t(value.size() + 1));
        extra.append(value).append('\0');
        QByteArray all(reinterpret_cast<const char *>(saved.GetData()), qsizetype(saved.GetSize()));
        all.append(extra);
        CPropertyBag twice;
        twice.Load(reinterpret_cast<const uint8_t *>(all.constData()), uint32_t(all.size()));
        if (!add(twice))
            return false;
    }
    // An address of another scheme is not kept; a damaged date skips the record.
    bag.RemoveAll();
    bag.SetDword(QStringLiteral("URLID"), n);
    bag.SetString(QStringLiteral("URL"), QStringLiteral("javascript:alert(1)"));
    bag.SetString(QStringLiteral("URLorg"), QStringLiteral("https://kept.example/"));
    bag.SetDword(QStringLiteral("Status"), STATUS_COMPLETED);
    SetTime(bag, "CompleteDate", 2024, 2, 29, 23, 59, 59);
    if (!add(bag))
        return false;
    bag.RemoveAll();
    bag.SetDword(QStringLiteral("URLID"), n);
    bag.SetString(QStringLiteral("URL"), QStringLiteral("https://damaged.example/"));
    SetTime(bag, "StartDate", 2023, 13, 1, 0, 0, 0);
    if (!add(bag))
        return false;
    return db.Close(0) == DB_OK;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_legacy_store <output folder>\n");
        return 2;
    }
    setenv("TZ", quarn::test::kLegacyStoreZone, 1);
    tzset();
    QTemporaryDir home;
    setenv("HOME", qPrintable(home.path()), 1); // the built-in password key
    setenv("XDG_CONFIG_HOME", qPrintable(home.path() + QStringLiteral("/config")), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.path() + QStringLiteral("/data")), 1);
    QCoreApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir work;
    if (!Write(work.path()))
        return 1;
    QDir().mkpath(out);
    QFile::remove(out + QStringLiteral("/QNURLs.qdb"));
    if (!QFile::copy(work.path() + QStringLiteral("/QNURLs.qdb"), out + QStringLiteral("/QNURLs.qdb")))
        return 1;
    CDownloadStore store;
    store.SetDataFolder(work.path());
    store.SetClock([] { return int64_t(1700000000); });
    store.Init();
    if (!store.Open())
        return 1;
    std::vector<uint32_t> ids;
    store.GetAllURLIDs(ids);
    QFile expected(out + QStringLiteral("/expected.txt"));
    if (!expected.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    expected.write(QStringLiteral("skipped %1\n").arg(store.GetSkippedCount()).toUtf8());
    for (uint32_t id : ids) {
        DOWNLOAD_ITEM item;
        store.GetItem(id, item);
        expected.write(quarn::test::ItemText(item).toUtf8() + '\n');
    }
    return 0;
}
