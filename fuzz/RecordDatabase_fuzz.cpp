// A whole record database file from arbitrary bytes: loading must end without a
// hang or a bad access, and the records it loaded must survive changes made after
// the load (no block handed out twice, no new block on top of a used one).
//
// Input: one mode byte, then either the whole file (mode bit 0 clear) or the block
// area that follows a valid header (bit 0 set), so both the header checks and the
// block walk get explored.
#include "util/RecordDatabase.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <set>
#include <unistd.h>

namespace {

constexpr uint32_t kHeader = 96, kBlock = 48;
const QString kName = QStringLiteral("Gold");
const QString kSignature = QStringLiteral("S1");
const QString kKey = QStringLiteral("ID");

QString Folder()
{
    static const QString folder = [] {
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString dir = base + QStringLiteral("/quarn-fuzz-db-%1").arg(getpid());
        QDir().mkpath(dir);
        return dir;
    }();
    return folder;
}

uint32_t Open(CRecordDatabase &db)
{
    uint32_t bCreated = 0;
    return db.Open(bCreated, Folder(), kName, kSignature, 3, 0, 1, kHeader, kBlock);
}

// Loads every record; the ids loaded.
std::set<uint32_t> Load(CRecordDatabase &db)
{
    std::set<uint32_t> ids;
    if (db.BeginLoad(kKey) != DB_OK)
        abort();
    CPropertyBag bag;
    uint32_t r;
    while ((r = db.LoadNext(bag)) == DB_OK) {
        const uint8_t *p = bag.GetValue(kKey);
        if (!p || bag.GetLength(kKey) < 4)
            abort(); // indexed without its key
        ids.insert(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
    }
    if (r != DB_END_OF_FILE)
        abort();
    db.EndLoad();
    return ids;
}

QByteArray ValidHeader()
{
    QFile::remove(Folder() + QStringLiteral("/Gold.qdb"));
    CRecordDatabase db;
    if (Open(db) != DB_OK)
        abort();
    db.Close(0);
    QFile f(Folder() + QStringLiteral("/Gold.qdb"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 64 * 1024)
        return 0;
    static const QByteArray header = ValidHeader();
    QByteArray file;
    if (data[0] & 1)
        file = header;
    file.append(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    {
        QFile f(Folder() + QStringLiteral("/Gold.qdb"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(file);
    }

    std::set<uint32_t> expected;
    {
        CRecordDatabase db;
        if (Open(db) != DB_OK)
            return 0;
        expected = Load(db);
        CPropertyBag added;
        added.SetDword(kKey, 0xF00D);
        added.SetString(QStringLiteral("Text"),
                        QStringLiteral("a record long enough to need a chain of blocks"));
        if (!expected.count(0xF00D)) {
            if (db.Add(0xF00D, added) != DB_OK)
                abort();
            expected.insert(0xF00D);
        }
        if (!expected.empty()) {
            const uint32_t first = *expected.begin();
            CPropertyBag changed;
            changed.SetDword(kKey, first);
            changed.SetString(QStringLiteral("Text"), QStringLiteral("changed"));
            if (db.Update(first, changed) != DB_OK)
                abort();
            const uint32_t last = *expected.rbegin();
            if (last != first && last != 0xF00D) {
                if (db.Delete(last) != DB_OK)
                    abort();
                expected.erase(last);
            }
        }
        db.Close(0);
    }
    CRecordDatabase db;
    if (Open(db) != DB_OK)
        abort();
    const std::set<uint32_t> reloaded = Load(db);
    for (uint32_t id : expected)
        if (!reloaded.count(id))
            abort(); // a record was lost by the changes
    return 0;
}
