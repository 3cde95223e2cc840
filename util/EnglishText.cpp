#include "util/EnglishText.h"

#include <QDir>

namespace {

struct TextEntry
{
    unsigned int id;
    const char *text;
};

// Folder texts 491-494 are appended directly to the download folder and 495 to the
// program folder, so they carry their own leading separator.
constexpr TextEntry kTexts[] = {
    // Download status; the failure reasons are appended directly to text 159.
    {136, "Not started"},
    {154, "Downloading"},
    {155, "Completed"},
    {156, "Stopped"},
    {157, "Queued"},
    {158, "Connecting"},
    {159, "Failed"},
    {270, " (cannot connect)"},
    {271, " (not found)"},
    {272, " (login cancelled)"},
    {273, " (proxy not reachable)"},
    {274, " (proxy login refused)"},
    {325, "Scheduled"},
    // Built-in categories: names, then folders below the download folder.
    {170, "Programs"},
    {171, "Music"},
    {172, "Video"},
    {173, "Pictures"},
    {491, "/Programs"},
    {492, "/Music"},
    {493, "/Video"},
    {494, "/Pictures"},
    // Default sound files: program folder + 495 + file name.
    {495, "/Sounds/"},
    {496, "DownloadComplete.wav"},
    {497, "DownloadFailed.wav"},
    {498, "DownloadStarted.wav"},
    {499, "DownloadAdded.wav"},
};

constexpr unsigned int kDownloadFolderText = 490;

} // namespace

QString CEnglishText::LoadString(unsigned int nID) const
{
    // The default download folder depends on the user, so it is not a fixed text.
    if (nID == kDownloadFolderText)
        return QDir::homePath() + QStringLiteral("/Downloads");
    for (const TextEntry &entry : kTexts) {
        if (entry.id == nID)
            return QString::fromUtf8(entry.text);
    }
    return {};
}
