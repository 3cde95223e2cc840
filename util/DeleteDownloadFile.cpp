/*
 * Deletes a file either directly or by wiping it first, with the progress dialog closed again
 * whether the wipe succeeds or fails.
 */
#include "util/DeleteDownloadFile.h"

#include "platform/TraceSink.h"
#include "util/FileRoutines.h"

int DeleteDownloadFile(const QString &path, bool shred, IDeleteProgressSink *progress)
{
    if (path.isEmpty() || !FileExists(path))
        return 0;
    if (!shred)
        return RemoveFile(path);

    // The length is taken now, while the file still exists.
    if (progress)
        progress->ShowProgressDialog(GetFileLength64(path));
    int result = WipeAndDeleteFile(path);
    if (!result) {
        platform::TraceSink::Write(QStringLiteral("DeleteDownloadFile-1\r\n"));
        RemoveFile(path);
    }
    if (progress)
        progress->CloseProgressDialog();
    return result;
}
