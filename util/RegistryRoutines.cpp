/*
 * Reads and writes registry values of three kinds, turning numbers and text into little-endian
 * bytes on the way out and back on the way in. A read queries the value into a buffer of fixed
 * size and, when that gives nothing usable, hands out the caller's default. It may then pass that
 * default to one shared helper, which either writes it at once or appends it to the caller's list.
 * A caller that uses such a list must finish with RegWritePending on the same key, or the
 * collected defaults never reach the registry.
 */
#include "util/RegistryRoutines.h"

#include <QtEndian>

using namespace platform;

namespace {

// Lays the number out lowest byte first whatever the machine's own byte order, so RegReadDword
// gets the same number back: 0x12345678 becomes 78 56 34 12.
QByteArray DwordBytes(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

// Two bytes per UTF-16 unit, low byte first: "Ab" gives 41 00 62 00. A character outside the basic
// plane is two units in a QString and so takes four bytes. Empty text gives an empty array.
QByteArray StringBytes(const QString &text)
{
    // The bytes may start uninitialized because the loop below fills both bytes of every unit.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

// Writes a default now, or adds it to the caller's pending writes.
void WriteBack(HKEY key, RegValueWrite value, RegPendingWrites *pending)
{
    // An entry in the list carries name, type and data but not its key, so one list must only
    // collect values of the one key later given to RegWritePending. The result of a direct write
    // is dropped: the reader already has its default.
    if (pending)
        pending->push_back(std::move(value));
    else
        RegSetValue(key, value.name, value.type, value.data.constData(), quint32(value.data.size()));
}

} // namespace

int RegWriteDword(HKEY key, const QString &name, quint32 value)
{
    const QByteArray bytes = DwordBytes(value);
    return RegSetValue(key, name, REG_DWORD, bytes.constData(), quint32(bytes.size())) == ERROR_SUCCESS ? 1
                                                                                                        : 0;
}

int RegWriteString(HKEY key, const QString &name, const QString &text)
{
    const QByteArray bytes = StringBytes(text);
    return RegSetValue(key, name, REG_SZ, bytes.constData(), quint32(bytes.size())) == ERROR_SUCCESS ? 1 : 0;
}

// Hands the whole list to one RegSetValues call. An empty list counts as success and makes no
// call.
int RegWritePending(HKEY key, RegPendingWrites &pending)
{
    if (pending.empty())
        return 1;
    const long result = RegSetValues(key, pending);
    // The list is emptied even when the write failed, so the same entries are not sent again by a
    // later call. A value that is still missing is collected again the next time it is read with a
    // list.
    pending.clear();
    return result == ERROR_SUCCESS ? 1 : 0;
}

int RegWriteBinary(HKEY key, const QString &name, const void *data, quint32 size)
{
    // Refused here, before the registry is touched, so the caller sees the same 0 as for a failed
    // write.
    if (!data || size == 0)
        return 0;
    return RegSetValue(key, name, REG_BINARY, data, size) == ERROR_SUCCESS ? 1 : 0;
}

// No type is asked for, so a value of any type with up to 4 bytes is taken as a number. The zeroed
// buffer supplies what is missing: the stored bytes 05 01 read as 0x0105, which is 261.
int RegReadDword(HKEY key, const QString &name, quint32 &out, quint32 defaultValue, RegPendingWrites *pending)
{
    uchar bytes[4] = {};
    quint32 size = sizeof bytes;
    const long result = RegQueryValue(key, name, nullptr, bytes, &size);
    if (result == ERROR_SUCCESS) {
        out = qFromLittleEndian<quint32>(bytes);
        return 1;
    }
    out = defaultValue;
    if (result != ERROR_MORE_DATA) // an existing longer value stays as it is
        WriteBack(key, {name, REG_DWORD, DwordBytes(defaultValue)}, pending);
    return 1;
}

// The text is built in a local string and assigned to out only once it is complete. A stored value
// without any text gives an empty string, not the default.
int RegReadString(HKEY key, const QString &name, QString &out, const QString &defaultValue,
                  RegPendingWrites *pending)
{
    QByteArray buffer(kRegStringBufferBytes, '\0');
    quint32 size = kRegStringBufferBytes;
    const long result = RegQueryValue(key, name, nullptr, buffer.data(), &size);
    // A size of exactly 4096 is turned down although the query succeeded, since no zero byte would
    // be left behind the text. With 4094 bytes, the last unit of the buffer is still zero and ends
    // the loop.
    if (result == ERROR_SUCCESS && size < kRegStringBufferBytes) {
        // The zeroed buffer ends any text that was stored without a terminator.
        QString text;
        // The condition i + 1 keeps both bytes of a unit inside the buffer: the last unit read
        // starts at byte 4094.
        for (quint32 i = 0; i + 1 < kRegStringBufferBytes; i += 2) {
            const quint16 unit = qFromLittleEndian<quint16>(buffer.constData() + i);
            if (unit == 0)
                break;
            text.append(QChar(unit));
        }
        out = text;
        return 1;
    }
    out = defaultValue;
    // Both tests are needed: a value that fills the buffer exactly arrives here with
    // ERROR_SUCCESS, a longer one with ERROR_MORE_DATA, and neither may be overwritten by the
    // default.
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) // a too-long value stays
        WriteBack(key, {name, REG_SZ, StringBytes(defaultValue)}, pending);
    return 1;
}

// Unlike text, binary data needs no terminator, so a value of exactly 2048 bytes is still
// accepted. The size that the query reports decides how much of the buffer is copied to out, and a
// stored value of 0 bytes gives an empty result, not the default.
int RegReadBinary(HKEY key, const QString &name, CByteBuffer &out, const CByteBuffer &defaultValue,
                  RegPendingWrites *pending)
{
    CByteBuffer buffer(kRegBinaryBufferBytes);
    quint32 size = kRegBinaryBufferBytes;
    const long result = RegQueryValue(key, name, nullptr, buffer.GetData(), &size);
    if (result == ERROR_SUCCESS) {
        out.Assign(buffer.GetData(), size);
        return 1;
    }
    out = defaultValue;
    // With an empty default nothing is written, so a missing value stays missing and each later
    // read takes this path again.
    if (result != ERROR_MORE_DATA && defaultValue.GetSize() > 0) // a too-long value stays
        WriteBack(key,
                  {name, REG_BINARY,
                   QByteArray(reinterpret_cast<const char *>(defaultValue.GetData()),
                              qsizetype(defaultValue.GetSize()))},
                  pending);
    return 1;
}
