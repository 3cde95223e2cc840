#pragma once

#include "app/panes/PaneFactories.h"
#include "dialogs/categories/CategoryPanes.h"
#include "store/Category.h"
#include "util/CommandIds.h"

#include <QMainWindow>
#include <array>
#include <functional>

class CCategoryEditing;
class CQNDownloadDoc;
class CQNDownloadView;
class CDownloadView;
class QDockWidget;
class QMenu;

// The download window's client: the list of downloads in the middle and the
// four docking panes around it (bandwidth, properties, preview, categories).
// A main window of its own inside the download main window, so that the
// panes' layout is kept apart from the outer window's toolbars. Named layouts
// live in the registry profile: the first start saves the built layout as
// "DefaultLayout", closing saves "CurrentLayout", and a start restores
// "CurrentLayout" when it reads back. It carries out the category commands
// on the category selected in the category pane and keeps the category pane
// and the properties pane in step with every change of a category.
class CQNDownloadChildFrame : public QMainWindow, public ICategoryPanes
{
    Q_OBJECT
public:
    enum : int {
        ID_PANE_BANDWIDTH = command_ids::kPaneBandwidth,
        ID_PANE_PROPERTIES = command_ids::kPaneProperties,
        ID_PANE_PREVIEW = command_ids::kPanePreview,
        ID_PANE_CATEGORIES = command_ids::kPaneCategories,
    };
    static constexpr int kLayoutVersion = 1;

    CQNDownloadChildFrame(CQNDownloadDoc &doc, PANE_FACTORIES factories, QWidget *parent = nullptr);
    ~CQNDownloadChildFrame() override;

    // Panes, layouts, the list; posts UM_RESUME_STOPPED to the list when
    // AutoResume is set.
    void Create();

    CQNDownloadView *View() const { return m_view; }
    QDockWidget *Pane(int nPaneID) const;
    // The widget a pane's maker made; null while the pane is empty or not yet shown.
    QWidget *PaneContent(int nPaneID) const;

    // Shows a hidden pane or closes a shown one; only 32773..32775.
    void TogglePane(int nPaneID);
    // Back to the default layout with the three closable panes shown.
    void ResetLayout();
    // After a skin change: the panes draw again with the skin's colours.
    void RefreshPanes();
    // After a language switch: the panes' titles and the category tree.
    void ReloadTexts();
    bool IsPaneVisible(int nPaneID) const;

    // The layouts in the registry profile; false when missing or refused.
    bool SaveLayout(const QString &name) const;
    bool LoadLayout(const QString &name);
    // Closing: the current layout is kept for the next start.
    void SaveCurrentLayout() const { SaveLayout(QStringLiteral("CurrentLayout")); }

    // The category commands (32844, 32847, 32845, 32887) on the category
    // pane's selection.
    void OnAddCategory();
    void OnEditCategory();
    void OnDeleteCategory();
    void OnOpenCategoryFolder();
    // The selected downloads of the list move to the category.
    void OnMoveToCategory(uint32_t nCatID);
    // Whether the category pane's selection allows a category command.
    bool IsCategoryCommandEnabled(int nCommand) const;
    // Every category below the parent, depth first, as one flat list of
    // actions that move the selected downloads there (any id, also above 1000).
    void BuildCategoryMenu(uint32_t nParentID, QMenu *menu);
    // How a folder is opened (tests replace the desktop's handler).
    void SetFolderOpener(std::function<bool(const QString &)> open) { m_openFolder = std::move(open); }

    // ICategoryPanes: the category tree and the properties pane's list.
    void CategoryAdded(uint32_t nParentID, uint32_t nCatID, const QString &name, int nIconNumber) override;
    void CategoryChanged(uint32_t nCatID, const QString &name, int nIconNumber) override;
    void CategoryDeleted(uint32_t nCatID) override;

signals:
    void paneVisibilityChanged(int nPaneID, bool bVisible);
    // The category pane's selection changed which category commands apply.
    void categoryCommandsChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SizePanes();
    // The categories pane's width: the classic 200 pixels, wider where a
    // node's name in this language needs it.
    int CategoryPaneWidth() const;
    QDockWidget *CreatePane(int nPaneID, unsigned int nTitleID, bool bClosable);
    void PlacePanes();
    void EnsurePaneContent(int nPaneID);
    static int PaneIndex(int nPaneID);
    CDownloadView *CategoryPane() const;
    CCategoryEditing Editing();
    // The stored category selected in the category pane; false for none.
    bool SelectedCategory(CATEGORY &out) const;
    void FillCategoryMenu(uint32_t nParentID, QMenu *menu, int nDepth);

    CQNDownloadDoc &m_doc;
    PANE_FACTORIES m_factories;
    CQNDownloadView *m_view;
    std::array<QDockWidget *, 4> m_panes {};
    std::array<unsigned int, 4> m_paneTitles {}; // language text of each pane's title
    std::array<QWidget *, 4> m_contents {};
    // Shown or closed, by pane: a pane tabbed behind another still counts as shown.
    std::array<bool, 4> m_paneVisible {true, true, true, true};
    bool m_sizePanesOnShow = false; // the built layout's sizes need a laid-out window
    // 32844; 32845; 32847 and 32887 (a category group node; a real category, twice).
    std::array<bool, 3> m_categoryCommandsEnabled {};
    std::function<bool(const QString &)> m_openFolder;
};
