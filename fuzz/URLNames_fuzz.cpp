// Names taken from hostile URLs must always be safe to join to a folder, and
// the escaping routines must round-trip and never read past their input.
#include "util/PathNames.h"
#include "util/URLNames.h"
#include "util/URLString.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString url = QString::fromUtf8(bytes);

    QString name;
    GetFileNameFromURL(url, name);
    MakeValidFileName(name);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))
        || name.toUtf8().size() > kMaxFileNameBytes || name.contains(QChar(0)))
        abort();
    QString joined;
    JoinPath(joined, QStringLiteral("/downloads"), name);
    if (joined != QStringLiteral("/downloads/") + name)
        abort();

    CURLString escaper;
    if (escaper.Unescape(escaper.Escape(url)) != url)
        abort();
    (void)CURLString::UnescapeUTF8(bytes);

    const QString encoded = PercentEncodeUtf8(url);
    for (QChar c : encoded) {
        if (c.unicode() >= 0x80)
            abort();
    }

    QString folder, leaf;
    SplitPath(url, folder, leaf);
    QString unique = url;
    ReplaceFileName(unique, name);
    return 0;
}
