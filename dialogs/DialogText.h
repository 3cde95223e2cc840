#pragma once

#include <QString>

// The text of a dialog's control from the current language file (the
// program's language manager), or from the built-in English file where the
// program has none (tests, before start-up).
QString DialogText(unsigned int nDialogID, unsigned int nControlID);

// The bytes of a picture of the current language file ([Bitmaps] by id), for
// pictures that are decoded here (animations); empty when it has none or the
// file cannot be read. At most nMaxBytes are accepted.
QByteArray LanguageBitmapBytes(unsigned int nID, qint64 nMaxBytes);

class QIcon;
class QPixmap;

// A picture of the current language file by id ([Bitmaps], [Icons]), from the
// built-in English file's pictures where the program has no language manager.
QPixmap LanguageBitmap(unsigned int nID);
QIcon LanguageIcon(unsigned int nID);

// The desktop's icon for a file's type, by its name only (the file need not
// exist); the style's file icon when the icon theme has none.
QIcon FileTypeIcon(const QString &path);
