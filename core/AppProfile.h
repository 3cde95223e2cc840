#pragma once

#include <QByteArray>
#include <QString>

// The application's registry profile: sections under HKCU
// "Software\Quarn Software\QuarnDM\Quarn", where the windows keep what they
// remember between runs (the main window's placement, toolbar and pane
// layouts). Values are binary blobs; a missing entry reads as empty.
class CAppProfile
{
public:
    static QString SectionKeyPath(const QString &section);
    // True when the entry exists; `out` then holds its bytes.
    static bool ReadBinary(const QString &section, const QString &entry, QByteArray &out);
    static bool WriteBinary(const QString &section, const QString &entry, const QByteArray &bytes);
};
