/*
 * Sets up an empty 960 by 640 window whose object name follows the mode: 1 gives the download
 * name, other values the browser name.
 */
#include "app/MainFrameStandIn.h"

#include "util/CopyDataCommand.h"

CMainFrameStandIn::CMainFrameStandIn(int mode, QWidget *parent)
    : QMainWindow(parent)
    , m_nMode(mode)
{
    setWindowTitle(QString::fromLatin1(kQuarnWindowTitle));
    setObjectName(mode == 1 ? QStringLiteral("DownloadMainFrame") : QStringLiteral("BrowserMainFrame"));
    resize(960, 640);
}
