#include "util/PathNames.h"

#include "util/FileRoutines.h"

namespace {

const QChar kSep = QLatin1Char('/');
const QString kTempSuffix = QStringLiteral(".qn#");

QString TrimBlanks(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

bool IsForbiddenInName(char16_t c)
{
    switch (c) {
    case 0x00AE:
    case 0x0095:
    case u' ':
    case u'\\':
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}

bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Characters that show nothing of their own: Unicode's default-ignorable code
// points and the interlinear annotation marks. Visible format characters (the
// Arabic number signs) are not among them.
bool IsInvisible(char32_t c)
{
    static constexpr struct
    {
        char32_t first, last;
    } kInvisible[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const auto &range : kInvisible)
        if (c >= range.first && c <= range.last)
            return true;
    return false;
}

// Invisible, but part of the spelling: the joiners shape Persian and Indic
// words and emoji sequences, the variation selectors pick a glyph.
bool IsSpellingMark(char32_t c)
{
    return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)
        || (c >= 0x180B && c <= 0x180D) || c == 0x180F;
}

// Dropped from names: direction controls, zero-width spaces and other
// invisible characters would make a name lie about its type.
bool IsDroppedFromName(char32_t c)
{
    return IsInvisible(c) && !IsSpellingMark(c);
}

// UTF-8 length of the code point that starts at `i`; `units` gets 1 or 2.
int Utf8Bytes(const QString &text, qsizetype i, int &units)
{
    const char16_t c = text[i].unicode();
    units = 1;
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        units = 2;
        return 4;
    }
    return 3;
}

int Utf8Size(const QString &text)
{
    int bytes = 0, units = 0;
    for (qsizetype i = 0; i < text.size(); i += units)
        bytes += Utf8Bytes(text, i, units);
    return bytes;
}

// The longest head of `text` of at most `maxBytes` UTF-8 bytes, never splitting
// a surrogate pair.
QString CutToUtf8(const QString &text, int maxBytes)
{
    int bytes = 0, units = 0;
    qsizetype i = 0;
    for (; i < text.size(); i += units) {
        const int n = Utf8Bytes(text, i, units);
        if (bytes + n > maxBytes)
            break;
        bytes += n;
    }
    return text.left(i);
}

// Extensions longer than this are not worth keeping whole when a name is cut.
constexpr int kMaxKeptExtensionBytes = 32;

// Cuts `base` so that base + suffix fits in `maxBytes`.
QString FitBase(const QString &base, const QString &suffix, int maxBytes)
{
    const int room = maxBytes - Utf8Size(suffix);
    return room <= 0 ? QString() : CutToUtf8(base, room);
}

struct NameParts
{
    QString folder; // with its trailing "/", or empty
    QString base;   // file name without the extension
    QString ext;    // with its ".", or empty
};

// The extension is taken from the file name only: a "." in a folder name
// must never move the counter into the folder part.
NameParts SplitForCounter(const QString &path)
{
    NameParts parts;
    const qsizetype slash = path.lastIndexOf(kSep);
    parts.folder = path.left(slash + 1);
    const QString leaf = path.mid(slash + 1);
    const qsizetype dot = leaf.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        parts.base = leaf.left(dot);
        parts.ext = leaf.mid(dot);
    } else {
        parts.base = leaf;
    }
    return parts;
}

// "base (n).ext" (n = 0: "base.ext"), its file name cut so that it still fits
// with `reservedSuffix` appended.
QString PatternName(const NameParts &parts, int n, const QString &reservedSuffix)
{
    QString tail = n > 0 ? QStringLiteral(" (%1)").arg(n) : QString();
    QString ext = parts.ext;
    if (Utf8Size(ext) > kMaxKeptExtensionBytes) {
        // An absurd extension is treated as part of the base.
        return parts.folder + FitBase(parts.base + ext, tail + reservedSuffix, kMaxFileNameBytes) + tail;
    }
    return parts.folder + FitBase(parts.base, tail + ext + reservedSuffix, kMaxFileNameBytes) + tail + ext;
}

enum class Reservation { Reserved, Taken, Unreservable };

