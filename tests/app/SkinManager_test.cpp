/*
 * Checks the skin data and the manager that loads it. The data tests cover premultiplied pixels,
 * the built-in colour tables, the colour file format and the shipped skin folders. The manager
 * tests mostly set a program folder, load a skin with Reload or SelectSkin, and compare colours,
 * pictures and bitmap numbers with expected or built-in data. The skin number is kept in the
 * registry under SkinID, so each manager test opens with a TempHome, and a test that needs a
 * certain stored number writes it before the manager is built.
 */
#include "app/skin/DefaultSkinImages.h"
#include "app/skin/SkinManager.h"
#include "platform/Registry.h"
#include "platform/TraceSink.h"
#include "store/Settings.h"
#include "support/TempHome.h"
#include "util/RegistryRoutines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kSourceStyles = QStringLiteral(QUARN_SOURCE_DIR "/styles");

quint32 ReadSkinValue()
{
    platform::HKEY key = nullptr;
    // 12345 stands for no stored value. It comes back when the key does not open and is also
    // passed to the read, so a missing number cannot be taken for skin 0.
    quint32 value = 12345;
    if (platform::RegOpenKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        == platform::ERROR_SUCCESS) {
        RegReadDword(key, QStringLiteral("SkinID"), value, 12345);
        platform::RegCloseKey(key);
    }
    return value;
}

// Must run before the CSkinManager is built: right after construction the manager already reports
// the stored number.
void WriteSkinValue(quint32 value)
{
    platform::HKEY key = nullptr;
    ASSERT_EQ(platform::ERROR_SUCCESS,
              platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key));
    RegWriteDword(key, QStringLiteral("SkinID"), value);
    platform::RegCloseKey(key);
}

// Collects the trace lines written while it lives.
struct TraceCapture
{
    TraceCapture()
    {
        // The sink holds a pointer to this object, so the object must stay where it was built, and
        // the destructor has to unset the sink. It sets an empty sink, not the one before, so two
        // captures must not overlap.
        platform::TraceSink::SetSink([this](const QString &line) { lines.append(line); });
    }
    ~TraceCapture() { platform::TraceSink::SetSink({}); }
    int Count(const QString &part) const { return static_cast<int>(lines.filter(part).size()); }
    QStringList lines;
};

// A program folder whose Styles/ is a copy of the project's skins.
struct ProgramFolder
{
    ProgramFolder()
    {
        for (int skin = 0; skin < kSkinCount; ++skin) {
            const QString from = kSourceStyles + QLatin1Char('/') + SkinFolderName(skin);
            const QString to = SkinStyleFolder(dir.path(), skin);
            // QFile::copy makes no folders, so the target path has to exist first. The target ends
            // in a slash, which is why the file name is added to it directly below.
            QDir().mkpath(to);
            for (const QString &name : QDir(from).entryList(QDir::Files))
                QFile::copy(from + QLatin1Char('/') + name, to + name);
        }
    }
    QString Path() const { return dir.path(); }
    QTemporaryDir dir;
};

TEST(SkinDataTest, PremultiplyDropsTheRemainder)
{
    struct Case
    {
        // Each channel is multiplied by alpha and divided by 255 in whole numbers. 100 * 128 / 255
        // is 50.2 and gives 50; 254 * 1 / 255 is 0.996 and gives 0, where rounding would give 1.
        QRgb in, out;
    } cases[] = {
        {qRgba(255, 100, 0, 128), qRgba(128, 50, 0, 128)},
        {qRgba(255, 255, 255, 0), qRgba(0, 0, 0, 0)},
        {qRgba(17, 200, 255, 255), qRgba(17, 200, 255, 255)},
        {qRgba(1, 254, 3, 1), qRgba(0, 0, 0, 1)},
    };
    for (const Case &c : cases) {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, c.in);
        const QImage out = Premultiply(image);
        EXPECT_EQ(QImage::Format_ARGB32_Premultiplied, out.format());
        EXPECT_EQ(c.out, reinterpret_cast<const QRgb *>(out.constScanLine(0))[0]) << std::hex << c.in;
    }
}

TEST(SkinDataTest, BuiltInColorsAreStoredRedLow)
{
    struct Case
    {
        int skin, index;
        // Red is the lowest byte, so #1878BB is kept as 0xBB7818: 0x18 low, 0x78 in the middle,
        // 0xBB high.
        uint32_t ref;
    } cases[] = {
        {0, 0, 0x2D2D2D},  {1, 0, 0xBB7818},  {2, 0, 0xE8CEB6},  // #2D2D2D, #1878BB, #B6CEE8
        {0, 49, 0xBAECF8}, {1, 49, 0xFCF1DB}, {2, 49, 0xFBF1DB}, // #F8ECBA, #DBF1FC, #DBF1FB
        {0, 76, 0x141414}, {1, 76, 0xC38428}, {2, 76, 0xE0C8B2}, // #141414, #2884C3, #B2C8E0
        {7, 0, 0x2D2D2D},                                        // an unknown skin reads as Black
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.ref, BuiltInSkinColors(c.skin)[c.index]) << c.skin << " " << c.index;
}

