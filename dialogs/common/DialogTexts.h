#pragma once

#include <QIcon>
#include <QString>

// Texts and pictures of the dialogs from the current language file: the
// loaded language, else the built-in English file.
QString LoadDialogText(unsigned int dialogId, unsigned int controlId);
// A picture by id; a null icon when the language has none (no language
// manager in tests).
QIcon LoadLanguageIcon(unsigned int id);
