/*
 * Checks the registry text format from both ends: Parse turns export bytes into a RegistryData
 * tree, Serialize turns a tree back into text, and the last test works on the tree alone. Small
 * builders make hive text of an exact size or depth, so a limit can be tried just below and just
 * above. Bad input has two outcomes that the tests keep apart: text that is no hive or is too
 * large is refused whole, while a damaged line is skipped, counted in RegistryParseNotes, and the
 * rest is loaded. Lookups use paths relative to the root given to Parse.
 */
#include "platform/RegistryText.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Key lines must start with this root to be taken; the paths given to FindKey and CreateKey leave
// it out.
const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");

// Gives the bytes a REG_SZ value holds in memory: two per UTF-16 unit, low byte first on any host,
// and no terminating zero. "v" becomes 76 00; a character outside the BMP, such as an emoji,
// becomes two units and so four bytes.
QByteArray Utf16(const QString &text)
{
    QByteArray bytes;
    for (QChar ch : text) {
        char unit[2];
        qToLittleEndian<quint16>(ch.unicode(), unit);
        bytes.append(unit, 2);
    }
    return bytes;
}

// Null means either that the key is missing or that the key has no such value. A test that expects
// null for a value should therefore show elsewhere that the key itself was read.
const RegistryValue *Value(const RegistryData &data, const QString &key, const QString &name)
{
    const RegistryKey *found = data.FindKey(key);
    return found ? RegistryData::FindValue(*found, name) : nullptr;
}

} // namespace

TEST(RegistryText, ReadsAnExportWithItsVariants)
{
    // One text holds the forms an export may take: a UTF-8 byte order mark, CRLF line ends, a
    // comment, a hex value continued after a backslash, the default value written as @, and
    // removal of a value and of a key.
    const QByteArray text = "\xef\xbb\xbfWindows Registry Editor Version 5.00\r\n"
                            "\r\n"
                            "; a comment\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Quarn Software\\QuarnDM]\r\n"
                            "\"Text\"=\"a \\\"quoted\\\" C:\\\\path\"\r\n"
                            "\"Count\"=dword:0000002a\r\n"
                            "\"Big\"=hex(b):01,02,03,04,05,06,07,08\r\n"
                            "\"Blob\"=hex:00,ff,\\\r\n"
                            "  10\r\n"
                            "\"Empty\"=hex:\r\n"
                            "@=\"default\"\r\n"
                            "\"Gone\"=\"x\"\r\n"
                            "\"Gone\"=-\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                            "[-HKEY_CURRENT_USER\\Software\\Other]\r\n";
    RegistryData data;
    QString error;
    ASSERT_TRUE(RegistryText::Parse(text, kRoot, data, &error)) << error.toStdString();

    // Spelled in another case than in the text, so each lookup below also tests that keys match
    // without regard to case.
    const QString key = QStringLiteral("software\\QUARN SOFTWARE\\quarndm");
    ASSERT_NE(Value(data, key, "text"), nullptr);
    EXPECT_EQ(Value(data, key, "TEXT")->type, REG_SZ);
    EXPECT_EQ(Value(data, key, "Text")->data, Utf16("a \"quoted\" C:\\path")) << "no terminating zero";
    // The length is given because the bytes contain zeros; without it QByteArray would stop at the
    // first one. 0000002a is stored low byte first, as 2a 00 00 00.
    EXPECT_EQ(Value(data, key, "Count")->data, QByteArray("\x2a\0\0\0", 4));
    EXPECT_EQ(Value(data, key, "Big")->type, REG_QWORD);
    EXPECT_EQ(Value(data, key, "Blob")->data, QByteArray("\x00\xff\x10", 3));
    EXPECT_EQ(Value(data, key, "Empty")->data.size(), 0);
    // The value written as @ is found under the empty name.
    EXPECT_EQ(Value(data, key, "")->data, Utf16("default"));
    EXPECT_EQ(Value(data, key, "Gone"), nullptr);
    EXPECT_NE(data.FindKey("Software"), nullptr) << "parents exist implicitly";
    // The text creates this key and then removes it with a "[-" line, so its absence shows that
    // lines take effect in order.
    EXPECT_EQ(data.FindKey("Software\\Other"), nullptr);
    EXPECT_EQ(data.SubkeyNames("SOFTWARE"), QStringList {"Quarn Software"});
}

