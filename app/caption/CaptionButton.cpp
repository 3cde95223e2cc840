/*
 * Loads a button's popup menu, records which rectangle it belongs to and hands the items to the
 * owner, which shows it.
 */
#include "app/caption/CaptionButton.h"

#include "app/caption/CaptionOwner.h"
#include "app/caption/QNCaptionBar.h"

bool CQNCaptionButton::TrackMenu(bool bMenuBar, const QPoint &global)
{
    QList<LANGUAGE_MENU_ITEM> items;
    if (!CQNCaptionBar::LoadSubmenu(static_cast<unsigned int>(m_menuId), items))
        return false;
    AddMenuItems(items);
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    // The rectangle is marked before the owner is asked; without an owner nothing is shown, but
    // the mark stays and the result is true.
    if (bMenuBar)
        bar->m_openMenuRect = GetRect();
    else
        bar->m_openDropdownRect = GetRect();
    if (m_owner)
        m_owner->TrackCaptionMenu(m_commandId, items, global);
    return true;
}
