#include "util/RegistryRoutines.h"

#include <QtEndian>

using namespace platform;

int RegWriteDword(HKEY key, const QString &name, quint32 value)
{
    uchar bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    return RegSetValue(key, name, REG_DWORD, bytes, sizeof bytes) == ERROR_SUCCESS ? 1 : 0;
}

int RegWriteString(HKEY key, const QString &name, const QString &text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
    return RegSetValue(key, name, REG_SZ, bytes.constData(), quint32(bytes.size())) == ERROR_SUCCESS ? 1 : 0;
}

int RegWriteBinary(HKEY key, const QString &name, const void *data, quint32 size)
{
    if (!data || size == 0)
        return 0;
    return RegSetValue(key, name, REG_BINARY, data, size) == ERROR_SUCCESS ? 1 : 0;
}

int RegReadDword(HKEY key, const QString &name, quint32 &out, quint32 defaultValue)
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
        RegWriteDword(key, name, defaultValue);
    return 1;
}

int RegReadString(HKEY key, const QString &name, QString &out, const QString &defaultValue)
{
    QByteArray buffer(kRegStringBufferBytes, '\0');
    quint32 size = kRegStringBufferBytes;
    const long result = RegQueryValue(key, name, nullptr, buffer.data(), &size);
    if (result == ERROR_SUCCESS && size < kRegStringBufferBytes) {
        // The zeroed buffer ends any text that was stored without a terminator.
        QString text;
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
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) // a too-long value stays
        RegWriteString(key, name, defaultValue);
    return 1;
}

int RegReadBinary(HKEY key, const QString &name, CByteBuffer &out, const CByteBuffer &defaultValue)
{
    CByteBuffer buffer(kRegBinaryBufferBytes);
    quint32 size = kRegBinaryBufferBytes;
    const long result = RegQueryValue(key, name, nullptr, buffer.GetData(), &size);
    if (result == ERROR_SUCCESS) {
        out.Assign(buffer.GetData(), size);
        return 1;
    }
    out = defaultValue;
    if (result != ERROR_MORE_DATA && defaultValue.GetSize() > 0) // a too-long value stays
        RegWriteBinary(key, name, defaultValue.GetData(), defaultValue.GetSize());
    return 1;
}
