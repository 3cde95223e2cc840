#pragma once

#include "dialogs/options/OptionsServices.h"

#include <functional>

class CQNDownloadDoc;

// Apply's services in the running program: the download document's settings
// and commands, the desktop's autostart entry, and the main window's display
// options through a callback it hands in (none: nothing to redraw).
class CDocumentOptionsServices : public IOptionsServices
{
public:
    CDocumentOptionsServices(CQNDownloadDoc &doc, std::function<void()> applyDisplayOptions);

    CSettings &Settings() override;
    bool IsRunnableProgram(const QString &path) const override;
    bool MakeFolder(const QString &path) override;
    // Starts Settings::InstallFolder() + "/Quarn -minimized" at log-in; with
    // no program folder the entry is left as it is.
    bool SetLaunchAtLogin(bool on) override;
    void RearmScheduler() override;
    void SetMaxDownloads(uint32_t maximum) override;
    void MoveCategoryFolders(const QString &oldBase, const QString &newBase) override;
    bool UpdateCategory(const CATEGORY &category) override;
    void SaveSettings() override;
    void ApplyDisplayOptions() override;

private:
    CQNDownloadDoc &m_doc;
    std::function<void()> m_applyDisplayOptions;
};
