#include "util/PathsExist.h"

#include <QHashFunctions>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unordered_map>

// The caller is a list fetch on a fresh thread, where every new page of
// memory costs a fault: names are compared as the caller's own texts, and
// the tables are sized once and reused for every folder.

namespace {

// Below this many names in one folder a stat each is cheaper than reading it.
constexpr size_t kReadFolderFrom = 16;
// A folder is read up to this many entries per name looked for, so that a
// huge folder holding few of the names costs no more than their stats.
constexpr size_t kEntriesPerName = 16;
// Entry type of a name the folder listing did not show.
constexpr unsigned char kNotSeen = 0xff;
constexpr uint32_t kNone = UINT32_MAX;

bool Aborted(const std::atomic<int> *pAbort)
{
    return pAbort != nullptr && pAbort->load(std::memory_order_relaxed) != 0;
}

// Types whose entry is the thing itself; a link or an unknown type needs stat.
bool ListingConfirms(unsigned char type)
{
    switch (type) {
    case DT_REG:
    case DT_DIR:
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK:
        return true;
    default:
        return false;
    }
}

struct ViewHash
{
    size_t operator()(QStringView text) const { return qHash(text, 0); }
};

// Encodes names as the file system spells them, into one reused buffer.
class CNativeName
{
public:
    const char *Of(QStringView text)
    {
        m_bytes.resize(static_cast<size_t>(m_encoder.requiredSpace(text.size())) + 1);
        char *end = m_encoder.appendToBuffer(m_bytes.data(), text);
        *end = '\0';
        return m_bytes.data();
    }
    // As stat() tells it; inside an open folder when one is given, which
    // spares walking the folder's path again.
    bool Exists(QStringView path, DIR *folder = nullptr)
    {
        struct stat st;
        if (folder != nullptr)
            return ::fstatat(::dirfd(folder), Of(path), &st, 0) == 0;
        return ::stat(Of(path), &st) == 0;
    }

private:
    QStringEncoder m_encoder {QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    std::string m_bytes;
};

// The names looked for in one folder, by open addressing (slot -> name
// number), with each name's type as the listing showed it.
class CWantedNames
{
public:
    void Reset(size_t count)
    {
        size_t size = 16;
        while (size < count * 2)
            size *= 2;
        m_slots.assign(size, kNone);
        m_names.clear();
        m_names.reserve(count);
    }
    // Adds a name and gives its number; a repeated name is kept once.
    uint32_t Add(QStringView name)
    {
        const size_t hash = qHash(name, 0);
        uint32_t &slot = Slot(name, hash);
        if (slot == kNone) {
            slot = static_cast<uint32_t>(m_names.size());
            m_names.push_back({name, hash, kNotSeen});
        }
        return slot;
    }
    unsigned char TypeOf(uint32_t number) const { return m_names[number].type; }
    // Notes a listed name; true when it is looked for and was not seen yet.
    bool Note(QStringView name, unsigned char type)
    {
        const uint32_t slot = Slot(name, qHash(name, 0));
        if (slot == kNone || m_names[slot].type != kNotSeen)
            return false;
        m_names[slot].type = type;
        return true;
    }
    size_t Count() const { return m_names.size(); }

private:
    struct Name
    {
        QStringView name;
        size_t hash;
        unsigned char type;
    };
    uint32_t &Slot(QStringView name, size_t hash)
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            if (m_slots[i] == kNone)
                return m_slots[i];
            const Name &known = m_names[m_slots[i]];
            if (known.hash == hash && known.name == name)
                return m_slots[i];
        }
    }

    std::vector<uint32_t> m_slots;
    std::vector<Name> m_names;
};

struct FolderCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using FolderHandle = std::unique_ptr<DIR, FolderCloser>;

