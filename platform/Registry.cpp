/*
 * Offers registry-style calls to create, open, query, set, enumerate and delete keys and values
 * kept in hive files. A call turns its handle into a hive and a key path through Resolve, then
 * reads a snapshot with Read or hands a change to Modify as a lambda returning a status. A handle
 * stores a path and not the key itself, so the key is looked up anew on each use and may be gone
 * by then. g_mutex covers the tables of hives and open handles only; it is not held while a hive
 * is read or changed.
 */
#include "platform/Registry.h"

#include "platform/Folders.h"
#include "platform/RegistryHive.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace platform {

// What an HKEY points to. The two roots are static objects with an empty path and no hive; the
// others come from NewHandle with root 0 and live on the heap until RegCloseKey deletes them.
struct RegKeyHandle
{
    int root = 0; // 1 current user, 2 local machine
    bool predefined = false;
    std::shared_ptr<RegistryHive> hive; // the open key's hive; predefined roots look theirs up
    QString path;                       // below the hive root
};

namespace {

constexpr long kNoWrite = -1; // a change that finds nothing to write

RegKeyHandle g_currentUser {1, true, {}, {}};
RegKeyHandle g_localMachine {2, true, {}, {}};

std::mutex g_mutex; // guards the two tables below
std::map<QString, std::shared_ptr<RegistryHive>> g_hives;
// Resolve looks for an address here before it reads through the pointer, since a closed handle
// points to freed memory.
std::set<const RegKeyHandle *> g_open;

// The hive file follows the environment at each use, so that a test's temporary
// home (or a changed $XDG_CONFIG_HOME) takes effect for the keys opened after it.
std::shared_ptr<RegistryHive> HiveFor(int root)
{
    QString file;
    QString rootName;
    if (root == 1) {
        file = Folders::ConfigHome() + QStringLiteral("/Quarn Software/user.reg");
        rootName = QStringLiteral("HKEY_CURRENT_USER");
    } else {
        const char *machine = std::getenv("QUARN_MACHINE_REGISTRY");
        // A variable that is set but empty counts as unset.
        file = (machine && machine[0]) ? QString::fromUtf8(machine)
                                       : QStringLiteral("/etc/Quarn Software/machine.reg");
        rootName = QStringLiteral("HKEY_LOCAL_MACHINE");
    }
    std::lock_guard guard(g_mutex);
    // One RegistryHive per file path: handles to the same file share it, while a changed
    // environment gives a new path and so a new slot. Slots are not removed.
    std::shared_ptr<RegistryHive> &slot = g_hives[file];
    if (!slot)
        slot = std::make_shared<RegistryHive>(file, rootName);
    return slot;
}

// Resolves a handle to its hive and key path; false for anything not open.
bool Resolve(HKEY key, std::shared_ptr<RegistryHive> &hive, QString &path)
{
    // The roots are handled before the lock is taken, because HiveFor locks g_mutex itself and a
    // std::mutex must not be locked twice by one thread.
    if (key == &g_currentUser || key == &g_localMachine) {
        hive = HiveFor(key->root);
        path.clear();
        return true;
    }
    std::lock_guard guard(g_mutex);
    if (!key || g_open.count(key) == 0)
        return false;
    // Copied out under the lock, so the caller can go on with its own hive reference and path even
    // if another thread closes the handle next.
    hive = key->hive;
    path = key->path;
    return true;
}

bool HasControlCharacter(const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return true;
    }
    return false;
}

// An empty subKey gives the path itself, so opening "" yields a second handle to the same key. For
// example, "A" and "B" give "A\B", and an empty path with "B" gives "B".
QString Join(const QString &path, const QString &subKey)
{
    const QString below = RegistryData::NormalizePath(subKey);
    if (path.isEmpty())
        return below;
    return below.isEmpty() ? path : path + QLatin1Char('\\') + below;
}

HKEY NewHandle(const std::shared_ptr<RegistryHive> &hive, const QString &path)
{
    auto *handle = new RegKeyHandle {0, false, hive, path};
    std::lock_guard guard(g_mutex);
    g_open.insert(handle);
    return handle;
}

// Turns the internal kNoWrite into success, so that callers of the public functions never see it.
long Finish(long result)
{
    return result == kNoWrite ? ERROR_SUCCESS : result;
}

// The value as it stands now, or an error.
long Lookup(HKEY key, const QString &name, std::shared_ptr<const RegistryData> &data,
            const RegistryValue *&value)
{
    std::shared_ptr<RegistryHive> hive;
    QString path;
    if (!Resolve(key, hive, path))
        return ERROR_INVALID_HANDLE;
    long status = ERROR_SUCCESS;
    // value will point into this snapshot. It is handed back through data because the caller must
    // keep it alive for as long as it uses value.
    data = hive->Read(&status);
    const RegistryKey *found = data->FindKey(path);
    // The read status matters only when the key is missing: an unreadable hive is then reported as
    // such and not as an absent key.
    if (!found)
        return status != ERROR_SUCCESS ? status : ERROR_FILE_NOT_FOUND;
    value = RegistryData::FindValue(*found, name);
    return value ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

} // namespace

