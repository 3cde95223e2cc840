/*
 * Checks the typed registry helpers on a fresh hive, writing and reading raw values past them to
 * pin the stored bytes. Reads return 1 even when they fall back to the default. An absent value
 * normally gets that default written back, while a value too long to read yields the default but
 * stays as stored. The fixture opens the key before each of its tests and closes it afterwards.
 */
#include "support/TempHome.h"
#include "util/RegistryRoutines.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A fresh hive with the program's key open.
class RegistryRoutines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Quarn Software\\QuarnDM", &m_key),
                  ERROR_SUCCESS);
    }
    void TearDown() override { RegCloseKey(m_key); }

    // A failed query gives the text "<absent>" and an empty value gives zero bytes, so the tests
    // can tell a missing value from an empty one.
    QByteArray Raw(const QString &name, quint32 *type = nullptr)
    {
        QByteArray data;
        return RegQueryValue(m_key, name, type, &data) == ERROR_SUCCESS ? data : QByteArray("<absent>");
    }
    void SetRaw(const QString &name, quint32 type, const QByteArray &data)
    {
        ASSERT_EQ(RegSetValue(m_key, name, type, data.constData(), quint32(data.size())), ERROR_SUCCESS);
    }

    quarn::test::TempHome m_home;
    HKEY m_key = nullptr;
};

