/*
 * Moves option values between the stored settings and the dialog's pages. Load copies each group
 * and adjusts what a page could not show properly. Run goes the other way: Check may refuse with a
 * message, then WriteGroups stores the groups and informs the services, and finally the settings
 * are saved and the display refreshed. Values without a control are taken from the store again, so
 * Apply does not overwrite them with a page's older copy.
 */
#include "dialogs/options/OptionsApply.h"

#include "dialogs/options/OptionsPageRules.h"
#include "dialogs/options/OptionsServices.h"
#include "dialogs/options/UserAgentList.h"
#include "platform/TraceSink.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

namespace {

// A download folder the user changed; folders compare as the file system
// does, with case.
bool DownloadDirChanged(const COMPLETION_OPTIONS &page, const COMPLETION_OPTIONS &stored)
{
    return page.DownloadDir != stored.DownloadDir;
}

} // namespace

void COptionsApply::Load(OPTIONS_PAGE_VALUES &pages, const CSettings &settings)
{
    pages.general = settings.GetGeneral();

    pages.download = settings.GetDownload();
    pages.download.StartSetting = COptionsPageRules::PageStartSetting(pages.download.StartSetting);

    pages.connection = settings.GetConnection();
    QString &agent = pages.connection.UserAgentString;
    // The text is normalised before the lookup. When it matches a listed entry, the entry's text
    // replaces it, while a custom text or none is left alone.
    agent = CUserAgentList::InitialText(agent);
    const int entry = CUserAgentList::IndexOf(agent);
    if (entry != CUserAgentList::kNone && entry != CUserAgentList::kCustom)
        agent = CUserAgentList::TextOf(entry); // the entry's own spelling

    pages.completion = settings.GetCompletion();
    // Same rule as on the completion page: with the scanner off, its program and parameters are
    // blank.
    if (!pages.completion.VirusCheck) {
        pages.completion.VirusExe.clear();
        pages.completion.VirusParam.clear();
    }

    pages.proxy = settings.GetProxy();
    // Types 0, 1 and 2 are kept; 3 or more falls back to 0.
    if (pages.proxy.FtpType >= 3)
        pages.proxy.FtpType = 0;

    pages.sounds = settings.GetSounds();
    SOUNDS_OPTIONS &s = pages.sounds;
    // Pairs each sound path with its own switch. The shown name is not needed here, just whether
    // the sound is usable; if it is not, the switch is turned off in the page's copy and the
    // stored setting stays until Apply.
    const std::pair<const QString *, uint32_t *> rows[] = {{&s.DownloadAdded, &s.DownloadAddedSndEn},
                                                           {&s.DownloadStarted, &s.DownloadStartedSndEn},
                                                           {&s.DownloadFailed, &s.DownloadFailedSndEn},
                                                           {&s.DownloadComplete, &s.DownloadCompletedSndEn}};
    for (const auto &[path, enabled] : rows) {
        bool usable = false;
        COptionsPageRules::SoundShownName(*path, usable);
        if (!usable)
            *enabled = 0;
    }

    pages.colours = settings.GetColours();

    pages.scheduler = settings.GetScheduler();
    // The page stores what it shows, also a start time it shows but that was
    // never set.
    pages.scheduler.SchedulerStartTime =
        COptionsPageRules::ShownStartTime(pages.scheduler.SchedulerStartTime, QDate::currentDate());
    // Without a start time the duration can only count from now.
    if (!pages.scheduler.SchedulerStart)
        pages.scheduler.SchedulerStopFromNow = 1;
}

