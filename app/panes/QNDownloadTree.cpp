/*
 * Passes what the user does in the category tree on to the pane that owns it. Selection changes
 * and right clicks travel as posted messages, so the pane handles them later from the event loop.
 * Drags go by direct call, because the pane's answer decides at once whether the event is
 * accepted. The drag handlers use the pane pointer without a check, so it must not be null.
 */
#include "app/panes/QNDownloadTree.h"

#include "app/panes/DownloadView.h"
#include "core/PaneMessages.h"
#include "core/PostedMessage.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMouseEvent>

namespace {

constexpr int kItemHeight = 20;

} // namespace

CQNDownloadTree::CQNDownloadTree(CDownloadView *pane)
    : QTreeWidget(pane)
    , m_pane(pane)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // Lets Qt measure one row and use its height for the rest; this holds because the style sheet
    // below fixes the height of every item.
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setIndentation(16);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    // Without this policy Qt would not emit customContextMenuRequested, and the second connection
    // below would never fire.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // No expand buttons: with double clicks kept from toggling, branches stay open.
    setStyleSheet(
        QStringLiteral(
            "QTreeView::item { height: %1px; } QTreeView::branch { image: none; border-image: none; }")
            .arg(kItemHeight));

    // Posted, as the pane applies a selection after the tree has settled.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        // The step through quint32 stops a negative value from filling the upper half: -1 travels
        // as 0xFFFFFFFF. With no current node the value is 0.
        auto *message = new CPostedMessage(UM_TREE_SELCHANGED,
                                           static_cast<quint64>(static_cast<quint32>(ItemData(current))));
        QCoreApplication::postEvent(m_pane, message);
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QPoint global = viewport()->mapToGlobal(pos);
        // The event queue owns and deletes the posted message. The x of a screen left of the main
        // one is negative, hence the same cast.
        QCoreApplication::postEvent(m_pane,
                                    new CPostedMessage(UM_TREE_RCLICK,
                                                       static_cast<quint64>(static_cast<quint32>(global.x())),
                                                       global.y()));
    });
}

int CQNDownloadTree::ItemData(const QTreeWidgetItem *node)
{
    return node ? node->data(0, ItemDataRole).toInt() : 0;
}

// A null node, or one whose role was never set, reads as 0 and so as NodeFixed.
CQNDownloadTree::NodeKind CQNDownloadTree::Kind(const QTreeWidgetItem *node)
{
    return node ? static_cast<NodeKind>(node->data(0, NodeKindRole).toInt()) : NodeFixed;
}

void CQNDownloadTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Branches stay as they are; the click still selects.
    event->accept();
}

void CQNDownloadTree::dragEnterEvent(QDragEnterEvent *event)
{
    // Refused data stops here, so the pane's DragEnter runs only for data it said it accepts.
    if (!m_pane->AcceptsDragData(event->mimeData())) {
        event->ignore();
        return;
    }
    m_pane->DragEnter();
    event->acceptProposedAction();
}

void CQNDownloadTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_pane->DragOver(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CQNDownloadTree::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_pane->DragLeave();
    event->accept();
}

void CQNDownloadTree::dropEvent(QDropEvent *event)
{
    // The base class is not called, so QTreeWidget adds no nodes of its own from the dropped data.
    if (m_pane->Drop(event->position().toPoint(), event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}
