// The link grabber parses whatever page a server sends: any bytes must parse
// without a crash, and every link found must be a download address taken once,
// with a plain file name that cannot climb out of the download folder.
#include "core/leech/LinkParser.h"

#include <QSet>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 400000)
        return 0;
    // The first byte chooses whether images count as links; the rest is the page.
    const bool images = (data[0] & 1) != 0;
    const QByteArray page(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const std::vector<FOUND_LINK> links =
        CLinkParser::ParseLinks(page, QStringLiteral("http://h.test:8080/dir/page.html?q=1"), images);
    QSet<QString> seen;
    for (const FOUND_LINK &link : links) {
        if (link.URL.isEmpty() || link.URL.contains(QLatin1Char('#')) || seen.contains(link.URL))
            std::abort();
        seen.insert(link.URL);
        if (link.FileName.isEmpty() || link.FileName.contains(QLatin1Char('/'))
            || link.FileName == QLatin1String("..") || link.FileName == QLatin1String("."))
            std::abort();
    }
    return 0;
}
