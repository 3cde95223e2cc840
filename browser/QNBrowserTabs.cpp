/*
 * Keeps browser views as pages of a QTabWidget and links them with the window's frame. Views enter
 * through AddView and leave through CloseView, which takes the tab out at once but leaves the
 * deletion to the event loop. A command is tried here first and then goes to the active view.
 * Views report navigation and progress changes back, and only those of the active one reach the
 * frame, so a switch of tabs sends that state again. The views share one engine profile, whose
 * downloads come here for a path; the views have to be deleted before it.
 */
#include "browser/QNBrowserTabs.h"

#include "browser/BrowserFrame.h"
#include "browser/OpenURLDialog.h"
#include "browser/QNBrowserView.h"
#include "dialogs/common/DialogResources.h"
#include "dialogs/common/LanguagePictures.h"
#include "platform/Folders.h"
#include "util/LanguageText.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace {

constexpr int kTabImageSide = 16;

QString DefaultSavePrompt(const QString &suggestedPath)
{
    return QFileDialog::getSaveFileName(nullptr, QString(), suggestedPath);
}

} // namespace

CQNBrowserTabs::CQNBrowserTabs(IBrowserFrame *frame, QTabWidget *host, QWebEngineProfile *profile)
    : m_frame(frame)
    , m_host(host)
    , m_profile(profile)
    , m_savePrompt(&DefaultSavePrompt)
{
    // A profile made here is a child of this object, so it is deleted after the destructor's body
    // has run and the views are gone. A profile passed in stays the caller's.
    if (!m_profile) {
        // The program's own profile: cookies and cache of the browser kept
        // under the user's data and cache folders.
        m_profile = new QWebEngineProfile(QStringLiteral("Quarn"), this);
        m_profile->setPersistentStoragePath(platform::Folders::DataHome()
                                            + QStringLiteral("/Quarn Software/QuarnDM/Browser"));
        m_profile->setCachePath(platform::Folders::CacheHome() + QStringLiteral("/Quarn/Cache/browser"));
    }
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &CQNBrowserTabs::OnDownloadRequested);

    m_host->setDocumentMode(true);
    m_host->setElideMode(Qt::ElideRight);
    // A host that closes its own tabs deletes the view, which cleans up after
    // itself; otherwise the tabs close here.
    if (!m_host->tabsClosable()) {
        m_host->setTabsClosable(true);
        connect(m_host, &QTabWidget::tabCloseRequested, this, &CQNBrowserTabs::OnTabCloseRequested);
    }
    m_host->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_host->tabBar(), &QWidget::customContextMenuRequested, this, &CQNBrowserTabs::ShowTabMenu);
    connect(m_host, &QTabWidget::currentChanged, this, &CQNBrowserTabs::OnCurrentChanged);
    if (!m_host->cornerWidget(Qt::TopRightCorner)) {
        auto *newTab = new QToolButton(m_host);
        newTab->setText(QStringLiteral("+"));
        newTab->setAutoRaise(true);
        connect(newTab, &QToolButton::clicked, this, [this] { OnCommand(ID_START_PAGE); });
        m_host->setCornerWidget(newTab, Qt::TopRightCorner);
    }
    LoadTabImages();
}

// Views in m_closing have no parent any more, so they are deleted here if their queued deletion
// has not run yet. Entries already deleted are null in the QPointer, and deleting null does
// nothing.
CQNBrowserTabs::~CQNBrowserTabs()
{
    // Every page goes before the profile it was made from.
    for (const QPointer<CQNBrowserView> &view : std::as_const(m_closing))
        delete view.data();
    // A host that went first has deleted its remaining views as its children.
    if (!m_host)
        return;
    // Runs from the last tab to the first, so that a removal does not shift the indexes still to
    // be visited. Tabs whose widget is not one of these views stay in the host.
    for (int i = m_host->count() - 1; i >= 0; --i) {
        if (CQNBrowserView *view = ViewAt(i)) {
            // removeTab only detaches the widget, hence the delete. It can also set off
            // OnCurrentChanged, so the frame must still exist while this runs.
            m_host->removeTab(i);
            delete view;
        }
    }
}

