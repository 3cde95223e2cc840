/*
 * Turns the menu trees of the current language into Qt menus. Menu fetches an item list, Submenu
 * picks its first popup, and FillMenu walks the items recursively, calling the optional hooks on
 * the way. PopupMenu chains these, and FindCommand relies on the command id that FillMenu stores
 * as an action's data.
 */
#include "dialogs/common/DialogResources.h"

#include "dialogs/common/LanguageManger.h"
#include "dialogs/common/LanguagePictures.h"
#include "util/EnglishText.h"

#include <QMenu>

namespace dialog_resources {

QList<LANGUAGE_MENU_ITEM> Menu(unsigned int nID)
{
    if (const CLanguageManger *manager = CurrentLanguage())
        return manager->LoadMenu(nID);
    const QList<LANGUAGE_MENU_ITEM> *menu = CEnglishText::File().GetMenu(nID);
    return menu ? *menu : QList<LANGUAGE_MENU_ITEM>();
}

bool Submenu(unsigned int nID, QList<LANGUAGE_MENU_ITEM> &items)
{
    for (const LANGUAGE_MENU_ITEM &item : Menu(nID)) {
        if (item.kind == LANGUAGE_MENU_ITEM::Popup) {
            items = item.items;
            return true;
        }
    }
    return false;
}

void FillMenu(QMenu *menu, const QList<LANGUAGE_MENU_ITEM> &items, const MENU_HOOKS &hooks)
{
    // The recursive call for a popup passes through here as well, so a nested menu is announced
    // before its items.
    if (hooks.opened)
        hooks.opened(menu);
    for (const LANGUAGE_MENU_ITEM &item : items) {
        switch (item.kind) {
        case LANGUAGE_MENU_ITEM::Separator:
            menu->addSeparator();
            break;
        case LANGUAGE_MENU_ITEM::Popup: {
            QMenu *popup = menu->addMenu(item.strText);
            FillMenu(popup, item.items, hooks);
            if (hooks.filled)
                hooks.filled(popup);
            break;
        }
        case LANGUAGE_MENU_ITEM::Command: {
            // A shared action gets only its text here, neither data() nor the made hook, so
            // FindCommand sees it only if its owner set the id.
            if (QAction *shared = hooks.shared ? hooks.shared(item.nCommandID) : nullptr) {
                shared->setText(item.strText);
                menu->addAction(shared);
                break;
            }
            QAction *action = menu->addAction(item.strText);
            action->setData(item.nCommandID);
            if (hooks.made)
                hooks.made(action);
            break;
        }
        }
    }
}

QMenu *PopupMenu(unsigned int nID, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QList<LANGUAGE_MENU_ITEM> items;
    // Without a popup in the resource the menu is returned empty, not null.
    if (Submenu(nID, items))
        FillMenu(menu, items);
    return menu;
}

QAction *FindCommand(QMenu *menu, unsigned int nCommandID)
{
    // Searches this menu's own actions and does not descend into submenus.
    for (QAction *action : menu->actions()) {
        if (action->data().toUInt() == nCommandID && !action->isSeparator())
            return action;
    }
    return nullptr;
}

} // namespace dialog_resources
