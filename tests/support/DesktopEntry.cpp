/*
 * Reads desktop entries back so that tests can compare them with what was meant. The two public
 * functions work in sequence: ReadDesktopEntry undoes the string escapes of each value, and
 * SplitDesktopExec expects an Exec value already treated that way. Four backslashes inside a
 * quoted argument in the file thus become two, then one; leaving out the first step would give
 * two.
 */
#include "support/DesktopEntry.h"

#include <QFile>

namespace quarn::test {

// A reader written from the desktop-entry rules, independent of the writer:
// the string escapes of a value first, then the Exec quoting, then "%%" in
// every argument, quoted or not (as desktop launchers expand it).
namespace {

QString UnescapeValue(const QString &value)
{
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        out += next == QLatin1Char('s') ? QChar(' ')
            : next == QLatin1Char('n')  ? QChar('\n')
            : next == QLatin1Char('t')  ? QChar('\t')
            : next == QLatin1Char('r')  ? QChar('\r')
                                        : next;
    }
    return out;
}

} // namespace

bool SplitDesktopExec(const QString &exec, QStringList &argv)
{
    argv.clear();
    QString current;
    // inArgument is kept apart from current so that an empty quoted argument counts: a "" b gives
    // three arguments, the second empty.
    bool inQuotes = false, inArgument = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            // Inside quotes a backslash escapes only these four characters; before any other it
            // stands for itself and both are kept.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()
                && QStringLiteral("\"`$\\").contains(exec[i + 1]))
                current += exec[++i];
            else if (c == QLatin1Char('%') && i + 1 < exec.size() && exec[i + 1] == QLatin1Char('%'))
                current += exec[++i];
            else if (c == QLatin1Char('%'))
                return false;
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                current += c;
        } else if (c == QLatin1Char(' ')) {
            // False after the first space of a run, so several spaces in a row add no empty
            // arguments.
            if (inArgument)
                argv << current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            // Quotes may open in the middle of an argument, and closing them does not end it: a"b
            // c"d is the one argument ab cd.
            inQuotes = inArgument = true;
        } else if (c == QLatin1Char('%')) {
            if (i + 1 >= exec.size() || exec[i + 1] != QLatin1Char('%'))
                return false; // a field code: none is written
            current += exec[++i];
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // Arguments finished before the fault are already in argv, so its content counts only when the
    // result is true.
    if (inQuotes)
        return false;
    if (inArgument)
        argv << current;
    return true;
}

QMap<QString, QString> ReadDesktopEntry(const QString &path)
{
    QFile file(path);
    QMap<QString, QString> values;
    if (!file.open(QIODevice::ReadOnly))
        return values;
    bool inGroup = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        // Another group's header switches reading off again. Below, a line is cut at its first '='
        // only, so Exec=run a=b keeps a=b in its value, and a repeated key keeps its last value.
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QStringLiteral("[Desktop Entry]");
        else if (inGroup && line.contains(QLatin1Char('=')))
            values.insert(line.section(QLatin1Char('='), 0, 0),
                          UnescapeValue(line.section(QLatin1Char('='), 1)));
    }
    return values;
}

} // namespace quarn::test
