#pragma once

#include "app/caption/CaptionOwner.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>

class CQNCaptionSearchWnd;
class QMenuBar;

// The caption of a frameless main window: the strip at the top of the window,
// CQNCaptionBar::kCaptionHeight (75) pixels high, that shows one list of the
// caption bar in the current skin. A main window puts it at the top of its
// layout (full width) and connects its signals:
//
//   auto *caption = new CQNCaptionBarWidget(CQNCaptionBar::kDownloadList, this);
//   setMenuWidget(caption);                                         // or the top of a layout
//   caption->SetActionProvider([this](unsigned id) { return CommandAction(id); }); // optional
//   connect(caption, &CQNCaptionBarWidget::captionMessage, ...);    // UM_* below
//   connect(caption, &CQNCaptionBarWidget::commandTriggered, ...);  // menu commands
//   connect(caption, &CQNCaptionBarWidget::openUrlRequested, ...);  // UM_OPEN_URL
//   CQNCaptionBar::GetInstance()->SetRunningCount(n);               // once a second (download window)
//   CQNCaptionBar::GetInstance()->UpdateDetectedVideos();           // on UM_VIDEO_PARSE_DONE (browser
//   window)
//
// The window (CFramelessMainFrame) paints its own 1-pixel border around the
// caption in BorderColor() and resizes itself from the margin inside it.
// The caption lays itself out on every resize and window-state change, draws,
// hit-tests and forwards the mouse to the controls. What it does itself:
// - the window buttons close (QWidget::close, so the window's closeEvent
//   decides), maximize, restore and minimize the window; a drag on the free
//   caption moves the window (startSystemMove); a double-click there maximizes
//   or restores; the window icon opens the window menu;
// - the menu bar is a QMenuBar built from the list's language menus (609 to 613
//   for the browser window, 614 to 618 for the download window); every action's
//   data() holds its command id;
// - the caption's own commands, wherever they come from (its menus or the
//   window's, through HandleCommand): 36303 / 36304 set the search type of both
//   windows, 36311 clears this window's search history, 60018 clears the
//   detected videos; the Search button runs this window's search.
// Everything else goes to the window:
// - captionMessage(UM_NAV_BACK, UM_NAV_FORWARD, UM_NAV_REFRESH, UM_NAV_HOME,
//   UM_SHOW_BROWSER_SIDE, UM_SHOW_DOWNLOAD_SIDE, UM_OPEN_VENDOR_SITE,
//   UM_COUNT_CLICKED) from the buttons (core/UserMessages.h);
// - commandTriggered(id) for every other menu command, including 20000 + i for
//   detected video i (CQNCaptionBar::GetDetectedVideos()[i]);
// - openUrlRequested(address) with a search address (http or https only).
// Shared state (running count, detected videos, search type, skin) is set on
// CQNCaptionBar::GetInstance(); every caption follows it.
class CQNCaptionBarWidget : public QWidget, public ICaptionOwner
{
    Q_OBJECT
public:
    // list: CQNCaptionBar::kBrowserList (0) or kDownloadList (1). Creates the
    // list's controls, its menu bar and a search window of its own. One widget
    // per list at a time: the list's controls go with the widget.
    explicit CQNCaptionBarWidget(int list, QWidget *parent = nullptr);
    ~CQNCaptionBarWidget() override;

    int GetList() const { return m_list; }
    // Replaces the search window: the caption lays it over its search box and
    // takes it as a child; the one it had is deleted. Null leaves none.
    void SetSearchWindow(CQNCaptionSearchWnd *popup);
    CQNCaptionSearchWnd *GetSearchWindow() const { return m_search; }
    // The window's title (what the desktop's task list and window menu show);
    // the caption itself draws none.
    void SetTitle(const QString &title);
    QMenuBar *GetMenuBar() const { return m_menuBar; }
    // Builds the menu bar and the controls' labels again from the current
    // language files (after a language switch).
    void ReloadMenus();
    // The window's own action of a command, when it keeps one table of actions
    // (with their enabled and checked states): the caption's menus then show
    // those actions, and the window, which handles their triggers, passes the
    // caption's own commands on to HandleCommand. For a command the provider
    // gives no action (null), the caption makes one and reports it through
    // commandTriggered. Rebuilds the menu bar.
    void SetActionProvider(std::function<QAction *(unsigned int commandId)> provider);
    // Called with every submenu once it is filled (the window fills some of
    // them with its own items when they open). Set it before the provider.
    void SetPopupHook(std::function<void(QMenu *popup)> hook) { m_popupHook = std::move(hook); }
    // Handles the caption's own commands (see above); false for any other.
    bool HandleCommand(unsigned int commandId);
    // The popup menu a dropdown shows, while it shows.
    QMenu *GetOpenPopup() const { return m_popup; }

    // Colours the window paints around the caption: its 1-pixel border.
    static QColor BorderColor();

    // ICaptionOwner
    void SendCaptionMessage(uint32_t message) override;
    void PostCaptionCommand(int commandId) override;
    void InvalidateCaption(const QRect &rect) override;
    QPoint CaptionToGlobal(const QPoint &point) const override;
    int CaptionWindowWidth() const override { return width(); }
    void ShowSystemMenu(const QPoint &global) override;
    void TrackCaptionMenu(int controlId, const QList<LANGUAGE_MENU_ITEM> &items,
                          const QPoint &global) override;

signals:
    void captionMessage(unsigned int message);
    void commandTriggered(unsigned int commandId);
    void openUrlRequested(const QString &address);
    // A menu of the caption (menu bar, submenu or dropdown) is about to open:
    // the window sets the check marks it shows from the current state.
    void menuAboutToShow(QMenu *menu);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Relayout();
    void OnCaptionChanged(bool relayout);
    void PlaceChildren();
    void ApplyMenuBarStyle();
    void FillMenu(QMenu *menu, const QList<LANGUAGE_MENU_ITEM> &items);
    void OnCommand(unsigned int commandId);
    bool IsMaximized() const;
    void HoverTo(int id, const QPoint &point);

    int m_list;
    int m_hotId = -1;
    QPoint m_movePress;         // where a press on the free caption began
    bool m_movePending = false; // that press moves the window once dragged
    bool m_relayout = true;
    QMenuBar *m_menuBar = nullptr;
    CQNCaptionSearchWnd *m_search = nullptr;
    QPointer<QMenu> m_popup;
    QPointer<QWidget> m_watchedWindow;
    std::function<QAction *(unsigned int)> m_actionProvider;
    std::function<void(QMenu *)> m_popupHook;
};