namespace {

QByteArray Hive(const QByteArray &body)
{
    return "Windows Registry Editor Version 5.00\n" + body;
}

// "[HKEY_CURRENT_USER\n...\n]" with `depth` components of `length` characters.
QByteArray KeyLine(int depth, int length, const char *prefix = "[")
{
    // The prefix "[-" makes the same path a removal line. KeyLine(2, 1) gives
    // [HKEY_CURRENT_USER\k\k] and a line end.
    QByteArray line = prefix + QByteArray("HKEY_CURRENT_USER");
    for (int i = 0; i < depth; ++i)
        line += '\\' + QByteArray(length, 'k');
    return line + "]\n";
}

// Lines of 64 components of 255 characters that differ in the first.
QByteArray DistinctDeepKeys(int lines)
{
    // "[HKEY_CURRENT_USER" is 18 characters long, so mid(18) drops it and keeps the 63 components
    // after it. With the number in front a line has 64 components, which is allowed, so a refusal
    // can come only from what the lines add up to.
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "[HKEY_CURRENT_USER\\" + QByteArray::number(i) + KeyLine(63, 255).mid(18);
    return text;
}

// Writes the value on one line, without continuations. It takes about three characters a byte, so
// 1 MiB of data is some 3 MiB of text: the bound on a value is reached long before the 16 MiB
// bound on the text.
QByteArray HexLine(qsizetype bytes)
{
    QByteArray line = "\"a\"=hex:";
    for (qsizetype i = 0; i < bytes; ++i)
        line += i == 0 ? "00" : ",00";
    return line + '\n';
}

} // namespace

TEST(RegistryText, RefusesWholeAFileThatIsNoHiveOrBeyondItsBounds)
{
    const qsizetype kMiB = 1024 * 1024;
    // The size cases go just past one bound each, to show which one refuses them. The string case
    // has 524,289 characters, which is 1,048,578 bytes as UTF-16 and so 2 over 1 MiB, though its
    // text is only half that long. In the 16 MiB case the header is what takes the text over.
    const struct
    {
        const char *why;
        QByteArray text;
    } refused[] = {
        {"no header", "[HKEY_CURRENT_USER\\A]\n"},
        {"header not first", "[HKEY_CURRENT_USER\\A]\nREGEDIT4\n"},
        {"binary junk", QByteArray("\x00\x01\x02garbage", 10)},
        {"UTF-16 of an odd length", QByteArray("\xff\xfeR\0E\0", 7)},
        // The report's 43 KB file that took half a minute and 1.7 GB to read.
        {"20,000 components", Hive(KeyLine(20000, 1))},
        {"65 components", Hive(KeyLine(65, 1))},
        {"removal of 65 components", Hive(KeyLine(65, 1, "[-"))},
        {"key name of 256", Hive(KeyLine(1, 256))},
        {"value name of 16,384", Hive(KeyLine(1, 1) + '"' + QByteArray(16384, 'n') + "\"=dword:1\n")},
        {"removal of a value name of 16,384", Hive(KeyLine(1, 1) + '"' + QByteArray(16384, 'n') + "\"=-\n")},
        {"binary value over 1 MiB", Hive(KeyLine(1, 1) + HexLine(kMiB + 1))},
        {"string value over 1 MiB",
         Hive(KeyLine(1, 1) + "\"a\"=\"" + QByteArray(kMiB / 2 + 1, 's') + "\"\n")},
        {"text over 16 MiB", Hive(QByteArray(16 * kMiB, ';'))},
        // 300 KB of keys whose parents are each written out in full when saved:
        // 17 MiB once written, many times that in memory.
        {"implied keys beyond 16 MiB", Hive(DistinctDeepKeys(18))},
    };
    for (const auto &c : refused) {
        RegistryData data;
        QString error;
        EXPECT_FALSE(RegistryText::Parse(c.text, kRoot, data, &error)) << c.why;
        EXPECT_FALSE(error.isEmpty()) << c.why;
        // One key is what remains after a refusal, also where good key lines came before the point
        // of failure.
        EXPECT_EQ(data.Keys().size(), 1u) << c.why << ": nothing half read is handed out";
    }

    // Counterparts of the refused cases, right at the bound. An empty file is accepted although it
    // has no header, whereas text without a header is refused.
    const struct
    {
        const char *what;
        QByteArray text;
    } accepted[] = {
        {"64 components", Hive(KeyLine(64, 1))},
        {"64 components of 255", Hive(KeyLine(64, 255))},
        {"value name of 16,383", Hive(KeyLine(1, 1) + '"' + QByteArray(16383, 'n') + "\"=dword:1\n")},
        {"binary value of 1 MiB", Hive(KeyLine(1, 1) + HexLine(kMiB))},
        {"empty file", QByteArray()},
    };
    for (const auto &c : accepted) {
        RegistryData data;
        RegistryParseNotes notes;
        QString error;
        EXPECT_TRUE(RegistryText::Parse(c.text, kRoot, data, &error, &notes))
            << c.what << ": " << error.toStdString();
        // Parse also returns true when it skips a line, so its result alone would not show that
        // the long name or value was really taken.
        EXPECT_EQ(notes.skippedLines, 0) << c.what;
    }
}

