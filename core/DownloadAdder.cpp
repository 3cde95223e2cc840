/*
 * Turns addresses from commands, pastes and list files into stored downloads. Pasted text is cut
 * into addresses first; several addresses, or the lines of a list, pass through AddChosen, which
 * filters them and lets the user pick. Every route ends in AddDownload, which collects the values
 * silently or from the dialog, checks the address, builds the item, hands it to the document and
 * tells the view what to show. The class keeps only references to the document and the host, so
 * both must outlive it.
 */
#include "core/DownloadAdder.h"

#include "core/AddDownloadHost.h"
#include "core/QNDownloadDoc.h"
#include "core/UserMessages.h"
#include "store/DownloadItem.h"
#include "store/URLCredentials.h"
#include "util/CategoryFolders.h"
#include "util/LanguageText.h"
#include "util/PathNames.h"
#include "util/ResourceIds.h"
#include "util/URLNames.h"
#include "util/URLString.h"

#include <algorithm>

namespace {

// The addresses a paste recognises. "https://" is one of them: a list of https
// links would otherwise be taken as one address.
const char *const kURLStarts[] = {"http://", "https://", "ftp://", "mms://"};

// Takes its argument by value because MakeValidFileName edits in place; the caller's string stays
// as it was.
QString SafeName(QString name)
{
    MakeValidFileName(name);
    return name;
}

} // namespace

CDownloadAdder::CDownloadAdder(CQNDownloadDoc &doc, IAddDownloadHost &host)
    : m_doc(doc)
    , m_host(host)
{
}

// Setting 2, 0 and unknown numbers share the default, so an unexpected value adds the download
// without starting it.
int32_t CDownloadAdder::StatusForStartSetting(uint32_t startSetting)
{
    switch (startSetting) {
    case 1:
        return STATUS_QUEUED;
    case 3:
        return STATUS_SCHEDULED;
    default:
        return STATUS_NOT_STARTED;
    }
}

// OnStartDL is passed as the silent flag: any non-zero value skips the dialog.
int CDownloadAdder::AddWithSettings(const QString &url, const QString &fileName, const QString &cookie)
{
    const DOWNLOAD_OPTIONS download = m_doc.Settings().GetDownload();
    return AddDownload(url, fileName, download.OnStartDL, cookie, download.StartSetting);
}

