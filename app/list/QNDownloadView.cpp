/*
 * Shows the downloads in a table and carries out commands on them. Much of the work arrives as
 * messages posted to the window's id: event recognises them and DispatchMessage calls the handler,
 * after the posting call has returned. Handlers turn the selection into download ids and pass
 * those to the list operations object. List notices are gathered and applied in one batch before a
 * message of another kind is handled, so handlers work on the rows those notices leave. SelectRows
 * and the selection signal end in NotifySelection, which renews the command states and informs the
 * observers.
 */
#include "app/list/QNDownloadView.h"
#include "util/CommandIds.h"

#include "app/list/DownloadItemDelegate.h"
#include "app/list/QNFlatHeaderCtrl.h"
#include "core/PostedMessage.h"
#include "core/QNDownloadDoc.h"
#include "core/UserMessages.h"
#include "core/list/DownloadListModel.h"
#include "core/list/ListColumns.h"
#include "dialogs/adding/NewDownloadDialog.h"
#include "dialogs/adding/ReDownloadDialog.h"
#include "dialogs/adding/YouTubeQualitySelectionDialog.h"
#include "dialogs/status/DownloadPropertiesDialog.h"
#include "engine/video/HTMLPeeker.h"
#include "platform/TraceSink.h"
#include "util/LanguageText.h"
#include "util/PathNames.h"
#include "util/ResourceIds.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIODevice>
#include <QMimeData>
#include <QUrl>

namespace {

// The delegate's size hint uses the same height.
constexpr int kRowHeight = 22;

} // namespace

CQNDownloadView::CQNDownloadView(CQNDownloadDoc &doc, QWidget *parent)
    : QTableView(parent)
    , m_doc(doc)
    , m_header(new CQNFlatHeaderCtrl(this))
{
    setHorizontalHeader(m_header);
    m_model = new CDownloadListModel(doc.ListService(), this);
    setModel(m_model);
    m_delegate = new CDownloadItemDelegate(doc.ListService(), this);
    setItemDelegate(m_delegate);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_header->setSortIndicatorShown(true);

    m_ops = std::make_unique<CListOperations>(doc.SharedStore(), &doc.Service(), doc.Settings());
    // From here on the operations, and below them the list service, hold pointers to this view.
    // The destructor has to take them back.
    m_ops->SetHost(this);
    m_ops->SetDeleteProgressSink(&doc);
    doc.ListService().SetNoticeSink(this);
    // The page fetcher's quality notice: the text is copied into the post, so
    // the fetch goes on at once and nothing it owns reaches this thread.
    const uint32_t windowId = WindowId();
    // The callback captures the window's id and not the view, so it does not touch this object
    // from the fetching thread.
    CHTMLPeeker::SetNoticePoster([windowId](quint32 message, quintptr wParam, qintptr) {
        // A zero wParam carries no text. Any other value is read below as a zero-terminated UTF-16
        // string.
        if (message != UM_SHOW_VIDEO_QUALITY || wParam == 0)
            return;
        auto posted = std::make_unique<CPostedMessage>(UM_SHOW_VIDEO_QUALITY);
        posted->SetPayload(
            std::make_unique<QString>(QString::fromUtf16(reinterpret_cast<const char16_t *>(wParam))));
        CWindowRegistry::Post(windowId, std::move(posted));
    });

    // The service decides column and direction. The indicator is read back from it afterwards, so
    // the arrow shows the order really in force.
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) {
        m_doc.ListService().SortBy(column);
        m_header->setSortIndicator(m_doc.ListService().GetSortColumn(),
                                   m_doc.ListService().IsAscending() ? Qt::AscendingOrder
                                                                     : Qt::DescendingOrder);
    });
    connect(m_header, &CQNFlatHeaderCtrl::alignmentRequested, this, [this](int column, int align) {
        m_model->SetColumnAlign(column, static_cast<ListAlign>(align));
    });
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { NotifySelection(); });
    // Opens the whole selection, not just the row that was double-clicked.
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { OpenSelected(); });
}

CQNDownloadView::~CQNDownloadView()
{
    // Nothing may post to this object once it starts to go.
    CHTMLPeeker::SetNoticePoster(nullptr);
    m_doc.ListService().SetNoticeSink(nullptr);
    // Destroyed in the body, while the view is still whole, because the operations have it as
    // their host.
    m_ops.reset();
    m_doc.ListService().SetRowObserver(nullptr);
}

