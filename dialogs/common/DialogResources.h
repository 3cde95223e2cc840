#pragma once

#include "util/LanguageFile.h"

#include <QList>
#include <functional>

class QAction;
class QMenu;
class QWidget;

// Menus of the current language: from the program's language manager once it
// runs, else (tests, early start) the built-in English file. Every menu the
// windows and dialogs make from a language menu tree is made by FillMenu.
namespace dialog_resources {

QList<LANGUAGE_MENU_ITEM> Menu(unsigned int nID);
// The items of a menu resource's first popup; false when it has none.
bool Submenu(unsigned int nID, QList<LANGUAGE_MENU_ITEM> &items);

// What a window adds to the items FillMenu makes.
struct MENU_HOOKS
{
    // The action a command item shows (a window's own, kept in its command
    // table); it takes the item's text. Null, or no hook: a new action of the
    // menu with the item's text and the command id as data().
    std::function<QAction *(unsigned int nCommandID)> shared;
    // Each action FillMenu made itself, once it is in its menu.
    std::function<void(QAction *action)> made;
    // Each menu as it is made, the one handed to FillMenu included, before its items.
    std::function<void(QMenu *menu)> opened;
    // Each submenu once its items are in.
    std::function<void(QMenu *popup)> filled;
};
// Adds the items (submenus as child menus) to the menu.
void FillMenu(QMenu *menu, const QList<LANGUAGE_MENU_ITEM> &items, const MENU_HOOKS &hooks = {});
// The first popup of a menu resource as a QMenu owned by parent; its actions
// carry their command ids as data.
QMenu *PopupMenu(unsigned int nID, QWidget *parent);
// The action of a command in such a menu, or null.
QAction *FindCommand(QMenu *menu, unsigned int nCommandID);

} // namespace dialog_resources
