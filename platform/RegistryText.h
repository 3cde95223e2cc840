#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

namespace platform {

// Value types, numbered as the Windows registry numbers them (the hive files
// carry these numbers in "hex(N):" lines).
enum RegistryType : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

struct RegistryValue
{
    QString name; // as first written; "" is the key's default value
    uint32_t type = REG_NONE;
    QByteArray data; // raw bytes; REG_SZ holds UTF-16LE units
};

struct RegistryKey
{
    QString path;                      // below the hive root, components joined by '\', as first written
    std::vector<RegistryValue> values; // in the order they were first written
};

// The content of one hive: keys by case-folded path. The root key has the path ""
// and always exists. Key paths and value names compare without regard to case.
class RegistryData
{
public:
    RegistryData();

    // The registry's own limits on names (a key's name is one component of its
    // path) and this program's on depth and size. A hive file beyond them is not
    // one this program wrote and is refused whole; the program cannot write past them.
    static constexpr int kMaxKeyDepth = 64; // components below the hive's root
    static constexpr int kMaxKeyNameLength = 255;
    static constexpr int kMaxValueNameLength = 16383;
    static constexpr qsizetype kMaxValueSize = 1024 * 1024; // bytes of data

    // True when the path, once normalised, keeps within the depth and key-name
    // limits. Its cost grows with the path's length only.
    static bool IsValidKeyPath(QStringView path);
    // "a\\B\\\\c\\" -> "a\\B\\c": components split at '\', empty ones dropped.
    static QString NormalizePath(const QString &path);
    static QString Fold(const QString &text) { return text.toCaseFolded(); }

    const RegistryKey *FindKey(const QString &path) const;
    RegistryKey *FindKey(const QString &path);
    // Creates the key and any missing parent; returns the existing one otherwise.
    RegistryKey &CreateKey(const QString &path);
    // Removes the key and everything below it; false when it did not exist.
    bool RemoveTree(const QString &path);
    // Names of the direct subkeys, in case-folded order.
    QStringList SubkeyNames(const QString &path) const;
    bool HasSubkeys(const QString &path) const;

    static const RegistryValue *FindValue(const RegistryKey &key, const QString &name);
    static void SetValue(RegistryKey &key, const QString &name, uint32_t type, const QByteArray &data);
    static bool RemoveValue(RegistryKey &key, const QString &name);

    const std::map<QString, RegistryKey> &Keys() const { return m_keys; }
    bool operator==(const RegistryData &other) const;

private:
    std::map<QString, RegistryKey> m_keys;
};

// What a parse left out: the lines it skipped, with the reasons of the first few.
struct RegistryParseNotes
{
    static constexpr int kMaxMessages = 20;
    qsizetype skippedLines = 0;
    QStringList messages; // "line N: why", at most kMaxMessages
};

// The text form of a hive: a Windows registry export ("Windows Registry Editor
// Version 5.00", [key] lines, "name"="text", dword:, hex:, hex(N):) in UTF-8.
// Every key line starts with the hive's root name (HKEY_CURRENT_USER, ...).
class RegistryText
{
public:
    // The largest hive text. Longer text is refused, and so is text whose content
    // would take more than this once written (keys it creates implicitly, such as
    // the parents of a deep key, are written out in full): the program never
    // writes such a hive, and reading one would cost many times its length.
    static constexpr int64_t kMaxSize = 16 * 1024 * 1024;

    // False (with a reason, `out` empty) when the text is not a hive this program
    // can read: no header line first, UTF-16 of an odd length, or anything beyond
    // RegistryData's limits or kMaxSize. A line that is damaged in itself (not UTF-8, a value
    // form or key line that does not read, a key of another root, a value outside
    // a key) is skipped and noted, and so are the values below a skipped key line;
    // the rest loads. An empty file is an empty hive. Accepts CRLF or LF, a UTF-8
    // or UTF-16LE byte-order mark, ';' comments, continued hex lines and "=-" /
    // "[-key]". The cost grows with the text's length only.
    static bool Parse(const QByteArray &bytes, const QString &rootName, RegistryData &out,
                      QString *error = nullptr, RegistryParseNotes *notes = nullptr);
    // Writes every value so that Parse gives back exactly the same types and bytes.
    static QByteArray Serialize(const RegistryData &data, const QString &rootName);
};

} // namespace platform
