#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// The download window's panes that show the categories: the category tree
// and the properties pane's category list. Whatever adds, changes or deletes
// a category keeps them in step through this; a pane that was never shown
// builds itself from the store later and is skipped.
class ICategoryPanes
{
public:
    virtual ~ICategoryPanes() = default;

    virtual void CategoryAdded(uint32_t nParentID, uint32_t nCatID, const QString &name, int nIconNumber) = 0;
    virtual void CategoryChanged(uint32_t nCatID, const QString &name, int nIconNumber) = 0;
    virtual void CategoryDeleted(uint32_t nCatID) = 0;

    // The panes of the download window's child frame; null while there is none.
    static ICategoryPanes *Current();
    // The application hands over where its panes are found (null: none).
    static void SetCurrentSource(std::function<ICategoryPanes *()> source);
};
