/*
 * Hosts one list of the shared caption bar inside a window: Qt paint, resize and mouse events
 * become calls on the bar, and what the controls ask for comes back as menus, signals and window
 * state changes. Layout is lazy: code that makes positions stale sets m_relayout, and the next
 * PlaceChildren or paint runs the bar's Layout, then sets the real menu bar and search box over
 * the drawn controls' rectangles. Menu choices and posted commands meet in OnCommand, which keeps
 * the few commands the caption handles itself and emits the others. The search type, the open-menu
 * rectangles and the detected videos live in the bar, so a change to them reaches this widget
 * through captionChanged.
 */
#include "app/caption/QNCaptionBarWidget.h"
#include "util/CommandIds.h"

#include "app/caption/CaptionControl.h"
#include "app/caption/QNCaptionBar.h"
#include "app/caption/QNCaptionSearchWnd.h"
#include "app/caption/QNMenuButton.h"
#include "core/UserMessages.h"
#include "dialogs/common/DialogResources.h"
#include "util/LanguageText.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace {

// Commands the caption handles itself.
enum : unsigned int {
    ID_SEARCH_WEB = command_ids::kSearchWeb,
    ID_SEARCH_VIDEO = command_ids::kSearchVideo,
    ID_CLEAR_SEARCH_HISTORY = command_ids::kClearSearchHistory,
    ID_CLEAR_DETECTED_VIDEOS = command_ids::kClearDetectedVideos,
};
// Texts of the window menu.
enum : unsigned int {
    IDS_SYSMENU_RESTORE = 36457,
    IDS_SYSMENU_MOVE = 36458,
    IDS_SYSMENU_SIZE = 36459,
    IDS_SYSMENU_MINIMIZE = 36460,
    IDS_SYSMENU_MAXIMIZE = 36461,
    IDS_SYSMENU_CLOSE = 36462,
};
// Indexes into the skin's colour table, passed to SkinColor; they are not colour values.
constexpr int kBorderColor = 74;
constexpr int kBrowserLineColor = 75;
constexpr int kDownloadLineColor = 76;
constexpr int kBackgroundColor = 0;
// How near the window's edge a press resizes instead of moving.

QString Hex(const QColor &color)
{
    // This form is #rrggbb without alpha, so the style sheet built from it gets opaque colours.
    return color.name(QColor::HexRgb);
}

} // namespace

// A list number other than 0 becomes 1, so m_list is a valid index for the bar: 5, for instance,
// selects the download list.
CQNCaptionBarWidget::CQNCaptionBarWidget(int list, QWidget *parent)
    : QWidget(parent)
    , m_list(list == CQNCaptionBar::kBrowserList ? list : CQNCaptionBar::kDownloadList)
{
    setFixedHeight(CQNCaptionBar::kCaptionHeight);
    setMouseTracking(true);
    // A click that closes a dropdown's popup does not also act on the caption.
    setAttribute(Qt::WA_NoMouseReplay);
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    // The controls and the menu bar must both exist before ReloadMenus, which reads the menu
    // titles from the controls and uses m_menuBar without a null check.
    bar->CreateControls(this, m_list);
    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false);
    ReloadMenus();
    SetSearchWindow(new CQNCaptionSearchWnd(this));
    // Connected last, so no change signal reaches the widget while it is half built.
    connect(bar, &CQNCaptionBar::captionChanged, this, &CQNCaptionBarWidget::OnCaptionChanged);
}

CQNCaptionBarWidget::~CQNCaptionBarWidget()
{
    // Closing the popup first lets its aboutToHide handler reset the control states while this
    // list still has its controls.
    if (m_popup)
        m_popup->close();
    // GetInstance builds a new bar when there is none, so the widgets should go before
    // DestroyInstance is called.
    CQNCaptionBar::GetInstance()->DestroyControls(m_list);
}

