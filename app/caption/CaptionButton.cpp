#include "app/caption/CaptionButton.h"

#include "app/caption/CaptionOwner.h"
#include "app/caption/QNCaptionBar.h"

bool CQNCaptionButton::TrackMenu(bool bMenuBar, const QPoint &global)
{
    QList<LANGUAGE_MENU_ITEM> items;
    if (!CQNCaptionBar::LoadSubmenu(static_cast<unsigned int>(m_nMenuId), items))
        return false;
    AddMenuItems(items);
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    if (bMenuBar)
        bar->m_rcOpenMenu = GetRect();
    else
        bar->m_rcOpenDropdown = GetRect();
    if (m_pOwner)
        m_pOwner->TrackCaptionMenu(m_nCommandId, items, global);
    return true;
}
