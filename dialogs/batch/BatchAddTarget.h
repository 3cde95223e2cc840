#pragma once

#include "store/DownloadItem.h"

#include <QString>
#include <cstdint>
#include <vector>

class CBatchModel;

// What a batch shares: the choices of the batch dialog's address and options
// pages.
struct BATCH_OPTIONS
{
    QString strFolder;      // empty: the download folder setting
    QString strDownloadDir; // the setting, for an empty folder
    uint32_t nCatID = 0;    // 0: none
    QString strComment;
    bool bLogin = false;
    QString strUserName;
    QString strPassword;
    int32_t nPriority = 5; // 0-4, 5 = not set
    uint32_t nConnections = 1;
    uint32_t nStartOption = 2; // 1 start now, 2 add only, 3 schedule
    uint32_t nRetryLimit = 0;  // of the connection settings; 0 retries without limit
};

// Where a batch goes: the store's batch add, the service's queue, the list
// view and the user. The batch dialog gives the real ones; tests a fake.
class IBatchAddTarget
{
public:
    virtual ~IBatchAddTarget() = default;
    // As CDownloadStore::AddItems: ids and results by position.
    virtual void AddItems(const std::vector<DOWNLOAD_ITEM> &items, std::vector<uint32_t> &ids,
                          std::vector<uint32_t> &results) = 0;
    // Queues stored downloads in the service, all in one call.
    virtual void QueueDownloads(const std::vector<uint32_t> &ids) = 0;
    // The list view's row count now, before the new rows reach it.
    virtual int ListRowCount() const = 0;
    // Posts the list view's selection of its row (the first new download).
    virtual void SelectListRow(int row) = 0;
    // Asks for the status window of an already listed download.
    virtual void ShowDownloadStatus(uint32_t nURLID) = 0;
    // A message box with the text of that id.
    virtual void ShowMessage(unsigned int nStringID) = 0;
};

// The downloads of the checked rows, in row order, each named inside the folder.
std::vector<DOWNLOAD_ITEM> BuildBatchItems(const CBatchModel &model, const BATCH_OPTIONS &options,
                                           std::vector<int> *rows = nullptr);

// Adds the checked rows: one batch add, the added ones queued in one call when
// they start now, the first row's download selected, an already listed one's
// status shown when showStatus is set, and one message for refused rows. The
// number of downloads added.
int AddBatchDownloads(const CBatchModel &model, const BATCH_OPTIONS &options, bool showStatus,
                      IBatchAddTarget &target);

// Adds downloads already built (rows: the list row of each, by position):
// the rules of AddBatchDownloads, which uses it, as the site-leech dialog does.
int AddBuiltDownloads(const std::vector<DOWNLOAD_ITEM> &items, const std::vector<int> &rows,
                      uint32_t nStartOption, bool showStatus, IBatchAddTarget &target);
