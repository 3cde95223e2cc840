/*
 * Computes the rows of a numbered download series from two templates and two counters. FillURLList
 * stores the address template, its '#' runs, the start and the row count; FillNewNames does the
 * same for the new names, whose rows and end follow from the address range. Url and NewName then
 * build a single row on request by adding the row to the start and writing the value into each
 * run. Row numbers are therefore only meaningful until the next FillURLList.
 */
#include "dialogs/batch/BatchModel.h"

#include <algorithm>
#include <limits>

namespace {

// Sums and differences of two counters are formed in 64 bits and brought back here, so they stop
// at the int32_t limits instead of wrapping.
int32_t Clamp32(int64_t value)
{
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// atoi's reading: leading blanks, one sign, the digits up to the first other
// character; no digits give 0. Saturates instead of overflowing.
int32_t ReadDecimal(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    int64_t value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // The limit is one above the largest int32_t so that -2147483648 can still be read;
        // without the minus sign the same digits saturate to 2147483647. Stopping here also keeps
        // a long row of digits from overflowing the 64-bit value.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            break;
    }
    return Clamp32(negative ? -value : value);
}

QString PadLeft(const QString &text, int width, QChar fill)
{
    return text.size() >= width ? text : QString(width - text.size(), fill) + text;
}

QString AfterLastSlash(const QString &text)
{
    const int slash = int(text.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? text : text.mid(slash + 1);
}

// Literal text with every run replaced by its field.
template <typename Field>
QString ExpandRuns(const QString &text, const std::vector<HASH_RUN> &runs, Field field)
{
    // The runs must come from this same text, in ascending order. For "a##b#" they are {1,2} and
    // {4,4}: "a", a field of width 2, "b" and a field of width 1 are joined, with at marking the
    // first character not yet copied.
    QString out;
    out.reserve(text.size() + 8);
    int32_t at = 0;
    for (const HASH_RUN &run : runs) {
        out += QStringView(text).mid(at, run.first - at);
        out += field(run.last - run.first + 1);
        at = run.last + 1;
    }
    out += QStringView(text).mid(at);
    return out;
}

} // namespace

// In "ba" the 'a' adds 0 * 1 and the 'b' 1 * 26, giving 26. Reading "1b" stops at the '1' with
// value 1 and false, while "b1" stops at once with value 0. Blanks around the text are ignored,
// and an empty text is 0 and true.
bool LettersToNumber(const QString &text, int32_t &value)
{
    value = 0;
    const QString trimmed = text.trimmed();
    int64_t sum = 0, weight = 1;
    for (int i = int(trimmed.size()) - 1; i >= 0; --i) {
        const QChar c = trimmed.at(i);
        if (c < QLatin1Char('a') || c > QLatin1Char('z')) {
            value = Clamp32(sum);
            return false;
        }
        // Leading 'a's add nothing; stop growing the weight once it cannot matter.
        sum = std::min<int64_t>(sum + (c.unicode() - 'a') * weight, std::numeric_limits<int32_t>::max());
        weight = std::min<int64_t>(weight * 26, int64_t(1) << 40);
    }
    value = Clamp32(sum);
    return true;
}

// Digits are produced from the last to the first: 27 leaves remainder 1 and then 1, giving "bb".
// The loop body runs at least once so that 0 becomes "a"; negative values are written as 0.
void NumberToLetters(int32_t value, QString &text)
{
    text.clear();
    uint32_t rest = value < 0 ? 0 : uint32_t(value);
    do {
        text.prepend(QChar(u'a' + rest % 26));
        rest /= 26;
    } while (rest != 0);
}

int CBatchModel::FindHashRuns(const QString &text, std::vector<HASH_RUN> &runs, int limit)
{
    runs.clear();
    const int size = int(text.size());
    for (int at = 0; at < size && int(runs.size()) < limit;) {
        const int first = int(text.indexOf(QLatin1Char('#'), at));
        if (first < 0)
            break;
        int last = first;
        while (last + 1 < size && text.at(last + 1) == QLatin1Char('#'))
            ++last;
        runs.push_back({first, last});
        // Continues behind the whole run, so "a##b#" yields {1,2} and {4,4} and no run is found
        // twice.
        at = last + 1;
    }
    return int(runs.size());
}

int32_t CBatchModel::ReadCounter(const QString &text, COUNTING mode)
{
    if (mode == COUNT_NUMBERS)
        return ReadDecimal(text);
    int32_t value = 0;
    // The result is ignored on purpose of partial texts: what was read before a wrong character
    // still counts, and an empty text counts as 0.
    LettersToNumber(text, value);
    return value;
}

QString CBatchModel::UrlField(int32_t value, int width, COUNTING mode)
{
    if (mode == COUNT_LETTERS) {
        QString letters;
        NumberToLetters(value, letters);
        return PadLeft(letters, width, QLatin1Char('a'));
    }
    // The sign is part of the padded text: 7 in width 3 is "007", but -5 is "0-5".
    return PadLeft(QString::number(value), width, QLatin1Char('0'));
}

QString CBatchModel::RenameField(int32_t value, int width, COUNTING mode)
{
    if (mode == COUNT_LETTERS)
        return UrlField(value, width, mode);
    // The sign is taken off before padding, so -5 in width 3 is "-005". Negating in 64 bits
    // matters for the smallest int32_t, whose positive value does not fit in 32 bits.
    const QString digits = PadLeft(QString::number(int64_t(value) < 0 ? -int64_t(value) : int64_t(value)),
                                   width, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

bool CBatchModel::HasDownloadScheme(const QString &text)
{
    for (const char *scheme : {"https://", "http://", "ftp://"}) {
        if (text.contains(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void CBatchModel::FillURLList(const QString &urlTemplate, const RANGE &range, bool *renameTemplateChanged)
{
    if (renameTemplateChanged)
        *renameTemplateChanged = false;
    if (urlTemplate.compare(m_lastUrlTemplate, Qt::CaseInsensitive) != 0) {
        m_lastUrlTemplate = urlTemplate;
        if (urlTemplate.contains(QLatin1Char('/'))) {
            SetRenameTemplate(AfterLastSlash(urlTemplate));
            if (renameTemplateChanged)
                *renameTemplateChanged = true;
        }
    }
    // The set holds row numbers, which may stand for other addresses after a change of template or
    // range.
    m_unchecked.clear();
    m_urlMode = range.mode;
    m_urlStart = ReadCounter(range.start, range.mode);
    const int32_t end = ReadCounter(range.end, range.mode);
    m_rangeSize = Clamp32(int64_t(end) - m_urlStart);
    // Both ends count: 1 to 10 has range size 9 and 10 rows. A template without '#' has no rows,
    // and an end before the start gives zero or less, which the clamp turns into 0.
    const int64_t rows = FindHashRuns(m_lastUrlTemplate, m_urlRuns) == 0 ? 0 : int64_t(end) - m_urlStart + 1;
    m_rowCount = int(std::clamp<int64_t>(rows, 0, std::numeric_limits<int>::max()));
}

void CBatchModel::FillNewNames(const QString &renameTemplate, COUNTING mode, const QString &start)
{
    // Set before SetRenameTemplate, which chooses its limit of runs by this mode.
    m_renameMode = mode;
    SetRenameTemplate(renameTemplate);
    m_renameStart = ReadCounter(start, mode);
}

void CBatchModel::SetRenameTemplate(const QString &text)
{
    m_renameTemplate = text;
    // Numbers fill every run of the new names; letters only the first ones,
    // as in addresses.
    FindHashRuns(text, m_renameRuns,
                 m_renameMode == COUNT_NUMBERS ? std::numeric_limits<int>::max() : kMaxRuns);
}

QString CBatchModel::RenameEnd() const
{
    const int32_t end = Clamp32(int64_t(m_renameStart) + m_rangeSize);
    if (m_renameMode == COUNT_NUMBERS)
        return QString::number(end);
    QString letters;
    NumberToLetters(end, letters);
    return letters;
}

QString CBatchModel::Expand(int32_t value) const
{
    // Every run takes the same value, each padded to its own width: "f#/##" with 7 becomes
    // "f7/07".
    return ExpandRuns(m_lastUrlTemplate, m_urlRuns,
                      [&](int width) { return UrlField(value, width, m_urlMode); });
}

QString CBatchModel::Url(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return QString();
    return Expand(Clamp32(int64_t(m_urlStart) + row));
}

QString CBatchModel::UrlFileName(int row) const
{
    return AfterLastSlash(Url(row));
}

QString CBatchModel::NewName(int row) const
{
    // A rename template without '#' gives no new name, which lets TargetName fall back to the file
    // name in the address.
    if (row < 0 || row >= m_rowCount || m_renameRuns.empty())
        return QString();
    const int32_t value = Clamp32(int64_t(m_renameStart) + row);
    return ExpandRuns(m_renameTemplate, m_renameRuns,
                      [&](int width) { return RenameField(value, width, m_renameMode); });
}

QString CBatchModel::TargetName(int row) const
{
    const QString name = NewName(row);
    return name.isEmpty() ? UrlFileName(row) : name;
}

void CBatchModel::SetChecked(int row, bool checked)
{
    if (row < 0 || row >= m_rowCount)
        return;
    if (checked)
        m_unchecked.erase(row);
    else
        m_unchecked.insert(row);
}
