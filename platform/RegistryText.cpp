#include "platform/RegistryText.h"

#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace platform {

namespace {

const char kHeader5[] = "Windows Registry Editor Version 5.00";
const char kHeader4[] = "REGEDIT4";
constexpr int kHexBytesPerLine = 25;

QString ParentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : path.left(slash);
}

// ---- reading -------------------------------------------------------------

struct Cursor
{
    const QString &line;
    qsizetype pos = 0;

    bool AtEnd() const { return pos >= line.size(); }
    QChar Peek() const { return AtEnd() ? QChar() : line.at(pos); }
    void SkipBlanks()
    {
        while (!AtEnd() && (line.at(pos) == QLatin1Char(' ') || line.at(pos) == QLatin1Char('\t')))
            ++pos;
    }
    bool Take(QLatin1StringView word)
    {
        if (line.mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        pos += word.size();
        return true;
    }
};

// A quoted text with the escapes \\ and \"; the cursor stands on the opening quote.
bool ReadQuoted(Cursor &c, QString &out)
{
    ++c.pos;
    out.clear();
    while (!c.AtEnd()) {
        const QChar ch = c.line.at(c.pos++);
        if (ch == QLatin1Char('"'))
            return true;
        if (ch == QLatin1Char('\\') && !c.AtEnd()) {
            const QChar next = c.line.at(c.pos);
            if (next == QLatin1Char('\\') || next == QLatin1Char('"')) {
                out += next;
                ++c.pos;
                continue;
            }
        }
        out += ch;
    }
    return false;
}

enum class HexResult { Ok, Bad, TooLarge };

int HexDigit(char16_t ch)
{
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (ch >= u'a' && ch <= u'f')
        return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F')
        return ch - u'A' + 10;
    return -1;
}

// "01,ff, 2" -> bytes: items of one or two hex digits between commas, blanks
// around them allowed; nothing at all is no bytes.
HexResult ReadHexBytes(QStringView text, QByteArray &out)
{
    out.clear();
    text = text.trimmed();
    if (text.isEmpty())
        return HexResult::Ok;
    for (qsizetype pos = 0; pos <= text.size(); ++pos) {
        qsizetype comma = text.indexOf(QLatin1Char(','), pos);
        if (comma < 0)
            comma = text.size();
        const QStringView item = text.mid(pos, comma - pos).trimmed();
        if (item.isEmpty() || item.size() > 2)
            return HexResult::Bad;
        int value = 0;
        for (const QChar ch : item) {
            const int digit = HexDigit(ch.unicode());
            if (digit < 0)
                return HexResult::Bad;
            value = value * 16 + digit;
        }
        if (out.size() == RegistryData::kMaxValueSize)
            return HexResult::TooLarge;
        out.append(char(value));
        pos = comma;
    }
    return HexResult::Ok;
}

QByteArray Utf16Bytes(const QString &text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<uint16_t>(text.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

// The physical lines of a hive file, one at a time, so that reading takes no
// more than the file and its longest line. A UTF-8 line that does not decode is
// handed out (with replacement characters) marked unreadable: one bad byte
// spoils its line only.
class LineReader
{
public:
    // False for UTF-16 of an odd length: its units cannot be told apart.
    bool Open(const QByteArray &bytes)
    {
        if (bytes.startsWith("\xff\xfe")) {
            if (bytes.size() % 2 != 0)
                return false;
            m_wide.resize((bytes.size() - 2) / 2);
            for (qsizetype i = 0; i < m_wide.size(); ++i)
                m_wide[i] = QChar(qFromLittleEndian<uint16_t>(bytes.constData() + 2 + 2 * i));
            m_isWide = true;
            return true;
        }
        m_narrow = QByteArrayView(bytes);
        if (m_narrow.startsWith("\xef\xbb\xbf"))
            m_narrow = m_narrow.sliced(3);
        return true;
    }

    // The next line without its line break; false at the end.
    bool Next(QString &line, bool &readable)
    {
        const qsizetype size = m_isWide ? m_wide.size() : m_narrow.size();
        if (m_pos > size)
            return false;
        ++m_number;
        readable = true;
        if (m_isWide) {
            qsizetype end = m_wide.indexOf(QLatin1Char('\n'), m_pos);
            end = end < 0 ? size : end;
            line = m_wide.mid(m_pos, end - m_pos);
            m_pos = end + 1;
        } else {
            const void *found =
                m_pos < size ? std::memchr(m_narrow.data() + m_pos, '\n', size_t(size - m_pos)) : nullptr;
            const qsizetype end = found ? static_cast<const char *>(found) - m_narrow.data() : size;
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            line = decoder.decode(m_narrow.sliced(m_pos, end - m_pos));
            readable = !decoder.hasError();
            m_pos = end + 1;
        }
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return true;
    }

    qsizetype Number() const { return m_number; }

private:
    QByteArrayView m_narrow;
    QString m_wide;
    bool m_isWide = false;
    qsizetype m_pos = 0;
    qsizetype m_number = 0;
};

// Reads a hive's lines into RegistryData. What makes the whole file unreadable
// and what only its own line:
//  - the file: no header as the first line that is not blank or a comment, UTF-16
//    of an odd length, and anything beyond RegistryData's limits (key depth, key
//    and value names, value size) or RegistryText::kMaxSize. Such a file was not
//    written by this program, and half of it could be anything;
//  - one line: anything else that does not read (bytes that are not UTF-8, a
//    value form that does not parse, a key line without ']' or of another root,
//    a value outside a key). It is skipped and noted. A skipped key line leaves
//    no current key, so the values below it are skipped too rather than given to
//    the key before it.
// Values are collected per key in tables by case-folded name, so that a key with
// very many values costs what its lines cost; they reach the keys at the end, in
// the order of their first writing.
class Parser
{
public:
    Parser(const QString &rootName, RegistryData &out, RegistryParseNotes &notes)
        : m_root(rootName)
        , m_out(out)
        , m_notes(notes)
    {
    }

    bool Run(const QByteArray &bytes, QString &error)
    {
        LineReader lines;
        if (!lines.Open(bytes))
            return Fail(error, QStringLiteral("UTF-16 text of an odd length"));
        bool seenHeader = false;
        bool seenText = false;
        QString line;
        bool readable = true;
        while (lines.Next(line, readable)) {
            const QString trimmed = line.trimmed();
            seenText = seenText || !trimmed.isEmpty();
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
                continue;
            m_lineNumber = lines.Number();
            if (!seenHeader) {
                if (!readable || (trimmed != QLatin1String(kHeader5) && trimmed != QLatin1String(kHeader4)))
                    return Fail(error, QStringLiteral("no registry header"));
                seenHeader = true;
                continue;
            }
            // A hex value goes on over lines that end in a backslash.
            const bool keyLine = trimmed.startsWith(QLatin1Char('['));
            QString logical = trimmed;
            QString next;
            bool nextReadable = true;
            while (!keyLine && logical.endsWith(QLatin1Char('\\')) && lines.Next(next, nextReadable)) {
                logical.chop(1);
                logical += QStringView(next).trimmed();
                readable = readable && nextReadable;
            }
            Outcome outcome = Outcome::Skip;
            if (!readable)
                m_why = QStringLiteral("not UTF-8 text");
            else
                outcome = keyLine ? KeyLine(logical) : ValueLine(logical);
            if (outcome == Outcome::Fail)
                return Fail(error, m_why);
            if (outcome == Outcome::Skip)
                Skip(keyLine);
        }
        if (!seenHeader && seenText)
            return Fail(error, QStringLiteral("no registry header"));
        Finish();
        return true;
    }

private:
    enum class Outcome { Done, Skip, Fail };

    struct PendingValue
    {
        uint64_t order = 0; // of its first writing
        RegistryValue value;
    };
    struct PendingKey
    {
        RegistryKey *key = nullptr;
        std::map<QString, PendingValue> values; // by case-folded name
    };

    bool Fail(QString &error, const QString &why)
    {
        error = QStringLiteral("line %1: %2").arg(m_lineNumber).arg(why);
        return false;
    }

    Outcome Refuse(const QString &why, Outcome outcome = Outcome::Skip)
    {
        m_why = why;
        return outcome;
    }

    void Skip(bool keyLine)
    {
        if (keyLine)
            m_current = nullptr; // the values below belong to the key that did not read
        ++m_notes.skippedLines;
        if (m_notes.messages.size() < RegistryParseNotes::kMaxMessages)
            m_notes.messages.append(QStringLiteral("line %1: %2").arg(m_lineNumber).arg(m_why));
    }

    Outcome KeyLine(const QString &line)
    {
        if (!line.endsWith(QLatin1Char(']')))
            return Refuse(QStringLiteral("key line without ']'"));
        QStringView path = QStringView(line).mid(1, line.size() - 2);
        const bool remove = path.startsWith(QLatin1Char('-'));
        if (remove)
            path = path.mid(1);
        const qsizetype slash = path.indexOf(QLatin1Char('\\'));
        const QStringView root = slash < 0 ? path : path.left(slash);
        const QStringView below = slash < 0 ? QStringView() : path.mid(slash + 1);
        if (!RegistryData::IsValidKeyPath(below))
            return Refuse(QStringLiteral("key path deeper than %1 or a key name longer than %2")
                              .arg(RegistryData::kMaxKeyDepth)
                              .arg(RegistryData::kMaxKeyNameLength),
                          Outcome::Fail);
        if (root.compare(m_root, Qt::CaseInsensitive) != 0)
            return Refuse(QStringLiteral("key outside %1").arg(m_root));
        const QString normal = RegistryData::NormalizePath(below.toString());
        const QString folded = RegistryData::Fold(normal);
        m_current = nullptr;
        if (remove) {
            m_out.RemoveTree(normal);
            ForgetValues(folded);
        } else {
            PendingKey &pending = m_values[folded];
            if (!pending.key) {
                const size_t before = m_out.Keys().size();
                pending.key = &m_out.CreateKey(normal);
                // Each key made is written as a line of its own: charge it the
                // longest path it may have.
                if (!Charge(int64_t(m_out.Keys().size() - before) * (normal.size() + m_root.size() + 4)))
                    return TooMuch();
            }
            m_current = &pending;
        }
        return Outcome::Done;
    }

    // Drops the collected values of a removed key and of everything below it.
    void ForgetValues(const QString &folded)
    {
        if (folded.isEmpty()) {
            m_values.clear();
            return;
        }
        m_values.erase(folded);
        const QString prefix = folded + QLatin1Char('\\');
        auto end = m_values.lower_bound(prefix);
        const auto begin = end;
        while (end != m_values.end() && end->first.startsWith(prefix))
            ++end;
        m_values.erase(begin, end);
    }

    Outcome ValueLine(const QString &line)
    {
        if (!m_current)
            return Refuse(QStringLiteral("value outside a key"));
        Cursor c {line};
        QString name;
        if (c.Peek() == QLatin1Char('@')) {
            ++c.pos;
        } else if (c.Peek() != QLatin1Char('"') || !ReadQuoted(c, name)) {
            return Refuse(QStringLiteral("bad value name"));
        }
        if (name.size() > RegistryData::kMaxValueNameLength)
            return Refuse(QStringLiteral("value name longer than %1").arg(RegistryData::kMaxValueNameLength),
                          Outcome::Fail);
        c.SkipBlanks();
        if (c.Peek() != QLatin1Char('='))
            return Refuse(QStringLiteral("'=' missing"));
        ++c.pos;
        c.SkipBlanks();
        const QStringView rest = QStringView(line).mid(c.pos);

        if (c.Peek() == QLatin1Char('-') && rest.mid(1).trimmed().isEmpty()) {
            m_current->values.erase(RegistryData::Fold(name));
            return Outcome::Done;
        }
        uint32_t type = REG_NONE;
        QByteArray data;
        if (c.Peek() == QLatin1Char('"')) {
            QString text;
            if (!ReadQuoted(c, text) || !QStringView(line).mid(c.pos).trimmed().isEmpty())
                return Refuse(QStringLiteral("bad string value"));
            if (text.size() > RegistryData::kMaxValueSize / 2)
                return TooLarge();
            type = REG_SZ;
            data = Utf16Bytes(text);
        } else if (c.Take(QLatin1StringView("dword:"))) {
            const QStringView digits = rest.mid(6).trimmed();
            bool ok = false;
            const uint value = digits.toUInt(&ok, 16);
            if (!ok || digits.isEmpty() || digits.size() > 8)
                return Refuse(QStringLiteral("bad dword value"));
            type = REG_DWORD;
            data.resize(4);
            qToLittleEndian<uint32_t>(value, data.data());
        } else if (c.Take(QLatin1StringView("hex:"))) {
            type = REG_BINARY;
            const HexResult hex = ReadHexBytes(rest.mid(4), data);
            if (hex != HexResult::Ok)
                return hex == HexResult::TooLarge ? TooLarge() : Refuse(QStringLiteral("bad hex value"));
        } else if (c.Take(QLatin1StringView("hex("))) {
            const qsizetype close = line.indexOf(QLatin1String("):"), c.pos);
            bool ok = false;
            const QStringView number = QStringView(line).mid(c.pos, close < 0 ? 0 : close - c.pos);
            type = number.toUInt(&ok, 16);
            if (close < 0 || !ok || number.size() > 8)
                return Refuse(QStringLiteral("bad hex value"));
            const HexResult hex = ReadHexBytes(QStringView(line).mid(close + 2), data);
            if (hex != HexResult::Ok)
                return hex == HexResult::TooLarge ? TooLarge() : Refuse(QStringLiteral("bad hex value"));
        } else {
            return Refuse(QStringLiteral("unknown value form"));
        }
        // At least this much of a written hive: the name, two hex digits a byte
        // or one byte a UTF-16 unit, and the line's punctuation.
        if (!Charge(name.size() + data.size() / 2 + 4))
            return TooMuch();
        PendingValue &pending = m_current->values[RegistryData::Fold(name)];
        if (pending.order == 0) {
            pending.order = ++m_order;
            pending.value.name = name; // the first spelling stays
        }
        pending.value.type = type;
        pending.value.data = std::move(data);
        return Outcome::Done;
    }

    // Counts what the hive would take once written; false past RegistryText::kMaxSize.
    bool Charge(int64_t bytes)
    {
        m_written += bytes;
        return m_written <= RegistryText::kMaxSize;
    }

    Outcome TooMuch()
    {
        return Refuse(QStringLiteral("content larger than %1 MiB once written")
                          .arg(RegistryText::kMaxSize >> 20),
                      Outcome::Fail);
    }

    Outcome TooLarge()
    {
        return Refuse(QStringLiteral("value larger than %1 bytes").arg(RegistryData::kMaxValueSize),
                      Outcome::Fail);
    }

    // Hands the collected values to their keys in the order of their first writing.
    void Finish()
    {
        for (auto &[folded, pending] : m_values) {
            std::vector<PendingValue *> ordered;
            ordered.reserve(pending.values.size());
            for (auto &[name, value] : pending.values)
                ordered.push_back(&value);
            std::sort(ordered.begin(), ordered.end(),
                      [](const PendingValue *a, const PendingValue *b) { return a->order < b->order; });
            pending.key->values.clear();
            pending.key->values.reserve(ordered.size());
            for (PendingValue *value : ordered)
                pending.key->values.push_back(std::move(value->value));
        }
        m_values.clear();
    }

    QString m_root;
    RegistryData &m_out;
    RegistryParseNotes &m_notes;
    std::map<QString, PendingKey> m_values; // by case-folded key path
    PendingKey *m_current = nullptr;
    uint64_t m_order = 0;
    int64_t m_written = 0; // see Charge
    qsizetype m_lineNumber = 0;
    QString m_why;
};

// ---- writing -------------------------------------------------------------

QString Escape(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return out;
}

// A REG_SZ is written as "text" only when reading that text back gives the same
// bytes: whole UTF-16 units, no zero, no line break or other control character,
// no lone surrogate (it would not survive UTF-8).
bool PlainStringForm(const QByteArray &data, QString &text)
{
    if (data.size() % 2 != 0)
        return false;
    text.resize(data.size() / 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uint16_t unit = qFromLittleEndian<uint16_t>(data.constData() + 2 * i);
        if (unit < 0x20 || unit == 0x7f)
            return false;
        text[i] = QChar(unit);
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            return false;
    }
    return true;
}

void WriteHex(QByteArray &out, const QByteArray &prefix, const QByteArray &data)
{
    static const char kDigits[] = "0123456789abcdef";
    out += prefix;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i > 0) {
            out += ',';
            if (i % kHexBytesPerLine == 0)
                out += "\\\n  ";
        }
        const uchar byte = uchar(data.at(i));
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xf];
    }
    out += '\n';
}