// Whether a name a complete listing of the folder lacks is surely missing:
// on file systems that compare names byte for byte, unless the folder folds
// case. Elsewhere (FAT, network and user-space file systems) another
// spelling may reach the same file, so a name not listed is asked.
bool ListingIsExact(DIR *dir)
{
    struct statfs fs;
    if (::fstatfs(::dirfd(dir), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
        return true; // no case folding at all
    case EXT4_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC: {
        long flags = 0;
        return ::ioctl(::dirfd(dir), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) == 0;
    }
    default:
        return false;
    }
}

// Reads the folder until every wanted name was seen or the entry budget is
// spent. True when every entry was read, so a name it lacks is not in the
// folder as spelled.
bool ReadFolder(DIR *dir, CWantedNames &wanted)
{
    QStringDecoder fromBytes(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar name[NAME_MAX + 1];
    size_t budget = wanted.Count() * kEntriesPerName;
    size_t unseen = wanted.Count();
    while (unseen > 0) {
        if (budget-- == 0)
            return false;
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (entry == nullptr)
            return errno == 0;
        const QByteArrayView bytes(entry->d_name);
        if (bytes.size() > NAME_MAX)
            continue;
        fromBytes.resetState();
        const QStringView text(name, fromBytes.appendToBuffer(name, bytes));
        // A name that is not UTF-8 is none of those looked for (they are
        // encoded from text), but decoded it could pass for one of them.
        if (fromBytes.hasError())
            continue;
        if (wanted.Note(text, entry->d_type))
            --unseen;
    }
    return true;
}

// Splits at the last "/": the folder and the name, or false for an empty or
// relative path or one that ends in "/".
bool SplitFolder(const QString &path, QStringView &folder, QStringView &name)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || slash + 1 == path.size())
        return false;
    folder = slash == 0 ? QStringView(u"/") : QStringView(path).left(slash);
    name = QStringView(path).mid(slash + 1);
    return true;
}

} // namespace

bool PathsExist(const std::vector<QString> &paths, std::vector<uint8_t> &exists,
                const std::atomic<int> *pAbort)
{
    exists.assign(paths.size(), 0);
    CNativeName native;
    // The folder of each path by number, and how many paths each holds.
    std::unordered_map<QStringView, uint32_t, ViewHash> folderNumbers;
    std::vector<QStringView> folders;
    std::vector<uint32_t> folderOf(paths.size(), kNone);
    std::vector<uint32_t> nameAt(paths.size(), 0);
    std::vector<size_t> perFolder;
    for (size_t i = 0; i < paths.size(); ++i) {
        QStringView folder, name;
        if (paths[i].isEmpty())
            continue;
        if (!SplitFolder(paths[i], folder, name)) {
            exists[i] = native.Exists(paths[i]);
            continue;
        }
        const auto [it, added] = folderNumbers.emplace(folder, static_cast<uint32_t>(folders.size()));
        if (added) {
            folders.push_back(folder);
            perFolder.push_back(0);
        }
        folderOf[i] = it->second;
        nameAt[i] = static_cast<uint32_t>(name.data() - paths[i].constData());
        ++perFolder[it->second];
    }
    // The paths in folder order: each folder's run starts at firstOf.
    std::vector<size_t> firstOf(folders.size() + 1, 0);
    for (size_t f = 0; f < folders.size(); ++f)
        firstOf[f + 1] = firstOf[f] + perFolder[f];
    std::vector<uint32_t> order(firstOf.back());
    std::vector<size_t> next(firstOf.begin(), firstOf.end() - 1);
    for (size_t i = 0; i < paths.size(); ++i) {
        if (folderOf[i] != kNone)
            order[next[folderOf[i]]++] = static_cast<uint32_t>(i);
    }

    CWantedNames wanted;
    std::vector<uint32_t> numbers; // of each path's name in `wanted`, by place in `order`
    for (size_t f = 0; f < folders.size(); ++f) {
        if (Aborted(pAbort))
            return false;
        const size_t first = firstOf[f];
        const size_t count = firstOf[f + 1] - first;
        // A folder that cannot be read leaves every name to stat.
        FolderHandle dir(count >= kReadFolderFrom ? ::opendir(native.Of(folders[f])) : nullptr);
        bool exact = false;
        if (dir != nullptr) {
            wanted.Reset(count);
            numbers.resize(count);
            for (size_t k = 0; k < count; ++k)
                numbers[k] = wanted.Add(QStringView(paths[order[first + k]]).mid(nameAt[order[first + k]]));
            exact = ReadFolder(dir.get(), wanted) && ListingIsExact(dir.get());
        }
        for (size_t k = 0; k < count; ++k) {
            if (k % 1024 == 1023 && Aborted(pAbort))
                return false;
            const uint32_t i = order[first + k];
            if (dir == nullptr)
                exists[i] = native.Exists(paths[i]);
            else if (ListingConfirms(wanted.TypeOf(numbers[k])))
                exists[i] = 1;
            else if (!(exact && wanted.TypeOf(numbers[k]) == kNotSeen))
                exists[i] = native.Exists(QStringView(paths[i]).mid(nameAt[i]), dir.get());
        }
    }
    return !Aborted(pAbort);
}
