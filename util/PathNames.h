#pragma once

#include <QString>

// Path and file-name helpers shared by the engine and the windows. Paths use
// "/" as their separator.

// Trims blanks at both ends and splits at the last "/": name = the text after
// it, folder = the text before it plus one "/". A bare name gives that name and
// an empty folder (never "/", which would be the root). An empty path, or one
// ending in "/", leaves both outputs unchanged.
void SplitPath(const QString &path, QString &folder, QString &name);

// Folder and name trimmed of blanks; folder + name when the folder ends with
// "/", else folder + "/" + name. An empty folder gives the bare name.
void JoinPath(QString &path, const QString &folder, const QString &name);

// Split, replace the name (or folder) when the new one is not empty, join again.
void ReplaceFileName(QString &path, const QString &newName);
void ReplaceFolder(QString &path, const QString &newFolder);

// Makes a name that came from outside (a URL, a server, a page, another
// process, the user) safe to join to a folder:
//  - U+00AE, U+0095, blank and \ / : * ? " < > | become "_";
//  - NUL and other control characters are dropped, and so are the invisible
//    characters (direction marks, overrides and isolates, zero-width spaces,
//    fillers, tags), which could make a name show another type than it has;
//    the zero-width joiner and non-joiner and the variation selectors stay,
//    since Persian, Indic scripts and emoji need them to be spelt right;
//    a lone surrogate becomes "_";
//  - an empty name becomes "_", a leading "." or "-" becomes "_" (so "." and
//    ".." cannot name a folder, and no name reads as a command-line switch);
//  - the name is cut to 255 bytes of UTF-8, keeping a short extension.
// The result never holds "/", so JoinPath(folder, result) stays in the folder.
void MakeValidFileName(QString &name);

// The path itself when nothing of that name exists, else the first free name
// of the pattern "base (n).ext", n = 1, 2, ... The extension is cut at the last
// "." of the file name (never of a folder name, and not a leading one).
// The name returned is reserved: it was created empty with O_CREAT|O_EXCL (a
// missing folder is created first), so two callers never get the same name.
// The caller owns that empty file: it writes into it, moves its file over it
// with rename(2), or removes it. When the folder cannot hold files the name is
// returned without a reservation, and creating the file later reports why.
void MakeUniqueFileName(QString &uniquePath, const QString &path);

// Target = path, temporary = path + ".qn#"; while either exists, both are
// formed anew from the pattern above ("base (n).ext" and "base (n).ext.qn#").
// The temporary file is reserved (created empty with O_CREAT|O_EXCL): the
// download writes into it, and the target stays free for the final move,
// which refuses to replace an existing file. A name too long for the file
// system with ".qn#" is shortened. Returns 1 when the names differ from the
// path, else 0.
int MakeUniqueDownloadNames(const QString &path, QString &fileName, QString &tempFileName);

// True when the text after the last "." is flv, mp4, on2 or flh, in any case.
bool IsVideoFileExt(const QString &fileName);

// The longest file names the file systems here take, in bytes.
constexpr int kMaxFileNameBytes = 255;