TEST(SkinDataTest, ColorFileMustNameEveryIndexOnce)
{
    const QByteArray good = FormatSkinColors(BuiltInSkinColors(1), QStringLiteral("Blue"));
    SKIN_COLOR_TABLE table {};
    QString why;
    ASSERT_TRUE(ParseSkinColors(good, table, &why)) << why.toStdString();
    EXPECT_EQ(BuiltInSkinColors(1), table);

    struct Case
    {
        const char *name;
        // Except for the empty one, each text is the good file with one thing wrong. The
        // replacements depend on the exact lines that FormatSkinColors writes; a line written
        // otherwise would leave the text unchanged and valid. Indexes run from 0 to 81, so 82 is
        // the first one outside.
        QByteArray text;
    } cases[] = {
        {"index missing", QByteArray(good).replace("\n81 = #FFFFFF\n", "\n")},
        {"index twice", good + "5 = #000000\n"},
        {"index out of range", good + "82 = #000000\n"},
        {"not a colour", QByteArray(good).replace("0 = #1878BB", "0 = #1878BG")},
        {"stray text", good + "hello\n"},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases) {
        // Starts as skin 2 while the good text describes skin 1, so a table that was partly filled
        // before the error would show.
        SKIN_COLOR_TABLE kept = BuiltInSkinColors(2);
        EXPECT_FALSE(ParseSkinColors(c.text, kept, &why)) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
        EXPECT_EQ(BuiltInSkinColors(2), kept) << c.name;
    }
}

// The skins shipped in styles/ are whole: every colour file reads and matches
// the built-in table, and every picture has its frames.
TEST(SkinDataTest, ShippedSkinsAreComplete)
{
    for (int skin = 0; skin < kSkinCount; ++skin) {
        // SkinStyleFolder yields /Styles/ but the source folder is styles/, so the name has to be
        // changed for a file system that tells upper and lower case apart.
        const QString folder =
            SkinStyleFolder(QStringLiteral(QUARN_SOURCE_DIR), skin).replace("/Styles/", "/styles/");
        QFile colors(folder + kSkinColorFileName);
        ASSERT_TRUE(colors.open(QIODevice::ReadOnly)) << folder.toStdString();
        SKIN_COLOR_TABLE table {};
        QString why;
        EXPECT_TRUE(ParseSkinColors(colors.readAll(), table, &why)) << why.toStdString();
        EXPECT_EQ(BuiltInSkinColors(skin), table);
        for (int slot = 0; slot < kSkinImageCount; ++slot) {
            const QImage image(folder + QLatin1String(SkinImageFile(slot).fileName));
            ASSERT_FALSE(image.isNull()) << SkinImageFile(slot).fileName;
            EXPECT_EQ(CDefaultSkinImages::FrameSize(slot).width() * SkinImageFile(slot).frameCount,
                      image.width());
            EXPECT_TRUE(image.hasAlphaChannel());
        }
    }
}

TEST(SkinManagerTest, OutOfRangeSkinIdStartsBlackAndIsWrittenBackAsZero)
{
    quarn::test::TempHome home;
    WriteSkinValue(7);
    ProgramFolder program;
    CSkinManager skins;
    EXPECT_EQ(7, skins.GetSkinID());
    skins.SetProgramFolder(program.Path());
    skins.Reload();
    EXPECT_EQ(0, skins.GetSkinID());
    EXPECT_EQ(0x2D2D2Du, skins.GetColor(0));
    EXPECT_EQ(167, skins.GetNotifierBitmapID());
    EXPECT_EQ(7u, ReadSkinValue()); // the registry keeps its value until exit
    skins.WriteSkinID();
    EXPECT_EQ(0u, ReadSkinValue());
}

TEST(SkinManagerTest, MissingSkinIdIsWrittenWithTheDefault)
{
    quarn::test::TempHome home;
    CSkinManager skins;
    EXPECT_EQ(0, skins.GetSkinID());
    // No Reload or WriteSkinID ran, so the default was stored by the lines above; a missing value
    // would read as 12345.
    EXPECT_EQ(0u, ReadSkinValue());
}

