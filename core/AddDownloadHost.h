#pragma once

#include "core/NewDownloadValues.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// What adding a download needs of the download window: its dialogs, its
// message boxes and its list view. The window implements it; tests script it.
class IAddDownloadHost
{
public:
    virtual ~IAddDownloadHost() = default;

    // Runs the new-download dialog modally on the values; true on OK.
    virtual bool RunNewDownloadDialog(NEW_DOWNLOAD_VALUES &values) = 0;
    // A message box with the language text; information: with that icon.
    virtual void ShowMessage(uint32_t textId, bool information) = 0;
    // Posts a user message to the download list view (dropped without a view).
    virtual void PostToView(uint32_t message, quint64 wParam, qint64 lParam) = 0;
    // The multi-URL choice over the URLs found: true on OK with the chosen URLs
    // in order, whether the new-download dialog is shown for each, and the
    // start choice for the silent adds; false when the user cancelled.
    virtual bool ChooseURLs(QStringList &urls, bool &showDialogEach, uint32_t &startChoice) = 0;
    // Posts a command of the download window to itself (options, drop window,
    // new download).
    virtual void PostCommand(uint32_t commandId) = 0;
    // The site-leech dialog of a page, with its file-type filter and cookie.
    virtual void ShowLeechDialog(const QString &pageURL, uint32_t filter, const QString &cookie) = 0;
    // Shows the download side when the browser side is shown, without
    // activating it.
    virtual void SwitchToDownloadSide() = 0;
};
