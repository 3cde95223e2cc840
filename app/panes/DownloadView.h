#pragma once

#include <QByteArray>
#include <QPoint>
#include <QWidget>
#include <cstdint>

class CQNDownloadDoc;
class CQNDownloadTree;
class QMimeData;
class QTreeWidgetItem;

// The category pane: a tree of fixed filter nodes in three groups (downloads
// by state, the categories, finished downloads by age). Selecting a node sets
// the download list's view; downloads dragged from the list onto a category
// node move into that category through the document; the last selection is
// kept in "DLS" of "MainFrame" (8 bytes: group, then item data).
//
// Host (the download child frame; the document outlives the pane):
//   auto *pane = new CDownloadView(doc, dock);   // builds the tree, restores "DLS"
//   dock->setWidget(pane);
//   connect(pane, &CDownloadView::categoryCommandsChanged, ...);  // 32844; 32845, 32847, 32887
//   connect(pane, &CDownloadView::categoryMenuRequested, ...);    // menu 168 (root: 32877 off)
// The category dialogs keep the tree in step with InsertCategoryItem,
// RenameCategoryItem, SetCategoryIcon and DeleteCategoryItem. The selection
// is written back when the pane is destroyed.
class CDownloadView : public QWidget
{
    Q_OBJECT

public:
    enum : int { GROUP_STATE = 0, GROUP_CATEGORY = 1, GROUP_FINISHED = 2 };
    // Image list positions: the category icons 0-4 are at 14-18.
    static constexpr int kCategoryImageBase = 14;

    explicit CDownloadView(CQNDownloadDoc &doc, QWidget *parent = nullptr);
    ~CDownloadView() override;

    // The item data of the selected node; 0 when none is selected.
    uint32_t GetSelectedItemData() const;
    int GetSelectedGroup() const { return m_selectedGroup; }
    // Adds a category node under its parent's node (the categories root for 1);
    // nothing when the parent has no node. `nImage` is icon number + 14.
    void InsertCategoryItem(uint32_t nParentID, uint32_t nCatID, const QString &name, int nImage);
    void DeleteCategoryItem(uint32_t nCatID);
    void SetCategoryIcon(uint32_t nCatID, int nIconNumber);
    void RenameCategoryItem(uint32_t nCatID, const QString &name);

    // The node of a category (the root for 1), searched below the categories
    // root only, so a missing category never finds a node of another group.
    QTreeWidgetItem *FindCategoryNode(uint32_t nCatID) const;
    // The first node with that item data below and after `start`, depth first.
    static QTreeWidgetItem *FindNode(int nItemData, QTreeWidgetItem *start);
    QTreeWidgetItem *AllDownloadsNode() const { return m_allDownloads; }
    QTreeWidgetItem *CategoriesRootNode() const { return m_categoriesRoot; }
    QTreeWidgetItem *FinishedNode() const { return m_finished; }
    CQNDownloadTree *Tree() const { return m_tree; }
    // The group a node's filter belongs to.
    int ClassifyNode(const QTreeWidgetItem *node) const;

    // Drag and drop of downloads from the list (the tree forwards its events;
    // positions are in the tree's viewport).
    bool AcceptsDragData(const QMimeData *data) const;
    void DragEnter();
    // True when a drop at the point would move the downloads (a category node
    // other than the root); the node under the point is selected as feedback.
    bool DragOver(const QPoint &pos);
    void DragLeave();
    // True when downloads were moved.
    bool Drop(const QPoint &pos, const QMimeData *data);
    bool IsDragActive() const { return m_dragActive; }

    // The "DLS" value: 8 bytes, group then item data; anything else reads as 0, 0.
    static QByteArray EncodeSelection(int nGroup, int nItemData);
    static void DecodeSelection(const QByteArray &value, int &nGroup, int &nItemData);
    static void ReadSavedSelection(int &nGroup, int &nItemData);
    static bool WriteSavedSelection(int nGroup, int nItemData);

    // After a language switch: the fixed nodes' names and every node's picture.
    void ReloadTexts();
    // The width at which the tree shows its widest open node whole.
    int LeastWidth() const;

signals:
    // Which category commands apply: a selection in the category group
    // (32844), a real category (32845, 32847, 32887).
    void categoryCommandsChanged(bool bCategoryGroup, bool bRealCategory);
    // The category menu for the selected category or the categories root.
    void categoryMenuRequested(const QPoint &globalPos, bool bCategoriesRoot);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QTreeWidgetItem *InsertNode(const QString &text, int nItemData, QTreeWidgetItem *parent, int nImage,
                                int nKind);
    // A node named by a language text, named again by ReloadTexts.
    QTreeWidgetItem *InsertFixedNode(unsigned int nTextID, int nItemData, QTreeWidgetItem *parent, int nImage,
                                     int nKind);
    void InsertFixedNodes();
    void BuildCategoryBranch();
    void InsertCategoryChildren(uint32_t nCatID, QTreeWidgetItem *node);
    void SelectSavedNode();
    void OnTreeSelChanged(int nItemData);
    void OnTreeRClick(const QPoint &globalPos);
    void SelectQuietly(QTreeWidgetItem *node);
    static QIcon NodeImage(int nImage);

    CQNDownloadDoc &m_doc;
    CQNDownloadTree *m_tree;
    int m_selectedGroup = GROUP_STATE;
    int m_selectedItemData = 0;
    bool m_dragActive = false;
    QTreeWidgetItem *m_dragStartNode = nullptr;
    QTreeWidgetItem *m_allDownloads = nullptr;
    QTreeWidgetItem *m_categoriesRoot = nullptr;
    QTreeWidgetItem *m_finished = nullptr;
};
