#pragma once

#include "util/ByteBuffer.h"

#include <QString>
#include <cstdint>

// The header at the start of a record database file, in memory. On disk:
//   0  u32 version A        4  u32 version B      8  u32 next record identifier
//   12 16 reserved bytes    28 u32 L              32 property record of L bytes
// then zero bytes up to the header size. The property record holds "DBName" and
// "Signature" in this order, each as 8-bit text with one zero byte; an empty text is
// not stored.
struct DB_HEADER
{
    static constexpr uint32_t kFixedSize = 32;

    uint32_t nVersionA = 0;
    uint32_t nVersionB = 0;
    uint32_t nNextId = 0;
    uint8_t reserved[16] = {};
    uint32_t nRecordLength = 0; // L
    QString strName;
    QString strSignature;

    // The fixed 32 bytes and the property record; sets L. False when out of memory.
    bool Serialize(CByteBuffer &out);
    // Reads the header from the first nSize bytes of a file (the caller fills bytes
    // past the end of the file with zeros). L is capped at nSize - 32; a property
    // record that does not parse leaves both texts empty. False when nSize < 32.
    bool Parse(const uint8_t *pBytes, uint32_t nSize);
};