// Call once the list service can supply the sort order. The columns are set up first, then get
// their stored layout, and are widened last, because widening compares against the widths in
// force.
void CQNDownloadView::Initialize()
{
    ReloadStatusPictures();
    m_header->InitializeColumns();
    m_header->ApplyColumnLayout();
    WidenColumnsToTexts();
    m_header->setSortIndicator(m_doc.ListService().GetSortColumn(),
                               m_doc.ListService().IsAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The count is not read on arrival: OnListReady takes it from the list it adopts.
    PostListReady(0);
}

// A menu asked for by the keyboard keeps the selection, since its position is not a click on a
// row.
void CQNDownloadView::contextMenuEvent(QContextMenuEvent *event)
{
    // A click beside or below the rows points at none, and the menu (which
    // takes the release) must not act on rows chosen before.
    if (event->reason() == QContextMenuEvent::Mouse && !indexAt(event->pos()).isValid())
        clearSelection();
    // The commands' states follow the row the click just selected.
    NotifySelection();
    emit contextMenuRequested(event->globalPos());
    event->accept();
}

void CQNDownloadView::WidenColumnsToTexts()
{
    // A stored width may come from another language: where this language's
    // heading or typical cell no longer fits, the column grows. A column is
    // never narrowed, so a width the user gave stays; the name and the
    // address take what the user gives them.
    const std::vector<int> needed = m_header->DefaultColumnWidths();
    for (int column = 0; column < kListColumnCount; ++column) {
        if (column == LIST_COLUMN_FILE_NAME || column == LIST_COLUMN_URL || column == LIST_COLUMN_ICON)
            continue;
        // With 75 needed, a width of 60 grows to 75 and one of 90 stays.
        if (m_header->GetColumnWidth(column) < needed[size_t(column)])
            m_header->SetColumnWidth(column, needed[size_t(column)]);
    }
}

// New pictures change nothing in the model, so the repaint has to be asked for here.
void CQNDownloadView::ReloadStatusPictures()
{
    m_delegate->LoadStatusIcons();
    viewport()->update();
}

void CQNDownloadView::PostListReady(uint32_t nCount)
{
    CWindowRegistry::Post(WindowId(), UM_LIST_READY, nCount, 0);
}

void CQNDownloadView::PostListNotify(std::unique_ptr<NOTIFY_RECORD> record)
{
    auto message = std::make_unique<CPostedMessage>(UM_LIST_NOTIFY);
    // The message takes the record over and owns it until it has been handled.
    message->SetPayload(std::move(record));
    CWindowRegistry::Post(WindowId(), std::move(message));
}

void CQNDownloadView::PostReselectRows(int32_t nFirst, int32_t nLast)
{
    // Going through the signed 64-bit type lets a negative row survive the unsigned parameter: -1
    // travels as 2^64 - 1, and DispatchMessage casts it back to -1.
    CWindowRegistry::Post(WindowId(), UM_RESELECT_ROWS, static_cast<quint64>(static_cast<qint64>(nFirst)),
                          nLast);
}

void CQNDownloadView::PostCloseStatusWindow(uint32_t)
{
    // A status window closes itself when its download leaves the store.
}

// Keeps one window per download. An open one is reused, and is raised when bBringUp is set,
// otherwise left as it is.
void CQNDownloadView::ShowStatusWindow(uint32_t nURLID, bool bBringUp)
{
    if (nURLID == 0)
        return;
    auto bringUp = [](QWidget *window) {
        window->showNormal();
        window->raise();
        window->activateWindow();
    };
    auto found = m_statusWindows.find(nURLID);
    // The entry may hold a null pointer when its window has been destroyed. It then counts as
    // absent and is overwritten below.
    if (found != m_statusWindows.end() && found->second) {
        if (bBringUp)
            bringUp(found->second);
        return;
    }
    // The setting for minimized windows gives way to an explicit wish to bring the window up.
    const bool bMinimized = !bBringUp && m_doc.Settings().GetDownload().ShowDownloadStatusMinimized != 0;
    QPointer<QWidget> window = CDownloadPropertiesDialog::Open(m_doc, nURLID, WindowId(), bMinimized);
    m_statusWindows[nURLID] = window;
    if (window && !bMinimized)
        bringUp(window);
}

void CQNDownloadView::CloseStatusWindowsOfRemovedDownloads()
{
    // Removing every completed download raises no notice per download, so
    // their windows learn of it here, with the new list, and close as for a
    // single removal.
    std::vector<QPointer<QWidget>> removed;
    for (const auto &[id, window] : m_statusWindows) {
        DOWNLOAD_ITEM item;
        if (window && !m_doc.Store().GetItem(id, item))
            removed.push_back(window);
    }
    // Windows are closed after the walk over the map, so nothing a close sets off can disturb that
    // loop. The guarded pointers turn null if an earlier close destroys a later window.
    for (const QPointer<QWidget> &window : removed)
        if (window)
            window->close();
}

// Null both for a download without an entry and for one whose window has been destroyed.
QWidget *CQNDownloadView::StatusWindow(uint32_t nURLID) const
{
    auto found = m_statusWindows.find(nURLID);
    return found == m_statusWindows.end() ? nullptr : found->second.data();
}

void CQNDownloadView::OnShowDownloadStatus(quint64 wParam, qint64 lParam)
{
    // wParam: a download's id (lParam 1 brings its window up), or 0 for the
    // windows of every selected download.
    if (wParam != 0) {
        ShowStatusWindow(static_cast<uint32_t>(wParam), lParam == 1);
        return;
    }
    std::vector<uint32_t> ids;
    int first = 0, last = 0;
    GetSelectedIDs(ids, first, last);
    for (uint32_t id : ids)
        ShowStatusWindow(id, true);
}

// The path is copied into the message. On arrival it leaves the view again through openRequested.
void CQNDownloadView::PostOpenFile(const QString &path)
{
    auto message = std::make_unique<CPostedMessage>(UM_OPEN_DOWNLOADED_FILE);
    message->SetPayload(std::make_unique<QString>(path));
    CWindowRegistry::Post(WindowId(), std::move(message));
}

bool CQNDownloadView::event(QEvent *event)
{
    // The cast is valid because the type test comes first. Returning true keeps these events away
    // from the table view.
    if (event->type() == CPostedMessage::EventType()) {
        DispatchMessage(*static_cast<CPostedMessage *>(event));
        return true;
    }
    if (event->type() == QEvent::LanguageChange) {
        m_model->RetitleHeadings();
        WidenColumnsToTexts();
    }
    return QTableView::event(event);
}

// Messages keep their order relative to list notices: when a reselect was posted after the notice
// of a removal, the removal is applied first and the row numbers fit the shortened list.
void CQNDownloadView::DispatchMessage(const CPostedMessage &message)
{
    if (message.Message() != UM_LIST_NOTIFY)
        ApplyGatheredNotices();
    switch (message.Message()) {
    case UM_LIST_READY:
        OnListReady();
        break;
    case UM_LIST_NOTIFY:
        if (const NOTIFY_RECORD *record = message.Payload<NOTIFY_RECORD>())
            OnListNotify(*record);
        break;
    case UM_LIST_NOTICES_GATHERED:
        break; // applied above
    case UM_REFRESH_ACTIVE_ROWS:
        OnRefreshActiveRows();
        break;
    case UM_RESELECT_ROWS:
        // Adds the rows to the selection, whereas UM_SELECT_ITEMS replaces it.
        SelectRows(static_cast<int>(static_cast<qint64>(message.WParam())),
                   static_cast<int>(message.LParam()), false);
        break;
    case UM_SELECT_ITEMS:
        SelectRows(static_cast<int>(static_cast<qint64>(message.WParam())),
                   static_cast<int>(message.LParam()), true);
        break;
    case UM_START_DOWNLOADS:
        OnStartDownloads(message.WParam());
        break;
    case UM_START_NOT_STARTED:
        // Chooses among all rows, whatever is selected.
        m_ops->StartDownloads(PickStartIDs(RowsWithStatus(false), StartPick::NotStarted));
        break;
    case UM_RESUME_STOPPED:
        m_ops->ResumeStopped();
        break;
    case UM_STOP_DOWNLOADS:
        OnStopDownloads(message.WParam());
        break;
    case UM_REMOVE_DOWNLOADS:
        OnRemoveOrDelete(LISTOP_REMOVE);
        break;
    case UM_DELETE_DOWNLOADS:
        OnRemoveOrDelete(LISTOP_DELETE);
        break;
    case UM_OPEN_DOWNLOAD_FOLDER:
        OnOpenDownloadFolder();
        break;
    case UM_REDOWNLOAD:
        // Any other wParam is ignored.
        if (message.WParam() == 0)
            OnRedownload();
        break;
    case UM_SHOW_DOWNLOAD_STATUS:
        OnShowDownloadStatus(message.WParam(), message.LParam());
        break;
    case UM_SHOW_VIDEO_QUALITY:
        if (const QString *quality = message.Payload<QString>())
            ShowVideoQuality(*quality);
        break;
    case UM_DOWNLOAD_STATUS_CLOSED:
        // The wParam is the download's id, the key under which ShowStatusWindow stored the window.
        m_statusWindows.erase(static_cast<uint32_t>(message.WParam()));
        break;
    case UM_OPEN_DOWNLOADED_FILE:
        if (const QString *path = message.Payload<QString>())
            emit openRequested(*path, false);
        break;
    case UM_OPEN_WEB_PAGE: {
        // The address comes from the language texts, so its scheme is checked: a text that is not
        // a web address opens nothing.
        const QUrl page(CLanguageText::Load(text_ids::kTextHttpsWwwQuarnsoftComDownload));
        if (page.scheme() == QLatin1String("http") || page.scheme() == QLatin1String("https"))
            emit openRequested(page.toString(), false);
        break;
    }
    default:
        break;
    }
}

void CQNDownloadView::OnListReady()
{
    CloseStatusWindowsOfRemovedDownloads();
    const uint32_t count = m_doc.ListService().AdoptFetchedList();
    if (count == 0) {
        // An empty list: observers learn of it, the command states stay.
        NOTIFY_RECORD notice;
        notice.nKind = NOTIFY_SELECTION;
        SetChanged();
        NotifyAll(&notice);
        return;
    }
    // Row numbers start at 0, so a list of 5 ends up with row 4 selected, scrolled into view and
    // the old selection gone.
    SelectRows(static_cast<int>(count) - 1, static_cast<int>(count) - 1, true);
}

void CQNDownloadView::OnListNotify(const NOTIFY_RECORD &record)
{
    // The first of a burst asks for the gathered ones to be applied after
    // the rest of the burst, which is already queued.
    if (m_gatheredNotices.empty())
        CWindowRegistry::Post(WindowId(), UM_LIST_NOTICES_GATHERED);
    // Copied, because the record belongs to the message and goes with it.
    m_gatheredNotices.push_back(record);
}

// Does nothing when no notice waits, so it can run ahead of every message. That also covers the
// request posted for a batch which another message has applied already.
void CQNDownloadView::ApplyGatheredNotices()
{
    if (m_gatheredNotices.empty())
        return;
    std::vector<NOTIFY_RECORD> notices;
    // Emptying the member first means that a notice arriving during the handling starts a new
    // batch and posts its own request.
    notices.swap(m_gatheredNotices);
    uint32_t count = 0;
    if (m_doc.ListService().HandleListNotices(notices, count))
        NotifySelection();
}

void CQNDownloadView::OnRefreshActiveRows()
{
    // The command states depend on the rows' statuses, so a changed row calls for new states even
    // though the selection is the same.
    if (m_doc.ListService().RefreshChangedRows() > 0)
        NotifySelection();
}

// Brings the range into the table before selecting. With 5 rows, 3 to 9 becomes 3 to 4, and 7 to 9
// becomes row 4 alone. A range of 0 to -1 selects all five. In an empty table nothing is selected,
// but the observers are still told.
void CQNDownloadView::SelectRows(int nFirst, int nLast, bool bClear)
{
    const int count = model()->rowCount();
    if (nFirst < 0)
        nFirst = 0;
    if (nLast >= count)
        nLast = count - 1;
    if (nLast < nFirst)
        nFirst = nLast;
    QItemSelectionModel *selection = selectionModel();
    // Without the block, clearing and selecting would each run NotifySelection; it is called once
    // at the end instead.
    QSignalBlocker quiet(selection);
    if (bClear)
        selection->clearSelection();
    setFocus();
    if (count > 0) {
        // A range that ends at row -1 means every row.
        const int first = nLast < 0 ? 0 : nFirst;
        const int last = nLast < 0 ? count - 1 : nLast;
        // The range spans all columns because selectedRows counts a row when every column of it is
        // selected.
        selection->select(QItemSelection(m_model->index(first, 0),
                                         m_model->index(last, LIST_COLUMN_COUNT - 1)),
                          QItemSelectionModel::Select);
        // NoUpdate moves the current row without touching the selection just made.
        selection->setCurrentIndex(m_model->index(first, 0), QItemSelectionModel::NoUpdate);
        scrollTo(m_model->index(first, 0), QAbstractItemView::EnsureVisible);
    }
    quiet.unblock();
    // The view repaints selection changes on the selection model's signals, which were blocked, so
    // it is told here.
    viewport()->update();
    NotifySelection();
}

// Gives the ids from top to bottom with the first and last selected row. Rows 5 and 2 give the id
// of row 2, then that of row 5, with nFirst 2 and nLast 5. Without a selection the list is empty
// and both are -1.
void CQNDownloadView::GetSelectedIDs(std::vector<uint32_t> &ids, int &nFirst, int &nLast) const
{
    ids.clear();
    nFirst = nLast = -1;
    QModelIndexList rows = selectionModel()->selectedRows();
    // selectedRows promises no order. Callers that take ids.front() rely on getting the topmost
    // row.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &index : rows) {
        ids.push_back(m_doc.ListService().GetItemId(index.row()));
        if (nFirst < 0)
            nFirst = index.row();
        nLast = index.row();
    }
}

