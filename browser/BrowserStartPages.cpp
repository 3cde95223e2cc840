/*
 * Builds the browser's fixed addresses from a portal address, a vendor address and a list of
 * hosts. The constructor fills the list, and the setters may replace it or the portal address
 * later. A command goes through StartLinkOfCommand to a link number and from there through
 * GetStartLink to an address; the 0 of a foreign command gives an empty text there.
 */
#include "browser/BrowserStartPages.h"

namespace {

// Software portals (1 to 7), video sites (8 to 13; 8, 9 and 10 are the named
// sites of the video-site table) and music sites (14, 15).
const char *const kDefaultHosts[CBrowserStartPages::kStartLinkCount] = {
    "www.softpedia.com", "sourceforge.net",   "www.filehippo.com", "www.majorgeeks.com",  "www.snapfiles.com",
    "www.fosshub.com",   "www.filehorse.com", "www.youtube.com",   "www.dailymotion.com", "www.metacafe.com",
    "vimeo.com",         "www.veoh.com",      "www.twitch.tv",     "soundcloud.com",      "www.jamendo.com",
};

} // namespace

CBrowserStartPages::CBrowserStartPages()
    : m_portal(QStringLiteral("http://search.quarnsoft.com/"))
    , m_vendor(QStringLiteral("https://www.quarnsoft.com/"))
{
    for (const char *host : kDefaultHosts)
        m_hosts.append(QString::fromLatin1(host));
}

void CBrowserStartPages::SetStartLinkHosts(const QStringList &hosts)
{
    // GetStartLink checks its number against kStartLinkCount, not against the list's size, so a
    // shorter list would make at() read out of range.
    if (hosts.size() == kStartLinkCount)
        m_hosts = hosts;
}

QString CBrowserStartPages::WithQuery(const QString &address)
{
    return address + QStringLiteral("?ref=qndm&v=") + QLatin1String(kVersion);
}

QString CBrowserStartPages::GetHomeURL() const
{
    return WithQuery(m_portal);
}

QString CBrowserStartPages::GetVendorURL() const
{
    return WithQuery(m_vendor);
}

QString CBrowserStartPages::GetStartLink(int number) const
{
    if (number < 1 || number > kStartLinkCount)
        return QString();
    QString link = QStringLiteral("http://") + m_hosts.at(number - 1) + QLatin1Char('/');
    if (number == 1)
        link += QStringLiteral("?referral=quarn");
    return link;
}

int CBrowserStartPages::StartLinkOfCommand(int commandId)
{
    // Command 60003 gives 1 and 60017 gives 15; 60018 gives 16, fails the range test and becomes
    // 0.
    const int number = commandId - kFirstStartLinkCommand + 1;
    return number >= 1 && number <= kStartLinkCount ? number : 0;
}
