#pragma once

#include <QString>

// Which top-level navigations of the browser become downloads: an address of
// http, https or ftp whose extension is in the configured list of file types.
class CFileTypeCatch
{
public:
    // True when the address holds "http://", "ftp://" or "https://" anywhere,
    // compared with case (the text as the engine hands it over).
    static bool HasDownloadScheme(const QString &url);
    // The text after the last '.', lower-cased; the whole address when it has
    // no dot. Nothing is cut: a query after the last dot stays part of it.
    static QString ExtensionOf(const QString &url);
    // True when a blank-separated entry of the list equals the extension,
    // ignoring case. Empty entries (leading, trailing or doubled blanks) are
    // skipped, so a blank too many never hides the entries after it.
    static bool ListHas(const QString &list, const QString &extension);
    // Both of the above.
    static bool ShouldCatch(const QString &url, const QString &list);
};