void WriteValue(QByteArray &out, const RegistryValue &value)
{
    const QByteArray name =
        value.name.isEmpty() ? QByteArray("@=") : '"' + Escape(value.name).toUtf8() + "\"=";
    QString text;
    if (value.type == REG_SZ && PlainStringForm(value.data, text)) {
        out += name + '"' + Escape(text).toUtf8() + "\"\n";
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        const uint32_t number = qFromLittleEndian<uint32_t>(value.data.constData());
        out += name + "dword:" + QByteArray::number(number, 16).rightJustified(8, '0') + '\n';
    } else if (value.type == REG_BINARY) {
        WriteHex(out, name + "hex:", value.data);
    } else {
        WriteHex(out, name + "hex(" + QByteArray::number(value.type, 16) + "):", value.data);
    }
}

} // namespace

// ---- RegistryData --------------------------------------------------------

RegistryData::RegistryData()
{
    m_keys.emplace(QString(), RegistryKey {});
}

bool RegistryData::IsValidKeyPath(QStringView path)
{
    int depth = 0;
    qsizetype nameLength = 0;
    for (const QChar ch : path) {
        if (ch == QLatin1Char('\\')) {
            nameLength = 0;
            continue;
        }
        if (nameLength++ == 0 && ++depth > kMaxKeyDepth)
            return false;
        if (nameLength > kMaxKeyNameLength)
            return false;
    }
    return true;
}

