#pragma once

#include <QString>

// The addresses of the web searches: the search portal (a setting) with the
// path "/search/?r=qndm" and the escaped, UTF-8 percent-encoded search text.

// The registry value under the program's settings key that names the portal,
// and its default.
inline const QString kSearchPortalValue = QStringLiteral("SearchPortal");
inline const QString kDefaultSearchPortal = QStringLiteral("http://search.quarnsoft.com");

// The portal as set (written back with the default when missing), without a
// trailing "/".
QString SearchPortal();
// The portal followed by "/search/?r=qndm".
QString SearchBaseAddress(const QString &portal);

// Blanks (the space character only) removed at both ends.
QString TrimBlanks(const QString &text);
// The escaped and encoded text of a query value.
QString EncodeSearchText(const QString &text);

// The caption's search box: "&q=" + text + "&t=" 1 (type 0, web) or 2 (type 1,
// video); an empty text still gives "&q=&t=n"; any other type gives nothing.
// The text is taken as given (already trimmed).
QString CaptionSearchQuery(const QString &text, int searchType);
// The search box of the download window's tool bar: "&t=" 1 or 2 first, then
// "&q=" + text; any other type gives nothing.
QString WebSearchQuery(const QString &text, int searchType);
