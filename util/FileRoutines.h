#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// Routines on paths (absolute POSIX paths, "/" as the separator);
// 1 means success, 0 failure. None raises.

// 1 when a file, folder or link of that name exists. The name is taken as it
// stands: no wildcards.
int FileExists(const QString &path);
// Creates a new empty file stamped with the current time; 0 when one exists.
int CreateEmptyFile(const QString &path);
// The path up to its last "/", without it; empty when there is none.
void GetDirectoryPart(QString &out, const QString &path);
QString GetDirectoryPart(const QString &path);
// Deletes a file (not a folder).
int RemoveFile(const QString &path);
// Moves a file; fails, changing nothing, when the new path exists. A move to
// another file system copies and then deletes; when that fails half-way the
// copy is removed and the original stays.
int RenameFile(const QString &oldPath, const QString &newPath);
// The length as a 32-bit number (4 GiB and more wrap); 0 for an empty path or
// a file that cannot be opened for reading.
quint32 GetFileLength(const QString &path);
// The same without the wrap.
quint64 GetFileLength64(const QString &path);
// Opens the file for writing (created when absent) and ends it at `length`;
// 1 when both steps succeed.
int SetFileLength(const QString &path, quint64 length);
// Creates the file (emptied when it exists) with that length. The file is
// sparse: a full disk shows up when the data is written.
int CreateFileWithLength(const QString &path, quint64 length);
// Overwrites the whole file with zeros in 1024-byte blocks, forces them to the
// disk and deletes the file. 1 only when every write succeeded and the file
// is gone; when a write fails the file is left in place and the result is 0.
int WipeAndDeleteFile(const QString &path);
// For tests: `beforeBlock` sees each block's size before it is written;
// returning false fails that write as a full disk would.
int WipeAndDeleteFile(const QString &path, const std::function<bool(quint32 size)> &beforeBlock);
// Creates the folder and every missing parent. One trailing "/" is ignored;
// failures are not reported (the later open of a file in it fails).
void CreateDirectoryPath(const QString &path);
