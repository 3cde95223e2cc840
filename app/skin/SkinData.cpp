/*
 * Holds the built-in skins' picture list and colour tables, and reads and writes colour tables as
 * text. Colours are written down with red in the high byte and used with red in the low byte; one
 * swap turns them either way, for the built-in tables as for text. The built-in tables are
 * converted once, on first use, and then shared by reference. Premultiply stands apart from the
 * tables and turns straight alpha pictures into premultiplied ones.
 */
#include "app/skin/SkinData.h"

#include <QList>
#include <QRegularExpression>

namespace {

// A row's place is its slot number, so the order must follow the SKIN_ constants. The frame count
// also sets how many frames CDefaultSkinImages draws.
const SKIN_IMAGE_FILE kImageFiles[kSkinImageCount] = {
    {"Caption_Close.png", 2},
    {"Caption_Min.png", 2},
    {"Caption_Max.png", 2},
    {"Caption_Restore.png", 2},
    {"Caption_Forward.png", 3},
    {"Caption_Back.png", 3},
    {"Caption_Refresh.png", 3},
    {"Caption_Home.png", 3},
    {"Caption_Video_Detected.png", 3},
    {"Caption_Software.png", 3},
    {"Caption_Video.png", 3},
    {"Caption_Music.png", 3},
    {"Caption_Search.png", 2},
    {"Caption_Dropdown.png", 3},
    {"Caption_Search_Dropdown.png", 2},
    {"Caption_Downloading_Count.png", 1},
    {"Caption_Logo.png", 3},
};

// Written as 0xRRGGBB, as a designer reads them; turned around on the way out.
const std::array<SKIN_COLOR_TABLE, kSkinCount> kWrittenColors = {{
    // 0 Black
    {{
        0x2D2D2D, 0x2D2D2D, 0x989898, 0xFFFFFF, 0x444444, 0x444444, 0x232323, 0x2D2D2D, 0x646464, 0x232323,
        0x6C6B6B, 0xFFFFFF, 0xFFFFFF, 0x6E6E6E, 0x4B4B4B, 0x5C5C5C, 0x393939, 0x5C5C5C, 0x505050, 0xBEBEBE,
        0xFFFFFF, 0x393939, 0x747474, 0x747474, 0x1A1A1A, 0x5F5F5F, 0x5F5F5F, 0x1A1A1A, 0x444444, 0x989898,
        0xFFFFFF, 0xFFFFFF, 0x5C5C5C, 0x444444, 0xB9B9B9, 0x626262, 0x6E6E6E, 0x3B3B3B, 0x5C5C5C, 0xC4C4C4,
        0x000000, 0x000000, 0x292929, 0xFFFFFF, 0x9B9B9B, 0xF3F3F3, 0xE4E4E4, 0xF9F9F9, 0xF9F9F9, 0xF8ECBA,
        0xC2C2C2, 0xF9F9F9, 0xDFDFDF, 0xF8C95F, 0xF8C95F, 0xF3F3F3, 0x9C9C9C, 0xC0C0C0, 0xFFFFFF, 0x797979,
        0x000000, 0xC0C0C0, 0xDFDFDF, 0x777777, 0x1C1C1C, 0xDFDFDF, 0xB7B7B7, 0x5E5E5E, 0xFFFFFF, 0xC4C4C4,
        0xFFFFFF, 0x747474, 0xE0E0E0, 0xFBD878, 0x2D2D2D, 0x141414, 0x141414, 0xF3F3F3, 0xFFFFFF, 0xFFF2E3,
        0xFFFFFF, 0xFFFFFF,
    }},
    // 1 Blue
    {{
        0x1878BB, 0x2D2D2D, 0xD8EEF8, 0xFFFFFF, 0x0A558A, 0x0A558A, 0x07446C, 0x07446C, 0x0F65A0, 0x0A558A,
        0x1D6DA8, 0xFFFFFF, 0x000000, 0x82B6DA, 0x69A7D3, 0xBBD7EC, 0x69A7D3, 0xBBD7EC, 0x82B6DA, 0x23313B,
        0x162128, 0x1878BB, 0x24618C, 0x24618C, 0x24618C, 0x82B6DA, 0x24618C, 0x1878BB, 0x07446C, 0x989898,
        0xFFFFFF, 0xFFFFFF, 0x08416C, 0x08416C, 0x1778BB, 0x0C4E7B, 0x1471B2, 0x063C5F, 0x116096, 0xCBCBCB,
        0x000000, 0x000000, 0x292929, 0xFFFFFF, 0x9B9B9B, 0xF9F9F9, 0xE4E4E4, 0xF9F9F9, 0xF9F9F9, 0xDBF1FC,
        0xF3F3F3, 0xF9F9F9, 0xDFDFDF, 0x4597D1, 0x4597D1, 0xF9F9F9, 0x9C9C9C, 0xA3C9E4, 0xFFFFFF, 0x9FCBEA,
        0x1878BB, 0xFFFFFF, 0xFFFFFF, 0x777777, 0x1C1C1C, 0xDFDFDF, 0xB7B7B7, 0x5E5E5E, 0xFFFFFF, 0xA3C9E4,
        0xFFFFFF, 0x5EA1D0, 0xE0E0E0, 0x1878BB, 0x0B446C, 0x1878BB, 0x2884C3, 0xF9F9F9, 0xFFFFFF, 0xFFF2E3,
        0xFFFFFF, 0xFFFFFF,
    }},
    // 2 LightBlue
    {{
        0xB6CEE8, 0xB6CEE8, 0x485059, 0x26313D, 0xCDE1F6, 0xCDE1F6, 0x7FA2C8, 0xE3EEF9, 0xA6C5E2, 0xCDE1F6,
        0xABC1D9, 0xFFFFFF, 0x303030, 0xD1E0F0, 0x69A7D3, 0xFFFFFF, 0xD1E0F0, 0xFFFFFF, 0xDBE7F4, 0x3A3A3A,
        0x3A3A3A, 0xB6CEE8, 0x96B9DF, 0x96B9DF, 0x96B9DF, 0xDBE7F4, 0x96B9DF, 0xB6CEE8, 0xD8E8F7, 0x485059,
        0x485059, 0xFFFFFF, 0xA4B5C9, 0xA4B5C9, 0xA4B5C9, 0xEBF5FD, 0xACC5E0, 0xC2D7EB, 0xA4B5C9, 0xECECEC,
        0x393939, 0x393939, 0x292929, 0xFFFFFF, 0x9B9B9B, 0xFAFAFA, 0xE0E0E0, 0xFFFFFF, 0xFFFFFF, 0xDBF1FB,
        0xECECEC, 0xFFFFFF, 0xDFDFDF, 0x71A0E0, 0x71A0E0, 0xFAFAFA, 0x9C9C9C, 0x485059, 0x26313D, 0x869BB0,
        0xB6CEE8, 0xFFFFFF, 0xFFFFFF, 0x777777, 0x1C1C1C, 0xFFFFFF, 0x6594D4, 0x858585, 0xFFFFFF, 0x546372,
        0x26313D, 0xD2E3F6, 0xDDDDE5, 0x1878BB, 0x0B446C, 0xB6CEE8, 0xB2C8E0, 0xFAFAFA, 0xFFFFFF, 0xFFF2E3,
        0x788592, 0xFFFFFF,
    }},
}};

// Its own inverse: 0x1878BB becomes 0xBB7818 and back again. Anything in the top byte is dropped.
uint32_t SwapRedBlue(uint32_t rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

std::array<SKIN_COLOR_TABLE, kSkinCount> MakeRefTables()
{
    std::array<SKIN_COLOR_TABLE, kSkinCount> tables {};
    for (int skin = 0; skin < kSkinCount; ++skin)
        for (int i = 0; i < kSkinColorCount; ++i)
            tables[skin][i] = SwapRedBlue(kWrittenColors[skin][i]);
    return tables;
}

} // namespace

// The slot is not checked; the caller must keep it from 0 to kSkinImageCount - 1.
const SKIN_IMAGE_FILE &SkinImageFile(int slot)
{
    return kImageFiles[slot];
}

// Any number but 1 and 2 means Black, which matches the fallback to table 0 in BuiltInSkinColors.
QString SkinFolderName(int skinId)
{
    switch (skinId) {
    case 1:
        return QStringLiteral("Blue");
    case 2:
        return QStringLiteral("LightBlue");
    default:
        return QStringLiteral("Black");
    }
}

// The result ends in a slash, so a file name can be appended directly; the program folder is
// expected without one.
QString SkinStyleFolder(const QString &programFolder, int skinId)
{
    return programFolder + QStringLiteral("/Styles/") + SkinFolderName(skinId) + QLatin1Char('/');
}

const SKIN_COLOR_TABLE &BuiltInSkinColors(int skinId)
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::array<SKIN_COLOR_TABLE, kSkinCount> tables = MakeRefTables();
    return tables[skinId >= 0 && skinId < kSkinCount ? skinId : 0];
}

