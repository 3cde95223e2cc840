/*
 * Lets tests look at and prepare registry values directly, without going through the code under
 * test. A snapshot copies the values of a key into a map, the two byte helpers build the data such
 * a value should hold, and the write and delete helpers open and close the key on each call.
 */
#pragma once

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <map>
#include <utility>

namespace quarn::test {

// Every value of one key: name -> (type, bytes). Empty when the key is missing.
inline std::map<QString, std::pair<quint32, QByteArray>> RegistrySnapshot(platform::HKEY root,
                                                                          const QString &path)
{
    std::map<QString, std::pair<quint32, QByteArray>> values;
    platform::HKEY key = nullptr;
    if (platform::RegOpenKey(root, path, &key) != platform::ERROR_SUCCESS)
        return values;
    QString name;
    quint32 type = 0;
    QByteArray data;
    // Values are addressed by index, and the first index that gives no value ends the loop.
    for (quint32 i = 0; platform::RegEnumValue(key, i, &name, &type, &data) == platform::ERROR_SUCCESS; ++i)
        values[name] = {type, data};
    platform::RegCloseKey(key);
    return values;
}

// Low byte first and no terminator, so "a" gives 61 00.
inline QByteArray Utf16Bytes(const QString &text)
{
    QByteArray bytes;
    for (QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

// Low byte first: 0x2BD56F gives 6F D5 2B 00.
inline QByteArray DwordBytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

// Writes one value, creating the key.
inline void PutValue(platform::HKEY root, const QString &path, const QString &name, quint32 type,
                     const QByteArray &data)
{
    platform::HKEY key = nullptr;
    // A failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
    ASSERT_EQ(platform::RegCreateKey(root, path, &key), platform::ERROR_SUCCESS);
    ASSERT_EQ(platform::RegSetValue(key, name, type, data.constData(), quint32(data.size())),
              platform::ERROR_SUCCESS);
    platform::RegCloseKey(key);
}

inline void DeleteValue(platform::HKEY root, const QString &path, const QString &name)
{
    platform::HKEY key = nullptr;
    if (platform::RegOpenKey(root, path, &key) != platform::ERROR_SUCCESS)
        return;
    platform::RegDeleteValue(key, name);
    platform::RegCloseKey(key);
}

} // namespace quarn::test
