/*
 * Runs one web page in a tab and turns the engine's notices into tab, progress and download work.
 * BeforeNavigate sees each main-frame address: it lets a page load with a fresh detect type, or
 * refuses the address and queues it as a download. Requests seen by the filter and favicon answers
 * come back as posted messages, which event takes apart. The detect type and the favicon state are
 * shared with the filter and the fetch; a detect type of -1 stops the reporting, and SetClosing
 * marks both before the view goes.
 */
#include "browser/QNBrowserView.h"

#include "browser/BrowserFrame.h"
#include "browser/FileTypeCatch.h"
#include "browser/FilterContent.h"
#include "browser/QNBrowserPage.h"
#include "browser/QNBrowserTabs.h"
#include "core/PostedMessage.h"
#include "util/LanguageText.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <iterator>

CQNBrowserView::CQNBrowserView(CQNBrowserTabs *tabs, QWebEngineProfile *profile, QWidget *parent)
    : QWidget(parent)
    , m_tabs(tabs)
{
    m_webView = new QWebEngineView(this);
    m_page = new CQNBrowserPage(profile, this);
    m_filter = new CFilterContent(m_detectType, m_windowId.Get(), this);
    // Set on the page, not on the profile the tabs share, so each view hears only of its own
    // page's requests. The filter holds the same m_detectType object that BeforeNavigate writes.
    m_page->setUrlRequestInterceptor(m_filter);
    m_webView->setPage(m_page);
    m_webView->setZoomFactor(1.0);

    // Images, media and scripts on; media may play without a click.
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);

    m_findBar = new QLineEdit(this);
    m_findBar->setClearButtonEnabled(true);
    m_findBar->hide();
    // Finding nothing, or Escape in the box, ends the search and closes it.
    connect(m_findBar, &QLineEdit::returnPressed, this, [this] {
        if (m_findBar->text().isEmpty())
            HideFindBar();
        else
            m_page->findText(m_findBar->text());
    });
    auto *closeFind = new QAction(m_findBar);
    closeFind->setShortcut(QKeySequence(Qt::Key_Escape));
    closeFind->setShortcutContext(Qt::WidgetShortcut);
    m_findBar->addAction(closeFind);
    connect(closeFind, &QAction::triggered, this, &CQNBrowserView::HideFindBar);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_webView, 1);
    layout->addWidget(m_findBar);

    connect(m_page, &QWebEnginePage::titleChanged, this, &CQNBrowserView::OnTitleChanged);
    connect(m_page, &QWebEnginePage::urlChanged, this, &CQNBrowserView::OnUrlChanged);
    connect(m_page, &QWebEnginePage::loadStarted, this, &CQNBrowserView::OnLoadStarted);
    connect(m_page, &QWebEnginePage::loadProgress, this, &CQNBrowserView::OnLoadProgress);
    connect(m_page, &QWebEnginePage::loadFinished, this, &CQNBrowserView::OnLoadFinished);
    // A page closing itself ends here inside one of its own signals, which works because CloseView
    // deletes the view later.
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, [this] {
        m_animation.stop();
        m_tabs->CloseView(this);
    });
    for (QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward})
        connect(m_page->action(action), &QAction::changed, this, &CQNBrowserView::OnNavigationActionChanged);

    m_animation.setInterval(kAnimationMs);
    connect(&m_animation, &QTimer::timeout, this, &CQNBrowserView::OnAnimationTick);
}

CQNBrowserView::~CQNBrowserView()
{
    // Also covers a view deleted without CloseView; a second call changes nothing.
    SetClosing();
    CVideoParseService *service = m_tabs ? m_tabs->VideoService() : nullptr;
    // Cleared only if the service still points here, as another tab may have become its current
    // view since.
    if (service && service->GetCurrentView() == this)
        service->SetCurrentView(nullptr);
    // The page goes before the profile and the filter it uses.
    m_webView->setPage(nullptr);
    delete m_page;
    m_page = nullptr;
}

QWebEnginePage *CQNBrowserView::Page() const
{
    return m_page;
}

void CQNBrowserView::SetClosing()
{
    // Tells three sides at once: this view's handlers, the favicon fetch through the shared state
    // and the request reports through the type.
    m_closing = true;
    m_faviconState->closing = true;
    m_detectType->store(-1);
}

QString CQNBrowserView::GetPageTitle() const
{
    return m_page ? m_page->title() : QString();
}

void CQNBrowserView::OnInitialUpdate()
{
    if (m_doc.GetURL().isEmpty())
        Navigate(m_tabs->GetHomeURL());
}

void CQNBrowserView::Navigate(const QString &url)
{
    m_webView->load(QUrl(url));
}

// ---- navigation decisions ---------------------------------------------------

