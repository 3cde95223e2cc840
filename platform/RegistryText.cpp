#include "platform/RegistryText.h"

#include <QStringDecoder>
#include <QtEndian>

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

struct Cursor {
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

bool ReadHexBytes(const QString &text, QByteArray &out)
{
    out.clear();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    for (const QString &part : trimmed.split(QLatin1Char(','))) {
        const QString byte = part.trimmed();
        bool ok = false;
        const uint value = byte.toUInt(&ok, 16);
        if (!ok || byte.size() > 2 || value > 0xff)
            return false;
        out.append(char(value));
    }
    return true;
}

QByteArray Utf16Bytes(const QString &text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

bool DecodeFile(const QByteArray &bytes, QString &text)
{
    if (bytes.startsWith("\xff\xfe")) {
        if (bytes.size() % 2 != 0)
            return false;
        text.resize((bytes.size() - 2) / 2);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 + 2 * i));
        return true;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes.startsWith("\xef\xbb\xbf") ? bytes.mid(3) : bytes);
    return !decoder.hasError();
}

class Parser
{
public:
    Parser(const QString &rootName, RegistryData &out) : m_root(rootName), m_out(out) {}

    bool Run(const QString &text, QString &error)
    {
        QStringList lines = text.split(QLatin1Char('\n'));
        bool seenHeader = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
                continue;
            m_lineNumber = i + 1;
            if (!seenHeader) {
                if (trimmed != QLatin1String(kHeader5) && trimmed != QLatin1String(kHeader4))
                    return Fail(error, QStringLiteral("no registry header"));
                seenHeader = true;
                continue;
            }
            // A hex value goes on over lines that end in a backslash.
            QString logical = trimmed;
            while (logical.endsWith(QLatin1Char('\\')) && !trimmed.startsWith(QLatin1Char('['))
                   && i + 1 < lines.size()) {
                logical.chop(1);
                logical += lines[++i].trimmed();
            }
            const bool ok = logical.startsWith(QLatin1Char('[')) ? KeyLine(logical, error)
                                                                  : ValueLine(logical, error);
            if (!ok)
                return false;
        }
        if (!seenHeader && !text.trimmed().isEmpty())
            return Fail(error, QStringLiteral("no registry header"));
        return true;
    }