// All or nothing: every colour must appear exactly once, in any order, and the caller's table is
// written only after the whole text has passed. On failure the table is untouched and why, if
// given, names the first problem.
bool ParseSkinColors(const QByteArray &text, SKIN_COLOR_TABLE &table, QString *why)
{
    static const QRegularExpression line(QStringLiteral("^(\\d{1,2})\\s*=\\s*#([0-9A-Fa-f]{6})$"));
    SKIN_COLOR_TABLE read {};
    std::array<bool, kSkinColorCount> seen {};
    const QList<QByteArray> lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        // Trimming also removes the carriage return that a Windows line end leaves after the
        // split; the pattern would not match with it.
        const QString entry = QString::fromUtf8(lines[n]).trimmed();
        if (entry.isEmpty() || entry.startsWith(QLatin1Char(';')))
            continue;
        const QRegularExpressionMatch match = line.match(entry);
        // A line that does not match becomes -1 and so fails in the same test as an index too high
        // or a repeated one. "07" and "7" are the same index and count as a repeat.
        const int index = match.hasMatch() ? match.captured(1).toInt() : -1;
        if (index < 0 || index >= kSkinColorCount || seen[index]) {
            // Lines count from 1 and include blank lines and comments, as an editor shows them.
            if (why)
                *why = QStringLiteral("line %1").arg(n + 1);
            return false;
        }
        seen[index] = true;
        read[index] = SwapRedBlue(match.captured(2).toUInt(nullptr, 16));
    }
    for (int i = 0; i < kSkinColorCount; ++i) {
        if (!seen[i]) {
            if (why)
                *why = QStringLiteral("colour %1 missing").arg(i);
            return false;
        }
    }
    table = read;
    return true;
}

QByteArray FormatSkinColors(const SKIN_COLOR_TABLE &table, const QString &heading)
{
    // The semicolon makes the heading a comment for ParseSkinColors. It must be a single line,
    // since a second one would be read as an entry and refused.
    QByteArray out = "; " + heading.toUtf8() + "\n";
    for (int i = 0; i < kSkinColorCount; ++i)
        out += QStringLiteral("%1 = #%2\n")
                   .arg(i)
                   .arg(SwapRedBlue(table[i]), 6, 16, QLatin1Char('0'))
                   .toUpper()
                   .toUtf8();
    return out;
}

// Expects straight alpha and returns a new picture; scanLine detaches the copy, so the caller's
// image keeps its pixels.
QImage Premultiply(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<uint32_t *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            // The division rounds down: 200 at alpha 90 gives 18000 / 255 = 70. A channel can't
            // exceed its alpha this way, as the premultiplied format requires, and alpha 0 clears
            // the pixel.
            const uint32_t r = ((p >> 16) & 0xFF) * a / 255;
            const uint32_t g = ((p >> 8) & 0xFF) * a / 255;
            const uint32_t b = (p & 0xFF) * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Same bits, read as premultiplied: Qt's own conversion would round.
    out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}
