#include "dialogs/common/DialogResources.h"

#include "dialogs/common/LanguageManger.h"
#include "dialogs/common/LanguagePictures.h"
#include "app/QuarnApp.h"
#include "util/EnglishText.h"

#include <QMenu>

namespace dialog_resources {

namespace {

const CLanguageManger *Manager()
{
    return theApp ? theApp->m_pLanguageManager.get() : nullptr;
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

QMenu *PopupMenu(unsigned int nID, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const QList<LANGUAGE_MENU_ITEM> items = Menu(nID);
    for (const LANGUAGE_MENU_ITEM &item : items) {
        if (item.kind == LANGUAGE_MENU_ITEM::Popup) {
            AddItems(menu, item.items);
            break;
        }
    }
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
