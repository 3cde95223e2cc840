#include "store/Base64.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Base64Case
{
    const char *text;
    int32_t result;
    const char *bytes;
};

TEST(Base64Decode, TableOfInputs)
{
    const Base64Case cases[] = {
        {"", kBase64Ok, ""},
        {"QUJD", kBase64Ok, "ABC"},
        {"QUI=", kBase64Ok, "AB"},
        {"QQ==", kBase64Ok, "A"},
        {"QUI=QUJD", kBase64Ok, "AB"},        // a short group ends decoding
        {"Q===", kBase64UnexpectedError, ""}, // one character is not a byte
        {"====", kBase64UnexpectedError, ""},
        {"QU*D", kBase64UnexpectedError, ""},
        {"QUJD*UJD", kBase64UnexpectedError, "ABC"},
        {"QUJDRA", kBase64UnexpectedError, "ABC"}, // unpadded: last group runs past the text
        {"QUJDRA==", kBase64Ok, "ABCD"},
        {"QUJDREVG", kBase64Ok, "ABCDEF"},
        {"SGVsbG8sIHdvcmxkIQ==", kBase64Ok, "Hello, world!"},
        {"+/+/", kBase64Ok, "\xfb\xff\xbf"},
        {"QU JD", kBase64UnexpectedError, ""},
    };
    for (const auto &c : cases) {
        QByteArray out("stale");
        EXPECT_EQ(Base64Decode(&out, c.text, std::strlen(c.text)), c.result) << c.text;
        EXPECT_EQ(out, QByteArray(c.bytes)) << c.text;
    }
}

TEST(Base64Decode, StopsAtTheGivenLengthAndRefusesNullPointers)
{
    QByteArray out;
    // Only the first six characters belong to the text; the rest must not be read.
    EXPECT_EQ(Base64Decode(&out, "QUJDRA==", 6), kBase64UnexpectedError);
    EXPECT_EQ(out, QByteArray("ABC"));

    EXPECT_EQ(Base64Decode(nullptr, "QUJD", 4), kBase64PointerError);
    EXPECT_EQ(Base64Decode(&out, nullptr, 4), kBase64PointerError);

    uint8_t bytes[3];
    size_t count = 9;
    EXPECT_EQ(Base64DecodeGroup(nullptr, &count, "QUJD"), kBase64PointerError);
    EXPECT_EQ(Base64DecodeGroup(bytes, nullptr, "QUJD"), kBase64PointerError);
    EXPECT_EQ(Base64DecodeGroup(bytes, &count, nullptr), kBase64PointerError);
    EXPECT_EQ(Base64DecodeGroup(bytes, &count, "QUI="), kBase64Ok);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::memcmp(bytes, "AB", 2), 0);
}

TEST(Base64Decode, EveryAlphabetCharacterDecodesToItsValue)
{
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int v = 0; v < 64; ++v) {
        // "A" + char + "==" decodes to one byte whose low 4 bits are the char's top 4 bits.
        const char group[4] = {alphabet[v], 'A', '=', '='};
        uint8_t bytes[3] = {0, 0, 0};
        size_t count = 0;
        ASSERT_EQ(Base64DecodeGroup(bytes, &count, group), kBase64Ok) << alphabet[v];
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(bytes[0], uint8_t(v << 2)) << alphabet[v];
    }
}

} // namespace
