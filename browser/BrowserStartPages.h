#pragma once

#include "util/CommandIds.h"

#include <QString>
#include <QStringList>

// The browser's fixed addresses: the start page, the vendor page and the
// fifteen start links (1 to 7 software portals, 8 to 13 video sites, 14 and 15
// music sites). The hosts are data so that tests, which have no outside
// network, can point them at a loopback server.
class CBrowserStartPages
{
public:
    static constexpr int kStartLinkCount = 15;
    static constexpr int kFirstStartLinkCommand = command_ids::kStartLinkFirst; // link 1; link n is 60002 + n
    static constexpr const char *kVersion = "6.2.2.3300";

    CBrowserStartPages();

    // Addresses without the query, e.g. "http://search.quarnsoft.com/".
    void SetPortalAddress(const QString &address) { m_portal = address; }
    // Exactly kStartLinkCount host names; another count keeps the built-in ones.
    void SetStartLinkHosts(const QStringList &hosts);

    // The portal address + "?ref=qndm&v=" + version.
    QString GetHomeURL() const;
    // The vendor's web-site address + the same query.
    QString GetVendorURL() const;
    // "http://" + host + "/" for link 1 to 15 (link 1 adds "?referral=quarn");
    // empty for any other number.
    QString GetStartLink(int number) const;
    // The start link of a command 60003 to 60017, 0 for any other command.
    static int StartLinkOfCommand(int commandId);

private:
    static QString WithQuery(const QString &address);

    QString m_portal;
    QString m_vendor;
    QStringList m_hosts;
};