TEST(SkinManagerTest, SelectSkinReloadsOnlyOnAChange)
{
    quarn::test::TempHome home;
    ProgramFolder program;
    TraceCapture trace;
    CSkinManager skins;
    skins.SetProgramFolder(program.Path());
    skins.Reload();
    ASSERT_EQ(1, skins.GetReloadCount());
    // SelectSkin returns 0 and skips the load when the skin is already current, and returns 1
    // after a change.
    EXPECT_EQ(0, skins.SelectSkin(0));
    EXPECT_EQ(1, skins.GetReloadCount());
    struct Case
    {
        // The order matters: from skin 0 the steps 2, 1, 0 are three changes, and with the first
        // Reload they make the count of 4 below.
        int skin;
        uint32_t background;
        int notifier;
        unsigned int normalSet;
    } cases[] = {{2, 0xE8CEB6, 636, 631}, {1, 0xBB7818, 635, 627}, {0, 0x2D2D2D, 167, 128}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.skin);
        EXPECT_EQ(1, skins.SelectSkin(c.skin));
        EXPECT_EQ(c.skin, skins.GetSkinID());
        EXPECT_EQ(c.background, skins.GetColor(0));
        EXPECT_EQ(c.notifier, skins.GetNotifierBitmapID());
        EXPECT_EQ(c.normalSet, skins.GetToolbarSets().nNormal);
        EXPECT_TRUE(
            skins.GetStyleFolder().endsWith(QStringLiteral("/Styles/") + SkinFolderName(c.skin) + "/"));
        for (int slot = 0; slot < kSkinImageCount; ++slot) {
            const SKIN_IMAGE &image = skins.GetImage(slot);
            EXPECT_FALSE(image.bitmap.isNull()) << slot;
            EXPECT_EQ(SkinImageFile(slot).frameCount, image.nFrameCount);
            EXPECT_EQ(image.bitmap.width(), image.nWidth);
        }
    }
    EXPECT_EQ(4, skins.GetReloadCount());
    EXPECT_EQ(0, trace.Count(QStringLiteral("CSkinManager"))); // whole skins need no stand-ins
    EXPECT_EQ(0, ReadSkinValue());                             // only WriteSkinID writes
}

TEST(SkinManagerTest, GetColorChecksItsIndex)
{
    quarn::test::TempHome home;
    ProgramFolder program;
    CSkinManager skins;
    skins.SetProgramFolder(program.Path());
    skins.Reload();
    // There are 82 colours, so 81 is the last valid index and 82 the first one refused, like the
    // negative ones.
    for (int index : {-1, 82, 1000, -100000})
        EXPECT_EQ(CSkinManager::kOutOfRangeColor, skins.GetColor(index)) << index;
    EXPECT_EQ(BuiltInSkinColors(0)[81], skins.GetColor(81));
}

// A damaged or missing skin file is replaced by the built-in one, with a trace line.
TEST(SkinManagerTest, DamagedSkinFilesFallBackToTheBuiltInOnes)
{
    quarn::test::TempHome home;
    ProgramFolder program;
    const QString blue = SkinStyleFolder(program.Path(), 1);
    {
        // The inner block closes both files, so their bytes are written out before the manager
        // reads them.
        QFile colors(blue + kSkinColorFileName);
        ASSERT_TRUE(colors.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The first line is well formed. Colour 0 must still be the built-in one and not #FF0000,
        // because one bad line drops the whole file.
        colors.write("0 = #FF0000\nnonsense\n");
        QFile close(blue + "Caption_Close.png");
        ASSERT_TRUE(close.open(QIODevice::WriteOnly | QIODevice::Truncate));
        close.write("\x89PNG\r\n\x1a\n broken");
    }
    ASSERT_TRUE(QFile::remove(blue + "Caption_Logo.png"));
    // A picture whose width is no whole number of frames is damaged too.
    QImage(85, 28, QImage::Format_ARGB32).save(blue + "Caption_Home.png");

    TraceCapture trace;
    CSkinManager skins;
    skins.SetProgramFolder(program.Path());
    skins.SelectSkin(1);
    EXPECT_EQ(BuiltInSkinColors(1)[0], skins.GetColor(0));
    EXPECT_EQ(1, trace.Count(QStringLiteral("CSkinManager::LoadColors-1")));
    // One line for each damaged picture: the broken close picture, the missing logo and the home
    // picture of the wrong width.
    EXPECT_EQ(3, trace.Count(QStringLiteral("CSkinManager::LoadImages-1")));
    for (int slot : {SKIN_CLOSE, SKIN_LOGO, SKIN_HOME}) {
        const SKIN_IMAGE &image = skins.GetImage(slot);
        EXPECT_EQ(Premultiply(CDefaultSkinImages::Draw(slot, 1)), image.bitmap) << slot;
        EXPECT_EQ(SkinImageFile(slot).frameCount, image.nFrameCount);
    }

    // No Styles folder at all: every picture and colour from the program itself.
    QTemporaryDir empty;
    CSkinManager bare;
    bare.SetProgramFolder(empty.path());
    bare.SelectSkin(2);
    EXPECT_EQ(BuiltInSkinColors(2)[0], bare.GetColor(0));
    for (int slot = 0; slot < kSkinImageCount; ++slot) {
        EXPECT_FALSE(bare.GetImage(slot).bitmap.isNull()) << slot;
        EXPECT_EQ(SkinImageFile(slot).frameCount, bare.GetImage(slot).nFrameCount);
    }
}

} // namespace