// The order matters: defaults first, then the dialog or the silent settings, then the checks,
// since the dialog may change address, name and folder. pURLID is written only once the store has
// been asked; the early ADD_NOTHING returns leave it untouched.
int CDownloadAdder::AddDownload(const QString &url, const QString &fileName, uint32_t silent,
                                const QString &cookie, uint32_t startSetting, uint32_t *pURLID)
{
    NEW_DOWNLOAD_VALUES values;
    values.strURL = url.trimmed();
    QString user, password;
    // A login found in the address fills the login fields before the dialog runs, and reaches the
    // item only if bLogin is still on afterwards.
    if (SplitURLCredentials(values.strURL, user, password)) {
        values.bLogin = true;
        values.strUserName = user;
        values.strPassword = password;
    }
    const DOWNLOAD_OPTIONS download = m_doc.Settings().GetDownload();
    const QString downloadDir = m_doc.Settings().GetCompletion().DownloadDir;
    const CONNECTION_OPTIONS connection = m_doc.Settings().GetConnection();
    values.strFolder = downloadDir;
    values.strFileName = fileName;
    if (values.strFileName.isEmpty())
        GetFileNameFromURL(values.strURL, values.strFileName);
    MakeValidFileName(values.strFileName);
    // The flag is kept as well as the count, because the silent branch overwrites nConnections
    // with the general setting. The item's split number is forced to 1 from the flag.
    const bool videoDomain = URLHasVideoSiteDomain(values.strURL);
    if (videoDomain)
        values.nConnections = 1;

    // Without a dialog the settings supply what the user would have chosen, and the file name
    // decides category and folder. startSetting is read only on this path.
    if (silent != 0) {
        values.nStartSetting = startSetting;
        values.nPriority = download.DefaultPriority;
        values.nConnections = connection.ConcurrentConnections;
        GetCategoryFolderForFile(m_doc.CategoryFolders(), values.strFileName, values.strFolder,
                                 values.nCategoryID);
    } else {
        if (!m_host.RunNewDownloadDialog(values))
            return ADD_NOTHING;
        // An emptied folder field falls back to the download folder, so the name is not joined to
        // an empty path.
        if (values.strFolder.isEmpty())
            values.strFolder = downloadDir;
    }

    // Checked after the dialog, because the address may have been typed or changed there.
    QString target = values.strURL.trimmed();
    if (target.isEmpty()) {
        m_host.ShowMessage(text_ids::kTextPleaseEnterAnAddress, false);
        return ADD_NOTHING;
    }
    if (!IsDownloadURL(target)) {
        m_host.ShowMessage(text_ids::kTextPleaseEnterAnAddressThat, false);
        return ADD_NOTHING;
    }
    QString derived;
    GetFileNameFromURL(target, derived);
    // A name from the dialog or from a server is made safe again: it is joined
    // to the folder below.
    QString name = SafeName(values.strFileName);
    // Both names go through SafeName, so characters replaced in one cannot make them differ.
    // Blanks in the address are escaped only when the stored name is still the one derived from
    // it; with another name the address is kept as given.
    if (name.compare(SafeName(derived), Qt::CaseInsensitive) == 0 && target.contains(QLatin1Char(' ')))
        EscapeURLPath(target);
    // Comes after the comparison above, which needs the name as entered. The loaded text is made
    // safe too, as it becomes a file name.
    if (m_doc.PageResolver().IsVideoSiteURL(target))
        name = SafeName(CLanguageText::Load(text_ids::kTextVideoMp4));

    DOWNLOAD_ITEM item;
    item.URLorg = target;
    item.URL = target;
    item.CatID = values.nCategoryID;
    // The count is held to 1 through 10: 0 becomes 1 and 25 becomes 10. The priority below is
    // capped at 5 in the same way.
    item.SplitDownloadNum = videoDomain ? 1 : std::clamp<uint32_t>(values.nConnections, 1, 10);
    JoinPath(item.FileName, values.strFolder, name);
    item.Comment = values.strComment;
    item.Priority = int32_t(std::min<uint32_t>(values.nPriority, 5));
    item.Cookie = cookie;
    // Text left in the login fields while the login is off is not stored.
    if (values.bLogin) {
        item.UserName = values.strUserName;
        item.Passwd = values.strPassword;
    }
    item.LiveStopOnConnectLost = values.bLiveStopOnConnectLost;
    // A limit of zero minutes counts as no limit, and the item keeps its default.
    if (values.bRecordingLimit && values.nRecordingMinutes != 0)
        item.ExpectedRecordingMinutes = values.nRecordingMinutes;
    item.RetryLimit = connection.RetryLimit();
    item.Status = StatusForStartSetting(values.nStartSetting);
    item.StartState = item.Status;

    // The row the list service gives the new download when it appends it.
    const qint64 row = qint64(m_doc.ListService().GetCount());
    uint32_t id = 0;
    // The store's result is cast straight to the ADD_ numbers, so the two sets of values must stay
    // equal.
    const int result = int(m_doc.AddItem(id, item));
    if (pURLID)
        *pURLID = id;
    switch (result) {
    case ADD_OK:
        // Setting 1 needs this call besides the queued status; a scheduled download only carries
        // its status. The last argument of the status message is 0 for a new download and 1 for
        // one already listed.
        if (values.nStartSetting == 1) {
            m_doc.QueueDownloads({id});
            if (download.ShowDownloadStatus)
                m_host.PostToView(UM_SHOW_DOWNLOAD_STATUS, id, 0);
        }
        // Rows count from zero: with 7 downloads listed before the add, the new one is row 7.
        m_host.PostToView(UM_SELECT_ITEMS, quint64(row), row);
        break;
    case ADD_EXISTS: {
        if (download.ShowDownloadStatus)
            m_host.PostToView(UM_SHOW_DOWNLOAD_STATUS, id, 1);
        else
            m_host.ShowMessage(text_ids::kTextThisAddressIsAlreadyIn, true);
        const int listed = m_doc.ListService().FindItem(id);
        // A negative index means the list does not hold the download, so there is no row to
        // select.
        if (listed >= 0)
            m_host.PostToView(UM_SELECT_ITEMS, quint64(listed), listed);
        break;
    }
    default:
        m_host.ShowMessage(text_ids::kTextTheDownloadCouldNotBe, false);
        // Any other store result is reported as ADD_FAILED, so callers see only the four declared
        // values.
        return ADD_FAILED;
    }
    return result;
}

