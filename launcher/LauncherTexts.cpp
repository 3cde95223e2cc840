/*
 * Serves the dialogs' texts, bitmaps and icons from Qt resources under one folder. Bitmap and Icon
 * look the file name up by id in the English language file and return an empty picture when it has
 * none.
 */
#include "launcher/LauncherTexts.h"

#include <QFile>

namespace {
const QString kFolder = QStringLiteral(":/launcher/");

CLanguageFile LoadEmbedded(const QString &name)
{
    CLanguageFile file;
    file.Load(kFolder + name);
    return file;
}
} // namespace

const CLanguageFile &CLauncherTexts::File(CONFIRM_LANGUAGE language)
{
    // All three files load at the first call, whichever language is asked for; the returned
    // references stay valid until the program ends.
    static const CLanguageFile english = LoadEmbedded(QStringLiteral("English.lang"));
    static const CLanguageFile german = LoadEmbedded(QStringLiteral("German.lang"));
    static const CLanguageFile french = LoadEmbedded(QStringLiteral("French.lang"));
    switch (language) {
    case CONFIRM_LANGUAGE::German:
        return german;
    case CONFIRM_LANGUAGE::French:
        return french;
    case CONFIRM_LANGUAGE::English:
        break;
    }
    return english;
}

QPixmap CLauncherTexts::Bitmap(unsigned int id)
{
    const QString name = File(CONFIRM_LANGUAGE::English).GetBitmapFile(id);
    return name.isEmpty() ? QPixmap() : QPixmap(kFolder + name);
}

QIcon CLauncherTexts::Icon(unsigned int id)
{
    const QString name = File(CONFIRM_LANGUAGE::English).GetIconFile(id);
    return name.isEmpty() ? QIcon() : QIcon(kFolder + name);
}
