#include "platform/RegistryText.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace platform;

namespace {

const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");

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

const RegistryValue *Value(const RegistryData &data, const QString &key, const QString &name)
{
    const RegistryKey *found = data.FindKey(key);
    return found ? RegistryData::FindValue(*found, name) : nullptr;
}

} // namespace

TEST(RegistryText, ReadsAnExportWithItsVariants)
{
    const QByteArray text =
        "\xef\xbb\xbfWindows Registry Editor Version 5.00\r\n"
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

    const QString key = QStringLiteral("software\\QUARN SOFTWARE\\quarndm");
    ASSERT_NE(Value(data, key, "text"), nullptr);
    EXPECT_EQ(Value(data, key, "TEXT")->type, REG_SZ);
    EXPECT_EQ(Value(data, key, "Text")->data, Utf16("a \"quoted\" C:\\path")) << "no terminating zero";
    EXPECT_EQ(Value(data, key, "Count")->data, QByteArray("\x2a\0\0\0", 4));
    EXPECT_EQ(Value(data, key, "Big")->type, REG_QWORD);
    EXPECT_EQ(Value(data, key, "Blob")->data, QByteArray("\x00\xff\x10", 3));
    EXPECT_EQ(Value(data, key, "Empty")->data.size(), 0);
    EXPECT_EQ(Value(data, key, "")->data, Utf16("default"));
    EXPECT_EQ(Value(data, key, "Gone"), nullptr);
    EXPECT_NE(data.FindKey("Software"), nullptr) << "parents exist implicitly";
    EXPECT_EQ(data.FindKey("Software\\Other"), nullptr);
    EXPECT_EQ(data.SubkeyNames("SOFTWARE"), QStringList{"Quarn Software"});
}

TEST(RegistryText, RefusesWhatItCannotRead)
{
    const struct {
        const char *why;
        QByteArray text;
    } cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\A]\n"},
        {"other root", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n"},
        {"value before key", "REGEDIT4\n\"a\"=\"b\"\n"},
        {"bad hex", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:1g\n"},
        {"long dword", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:123456789\n"},
        {"open string", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\n"},
        {"unknown form", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=str:b\n"},
        {"key without bracket", "REGEDIT4\n[HKEY_CURRENT_USER\\A\n"},
        {"not UTF-8", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"\xff\xfe\xfd\"\n"},
        {"binary junk", QByteArray("\x00\x01\x02garbage", 10)},
    };
    for (const auto &c : cases) {
        RegistryData data;
        QString error;
        EXPECT_FALSE(RegistryText::Parse(c.text, kRoot, data, &error)) << c.why;
        EXPECT_FALSE(error.isEmpty()) << c.why;
    }
    RegistryData empty;
    EXPECT_TRUE(RegistryText::Parse(QByteArray(), kRoot, empty)) << "an empty file is an empty hive";
}

TEST(RegistryText, WritesEveryValueBackExactly)
{
    RegistryData data;
    RegistryKey &key = data.CreateKey("Software\\Quarn Software\\QuarnDM");
    const struct {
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
    RegistryData::SetValue(data.CreateKey(""), "At root", REG_DWORD, QByteArray(4, '\0'));

    const QByteArray text = RegistryText::Serialize(data, kRoot);
    RegistryData back;
    QString error;
    ASSERT_TRUE(RegistryText::Parse(text, kRoot, back, &error)) << error.toStdString() << text.constData();
    EXPECT_TRUE(back == data) << text.constData();
    EXPECT_TRUE(text.contains("\"Plain\"=\"Grüße, 下载 \\\"x\\\" \\\\ 😀\"\n"));
    EXPECT_TRUE(text.contains("\"Dword\"=dword:04030201\n"));
    EXPECT_TRUE(text.contains("\"Qword\"=hex(b):01,02,03,04,05,06,07,08\n"));
    EXPECT_TRUE(text.contains("\"Line break\"=hex(1):"));
}

TEST(RegistryData, KeysCompareWithoutCaseAndDeleteWithTheirSubtree)
{
    RegistryData data;
    data.CreateKey("A\\B\\C");
    data.CreateKey("A B");
    data.CreateKey("a\\b2");
    EXPECT_EQ(data.FindKey("a\\b\\c")->path, "A\\B\\C");
    EXPECT_EQ(data.SubkeyNames("A"), (QStringList{"B", "b2"}));
    EXPECT_TRUE(data.RemoveTree("a\\B"));
    EXPECT_EQ(data.FindKey("A\\B\\C"), nullptr);
    EXPECT_NE(data.FindKey("A B"), nullptr) << "a sibling that sorts in between stays";
    EXPECT_NE(data.FindKey("A\\b2"), nullptr);
    EXPECT_FALSE(data.RemoveTree("A\\B"));
}