// Cuts the strip into square cells as wide as the strip is high. A strip of 70 by 16 gives cells
// at 0, 16, 32 and 48; the next would end at 80, so the last 6 columns are left out.
void CQNBrowserTabs::LoadTabImages()
{
    const QImage strip = LanguageBitmap(IDB_TAB_IMAGES).toImage();
    // The list then stays empty: UpdateTab leaves the tab icon alone and AnimationFrameCount still
    // answers 1.
    if (strip.isNull())
        return;
    const int side = qMax(1, strip.height());
    for (int x = 0; x + side <= strip.width(); x += side)
        m_tabImages.append(
            strip.copy(x, 0, side, side)
                .scaled(kTabImageSide, kTabImageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// ---- tabs -------------------------------------------------------------------

CQNBrowserView *CQNBrowserTabs::AddView(bool newDocument)
{
    auto *view = new CQNBrowserView(this, m_profile, m_host);
    if (newDocument)
        view->Doc().OnNewDocument();
    connect(view, &CQNBrowserView::tabChanged, this, [this, view] { UpdateTab(view); });
    const int index = m_host->addTab(view, view->Doc().GetTitle());
    m_host->setCurrentIndex(index);
    UpdateTab(view);
    emit viewOpened(view);
    return view;
}

CQNBrowserView *CQNBrowserTabs::OpenURL(const QString &url)
{
    CQNBrowserView *view = AddView(false);
    view->Doc().SetURL(url);
    view->Doc().SetTitle(url);
    UpdateTab(view);
    view->Navigate(url);
    return view;
}

CQNBrowserView *CQNBrowserTabs::OpenNewDocument()
{
    CQNBrowserView *view = AddView(true);
    view->OnInitialUpdate();
    return view;
}

CQNBrowserView *CQNBrowserTabs::OpenNewWindowTab(const QString &openerURL)
{
    // The opener's address keeps the new tab from loading the start page; the
    // engine loads the pop-up into it.
    CQNBrowserView *opener = ActiveView();
    // The opener has to be read before this call, which makes the new tab the active one.
    CQNBrowserView *view = AddView(false);
    view->SetOpenedForNewWindow(opener);
    view->Doc().SetURL(openerURL);
    UpdateTab(view);
    return view;
}

void CQNBrowserTabs::OpenStartLink(int number)
{
    const QString link = m_startPages.GetStartLink(number);
    if (!link.isEmpty())
        OpenURL(link);
}

void CQNBrowserTabs::OpenVendorSite()
{
    OpenURL(m_startPages.GetVendorURL());
}

void CQNBrowserTabs::CloseView(CQNBrowserView *view)
{
    // Gives -1 for null and for a view already removed, so a second close of the same view ends
    // here.
    const int index = IndexOf(view);
    if (index < 0)
        return;
    // Set before the removal, so the view already refuses late favicon answers and request reports
    // while it waits for its deletion.
    view->SetClosing();
    m_host->removeTab(index);
    view->hide();
    // removeTab leaves the view a child of the host's inner stack; without a parent it no longer
    // dies with the host.
    view->setParent(nullptr);
    // Not from inside the engine's own notice; the tabs delete it themselves
    // when they go first.
    m_closing.append(view);
    view->deleteLater();
}

CQNBrowserView *CQNBrowserTabs::CloseNewWindowTab(CQNBrowserView *view)
{
    // Read before the view closes, and held as a QPointer because the opener may be deleted by
    // now. One that is closed but not yet deleted fails the IndexOf test below.
    const QPointer<CQNBrowserView> opener = view->Opener();
    CloseView(view);
    if (opener && IndexOf(opener) >= 0)
        m_host->setCurrentWidget(opener);
    return ActiveView();
}

void CQNBrowserTabs::OnTabCloseRequested(int index)
{
    CloseView(ViewAt(index));
}

CQNBrowserView *CQNBrowserTabs::ViewAt(int index) const
{
    return m_host ? qobject_cast<CQNBrowserView *>(m_host->widget(index)) : nullptr;
}

CQNBrowserView *CQNBrowserTabs::ActiveView() const
{
    return m_host ? qobject_cast<CQNBrowserView *>(m_host->currentWidget()) : nullptr;
}

int CQNBrowserTabs::IndexOf(const CQNBrowserView *view) const
{
    return view && m_host ? m_host->indexOf(const_cast<CQNBrowserView *>(view)) : -1;
}

void CQNBrowserTabs::UpdateTab(CQNBrowserView *view)
{
    // A view that is being closed can still emit tabChanged; it has no tab then and is skipped.
    const int index = IndexOf(view);
    if (index < 0)
        return;
    m_host->setTabText(index, view->Doc().GetTitle());
    m_host->setTabToolTip(index, view->Doc().GetURL());
    QImage icon = view->GetFavicon();
    // Until the page has an icon, its animation frame picks one of the tab images. With 4 images
    // frame 5 shows image 1, and a negative frame counts as 0.
    if (icon.isNull() && !m_tabImages.isEmpty())
        icon = m_tabImages.at(qMax(0, view->GetAnimationFrame()) % m_tabImages.size());
    // Without a picture of its own the tab keeps the host's.
    if (!icon.isNull())
        m_host->setTabIcon(index, QIcon(QPixmap::fromImage(icon)));
}

void CQNBrowserTabs::OnCurrentChanged(int)
{
    CQNBrowserView *view = ActiveView();
    if (!m_frame)
        return;
    m_frame->SetNavigationState(view && view->CanGoBack(), view && view->CanGoForward());
    m_frame->SetProgress(view ? view->GetStatusProgress() : 0);
}

void CQNBrowserTabs::ViewNavigationChanged(CQNBrowserView *view)
{
    if (m_frame && view == ActiveView())
        m_frame->SetNavigationState(view->CanGoBack(), view->CanGoForward());
}

void CQNBrowserTabs::ViewProgressChanged(CQNBrowserView *view)
{
    if (m_frame && view == ActiveView())
        m_frame->SetProgress(view->GetStatusProgress());
}

void CQNBrowserTabs::SetStatusText(const QString &text)
{
    if (m_frame)
        m_frame->SetStatusText(text);
}

// ---- commands ---------------------------------------------------------------

bool CQNBrowserTabs::OnCommand(int commandId)
{
    // The offset in the range is the video's index: ID_FIRST_VIDEO + 2 is index 2. The command
    // counts as handled even if no such video is left.
    if (commandId >= ID_FIRST_VIDEO && commandId <= ID_LAST_VIDEO) {
        AddDetectedVideo(commandId - ID_FIRST_VIDEO);
        return true;
    }
    if (const int link = CBrowserStartPages::StartLinkOfCommand(commandId)) {
        OpenStartLink(link);
        return true;
    }
    switch (commandId) {
    case ID_START_PAGE:
        OpenURL(GetHomeURL());
        return true;
    case ID_OPEN_URL:
        OpenURLFromClipboard();
        return true;
    case ID_COPY_PAGE_ADDRESS:
        CopyPageAddress();
        return true;
    case ID_CLEAR_VIDEOS:
        if (m_frame)
            m_frame->ClearDetectedVideos();
        return true;
    default:
        break;
    }
    CQNBrowserView *view = ActiveView();
    return view && view->OnCommand(commandId);
}

bool CQNBrowserTabs::IsCommandEnabled(int commandId) const
{
    switch (commandId) {
    case ID_START_PAGE:
    case ID_OPEN_URL:
    case ID_CLEAR_VIDEOS:
        return true;
    case ID_COPY_PAGE_ADDRESS:
        return ActiveView() && !ActiveView()->Doc().GetURL().isEmpty();
    default:
        break;
    }
    if (CBrowserStartPages::StartLinkOfCommand(commandId))
        return true;
    const CQNBrowserView *view = ActiveView();
    return view && view->IsCommandEnabled(commandId);
}

bool CQNBrowserTabs::IsPageCommand(int commandId)
{
    // Tells membership, not whether the command can run now, and needs no open tab. A command
    // added to OnCommand has to be added here too.
    switch (commandId) {
    case ID_START_PAGE:
    case ID_OPEN_URL:
    case ID_COPY_PAGE_ADDRESS:
    case ID_CLEAR_VIDEOS:
        return true;
    default:
        break;
    }
    return (commandId >= ID_FIRST_VIDEO && commandId <= ID_LAST_VIDEO)
        || CBrowserStartPages::StartLinkOfCommand(commandId) || CQNBrowserView::IsViewCommand(commandId);
}

QString CQNBrowserTabs::URLSuggestion(const QString &clipboardText)
{
    const QString text = clipboardText.trimmed();
    return text.contains(QLatin1String("https://")) || text.contains(QLatin1String("http://")) ? text
                                                                                               : QString();
}

void CQNBrowserTabs::OpenURLFromClipboard()
{
    ShowOpenURLDialog(URLSuggestion(QApplication::clipboard()->text()));
}

void CQNBrowserTabs::ShowOpenURLDialog(const QString &suggestion)
{
    COpenURLDialog dialog(suggestion.trimmed(), m_host ? m_host->window() : nullptr);
    if (dialog.exec() == QDialog::Accepted && !dialog.GetURL().isEmpty())
        OpenURL(dialog.GetURL());
}

void CQNBrowserTabs::CopyPageAddress()
{
    const CQNBrowserView *view = ActiveView();
    const QString url = view ? view->Doc().GetURL() : QString();
    if (!url.isEmpty())
        QApplication::clipboard()->setText(url);
}

void CQNBrowserTabs::ShowTabMenu(const QPoint &tabBarPos)
{
    const int index = m_host->tabBar()->tabAt(tabBarPos);
    if (index < 0)
        return;
    // Comes before the menu is filled, because IsCommandEnabled and the commands themselves look
    // at the active view.
    m_host->setCurrentIndex(index);
    QList<LANGUAGE_MENU_ITEM> items;
    if (!dialog_resources::Submenu(IDR_TAB_MENU, items))
        return;
    QMenu menu(m_host);
    menu.setObjectName(QStringLiteral("tabMenu"));
    dialog_resources::MENU_HOOKS hooks;
    // Called for the actions FillMenu makes. The command id is read from the action's data and
    // captured by value, as the trigger comes after this function has returned.
    hooks.made = [this](QAction *action) {
        const int command = action->data().toInt();
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        action->setEnabled(IsCommandEnabled(command));
    };
    dialog_resources::FillMenu(&menu, items, hooks);
    menu.exec(m_host->tabBar()->mapToGlobal(tabBarPos));
}

void CQNBrowserTabs::NavigateBack()
{
    if (CQNBrowserView *view = ActiveView())
        view->NavigateBack();
}

void CQNBrowserTabs::NavigateForward()
{
    if (CQNBrowserView *view = ActiveView())
        view->NavigateForward();
}

void CQNBrowserTabs::Reload()
{
    if (CQNBrowserView *view = ActiveView())
        view->Reload();
}

void CQNBrowserTabs::NavigateHome()
{
    if (CQNBrowserView *view = ActiveView())
        view->NavigateHome();
}

// ---- video detection ----------------------------------------------------------

CVideoParseService *CQNBrowserTabs::VideoService() const
{
    if (m_videoService)
        return m_videoService;
    return m_frame ? m_frame->VideoService() : nullptr;
}

QString CQNBrowserTabs::ExtensionList() const
{
    // Tests for null, not for empty: an empty but non-null list set by SetExtensionList still
    // replaces the frame's.
    if (!m_extensions.isNull())
        return m_extensions;
    return m_frame ? m_frame->ExtensionList() : QString();
}

void CQNBrowserTabs::OnTopLevelNavigation(CQNBrowserView *)
{
    CVideoParseService *service = VideoService();
    if (!service)
        return;
    std::vector<VIDEO_PARSE_RESULT> results;
    if (service->TakeResults(results) == 0)
        return;
    // A new page: the videos of the page left behind are no longer offered.
    service->ClearResults();
    OnVideoParseDone();
}

void CQNBrowserTabs::OnVideoParseDone()
{
    if (m_frame)
        m_frame->UpdateDetectedVideos();
}

bool CQNBrowserTabs::AddDetectedVideo(int index)
{
    if (!m_frame)
        return false;
    const std::vector<VIDEO_PARSE_RESULT> videos = m_frame->DetectedVideos();
    // The list is fetched anew and may be shorter than when the command was offered. Negative
    // values are sorted out before the cast would make them huge.
    if (index < 0 || static_cast<size_t>(index) >= videos.size())
        return false;
    const VIDEO_PARSE_RESULT video = videos[static_cast<size_t>(index)];
    m_frame->AddDownload(video.strVideoURL, video.strFileName);
    return true;
}

// ---- the engine's own downloads -------------------------------------------------

void CQNBrowserTabs::OnDownloadRequested(QWebEngineDownloadRequest *download)
{
    const QString suggested = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    // The save dialog runs an event loop of its own, in which the request can
    // end (its page closed): it is touched afterwards only while it is there.
    const QPointer<QWebEngineDownloadRequest> request = download;
    const QString path = m_savePrompt ? m_savePrompt(suggested) : QString();
    if (!request)
        return;
    if (path.isEmpty()) {
        download->cancel();
        return;
    }
    // The request takes folder and name apart: /home/u/a.zip becomes /home/u and a.zip. Both have
    // to be set before accept, which starts the download.
    const QFileInfo target(path);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
}