// Creates the name empty and exclusively, so no other caller can get it. A
// missing folder is created first: downloads into a new folder started
// together must not share a file either.
Reservation Reserve(const QString &path)
{
    if (CreateEmptyFile(path))
        return Reservation::Reserved;
    if (FileExists(path))
        return Reservation::Taken;
    const QString folder = GetDirectoryPart(path);
    if (!folder.isEmpty() && !FileExists(folder)) {
        CreateDirectoryPath(folder);
        if (CreateEmptyFile(path))
            return Reservation::Reserved;
        if (FileExists(path))
            return Reservation::Taken;
    }
    // A folder that refuses files: the later open reports why.
    return Reservation::Unreservable;
}

// The upper bound keeps a folder that refuses every name from looping forever.
constexpr int kMaxCounter = 100000;

} // namespace

void SplitPath(const QString &path, QString &folder, QString &name)
{
    const QString trimmed = TrimBlanks(path);
    if (trimmed.isEmpty() || trimmed.endsWith(kSep))
        return;
    const qsizetype slash = trimmed.lastIndexOf(kSep);
    if (slash < 0) {
        folder.clear();
        name = trimmed;
        return;
    }
    folder = trimmed.left(slash + 1);
    name = trimmed.mid(slash + 1);
}

void JoinPath(QString &path, const QString &folder, const QString &name)
{
    const QString f = TrimBlanks(folder);
    const QString n = TrimBlanks(name);
    if (f.isEmpty() || f.endsWith(kSep))
        path = f + n;
    else
        path = f + kSep + n;
}

void ReplaceFileName(QString &path, const QString &newName)
{
    QString folder, name;
    SplitPath(path, folder, name);
    if (!newName.isEmpty())
        name = newName;
    JoinPath(path, folder, name);
}

void ReplaceFolder(QString &path, const QString &newFolder)
{
    QString folder, name;
    SplitPath(path, folder, name);
    if (!newFolder.isEmpty())
        folder = newFolder;
    JoinPath(path, folder, name);
}

void MakeValidFileName(QString &name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (IsForbiddenInName(c)) {
            out.append(QLatin1Char('_'));
        } else if (IsControl(c)) {
            continue;
        } else if (IsDroppedFromName(c)) {
            continue;
        } else if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const char32_t point = QChar::surrogateToUcs4(c, name[i + 1].unicode());
            ++i;
            if (!IsDroppedFromName(point)) {
                out.append(name[i - 1]);
                out.append(name[i]);
            }
        } else if (QChar::isSurrogate(c)) {
            out.append(QLatin1Char('_'));
        } else {
            out.append(name[i]);
        }
    }
    if (out.isEmpty())
        out = QStringLiteral("_");
    if (out[0] == QLatin1Char('.') || out[0] == QLatin1Char('-'))
        out[0] = QLatin1Char('_');
    if (Utf8Size(out) > kMaxFileNameBytes) {
        const NameParts parts = SplitForCounter(out);
        out = PatternName(parts, 0, QString());
    }
    name = out;
}

void MakeUniqueFileName(QString &uniquePath, const QString &path)
{
    const NameParts parts = SplitForCounter(path);
    for (int n = 0; n <= kMaxCounter; ++n) {
        const QString candidate = n == 0 ? path : PatternName(parts, n, QString());
        if (Reserve(candidate) != Reservation::Taken) {
            uniquePath = candidate;
            return;
        }
    }
    uniquePath = path;
}

int MakeUniqueDownloadNames(const QString &path, QString &fileName, QString &tempFileName)
{
    const NameParts parts = SplitForCounter(path);
    for (int n = 0; n <= kMaxCounter; ++n) {
        const QString candidate = PatternName(parts, n, kTempSuffix);
        if (FileExists(candidate))
            continue;
        if (Reserve(candidate + kTempSuffix) == Reservation::Taken)
            continue;
        fileName = candidate;
        tempFileName = candidate + kTempSuffix;
        return candidate == path ? 0 : 1;
    }
    fileName = path;
    tempFileName = path + kTempSuffix;
    return 0;
}

bool IsVideoFileExt(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = fileName.mid(dot + 1);
    for (const char *video : {"flv", "mp4", "on2", "flh"}) {
        if (ext.compare(QLatin1String(video), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
