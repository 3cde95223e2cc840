#pragma once

#include "app/skin/SkinData.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <functional>

// One caption picture of the current skin: a strip of equal frames.
struct SKIN_IMAGE
{
    QImage bitmap;  // premultiplied ARGB; null only when even the built-in picture is missing
    int nWidth = 0; // all frames together
    int nHeight = 0;
    int nFrameCount = 0;
};

// The toolbar picture sets a skin chooses (toolbar ids of the language files)
// and the picture of the completion notifier.
struct SKIN_TOOLBAR_SETS
{
    unsigned int nNormal = 0;
    unsigned int nHot = 0;
    unsigned int nDisabled = 0;
    unsigned int nDownloadBitmap = 0; // picture of toolbar 200 in the download window
};

// The current skin: 0 Black, 1 Blue or 2 LightBlue. Each skin is a folder
// Styles/<name>/ in the program folder with 17 caption pictures and a colour
// file of 82 colours. A picture or colour file that is missing or damaged is
// replaced by the program's built-in one, with a trace line, so a skin never
// leaves a window without pictures or colours.
//
// The application object owns the one instance (`CQuarnApp::m_pSkinManager`,
// created once the single-instance check has passed); the skin id is kept as
// "SkinID" in the registry and written back by `WriteSkinID` at exit. Only the
// user-interface thread uses it.
class CSkinManager
{
public:
    static constexpr uint32_t kOutOfRangeColor = 0x000000; // black: what GetColor gives outside 0 to 81
    static constexpr unsigned int kIconID = 128;

    // Reads "SkinID" (ReadSkinID). Nothing is loaded until Reload.
    CSkinManager();
    ~CSkinManager();
    CSkinManager(const CSkinManager &) = delete;
    CSkinManager &operator=(const CSkinManager &) = delete;

    // "SkinID" under the program's settings key: read with the current id as
    // default (written back when missing); written as it stands.
    void ReadSkinID();
    void WriteSkinID() const;

    int GetSkinID() const { return static_cast<int>(m_skinID); }
    // The program folder the style folders are found in, handed over by its
    // owner; without one the built-in pictures and colours stand in.
    void SetProgramFolder(const QString &folder) { m_programFolder = folder; }
    // Where the caption icon comes from (the language files' icon 128); the
    // icon is loaded once, on the first Reload that has it.
    void SetIconSource(std::function<QIcon()> source) { m_iconSource = std::move(source); }

    // A colour of the table, red in the low byte; an index outside 0 to 81 gives
    // kOutOfRangeColor.
    uint32_t GetColor(int nIndex) const;
    QColor GetQColor(int nIndex) const;

    // 0 when id is the current skin (nothing happens), else makes it current,
    // reloads and returns 1. The registry is written only by WriteSkinID.
    int SelectSkin(int nID);
    // Applies the skin id: an id above 2 becomes 0; colours, picture sets,
    // the notifier picture and the caption pictures of its style folder.
    void Reload();
    // Loads the 17 pictures of a style folder, and the icon when not loaded yet.
    void LoadImages(const QString &strStyleFolder);

    const SKIN_IMAGE &GetImage(int slot) const;
    const QIcon &GetIcon() const { return m_icon; }
    QString GetStyleFolder() const { return m_styleFolder; }
    SKIN_TOOLBAR_SETS GetToolbarSets() const;
    int GetNotifierBitmapID() const { return m_notifierBitmapID; }
    // How often Reload ran (tests count reloads).
    int GetReloadCount() const { return m_reloads; }
    // A style sheet in the skin's colours for the menus, tool bars, dock titles,
    // status bar and list headers of the main windows.
    QString ToolkitStyleSheet() const;

private:
    void LoadColors();
    SKIN_IMAGE LoadImage(const QString &strStyleFolder, int slot) const;

    SKIN_COLOR_TABLE m_colors {};
    QString m_programFolder;
    quint32 m_skinID = 0;
    SKIN_IMAGE m_images[kSkinImageCount];
    QIcon m_icon;
    std::function<QIcon()> m_iconSource;
    QString m_styleFolder;
    int m_notifierBitmapID = 0;
    int m_reloads = 0;
};
