#pragma once

#include "util/CopyDataCommand.h"
#include "util/QuarnWindowSender.h"

#include <QString>
#include <QStringList>
#include <vector>

// The main program's command line as the application object keeps it, and the
// pure rules built on it: the hand-over of a second start, the window a first
// start shows, and the window a received record needs. No windows here, so
// every rule is tested as a table.
class CQuarnCommandLine
{
public:
    // Fills the members from the program's arguments (without the program
    // path). The cookie file is read and deleted only when it is a private file
    // of runtimeDir (see CCookieFile); any other path is ignored and left alone.
    void ParseCommandLine(const QStringList &arguments, const QString &runtimeDir);

    // The messages a second start sends the running instance, given the
    // "Bring_to_front" value: bring to front, then at most one command record.
    std::vector<WINDOW_MESSAGE> BuildHandOver(quint32 bringToFront) const;

    // Start-up's choice of the first window: 1 download window, 0 browser window.
    static int ChooseStartMode(int cmdMode, int linkType, const QString &url);
    // The side a received record needs: 1 for downloads to add, else the
    // current mode (no record selects the browser window).
    static int ModeForCommandRecord(int currentMode, const COPYDATA_COMMAND &record);

    QString m_strURL;
    int m_nLinkType = LINKTYPE_DIRECT;
    QString m_strCookie;
    int m_nCmdMode = 0; // 0 none, 1 showoptions, 4 newdownload, 13 videodownload
    QString m_strTitle;
    QString m_strTitleWCHAR;
    bool m_bCommandLineURL = false;
    bool m_bMinimized = false;
};
