#pragma once

#include <QString>

// What the update check tells the vendor's server about this installation, and
// where the installation is, for the browser helpers.

// The install identifier: the string value "g" under HKEY_CURRENT_USER
// "Software\Quarn Software\QuarnDM" (the key is created when missing). When it
// is missing or empty, a new identifier (CreateGuidString) is stored there and
// returned; when it cannot be stored, it is returned anyway.
QString GetInstallID();

// "%d.%d.%d-%s" of the kernel's major, minor and build numbers (from the
// release text, missing numbers 0) and the service-pack text (always empty
// here, which gives "--"), then "-" and the processor kind ("x86" for x86 and
// x86-64, "ipf" for Itanium, "unknown" otherwise), then "-" and the number of
// processors online. Every blank becomes "-".
QString GetOSDescription();

// The same from given parts: `release` as uname gives it ("6.1.0-18-amd64"),
// `machine` as uname gives it ("x86_64").
QString FormatOSDescription(const QString &release, const QString &servicePack, const QString &machine,
                            long processorCount);

// A new random identifier in the upper-case 36-character form without braces
// (8-4-4-4-12 hexadecimal digits, version 4); empty when the system has no
// random source to give.
QString CreateGuidString();

// What the launcher writes into "Install_Dir" while no installation has named
// its program folder there.
inline const QString kInstallDirPlaceholder = QStringLiteral("123");

// The main program's file in the folder "Install_Dir" names, with or without
// the folder's final '/'.
QString MainProgramFile(const QString &installDir);

// Names `programFolder` (absolute) in "Install_Dir" under HKEY_CURRENT_USER
// "Software\Quarn Software\QuarnDM", the value the browser helpers start the
// main program from, as an installer would: when the value is missing, is the
// placeholder, or names a folder without a main program file. A value naming
// another folder that holds one is left alone, so a second installation keeps
// its own. True when the value was written.
bool RecordInstallDir(const QString &programFolder);
