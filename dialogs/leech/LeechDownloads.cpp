/*
 * Turns the checked rows into download items and passes them to the shared code that adds them.
 * Items and row numbers are built side by side, so the item at an index came from the row number
 * at the same index.
 */
#include "dialogs/leech/LeechDownloads.h"

#include "core/DownloadAdder.h"
#include "core/leech/LinkRules.h"
#include "util/PathNames.h"
#include "util/URLNames.h"

std::vector<DOWNLOAD_ITEM> BuildLeechItems(const std::vector<LEECH_ROW> &list, const BATCH_OPTIONS &options,
                                           const QString &cookie, const QString &pageURL,
                                           std::vector<int> *rows)
{
    const QString folder = options.strFolder.isEmpty() ? options.strDownloadDir : options.strFolder;
    std::vector<DOWNLOAD_ITEM> items;
    for (size_t row = 0; row < list.size(); ++row) {
        if (!list[row].bChecked)
            continue;
        DOWNLOAD_ITEM item;
        item.URLorg = item.URL = list[row].strURL.trimmed();
        QString name = list[row].strName;
        // A blank name is taken from the address before the clean-up below, so both kinds of name
        // go through MakeValidFileName before joining the folder.
        if (name.trimmed().isEmpty())
            GetFileNameFromURL(item.URL, name);
        MakeValidFileName(name);
        JoinPath(item.FileName, folder, name);
        item.CatID = options.nCatID;
        item.Comment = options.strComment;
        if (options.bLogin) {
            item.UserName = options.strUserName;
            item.Passwd = options.strPassword;
        }
        // Decided for each row on its trimmed address; other items keep the default cookie.
        if (CLinkRules::SameOrigin(item.URL, pageURL))
            item.Cookie = cookie;
        item.Priority = options.nPriority;
        item.SplitDownloadNum = options.nConnections;
        item.RetryLimit = options.nRetryLimit;
        item.Status = CDownloadAdder::StatusForStartSetting(options.nStartOption);
        items.push_back(std::move(item));
        // With row 1 of three unchecked, this appends 0 and 2. The vector is not cleared first, so
        // the numbers line up with the items only if it came in empty.
        if (rows)
            rows->push_back(int(row));
    }
    return items;
}

int AddLeechDownloads(const std::vector<LEECH_ROW> &list, const BATCH_OPTIONS &options, const QString &cookie,
                      const QString &pageURL, bool showStatus, IBatchAddTarget &target)
{
    std::vector<int> rows;
    const std::vector<DOWNLOAD_ITEM> items = BuildLeechItems(list, options, cookie, pageURL, &rows);
    return AddBuiltDownloads(items, rows, options.nStartOption, showStatus, target);
}