// Text without an address is cleared rather than refused, so the dialog opens with an empty
// address field.
void CDownloadAdder::NewDownloadFromText(const QString &clipboardText)
{
    QString url = clipboardText.trimmed();
    if (!url.contains(QLatin1String("https://")) && !url.contains(QLatin1String("http://"))
        && !url.contains(QLatin1String("ftp://")))
        url.clear();
    AddDownload(url, {}, 0, {}, 1);
}

std::vector<qsizetype> CDownloadAdder::FindURLStarts(const QString &lower, size_t limit)
{
    std::vector<qsizetype> starts;
    for (qsizetype p = 0; starts.size() < limit;) {
        qsizetype q = -1;
        for (const char *start : kURLStarts) {
            const qsizetype found = lower.indexOf(QLatin1String(start), p);
            if (found >= 0 && (q < 0 || found < q))
                q = found;
        }
        if (q < 0)
            break;
        // The test for 0 comes first, so the character before the text is never read.
        if (q == 0 || lower[q - 1] == QLatin1Char('|'))
            starts.push_back(q);
        p = q + 1;
    }
    return starts;
}

QStringList CDownloadAdder::SplitPastedURLs(const QString &text)
{
    QString joined = text;
    for (QChar &c : joined) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')
            || c == QLatin1Char(' '))
            c = QLatin1Char('|');
    }
    joined = joined.trimmed();
    const QString lower = joined.toLower();
    const std::vector<qsizetype> starts = FindURLStarts(lower);
    // With a single address the bars turn back into blanks, so a file name with blanks in it
    // survives the paste.
    if (starts.size() < 2) {
        joined.replace(QLatin1Char('|'), QLatin1Char(' '));
        return {joined.trimmed()};
    }
    QStringList pieces;
    for (size_t i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : joined.size();
        QString piece = joined.mid(starts[i], end - starts[i]);
        // A CR LF pair leaves two bars at the end of a piece; all of them go.
        piece.remove(QLatin1Char('|'));
        pieces << piece;
    }
    return pieces;
}

void CDownloadAdder::AddPastedText(const QString &text)
{
    const QStringList pieces = SplitPastedURLs(text);
    if (pieces.size() < 2) {
        AddWithSettings(pieces.value(0), {}, {});
        return;
    }
    AddChosen(pieces);
}

// Blank lines are dropped here; lines that are no download address are dropped in AddChosen.
void CDownloadAdder::AddURLList(const QStringList &lines)
{
    QStringList urls;
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            urls << line.trimmed();
    }
    AddChosen(urls);
}

// Takes the list by value because the filter removes entries from it.
void CDownloadAdder::AddChosen(QStringList urls)
{
    // Only download addresses are offered: a piece of another scheme would be
    // refused by the store one message box at a time.
    urls.erase(std::remove_if(urls.begin(), urls.end(), [](const QString &u) { return !IsDownloadURL(u); }),
               urls.end());
    if (urls.isEmpty()) {
        m_host.ShowMessage(text_ids::kTextPleaseEnterAnAddress, false);
        return;
    }
    bool showDialogEach = false;
    uint32_t startChoice = m_doc.Settings().GetDownload().StartSetting;
    if (!m_host.ChooseURLs(urls, showDialogEach, startChoice))
        return;
    // Each result is ignored, so a cancelled dialog or a refused address does not stop the rest.
    for (QString url : urls) {
        // Pasted pieces have no bars left, so this changes only lines from a list file.
        url.replace(QLatin1Char('|'), QLatin1Char(' '));
        if (showDialogEach)
            AddDownload(url, {}, 0, {}, 1);
        else
            AddDownload(url, {}, 1, {}, startChoice);
    }
}
