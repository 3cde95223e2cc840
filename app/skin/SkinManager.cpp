/*
 * Holds the current skin's id, colours and caption pictures, and hands them to the windows. The id
 * comes from the registry at construction, but colours and pictures appear only once Reload has
 * run, so the program folder and icon source should be set before it. Reload corrects the id,
 * derives the style folder from it, then loads colours and pictures from there; SelectSkin goes
 * the same way. Each colour file or picture that cannot be used is replaced on its own, with a
 * trace line, so a skin may mix its own and built-in parts.
 */
#include "app/skin/SkinManager.h"

#include "app/skin/DefaultSkinImages.h"
#include "dialogs/common/SkinColors.h"
#include "platform/TraceSink.h"
#include "store/Settings.h"
#include "util/RegistryRoutines.h"

#include <QFile>

namespace {

const QString kSkinValue = QStringLiteral("SkinID");
// A colour file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxColorFileBytes = 64 * 1024;

struct SKIN_SETS_ROW
{
    SKIN_TOOLBAR_SETS sets;
    int notifierBitmap;
};

// Indexed by skin id. Row 1 gives normal 627, hot 628, disabled 629, download window picture 200
// and notifier picture 635.
const SKIN_SETS_ROW kSkinSets[kSkinCount] = {
    {{128, 604, 630, 200}, 167},
    {{627, 628, 629, 200}, 635},
    {{631, 632, 633, 634}, 636},
};

QString Hex(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

} // namespace

CSkinManager::CSkinManager()
{
    ReadSkinID();
}

CSkinManager::~CSkinManager() = default;

void CSkinManager::ReadSkinID()
{
    platform::HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        != platform::ERROR_SUCCESS)
        return;
    // The id is both default and target, so a first read without a stored value keeps 0. No range
    // check happens here; Reload does that.
    RegReadDword(key, kSkinValue, m_skinID, m_skinID);
    platform::RegCloseKey(key);
}

void CSkinManager::WriteSkinID() const
{
    platform::HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        != platform::ERROR_SUCCESS)
        return;
    RegWriteDword(key, kSkinValue, m_skinID);
    platform::RegCloseKey(key);
}

uint32_t CSkinManager::GetColor(int nIndex) const
{
    if (nIndex < 0 || nIndex >= kSkinColorCount)
        return kOutOfRangeColor;
    return m_colors[nIndex];
}

QColor CSkinManager::GetQColor(int nIndex) const
{
    return ColorFromRef(GetColor(nIndex));
}

int CSkinManager::SelectSkin(int nID)
{
    if (static_cast<quint32>(nID) == m_skinID)
        return 0;
    // An id outside 0 to 2 is accepted here and becomes 0 in Reload, so the result is 1 even when
    // skin 0 was already current.
    m_skinID = static_cast<quint32>(nID);
    Reload();
    return 1;
}

void CSkinManager::Reload()
{
    ++m_reloads;
    // Must come before the folder, colour and kSkinSets lookups below, which all use the id.
    if (m_skinID > 2)
        m_skinID = 0; // the registry keeps the old value until WriteSkinID
    m_styleFolder = SkinStyleFolder(m_programFolder, GetSkinID());
    LoadColors();
    m_notifierBitmapID = kSkinSets[GetSkinID()].notifierBitmap;
    LoadImages(m_styleFolder);
}

void CSkinManager::LoadColors()
{
    // The built-in table goes in first because ParseSkinColors changes nothing on failure:
    // whichever check below fails, a complete table remains.
    m_colors = BuiltInSkinColors(GetSkinID());
    QFile file(m_styleFolder + kSkinColorFileName);
    QString why;
    if (!file.open(QIODevice::ReadOnly))
        why = QStringLiteral("cannot be read");
    else if (file.size() > kMaxColorFileBytes)
        why = QStringLiteral("too large");
    else if (ParseSkinColors(file.read(kMaxColorFileBytes), m_colors, &why))
        return;
    platform::TraceSink::Write(
        QStringLiteral("CSkinManager::LoadColors-1 %1%2: %3, built-in colours used\r\n")
            .arg(m_styleFolder, kSkinColorFileName, why));
}

void CSkinManager::LoadImages(const QString &strStyleFolder)
{
    for (int slot = 0; slot < kSkinImageCount; ++slot)
        m_images[slot] = LoadImage(strStyleFolder, slot);
    // The icon does not depend on the skin, so later reloads keep it. A source that returned a
    // null icon is asked again at the next load.
    if (m_icon.isNull() && m_iconSource)
        m_icon = m_iconSource();
}

SKIN_IMAGE CSkinManager::LoadImage(const QString &strStyleFolder, int slot) const
{
    const SKIN_IMAGE_FILE &file = SkinImageFile(slot);
    const QString path = strStyleFolder + QLatin1String(file.fileName);
    QImage decoded(path);
    // A picture whose width is no whole number of frames would be cut wrongly.
    if (decoded.isNull() || decoded.width() % file.frameCount != 0) {
        platform::TraceSink::Write(
            QStringLiteral(
                "CSkinManager::LoadImages-1 %1: not a picture of %2 frames, built-in picture used\r\n")
                .arg(path)
                .arg(file.frameCount));
        decoded = CDefaultSkinImages::Draw(slot, GetSkinID());
    }
    SKIN_IMAGE image;
    image.nFrameCount = file.frameCount;
    // Without any picture the frame count is still set, but width and height stay 0.
    if (decoded.isNull())
        return image;
    image.bitmap = Premultiply(decoded);
    image.nWidth = image.bitmap.width();
    image.nHeight = image.bitmap.height();
    return image;
}

const SKIN_IMAGE &CSkinManager::GetImage(int slot) const
{
    // Static, so the reference returned for a bad slot stays valid after the call.
    static const SKIN_IMAGE none;
    return slot >= 0 && slot < kSkinImageCount ? m_images[slot] : none;
}

SKIN_TOOLBAR_SETS CSkinManager::GetToolbarSets() const
{
    return kSkinSets[GetSkinID() <= 2 ? GetSkinID() : 0].sets;
}

QString CSkinManager::ToolkitStyleSheet() const
{
    // The colours the caption's menu bar uses (2, 3, 4) also mark the menus'
    // highlighted items; panes take the pane fill (77) and the lines the border (74).
    return QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; }"
                          "QMenu::item:selected { background: %4; color: %5; }"
                          "QMenu::item:disabled { color: %6; }"
                          "QMenu::separator { height: 1px; background: %3; margin: 3px 6px; }"
                          "QToolBar { background: %7; border: none; }"
                          "QDockWidget::title { background: %8; color: %9; padding: 3px; }"
                          "QStatusBar { background: %7; }")
        .arg(Hex(GetQColor(45)), Hex(GetQColor(40)), Hex(GetQColor(44)), Hex(GetQColor(49)),
             Hex(GetQColor(40)), Hex(GetQColor(56)), Hex(GetQColor(77)), Hex(GetQColor(50)),
             Hex(GetQColor(40)));
}
