#include "util/PathsExist.h"

#include <QHashFunctions>
#include <QStringDecoder>
#include <QStringEncoder>

#include <climits>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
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
    case DT_REG: case DT_DIR: case DT_FIFO: case DT_SOCK: case DT_CHR: case DT_BLK:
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
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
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
    // Adds a name; a repeated name is kept once.
    void Add(QStringView name)
    {
        uint32_t &slot = Slot(name);
        if (slot == kNone) {
            slot = static_cast<uint32_t>(m_names.size());
            m_names.push_back({name, kNotSeen});
        }
    }
    unsigned char TypeOf(QStringView name)
    {
        const uint32_t slot = Slot(name);
        return slot == kNone ? kNotSeen : m_names[slot].type;
    }
    // Notes a listed name; true when it is looked for and was not seen yet.
    bool Note(QStringView name, unsigned char type)
    {
        const uint32_t slot = Slot(name);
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
        unsigned char type;
    };
    uint32_t &Slot(QStringView name)
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = qHash(name, 0) & mask;; i = (i + 1) & mask) {
            if (m_slots[i] == kNone || m_names[m_slots[i]].name == name)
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

// Reads the folder until every wanted name was seen or the entry budget is
// spent.
void ReadFolder(DIR *dir, CWantedNames &wanted)
{
    QStringDecoder fromBytes(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar name[NAME_MAX + 1];
    size_t budget = wanted.Count() * kEntriesPerName;
    size_t unseen = wanted.Count();
    while (unseen > 0 && budget-- > 0) {
        const dirent *entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        const QByteArrayView bytes(entry->d_name);
        if (bytes.size() > NAME_MAX)
            continue;
        const QStringView text(name, fromBytes.appendToBuffer(name, bytes));
        // A name that is not clean UTF-8 is left to stat, so that it cannot
        // stand for another name through a replacement character.
        if (text.contains(QChar::ReplacementCharacter))
            continue;
        if (wanted.Note(text, entry->d_type))
            --unseen;
    }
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

bool PathsExist(const std::vector<QString> &paths, std::vector<uint8_t> &exists, const std::atomic<int> *pAbort)
{
    exists.assign(paths.size(), 0);
    CNativeName native;
    // The folder of each path by number, and how many paths each holds.
    std::unordered_map<QStringView, uint32_t, ViewHash> folderNumbers;
    std::vector<QStringView> folders;
    std::vector<uint32_t> folderOf(paths.size(), kNone);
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
    for (size_t f = 0; f < folders.size(); ++f) {
        if (Aborted(pAbort))
            return false;
        // A folder that cannot be read leaves every name to stat.
        FolderHandle dir(perFolder[f] >= kReadFolderFrom ? ::opendir(native.Of(folders[f])) : nullptr);
        QStringView folder, name;
        if (dir != nullptr) {
            wanted.Reset(perFolder[f]);
            for (size_t k = firstOf[f]; k < firstOf[f + 1]; ++k) {
                SplitFolder(paths[order[k]], folder, name);
                wanted.Add(name);
            }
            ReadFolder(dir.get(), wanted);
        }
        for (size_t k = firstOf[f]; k < firstOf[f + 1]; ++k) {
            if ((k - firstOf[f]) % 1024 == 1023 && Aborted(pAbort))
                return false;
            const QString &path = paths[order[k]];
            SplitFolder(path, folder, name);
            if (dir != nullptr)
                exists[order[k]] = ListingConfirms(wanted.TypeOf(name)) || native.Exists(name, dir.get());
            else
                exists[order[k]] = native.Exists(path);
        }
    }
    return !Aborted(pAbort);
}
