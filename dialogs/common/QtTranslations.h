#pragma once

#include <QLocale>

// Qt's own texts (the buttons of message boxes, the file dialogs, the edit
// fields' context menus) in the program's language. They come from Qt's
// translation files (qtbase_<language>.qm in Qt's translations folder, which
// Debian ships in qt6-translations-l10n); English needs none.
class CQtTranslations
{
public:
    // Replaces the translation installed before with the locale's; false when
    // Qt has no file for it, and Qt's texts are English again.
    static bool Install(const QLocale &locale);
};
