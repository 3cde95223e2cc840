#pragma once

#include <QString>

// URL helpers shared by the engine and the windows.

// The built-in video sites. Their host names are settings of this program;
// these are the defaults.
// The site whose watch pages the parser library resolves.
inline const QString kDefaultWatchSiteHost = QStringLiteral("www.youtube.com");
// The site whose downloads get a single connection.
inline const QString kDefaultVideoSiteDomain = QStringLiteral("dailymotion.com");

// The file name a download of this URL gets: the last path segment, decoded as
// UTF-8 and cut before its first "?"; "index.html" when the URL ends in "/", is
// empty, has no path, or gives an empty name, "." or ".."; an "mms://" URL whose
// name holds no "." gets ".asf". The name is NOT safe to join to a folder yet:
// pass it through MakeValidFileName first.
void GetFileNameFromURL(const QString &url, QString &name);

// The URL up to and including its third "/" (scheme, "//", host and "/");
// empty when it has fewer.
QString GetURLRoot(const QString &url);

// Rewrites a watch page of the built-in video site to the form the parser
// library takes ("http", "?v=" rather than "#v=" or "#!v="); 1 when the URL is
// such a page (or the site's older direct-video page), else 0.
int NormalizeWatchURL(QString &url, const QString &siteHost = kDefaultWatchSiteHost);

// True when the URL holds the video site's domain followed by "/".
bool URLHasVideoSiteDomain(const QString &url, const QString &domain = kDefaultVideoSiteDomain);

// Escapes a search text for a query string: "%" "#" "&" "+" "=" "?" as "%25"
// "%23" "%26" "%2B" "%3D" "%3F", in this order, then every blank as "+".
void EscapeQueryChars(QString &text);
// The caption bar's search box calls the same routine by this name.
inline void EscapeQueryText(QString &text)
{
    EscapeQueryChars(text);
}

// Units below 128 other than "=" as they are, "=" as "%3D", every other
// character as the "%XX" escapes of its UTF-8 bytes; a surrogate pair is one
// code point (four bytes), a lone surrogate is sent as U+FFFD.
QString PercentEncodeUtf8(const QString &text);
