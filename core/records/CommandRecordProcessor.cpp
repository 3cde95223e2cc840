/*
 * Carries out decoded command records on the download side and builds such records from the
 * program's command line. Execute branches on the command: what adds a download ends in
 * AddAndAnswer, which hands the outcome to the waiting sender; other commands post a window
 * command, open the leech dialog, reload the settings or change a catcher value. DownloadAddress
 * knows which text field holds the address and which the name, and serves both execution and the
 * check that refuses a hand-over on arrival.
 */
#include "core/records/CommandRecordProcessor.h"

#include "core/AddDownloadHost.h"
#include "core/DownloadAdder.h"
#include "core/QuarnCommandLine.h"
#include "core/records/RecordAnswer.h"
#include "store/DownloadItem.h"
#include "store/Settings.h"

#include <QStringDecoder>

CCommandRecordProcessor::CCommandRecordProcessor(CSettings &settings, CDownloadAdder &adder,
                                                 IAddDownloadHost &host)
    : m_settings(settings)
    , m_adder(adder)
    , m_host(host)
{
}

void CCommandRecordProcessor::Execute(const COPYDATA_COMMAND &record, CRecordAnswer *pAnswer)
{
    CRecordAnswer none;
    CRecordAnswer &answer = pAnswer ? *pAnswer : none;
    switch (record.dwCommand) {
    case COPYCMD_LINK:
        ExecuteLink(record, answer);
        break;
    case COPYCMD_SHOW_OPTIONS:
        m_host.PostCommand(ID_TOOLS_OPTIONS);
        break;
    case COPYCMD_SHOW_HIDE_DROP_WINDOW:
        m_host.PostCommand(ID_SHOW_HIDE_DROP_WINDOW);
        break;
    case COPYCMD_RELOAD_SETTINGS:
        m_settings.Load();
        break;
    case COPYCMD_NEW_DOWNLOAD: {
        const QString url = QString::fromUtf8(record.Text1());
        // Without an address this is a request for the dialog, not a hand-over: DownloadAddress
        // gives false for it too, so it is not refused on arrival.
        if (url.isEmpty()) {
            m_host.PostCommand(ID_FILE_NEW);
            break;
        }
        m_host.SwitchToDownloadSide();
        AddAndAnswer(answer, url, {}, QString::fromUtf8(record.Text2()));
        break;
    }
    case COPYCMD_VIDEO_DOWNLOAD:
        ExecuteVideo(record, answer);
        break;
    default:
        if (record.dwCommand >= COPYCMD_PROMPT_IE_ON && record.dwCommand <= COPYCMD_CAPTURE_FIREFOX_OFF)
            SetCatcherValue(record.dwCommand);
        break;
    }
}

void CCommandRecordProcessor::AddAndAnswer(CRecordAnswer &answer, const QString &url, const QString &name,
                                           const QString &cookie)
{
    const bool silent = m_settings.GetDownload().OnStartDL != 0;
    // The lambda refers to the caller's strings, so it has to run before this call returns.
    answer.AddAndAnswer(silent, [&] { return m_adder.AddWithSettings(url, name, cookie); });
}

void CCommandRecordProcessor::ExecuteLink(const COPYDATA_COMMAND &record, CRecordAnswer &answer)
{
    const QString cookie = QString::fromUtf8(record.Text2());
    QString url, name;
    switch (record.dwKind) {
    case LINKTYPE_LEECH0:
    case LINKTYPE_LEECH1:
    case LINKTYPE_LEECH3:
        m_host.ShowLeechDialog(QString::fromUtf8(record.Text1()), record.dwKind, cookie);
        break;
    case LINKTYPE_DIRECT:
    case LINKTYPE_UTF8_PAIR:
        DownloadAddress(record, url, name);
        AddAndAnswer(answer, url, name, cookie);
        break;
    default:
        break;
    }
}

bool CCommandRecordProcessor::DownloadAddress(const COPYDATA_COMMAND &record, QString &url, QString &name)
{
    url.clear();
    name.clear();
    switch (record.dwCommand) {
    case COPYCMD_LINK:
        // Gives true even for an empty text, so IsRefusedHandOver turns the link down; an empty
        // new download gives false and opens the dialog.
        if (record.dwKind == LINKTYPE_DIRECT) {
            url = QString::fromUtf8(record.Text1());
            return true;
        }
        if (record.dwKind == LINKTYPE_UTF8_PAIR) {
            if (!SplitUtf8Pair(Utf8Prefix(record.Text1()), url, name))
                url = QString::fromUtf8(record.Text1()); // read whole, not only its first 4,096 bytes
            return true;
        }
        return false;
    case COPYCMD_NEW_DOWNLOAD:
        url = QString::fromUtf8(record.Text1());
        return !url.isEmpty(); // without one the new-download dialog opens
    case COPYCMD_VIDEO_DOWNLOAD:
        // A video has its fields the other way round: title in the first text, address in the
        // second.
        url = QString::fromUtf8(record.Text2());
        if (record.dwKind == TITLEKIND_ANSI)
            name = QString::fromUtf8(record.Text1());
        else if (record.dwKind == TITLEKIND_UTF8)
            name = Utf8Prefix(record.Text1());
        return true;
    default:
        return false;
    }
}

bool CCommandRecordProcessor::IsRefusedHandOver(const COPYDATA_COMMAND &record)
{
    QString url, name;
    if (!DownloadAddress(record, url, name))
        return false;
    const QString address = url.trimmed();
    return address.isEmpty() || !IsDownloadURL(address) || !HasHost(address);
}

