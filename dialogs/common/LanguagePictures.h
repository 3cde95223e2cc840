#pragma once

#include <QIcon>
#include <QPixmap>

class CLanguageManger;

// Pictures of the loaded language file by id, the one way the windows and
// dialogs take them: from the application's language manager, or from the one
// a test installs. Without a manager the pictures are null.
QIcon LanguageIcon(unsigned int nID);
QPixmap LanguageBitmap(unsigned int nID);

// The manager the windows' pictures, dialog texts and menus come from: the
// installed one, else the application's; null without either.
const CLanguageManger *CurrentLanguage();
// Null goes back to the application's manager. Not owned.
void SetLanguagePictureSource(const CLanguageManger *pManager);
