#pragma once

#include <cstdint>

// The user messages of the download window's panes and of the icon combo box
// (WM_USER + n; the numbers only matter inside the process).
enum : uint32_t {
    // The category tree to its pane: wParam = the item data of the new node.
    UM_TREE_SELCHANGED = 0x400,
    // The category tree to its pane: a right click anywhere in the tree.
    UM_TREE_RCLICK = 0x40A,
    // An icon combo box to its parent: wParam = the box's control id.
    UM_COMBO_SELCHANGE = 0x40F,
    // A pane reads its download again (the preview's carries a PANE_SELECTION).
    UM_PANE_REFRESH = 0x465,
    // The properties pane: wParam = the shown download's new status.
    UM_PANE_STATUS = 0x466,
    // The shown download was deleted: the pane shows nothing.
    UM_PANE_CLEAR = 0x467,
    // The preview: the shown download completed, its file is read again.
    UM_PANE_RELOAD = 0x468,
};

// What the preview pane's refresh carries: the download when exactly one is
// selected, and how many are.
struct PANE_SELECTION
{
    uint32_t nURLID = 0;
    uint32_t nCount = 0;
};
