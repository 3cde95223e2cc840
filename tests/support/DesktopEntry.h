#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace quarn::test {

// The keys of a desktop entry's [Desktop Entry] group, their string escapes
// undone; empty when the file cannot be read.
QMap<QString, QString> ReadDesktopEntry(const QString &path);

// An Exec value split into its arguments by the desktop-entry quoting rules,
// "%%" read as "%"; false for a field code or an open quote.
bool SplitDesktopExec(const QString &exec, QStringList &argv);

} // namespace quarn::test
