#pragma once

#include "dialogs/DownloadOptionsPage.h"
#include "store/Category.h"

#include <functional>

class CDownloadStore;
class CSettings;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;

// The site-leech dialog's options page: what every download the dialog adds
// gets (folder, category, connections, priority, login, comment, how they
// start). Its category box follows the links page's file-type filter, and a
// menu beside it adds, edits and deletes categories. It saves no settings.
class CTabLeechAdvanced : public CDownloadOptionsPage
{
    Q_OBJECT

public:
    // Menu commands of the category button.
    static constexpr unsigned int kCmdNewCategory = 32844, kCmdEditCategory = 32847,
                                  kCmdDeleteCategory = 32845, kCmdOpenFolder = 32887;

    CTabLeechAdvanced(CDownloadStore &store, const CSettings &settings, QWidget *parent = nullptr);

    // Runs the category dialog on the values (editing: a category that
    // exists); true on OK with the values changed. Without it new and edit
    // stay disabled.
    using CATEGORY_EDITOR = std::function<bool(CATEGORY &category, bool editing)>;
    void SetCategoryEditor(CATEGORY_EDITOR editor) { m_editCategory = std::move(editor); }

    QString Caption() const;
    QString Comment() const;
    // 0: no category.
    uint32_t CategoryID() const { return m_nCategoryID; }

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
    QToolButton *MenuButton() const { return m_menuButton; }
    // The category menu as the button shows it (owned by the caller).
    QMenu *BuildCategoryMenu();

signals:
    // The store's categories changed through the menu: the windows that show
    // categories follow.
    void CategoryAdded(uint32_t nParentID, uint32_t nCatID);
    void CategoryEdited(uint32_t nCatID);
    void CategoryDeleted(uint32_t nCatID);

private:
    void FillCategoryCombo(uint32_t nParentID, int depth);
    void OnCategorySelChange();
    void OnCategoryMenu();
    // Selects the entry of that category id (none: -1) and takes its folder.
    void ChooseCategory(int index);

    CDownloadStore &m_store;
    const CSettings &m_settings;
    QLineEdit *m_comment;
    QComboBox *m_category;
    QToolButton *m_menuButton;
    uint32_t m_nCategoryID = 0;
    CATEGORY_EDITOR m_editCategory;
};
