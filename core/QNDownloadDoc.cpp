/*
 * Builds the download side around one store and one settings object, and starts, stops and
 * forwards commands to the services over them. Construction wires the parts and opens the store;
 * OnNewDocument then starts the services, and OnCloseDocument ends them while the store is still
 * open. The store itself is closed by the destructor. Most window commands go straight to the
 * store or the download service, and the return value tells what was stored, moved or queued.
 * Delete progress travels the other way, posted to a window known by its id alone.
 */
#include "core/QNDownloadDoc.h"

#include "core/MainFrameMessages.h"
#include "core/QueueDownloads.h"
#include "core/URLListFile.h"
#include "core/WindowRegistry.h"
#include "core/list/StoreListSource.h"
#include "engine/video/HTMLPeeker.h"
#include "engine/video/HTMLPeekerMap.h"
#include "platform/TraceSink.h"
#include "util/CategoryFolders.h"

#include <exception>

CQNDownloadDoc::CQNDownloadDoc()
    : CQNDownloadDoc(OPTIONS {})
{
}

// Members are built in the order the class declares them, not the order written here. Several keep
// to that order because they are given earlier ones: the download service takes the binding and
// the factory, which take the store and settings, and the scheduler takes the alarm service and
// the scheduled downloads. Moving a declaration can hand out a part that is not built yet.
CQNDownloadDoc::CQNDownloadDoc(const OPTIONS &options)
    : m_store(std::make_shared<CDownloadStore>())
    , m_categoryFolders(*m_store, m_settings)
    , m_accounts(options.pAccounts)
    , m_binding(*m_store, m_settings)
    , m_factory(*m_store, m_settings)
    , m_downloadService(m_binding, m_factory)
    , m_alarmService(options.pClock ? *options.pClock : SystemWallClock())
    , m_scheduledDownloads(m_downloadService, m_binding)
    , m_scheduler(m_alarmService, m_settings, m_scheduledDownloads)
    , m_pageResolver(options.pVideo)
    , m_listSource(std::make_shared<CStoreListSource>(m_store))
    , m_listService(m_listSource)
{
    m_settings.SetDefaults();
    m_store->Init();
    if (!options.strDataFolder.isEmpty())
        m_store->SetDataFolder(options.strDataFolder);
    m_store->SetSettings(&m_settings);

    m_factory.SetAccountStore(m_accounts);
    m_factory.SetAuthPrompt(options.pPrompt);
    m_factory.SetPageResolver(&m_pageResolver);
    m_factory.SetCategorySource(&m_categoryFolders);

    // The prepare steps only reset state; no thread runs before OnNewDocument.
    m_listService.Prepare();
    m_downloadService.Init();
    m_alarmService.Init();
    m_scheduler.Reset();

    // Settings first: the store's purge reads DaysToKeep.
    m_settings.Refresh();
    OpenStore();
}

CQNDownloadDoc::~CQNDownloadDoc()
{
    // Does nothing when the document was closed already or never started. It must come before the
    // store closes, because ending jobs still write their state there.
    OnCloseDocument();
    m_settings.Flush();
    m_store->Close();
}

void CQNDownloadDoc::OpenStore()
{
    if (m_store->Open(0)) {
        m_storeOpen = true;
        return;
    }
    const QString first = m_store->GetLastError();
    platform::TraceSink::Write(QStringLiteral("CQNDownloadDoc::OpenStore-1 %1\r\n").arg(first));
    // The old files are set aside under time-stamped names and new ones made.
    m_storeOpen = m_store->Open(1) != 0;
    // The second attempt's reason is preferred; the first one stands in when the second left none.
    if (!m_storeOpen)
        m_storeError = m_store->GetLastError().isEmpty() ? first : m_store->GetLastError();
}

bool CQNDownloadDoc::OnNewDocument()
{
    m_opened = true;
    m_closed = false;
    // A map that is already set process-wide stays in use. m_pageFetches is then null, and closing
    // neither aborts nor removes the other map.
    if (!CHTMLPeekerMap::Global()) {
        m_pageFetches = std::make_shared<CHTMLPeekerMap>();
        CHTMLPeekerMap::SetGlobal(m_pageFetches);
    }
    // Page fetches take the proxy, agent and video quality of these settings;
    // each fetch copies them when it starts.
    CHTMLPeeker::SetSettingsSource([this] { return CHTMLPeeker::SettingsFrom(m_settings); });
    try {
        // Each call stands before "&& ok", so a service that fails to start does not keep the next
        // from being tried. An exception does end the sequence; services started before it run
        // until OnCloseDocument.
        bool ok = m_alarmService.Start() != 0;
        ok = m_listService.Start(*m_store) != 0 && ok;
        ok = m_scheduler.Start() != 0 && ok;
        ok = m_downloadService.Startup(m_settings) != 0 && ok;
        return ok;
    } catch (const std::exception &e) {
        platform::TraceSink::Write(QStringLiteral("CQNDownloadDoc::OnNewDocument-1 %1\r\n").arg(e.what()));
        return false;
    }
}

