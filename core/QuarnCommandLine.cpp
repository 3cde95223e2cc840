/*
 * Turns the program's switches into a link, a mode and their extras, and decides from them what to
 * send or show. ParseCommandLine must run first, since BuildHandOver reads the members it filled
 * and packs them into messages for the running instance. The two mode rules are static and use
 * only their arguments: one chooses the first window at start-up, the other answers a record that
 * arrives later. Both return 1 for downloads to add.
 */
#include "core/QuarnCommandLine.h"

#include "core/TitleDecoder.h"
#include "platform/TraceSink.h"
#include "platform/WindowChannel.h"
#include "util/CmdLineParser.h"
#include "util/CookieFile.h"

#include <climits>

namespace {
QString WithoutTrailingQuotes(QString text)
{
    // Only quotes at the end go, however many there are; one at the front stays.
    while (text.endsWith(QLatin1Char('"')))
        text.chop(1);
    return text;
}

// "linktype" as a decimal integer: leading digits, none give 0.
int LeadingNumber(const QString &text)
{
    // "12x" gives 12, "-3" gives -3 and "x7" gives 0.
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        ++i;
    qint64 value = 0;
    // The loop stops once the value passes INT_MAX, so the 64-bit value cannot overflow however
    // many digits follow. "99999999999" ends as INT_MAX, and with a minus sign as -INT_MAX.
    for (; i < text.size() && text[i].isDigit() && value <= INT_MAX; ++i)
        value = value * 10 + text[i].digitValue();
    value = qMin<qint64>(value, INT_MAX);
    return int(negative ? -value : value);
}

WINDOW_MESSAGE Record(uint32_t command, uint32_t kind, const QString &text1, const QString &text2)
{
    return {platform::WM_COPYDATA,
            COPYDATA_COMMAND::Make(command, kind, text1.toUtf8(), text2.toUtf8()).Encode()};
}
} // namespace

void CQuarnCommandLine::ParseCommandLine(const QStringList &arguments, const QString &runtimeDir)
{
    CCmdLineParser parser(nullptr, true);
    parser.ParseArguments(arguments);

    if (const auto url = parser.GetSwitchValue(QStringLiteral("URL"))) {
        m_strURL = WithoutTrailingQuotes(*url);
        // A switch whose value is empty or only quotes does not count as a link.
        m_bCommandLineURL = !m_strURL.isEmpty();
    }
    if (const auto linkType = parser.GetSwitchValue(QStringLiteral("linktype")))
        m_nLinkType = LeadingNumber(*linkType);
    // The three mode switches are tested in rising precedence, each overwriting the mode before
    // it: with "showoptions" and "videodownload" both given, the video mode stays.
    if (parser.HasSwitch(QStringLiteral("showoptions"))) {
        m_nCmdMode = COPYCMD_SHOW_OPTIONS;
        platform::TraceSink::Write(QStringLiteral("CQuarnCommandLine::ParseCommandLine-1\r\n"));
    }
    if (parser.HasSwitch(QStringLiteral("newdownload")))
        m_nCmdMode = COPYCMD_NEW_DOWNLOAD;
    if (parser.HasSwitch(QStringLiteral("videodownload"))) {
        m_nCmdMode = COPYCMD_VIDEO_DOWNLOAD;
        // The first title switch present wins, even with an empty value, and the rest are not
        // read. A plain title goes to m_strTitle, a decoded one to m_strTitleWCHAR; BuildHandOver
        // tells the kind of title by which of them is filled.
        if (const auto title = parser.GetSwitchValue(QStringLiteral("TITLE"))) {
            m_strTitle = *title;
            m_strTitleWCHAR.clear();
        } else if (const auto wide = parser.GetSwitchValue(QStringLiteral("TITLE-WCHAR"))) {
            m_strTitleWCHAR = CTitleDecoder::FromWchar(*wide);
            m_strTitle.clear();
        } else if (const auto utf8 = parser.GetSwitchValue(QStringLiteral("TITLE-UTF8"))) {
            m_strTitleWCHAR = CTitleDecoder::FromUtf8(*utf8);
            platform::TraceSink::Write(
                QStringLiteral("CQuarnCommandLine::ParseCommandLine-2-%1\r\n").arg(m_strTitleWCHAR));
        }
    }
    if (const auto cookiePath = parser.GetSwitchValue(QStringLiteral("cookie"))) {
        QString why;
        // A refused cookie file does not stop the start: the cookie is emptied, the reason traced,
        // and the link goes on without it.
        if (!CCookieFile::ReadAndDelete(*cookiePath, runtimeDir, &m_strCookie, &why)) {
            m_strCookie.clear();
            platform::TraceSink::Write(
                QStringLiteral("CQuarnApp::InitInstance-cookie file ignored: %1\r\n").arg(why));
        }
    }
    if (parser.HasSwitch(QStringLiteral("minimized")))
        m_bMinimized = true;
}