// Takes ownership of the popup and deletes the one it replaces. Null is allowed and leaves the
// caption without a search box.
void CQNCaptionBarWidget::SetSearchWindow(CQNCaptionSearchWnd *popup)
{
    // Without this return, setting the same box again would delete it and then go on using it.
    if (popup == m_search)
        return;
    delete m_search;
    m_search = popup;
    CQNCaptionBar::GetInstance()->SetSearchWindow(m_list, popup);
    if (m_search) {
        m_search->setParent(this);
        connect(m_search, &CQNCaptionSearchWnd::searchRequested, this,
                &CQNCaptionBarWidget::openUrlRequested);
    }
    // The flag makes PlaceChildren run a full layout, which gives the new box its place and its
    // visibility.
    m_relayout = true;
    PlaceChildren();
}

void CQNCaptionBarWidget::SetTitle(const QString &title)
{
    window()->setWindowTitle(title);
    setAccessibleName(title);
}

QColor CQNCaptionBarWidget::BorderColor()
{
    return CQNCaptionBar::GetInstance()->SkinColor(kBorderColor);
}

// Rebuilds the menu bar from the current language files. ReloadTexts must come first, because the
// menu titles are read from the controls' texts.
void CQNCaptionBarWidget::ReloadMenus()
{
    CQNCaptionBar::GetInstance()->ReloadTexts(m_list);
    // The menus of the last build go with their titles. Later: a command of
    // one of them may be what asked for the new menus.
    for (QAction *title : m_menuBar->actions()) {
        // Only menus that the bar itself created are deleted; a menu with another parent stays
        // with its owner.
        if (QMenu *menu = title->menu(); menu && menu->parent() == m_menuBar)
            menu->deleteLater();
    }
    m_menuBar->clear();
    // Five menus for each window: 609 to 613 for the browser, 614 to 618 for the downloads. The
    // offset from first picks the matching control, so 611 and 616 both take their title from
    // CAPTION_MENU_FIRST + 2.
    const int first = m_list == CQNCaptionBar::kBrowserList ? 609 : 614;
    for (int id = first; id < first + 5; ++id) {
        QList<LANGUAGE_MENU_ITEM> items;
        // A menu the language files lack gets no title in the bar; the remaining ones are still
        // added.
        if (!CQNCaptionBar::LoadSubmenu(static_cast<unsigned int>(id), items))
            continue;
        const CQNCaptionControl *button =
            CQNCaptionBar::GetInstance()->GetControl(m_list, CAPTION_MENU_FIRST + id - first);
        QMenu *menu = m_menuBar->addMenu(button ? button->GetText() : QString());
        FillMenu(menu, items);
    }
    ApplyMenuBarStyle();
    // The search box's hint is a text of the language too, and its width a part of the layout.
    if (m_search)
        m_search->ResetPlaceholder(false);
    m_relayout = true;
    PlaceChildren();
    update();
}

// Fills a menu through hooks that tie its actions to this widget. Both the menu bar and the
// dropdowns are built here, so their commands take the same route.
void CQNCaptionBarWidget::FillMenu(QMenu *menu, const QList<LANGUAGE_MENU_ITEM> &items)
{
    dialog_resources::MENU_HOOKS hooks;
    hooks.shared = m_actionProvider;
    hooks.opened = [this](QMenu *opened) {
        connect(opened, &QMenu::aboutToShow, this, [this, opened] { emit menuAboutToShow(opened); });
    };
    hooks.filled = m_popupHook;
    hooks.made = [this](QAction *action) {
        // The action's data must hold the command id. Data that is unset or not a number reads as
        // 0, and such an action would also become the default below.
        const unsigned int id = action->data().toUInt();
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        // The item of command 0, where a menu has one, is its default.
        if (auto *owner = qobject_cast<QMenu *>(action->parent()); owner && id == 0)
            owner->setDefaultAction(action);
    };
    dialog_resources::FillMenu(menu, items, hooks);
}

