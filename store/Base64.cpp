/*
 * Turns Base64 text into bytes, four characters at a time. Base64Decode cuts the text into groups,
 * and Base64DecodeGroup maps the characters to 6-bit values and packs them. The byte count of each
 * group moves the output position on and shows when the text has ended.
 */
#include "store/Base64.h"

#include <algorithm>
#include <cstring>

namespace {

int SextetOf(char ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A';
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9')
        return ch - '0' + 52;
    if (ch == '+')
        return 62;
    if (ch == '/')
        return 63;
    return -1;
}

} // namespace

int32_t Base64DecodeGroup(uint8_t *pOut, size_t *pCount, const char *pGroup)
{
    if (!pOut || !pCount || !pGroup)
        return kBase64PointerError;
    *pCount = 0;

    int q[4] = {0, 0, 0, 0};
    size_t chars = 0;
    while (chars < 4 && pGroup[chars] != '=') {
        q[chars] = SextetOf(pGroup[chars]);
        if (q[chars] < 0)
            return kBase64UnexpectedError;
        ++chars;
    }
    if (chars < 2)
        return kBase64UnexpectedError;

    // For "TQ==" the values are 19 and 16, so this byte is 76 | 1 = 77 ("M") and the count is 1.
    // The casts drop the bits that already went into the byte before.
    pOut[0] = uint8_t(q[0] << 2 | q[1] >> 4);
    if (chars > 2)
        pOut[1] = uint8_t(q[1] << 4 | q[2] >> 2);
    if (chars > 3)
        pOut[2] = uint8_t(q[2] << 6 | q[3]);
    *pCount = chars - 1;
    return kBase64Ok;
}

int32_t Base64Decode(QByteArray *pOut, const char *pText, size_t nTextLength)
{
    if (!pOut || !pText)
        return kBase64PointerError;

    // Rounded up so that a cut-off group has room as well: 5 characters make 2 groups and 6 bytes.
    const size_t groups = (nTextLength + 3) / 4;
    pOut->resize(qsizetype(groups * 3));
    auto *out = reinterpret_cast<uint8_t *>(pOut->data());
    size_t length = 0;
    int32_t result = kBase64Ok;

    for (size_t offset = 0; offset < nTextLength; offset += 4) {
        // A group cut short by the end of the text is padded with a character that
        // is invalid, so the decoder never reads past the caller's text.
        char group[4] = {'\0', '\0', '\0', '\0'};
        std::memcpy(group, pText + offset, std::min<size_t>(4, nTextLength - offset));
        size_t count = 0;
        result = Base64DecodeGroup(out + length, &count, group);
        length += count;
        // A padded group ends the decoding with success, and text after it is ignored.
        if (result != kBase64Ok || count < 3)
            break;
    }
    pOut->resize(qsizetype(length));
    return result;
}
