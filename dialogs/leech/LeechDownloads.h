#pragma once

#include "dialogs/batch/BatchAddTarget.h"

#include <QString>
#include <vector>

// One row of the site-leech dialog's list: whether it is checked, its
// address and the name it is saved under.
struct LEECH_ROW
{
    bool bChecked = true;
    QString strURL;
    QString strName;
};

// The downloads of the checked rows, in row order (with their row numbers in
// `rows`): each named inside the folder (the download folder when the options
// give none) under its name made safe; the cookie only for addresses on the
// page's own host, so a site's session never goes to the hosts it links to.
std::vector<DOWNLOAD_ITEM> BuildLeechItems(const std::vector<LEECH_ROW> &list, const BATCH_OPTIONS &options,
                                           const QString &cookie, const QString &pageURL,
                                           std::vector<int> *rows = nullptr);

// Adds the checked rows through the target: added ones queued (with the
// priority the options give) when they start now, the first new download
// selected when row 0 was added, an already listed one's status shown when
// showStatus is set, one message for refused rows. The number added.
int AddLeechDownloads(const std::vector<LEECH_ROW> &list, const BATCH_OPTIONS &options, const QString &cookie,
                      const QString &pageURL, bool showStatus, IBatchAddTarget &target);
