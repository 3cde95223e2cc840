#pragma once

// Settings saved before a document opens or a program starts, which then load
// them: the defaults, with downloads going to a folder of the test's.
#include "store/Settings.h"

#include <QString>
#include <functional>

namespace quarn::test {

// `change` sets the download options that differ from the defaults (how an
// added download starts, for one). The folder is not made here: a test that
// needs it there makes it.
inline void SaveDownloadSettings(const QString &folder,
                                 const std::function<void(DOWNLOAD_OPTIONS &)> &change = {})
{
    CSettings settings;
    settings.SetDefaults();
    settings.Load();
    COMPLETION_OPTIONS completion = settings.GetCompletion();
    completion.DownloadDir = folder;
    settings.SetCompletion(completion);
    if (change) {
        DOWNLOAD_OPTIONS download = settings.GetDownload();
        change(download);
        settings.SetDownload(download);
    }
    settings.Save();
}

} // namespace quarn::test