QString RegistryData::NormalizePath(const QString &path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

const RegistryKey *RegistryData::FindKey(const QString &path) const
{
    const auto it = m_keys.find(Fold(NormalizePath(path)));
    return it == m_keys.end() ? nullptr : &it->second;
}

RegistryKey *RegistryData::FindKey(const QString &path)
{
    const auto it = m_keys.find(Fold(NormalizePath(path)));
    return it == m_keys.end() ? nullptr : &it->second;
}

RegistryKey &RegistryData::CreateKey(const QString &path)
{
    // The missing keys from this one up to the first that exists (the root always
    // does), then made from the top down.
    std::vector<QString> missing;
    QString normal = NormalizePath(path);
    auto it = m_keys.find(Fold(normal));
    while (it == m_keys.end()) {
        missing.push_back(normal);
        normal = ParentOf(normal);
        it = m_keys.find(Fold(normal));
    }
    for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
        it = m_keys.emplace(Fold(*made), RegistryKey {}).first;
        it->second.path = *made;
    }
    return it->second;
}

bool RegistryData::RemoveTree(const QString &path)
{
    const QString folded = Fold(NormalizePath(path));
    if (folded.isEmpty()) { // the root stays; only its content goes
        m_keys.clear();
        m_keys.emplace(QString(), RegistryKey {});
        return true;
    }
    if (m_keys.erase(folded) == 0)
        return false;
    // Subkeys are not always next to their parent in this order ("a b" sorts
    // between "a" and "a\\b"), so they are found by their own prefix.
    const QString prefix = folded + QLatin1Char('\\');
    auto end = m_keys.lower_bound(prefix);
    const auto begin = end;
    while (end != m_keys.end() && end->first.startsWith(prefix))
        ++end;
    m_keys.erase(begin, end);
    return true;
}

