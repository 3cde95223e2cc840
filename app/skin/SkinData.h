#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>

// The fixed facts of the three skins: their folders, the caption image files
// with their frame counts, the built-in colour tables, and the rules for reading
// a skin's own colour file. Plain data and functions, without widgets.

inline constexpr int kSkinCount = 3;       // 0 Black, 1 Blue, 2 LightBlue
inline constexpr int kSkinColorCount = 82; // colour indices 0 to 81
inline constexpr int kSkinImageCount = 17;

using SKIN_COLOR_TABLE = std::array<uint32_t, kSkinColorCount>; // 0x00BBGGRR, red in the low byte

// The caption image slots, in slot order.
enum SKIN_IMAGE_SLOT : int {
    SKIN_CLOSE,
    SKIN_MIN,
    SKIN_MAX,
    SKIN_RESTORE,
    SKIN_FORWARD,
    SKIN_BACK,
    SKIN_REFRESH,
    SKIN_HOME,
    SKIN_VIDEO_DETECTED,
    SKIN_SOFTWARE,
    SKIN_VIDEO,
    SKIN_MUSIC,
    SKIN_SEARCH,
    SKIN_DROPDOWN,
    SKIN_SEARCH_DROPDOWN,
    SKIN_DOWNLOADING_COUNT,
    SKIN_LOGO,
};

struct SKIN_IMAGE_FILE
{
    const char *fileName;
    int frameCount;
};

// File name and frame count of a slot; slot must be 0 to 16.
const SKIN_IMAGE_FILE &SkinImageFile(int slot);

// "Black", "Blue", "LightBlue"; an id outside 0 to 2 names Black.
QString SkinFolderName(int skinId);
// <program folder>/Styles/<name>/ with its trailing "/".
QString SkinStyleFolder(const QString &programFolder, int skinId);
// The name of a skin's colour file in its style folder.
inline const QString kSkinColorFileName = QStringLiteral("Colors.txt");

// The built-in colour table of a skin, red in the low byte; Black for an id
// outside 0 to 2.
const SKIN_COLOR_TABLE &BuiltInSkinColors(int skinId);

// Reads a colour file: lines "<index> = #RRGGBB", blank lines and lines that
// start with ";" ignored. True only when every index 0 to 81 is given exactly
// once and nothing else is there; otherwise false, `why` says what is wrong and
// `table` is left as it was.
bool ParseSkinColors(const QByteArray &text, SKIN_COLOR_TABLE &table, QString *why);
// The form ParseSkinColors reads, with a heading comment.
QByteArray FormatSkinColors(const SKIN_COLOR_TABLE &table, const QString &heading);

// Every colour byte becomes colour * alpha / 255 (remainder dropped); alpha
// stays. The image is converted to 32-bit ARGB first and returned as
// ARGB32_Premultiplied holding exactly these values.
QImage Premultiply(const QImage &image);
