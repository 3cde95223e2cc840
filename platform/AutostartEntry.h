#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Launch at log-in: the desktop's autostart entry
// $XDG_CONFIG_HOME/autostart/Quarn.desktop. Its Exec line quotes each argument
// by the desktop-entry rules, so a program folder with blanks or shell
// characters starts the right file with the right arguments. It names the
// program's icon as the installed desktop entry does.
class AutostartEntry
{
public:
    static QString Path();
    // The icon theme's name of the program's picture.
    static QString IconName();

    // Writes the entry (a temporary file renamed over the old one); false when
    // the folder or the file cannot be written or the program is not absolute.
    static bool Write(const QString &program, const QStringList &arguments);
    // True when no entry is left (also when there was none).
    static bool Remove();
    static bool Exists();

    // The Exec value as it stands in the file: arguments quoted where they hold
    // a reserved character, "%" doubled, then escaped as a string value.
    static QString ExecLine(const QString &program, const QStringList &arguments);
};

} // namespace platform