// Runs after a new selection and also after changes to the rows, because the command states depend
// on both.
void CQNDownloadView::NotifySelection()
{
    std::vector<uint32_t> ids;
    int first = -1;
    int last = -1;
    GetSelectedIDs(ids, first, last);
    std::vector<SELECTED_DOWNLOAD> selected;
    QModelIndexList rows = selectionModel()->selectedRows();
    for (const QModelIndex &index : rows) {
        SELECTED_DOWNLOAD d;
        const LIST_ROW *row = m_doc.ListService().GetRow(index.row());
        // A selected index without a row, or with a negative status, still counts as an entry but
        // is marked unknown.
        d.bKnown = row != nullptr && row->Status >= 0;
        if (row) {
            d.nStatus = row->Status;
            d.bServerSupportResume = row->ServerSupportResume != 0;
        }
        selected.push_back(d);
    }
    m_states = ComputeCommandStates(selected);
    emit commandStatesChanged(m_states);
    NOTIFY_RECORD notice;
    notice.nKind = NOTIFY_SELECTION;
    notice.ids = std::move(ids);
    SetChanged();
    NotifyAll(&notice);
}

// Pairs each download's id with its status, in row order, as input for PickStartIDs.
std::vector<std::pair<uint32_t, int32_t>> CQNDownloadView::RowsWithStatus(bool bSelectedOnly) const
{
    std::vector<std::pair<uint32_t, int32_t>> rows;
    const CListService &service = m_doc.ListService();
    if (bSelectedOnly) {
        QModelIndexList selected = selectionModel()->selectedRows();
        std::sort(selected.begin(), selected.end(),
                  [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        for (const QModelIndex &index : selected) {
            const LIST_ROW *row = service.GetRow(index.row());
            if (row)
                rows.emplace_back(row->URLID, row->Status);
        }
        return rows;
    }
    for (uint32_t r = 0; r < service.GetCount(); ++r) {
        const LIST_ROW *row = service.GetRow(static_cast<int>(r));
        rows.emplace_back(row->URLID, row->Status);
    }
    return rows;
}

// Zero stands for the selected rows and any other value for the whole list; OnCommand posts 1 for
// that.
void CQNDownloadView::OnStartDownloads(quint64 wParam)
{
    if (wParam == 0)
        m_ops->StartDownloads(PickStartIDs(RowsWithStatus(true), StartPick::Selected));
    else
        m_ops->StartDownloads(PickStartIDs(RowsWithStatus(false), StartPick::All));
}

void CQNDownloadView::OnStopDownloads(quint64 wParam)
{
    LIST_OP_REQUEST request;
    request.nKind = LISTOP_STOP;
    // Here 1 alone means all downloads; every other value means the selected ones.
    if (wParam == 1) {
        const CListService &service = m_doc.ListService();
        for (int row = static_cast<int>(service.GetCount()) - 1; row >= 0; --row)
            request.ids.push_back(service.GetItemId(row));
        // 0 to -1 is the range SelectRows takes as every row.
        request.nFirstRow = 0;
        request.nLastRow = -1;
    } else {
        GetSelectedIDs(request.ids, request.nFirstRow, request.nLastRow);
    }
    m_ops->QueueListOp(std::move(request));
}

// Serves both removing and deleting; nKind tells the two apart for the list operations.
void CQNDownloadView::OnRemoveOrDelete(uint32_t nKind)
{
    LIST_OP_REQUEST request;
    request.nKind = nKind;
    int first = -1;
    GetSelectedIDs(request.ids, first, request.nLastRow);
    request.nFirstRow = -1;
    m_ops->QueueListOp(std::move(request));
}

void CQNDownloadView::OpenSelected()
{
    LIST_OP_REQUEST request;
    request.nKind = LISTOP_OPEN;
    const QModelIndexList rows = selectionModel()->selectedRows();
    for (const QModelIndex &index : rows) {
        const LIST_ROW *row = m_doc.ListService().GetRow(index.row());
        // Rows in other states are passed over, so a mixed selection opens its completed downloads
        // and the request may end up with no ids.
        if (row && row->Status == STATUS_COMPLETED)
            request.ids.push_back(row->URLID);
    }
    m_ops->QueueListOp(std::move(request));
}

// Fills the dialog's values from a stored download; RecordFromValues is the way back. The address
// is read-only because that way back keeps the old one.
NEW_DOWNLOAD_VALUES CQNDownloadView::RedownloadValues(const DOWNLOAD_ITEM &item, uint32_t nStartSetting)
{
    NEW_DOWNLOAD_VALUES values;
    values.bReadOnlyURL = true;
    values.nCategoryID = item.CatID;
    values.strURL = item.URL;
    // "D:/dl/a.zip" splits into "D:/dl" and "a.zip". Without a slash the index is -1, so the
    // folder is empty and mid(0) gives the whole name.
    const int slash = item.FileName.lastIndexOf(QLatin1Char('/'));
    values.strFolder = slash < 0 ? QString() : item.FileName.left(slash);
    values.strFileName = item.FileName.mid(slash + 1);
    // Either a user name or a password is enough to count as a login.
    values.bLogin = !item.UserName.isEmpty() || !item.Passwd.isEmpty();
    if (values.bLogin) {
        values.strUserName = item.UserName;
        values.strPassword = item.Passwd;
    }
    values.strComment = item.Comment;
    // A stored priority outside 0 to 5 becomes 5: both -1 and 9 give 5, while 3 stays 3.
    values.nPriority = item.Priority >= 0 && item.Priority <= 5 ? static_cast<uint32_t>(item.Priority) : 5u;
    values.nConnections = item.SplitDownloadNum;
    values.bLiveStopOnConnectLost = item.LiveStopOnConnectLost;
    values.bRecordingLimit = item.ExpectedRecordingMinutes != 0;
    if (values.bRecordingLimit)
        values.nRecordingMinutes = item.ExpectedRecordingMinutes;
    values.nStartSetting = nStartSetting;
    return values;
}

DOWNLOAD_ITEM CQNDownloadView::RecordFromValues(const DOWNLOAD_ITEM &old, const NEW_DOWNLOAD_VALUES &values)
{
    DOWNLOAD_ITEM record = old; // the id, the address and the cookie stay
    // Category 0 from the dialog leaves the download in its old category.
    if (values.nCategoryID != 0)
        record.CatID = values.nCategoryID;
    record.Priority = static_cast<int32_t>(values.nPriority);
    // An emptied folder keeps the download where it was.
    const QString folder = values.strFolder.isEmpty() ? QFileInfo(old.FileName).path() : values.strFolder;
    // The typed name never leads out of the folder.
    QString name = values.strFileName;
    MakeValidFileName(name);
    record.FileName = folder + QLatin1Char('/') + name;
    record.Comment = values.strComment;
    record.SplitDownloadNum = values.nConnections;
    // With the login switched off, user name and password are cleared, not carried over from the
    // old record.
    record.UserName = values.bLogin ? values.strUserName : QString();
    record.Passwd = values.bLogin ? values.strPassword : QString();
    record.LiveStopOnConnectLost = values.bLiveStopOnConnectLost;
    // 0 stands for no limit, which is how RedownloadValues reads it back.
    record.ExpectedRecordingMinutes = values.bRecordingLimit ? values.nRecordingMinutes : 0;
    return record;
}

// An installed prompt replaces the dialog. False means the edit was given up, and OnRedownload
// then stops without changing anything.
bool CQNDownloadView::EditRedownload(NEW_DOWNLOAD_VALUES &values)
{
    if (m_redownloadPrompts.editDownload)
        return m_redownloadPrompts.editDownload(values);
    return CNewDownloadDialog::Run(values, m_doc, this);
}

// Works like EditRedownload: an installed prompt answers instead of the dialog.
bool CQNDownloadView::AskDeleteOldFile()
{
    if (m_redownloadPrompts.deleteOldFile)
        return m_redownloadPrompts.deleteOldFile();
    CReDownloadDialog prompt(m_doc.Settings(), this);
    return prompt.exec() == QDialog::Accepted;
}

void CQNDownloadView::OnRedownload()
{
    std::vector<uint32_t> ids;
    int first = -1;
    int last = -1;
    GetSelectedIDs(ids, first, last);
    DOWNLOAD_ITEM item;
    // Acts on the topmost selected download alone, and only if the store still has it as
    // completed.
    if (ids.empty() || !m_doc.Store().GetItem(ids.front(), item) || item.Status != STATUS_COMPLETED)
        return;
    const DOWNLOAD_OPTIONS download = m_doc.Settings().GetDownload();
    uint32_t startChoice = download.StartSetting;
    DOWNLOAD_ITEM record = item;
    // At 0 the values are shown for editing first; otherwise the stored record and the start
    // setting are used as they are.
    const bool bEdited = download.OnStartDL == 0;
    if (bEdited) {
        NEW_DOWNLOAD_VALUES values = RedownloadValues(item, download.StartSetting);
        if (!EditRedownload(values))
            return;
        record = RecordFromValues(item, values);
        startChoice = values.nStartSetting;
    }
    // The dialogs ran a loop of their own: the download may have gone or
    // changed meanwhile.
    DOWNLOAD_ITEM now;
    if (!m_doc.Store().GetItem(item.URLID, now) || now.Status != STATUS_COMPLETED)
        return;
    // The prompt asks only about a file that is there; without it the
    // settings decide without asking.
    const DOWNLOAD_OPTIONS current = m_doc.Settings().GetDownload();
    bool deleteOld = false;
    // When asking is on, a missing file gives false without a prompt, because the existence test
    // comes first.
    if (current.ReDownload != 0)
        deleteOld = QFileInfo::exists(item.FileName) && AskDeleteOldFile();
    else
        deleteOld = current.ReDownloadDeleteOrg != 0;
    if (!m_ops->Redownload(item.URLID, record, startChoice, bEdited, deleteOld))
        return;
    // Posted with lParam 0, so a window already open is not raised, and a new one may start
    // minimized if the settings say so.
    if (startChoice == 1 && current.ShowDownloadStatus != 0)
        CWindowRegistry::Post(WindowId(), UM_SHOW_DOWNLOAD_STATUS, item.URLID, 0);
}

void CQNDownloadView::ShowVideoQuality(const QString &quality)
{
    // Modal like a message box, but without a loop of its own: other posts
    // to this window go on meanwhile.
    auto *notice = new CYouTubeQualitySelectionDialog(this);
    // The dialog outlives this call and no pointer to it is kept, so it has to delete itself.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::ApplicationModal);
    notice->SetQuality(quality);
    notice->show();
}

void CQNDownloadView::OnOpenDownloadFolder()
{
    std::vector<uint32_t> ids;
    int first = -1;
    int last = -1;
    GetSelectedIDs(ids, first, last);
    // Without a selection id 0 is passed; an empty answer opens nothing.
    const QString folder = m_ops->FolderToOpen(ids.empty() ? 0 : ids.front());
    // The flag is true for a folder and false where the view asks for a file or a web page.
    if (!folder.isEmpty())
        emit openRequested(folder, true);
}

void CQNDownloadView::SetPriority(int nPriority)
{
    std::vector<uint32_t> ids;
    int first = -1;
    int last = -1;
    GetSelectedIDs(ids, first, last);
    m_ops->SetPriority(ids, nPriority);
    // The selection itself has not changed: the notice carries no ids, and the command states are
    // not computed again.
    NOTIFY_RECORD notice;
    notice.nKind = NOTIFY_SELECTION;
    SetChanged();
    NotifyAll(&notice);
}

// Copies the addresses from top to bottom, each followed by a line break, the last one included.
// Without a selection the clipboard gets an empty text.
void CQNDownloadView::CopySelectedURLs()
{
    QString text;
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &index : rows)
        text += m_doc.ListService().GetOriginalURL(index.row()) + QStringLiteral("\r\n");
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// Returns true for a command the view knows and false for any other, which stays with the caller.
// Commands that go through post run after this call has returned; opening, selecting all, copying,
// categories and priorities are dealt with at once.
bool CQNDownloadView::OnCommand(int nCommand)
{
    auto post = [this](uint32_t message, quint64 wParam = 0) {
        CWindowRegistry::Post(WindowId(), message, wParam, 0);
    };
    switch (nCommand) {
    case command_ids::kStartSelectedButton:
    case command_ids::kStartSelected:
        post(UM_START_DOWNLOADS, 0);
        return true;
    case command_ids::kStartAll:
        post(UM_START_DOWNLOADS, 1);
        return true;
    case command_ids::kStartNotStarted:
        post(UM_START_NOT_STARTED);
        return true;
    case command_ids::kStopSelectedButton:
    case command_ids::kStopSelected:
        post(UM_STOP_DOWNLOADS, 0);
        return true;
    case command_ids::kStopAll:
        post(UM_STOP_DOWNLOADS, 1);
        return true;
    case command_ids::kRemove:
        post(UM_REMOVE_DOWNLOADS);
        return true;
    case command_ids::kDelete:
        post(UM_DELETE_DOWNLOADS);
        return true;
    case command_ids::kDownloadAgain:
        post(UM_REDOWNLOAD, 0);
        return true;
    case command_ids::kStatusWindow:
        post(UM_SHOW_DOWNLOAD_STATUS, 0);
        return true;
    case command_ids::kOpen:
        OpenSelected();
        return true;
    case command_ids::kOpenDownloadFolder:
        post(UM_OPEN_DOWNLOAD_FOLDER);
        return true;
    case command_ids::kOpenWebPage:
        post(UM_OPEN_WEB_PAGE);
        return true;
    case command_ids::kSelectAll: {
        // Blocking avoids a run of NotifySelection but also the view's own repaint, hence the
        // update below.
        QSignalBlocker quiet(selectionModel());
        selectAll();
        viewport()->update();
        return true;
    }
    case command_ids::kCopyURLs:
        CopySelectedURLs();
        return true;
    case command_ids::kNoCategory: {
        std::vector<uint32_t> ids;
        int first = -1;
        int last = -1;
        GetSelectedIDs(ids, first, last);
        // Category 0 stands for no category.
        m_ops->MoveToCategory(ids, 0);
        return true;
    }
    default:
        if (nCommand >= command_ids::kPriorityFirst && nCommand <= command_ids::kPriorityLast) {
            // The ids run against the priorities: the last id gives 0, the one before it 1, and so
            // on up to the first.
            SetPriority(command_ids::kPriorityLast - nCommand);
            return true;
        }
        return false;
    }
}

QString CQNDownloadView::DragMimeType()
{
    return QStringLiteral("application/x-quarn-download-ids");
}

// Writes the count and then each id, 4 bytes apiece: two ids make 12 bytes. DecodeDragIDs reads
// the same layout, so the two must change together.
QByteArray CQNDownloadView::EncodeDragIDs(const std::vector<uint32_t> &ids)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << static_cast<quint32>(ids.size());
    for (uint32_t id : ids)
        out << id;
    return data;
}

// Returns the ids, or an empty list when the data is cut short or its count does not fit.
std::vector<uint32_t> CQNDownloadView::DecodeDragIDs(const QByteArray &data)
{
    std::vector<uint32_t> ids;
    QDataStream in(data);
    quint32 count = 0;
    in >> count;
    // The count is checked against what the data can hold.
    if (in.status() != QDataStream::Ok || count > static_cast<quint32>(data.size() / 4))
        return ids;
    // The check above counts the 4 bytes of the count itself, so 12 bytes let a count of 3 pass.
    // The third read then fails and the whole list is dropped, not just its tail.
    for (quint32 i = 0; i < count; ++i) {
        quint32 id = 0;
        in >> id;
        if (in.status() != QDataStream::Ok)
            return {};
        ids.push_back(id);
    }
    return ids;
}

// Data that cannot be decoded gives an empty list, so no download is named for the move.
void CQNDownloadView::MoveDraggedToCategory(const QByteArray &dragData, uint32_t nCatID)
{
    m_ops->MoveToCategory(DecodeDragIDs(dragData), nCatID);
}

// Replaces the table's own drag, which would carry the model's cells, with one that carries
// download ids.
void CQNDownloadView::startDrag(Qt::DropActions)
{
    std::vector<uint32_t> ids;
    int first = -1;
    int last = -1;
    GetSelectedIDs(ids, first, last);
    if (ids.empty())
        return;
    auto *data = new QMimeData;
    // The ids travel in the drag itself, so a drop of anything else moves nothing.
    data->setData(DragMimeType(), EncodeDragIDs(ids));
    // The drag takes over the data object, and Qt deletes the drag itself, so neither is deleted
    // here.
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

int CQNDownloadView::ListRowCount() const
{
    return m_model->rowCount();
}
