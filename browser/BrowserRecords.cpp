/*
 * Translates a command record into work for the browser window, without carrying it out or keeping
 * state. Classify picks the action; the caller then uses AddOf to get the request for AddDownload,
 * or ApplyCatcher to change the option for SetCatcherValue. Classify has to come first for links,
 * because AddOf reads every kind except the pair as a plain address.
 */
#include "browser/BrowserRecords.h"

#include "core/records/CommandRecordProcessor.h"
#include "platform/TraceSink.h"
#include "store/Settings.h"

BROWSER_RECORD_ACTION CBrowserRecords::Classify(const COPYDATA_COMMAND &record)
{
    switch (record.dwCommand) {
    case COPYCMD_LINK:
        return record.dwKind == LINKTYPE_DIRECT || record.dwKind == LINKTYPE_UTF8_PAIR
            ? BROWSER_RECORD_ACTION::AddDownload
            : BROWSER_RECORD_ACTION::None;
    case COPYCMD_SHOW_OPTIONS:
        return BROWSER_RECORD_ACTION::ShowOptions;
    case COPYCMD_SHOW_HIDE_DROP_WINDOW:
        return BROWSER_RECORD_ACTION::ToggleDropWindow;
    case COPYCMD_RELOAD_SETTINGS:
        return BROWSER_RECORD_ACTION::ReloadSettings;
    default:
        // Relies on these two constants bounding the catcher commands. A value between them that
        // ApplyCatcher has no case for still gets this action, and ApplyCatcher then returns
        // false.
        if (record.dwCommand >= COPYCMD_PROMPT_IE_ON && record.dwCommand <= COPYCMD_CAPTURE_FIREFOX_OFF)
            return BROWSER_RECORD_ACTION::SetCatcherValue;
        return BROWSER_RECORD_ACTION::None;
    }
}

BROWSER_ADD_REQUEST CBrowserRecords::AddOf(const COPYDATA_COMMAND &record)
{
    BROWSER_ADD_REQUEST request;
    // Set before the branches so that every return carries the cookie.
    request.strCookie = QString::fromUtf8(record.Text2());
    if (record.dwKind != LINKTYPE_UTF8_PAIR) {
        request.strURL = QString::fromUtf8(record.Text1());
        return request;
    }
    const QString pair = CCommandRecordProcessor::Utf8Prefix(record.Text1());
    if (!CCommandRecordProcessor::SplitUtf8Pair(pair, request.strURL, request.strFileName)) {
        request.strURL = QString::fromUtf8(record.Text1()); // read whole, not only its first 4,096 bytes
        return request;
    }
    // Senders write "URL||name"; a single bar costs the address its last
    // character, which is noted so a sender writing one can be found.
    const qsizetype bar = pair.lastIndexOf(QLatin1Char('|'));
    // With "a||b" the last bar is at 2 and index 1 holds a bar, so nothing is traced; with "a|b"
    // index 0 holds "a" and it is. Testing bar < 1 first keeps the index from going negative.
    if (bar < 1 || pair[bar - 1] != QLatin1Char('|'))
        platform::TraceSink::Write(QStringLiteral("CQNBrowserMainFrame::ProcessCopyData-single-bar\r\n"));
    return request;
}

// Sets one field in the caller's struct and saves nothing; false means the struct is unchanged.
bool CBrowserRecords::ApplyCatcher(uint32_t command, URLCATCHER_OPTIONS &catcher)
{
    switch (command) {
    case COPYCMD_PROMPT_IE_ON:
        catcher.PromptIE = 1;
        return true;
    case COPYCMD_PROMPT_FIREFOX_ON:
        catcher.PromptFireFox = 1;
        return true;
    case COPYCMD_PROMPT_IE_OFF:
        catcher.PromptIE = 0;
        return true;
    case COPYCMD_PROMPT_FIREFOX_OFF:
        catcher.PromptFireFox = 0;
        return true;
    case COPYCMD_CAPTURE_IE_ON:
        catcher.CaptureIE = 1;
        return true;
    case COPYCMD_CAPTURE_FIREFOX_ON:
        catcher.CaptureFirefox = 1;
        return true;
    case COPYCMD_CAPTURE_IE_OFF:
        catcher.CaptureIE = 0;
        return true;
    case COPYCMD_CAPTURE_FIREFOX_OFF:
        catcher.CaptureFirefox = 0;
        return true;
    default:
        return false;
    }
}