QStringList RegistryData::SubkeyNames(const QString &path) const
{
    const QString folded = Fold(NormalizePath(path));
    const QString prefix = folded.isEmpty() ? QString() : folded + QLatin1Char('\\');
    QStringList names;
    for (auto it = m_keys.lower_bound(prefix); it != m_keys.end(); ++it) {
        if (!it->first.startsWith(prefix))
            break;
        const QString rest = it->first.mid(prefix.size());
        if (rest.isEmpty() || rest.contains(QLatin1Char('\\')))
            continue;
        names.append(it->second.path.mid(it->second.path.lastIndexOf(QLatin1Char('\\')) + 1));
    }
    return names;
}

bool RegistryData::HasSubkeys(const QString &path) const
{
    return !SubkeyNames(path).isEmpty();
}

const RegistryValue *RegistryData::FindValue(const RegistryKey &key, const QString &name)
{
    for (const RegistryValue &value : key.values) {
        if (value.name.compare(name, Qt::CaseInsensitive) == 0)
            return &value;
    }
    return nullptr;
}

void RegistryData::SetValue(RegistryKey &key, const QString &name, uint32_t type, const QByteArray &data)
{
    for (RegistryValue &value : key.values) {
        if (value.name.compare(name, Qt::CaseInsensitive) == 0) {
            value.type = type;
            value.data = data;
            return;
        }
    }
    key.values.push_back(RegistryValue {name, type, data});
}

