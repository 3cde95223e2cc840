#pragma once

#include "launcher/LauncherDialogs.h"
#include "util/LanguageFile.h"

#include <QIcon>
#include <QPixmap>

// The launcher's own texts and pictures, compiled into it (launcher/texts/):
// one language file per dialog language. The dialogs of the English file's
// information template and the pictures are shared by all three.
class CLauncherTexts
{
public:
    static const CLanguageFile &File(CONFIRM_LANGUAGE language);
    static QPixmap Bitmap(unsigned int id);
    static QIcon Icon(unsigned int id);
};
