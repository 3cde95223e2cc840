/*
 * Writes, removes and looks for the desktop-entry file that starts the program at log-in. Write
 * has ExecLine pass the program and each argument through QuoteArgument, join them with blanks and
 * run the result through EscapeValue. That order matters, because a reader undoes the string
 * escapes before it splits the line into arguments. Path gives the one location that writing,
 * removing and checking share.
 */
#include "platform/AutostartEntry.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

namespace {

const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

// A "%" would start a field code, so it is doubled even where no quotes are needed: 50% becomes
// 50%%. An empty argument becomes "" because it would otherwise vanish from the line.
QString QuoteArgument(const QString &argument)
{
    QString text = argument;
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool needsQuotes = text.isEmpty();
    for (const QChar c : text)
        needsQuotes = needsQuotes || kReserved.contains(c);
    if (!needsQuotes)
        return text;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        // These four keep a special meaning inside double quotes. $x becomes "\$x" here, and
        // EscapeValue then doubles the backslash to give "\\$x" in the file.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// The escapes of a string value, applied after the quoting.
QString EscapeValue(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString AutostartEntry::Path()
{
    return Folders::ConfigHome() + QStringLiteral("/autostart/Quarn.desktop");
}

QString AutostartEntry::IconName()
{
    return QStringLiteral(QUARN_DESKTOP_ID);
}

QString AutostartEntry::ExecLine(const QString &program, const QStringList &arguments)
{
    QStringList parts {QuoteArgument(program)};
    for (const QString &argument : arguments)
        parts << QuoteArgument(argument);
    return EscapeValue(parts.join(QLatin1Char(' ')));
}

bool AutostartEntry::Write(const QString &program, const QStringList &arguments)
{
    if (!QDir::isAbsolutePath(program))
        return false;
    const QString path = Path();
    if (!Folders::CreatePath(QFileInfo(path).path(), 0700))
        return false;
    // Nothing replaces the old entry until commit, which also reports an earlier failed write;
    // that is why the result of write is not tested.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The two-value arg fills both places in one pass. Chained calls would take a "%2" inside the
    // program path for the icon's place.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quarn\nExec=%1\nIcon=%2\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(ExecLine(program, arguments), IconName());
    file.write(text.toUtf8());
    return file.commit();
}

bool AutostartEntry::Remove()
{
    return !QFile::exists(Path()) || QFile::remove(Path());
}

bool AutostartEntry::Exists()
{
    return QFileInfo::exists(Path());
}

} // namespace platform