TEST(RegistryText, SkipsALineItCannotReadAndKeepsTheRest)
{
    // Line 5 is damaged; values after a damaged key line belong to that key.
    const struct
    {
        const char *why;
        QByteArray bad;
        int skipped;
    } cases[] = {
        {"bad dword", "\"x\"=dword:zz", 1},
        {"long dword", "\"x\"=dword:123456789", 1},
        {"bad hex", "\"x\"=hex:1g", 1},
        {"bad continued hex", "\"x\"=hex:01,\\\n  zz", 1},
        {"open string", "\"x\"=\"b", 1},
        {"unknown form", "\"x\"=str:b", 1},
        {"no '='", "\"x\" dword:1", 1},
        {"not UTF-8", "\"x\"=\"\xff\xfe\xfd\"", 1},
        {"key without bracket", "[HKEY_CURRENT_USER\\C\n\"c\"=dword:3", 2},
        {"key of another root", "[HKEY_LOCAL_MACHINE\\C]\n\"c\"=dword:3", 2},
        {"key not UTF-8", "[HKEY_CURRENT_USER\\\xff]\n\"c\"=dword:3", 2},
    };
    for (const auto &c : cases) {
        const QByteArray text = Hive("\n[HKEY_CURRENT_USER\\A]\n\"before\"=dword:1\n" + c.bad
                                     + "\n[HKEY_CURRENT_USER\\B]\n\"after\"=dword:2\n");
        RegistryData data;
        RegistryParseNotes notes;
        QString error;
        ASSERT_TRUE(RegistryText::Parse(text, kRoot, data, &error, &notes))
            << c.why << ": " << error.toStdString();
        EXPECT_EQ(notes.skippedLines, c.skipped) << c.why;
        ASSERT_FALSE(notes.messages.isEmpty()) << c.why;
        EXPECT_TRUE(notes.messages.first().startsWith("line 5: "))
            << c.why << ": " << notes.messages.first().toStdString();
        ASSERT_NE(data.FindKey("A"), nullptr) << c.why;
        // Had a bad key line left A as the current key, "c" would have been added here and the
        // count would be 2.
        EXPECT_EQ(data.FindKey("A")->values.size(), 1u)
            << c.why << ": nothing of the damaged part lands in A";
        EXPECT_NE(Value(data, "A", "before"), nullptr) << c.why;
        EXPECT_NE(Value(data, "B", "after"), nullptr) << c.why;
        EXPECT_EQ(data.FindKey("C"), nullptr) << c.why;
    }

    // REGEDIT4 is accepted as a header too, and the error pointer may be null.
    RegistryData data;
    RegistryParseNotes notes;
    ASSERT_TRUE(RegistryText::Parse("REGEDIT4\n\"a\"=\"b\"\n[HKEY_CURRENT_USER\\A]\n\"b\"=dword:1\n", kRoot,
                                    data, nullptr, &notes));
    EXPECT_EQ(notes.skippedLines, 1) << "a value before any key";
    EXPECT_NE(Value(data, "A", "b"), nullptr);

    // Every damaged line is counted, the messages are not kept without end.
    const QByteArray many = Hive("[HKEY_CURRENT_USER\\A]\n" + QByteArray("\"x\"=dword:zz\n").repeated(1000));
    ASSERT_TRUE(RegistryText::Parse(many, kRoot, data, nullptr, &notes));
    // The same notes held a count of 1 from the parse above, so exactly 1000 also shows that Parse
    // starts its count afresh.
    EXPECT_EQ(notes.skippedLines, 1000);
    EXPECT_LE(notes.messages.size(), 20);
}

