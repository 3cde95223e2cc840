#pragma once

#include <QTreeWidget>

class CDownloadView;

// The tree of the category pane. A selection change and a right click are
// posted to the pane (UM_TREE_SELCHANGED with the node's item data,
// UM_TREE_RCLICK with the cursor's screen position); a double click never
// expands or collapses a branch. Drags over the tree go to the pane, which
// decides what a drop does.
class CQNDownloadTree : public QTreeWidget
{
    Q_OBJECT

public:
    // Roles of a node's data.
    enum : int {
        ItemDataRole = Qt::UserRole,
        NodeKindRole = Qt::UserRole + 1,
        TextIdRole = Qt::UserRole + 2, // fixed nodes: the language text of the name
        ImageRole = Qt::UserRole + 3,  // the position of the node's picture
    };
    // What a node is: one of the fixed nodes, the categories root, a category.
    enum NodeKind : int { NodeFixed = 0, NodeCategoriesRoot = 1, NodeCategory = 2 };

    explicit CQNDownloadTree(CDownloadView *pane);

    static int ItemData(const QTreeWidgetItem *node);
    static NodeKind Kind(const QTreeWidgetItem *node);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    CDownloadView *m_pane;
};