std::vector<WINDOW_MESSAGE> CQuarnCommandLine::BuildHandOver(quint32 bringToFront) const
{
    std::vector<WINDOW_MESSAGE> messages;
    const WINDOW_MESSAGE bring {platform::UM_BRING_TO_FRONT, {}};
    // Without an address the window is brought forward whatever bringToFront says. The video mode
    // then adds no record, as it has nothing to download.
    if (m_strURL.isEmpty()) {
        messages.push_back(bring);
        if (m_nCmdMode == int(COPYCMD_NEW_DOWNLOAD))
            messages.push_back(Record(COPYCMD_NEW_DOWNLOAD, uint32_t(m_nLinkType), {}, m_strCookie));
        else if (m_nCmdMode == int(COPYCMD_SHOW_OPTIONS))
            messages.push_back(Record(COPYCMD_SHOW_OPTIONS, 0, {}, {}));
        return messages;
    }
    // With an address the caller's value decides, so a link can be handed over without raising the
    // window.
    if (bringToFront != 0)
        messages.push_back(bring);
    if (m_nCmdMode == int(COPYCMD_VIDEO_DOWNLOAD)) {
        if (!m_strTitle.isEmpty())
            messages.push_back(Record(COPYCMD_VIDEO_DOWNLOAD, TITLEKIND_ANSI, m_strTitle, m_strURL));
        else if (!m_strTitleWCHAR.isEmpty())
            messages.push_back(Record(COPYCMD_VIDEO_DOWNLOAD, TITLEKIND_UTF8, m_strTitleWCHAR, m_strURL));
        else
            messages.push_back(Record(COPYCMD_VIDEO_DOWNLOAD, 0, {}, m_strURL));
    } else {
        // Every mode but video comes here when there is an address, with the mode itself as the
        // command number. The cookie travels as the second text.
        messages.push_back(Record(uint32_t(m_nCmdMode), uint32_t(m_nLinkType), m_strURL, m_strCookie));
    }
    return messages;
}

int CQuarnCommandLine::ChooseStartMode(int cmdMode, int linkType, const QString &url)
{
    if (cmdMode == int(COPYCMD_NEW_DOWNLOAD) || cmdMode == int(COPYCMD_VIDEO_DOWNLOAD))
        return 1;
    // With no mode the link type decides. A plain start has a direct link type and an empty
    // address, so it falls through to 0; so does "showoptions".
    if (cmdMode == 0) {
        if (linkType == int(LINKTYPE_LEECH0) || linkType == int(LINKTYPE_LEECH1)
            || linkType == int(LINKTYPE_LEECH3))
            return 1;
        if (linkType == int(LINKTYPE_DIRECT) && !url.isEmpty())
            return 1;
    }
    return 0;
}

int CQuarnCommandLine::ModeForCommandRecord(int currentMode, const COPYDATA_COMMAND &record)
{
    switch (record.dwCommand) {
    case COPYCMD_LINK:
        // A pair record counts as a download here, though ChooseStartMode does not list that link
        // type.
        if (record.dwKind == LINKTYPE_LEECH0 || record.dwKind == LINKTYPE_LEECH1
            || record.dwKind == LINKTYPE_LEECH3 || record.dwKind == LINKTYPE_UTF8_PAIR)
            return 1;
        if (record.dwKind == LINKTYPE_DIRECT && !record.Text1().isEmpty())
            return 1;
        // A direct link without an address, or an unlisted kind, leaves the window side as it is.
        return currentMode;
    case COPYCMD_NEW_DOWNLOAD:
    case COPYCMD_VIDEO_DOWNLOAD:
        return 1;
    default:
        return currentMode;
    }
}
