#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class CLanguageManger;

// Pictures and dialog texts of the loaded language file for the panes: from
// the application's language manager, or from the one a test installs. Without
// a manager, pictures are null and dialog texts come from the built-in English
// file.
QIcon LanguageIcon(unsigned int nID);
QPixmap LanguageBitmap(unsigned int nID);
QString LanguageDialogText(unsigned int nDialogID, unsigned int nControlID);

// Null goes back to the application's manager. Not owned.
void SetLanguagePictureSource(const CLanguageManger *pManager);