// Run again after each captionChanged, since a skin change arrives by that signal and the style
// sheet holds fixed colour values.
void CQNCaptionBarWidget::ApplyMenuBarStyle()
{
    const CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    // The cast is unchecked: the control at CAPTION_MENU_FIRST has to be a CQNMenuButton in both
    // lists.
    if (const CQNCaptionControl *first = bar->GetControl(m_list, CAPTION_MENU_FIRST))
        m_menuBar->setFont(static_cast<const CQNMenuButton *>(first)->GetFont());
    // Opaque: the bar stands in for the drawn menu buttons below it.
    m_menuBar->setStyleSheet(QStringLiteral("QMenuBar { background: %4; color: %1; }"
                                            "QMenuBar::item { background: transparent; padding: 4px 8px; }"
                                            "QMenuBar::item:selected, QMenuBar::item:pressed "
                                            "{ background: %2; color: %3; }")
                                 .arg(Hex(bar->SkinColor(2)), Hex(bar->SkinColor(4)), Hex(bar->SkinColor(3)),
                                      Hex(bar->SkinColor(0))));
}

// A caption that is its own top-level window never counts as maximized.
bool CQNCaptionBarWidget::IsMaximized() const
{
    return window() != this && window()->isMaximized();
}

void CQNCaptionBarWidget::Relayout()
{
    CQNCaptionBar::GetInstance()->Layout(QRect(0, 0, width(), CQNCaptionBar::kCaptionHeight), m_list,
                                         IsMaximized(), width());
    // Cleared before PlaceChildren, which calls Relayout while the flag is set; the other order
    // would recurse without end.
    m_relayout = false;
    PlaceChildren();
}

// Puts the real child widgets over the drawn controls. With a layout pending it hands over to
// Relayout, which calls back once the rectangles are current.
void CQNCaptionBarWidget::PlaceChildren()
{
    if (m_relayout) {
        Relayout();
        return;
    }
    const CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    if (const CQNCaptionControl *first = bar->GetControl(m_list, CAPTION_MENU_FIRST)) {
        const QRect r = first->GetFullRect();
        const QSize hint = m_menuBar->sizeHint();
        // Starts at the first menu button, is as wide as its titles need and at least as high as
        // the button: a hint of 22 over a button of 26 gives 26.
        m_menuBar->setGeometry(r.x(), r.y(), hint.width(), qMax(hint.height(), r.height()));
    }
    const CQNCaptionControl *box = bar->GetControl(m_list, CAPTION_SEARCH_BOX);
    if (m_search && box) {
        // The box takes the place of the drawn one, less its arrow.
        const QRect inner = box->GetRect();
        m_search->setGeometry(inner);
        m_search->FitCombo(inner);
        m_search->setVisible(box->IsVisible());
    }
}

void CQNCaptionBarWidget::OnCaptionChanged(bool relayout)
{
    // The flag is only ever set here, so a repaint-only signal does not cancel a layout still
    // pending.
    if (relayout)
        m_relayout = true;
    ApplyMenuBarStyle();
    // The search type may be what changed, and the hint text depends on it.
    if (m_search)
        m_search->ResetPlaceholder(false);
    PlaceChildren();
    update();
}

void CQNCaptionBarWidget::paintEvent(QPaintEvent *event)
{
    // Catches layouts that were only marked, such as after a window state change, so the controls
    // are not drawn at old positions.
    if (m_relayout)
        Relayout();
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    QPainter painter(this);
    painter.fillRect(rect(), bar->SkinColor(kBackgroundColor));
    // A maximized window has no frame. The bottom line that follows is drawn in either state, over
    // the lowest pixel of the side lines.
    if (!IsMaximized()) {
        painter.setPen(bar->SkinColor(kBorderColor));
        painter.drawLine(0, 0, width() - 1, 0);
        painter.drawLine(0, 0, 0, height() - 1);
        painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }
    painter.setPen(
        bar->SkinColor(m_list == CQNCaptionBar::kBrowserList ? kBrowserLineColor : kDownloadLineColor));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    // Controls come last, so they paint over the background and the lines.
    bar->Draw(m_list, painter, event->rect());
}

void CQNCaptionBarWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The top-level window can change when the caption is reparented, so the filter is moved to
    // the current one here.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    Relayout();
}

bool CQNCaptionBarWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange) {
        // State change and resize are separate events, so a layout done on resize can have used
        // the old state. Marking it here makes the next paint choose again between maximize and
        // restore.
        m_relayout = true;
        update();
    }
    return QWidget::eventFilter(watched, event);
}

// Moves the highlight from one control to another; -1 means none. Going from 5 to 7 sends
// MouseLeave for 5, then MouseHover for 7; going from 5 to -1 sends only the leave. Movement
// within one control is not reported again.
void CQNCaptionBarWidget::HoverTo(int id, const QPoint &point)
{
    if (id == m_hotId)
        return;
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    if (m_hotId != -1)
        bar->MouseLeave(m_list, m_hotId);
    m_hotId = id;
    if (id != -1)
        bar->MouseHover(m_list, id, point);
    update();
}

void CQNCaptionBarWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking delivers moves without a button too, hence the button test. The distance is
    // the sum of both axes: with a start distance of 10, 6 right and 4 down begins the move.
    if (m_movePending && (event->buttons() & Qt::LeftButton)
        && (event->globalPosition().toPoint() - m_movePress).manhattanLength()
            >= QApplication::startDragDistance()) {
        // Cleared first, so one press starts at most one system move.
        m_movePending = false;
        if (QWindow *handle = window()->windowHandle())
            handle->startSystemMove();
        return;
    }
    const QPoint point = event->position().toPoint();
    const int id = CQNCaptionBar::GetInstance()->HitTest(m_list, point);
    HoverTo(id, point);
}

void CQNCaptionBarWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        CQNCaptionBar::GetInstance()->m_openMenuRect = QRect();
        return;
    }
    const QPoint point = event->position().toPoint();
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    const int id = bar->HitTest(m_list, point);
    if (id != -1) {
        bar->MouseDown(m_list, id, point);
        update();
        return;
    }
    bar->m_openMenuRect = QRect();
    bar->ResetStates();
    update();
    // The window's own margin around the caption resizes it; the caption
    // moves it once the mouse is dragged. Handing the press to the window
    // manager at once would leave the release and the second click of a
    // double-click with it.
    m_movePress = event->globalPosition().toPoint();
    // Only armed here; mouseMoveEvent starts the move. A caption without a surrounding window has
    // nothing to move.
    m_movePending = window() != this;
}

void CQNCaptionBarWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_movePending = false;
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    QWidget *frame = window();
    // The control under the pointer at release decides. HitTest finds visible controls only, so
    // maximize and restore answer only while Layout shows them.
    switch (bar->HitTest(m_list, event->position().toPoint())) {
    case CAPTION_CLOSE:
        // The states are reset before the window closes or minimizes, so the button is not left
        // lit should the window show again.
        bar->ResetStates();
        update();
        frame->close();
        break;
    case CAPTION_MAXIMIZE:
        frame->showMaximized();
        break;
    case CAPTION_RESTORE:
        frame->showNormal();
        break;
    case CAPTION_MINIMIZE:
        bar->ResetStates();
        update();
        frame->showMinimized();
        break;
    default:
        break;
    }
}

void CQNCaptionBarWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click on a control does nothing; on the free caption it
    // maximizes or restores.
    m_movePending = false;
    if (event->button() != Qt::LeftButton
        || CQNCaptionBar::GetInstance()->HitTest(m_list, event->position().toPoint()) != -1)
        return;
    if (window() == this)
        return;
    if (IsMaximized())
        window()->showNormal();
    else
        window()->showMaximized();
}

void CQNCaptionBarWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    HoverTo(-1, QPoint());
}

// A search request goes to this widget's own box and is not emitted, even when there is no box;
// other messages go to the host.
void CQNCaptionBarWidget::SendCaptionMessage(uint32_t message)
{
    if (message == UM_CAPTION_SEARCH) {
        if (m_search)
            m_search->RunSearch();
        return;
    }
    emit captionMessage(message);
}

