/*
 * Gives a main window its own border, resize handling and caption strip, and keeps one QAction for
 * a command id. Clicks in menus and commands from the caption both end in the derived window's
 * OnCommand, while posted messages go to DispatchMessage, apart from the exit message, which
 * starts a delayed quit here. Close events are handed to m_closing with the document, the tray
 * state and the prompts. Living windows stand in one static list, so a skin picked in one of them
 * reaches the others.
 */
#include "app/FramelessMainFrame.h"

#include "app/MainFramePrompts.h"
#include "app/QuarnApp.h"
#include "app/caption/QNCaptionBar.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "app/skin/SkinManager.h"
#include "core/FrameEdges.h"
#include "core/MainFrameCommands.h"
#include "core/MainFrameMessages.h"
#include "core/PostedMessage.h"
#include "core/QNDownloadDoc.h"
#include "dialogs/common/LanguageManger.h"
#include "store/Settings.h"
#include "util/CommandIds.h"
#include "util/CopyDataCommand.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <vector>

namespace {

constexpr unsigned int kIconProgram = 128;
constexpr int kExitDelayMs = 500;

// The main windows alive, which a skin change repaints.
std::vector<CFramelessMainFrame *> &LiveFrames()
{
    static std::vector<CFramelessMainFrame *> frames;
    return frames;
}

} // namespace

CFramelessMainFrame::CFramelessMainFrame(const FRAME &frame, QWidget *parent)
    : QMainWindow(parent)
    , m_captionList(frame.nCaptionList)
    , m_commandMenus(frame.commandMenus)
    , m_language(frame.pLanguage)
    , m_skins(frame.pSkins)
    , m_prompts(frame.pPrompts)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setObjectName(frame.strObjectName);
    setWindowTitle(QString::fromLatin1(kQuarnWindowTitle));
    setMinimumSize(kMinWidth, kMinHeight);
    const int margin = CFrameEdges::kResizeMargin;
    // The margin keeps child widgets off the window's rim, so a press there reaches this window's
    // own mouse handlers instead of a child.
    setContentsMargins(margin, margin, margin, margin);
    // Without tracking, move events arrive only while a button is held, and the resize cursor
    // would not show on hovering.
    setMouseTracking(true);
    // From here on m_prompts is not null, which Prompts() relies on when it dereferences it.
    if (!m_prompts) {
        m_ownPrompts = std::make_unique<CMainFramePrompts>();
        m_prompts = m_ownPrompts.get();
    }
    const QIcon icon = Language() ? Language()->LoadIcon(kIconProgram) : QIcon();
    if (!icon.isNull())
        setWindowIcon(icon);
    LiveFrames().push_back(this);
}

CFramelessMainFrame::~CFramelessMainFrame()
{
    // Leaving the list here keeps OnSkin from calling RefreshSkin on a destroyed window.
    std::erase(LiveFrames(), this);
}

CLanguageManger *CFramelessMainFrame::Language() const
{
    // The manager passed in FRAME wins over the application's. With neither the result is null, so
    // callers test it.
    if (m_language)
        return m_language;
    return theApp ? theApp->m_pLanguageManager.get() : nullptr;
}

// ---- Commands ----

QAction *CFramelessMainFrame::CommandAction(int nCommand)
{
    // A second request for an id gives the same action, so a text, check mark or enabled state set
    // on it shows wherever the action is used.
    auto found = m_actions.find(nCommand);
    if (found != m_actions.end())
        return found->second;
    auto *action = new QAction(this);
    action->setData(nCommand);
    const QString text = CommandText(nCommand);
    if (!text.isEmpty())
        action->setText(text);
    // IsCheckableCommand is pure virtual, so no action may be made before the derived part of the
    // window is under construction.
    action->setCheckable(IsCheckableCommand(nCommand));
    connect(action, &QAction::triggered, this, [this, nCommand] { OnCommand(nCommand); });
    m_actions.emplace(nCommand, action);
    return action;
}

