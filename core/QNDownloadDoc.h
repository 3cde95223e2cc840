#pragma once

#include "core/list/ListService.h"
#include "engine/jobs/DownloadService.h"
#include "engine/jobs/DownloadStoreBinding.h"
#include "engine/jobs/DownloadingJobFactory.h"
#include "engine/schedule/ClockAlarmService.h"
#include "engine/schedule/DownloadScheduler.h"
#include "engine/schedule/ScheduledDownloads.h"
#include "engine/video/VideoPageResolver.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "store/StoreCategoryFolders.h"
#include "util/CategoryFolderSource.h"
#include "util/DeleteProgressSink.h"

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class CAccountStore;
class CHTMLPeekerMap;
class CStoreListSource;
class CVideoParseService;

// The download side's data hub: it owns the settings, the download store and
// the engine, builds them in one order (settings, store, site accounts, the
// store binding, the job factory, the download service, the clock alarm
// service, the scheduler and its source, the page resolver and the page-fetch
// map, the list service), starts the services when the download side opens
// and stops them, in the reverse order of their work, when it closes. It is
// what the engine asks of the windows (category folders, the delete progress
// sink) and the one place the windows add, queue, stop and change downloads.
//
// No toolkit types: the document and its start and stop order run without a
// display.
class CQNDownloadDoc : public IDeleteProgressSink
{
public:
    struct OPTIONS
    {
        QString strDataFolder;                      // empty: the store's default folder
        CAccountStore *pAccounts = nullptr;         // the application's site accounts
        const CVideoParseService *pVideo = nullptr; // the application's parse service
        IAuthPrompt *pPrompt = nullptr;             // the login prompt; it outlives the jobs
        IWallClock *pClock = nullptr;               // null: the system clock (tests set their own)
    };

    CQNDownloadDoc();
    explicit CQNDownloadDoc(const OPTIONS &options);
    ~CQNDownloadDoc() override;
    CQNDownloadDoc(const CQNDownloadDoc &) = delete;
    CQNDownloadDoc &operator=(const CQNDownloadDoc &) = delete;

    // Starts the clock alarm, the list service, the scheduler and the
    // download service; true when all four started.
    bool OnNewDocument();
    // Stops them (also after a partial start) and releases the store to the
    // destructor. Runs once after OnNewDocument; the destructor calls it when
    // nobody did.
    void OnCloseDocument();

    // The store could not be opened even after setting its files aside: every
    // store operation is refused; the reason for the one message at start-up.
    bool IsStoreOpen() const { return m_storeOpen; }
    QString GetStoreError() const { return m_storeError; }
    static bool IsComCtl32Version6() { return true; }

    // Commands of the windows.
    uint32_t AddItem(uint32_t &nURLID, const DOWNLOAD_ITEM &item);
    int QueueDownloads(const std::vector<uint32_t> &ids);
    int StopDownloads(const std::vector<uint32_t> &ids);
    // Moves the downloads into the category (a drop on the category pane); the
    // number moved. An unknown category moves none.
    int MoveToCategory(const std::vector<uint32_t> &ids, uint32_t nCatID);
    // The properties pane's changes to one download. The connection count
    // goes to the running job (if any) and to the store; 1 when stored.
    uint32_t SetConnections(uint32_t nURLID, uint32_t nCount);
    void SetPriority(uint32_t nURLID, int32_t nPriority);
    // The file's new name (not the temporary file's); 1 when stored.
    uint32_t SetFileName(uint32_t nURLID, const QString &name);
    // Writes the downloads' addresses to a URL-list file, in the order given;
    // a download removed meanwhile leaves an empty line, as its place. False
    // with the reason when the file could not be written.
    bool ExportList(const QString &path, const std::vector<uint32_t> &ids, QString &error);

    // Commands of the options dialog: the running services follow what it
    // changed in the settings.
    int RearmScheduler() { return m_scheduler.Rearm(); }
    int SetMaxDownloads(uint32_t maximum) { return m_downloadService.ModifyMaxDownloadJob(maximum); }
    // Category folders below the old download folder move below the new one.
    void MoveCategoryFolders(const QString &oldBase, const QString &newBase);
    // 1 when written; see CDownloadStore::UpdateCategory.
    uint32_t UpdateCategory(const CATEGORY &category);
    uint32_t ResetDefaultCategories() { return m_store->ResetDefaultCategories(); }
    // Removes every completed download (see CDownloadStore::DeleteCompleted)
    // and reloads the list's current view, as the store raises no notices.
    uint32_t DeleteCompleted();

    CSettings &Settings() { return m_settings; }
    CDownloadStore &Store() { return *m_store; }
    // The store for workers that may outlive the document's wait for them.
    std::shared_ptr<CDownloadStore> SharedStore() const { return m_store; }
    CDownloadService &Service() { return m_downloadService; }
    CDownloadScheduler &Scheduler() { return m_scheduler; }
    CListService &ListService() { return m_listService; }
    IPageResolver &PageResolver() { return m_pageResolver; }
    // The application's site accounts (null when the document was made without).
    CAccountStore *Accounts() const { return m_accounts; }
    // The login prompt the jobs ask when a server wants a login; set before
    // the first download starts, cleared before the prompt goes.
    void SetAuthPrompt(IAuthPrompt *pPrompt) { m_factory.SetAuthPrompt(pPrompt); }

    // The category tree and folders over the store and settings, as the
    // downloading job's category rule and the folder helpers read them.
    ICategoryFolderSource &CategoryFolders() { return m_categoryFolders; }
    // IDeleteProgressSink: the list's worker shreds files while the window
    // may close, so the progress reaches the window by its id through the
    // window registry, never through a pointer to it; once the window is gone
    // the messages are dropped. Any thread.
    void SetDeleteProgressWindow(uint32_t nWindowId) { m_deleteProgressWindow = nWindowId; }
    void ShowProgressDialog(quint64 fileSize) override;
    void CloseProgressDialog() override;

private:
    void OpenStore();

    CSettings m_settings;
    // Shared with the list's workers, which may run on after the document
    // stopped waiting for them; the document still closes it.
    std::shared_ptr<CDownloadStore> m_store;
    CStoreCategoryFolders m_categoryFolders;
    CAccountStore *m_accounts;
    CDownloadStoreBinding m_binding;
    CDownloadingJobFactory m_factory;
    CDownloadService m_downloadService;
    CClockAlarmService m_alarmService;
    CScheduledDownloads m_scheduledDownloads;
    CDownloadScheduler m_scheduler;
    CVideoPageResolver m_pageResolver;
    std::shared_ptr<CHTMLPeekerMap> m_pageFetches; // set process-wide while open
    std::shared_ptr<CStoreListSource> m_listSource;
    CListService m_listService;

    std::atomic<uint32_t> m_deleteProgressWindow {0};
    bool m_storeOpen = false;
    QString m_storeError;
    bool m_opened = false; // nothing runs to be stopped before OnNewDocument
    bool m_closed = false;
};
