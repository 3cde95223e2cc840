/*
 * Collects command line switches into a map from key to value. ParseText scans one line from left
 * to right and steps past each key and value before looking for the next switch, while
 * ParseArguments takes at most one switch from each element. Both drop earlier results first and
 * add entries through Store.
 */
#include "util/CmdLineParser.h"

namespace {
// The sign counts anywhere, with no blank needed before it: "a-b" starts a switch "b".
qsizetype FindSwitchStart(const QString &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('/'))
            return i;
    return -1;
}

qsizetype FindKeyEnd(const QString &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char(':'))
            return i;
    return -1;
}
} // namespace

CCmdLineParser::CCmdLineParser(const QString *text, bool caseSensitive)
    : m_bCaseSensitive(caseSensitive)
{
    if (text)
        ParseText(*text);
}

// Storing and lookup must fold keys alike. Changing m_bCaseSensitive after parsing would leave the
// stored keys in their old form.
QString CCmdLineParser::KeyOf(const QString &key) const
{
    return m_bCaseSensitive ? key : key.toLower();
}

void CCmdLineParser::Store(const QString &key, const QString &value)
{
    if (key.isEmpty())
        return;
    m_switches.try_emplace(KeyOf(key), value); // the first value of a key is kept
}

void CCmdLineParser::ParseText(const QString &text)
{
    m_strCmdLine = text;
    m_switches.clear();
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype start = FindSwitchStart(text, pos);
        if (start < 0 || start + 1 >= text.size())
            return;
        // Only one sign is skipped, so "--log" is stored under the key "-log".
        const qsizetype keyStart = start + 1;
        const qsizetype delimiter = FindKeyEnd(text, keyStart);
        if (delimiter < 0) {
            Store(text.mid(keyStart), {});
            return;
        }
        const QString key = text.mid(keyStart, delimiter - keyStart);
        if (text[delimiter] == QLatin1Char(':') && delimiter + 1 < text.size()) {
            const bool quoted = text[delimiter + 1] == QLatin1Char('"');
            // For /f:"a b" -q the delimiter is at 2, the value starts at 4 and its closing quote
            // is at 7. The value is "a b", and the scan resumes at 8.
            const qsizetype valueStart = delimiter + (quoted ? 2 : 1);
            const qsizetype end = text.indexOf(quoted ? QLatin1Char('"') : QLatin1Char(' '), valueStart);
            // The last value on the line, or one whose quote is not closed, runs to the end.
            if (end < 0) {
                Store(key, text.mid(valueStart));
                return;
            }
            Store(key, text.mid(valueStart, end - valueStart));
            // Resuming behind the value lets it contain signs: "/f:/d/a-b" is one switch with the
            // value "/d/a-b".
            pos = end + 1;
        } else {
            Store(key, {});
            pos = delimiter + 1;
        }
    }
}

void CCmdLineParser::ParseArguments(const QStringList &arguments)
{
    m_strCmdLine = arguments.join(QLatin1Char('\n')); // kept for traces only; never re-parsed
    m_switches.clear();
    for (const QString &element : arguments)
        ParseArgument(element);
}

void CCmdLineParser::ParseArgument(const QString &element)
{
    const qsizetype start = FindSwitchStart(element, 0);
    if (start < 0 || start + 1 >= element.size())
        return;
    const qsizetype keyStart = start + 1;
    const qsizetype delimiter = FindKeyEnd(element, keyStart);
    if (delimiter < 0) {
        Store(element.mid(keyStart), {});
        return;
    }
    const QString key = element.mid(keyStart, delimiter - keyStart);
    // A key ended by a blank has no value, and the rest of the element is ignored: "/a b" stores
    // "a" with an empty text.
    if (element[delimiter] != QLatin1Char(':') || delimiter + 1 >= element.size()) {
        Store(key, {});
        return;
    }
    QString value = element.mid(delimiter + 1);
    if (value.startsWith(QLatin1Char('"'))) {
        // The search starts behind the opening quote. Text after the closing quote is dropped;
        // without one, everything after the opening quote is kept.
        const qsizetype close = value.indexOf(QLatin1Char('"'), 1);
        value = close < 0 ? value.mid(1) : value.mid(1, close - 1);
    }
    Store(key, value);
}

bool CCmdLineParser::HasSwitch(const QString &key) const
{
    return m_switches.count(KeyOf(key)) != 0;
}

std::optional<QString> CCmdLineParser::GetSwitchValue(const QString &key) const
{
    const auto found = m_switches.find(KeyOf(key));
    if (found == m_switches.end())
        return std::nullopt;
    return found->second;
}