QString CFramelessMainFrame::CommandText(int nCommand) const
{
    CLanguageManger *language = Language();
    if (!language)
        return QString();
    // A std::function is used because the search calls itself for nested popups, which a plain
    // auto lambda cannot do by name. It goes depth first and returns the first match.
    std::function<QString(const QList<LANGUAGE_MENU_ITEM> &)> find =
        [&](const QList<LANGUAGE_MENU_ITEM> &items) {
            for (const LANGUAGE_MENU_ITEM &item : items) {
                if (item.kind == LANGUAGE_MENU_ITEM::Command && int(item.nCommandID) == nCommand)
                    return item.strText;
                if (item.kind == LANGUAGE_MENU_ITEM::Popup) {
                    // An empty text counts as not found, so the search goes on with the items
                    // after this popup.
                    const QString inner = find(item.items);
                    if (!inner.isEmpty())
                        return inner;
                }
            }
            return QString();
        };
    for (unsigned int menu : m_commandMenus) {
        const QString text = find(language->LoadMenu(menu));
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

void CFramelessMainFrame::ReloadCommandTexts()
{
    for (auto &[command, action] : m_actions) {
        const QString text = CommandText(command);
        // A command the new language does not name keeps its old text rather than going blank.
        if (!text.isEmpty())
            action->setText(text);
    }
}

// ---- Caption ----

void CFramelessMainFrame::BuildCaption()
{
    m_caption = new CQNCaptionBarWidget(m_captionList, this);
    m_caption->SetTitle(windowTitle());
    setMenuWidget(m_caption);
    m_caption->SetPopupHook([this](QMenu *popup) { PreparePopup(popup); });
    // The caption's menus show this window's actions, so one table keeps their states.
    m_caption->SetActionProvider([this](unsigned int command) { return CommandAction(int(command)); });
    connect(m_caption, &CQNCaptionBarWidget::captionMessage, this,
            [this](uint32_t message) { OnCaptionMessage(message); });
    connect(m_caption, &CQNCaptionBarWidget::commandTriggered, this,
            [this](int command) { OnCommand(command); });
    connect(m_caption, &CQNCaptionBarWidget::openUrlRequested, this,
            [this](const QString &address) { OnCaptionSearch(address); });
    // Runs as a menu is about to show: first the check marks are read afresh, then the derived
    // window sets which commands can run.
    connect(m_caption, &CQNCaptionBarWidget::menuAboutToShow, this, [this](QMenu *menu) {
        UpdateCheckStates();
        UpdateCommandStates(menu);
    });
}

void CFramelessMainFrame::ApplySkinStyle(const CSkinManager *skins)
{
    // Without a skin manager the window keeps the style sheet it has.
    if (skins)
        setStyleSheet(skins->ToolkitStyleSheet());
}

// ---- Check marks and skins ----

CSkinManager *CFramelessMainFrame::Skins() const
{
    if (m_skins)
        return m_skins;
    return theApp ? theApp->m_pSkinManager.get() : nullptr;
}

bool CFramelessMainFrame::IsDropWindowOn() const
{
    return theApp && theApp->m_dwDropWindow != 0;
}

void CFramelessMainFrame::UpdateCheckStates()
{
    const CSkinManager *skins = Skins();
    for (int command = command_ids::kSkinFirst; command <= command_ids::kSkinLast; ++command) {
        QAction *action = CommandAction(command);
        action->setEnabled(skins != nullptr);
        // The skin id is the command's distance from the first skin command: with 32904 as the
        // first, 32905 is checked when GetSkinID() gives 1. setChecked() does not emit triggered,
        // so this refresh does not run OnCommand.
        action->setChecked(skins && int(skins->GetSkinID()) == command - command_ids::kSkinFirst);
    }
    CommandAction(command_ids::kDropWindow)->setChecked(IsDropWindowOn());
    // A search type other than 0 or 1 leaves both entries unchecked.
    const int searchType = CQNCaptionBar::GetInstance()->GetSearchType();
    CommandAction(command_ids::kSearchWeb)->setChecked(searchType == 0);
    CommandAction(command_ids::kSearchVideo)->setChecked(searchType == 1);
}

void CFramelessMainFrame::OnSkin(int nSkin)
{
    CSkinManager *skins = Skins();
    // Only a result of 1 counts as a change; after another result no window is restyled.
    if (skins && skins->SelectSkin(nSkin) == 1) {
        // The caption images change before the frames are refreshed, so the repaint already draws
        // the new ones.
        CQNCaptionBar::GetInstance()->ApplySkinImages();
        for (CFramelessMainFrame *frame : LiveFrames())
            frame->RefreshSkin();
    }
    // Needed after a refused skin too: a checkable action has toggled itself on the click, and
    // this sets the mark back to the skin in use.
    UpdateCheckStates();
}

void CFramelessMainFrame::RefreshSkin()
{
    ApplySkinStyle(Skins());
    // The caption is null until BuildCaption has run, and a frame is in the live list before that.
    if (m_caption)
        m_caption->update();
    UpdateCheckStates();
    update();
}

// ---- Messages ----

bool CFramelessMainFrame::event(QEvent *event)
{
    // The type test must come first, as it is what makes the static_cast below valid.
    if (event->type() != CPostedMessage::EventType())
        return QMainWindow::event(event);
    const auto &message = *static_cast<CPostedMessage *>(event);
    // Taken here, so DispatchMessage does not see it. The timer has this window as its context and
    // does not fire once the window is gone.
    if (message.Message() == UM_EXIT_APP) {
        // A moment for the sender to finish before the question.
        QTimer::singleShot(kExitDelayMs, this, &CFramelessMainFrame::OnExitApp);
        return true;
    }
    DispatchMessage(message);
    return true;
}

// ---- Closing ----

bool CFramelessMainFrame::IsQuitting() const
{
    return m_closing.IsQuitting();
}

void CFramelessMainFrame::SetQuitting(bool bQuitting)
{
    m_closing.SetQuitting(bQuitting);
}

void CFramelessMainFrame::closeEvent(QCloseEvent *event)
{
    // m_closing accepts or ignores the event, and that decides whether the window closes.
    m_closing.OnCloseEvent(event, ClosingDocument(), HasTray(), Prompts());
}

void CFramelessMainFrame::OnExitApp()
{
    m_closing.OnExitApp(ClosingDocument(), Prompts());
}

void CFramelessMainFrame::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The state change also arrives on restoring and maximising, hence the test for isMinimized().
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !HasTray())
        return;
    // The desktop minimises without asking; hiding right after is what is
    // left, and only where the tray brings the window back.
    CQNDownloadDoc *doc = ClosingDocument();
    // Queued, so that the window hides after this event has been handled and not in the middle of
    // it.
    if (doc && doc->Settings().GetGeneral().MinimizeHides)
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

void CFramelessMainFrame::OnSystemCommand(int nCommand)
{
    switch (nCommand) {
    case CMainFrameCommands::SC_CLOSE:
        // close() raises a close event, so this command passes through closeEvent and its
        // questions like the other ways of closing.
        close();
        break;
    case CMainFrameCommands::SC_MINIMIZE:
        showMinimized();
        break;
    case CMainFrameCommands::SC_MAXIMIZE:
        showMaximized();
        break;
    case CMainFrameCommands::SC_RESTORE:
        showNormal();
        break;
    default:
        break; // moving and sizing start from a press on the caption or the border
    }
}

// ---- Frameless window ----

void CFramelessMainFrame::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (isMaximized())
        return;
    QPainter painter(this);
    painter.setPen(CQNCaptionBarWidget::BorderColor());
    // A 1-pixel pen draws the right and bottom lines one pixel beyond the rectangle's size. For a
    // 640 by 600 window the rectangle becomes 639 by 599 and the lines fall on column 639 and row
    // 599, the last visible ones.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CFramelessMainFrame::mousePressEvent(QMouseEvent *event)
{
    const Qt::Edges edges = CFrameEdges::At(size(), event->position().toPoint(), isMaximized());
    // windowHandle() is null until the native window exists. startSystemResize() hands the drag to
    // the window system, so the move handler does no resizing of its own.
    if (event->button() == Qt::LeftButton && edges && windowHandle()) {
        windowHandle()->startSystemResize(edges);
        return;
    }
    QMainWindow::mousePressEvent(event);
}

void CFramelessMainFrame::mouseMoveEvent(QMouseEvent *event)
{
    // Uses the same At() call as the press handler, so the cursor matches the edges that a press
    // at this point would drag.
    setCursor(CFrameEdges::CursorFor(CFrameEdges::At(size(), event->position().toPoint(), isMaximized())));
    QMainWindow::mouseMoveEvent(event);
}
