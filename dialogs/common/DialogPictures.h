#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>

// Pictures of the dialogs beyond dialogs/common/LanguagePictures.h.

// The bytes of a picture of the current language file ([Bitmaps] by id), for
// pictures that are decoded here (animations); empty when it has none, the
// file cannot be read or it is larger than nMaxBytes. Without a loaded file,
// the built-in English file's picture in Translations/.
QByteArray LanguageBitmapBytes(unsigned int nID, qint64 nMaxBytes);

// The desktop's icon for a file's type, by its name only (the file need not
// exist); the style's file icon when the icon theme has none.
QIcon FileTypeIcon(const QString &path);
