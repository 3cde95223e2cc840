#pragma once

#include <QString>

class QMimeData;

// The text a drop onto the download window adds: the dropped links of a
// browser (uri-list entries other than local files, else the plain text).
// Files from a file manager add nothing: an empty text.
QString DroppedText(const QMimeData *data);