bool CQNBrowserView::BeforeNavigate(const QUrl &url, bool isMainFrame)
{
    // Frames inside a page load without being looked at, and a closing view catches nothing more.
    if (!isMainFrame || m_closing)
        return true;
    const QString address = url.toString(QUrl::FullyEncoded);
    if (!CFileTypeCatch::HasDownloadScheme(address))
        return true;
    if (CFileTypeCatch::ListHas(m_tabs->ExtensionList(), CFileTypeCatch::ExtensionOf(address))) {
        m_detectType->store(-1);
        // The add routine may run a modal dialog: never inside the engine's
        // callback. The page is told no at once, and the add runs queued.
        QMetaObject::invokeMethod(
            this, [this, address] { CatchDownload(address); }, Qt::QueuedConnection);
        return false;
    }
    // A new page: its own detect type, and the detected-video list starts over.
    m_newWindowUnused = false;
    CVideoParseService *service = m_tabs->VideoService();
    // Off first, so that requests are not judged by the old page's type while the service works
    // out the new one; without a service it stays off.
    m_detectType->store(-1);
    if (service) {
        service->SetCurrentView(this);
        m_detectType->store(service->GetDetectType(address));
    }
    m_tabs->OnTopLevelNavigation(this);
    return true;
}

void CQNBrowserView::SetOpenedForNewWindow(CQNBrowserView *opener)
{
    // The mark stands until BeforeNavigate lets a page load here; while it stands, a caught link
    // closes the whole tab.
    m_opener = opener;
    m_newWindowUnused = true;
}

void CQNBrowserView::CatchDownload(const QString &url)
{
    const QPointer<CQNBrowserTabs> tabs = m_tabs;
    if (!tabs)
        return;
    // A tab opened only for this link goes, and the tab the user was on comes
    // back before the add asks anything.
    QPointer<CQNBrowserView> owner = this;
    // Closing only queues this view's deletion, so the function may go on; owner becomes the tab
    // now in front, or null if there is none.
    if (m_newWindowUnused)
        owner = tabs->CloseNewWindowTab(this);
    IBrowserFrame *frame = tabs->Frame();
    const int taken = frame ? frame->AddDownload(url, QString()) : 0;
    // The add may have run the new-download dialog, whose event loop can close
    // a tab (a page's window.close()) and delete its view, this one too: from
    // here on only what the guards say is still there is touched.
    if (taken != 0 || !tabs)
        return;
    // Cancelled in the new-download dialog, or refused: the engine's own
    // download, through the tab the user is on when this one is gone.
    CQNBrowserView *target = owner ? owner.data() : tabs->ActiveView();
    // Comes back as the profile's downloadRequested, where CQNBrowserTabs asks for a path.
    if (target && target->Page())
        target->Page()->download(QUrl(url));
}

QWebEnginePage *CQNBrowserView::OnNewWindow()
{
    // The returned page is the one the engine loads the new window into; null would refuse it.
    CQNBrowserView *view = m_tabs->OpenNewWindowTab(m_doc.GetURL());
    return view ? view->Page() : nullptr;
}

void CQNBrowserView::OnScriptError()
{
    m_tabs->SetStatusText(CLanguageText::Load(IDS_SCRIPT_ERROR));
}

bool CQNBrowserView::OnAlert(const QString &message)
{
    // Needs the word with a space on both sides and in this case: "an ActiveX control" goes to the
    // status line, "ActiveX control" does not and is left to the caller.
    if (!message.contains(QLatin1String(" ActiveX ")))
        return false;
    m_tabs->SetStatusText(CLanguageText::Load(IDS_ACTIVEX_DENIED));
    return true;
}

void CQNBrowserView::OfferRequest(QString url)
{
    int type = m_detectType->load();
    CVideoParseService *service = m_tabs->VideoService();
    // A message posted before the view closed or the type went off can still arrive; it ends here.
    if (type < 0 || !service)
        return;
    service->SetCurrentView(this);
    service->RequestParse(url, type);
    // The service ends the reporting for this page by setting the type to -1;
    // a new navigation in the meantime keeps its own type.
    if (type < 0) {
        int expected = m_detectType->load();
        if (expected >= 0)
            m_detectType->compare_exchange_strong(expected, type);
    }
}

// ---- page notices -----------------------------------------------------------

void CQNBrowserView::OnTitleChanged(const QString &title)
{
    m_doc.SetPageTitle(title);
    // The address is refreshed before tabChanged, because UpdateTab reads title and address
    // together.
    m_doc.UpdateURL(m_page->url().toString());
    emit tabChanged();
}

void CQNBrowserView::OnUrlChanged(const QUrl &url)
{
    if (m_doc.UpdateURL(url.toString()))
        emit tabChanged();
}

