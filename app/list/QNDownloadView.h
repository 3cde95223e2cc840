#pragma once

#include "core/NewDownloadValues.h"
#include "core/WindowRegistry.h"
#include "core/list/DownloadViewLink.h"
#include "core/list/ListOperations.h"
#include "core/list/ListService.h"
#include "util/QNObservable.h"

#include <QPointer>
#include <QTableView>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CDownloadItemDelegate;
class CDownloadListModel;
class CQNDownloadDoc;
class CQNFlatHeaderCtrl;

// The list of downloads: a table view over the list service's model, with
// the flat header and the cell drawing of the progress bar. It turns list and
// header events into calls on the list service, receives the posted user
// messages of the list service and the list operations' worker, and publishes
// the selection (NOTIFY_SELECTION) to its observers.
class CQNDownloadView : public QTableView,
                        public CQNObservable,
                        public IListNoticeSink,
                        public IListOpHost,
                        public IDownloadViewLink
{
    Q_OBJECT

public:
    explicit CQNDownloadView(CQNDownloadDoc &doc, QWidget *parent = nullptr);
    ~CQNDownloadView() override;

    // Columns, header, saved layout; then an empty list until the first fetch.
    void Initialize();
    // Takes the status pictures of the language now loaded and repaints the
    // rows: a language switch brings its own pictures.
    void ReloadStatusPictures();
    // Widens the columns whose heading or typical cell text the language
    // now loaded no longer fits; none is narrowed.
    void WidenColumnsToTexts();
    // IDownloadViewLink
    uint32_t WindowId() const override { return m_windowId.Get(); }
    int ListRowCount() const override;

    void SelectRows(int nFirst, int nLast, bool bClear);
    void NotifySelection();
    void GetSelectedIDs(std::vector<uint32_t> &ids, int &nFirst, int &nLast) const;
    COMMAND_STATES GetCommandStates() const { return m_states; }
    // Runs a command of the list's menus and toolbars by id; false for an id
    // the list does not handle.
    bool OnCommand(int nCommand);
    void SetPriority(int nPriority);
    void OpenSelected();
    // UM_SHOW_DOWNLOAD_STATUS for one download: an open window comes up only
    // with `bBringUp`; a new one comes up too, or, without `bBringUp`, opens
    // minimized without the focus when ShowDownloadStatusMinimized is set.
    void ShowStatusWindow(uint32_t nURLID, bool bBringUp);
    // The open status window of a download; null when none is open.
    QWidget *StatusWindow(uint32_t nURLID) const;

    // The dialogs of download again: the new-download dialog over the
    // download's values (true on OK) and the re-download prompt (true: delete
    // the file on disk first). Tests replace them.
    struct REDOWNLOAD_PROMPTS
    {
        std::function<bool(NEW_DOWNLOAD_VALUES &)> editDownload;
        std::function<bool()> deleteOldFile;
    };
    void SetRedownloadPrompts(REDOWNLOAD_PROMPTS prompts) { m_redownloadPrompts = std::move(prompts); }
    // The values the new-download dialog opens with for download again.
    static NEW_DOWNLOAD_VALUES RedownloadValues(const DOWNLOAD_ITEM &item, uint32_t nStartSetting);
    // The record download again stores after the dialog's OK.
    static DOWNLOAD_ITEM RecordFromValues(const DOWNLOAD_ITEM &old, const NEW_DOWNLOAD_VALUES &values);
    void CopySelectedURLs();
    void MoveDraggedToCategory(const QByteArray &dragData, uint32_t nCatID);
    static QString DragMimeType();
    static QByteArray EncodeDragIDs(const std::vector<uint32_t> &ids);
    static std::vector<uint32_t> DecodeDragIDs(const QByteArray &data);

    CQNFlatHeaderCtrl *Header() const { return m_header; }
    CDownloadListModel *Model() const { return m_model; }
    CListOperations &Operations() { return *m_ops; }

    // IListNoticeSink and IListOpHost: any thread, post only.
    void PostListReady(uint32_t nCount) override;
    void PostListNotify(std::unique_ptr<NOTIFY_RECORD> record) override;
    void PostReselectRows(int32_t nFirst, int32_t nLast) override;
    void PostCloseStatusWindow(uint32_t nURLID) override;
    void PostOpenFile(const QString &path) override;

signals:
    void commandStatesChanged(const COMMAND_STATES &states);
    // A file or folder to open on the desktop (the main window decides how).
    void openRequested(const QString &path, bool bFolder);
    // A right click on a row or on the empty list, at a screen point: the
    // main window shows the list's context menu there.
    void contextMenuRequested(const QPoint &globalPos);

protected:
    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void DispatchMessage(const class CPostedMessage &message);
    void OnListReady();
    void CloseStatusWindowsOfRemovedDownloads();
    void OnListNotify(const NOTIFY_RECORD &record);
    void ApplyGatheredNotices();
    void OnRefreshActiveRows();
    void OnStartDownloads(quint64 wParam);
    void OnStopDownloads(quint64 wParam);
    void OnRemoveOrDelete(uint32_t nKind);
    void OnOpenDownloadFolder();
    void OnRedownload();
    bool EditRedownload(NEW_DOWNLOAD_VALUES &values);
    bool AskDeleteOldFile();
    void OnShowDownloadStatus(quint64 wParam, qint64 lParam);
    void ShowVideoQuality(const QString &quality);
    std::vector<std::pair<uint32_t, int32_t>> RowsWithStatus(bool bSelectedOnly) const;

    CQNDownloadDoc &m_doc;
    CWindowId m_windowId {this};
    CQNFlatHeaderCtrl *m_header;
    CDownloadListModel *m_model;
    CDownloadItemDelegate *m_delegate;
    std::unique_ptr<CListOperations> m_ops;
    COMMAND_STATES m_states;
    // Store notices not yet applied to the rows: a burst of deletions leaves
    // the list in one pass. Applied before any other message is handled.
    std::vector<NOTIFY_RECORD> m_gatheredNotices;
    std::map<uint32_t, QPointer<QWidget>> m_statusWindows; // by download id, until UM_DOWNLOAD_STATUS_CLOSED
    REDOWNLOAD_PROMPTS m_redownloadPrompts;
};