bool CCommandRecordProcessor::HasHost(const QString &address)
{
    const qsizetype start = address.indexOf(QLatin1String("://"));
    if (start < 0)
        return false;
    QStringView authority = QStringView(address).mid(start + 3);
    // This cut comes first, so an "@" or ":" in the path or query is not taken for a login or a
    // port.
    for (qsizetype i = 0; i < authority.size(); ++i) {
        const QChar c = authority[i];
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')
            || c == QLatin1Char('\\')) {
            authority.truncate(i);
            break;
        }
    }
    // The login before the host and the port after it are not the host.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority = authority.mid(at + 1);
    // A bracketed IPv6 host has colons of its own and is judged before the port is cut: "[::1]"
    // has its "]" at 4 and passes, "[]" has it at 1 and fails.
    if (authority.startsWith(QLatin1Char('[')))
        return authority.indexOf(QLatin1Char(']')) > 1;
    const qsizetype colon = authority.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        authority.truncate(colon);
    return !authority.trimmed().isEmpty();
}

void CCommandRecordProcessor::ExecuteVideo(const COPYDATA_COMMAND &record, CRecordAnswer &answer)
{
    QString url, name;
    DownloadAddress(record, url, name);
    // CommandLineRecords makes a video record even without an address; nothing is added for it.
    if (url.isEmpty())
        return;
    AddAndAnswer(answer, url, name, {});
}

void CCommandRecordProcessor::SetCatcherValue(uint32_t command)
{
    // Changes one field in a copy of the current options, so the others keep their values; an
    // unknown command leaves before anything is set or saved.
    URLCATCHER_OPTIONS catcher = m_settings.GetURLCatcher();
    switch (command) {
    case COPYCMD_PROMPT_IE_ON:
        catcher.PromptIE = 1;
        break;
    case COPYCMD_PROMPT_FIREFOX_ON:
        catcher.PromptFireFox = 1;
        break;
    case COPYCMD_PROMPT_IE_OFF:
        catcher.PromptIE = 0;
        break;
    case COPYCMD_PROMPT_FIREFOX_OFF:
        catcher.PromptFireFox = 0;
        break;
    case COPYCMD_CAPTURE_IE_ON:
        catcher.CaptureIE = 1;
        break;
    case COPYCMD_CAPTURE_FIREFOX_ON:
        catcher.CaptureFirefox = 1;
        break;
    case COPYCMD_CAPTURE_IE_OFF:
        catcher.CaptureIE = 0;
        break;
    case COPYCMD_CAPTURE_FIREFOX_OFF:
        catcher.CaptureFirefox = 0;
        break;
    default:
        return;
    }
    m_settings.SetURLCatcher(catcher);
    m_settings.Save();
}

bool CCommandRecordProcessor::SplitUtf8Pair(const QString &text, QString &url, QString &name)
{
    const qsizetype bar = text.lastIndexOf(QLatin1Char('|'));
    if (bar < 0) {
        url = text;
        name.clear();
        return false;
    }
    name = text.mid(bar + 1);
    url = text.left(std::max<qsizetype>(bar - 1, 0));
    return true;
}

QString CCommandRecordProcessor::Utf8Prefix(const QByteArray &field)
{
    QByteArray bytes = field.left(kUtf8ReadBytes);
    // A sequence cut at the end is dropped rather than read as a broken character.
    qsizetype end = bytes.size();
    qsizetype lead = end;
    // Steps back over continuation bytes (10xxxxxx), at most four, to the byte that began the last
    // character.
    while (lead > 0 && lead > end - 4 && (uchar(bytes[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead > 0) {
        const uchar c = uchar(bytes[lead - 1]);
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // E2 82 AC cut after 82 leaves 2 of the 3 bytes E2 asks for, so 4,096 bytes shrink to
        // 4,094. A complete last character stays.
        if (length > 1 && (end - (lead - 1)) < length)
            bytes.truncate(lead - 1);
    }
    return QString::fromUtf8(bytes);
}

std::vector<COPYDATA_COMMAND> CCommandRecordProcessor::CommandLineRecords(const CQuarnCommandLine &line)
{
    const int mode = line.m_nCmdMode;
    // Mode 0 is a plain link, whose type becomes the record's kind; of the records made here it
    // alone carries the cookie.
    if (mode == 0) {
        if (line.m_strURL.isEmpty())
            return {};
        return {COPYDATA_COMMAND::Make(COPYCMD_LINK, uint32_t(line.m_nLinkType), line.m_strURL.toUtf8(),
                                       line.m_strCookie.toUtf8())};
    }
    if (mode == int(COPYCMD_SHOW_OPTIONS)
        || (mode >= int(COPYCMD_NEW_DOWNLOAD) && mode <= int(COPYCMD_CAPTURE_FIREFOX_OFF)))
        return {COPYDATA_COMMAND::Make(uint32_t(mode), 0, line.m_strURL.toUtf8(), {})};
    if (mode == int(COPYCMD_VIDEO_DOWNLOAD)) {
        // The kind tells DownloadAddress how to read the title: whole for TITLEKIND_ANSI, the
        // first 4,096 bytes for TITLEKIND_UTF8. With both titles given, this one is used.
        if (!line.m_strTitle.isEmpty())
            return {COPYDATA_COMMAND::Make(COPYCMD_VIDEO_DOWNLOAD, TITLEKIND_ANSI, line.m_strTitle.toUtf8(),
                                           line.m_strURL.toUtf8())};
        if (!line.m_strTitleWCHAR.isEmpty())
            return {COPYDATA_COMMAND::Make(COPYCMD_VIDEO_DOWNLOAD, TITLEKIND_UTF8,
                                           line.m_strTitleWCHAR.toUtf8(), line.m_strURL.toUtf8())};
        return {COPYDATA_COMMAND::Make(COPYCMD_VIDEO_DOWNLOAD, 0, {}, line.m_strURL.toUtf8())};
    }
    return {};
}