void CQNDownloadDoc::OnCloseDocument()
{
    if (m_closed || !m_opened)
        return;
    // Set before the work, so a second call, such as the destructor's, returns at once.
    m_closed = true;
    // The jobs end (and write their last state) while the store is open and
    // the list still listens; the list goes last.
    m_downloadService.Shutdown();
    m_scheduler.Stop();
    m_alarmService.Stop();
    m_listService.Stop(5000);
    m_listService.ReleaseSource();
    // The settings source captures this document, so it must be removed before the document goes.
    CHTMLPeeker::SetSettingsSource(nullptr);
    if (m_pageFetches) {
        m_pageFetches->AbortAll();
        // Cleared only while it is still this document's map; one set in its place by others is
        // kept.
        if (CHTMLPeekerMap::Global() == m_pageFetches)
            CHTMLPeekerMap::SetGlobal(nullptr);
        m_pageFetches.reset();
    }
}

uint32_t CQNDownloadDoc::AddItem(uint32_t &nURLID, const DOWNLOAD_ITEM &item)
{
    return m_store->AddItem(nURLID, item);
}

int CQNDownloadDoc::QueueDownloads(const std::vector<uint32_t> &ids)
{
    return QueueStoredDownloads(*m_store, m_downloadService, m_settings, ids);
}

int CQNDownloadDoc::StopDownloads(const std::vector<uint32_t> &ids)
{
    return m_downloadService.StopDownloadingJobs(ids);
}

int CQNDownloadDoc::MoveToCategory(const std::vector<uint32_t> &ids, uint32_t nCatID)
{
    int moved = 0;
    // Counts the ids the store accepted: three ids with one refused give 2, and the other two stay
    // moved.
    for (uint32_t id : ids)
        moved += m_store->SetCategory(id, nCatID) ? 1 : 0;
    return moved;
}

uint32_t CQNDownloadDoc::SetConnections(uint32_t nURLID, uint32_t nCount)
{
    // The running job and the store are told separately, and the result is the store's alone. The
    // count is passed on as given; ParseConnectionCount holds the rule for typed values.
    m_downloadService.ModifySplitDownloadNum(nURLID, nCount);
    return m_store->SetSplitDownloadNum(nURLID, nCount);
}

void CQNDownloadDoc::SetPriority(uint32_t nURLID, int32_t nPriority)
{
    int32_t old = 0;
    // The store hands back the former priority, which is not needed here.
    m_store->SetPriority(nURLID, nPriority, old);
}

uint32_t CQNDownloadDoc::SetFileName(uint32_t nURLID, const QString &name)
{
    return m_store->SetFileNames(nURLID, name, 0, QString());
}

bool CQNDownloadDoc::ExportList(const QString &path, const std::vector<uint32_t> &ids, QString &error)
{
    QStringList urls;
    for (uint32_t id : ids) {
        // A fresh item for each id, so nothing of the previous record carries over. With ids 5, 6
        // and 7 and no record for 6, the list gets three entries, the middle one empty.
        DOWNLOAD_ITEM item;
        urls << (m_store->GetItem(id, item) != 0 ? item.URL : QString());
    }
    return WriteURLListFile(path, urls, error);
}

void CQNDownloadDoc::MoveCategoryFolders(const QString &oldBase, const QString &newBase)
{
    UpdateCategoryFolders(m_categoryFolders, oldBase, newBase);
}

uint32_t CQNDownloadDoc::UpdateCategory(const CATEGORY &category)
{
    return m_store->UpdateCategory(category.CATEGORYID, category.Name, category.Dir, category.IconID,
                                   JoinExtensions(category.FileExt));
}

uint32_t CQNDownloadDoc::DeleteCompleted()
{
    const uint32_t rc = m_store->DeleteCompleted();
    // Setting the view to its own kind and id makes the list read it again. This happens whatever
    // rc is.
    m_listService.SetView(m_listService.GetViewKind(), m_listService.GetViewId(), true);
    return rc;
}

void CQNDownloadDoc::ShowProgressDialog(quint64 fileSize)
{
    // The window id is atomic because a worker may read it here while the window's side sets it.
    CWindowRegistry::Post(m_deleteProgressWindow, UM_SHOW_PROGRESS_DIALOG, fileSize);
}

void CQNDownloadDoc::CloseProgressDialog()
{
    CWindowRegistry::Post(m_deleteProgressWindow, UM_CLOSE_PROGRESS_DIALOG);
}
