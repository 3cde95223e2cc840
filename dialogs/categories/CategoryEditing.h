#pragma once

#include "util/CommandIds.h"

#include <QString>
#include <cstdint>
#include <functional>

class CDownloadStore;
class ICategoryPanes;
class QMenu;
class QWidget;

// Texts of the refusals: the download window's and the batch and leech
// pages' (454, 456, 455); the new-download page has its own (240, 242, 241).
struct CATEGORY_EDIT_TEXTS
{
    unsigned int nAddFailed = 454;
    unsigned int nDeleteMissing = 456;
    unsigned int nDeleteFailed = 455;
};

// What every category command does, whichever window or page runs it: the
// category dialog, the store's change, the download window's panes kept in
// step, and the messages when the store refuses. The windows differ only in
// the texts of those messages and in what they select afterwards.
class CCategoryEditing
{
public:
    using TEXTS = CATEGORY_EDIT_TEXTS;
    using PanesSource = std::function<ICategoryPanes *()>;

    static constexpr unsigned int kMenuID = 168;
    static constexpr unsigned int kCmdAdd = command_ids::kNewCategory, kCmdEdit = command_ids::kEditCategory,
                                  kCmdDelete = command_ids::kDeleteCategory,
                                  kCmdOpenFolder = command_ids::kOpenCategoryFolder;
    static constexpr uint32_t kRootCategory = 1;

    // `downloadDir` gives the settings' download folder when it is needed.
    CCategoryEditing(CDownloadStore &store, std::function<QString()> downloadDir, QWidget *owner,
                     TEXTS texts = {}, PanesSource panes = {});

    // A new category below `nParentID` (the root 1 for 0); the dialog starts
    // with a stored parent's folder and icon. The new id; 0 when cancelled or
    // refused (the refusal shown).
    uint32_t AddCategory(uint32_t nParentID);
    // The category's name, folder, icon and file types in the dialog; true
    // when changed. An unknown category does nothing.
    bool EditCategory(uint32_t nID);
    // Asks, then deletes (its downloads stay without a category); true when deleted.
    bool DeleteCategory(uint32_t nID);

    // A page's category menu (168): adding always, editing and deleting only
    // with a category chosen, never the folder command. Owned by `parent`.
    static QMenu *BuildPageMenu(QWidget *parent, bool bCategoryChosen);
    // What a page's category commands run.
    struct PAGE_COMMANDS
    {
        std::function<void()> add;
        std::function<void()> edit;
        std::function<void()> remove;
    };
    // Shows the page's menu below `button` and runs the command chosen.
    static void RunPageMenu(QWidget *page, QWidget *button, bool bCategoryChosen,
                            const PAGE_COMMANDS &commands);

private:
    ICategoryPanes *Panes() const;
    void ShowError(unsigned int nTextID) const;

    CDownloadStore &m_store;
    std::function<QString()> m_downloadDir;
    QWidget *m_owner;
    TEXTS m_texts;
    PanesSource m_panes;
};