void CQNBrowserView::OnLoadStarted()
{
    m_progressState = 0;
    m_progressPercent = 0;
    if (m_favicon.isNull())
        m_animation.start();
    m_tabs->ViewProgressChanged(this);
}

void CQNBrowserView::ProgressChange(int progress, int maximum, int &state, int &percent)
{
    // Splits the load into quarters: 30 of 100 gives state 1 and 30 percent, 100 of 100 gives 4,
    // held at 3. The products are 64-bit, so large values do not overflow an int. With a maximum
    // of 0 or a negative progress the percent goes to 0 and the state stays.
    if (maximum != 0 && progress >= 0) {
        state = qMin(static_cast<int>(static_cast<qint64>(progress) * 4 / maximum), 3);
        percent = static_cast<int>(static_cast<qint64>(progress) * 100 / maximum);
    } else {
        percent = 0;
    }
}

int CQNBrowserView::GetStatusProgress() const
{
    // State 3 hides the progress: 74 of 100 is state 2 and shows 74, while 75 is state 3 and shows
    // 0, as does a finished load.
    return m_progressState == -1 || m_progressState == 3 ? 0 : m_progressPercent;
}

void CQNBrowserView::OnLoadProgress(int percent)
{
    ProgressChange(percent, 100, m_progressState, m_progressPercent);
    m_tabs->ViewProgressChanged(this);
}

void CQNBrowserView::OnLoadFinished(bool)
{
    m_progressState = 3;
    // Loaded or failed, the tab's picture rests: an idle tab costs nothing.
    StopAnimation();
    m_doc.UpdateURL(m_page->url().toString());
    m_tabs->ViewProgressChanged(this);
    emit tabChanged();
    // The domain is read from the page itself; the answer comes later.
    QPointer<CQNBrowserView> self(this);
    m_page->runJavaScript(QStringLiteral("document.domain"), [self](const QVariant &domain) {
        if (self)
            self->OnDocumentDomain(domain.toString());
    });
}

void CQNBrowserView::OnDocumentDomain(const QString &domain)
{
    // An unchanged domain is not fetched again, even if its icon never came; ForgetFavicon clears
    // the domain to allow a new try.
    if (m_closing || domain == m_faviconDomain)
        return;
    m_faviconDomain = domain;
    if (domain.isEmpty() || !m_favicon.isNull())
        return;
    // The request carries the shared state and the window id instead of a pointer to the view, so
    // the view may go while the fetch runs. Start takes it over, and the answer arrives in event
    // as UM_FAVICON_READY.
    auto request = std::make_unique<FAVICON_REQUEST>();
    request->domain = domain;
    request->state = m_faviconState;
    request->nViewId = m_windowId.Get();
    request->cacheFolder = CFaviconCache::GetFaviconCacheFolder();
    request->fetch = m_fetch;
    ++m_faviconFetches;
    CFaviconFetch::Start(std::move(request));
}

void CQNBrowserView::OnNavigationActionChanged()
{
    const bool back = m_page->action(QWebEnginePage::Back)->isEnabled();
    const bool forward = m_page->action(QWebEnginePage::Forward)->isEnabled();
    if (back == m_backEnabled && forward == m_forwardEnabled)
        return;
    m_backEnabled = back;
    m_forwardEnabled = forward;
    m_tabs->ViewNavigationChanged(this);
}

// ---- icon ---------------------------------------------------------------------

void CQNBrowserView::OnAnimationTick()
{
    if (!m_favicon.isNull()) {
        m_animation.stop();
        return;
    }
    // Wraps round: with 4 frames 3 is followed by 0. The count is at least 1, so the remainder is
    // defined.
    m_animationFrame = (m_animationFrame + 1) % m_tabs->AnimationFrameCount();
    emit tabChanged();
}

void CQNBrowserView::StopAnimation()
{
    // Goes back to frame 0, the picture a tab without an icon rests on; an ended animation is left
    // alone.
    if (!m_animation.isActive())
        return;
    m_animation.stop();
    m_animationFrame = 0;
}

void CQNBrowserView::ForgetFavicon()
{
    m_favicon = QImage();
    m_faviconState->hasIcon = false;
    // Without this OnDocumentDomain would take the same site for already done, and a late answer
    // for the old page would still match.
    m_faviconDomain.clear();
    m_animation.start();
}

bool CQNBrowserView::event(QEvent *event)
{
    // Messages of this kind end here even if the code is unknown or the payload is missing; other
    // events go to QWidget.
    if (event->type() != CPostedMessage::EventType())
        return QWidget::event(event);
    auto *message = static_cast<CPostedMessage *>(event);
    if (message->Message() == CFaviconFetch::UM_FAVICON_READY) {
        const FAVICON_RESULT *result = message->Payload<FAVICON_RESULT>();
        // A late answer for a domain the tab has left is dropped.
        if (result && !m_closing && result->domain == m_faviconDomain && m_favicon.isNull()) {
            m_favicon = result->image;
            m_faviconState->hasIcon = true;
            m_animation.stop();
            emit tabChanged();
        }
    } else if (message->Message() == CFilterContent::UM_REQUEST_SEEN) {
        if (const QString *url = message->Payload<QString>())
            OfferRequest(*url);
    }
    return true;
}

