#include "dialogs/batch/BatchAddTarget.h"

#include "core/DownloadAdder.h"
#include "dialogs/batch/BatchModel.h"
#include "store/DownloadStore.h"
#include "util/PathNames.h"
#include "util/URLNames.h"

namespace {

constexpr unsigned int kRefusedText = 295;

// The row's name made safe for the folder; an address ending in '/' with no
// new name gets the name its page would be saved under.
QString SafeName(const CBatchModel &model, int row, const QString &url)
{
    QString name = model.TargetName(row);
    if (name.trimmed().isEmpty())
        GetFileNameFromURL(url, name);
    MakeValidFileName(name);
    return name;
}

} // namespace

std::vector<DOWNLOAD_ITEM> BuildBatchItems(const CBatchModel &model, const BATCH_OPTIONS &options,
                                           std::vector<int> *rows)
{
    const QString folder = options.strFolder.isEmpty() ? options.strDownloadDir : options.strFolder;
    std::vector<DOWNLOAD_ITEM> items;
    for (int row = 0; row < model.RowCount(); ++row) {
        if (!model.IsChecked(row))
            continue;
        DOWNLOAD_ITEM item;
        item.URLorg = item.URL = model.Url(row).trimmed();
        JoinPath(item.FileName, folder, SafeName(model, row, item.URL));
        item.CatID = options.nCatID;
        item.Comment = options.strComment;
        if (options.bLogin) {
            item.UserName = options.strUserName;
            item.Passwd = options.strPassword;
        }
        item.Priority = options.nPriority;
        item.SplitDownloadNum = options.nConnections;
        item.RetryLimit = options.nRetryLimit;
        item.Status = CDownloadAdder::StatusForStartSetting(options.nStartOption);
        items.push_back(std::move(item));
        if (rows)
            rows->push_back(row);
    }
    return items;
}

int AddBatchDownloads(const CBatchModel &model, const BATCH_OPTIONS &options, bool showStatus,
                      IBatchAddTarget &target)
{
    std::vector<int> rows;
    const std::vector<DOWNLOAD_ITEM> items = BuildBatchItems(model, options, &rows);
    return AddBuiltDownloads(items, rows, options.nStartOption, showStatus, target);
}

int AddBuiltDownloads(const std::vector<DOWNLOAD_ITEM> &items, const std::vector<int> &rows,
                      uint32_t nStartOption, bool showStatus, IBatchAddTarget &target)
{
    if (items.empty())
        return 0;
    // The list has not seen the new rows yet: its count now is the first new row.
    const int firstNewRow = target.ListRowCount();
    std::vector<uint32_t> ids, results;
    target.AddItems(items, ids, results);

    std::vector<uint32_t> added;
    bool refused = false;
    for (size_t i = 0; i < items.size() && i < results.size(); ++i) {
        switch (results[i]) {
        case CDownloadStore::ADD_OK:
            added.push_back(ids[i]);
            if (i < rows.size() && rows[i] == 0)
                target.SelectListRow(firstNewRow);
            break;
        case CDownloadStore::ADD_EXISTS:
            if (showStatus)
                target.ShowDownloadStatus(ids[i]);
            break;
        default:
            refused = true;
            break;
        }
    }
    if (nStartOption == 1 && !added.empty())
        target.QueueDownloads(added);
    // One message for the whole batch: a closed store refuses every row, and a
    // box per row would keep the user clicking for as long as the batch is.
    if (refused)
        target.ShowMessage(kRefusedText);
    return int(added.size());
}
