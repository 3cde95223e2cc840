#pragma once

#include "util/LanguageFile.h"

#include <QIcon>
#include <QList>

class QAction;
class QMenu;
class QWidget;

// Pictures and menus of the current language for the dialogs: from the
// program's language manager once it runs, else (tests, early start) the
// built-in English file, which has menus but no pictures.
namespace dialog_resources {

QIcon Icon(unsigned int nID);
QList<LANGUAGE_MENU_ITEM> Menu(unsigned int nID);
// The items of a menu resource's first popup; false when it has none.
bool Submenu(unsigned int nID, QList<LANGUAGE_MENU_ITEM> &items);
// The first popup of a menu resource as a QMenu owned by parent; its actions
// carry their command ids as data.
QMenu *PopupMenu(unsigned int nID, QWidget *parent);
// The action of a command in such a menu, or null.
QAction *FindCommand(QMenu *menu, unsigned int nCommandID);

} // namespace dialog_resources