private:
    bool Fail(QString &error, const QString &why)
    {
        error = QStringLiteral("line %1: %2").arg(m_lineNumber).arg(why);
        return false;
    }

    bool KeyLine(const QString &line, QString &error)
    {
        if (!line.endsWith(QLatin1Char(']')))
            return Fail(error, QStringLiteral("key line without ']'"));
        QString path = line.mid(1, line.size() - 2);
        const bool remove = path.startsWith(QLatin1Char('-'));
        if (remove)
            path.remove(0, 1);
        const qsizetype slash = path.indexOf(QLatin1Char('\\'));
        const QString root = slash < 0 ? path : path.left(slash);
        if (root.compare(m_root, Qt::CaseInsensitive) != 0)
            return Fail(error, QStringLiteral("key outside %1").arg(m_root));
        const QString below = RegistryData::NormalizePath(slash < 0 ? QString() : path.mid(slash + 1));
        if (remove) {
            m_out.RemoveTree(below);
            m_current = nullptr;
        } else {
            m_current = &m_out.CreateKey(below);
        }
        return true;
    }

    bool ValueLine(const QString &line, QString &error)
    {
        if (!m_current)
            return Fail(error, QStringLiteral("value outside a key"));
        Cursor c{line};
        QString name;
        if (c.Peek() == QLatin1Char('@')) {
            ++c.pos;
        } else if (c.Peek() != QLatin1Char('"') || !ReadQuoted(c, name)) {
            return Fail(error, QStringLiteral("bad value name"));
        }
        c.SkipBlanks();
        if (c.Peek() != QLatin1Char('='))
            return Fail(error, QStringLiteral("'=' missing"));
        ++c.pos;
        c.SkipBlanks();

        if (c.Peek() == QLatin1Char('-') && line.mid(c.pos + 1).trimmed().isEmpty()) {
            RegistryData::RemoveValue(*m_current, name);
            return true;
        }
        quint32 type = REG_NONE;
        QByteArray data;
        if (c.Peek() == QLatin1Char('"')) {
            QString text;
            if (!ReadQuoted(c, text) || !line.mid(c.pos).trimmed().isEmpty())
                return Fail(error, QStringLiteral("bad string value"));
            type = REG_SZ;
            data = Utf16Bytes(text);
        } else if (c.Take(QLatin1StringView("dword:"))) {
            const QString digits = line.mid(c.pos).trimmed();
            bool ok = false;
            const uint value = digits.toUInt(&ok, 16);
            if (!ok || digits.isEmpty() || digits.size() > 8)
                return Fail(error, QStringLiteral("bad dword value"));
            type = REG_DWORD;
            data.resize(4);
            qToLittleEndian<quint32>(value, data.data());
        } else if (c.Take(QLatin1StringView("hex:"))) {
            type = REG_BINARY;
            if (!ReadHexBytes(line.mid(c.pos), data))
                return Fail(error, QStringLiteral("bad hex value"));
        } else if (c.Take(QLatin1StringView("hex("))) {
            const qsizetype close = line.indexOf(QLatin1String("):"), c.pos);
            bool ok = false;
            const QString number = line.mid(c.pos, close - c.pos);
            type = number.toUInt(&ok, 16);
            if (close < 0 || !ok || number.size() > 8 || !ReadHexBytes(line.mid(close + 2), data))
                return Fail(error, QStringLiteral("bad hex value"));
        } else {
            return Fail(error, QStringLiteral("unknown value form"));
        }
        RegistryData::SetValue(*m_current, name, type, data);
        return true;
    }

    QString m_root;
    RegistryData &m_out;
    RegistryKey *m_current = nullptr;
    qsizetype m_lineNumber = 0;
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
        const quint16 unit = qFromLittleEndian<quint16>(data.constData() + 2 * i);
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
    out += prefix;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i > 0) {
            out += ',';
            if (i % kHexBytesPerLine == 0)
                out += "\\\n  ";
        }
        out += QByteArray::number(uchar(data.at(i)), 16).rightJustified(2, '0');
    }
    out += '\n';
}

void WriteValue(QByteArray &out, const RegistryValue &value)
{
    const QByteArray name = value.name.isEmpty()
        ? QByteArray("@=")
        : '"' + Escape(value.name).toUtf8() + "\"=";
    QString text;
    if (value.type == REG_SZ && PlainStringForm(value.data, text)) {
        out += name + '"' + Escape(text).toUtf8() + "\"\n";
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        const quint32 number = qFromLittleEndian<quint32>(value.data.constData());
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
    m_keys.emplace(QString(), RegistryKey{});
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
    const QString normal = NormalizePath(path);
    const auto it = m_keys.find(Fold(normal));
    if (it != m_keys.end())
        return it->second;
    if (!normal.isEmpty())
        CreateKey(ParentOf(normal));
    RegistryKey &key = m_keys[Fold(normal)];
    key.path = normal;
    return key;
}

bool RegistryData::RemoveTree(const QString &path)
{
    const QString folded = Fold(NormalizePath(path));
    if (folded.isEmpty()) { // the root stays; only its content goes
        m_keys.clear();
        m_keys.emplace(QString(), RegistryKey{});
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

void RegistryData::SetValue(RegistryKey &key, const QString &name, quint32 type, const QByteArray &data)
{
    for (RegistryValue &value : key.values) {
        if (value.name.compare(name, Qt::CaseInsensitive) == 0) {
            value.type = type;
            value.data = data;
            return;
        }
    }
    key.values.push_back(RegistryValue{name, type, data});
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

bool RegistryText::Parse(const QByteArray &bytes, const QString &rootName, RegistryData &out,
                         QString *error)
{
    out = RegistryData();
    QString text;
    QString why;
    if (!DecodeFile(bytes, text)) {
        if (error)
            *error = QStringLiteral("not UTF-8 text");
        return false;
    }
    Parser parser(rootName, out);
    if (!parser.Run(text, why)) {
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
