/*
 * Converts the command record between its fields and its fixed block of bytes. Make cuts both
 * texts and copies them into a zeroed record, Encode places each field at its offset, and Decode
 * does the reverse from a block padded with zeros. The texts are then read with a bounded search
 * for their terminator.
 */
#include "util/CopyDataCommand.h"

#include "util/LittleEndian.h"

#include <cstring>

// 4 + 4 + 2 * 10,240 = 20,488, so the struct has no padding.
static_assert(sizeof(COPYDATA_COMMAND) == COPYDATA_COMMAND::kSize, "the record is stored field by field");

QByteArray COPYDATA_COMMAND::CutText(const QByteArray &text, size_t maxBytes)
{
    if (size_t(text.size()) <= maxBytes)
        return text;
    // text[end] is the first byte to be dropped. For 61 C3 A9 and a limit of 2, A9 is a
    // continuation byte, so end falls to 1, where C3 stops the loop, and only 61 is kept.
    size_t end = maxBytes;
    // Step back over UTF-8 continuation bytes so the cut falls between characters.
    while (end > 0 && (uint8_t(text[qsizetype(end)]) & 0xC0) == 0x80)
        --end;
    return text.left(qsizetype(end));
}

COPYDATA_COMMAND COPYDATA_COMMAND::Make(uint32_t command, uint32_t kind, const QByteArray &text1,
                                        const QByteArray &text2)
{
    COPYDATA_COMMAND record;
    record.dwCommand = command;
    record.dwKind = kind;
    // At most 10,239 bytes remain, so the last byte of each zeroed field stays as the terminator.
    const QByteArray first = CutText(text1);
    const QByteArray second = CutText(text2);
    memcpy(record.szText1, first.constData(), size_t(first.size()));
    memcpy(record.szText2, second.constData(), size_t(second.size()));
    return record;
}

QByteArray COPYDATA_COMMAND::Encode() const
{
    QByteArray out(qsizetype(kSize), '\0');
    auto *bytes = reinterpret_cast<uint8_t *>(out.data());
    le::WriteU32(bytes, dwCommand);
    le::WriteU32(bytes + 4, dwKind);
    memcpy(bytes + kText1Offset, szText1, kTextSize);
    memcpy(bytes + kText2Offset, szText2, kTextSize);
    return out;
}

COPYDATA_COMMAND COPYDATA_COMMAND::Decode(const char *data, size_t size)
{
    uint8_t block[kSize] = {};
    if (data)
        memcpy(block, data, size < kSize ? size : kSize);
    COPYDATA_COMMAND record;
    record.dwCommand = le::ReadU32(block);
    record.dwKind = le::ReadU32(block + 4);
    memcpy(record.szText1, block + kText1Offset, kTextSize);
    memcpy(record.szText2, block + kText2Offset, kTextSize);
    return record;
}

QByteArray COPYDATA_COMMAND::FieldText(const char (&field)[kTextSize])
{
    const void *zero = memchr(field, 0, kTextSize);
    const size_t length = zero ? size_t(static_cast<const char *>(zero) - field) : kTextSize;
    return QByteArray(field, qsizetype(length));
}

bool COPYDATA_COMMAND::Fits(const QString &text)
{
    return size_t(text.toUtf8().size()) <= kMaxTextBytes;
}
