#include "dialogs/common/DialogResources.h"

#include "dialogs/common/LanguageManger.h"
#include "dialogs/common/LanguagePictures.h"
#include "dialogs/common/LanguageSource.h"
#include "util/EnglishText.h"

#include <QMenu>

namespace dialog_resources {

namespace {

const CLanguageManger *Manager()
{
    return ApplicationLanguage();
}

void AddItems(QMenu *menu, const QList<LANGUAGE_MENU_ITEM> &items)
{
    for (const LANGUAGE_MENU_ITEM &item : items) {
        switch (item.kind) {
        case LANGUAGE_MENU_ITEM::Separator:
            menu->addSeparator();
            break;
        case LANGUAGE_MENU_ITEM::Popup:
            AddItems(menu->addMenu(item.strText), item.items);
            break;
        case LANGUAGE_MENU_ITEM::Command:
            menu->addAction(item.strText)->setData(item.nCommandID);
            break;
        }
    }
}

} // namespace

QIcon Icon(unsigned int nID)
{
    return LanguageIcon(nID);
}

QList<LANGUAGE_MENU_ITEM> Menu(unsigned int nID)
{
    if (const CLanguageManger *manager = Manager())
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

QMenu *PopupMenu(unsigned int nID, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QList<LANGUAGE_MENU_ITEM> items;
    if (Submenu(nID, items))
        AddItems(menu, items);
    return menu;
}

QAction *FindCommand(QMenu *menu, unsigned int nCommandID)
{
    for (QAction *action : menu->actions()) {
        if (action->data().toUInt() == nCommandID && !action->isSeparator())
            return action;
    }
    return nullptr;
}

} // namespace dialog_resources
