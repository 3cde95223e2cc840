#pragma once

#include "util/DeleteProgressSink.h"

#include <QString>

// Deletes a downloaded file. With `shred` (the general setting
// "DeleteShredFile") the file is first overwritten with zeros, between
// ShowProgressDialog(size) and CloseProgressDialog on `progress` (which may be
// null). A shred that fails still deletes the file, since the user asked for it
// to go, but is reported.
// Returns 1 when the file is gone (and, with `shred`, was overwritten first);
// 0 when there was no such file, it could not be deleted, or the shred failed.
// Overwriting in place does not reach old copies of the data that journalling
// or copy-on-write file systems and SSDs keep.
int DeleteDownloadFile(const QString &path, bool shred, IDeleteProgressSink *progress);