QByteArray Utf16(const QString &text)
{
    // Builds the stored form by hand, two little-endian bytes per UTF-16 unit and no terminator,
    // so expected values do not depend on the helpers being tested.
    QByteArray bytes(text.size() * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

} // namespace

TEST_F(RegistryRoutines, DwordReadsAtMostFourBytesAndWritesTheDefaultBack)
{
    quint32 value = 0;
    quint32 type = 0;
    EXPECT_EQ(RegReadDword(m_key, "Absent", value, 5), 1);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(Raw("Absent", &type), QByteArray("\x05\0\0\0", 4));
    EXPECT_EQ(type, quint32(REG_DWORD));

    SetRaw("Short", REG_BINARY, QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(RegReadDword(m_key, "Short", value, 9), 1);
    EXPECT_EQ(value, 0x030201u) << "fewer bytes leave the high bytes 0";

    // The text is stored as the bytes 37 00, which read as the number 0x37.
    SetRaw("Text", REG_SZ, Utf16("7"));
    EXPECT_EQ(RegReadDword(m_key, "Text", value, 9), 1);
    EXPECT_EQ(value, quint32('7')) << "the type is not checked";

    // Eight bytes exceed the four a number can take, so the default 9 comes back. It is not
    // written, as that would destroy the longer value.
    SetRaw("Wide", REG_QWORD, QByteArray(8, '\x11'));
    EXPECT_EQ(RegReadDword(m_key, "Wide", value, 9), 1);
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(Raw("Wide"), QByteArray(8, '\x11')) << "an existing longer value is not replaced";

    EXPECT_EQ(RegWriteDword(m_key, "Written", 0xdeadbeef), 1);
    EXPECT_EQ(RegReadDword(m_key, "Written", value, 0), 1);
    EXPECT_EQ(value, 0xdeadbeefu);
}

TEST_F(RegistryRoutines, StringsAreStoredWithoutTerminatorAndReadUpToTheFirstZero)
{
    const QString text = QStringLiteral("C:/Downloads/Grüße 下载");
    EXPECT_EQ(RegWriteString(m_key, "Folder", text), 1);
    quint32 type = 0;
    EXPECT_EQ(Raw("Folder", &type), Utf16(text)) << "2 bytes per character, no terminating zero";
    EXPECT_EQ(type, quint32(REG_SZ));

    QString out;
    EXPECT_EQ(RegReadString(m_key, "Folder", out, "default"), 1);
    EXPECT_EQ(out, text);

    EXPECT_EQ(RegReadString(m_key, "Absent", out, "default"), 1);
    EXPECT_EQ(out, "default");
    EXPECT_EQ(Raw("Absent"), Utf16("default"));

    SetRaw("Zero", REG_SZ, Utf16(QString("ab") + QChar(0) + "cd"));
    EXPECT_EQ(RegReadString(m_key, "Zero", out, "x"), 1);
    EXPECT_EQ(out, "ab");

    // The bytes 61 00 62 are one and a half UTF-16 units; a zero byte after them makes the last
    // unit 0x0062.
    SetRaw("Odd", REG_SZ, QByteArray("a\0b", 3));
    EXPECT_EQ(RegReadString(m_key, "Odd", out, "x"), 1);
    EXPECT_EQ(out, "ab") << "the zeroed buffer completes a last half unit";

    // Raw would give eight characters for a missing value, so size 0 proves that the empty string
    // was stored. Reading it then gives the empty string, not the default.
    EXPECT_EQ(RegWriteString(m_key, "Empty", QString()), 1);
    EXPECT_EQ(Raw("Empty").size(), 0);
    EXPECT_EQ(RegReadString(m_key, "Empty", out, "x"), 1);
    EXPECT_EQ(out, "");
}

TEST_F(RegistryRoutines, ALongStringGivesTheDefaultButIsNotDestroyed)
{
    // 2047 characters are the longest text that is read; one more gives the default. Writing the
    // default back at that point would replace the long list with "exe zip".
    const struct
    {
        int characters;
        bool fits;
    } cases[] = {{2047, true}, {2048, false}, {2500, false}};
    for (const auto &c : cases) {
        const QString stored(c.characters, QLatin1Char('e'));
        ASSERT_EQ(RegWriteString(m_key, "Extensions", stored), 1);
        QString out;
        EXPECT_EQ(RegReadString(m_key, "Extensions", out, "exe zip"), 1);
        EXPECT_EQ(out, c.fits ? stored : QStringLiteral("exe zip")) << c.characters;
        EXPECT_EQ(Raw("Extensions"), Utf16(stored)) << c.characters << ": the stored list stays";
    }
}

TEST_F(RegistryRoutines, BinaryReadsUpTo2048BytesAndWritesOnlyANonEmptyDefault)
{
    EXPECT_EQ(RegWriteBinary(m_key, "Null", nullptr, 4), 0);
    // A length of 0 is refused and creates no value, unlike an empty string, which RegWriteString
    // stores.
    EXPECT_EQ(RegWriteBinary(m_key, "None", "x", 0), 0);
    EXPECT_EQ(Raw("None"), "<absent>");

    CByteBuffer out;
    EXPECT_EQ(RegReadBinary(m_key, "Password", out, CByteBuffer()), 1);
    EXPECT_EQ(out.GetSize(), 0u);
    EXPECT_EQ(Raw("Password"), "<absent>") << "an empty default is not written back";

    const CByteBuffer times("\x01\x02\x03\x04", 4);
    EXPECT_EQ(RegReadBinary(m_key, "Times", out, times), 1);
    EXPECT_TRUE(out == times);
    EXPECT_EQ(Raw("Times"), QByteArray("\x01\x02\x03\x04"));

    const QByteArray full(2048, '\x5a');
    SetRaw("Full", REG_BINARY, full);
    EXPECT_EQ(RegReadBinary(m_key, "Full", out, times), 1);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out.GetData()), out.GetSize()), full) << "2048 fits";

    const QByteArray over(2049, '\x5a');
    SetRaw("Over", REG_BINARY, over);
    EXPECT_EQ(RegReadBinary(m_key, "Over", out, times), 1);
    EXPECT_TRUE(out == times);
    EXPECT_EQ(Raw("Over"), over) << "an existing longer value is not replaced";

    SetRaw("Empty", REG_BINARY, QByteArray());
    EXPECT_EQ(RegReadBinary(m_key, "Empty", out, times), 1);
    EXPECT_EQ(out.GetSize(), 0u) << "an empty value is a value";
}

TEST(RegistryRoutinesWithoutKey, ReadsStillGiveTheDefault)
{
    quint32 value = 0;
    QString text;
    CByteBuffer bytes;
    // With no key there is nowhere to store the default, and that must not change the result of a
    // read. The direct write at the end does report 0.
    EXPECT_EQ(RegReadDword(nullptr, "x", value, 3), 1);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(RegReadString(nullptr, "x", text, "d"), 1);
    EXPECT_EQ(text, "d");
    EXPECT_EQ(RegReadBinary(nullptr, "x", bytes, CByteBuffer("ab", 2)), 1);
    EXPECT_EQ(bytes.GetSize(), 2u);
    EXPECT_EQ(RegWriteDword(nullptr, "x", 1), 0);
}
