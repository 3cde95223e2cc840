#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// What the browser main window needs of its pages (documents, views, start
// pages): the window keeps the tab host, the caption and the commands, and
// hands everything about pages to the one IBrowserPages it is given
// (CQNBrowserMainFrame::SetPages). Without one the window shows an empty tab
// host and page commands do nothing.
class IBrowserPages
{
public:
    virtual ~IBrowserPages() = default;

    // ActivateTab found no tab: opens the first page.
    virtual void OpenFirstPage() = 0;
    // A page command of the window: new tab 3003, the start links 60003 to
    // 60017, open address 60019, copy page address 638, and the page menus'
    // commands (back, forward, reload, home, edit, find). True when handled.
    virtual bool OnPageCommand(int commandId) = 0;
    // A page message: UM_OPEN_URL (text: the address), UM_OPEN_START_LINK
    // (text: the link's number), UM_OPEN_VENDOR_SITE, UM_NAV_BACK,
    // UM_NAV_FORWARD, UM_NAV_REFRESH, UM_NAV_HOME. True when handled.
    virtual bool OnPageMessage(uint32_t message, const QString &text) = 0;
    // Whether a page command can run now (the active page's state), for a
    // menu that opens; nothing for a command that is not the pages'.
    virtual std::optional<bool> PageCommandEnabled(int /*commandId*/) const { return std::nullopt; }
};
