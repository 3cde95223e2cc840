#pragma once

#include "app/skin/SkinManager.h"
#include "core/CaptionLayout.h"
#include "engine/video/VideoParseService.h"
#include "util/LanguageFile.h"

#include <QObject>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

class CQNCaptionControl;
class CQNCaptionSearchWnd;
class ICaptionOwner;

// The caption of both main windows as data: two lists of the same 27 controls
// (list 0 the browser window's, list 1 the download window's; a control's index
// is its command id) and the state the two windows share (search type, running
// count, detected videos, the open menu and dropdown). One instance per process
// (GetInstance / DestroyInstance), used on the user-interface thread only.
//
// The windows host it through CQNCaptionBarWidget, which creates its list,
// lays it out, draws it and forwards the mouse. When shared state changes, the
// bar emits captionChanged, so every hosting widget lays out and repaints (the
// part the windows' UM_CAPTION_CHANGED messages play between each other).
class CQNCaptionBar : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCaptionHeight = 75; // pixels of caption above the client area
    static constexpr int kBorderWidth = 1;    // frame border at the left, right and bottom
    static constexpr int kListCount = 2;
    static constexpr int kBrowserList = 0;
    static constexpr int kDownloadList = 1;

    static CQNCaptionBar *GetInstance();
    // Deletes every control of both lists and the bar; a later GetInstance
    // builds a new, empty one. The application calls it at exit.
    static void DestroyInstance();

    // Builds the 27 controls of a list (once per window), owned by the bar and
    // sending their messages to owner.
    void CreateControls(ICaptionOwner *owner, int list);
    // Labels from the current language files again, and the sizes that follow
    // them (after a language switch; lay out afterwards).
    void ReloadTexts(int list);
    // Deletes the controls of a list (its window is going away).
    void DestroyControls(int list);
    // Places the controls of one list in the caption rectangle (window
    // coordinates) and decides which of them show.
    void Layout(const QRect &caption, int list, bool bMaximized, int nWindowWidth);
    // Draws the controls of a list in id order; later controls paint over earlier ones.
    void Draw(int list, QPainter &painter, const QRect &clip);
    // The first visible control whose rectangle holds the point, -1 for none;
    // its GetRect goes to rect when given.
    int HitTest(int list, const QPoint &point, QRect *rect = nullptr) const;
    void MouseHover(int list, int id, const QPoint &point);
    void MouseLeave(int list, int id);
    void MouseDown(int list, int id, const QPoint &point);
    // ResetState of every control of both lists.
    void ResetStates();

    void SetSearchWindow(int list, CQNCaptionSearchWnd *popup);
    // The search box's inner rectangle (window coordinates).
    QRect GetSearchRect(int list) const;
    // 0 web, 1 video: relabels control 26 in both lists.
    void SetSearchType(int type);
    int GetSearchType() const { return m_searchType; }
    QString GetSearchTypeLabel() const;   // text 298 / 299
    QString GetSearchPlaceholder() const; // text 306 / 307
    void SetRunningCount(int count);
    // Copies the video parse service's results (empty when there are none).
    void UpdateDetectedVideos();
    // Empties the service's results, then updates.
    void ClearDetectedVideos();
    const std::vector<VIDEO_PARSE_RESULT> &GetDetectedVideos() const { return m_detectedVideos; }
    // What the detected-video menu shows for a video: its name when it has one,
    // else its address.
    static QString VideoMenuText(const VIDEO_PARSE_RESULT &video);

    // After a skin change: the new skin's pictures and colours to every control.
    void ApplySkinImages();
    // The skin the controls draw with; without one, the built-in Black skin.
    void SetSkinManager(const CSkinManager *skin);
    QColor SkinColor(int index) const;
    const SKIN_IMAGE &SkinImage(int slot) const;
    QIcon SkinIcon() const;
    // Where the detected videos come from; by default the application's video
    // parse service.
    void SetVideoSource(std::function<int(std::vector<VIDEO_PARSE_RESULT> &)> take,
                        std::function<void()> clear);

    // First popup of a language menu; false when the language files lack it.
    static bool LoadSubmenu(unsigned int menuId, QList<LANGUAGE_MENU_ITEM> &items);

    CQNCaptionControl *GetControl(int list, int id) const;

    // Shared state the hosts and controls read and write directly.
    QRect m_openMenuRect;     // menu-bar control whose menu shows; null when none
    QRect m_openDropdownRect; // dropdown control whose menu shows; null when none
    int m_runningCount = 0;

signals:
    // Shared state changed: lay out again (relayout) or only repaint.
    void captionChanged(bool relayout);

private:
    CQNCaptionBar() = default;
    ~CQNCaptionBar() override;
    static bool ValidList(int list) { return list == kBrowserList || list == kDownloadList; }
    static bool ValidId(int id) { return id >= 0 && id < kCaptionControlCount; }
    void MeasureForLayout(int list);

    std::vector<std::unique_ptr<CQNCaptionControl>> m_lists[kListCount];
    std::vector<VIDEO_PARSE_RESULT> m_detectedVideos;
    QList<QRect> m_menuRects;
    int m_searchType = 0;
    const CSkinManager *m_skin = nullptr;
    std::function<int(std::vector<VIDEO_PARSE_RESULT> &)> m_takeVideos;
    std::function<void()> m_clearVideos;
};
