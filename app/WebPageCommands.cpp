/*
 * Turns a menu command into a language string id, the string into an address, and opens that
 * address in the desktop's browser once it has passed the scheme test. The table is the one place
 * here that ties commands to texts. Because 0 stands for "not in the table", no row may use string
 * id 0. The caption's web-search box also asks IsOpenableAddress before it opens an address.
 */
#include "app/WebPageCommands.h"
#include "util/CommandIds.h"

#include "platform/TraceSink.h"
#include "util/LanguageText.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
struct WEB_PAGE_COMMAND
{
    int commandId;
    unsigned stringId;
};

// 57669 to 57671 are the download window's commands for the same page as 57667.
constexpr WEB_PAGE_COMMAND kWebPageCommands[] = {
    {command_ids::kHelpPage, 328},        {command_ids::kHelpPage2, 328},     {command_ids::kHelpPage3, 328},
    {command_ids::kHelpPage4, 328},       {command_ids::kSupportPage, 333},   {command_ids::kFaqPage, 322},
    {command_ids::kForumPage, 323},       {command_ids::kHomePage, 143},      {command_ids::kNewsPage, 36321},
    {command_ids::kTutorialsPage, 36322}, {command_ids::kContactPage, 36323},
};
} // namespace

unsigned CWebPageCommands::StringIdFor(int commandId)
{
    for (const WEB_PAGE_COMMAND &entry : kWebPageCommands)
        if (entry.commandId == commandId)
            return entry.stringId;
    return 0;
}

bool CWebPageCommands::IsOpenableAddress(const QString &address)
{
    // Strict mode makes a malformed address invalid instead of repairing it, and the host test
    // below refuses a bare "http:".
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool CWebPageCommands::Open(int commandId)
{
    const unsigned stringId = StringIdFor(commandId);
    if (stringId == 0)
        return false;
    // The trimmed text is kept, because the QUrl built at the end must parse the same characters
    // that passed the test.
    const QString address = CLanguageText::Load(stringId).trimmed();
    if (!IsOpenableAddress(address)) {
        platform::TraceSink::WriteF("CQuarnApp::OnWebPage-%u\r\n", stringId); // not a web address: not opened
        return false;
    }
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}
