#pragma once

#include "dialogs/adding/DownloadOptionsPage.h"
#include "dialogs/categories/CategoryEditing.h"

class CDownloadStore;
class CSettings;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;

// The site-leech dialog's options page: what every download the dialog adds
// gets (folder, category, connections, priority, login, comment, how they
// start). Its category box follows the links page's file-type filter, and a
// menu beside it adds, edits and deletes categories as the download window
// does, its panes following. It saves no settings.
class CTabLeechAdvanced : public CDownloadOptionsPage
{
    Q_OBJECT

public:
    // Menu commands of the category button.
    static constexpr unsigned int kCmdNewCategory = CCategoryEditing::kCmdAdd,
                                  kCmdEditCategory = CCategoryEditing::kCmdEdit,
                                  kCmdDeleteCategory = CCategoryEditing::kCmdDelete,
                                  kCmdOpenFolder = CCategoryEditing::kCmdOpenFolder;

    CTabLeechAdvanced(CDownloadStore &store, const CSettings &settings, QWidget *parent = nullptr);

    // The panes that follow the category commands; by default the download
    // window's.
    void SetCategoryPanes(CCategoryEditing::PanesSource panes) { m_panes = std::move(panes); }

    QString Caption() const;
    QString Comment() const;
    // 0: no category.
    uint32_t CategoryID() const { return m_categoryID; }

    // Picks the category of a file-type filter: filters 1-4 stand for the
    // built-in categories' names and select the first entry that begins with
    // that name (any case); filters 0 and 5 select the blank entry. The
    // folder follows the category, or is the download folder without one.
    void SelectCategoryForFilter(int filter);
    // Refills the category box, keeping the blank first entry.
    void RefillCategoryCombo();
    // Enable state of a command of the category menu now.
    bool IsMenuCommandEnabled(unsigned int command) const;
    void OnNewCategory();
    void OnEditCategory();
    void OnDeleteCategory();

    QComboBox *CategoryBox() const { return m_category; }
    // The category menu as the button shows it (owned by the caller).
    QMenu *BuildCategoryMenu();

private:
    void FillCategoryCombo(uint32_t nParentID, int depth);
    void OnCategorySelChange();
    void OnCategoryMenu();
    // Selects the entry at that index (none: -1) and takes its category's folder.
    void ChooseCategory(int index);
    // The refilled box with that category chosen.
    void SelectCategory(uint32_t nCatID);
    CCategoryEditing Editing();

    CDownloadStore &m_store;
    const CSettings &m_settings;
    QLineEdit *m_comment;
    QComboBox *m_category;
    QToolButton *m_menuButton;
    uint32_t m_categoryID = 0;
    CCategoryEditing::PanesSource m_panes;
};
