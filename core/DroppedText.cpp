#include "core/DroppedText.h"

#include <QMimeData>
#include <QUrl>

QString DroppedText(const QMimeData *data)
{
    if (!data)
        return {};
    if (data->hasUrls()) {
        QStringList links;
        for (const QUrl &url : data->urls()) {
            if (!url.isLocalFile() && url.scheme() != QLatin1String("file"))
                links << url.toString(QUrl::FullyEncoded);
        }
        // A list of local files (a file manager's drop) is never read as text.
        return links.join(QLatin1Char('\n'));
    }
    return data->hasText() ? data->text().trimmed() : QString();
}