TEST(RegistryText, ManyValuesInOneKeyKeepTheirOrderAndLastWrite)
{
    // Values are found by name in a table while reading: a key with many values
    // (each written, then removed) costs what its lines cost, not their square.
    constexpr int kValues = 50000;
    // "B" overwrites "b" in its first place with 3. The 50,000 "v" values come and go again under
    // the name "V". Then "a" is removed, "c" added and "A" written anew, which leaves b=3, c=4,
    // A=5.
    QByteArray body = "[HKEY_CURRENT_USER\\A]\n\"b\"=dword:1\n\"a\"=dword:2\n\"B\"=dword:3\n";
    // The numbers are hex without leading zeros, such as dword:c34f for 49,999, so fewer than
    // eight digits must be accepted.
    for (int i = 0; i < kValues; ++i)
        body += "\"v" + QByteArray::number(i) + "\"=dword:" + QByteArray::number(i, 16) + '\n';
    for (int i = 0; i < kValues; ++i)
        body += "\"V" + QByteArray::number(i) + "\"=-\n";
    body += "\"a\"=-\n\"c\"=dword:4\n\"A\"=dword:5\n";
    RegistryData data;
    QString error;
    ASSERT_TRUE(RegistryText::Parse(Hive(body), kRoot, data, &error)) << error.toStdString();
    const RegistryKey *key = data.FindKey("A");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->values.size(), 3u);
    EXPECT_EQ(key->values[0].name, "b") << "the first spelling, in its first place";
    EXPECT_EQ(key->values[0].data, QByteArray("\x03\0\0\0", 4));
    EXPECT_EQ(key->values[1].name, "c");
    EXPECT_EQ(key->values[2].name, "A") << "removed, then written again: at the end";
    EXPECT_EQ(key->values[2].data, QByteArray("\x05\0\0\0", 4));

    const QByteArray again = Hive("[HKEY_CURRENT_USER\\A]\n\"x\"=dword:1\n[-HKEY_CURRENT_USER\\A]\n"
                                  "[HKEY_CURRENT_USER\\A]\n\"y\"=dword:2\n");
    // data still holds the three values from above; a count of 1 needs Parse to replace the old
    // contents, not add to them.
    ASSERT_TRUE(RegistryText::Parse(again, kRoot, data, &error));
    ASSERT_EQ(data.FindKey("A")->values.size(), 1u) << "a removed key's values do not come back with it";
    EXPECT_EQ(data.FindKey("A")->values[0].name, "y");
}

