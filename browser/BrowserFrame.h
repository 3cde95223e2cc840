#pragma once

#include "engine/video/VideoParseService.h"

#include <QString>
#include <vector>

// What the browser's tabs need of the browser main window. The window
// implements it; tests script it.
class IBrowserFrame
{
public:
    virtual ~IBrowserFrame() = default;

    // The add routine with the settings' "OnStartDL" and "StartSetting": 0 when
    // the user cancelled the new-download dialog, 1 in every other case (the
    // download was taken, listed already or refused with a message).
    virtual int AddDownload(const QString &url, const QString &fileName) = 0;
    // The message pane of the status bar.
    virtual void SetStatusText(const QString &text) = 0;
    // The page-load percent of the active tab; 0 hides the progress pane.
    virtual void SetProgress(int percent) = 0;
    // The caption's Back and Forward buttons follow the active tab.
    virtual void SetNavigationState(bool backEnabled, bool forwardEnabled) = 0;

    // The program's video parser and the extensions whose links go to the
    // download side ("ExtensionsEnabled"); a frame without them has none.
    virtual CVideoParseService *VideoService() const { return nullptr; }
    virtual QString ExtensionList() const { return {}; }
    // The caption's menu of detected videos: refilled from the parser,
    // cleared, and the list it shows now.
    virtual void UpdateDetectedVideos() { }
    virtual void ClearDetectedVideos() { }
    virtual std::vector<VIDEO_PARSE_RESULT> DetectedVideos() const { return {}; }
};
