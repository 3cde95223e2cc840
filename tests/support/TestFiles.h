#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quarn::test {

// The bytes of a file; `missing` when it cannot be opened (tests that compare
// contents pick a text no file of theirs holds, so a missing file shows).
inline QByteArray FileContent(const QString &path, const QByteArray &missing = QByteArray())
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : missing;
}

// Writes the file anew; a file that cannot be written fails the test.
inline void PutFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

// The same for files handled as byte vectors; a file that cannot be read
// fails the check and reads as empty.
inline std::vector<uint8_t> FileBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray data = file.readAll();
    return std::vector<uint8_t>(data.begin(), data.end());
}

inline void PutFileBytes(const QString &path, const std::vector<uint8_t> &bytes)
{
    PutFile(path, QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
}

// Hex SHA-256 of bytes and of a file's content, for comparing a downloaded
// file with its source (a failure prints a line, not the bytes). A file that
// cannot be opened has the empty digest.
inline std::string Sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toStdString();
}

inline std::string FileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex().toStdString();
}

// `size` bytes that repeat rarely, so that a byte out of place shows: byte i is
// (i * step + i / period + offset) & 0xff (no period term for period 0). Each
// test keeps its own step so that its files and replies stay as they were.
inline QByteArray PatternBytes(int size, int step, int period = 0, int offset = 0)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * step + (period != 0 ? i / period : 0) + offset) & 0xff);
    return data;
}

// Everything a reader gives until it gives nothing more: read(buffer, size)
// returns the bytes it put into the buffer, 0 or less at the end.
template <typename Read> QByteArray ReadToEnd(Read &&read, qint64 piece = 4096)
{
    QByteArray all;
    QByteArray buffer(piece, '\0');
    for (;;) {
        const qint64 got = static_cast<qint64>(read(buffer.data(), piece));
        if (got <= 0)
            break;
        all.append(buffer.constData(), got);
    }
    return all;
}

} // namespace quarn::test