COptionsApply::RESULT COptionsApply::Check(OPTIONS_PAGE_VALUES &pages, IOptionsServices &services,
                                           QString &message)
{
    COMPLETION_OPTIONS &completion = pages.completion;
    // With the scanner off, its fields are neither trimmed nor checked, so they cannot block
    // Apply.
    if (completion.VirusCheck) {
        completion.VirusExe = completion.VirusExe.trimmed();
        completion.VirusParam = completion.VirusParam.trimmed();
        // The scanner is started directly, so it must be a program that runs.
        if (completion.VirusExe.isEmpty() || !services.IsRunnableProgram(completion.VirusExe)) {
            message = CLanguageText::Load(text_ids::kTextPleaseChooseTheProgramOf);
            return APPLY_SCANNER_REFUSED;
        }
    }
    // Without a folder every later download would get a relative name.
    if (completion.DownloadDir.trimmed().isEmpty()) {
        message = CLanguageText::Load(text_ids::kTextPleaseChooseADownloadFolder);
        return APPLY_FOLDER_REFUSED;
    }
    const COMPLETION_OPTIONS stored = services.Settings().GetCompletion();
    // The folder is made when it differs from the stored one; an unchanged folder that is missing
    // at the moment does not cause a refusal.
    if (DownloadDirChanged(completion, stored) && !services.MakeFolder(completion.DownloadDir)) {
        message = CLanguageText::Load(text_ids::kTextTheFolderCouldNotBe342) + QStringLiteral("\n")
            + completion.DownloadDir;
        return APPLY_FOLDER_REFUSED;
    }
    // A clash is found before anything is written, so a refused Apply leaves
    // the settings and the running services as they were.
    if (pages.categories.HasPendingEdit() && !pages.categories.CommitCategory(&message))
        return APPLY_CATEGORY_CLASH;
    message.clear();
    return APPLY_DONE;
}

void COptionsApply::WriteGroups(OPTIONS_PAGE_VALUES &pages, IOptionsServices &services)
{
    CSettings &settings = services.Settings();

    settings.SetGeneral(pages.general);
    // A failure here is traced and the remaining groups are still written.
    if (!services.SetLaunchAtLogin(pages.general.LaunchOnStartup != 0))
        platform::TraceSink::Write(QStringLiteral("COptionsApply::Run-1\r\n"));

    DOWNLOAD_OPTIONS download = pages.download;
    // No control edits this member, so its current stored value is put back before the group is
    // written.
    download.ReDownloadDeleteOrg = settings.GetDownload().ReDownloadDeleteOrg;
    settings.SetDownload(download);

    // Read before SetCompletion, because the old folder is needed both to notice the change and to
    // tell what to move from.
    const COMPLETION_OPTIONS stored = settings.GetCompletion();
    if (DownloadDirChanged(pages.completion, stored)
        && pages.completion.UpdateCategoryDownloadDirectories == 1) {
        services.MoveCategoryFolders(stored.DownloadDir, pages.completion.DownloadDir);
        // The page's own category copies must move too, or the update at the end would write their
        // old folders back over the moved ones.
        pages.categories.MoveFolders(stored.DownloadDir, pages.completion.DownloadDir);
    }
    settings.SetCompletion(pages.completion);

    settings.SetScheduler(pages.scheduler);
    // The call passes no times, so the scheduler group has to be stored first.
    services.RearmScheduler();

    settings.SetColours(pages.colours);

    CONNECTION_OPTIONS connection = pages.connection;
    connection.UserAgent = settings.GetConnection().UserAgent;
    settings.SetConnection(connection);
    services.SetMaxDownloads(connection.MaxActiveInQueue);

    SOUNDS_OPTIONS sounds = pages.sounds;
    const SOUNDS_OPTIONS storedSounds = settings.GetSounds();
    // These two sounds are not among the four that Load checks; their stored values are carried
    // over.
    sounds.DownloadAuth = storedSounds.DownloadAuth;
    sounds.AllDownloadsComplete = storedSounds.AllDownloadsComplete;
    settings.SetSounds(sounds);

    settings.SetProxy(pages.proxy);

    if (pages.categories.HasPendingEdit()) {
        // One category that cannot be updated is traced by its id and does not stop the others.
        for (const CATEGORY &category : pages.categories.Categories())
            if (!services.UpdateCategory(category))
                platform::TraceSink::WriteF("COptionsApply::Run-2 %u\r\n", category.CATEGORYID);
    }
}

COptionsApply::RESULT COptionsApply::Run(OPTIONS_PAGE_VALUES &pages, IOptionsServices &services,
                                         QString &message)
{
    const RESULT checked = Check(pages, services, message);
    if (checked != APPLY_DONE)
        return checked;
    WriteGroups(pages, services);
    // Saving follows WriteGroups so that one save covers the new values of every group; the
    // display is refreshed last, when those values are in place.
    services.SaveSettings();
    services.ApplyDisplayOptions();
    return APPLY_DONE;
}