// ---- commands -------------------------------------------------------------------

void CQNBrowserView::NavigateBack()
{
    // The icon goes first so that the page reached can fetch its own. The ID_BACK command in
    // OnCommand leaves the icon alone, and the same holds for forward, reload and home.
    ForgetFavicon();
    m_page->triggerAction(QWebEnginePage::Back);
}

void CQNBrowserView::NavigateForward()
{
    ForgetFavicon();
    m_page->triggerAction(QWebEnginePage::Forward);
}

void CQNBrowserView::Reload()
{
    ForgetFavicon();
    m_page->triggerAction(QWebEnginePage::Reload);
}

void CQNBrowserView::NavigateHome()
{
    ForgetFavicon();
    Navigate(m_tabs->GetHomeURL());
}

void CQNBrowserView::ShowFindBar()
{
    m_findBar->show();
    m_findBar->setFocus();
    m_findBar->selectAll();
}

void CQNBrowserView::HideFindBar()
{
    m_page->findText(QString()); // no match stays marked
    m_findBar->hide();
    m_webView->setFocus();
}

namespace {

struct EDIT_COMMAND
{
    int id;
    QWebEnginePage::WebAction action;
};

// A row here is enough for an edit command: OnCommand, IsViewCommand and IsCommandEnabled all look
// it up.
constexpr EDIT_COMMAND kEditCommands[] = {
    {CQNBrowserView::ID_COPY, QWebEnginePage::Copy},
    {CQNBrowserView::ID_CUT, QWebEnginePage::Cut},
    {CQNBrowserView::ID_PASTE, QWebEnginePage::Paste},
    {CQNBrowserView::ID_SELECT_ALL, QWebEnginePage::SelectAll},
};

// The page's own commands besides the edit commands.
constexpr int kPageCommands[] = {CQNBrowserView::ID_BACK,   CQNBrowserView::ID_FORWARD,
                                 CQNBrowserView::ID_RELOAD, CQNBrowserView::ID_HOME,
                                 CQNBrowserView::ID_FIND,   CQNBrowserView::ID_PROPERTIES};

const EDIT_COMMAND *EditCommand(int commandId)
{
    for (const EDIT_COMMAND &command : kEditCommands) {
        if (command.id == commandId)
            return &command;
    }
    return nullptr;
}

} // namespace

bool CQNBrowserView::OnCommand(int commandId)
{
    if (const EDIT_COMMAND *edit = EditCommand(commandId)) {
        m_page->triggerAction(edit->action);
        return true;
    }
    switch (commandId) {
    case ID_BACK:
        m_page->triggerAction(QWebEnginePage::Back);
        return true;
    case ID_FORWARD:
        m_page->triggerAction(QWebEnginePage::Forward);
        return true;
    case ID_RELOAD:
        m_page->triggerAction(QWebEnginePage::Reload);
        return true;
    case ID_HOME:
        Navigate(m_tabs->GetHomeURL());
        return true;
    case ID_FIND:
        ShowFindBar();
        return true;
    case ID_PROPERTIES:
        return true; // the engine has no page-properties sheet; the command stays disabled
    default:
        return false;
    }
}

bool CQNBrowserView::IsViewCommand(int commandId)
{
    // The ids must agree with the switch in OnCommand, since CQNBrowserTabs::IsPageCommand relies
    // on this answer.
    return EditCommand(commandId)
        || std::find(std::begin(kPageCommands), std::end(kPageCommands), commandId)
        != std::end(kPageCommands);
}

bool CQNBrowserView::IsCommandEnabled(int commandId) const
{
    if (const EDIT_COMMAND *edit = EditCommand(commandId)) {
        // The engine enables its edit actions for any focused frame; copying
        // and cutting also need something selected.
        const bool needsSelection = commandId == ID_COPY || commandId == ID_CUT;
        return m_page->action(edit->action)->isEnabled() && (!needsSelection || m_page->hasSelection());
    }
    switch (commandId) {
    case ID_BACK:
        // Kept up to date by OnNavigationActionChanged, so the engine is not asked here.
        return m_backEnabled;
    case ID_FORWARD:
        return m_forwardEnabled;
    case ID_RELOAD:
    case ID_HOME:
    case ID_FIND:
        return true;
    // ID_PROPERTIES ends up here too, so OnCommand knows it but it is not offered.
    default:
        return false;
    }
}
