#pragma once

#include <QString>
#include <QtGlobal>

// Open modes of CRawFile: access, creation and start position in one number.
enum : quint32 {
    FILE_MODE_READ = 0,        // read; the file must exist
    FILE_MODE_READ_SHARED = 1, // read, others may write; must exist
    FILE_MODE_CREATE = 2,      // write; created, or emptied when it exists
    FILE_MODE_APPEND = 3,      // write; opened or created, pointer at the end
    FILE_MODE_READWRITE = 4,   // read and write; opened or created
};

// Seek origins.
enum : int { FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2 };

// A thin wrapper over a file descriptor whose open mode fixes access and
// creation. Only regular files open. The sharing rules of the modes cannot be
// enforced here and are not; the single-instance lock keeps a second program
// away from the program's own files.
//
// Append mode places the pointer at the end once, at open, and does not use
// O_APPEND: a later Seek must still decide where the next write lands.
// New files get 0666 less the umask.
class CRawFile
{
public:
    CRawFile() = default;
    ~CRawFile() { Close(); }
    CRawFile(const CRawFile &) = delete;
    CRawFile &operator=(const CRawFile &) = delete;

    // Closes an open file first. In modes 0, 2 and 3 `randomAccess` picks the
    // random or the sequential read-ahead hint and `writeThrough` makes each
    // write reach the disk before it returns; modes 1 and 4 are always
    // sequential without write-through. 1 when the file is open.
    int Open(const QString &path, quint32 mode, bool randomAccess = false, bool writeThrough = false);
    // Only in modes 0, 1 and 4: the bytes read (fewer at the end of the file),
    // 0 on failure, for a null buffer or a count of 0.
    quint32 Read(void *buffer, quint32 count);
    // Not in modes 0 and 1: the bytes written. Fewer than `count` means the
    // write failed part-way (a full disk): callers compare.
    quint32 Write(const void *buffer, quint32 count);
    // Writes at `offset` without moving the pointer (pwrite), so several
    // threads may write one open file at once. Not in modes 0 and 1; leaves
    // GetBytesWritten and GetLastResult alone. The bytes written, as Write.
    quint32 WriteAt(qint64 offset, const void *buffer, quint32 count) const;
    // Reads at `offset` without moving the pointer (pread), so several threads
    // may read one open file at once. Not in modes 2 and 3; leaves
    // GetBytesRead and GetLastResult alone. The bytes read (fewer at the end
    // of the file), 0 on failure.
    quint32 ReadAt(qint64 offset, void *buffer, quint32 count) const;
    // Moves the pointer (FILE_BEGIN, FILE_CURRENT, FILE_END); 1 when moved.
    int Seek(qint64 offset, int method);
    // The current position, or -1 when closed.
    qint64 GetPosition() const;
    // The file's length, or -1 when closed.
    qint64 GetSize() const;
    // Ends the file at the current position (longer or shorter); not in
    // modes 0 and 1. 1 on success.
    int SetEndOfFile();
    // Forces written data to the disk; 1 on success.
    int Flush();
    bool IsOpen() const { return m_hFile >= 0; }
    int Close(); // always 1

    quint32 GetMode() const { return m_nMode; }
    quint32 GetBytesRead() const { return m_nBytesRead; }
    quint32 GetBytesWritten() const { return m_nBytesWritten; }
    quint32 GetLastResult() const { return m_bLastResult; }
    const QString &GetPath() const { return m_strPath; }

private:
    int m_hFile = -1;
    quint32 m_nMode = 0;
    quint32 m_nBytesRead = 0;
    quint32 m_nBytesWritten = 0;
    quint32 m_bLastResult = 0;
    QString m_strPath;
};
