#include "app/panes/CategoryPanes.h"

#include "app/panes/QNDownloadChildFrame.h"
#include "app/QNDownloadMainFrame.h"
#include "app/QuarnApp.h"

ICategoryPanes *ICategoryPanes::Current()
{
    // Whichever main window shows the dialog, the panes are the download window's.
    if (!theApp || !theApp->m_pDownloadFrame)
        return nullptr;
    return theApp->m_pDownloadFrame->ChildFrame();
}
