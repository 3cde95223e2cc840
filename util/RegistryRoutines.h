#pragma once

#include "platform/Registry.h"
#include "util/ByteBuffer.h"

#include <QString>
#include <vector>

// Registry reads that never fail towards their caller: a value that cannot be
// read gives the default, and the default is written back so that every value
// the program reads exists after its first read. A value that exists but does
// not fit the read buffer also gives the default, but is left as it is: it may
// be a long list the user built, and a read must not destroy it.
// Every read returns 1; writes return 1 when written, else 0.
//
// A caller that reads many values gives the reads a list of pending writes:
// the defaults are then collected there instead of written one by one (each
// write rewrites the whole hive file), and RegWritePending writes them at once.

using platform::HKEY;

// Buffer sizes of the reads: a string of 4096 bytes or more (2047 characters and
// a terminator fit), a binary value of more than 2048 bytes do not fit.
constexpr quint32 kRegStringBufferBytes = 4096;
constexpr quint32 kRegBinaryBufferBytes = 2048;

int RegWriteDword(HKEY key, const QString &name, quint32 value);
// A REG_SZ of the text's UTF-16 units, 2 bytes each, without a terminating zero.
int RegWriteString(HKEY key, const QString &name, const QString &text);
// 0 without writing when the data is null or the size is 0.
int RegWriteBinary(HKEY key, const QString &name, const void *data, quint32 size);

using RegPendingWrites = std::vector<platform::RegValueWrite>;

// At most 4 bytes of any type; fewer bytes leave the high bytes 0.
int RegReadDword(HKEY key, const QString &name, quint32 &out, quint32 defaultValue,
                 RegPendingWrites *pending = nullptr);
// The value's UTF-16 text up to its first zero unit.
int RegReadString(HKEY key, const QString &name, QString &out, const QString &defaultValue,
                  RegPendingWrites *pending = nullptr);
// At most 2048 bytes; the default is written back only when it is not empty.
int RegReadBinary(HKEY key, const QString &name, CByteBuffer &out, const CByteBuffer &defaultValue,
                  RegPendingWrites *pending = nullptr);
// Writes the collected defaults in one change of the hive and empties the list.
int RegWritePending(HKEY key, RegPendingWrites &pending);