bool RegistryData::RemoveValue(RegistryKey &key, const QString &name)
{
    for (auto it = key.values.begin(); it != key.values.end(); ++it) {
        if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
            key.values.erase(it);
            return true;
        }
    }
    return false;
}

bool RegistryData::operator==(const RegistryData &other) const
{
    if (m_keys.size() != other.m_keys.size())
        return false;
    for (auto a = m_keys.begin(), b = other.m_keys.begin(); a != m_keys.end(); ++a, ++b) {
        if (a->first != b->first || a->second.path != b->second.path
            || a->second.values.size() != b->second.values.size())
            return false;
        for (size_t i = 0; i < a->second.values.size(); ++i) {
            const RegistryValue &x = a->second.values[i];
            const RegistryValue &y = b->second.values[i];
            if (x.name != y.name || x.type != y.type || x.data != y.data)
                return false;
        }
    }
    return true;
}

// ---- RegistryText --------------------------------------------------------

bool RegistryText::Parse(const QByteArray &bytes, const QString &rootName, RegistryData &out, QString *error,
                         RegistryParseNotes *notes)
{
    out = RegistryData();
    RegistryParseNotes ownNotes;
    RegistryParseNotes &noted = notes ? *notes : ownNotes;
    noted = RegistryParseNotes();
    QString why;
    Parser parser(rootName, out, noted);
    if (bytes.size() > kMaxSize) {
        if (error)
            *error = QStringLiteral("larger than %1 MiB").arg(kMaxSize >> 20);
        return false;
    }
    if (!parser.Run(bytes, why)) {
        out = RegistryData();
        if (error)
            *error = why;
        return false;
    }
    return true;
}

QByteArray RegistryText::Serialize(const RegistryData &data, const QString &rootName)
{
    QByteArray out = QByteArray(kHeader5) + "\n";
    const QByteArray root = rootName.toUtf8();
    for (const auto &[folded, key] : data.Keys()) {
        if (folded.isEmpty() && key.values.empty())
            continue;
        out += "\n[" + root + (key.path.isEmpty() ? QByteArray() : "\\" + key.path.toUtf8()) + "]\n";
        for (const RegistryValue &value : key.values)
            WriteValue(out, value);
    }
    return out;
}

} // namespace platform
