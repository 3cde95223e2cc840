#pragma once

#include <QString>
#include <cstdint>

// Reads a URL list file (ReadURLListFile, with its caps) on a registry thread
// and posts what it read to a window as `nMessage` with a URL_LIST_READ
// payload, so the window's thread never waits for the disk. A window that is
// gone drops the answer.
class CURLListReader
{
public:
    // False when no thread could be made (nothing will be posted).
    static bool Start(const QString &path, uint32_t nWindowId, uint32_t nMessage);
};