void CQNCaptionBarWidget::PostCaptionCommand(int commandId)
{
    // The zero timer runs the command after the current event, so the control that posted it has
    // returned first. With this as context, it is dropped if the widget is destroyed before then.
    QTimer::singleShot(0, this, [this, commandId] { OnCommand(static_cast<unsigned int>(commandId)); });
}

void CQNCaptionBarWidget::InvalidateCaption(const QRect &rect)
{
    update(rect);
}

QPoint CQNCaptionBarWidget::CaptionToGlobal(const QPoint &point) const
{
    return mapToGlobal(point);
}

// Restore is enabled only while maximized; move, size and maximize only while not. The state is
// read once, as the menu opens.
void CQNCaptionBarWidget::ShowSystemMenu(const QPoint &global)
{
    QWidget *frame = window();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool maximized = IsMaximized();
    auto add = [&](unsigned int text, bool enabled, auto act) {
        QAction *action = menu->addAction(CLanguageText::Load(text), this, act);
        action->setEnabled(enabled);
        return action;
    };
    add(IDS_SYSMENU_RESTORE, maximized, [frame] { frame->showNormal(); });
    add(IDS_SYSMENU_MOVE, !maximized, [frame] {
        if (QWindow *handle = frame->windowHandle())
            handle->startSystemMove();
    });
    add(IDS_SYSMENU_SIZE, !maximized, [frame] {
        // The size command drags the bottom right corner, as the menu offers no choice of edge.
        if (QWindow *handle = frame->windowHandle())
            handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    });
    add(IDS_SYSMENU_MINIMIZE, true, [frame] { frame->showMinimized(); });
    add(IDS_SYSMENU_MAXIMIZE, !maximized, [frame] { frame->showMaximized(); });
    menu->addSeparator();
    menu->setDefaultAction(add(IDS_SYSMENU_CLOSE, true, [frame] { frame->close(); }));
    m_popup = menu;
    menu->popup(global);
}

void CQNCaptionBarWidget::TrackCaptionMenu(int, const QList<LANGUAGE_MENU_ITEM> &items, const QPoint &global)
{
    if (m_popup)
        m_popup->close();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    FillMenu(menu, items);
    // popup() returns while the menu is still open, so the clean-up has to hang on this signal
    // instead of following the call.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        // The menu closed, by a choice or a click elsewhere: the dropdown is no
        // longer open and no control stays lit.
        CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
        bar->m_openDropdownRect = QRect();
        bar->ResetStates();
        update();
    });
    m_popup = menu;
    menu->popup(global);
}

void CQNCaptionBarWidget::SetActionProvider(std::function<QAction *(unsigned int)> provider)
{
    m_actionProvider = std::move(provider);
    // The existing menus were filled with the earlier provider, so they are built anew.
    ReloadMenus();
}

// True means the command is used up and will not be emitted, which also holds for clearing the
// history when there is no search box.
bool CQNCaptionBarWidget::HandleCommand(unsigned int commandId)
{
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    switch (commandId) {
    case ID_SEARCH_WEB:
    case ID_SEARCH_VIDEO:
        // The type is stored in the shared bar, so choosing it in one window changes it for both:
        // web gives 0, video gives 1.
        bar->SetSearchType(commandId == ID_SEARCH_WEB ? 0 : 1);
        return true;
    case ID_CLEAR_SEARCH_HISTORY:
        if (m_search) {
            m_search->ClearHistory();
            m_search->ResetPlaceholder(false);
        }
        return true;
    case ID_CLEAR_DETECTED_VIDEOS:
        bar->ClearDetectedVideos();
        return true;
    default:
        return false;
    }
}

void CQNCaptionBarWidget::OnCommand(unsigned int commandId)
{
    if (!HandleCommand(commandId))
        emit commandTriggered(commandId);
}