TEST(RegistryText, WritesEveryValueBackExactly)
{
    RegistryData data;
    // The values are all set through this reference before the next CreateKey call, so nothing
    // here depends on the reference outliving a change to the tree.
    RegistryKey &key = data.CreateKey("Software\\Quarn Software\\QuarnDM");
    // Besides plain values, the list has data that does not fit its type's short text form: a
    // string with its own terminator, a line break, an odd number of bytes or half a surrogate
    // pair, and a dword of three bytes. These must come back with the same type and bytes, not
    // repaired.
    const struct
    {
        const char *name;
        quint32 type;
        QByteArray bytes;
    } values[] = {
        {"Plain", REG_SZ, Utf16("Grüße, 下载 \"x\" \\ 😀")},
        {"Empty", REG_SZ, QByteArray()},
        {"With terminator", REG_SZ, Utf16(QString("abc") + QChar(0))},
        {"Line break", REG_SZ, Utf16("two\nlines")},
        {"Odd bytes", REG_SZ, QByteArray("abc", 3)},
        {"Lone surrogate", REG_SZ, Utf16(QString(QChar(0xd800)))},
        {"Dword", REG_DWORD, QByteArray("\x01\x02\x03\x04", 4)},
        {"Short dword", REG_DWORD, QByteArray("\x01\x02\x03", 3)},
        {"Qword", REG_QWORD, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"Binary", REG_BINARY, QByteArray(100, '\x7f')},
        {"Empty binary", REG_BINARY, QByteArray()},
        {"Multi", REG_MULTI_SZ, Utf16(QString("a") + QChar(0) + "b" + QChar(0) + QChar(0))},
        {"Name \"quoted\" \\ back", REG_SZ, Utf16("v")},
        {"", REG_SZ, Utf16("the default value")},
    };
    for (const auto &v : values)
        RegistryData::SetValue(key, v.name, v.type, v.bytes);
    data.CreateKey("Software\\Quarn Software\\QuarnDM\\Accounts");
    data.CreateKey("Software\\Empty Key");
    // The empty path names the root key itself, which can hold values as well.
    RegistryData::SetValue(data.CreateKey(""), "At root", REG_DWORD, QByteArray(4, '\0'));

    const QByteArray text = RegistryText::Serialize(data, kRoot);
    RegistryData back;
    QString error;
    ASSERT_TRUE(RegistryText::Parse(text, kRoot, back, &error)) << error.toStdString() << text.constData();
    // Compares the whole trees, so the keys without values, Accounts and Empty Key, must survive
    // too.
    EXPECT_TRUE(back == data) << text.constData();
    EXPECT_TRUE(text.contains("\"Plain\"=\"Grüße, 下载 \\\"x\\\" \\\\ 😀\"\n"));
    // The bytes 01 02 03 04 are one little-endian number, 0x04030201, and a dword is written as
    // that number; the qword below is written byte by byte in stored order.
    EXPECT_TRUE(text.contains("\"Dword\"=dword:04030201\n"));
    EXPECT_TRUE(text.contains("\"Qword\"=hex(b):01,02,03,04,05,06,07,08\n"));
    // A quoted string ends with its line, so text with a line break is written as hex with its
    // type number, 1 for REG_SZ.
    EXPECT_TRUE(text.contains("\"Line break\"=hex(1):"));
}

TEST(RegistryData, KeysCompareWithoutCaseAndDeleteWithTheirSubtree)
{
    RegistryData data;
    data.CreateKey("A\\B\\C");
    data.CreateKey("A B");
    data.CreateKey("a\\b2");
    // The path keeps the spelling the key was created with, whatever case is used to find it.
    EXPECT_EQ(data.FindKey("a\\b\\c")->path, "A\\B\\C");
    EXPECT_EQ(data.SubkeyNames("A"), (QStringList {"B", "b2"}));
    EXPECT_TRUE(data.RemoveTree("a\\B"));
    EXPECT_EQ(data.FindKey("A\\B\\C"), nullptr);
    EXPECT_NE(data.FindKey("A B"), nullptr) << "a sibling that sorts in between stays";
    // "A\b2" begins with "A\B" when case is ignored, and '2' sorts before the backslash, so it can
    // stand between "A\B" and "A\B\C". Removal has to match whole components, not just a prefix or
    // a run of neighbours.
    EXPECT_NE(data.FindKey("A\\b2"), nullptr);
    EXPECT_FALSE(data.RemoveTree("A\\B"));
}