HKEY const HKEY_CURRENT_USER = &g_currentUser;
HKEY const HKEY_LOCAL_MACHINE = &g_localMachine;

long RegCreateKey(HKEY parent, const QString &subKey, HKEY *result)
{
    std::shared_ptr<RegistryHive> hive;
    QString path;
    if (!result)
        return ERROR_INVALID_PARAMETER;
    if (!Resolve(parent, hive, path))
        return ERROR_INVALID_HANDLE;
    if (HasControlCharacter(subKey))
        return ERROR_INVALID_PARAMETER;
    const QString full = Join(path, subKey);
    if (!RegistryData::IsValidKeyPath(full))
        return ERROR_INVALID_PARAMETER; // the hive could not be read back
    // The look at a snapshot spares a Modify when the key already exists. The lambda checks again,
    // since another thread may have created the key in between.
    if (!hive->Read()->FindKey(full)) {
        const long written = hive->Modify([&](RegistryData &data) -> long {
            if (data.FindKey(full))
                return kNoWrite;
            data.CreateKey(full);
            return ERROR_SUCCESS;
        });
        if (Finish(written) != ERROR_SUCCESS)
            return written;
    }
    *result = NewHandle(hive, full);
    return ERROR_SUCCESS;
}

long RegOpenKey(HKEY parent, const QString &subKey, HKEY *result)
{
    std::shared_ptr<RegistryHive> hive;
    QString path;
    if (!result)
        return ERROR_INVALID_PARAMETER;
    if (!Resolve(parent, hive, path))
        return ERROR_INVALID_HANDLE;
    const QString full = Join(path, subKey);
    long status = ERROR_SUCCESS;
    if (!hive->Read(&status)->FindKey(full))
        return status != ERROR_SUCCESS ? status : ERROR_FILE_NOT_FOUND;
    *result = NewHandle(hive, full);
    return ERROR_SUCCESS;
}

long RegCloseKey(HKEY key)
{
    // The roots are static objects and must not reach the delete below.
    if (key == &g_currentUser || key == &g_localMachine)
        return ERROR_SUCCESS;
    {
        // Erasing under the lock settles a race between two closes of one handle: only the call
        // that removed the entry goes on to delete it.
        std::lock_guard guard(g_mutex);
        if (!key || g_open.erase(key) == 0)
            return ERROR_INVALID_HANDLE;
    }
    delete key;
    return ERROR_SUCCESS;
}

long RegSetValue(HKEY key, const QString &name, uint32_t type, const void *data, uint32_t size)
{
    if (!data && size > 0)
        return ERROR_INVALID_PARAMETER;
    // A batch of one. Null data with size 0 stores an empty value.
    return RegSetValues(key,
                        {{name, type,
                          QByteArray(static_cast<const char *>(data), data ? qsizetype(size) : 0)}});
}

long RegSetValues(HKEY key, const std::vector<RegValueWrite> &values)
{
    std::shared_ptr<RegistryHive> hive;
    QString path;
    if (!Resolve(key, hive, path))
        return ERROR_INVALID_HANDLE;
    // The whole batch is checked before Modify starts, so one bad entry means that none is
    // written.
    for (const RegValueWrite &value : values) {
        if (HasControlCharacter(value.name) || value.name.size() > RegistryData::kMaxValueNameLength
            || value.data.size() > RegistryData::kMaxValueSize)
            return ERROR_INVALID_PARAMETER;
    }
    return Finish(hive->Modify([&](RegistryData &hiveData) -> long {
        // CreateKey and not FindKey, so a write through a handle whose key was deleted meanwhile
        // makes the key again instead of failing.
        RegistryKey &target = hiveData.CreateKey(path);
        long result = kNoWrite; // spare the disk a rewrite that changes nothing
        for (const RegValueWrite &value : values) {
            // Looked up afresh in each round, so a name given twice is compared with what the
            // earlier entry stored. The type counts too: equal bytes under another type are
            // written. If one of three values differs, only that one is set and the result is
            // ERROR_SUCCESS; if none does, it stays kNoWrite.
            const RegistryValue *old = RegistryData::FindValue(target, value.name);
            if (old && old->type == value.type && old->data == value.data)
                continue;
            RegistryData::SetValue(target, value.name, value.type, value.data);
            result = ERROR_SUCCESS;
        }
        return result;
    }));
}

long RegQueryValue(HKEY key, const QString &name, uint32_t *type, void *data, uint32_t *size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<const RegistryData> snapshot;
    const RegistryValue *value = nullptr;
    const long found = Lookup(key, name, snapshot, value);
    if (found != ERROR_SUCCESS)
        return found;
    const uint32_t need = uint32_t(value->data.size());
    if (type)
        *type = value->type;
    // With null data only the needed size is reported, so a caller can ask first and then
    // allocate. For a 12-byte value and *size 8, nothing is copied, *size becomes 12 and the call
    // returns ERROR_MORE_DATA; the type has been set by then.
    if (data && *size < need) {
        *size = need;
        return ERROR_MORE_DATA;
    }
    if (data && need > 0)
        std::memcpy(data, value->data.constData(), need);
    if (size)
        *size = need;
    return ERROR_SUCCESS;
}

