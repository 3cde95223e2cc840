/*
 * Checks COPYDATA_COMMAND, a record of fixed size with two 32-bit numbers and two text fields.
 * Make fills a record, Encode turns it into bytes and Decode reads a block of bytes back. The
 * tests cover the byte layout, the cutting of long texts, and blocks that are too short, too long
 * or without terminators.
 */
#include "util/CopyDataCommand.h"

#include <gtest/gtest.h>

TEST(CopyDataCommand, EncodesTheLittleEndianLayout)
{
    const QByteArray bytes =
        COPYDATA_COMMAND::Make(COPYCMD_VIDEO_DOWNLOAD, TITLEKIND_UTF8, "name", "http://h/v").Encode();
    // Two numbers of 4 bytes and two texts of 10240 bytes make 20488. The second text therefore
    // starts at 8 + 10240 = 10248.
    ASSERT_EQ(bytes.size(), 20488);
    EXPECT_EQ(bytes.left(8), QByteArray("\x0D\0\0\0\x65\0\0\0", 8));
    EXPECT_EQ(bytes.mid(8, 5), QByteArray("name\0", 5));
    EXPECT_EQ(bytes.mid(10248, 11), QByteArray("http://h/v\0", 11));
    // From the total go the 8 bytes of the numbers, 4 of "name" and 10 of the address. The 6 zero
    // bytes inside the two numbers are added back, which gives 20472.
    EXPECT_EQ(bytes.count('\0'), 20488 - 8 - 4 - 10 + 6) << "the rest is zero";

    const COPYDATA_COMMAND back = COPYDATA_COMMAND::Decode(bytes);
    EXPECT_EQ(back.dwCommand, COPYCMD_VIDEO_DOWNLOAD);
    EXPECT_EQ(back.dwKind, TITLEKIND_UTF8);
    EXPECT_EQ(back.Text1(), "name");
    EXPECT_EQ(back.Text2(), "http://h/v");
}

TEST(CopyDataCommand, LongTextsAreCutBetweenCharacters)
{
    struct Case
    {
        const char *what;
        QByteArray text;
        qsizetype kept;
    };
    // A field of 10240 bytes has room for 10239 and a terminator. 10238 letters and a two-byte
    // character need 10240, so the whole character goes and 10238 bytes stay. The three-byte row
    // ends at 10237, and the "b" after the character is dropped too.
    const Case cases[] = {
        {"exactly the room", QByteArray(10239, 'a'), 10239},
        {"one byte over", QByteArray(10240, 'a'), 10239},
        {"far over", QByteArray(50000, 'a'), 10239},
        {"a two-byte character across the end", QByteArray(10238, 'a') + "\xC3\xA9", 10238},
        {"a three-byte character across the end", QByteArray(10237, 'a') + "\xE2\x82\xAC" + "b", 10237},
    };
    for (const Case &c : cases) {
        const COPYDATA_COMMAND record = COPYDATA_COMMAND::Make(COPYCMD_LINK, LINKTYPE_DIRECT, c.text, c.text);
        EXPECT_EQ(record.Text1(), c.text.left(c.kept)) << c.what;
        EXPECT_EQ(record.Text2(), c.text.left(c.kept)) << c.what;
        EXPECT_EQ(record.szText1[10239], '\0') << c.what;
    }
}

TEST(CopyDataCommand, TheReceiverReadsAnyBlockSafely)
{
    const QByteArray full = COPYDATA_COMMAND::Make(4, 6, "http://h/f", "c=1").Encode();
    struct Case
    {
        const char *what;
        QByteArray block;
        uint32_t command;
        QByteArray text1;
        QByteArray text2;
    };
    // Bytes that are absent read as zero, so three bytes still give command 4. A block of 12 holds
    // the numbers and "http"; one of 10250 reaches two bytes into the second text, "c=". Bytes
    // beyond the record are ignored.
    const Case cases[] = {
        {"empty", {}, 0, "", ""},
        {"only the command", QByteArray("\x04\0\0", 3), 4, "", ""},
        {"cut inside text1", full.left(12), 4, "http", ""},
        {"cut inside text2", full.left(10250), 4, "http://h/f", "c="},
        {"longer than a record", full + QByteArray(5000, 'x'), 4, "http://h/f", "c=1"},
    };
    for (const Case &c : cases) {
        const COPYDATA_COMMAND record = COPYDATA_COMMAND::Decode(c.block);
        EXPECT_EQ(record.dwCommand, c.command) << c.what;
        EXPECT_EQ(record.Text1(), c.text1) << c.what;
        EXPECT_EQ(record.Text2(), c.text2) << c.what;
    }
    EXPECT_EQ(COPYDATA_COMMAND::Decode(nullptr, 100).dwCommand, 0u);

    // Texts without a terminator stop at the end of their own field.
    QByteArray unterminated(20488, 'x');
    // Different letters in the two fields would show a first text that runs on into the second. A
    // decoded text may fill all 10240 bytes, one more than Make lets through.
    unterminated.replace(10248, 10240, QByteArray(10240, 'y'));
    const COPYDATA_COMMAND record = COPYDATA_COMMAND::Decode(unterminated);
    EXPECT_EQ(record.Text1(), QByteArray(10240, 'x'));
    EXPECT_EQ(record.Text2(), QByteArray(10240, 'y'));
}
