#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// ".lst" files: UTF-16 little-endian text without a byte-order mark, one URL
// per line, every line ended by CR LF.

// The longest line taken, in UTF-16 units, and the most lines and bytes read
// from one file: a longer line is skipped and counted, and reading stops at
// either cap, the bytes left unread reported.
constexpr int kMaxURLListLine = 8192;
constexpr int kMaxURLListLines = 100000;
constexpr qint64 kMaxURLListBytes = 32LL * 1024 * 1024;

struct URL_LIST_READ
{
    bool bOpened = false;
    QStringList lines;       // the lines in file order, CR LF removed
    uint32_t nSkipped = 0;   // lines too long, holding a zero or a broken pair
    qint64 nUnread = 0;      // bytes after a cap, never read
    bool bOddLength = false; // a last single byte was left over
    QString strError;
};

// Reads a list file a piece at a time up to its caps, holding at most one line
// (bounded) besides the lines taken. A line is ended by CR LF only, so a file
// whose lines end in LF alone reads as one line. Empty lines are dropped.
// Blocking: the windows call it on a worker (CURLListReader).
URL_LIST_READ ReadURLListFile(const QString &path);

// The multi-URL dialog's input: every line followed by ";".
QString JoinForMultiURL(const QStringList &lines);

// Writes the URLs (an empty one gives an empty line) to a temporary file
// beside the target and renames it over the target, creating missing folders.
// False with the reason when any step fails; the target is then untouched.
bool WriteURLListFile(const QString &path, const QStringList &urls, QString &error);