long RegQueryValue(HKEY key, const QString &name, uint32_t *type, QByteArray *data)
{
    std::shared_ptr<const RegistryData> snapshot;
    const RegistryValue *value = nullptr;
    const long found = Lookup(key, name, snapshot, value);
    if (found != ERROR_SUCCESS)
        return found;
    if (type)
        *type = value->type;
    if (data)
        *data = value->data;
    return ERROR_SUCCESS;
}

long RegDeleteValue(HKEY key, const QString &name)
{
    std::shared_ptr<RegistryHive> hive;
    QString path;
    if (!Resolve(key, hive, path))
        return ERROR_INVALID_HANDLE;
    // Unlike RegSetValues, this does not create a missing key: an absent key and an absent value
    // both give ERROR_FILE_NOT_FOUND.
    return hive->Modify([&](RegistryData &data) -> long {
        RegistryKey *target = data.FindKey(path);
        if (!target || !RegistryData::RemoveValue(*target, name))
            return ERROR_FILE_NOT_FOUND;
        return ERROR_SUCCESS;
    });
}

long RegEnumValue(HKEY key, uint32_t index, QString *name, uint32_t *type, QByteArray *data)
{
    std::shared_ptr<RegistryHive> hive;
    QString path;
    if (!Resolve(key, hive, path))
        return ERROR_INVALID_HANDLE;
    long status = ERROR_SUCCESS;
    // Each call reads anew, so the index applies to the values as they are now. A change between
    // two calls can make an enumerating loop skip or repeat an entry.
    const std::shared_ptr<const RegistryData> snapshot = hive->Read(&status);
    const RegistryKey *found = snapshot->FindKey(path);
    if (!found)
        return status != ERROR_SUCCESS ? status : ERROR_FILE_NOT_FOUND;
    if (index >= found->values.size())
        return ERROR_NO_MORE_ITEMS;
    const RegistryValue &value = found->values[index];
    if (name)
        *name = value.name;
    if (type)
        *type = value.type;
    if (data)
        *data = value.data;
    return ERROR_SUCCESS;
}

long RegEnumKey(HKEY key, uint32_t index, QString *name)
{
    std::shared_ptr<RegistryHive> hive;
    QString path;
    if (!Resolve(key, hive, path))
        return ERROR_INVALID_HANDLE;
    long status = ERROR_SUCCESS;
    const std::shared_ptr<const RegistryData> snapshot = hive->Read(&status);
    if (!snapshot->FindKey(path))
        return status != ERROR_SUCCESS ? status : ERROR_FILE_NOT_FOUND;
    // The list of names is built again for every index, so a loop over n subkeys builds it n + 1
    // times, the last one to get ERROR_NO_MORE_ITEMS.
    const QStringList names = snapshot->SubkeyNames(path);
    if (index >= uint32_t(names.size()))
        return ERROR_NO_MORE_ITEMS;
    if (name)
        *name = names.at(index);
    return ERROR_SUCCESS;
}

static long DeleteKey(HKEY parent, const QString &subKey, bool withChildren)
{
    std::shared_ptr<RegistryHive> hive;
    QString path;
    if (!Resolve(parent, hive, path))
        return ERROR_INVALID_HANDLE;
    const QString full = Join(path, subKey);
    if (RegistryData::NormalizePath(subKey).isEmpty() && !withChildren)
        return ERROR_INVALID_PARAMETER; // a key cannot delete itself
    // Existence and children are tested inside Modify, on the very data that is changed, so no
    // subkey can slip in between the test and the removal.
    return hive->Modify([&](RegistryData &data) -> long {
        if (!data.FindKey(full))
            return ERROR_FILE_NOT_FOUND;
        if (!withChildren && data.HasSubkeys(full))
            return ERROR_KEY_HAS_CHILDREN;
        // Open handles to the removed keys stay valid as handles; reads through them give
        // ERROR_FILE_NOT_FOUND until the key exists again.
        data.RemoveTree(full);
        if (full == path) // RegDeleteTree on the key itself empties it but keeps it
            data.CreateKey(full);
        return ERROR_SUCCESS;
    });
}

long RegDeleteKey(HKEY parent, const QString &subKey)
{
    return DeleteKey(parent, subKey, false);
}
long RegDeleteTree(HKEY parent, const QString &subKey)
{
    return DeleteKey(parent, subKey, true);
}

// For a root this is the file the environment selects now; for an opened key it is the file it was
// opened from. An invalid handle gives an empty string.
QString RegHiveFile(HKEY key)
{
    std::shared_ptr<RegistryHive> hive;
    QString path;
    return Resolve(key, hive, path) ? hive->FilePath() : QString();
}

} // namespace platform
