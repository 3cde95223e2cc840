#pragma once

#include <QString>
#include <QStringList>

// The rules of the link grabber that need no page and no window: where a page
// lives, what address a raw attribute of the page names, the file name a
// found address gets, and which names a file-type filter shows.
class CLinkRules
{
public:
    // The elements whose attributes may name a file.
    enum LINK_KIND { LINK_ANCHOR, LINK_IMAGE, LINK_EMBED, LINK_OBJECT };

    // Number of file-type filters: 0 shows every link, 1-5 a group of types.
    static constexpr int kFilterCount = 6;

    // Splits a page address: host = the authority (with its port), base = the
    // scheme, host and the path up to its last '/'. A page without a path gets
    // "/" as its path. False when the address has no "scheme://host".
    static bool SplitPageURL(const QString &pageURL, QString &host, QString &base);

    // The address a raw attribute value names on a page whose relative links
    // resolve against `documentBase` (the page's own address, or the address
    // its base element names): absolute addresses as they stand, relative ones
    // resolved (so "a.zip" lands in the page's folder and "/a.zip" at the
    // host's root), the fragment dropped and a run of '/' at the end made one.
    // Empty when the value names nothing or a scheme no download client speaks
    // (javascript:, mailto:, file:, data:, ...).
    static QString AddressOf(const QString &rawValue, const QString &documentBase);

    // The "src=" address inside an object element's inner markup: after the
    // first "src=" (any case) and its quote, up to the next double quote.
    // Empty when there is none.
    static QString ObjectSource(const QString &innerMarkup);

    // The file name of a found address: the text after its last '/', cut
    // before the first '?', percent escapes of reserved characters decoded,
    // made safe to join to a folder. Empty when the address ends in '/'.
    static QString FileNameOf(const QString &address);

    // The filter's label text id and its extensions (empty for filter 0).
    static unsigned int FilterTextId(int filter);
    static QStringList FilterExtensions(int filter);
    // True when the file name is shown under the filter: filter 0 (or no
    // filter) shows all; the others compare the text after the last '.' with
    // their extensions without regard to case. A name without '.' shows only
    // under filter 0.
    static bool MatchesFilter(int filter, const QString &fileName);

    // True when two addresses share an origin (scheme, host and port): the
    // page's cookie goes only to downloads there.
    static bool SameOrigin(const QString &a, const QString &b);
};
