// The category pane: its fixed nodes and categories, the list view a
// selection sets, the category operations that must stay inside the category
// branch, the saved selection, drops of downloads on categories and the menu.
#include "support/gui/PaneTestSupport.h"

#include "app/list/QNDownloadView.h"
#include "app/panes/DownloadView.h"
#include "app/panes/QNDownloadTree.h"
#include "core/PaneMessages.h"
#include "core/PostedMessage.h"
#include "core/list/ListColumns.h"
#include "support/gui/Screenshots.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTreeWidgetItem>

using namespace quarn::test;

namespace {

// Drives the category pane alone, on a document but without a main window. Tests put categories
// and downloads into the store first and then call MakePane, which builds the tree from them. A
// selection in the tree reaches the list service and the command signal through the event loop, so
// checks on either side wait with PumpUntil or PumpFor. Nodes are known by a group and an item
// number; the numbers repeat between groups, and several tests turn on that.
class CategoryPaneTest : public OnePaneTest<CDownloadView>
{
protected:
    void SetUp() override
    {
        OnePaneTest::SetUp();
        ASSERT_TRUE(doc->OnNewDocument());
    }

    // Not part of SetUp, so that a test can fill the store before the pane reads it, and can build
    // the pane again to stand for a new start.
    void MakePane() { ShowPane(std::make_unique<CDownloadView>(*doc), 240, 520, 50); }

    // Adds to the store only, with no tree node, which is why the tests call it before MakePane.
    uint32_t AddCategory(uint32_t parent, const QString &name, int icon = 0)
    {
        uint32_t id = 0;
        EXPECT_TRUE(doc->Store().AddCategory(parent, id, name, DownloadFolder(), icon, QString()));
        return id;
    }

    QPoint CentreOf(QTreeWidgetItem *node) const
    {
        // visualItemRect works in viewport coordinates and is empty for an item that can't be
        // seen, so the node is scrolled into view first. A later scroll makes the returned point
        // wrong.
        pane->Tree()->scrollToItem(node);
        return pane->Tree()->visualItemRect(node).center();
    }

    static std::unique_ptr<QMimeData> DragOf(const std::vector<uint32_t> &ids)
    {
        // Uses the list view's own type name and encoding, so the pane sees the same data as in a
        // drag from the list.
        auto data = std::make_unique<QMimeData>();
        data->setData(CQNDownloadView::DragMimeType(), CQNDownloadView::EncodeDragIDs(ids));
        return data;
    }
};

TEST_F(CategoryPaneTest, FixedNodesThenTheCategoryTreeThenFinished)
{
    // Parent 1 is the categories root. Live is then added with Music's new id, so the parent has
    // to be stored first.
    const uint32_t music = AddCategory(1, QStringLiteral("Music"), 2);
    const uint32_t live = AddCategory(music, QStringLiteral("Live"), 3);
    MakePane();
    CQNDownloadTree *tree = pane->Tree();
    ASSERT_EQ(3, tree->topLevelItemCount());
    QTreeWidgetItem *all = tree->topLevelItem(0);
    EXPECT_EQ(QStringLiteral("All Downloads"), all->text(0));
    EXPECT_TRUE(all->font(0).bold());
    ASSERT_EQ(2, all->childCount());
    QTreeWidgetItem *incomplete = all->child(0);
    // The item numbers of the six state nodes in display order: index 0 carries 3 and index 5,
    // "Scheduled", carries 8.
    const int kStateData[] = {3, 4, 5, 6, 7, 8};
    ASSERT_EQ(6, incomplete->childCount());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(kStateData[i], CQNDownloadTree::ItemData(incomplete->child(i)));
    EXPECT_EQ(QStringLiteral("Scheduled"), incomplete->child(5)->text(0));
    EXPECT_EQ(1, CQNDownloadTree::ItemData(all->child(1)));

    QTreeWidgetItem *root = tree->topLevelItem(1);
    EXPECT_EQ(QStringLiteral("Categories"), root->text(0));
    EXPECT_EQ(CQNDownloadTree::NodeCategoriesRoot, CQNDownloadTree::Kind(root));
    // The four built-in categories, then the user's, with its child below it.
    ASSERT_EQ(5, root->childCount());
    // Live isn't among the root's five children: four are built in, the fifth is Music, and Live
    // counts as Music's child.
    QTreeWidgetItem *musicNode = pane->FindCategoryNode(music);
    ASSERT_NE(nullptr, musicNode);
    EXPECT_EQ(root, musicNode->parent());
    ASSERT_EQ(1, musicNode->childCount());
    EXPECT_EQ(static_cast<int>(live), CQNDownloadTree::ItemData(musicNode->child(0)));
    EXPECT_TRUE(musicNode->isExpanded());

    QTreeWidgetItem *finished = tree->topLevelItem(2);
    ASSERT_EQ(3, finished->childCount());
    EXPECT_EQ(QStringLiteral("Last 30 Days"), finished->child(2)->text(0));
    for (QTreeWidgetItem *node : {all, incomplete, root, musicNode, finished, finished->child(0)})
        EXPECT_FALSE(node->icon(0).isNull()) << node->text(0).toStdString();

    // A double click leaves a branch as it was.
    const QPoint at = CentreOf(all);
    // The event goes to the viewport, the widget on which an item view receives its mouse input.
    // By default a Qt tree folds an expanded branch on a double click, so the pane has to suppress
    // that.
    QMouseEvent click(QEvent::MouseButtonDblClick, at, pane->Tree()->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane->Tree()->viewport(), &click);
    EXPECT_TRUE(all->isExpanded());
    SaveScreenshot(*pane, QStringLiteral("category-pane"), QStringLiteral("tree"));
}

TEST_F(CategoryPaneTest, ASelectionSetsTheListViewAndTheCategoryCommands)
{
    const uint32_t music = AddCategory(1, QStringLiteral("Music"));
    // One download inside Music and one without a category: Music must list one row and "All
    // Downloads" two.
    const uint32_t song = AddDownload(QStringLiteral("song.mp3"), STATUS_NOT_STARTED, music);
    AddDownload(QStringLiteral("tool.zip"));
    MakePane();
    QSignalSpy commands(pane.get(), &CDownloadView::categoryCommandsChanged);
    CQNDownloadTree *tree = pane->Tree();
    const struct
    {
        // Each row names a node with the group and number it should set. The number means
        // something only together with the group: 1 is "completed" in group 0 but the categories
        // root in group 1. "All Downloads" comes last because it is the node selected at first
        // start, and selecting the current node again would send no signal.
        QTreeWidgetItem *node;
        int group;
        int data;
        bool categoryGroup;
        bool realCategory;
    } kCases[] = {
        {tree->topLevelItem(0)->child(0)->child(2), 0, 5, false, false}, // failed
        {tree->topLevelItem(0)->child(1), 0, 1, false, false},           // completed
        {pane->CategoriesRootNode(), 1, 1, true, false},
        {pane->FindCategoryNode(music), 1, static_cast<int>(music), true, true},
        {tree->topLevelItem(2)->child(1), 2, 2, false, false}, // finished within 7 days
        {tree->topLevelItem(0), 0, 0, false, false},
    };
    for (const auto &c : kCases) {
        // Emptied before the selection, so the count of 1 can only come from this row.
        commands.clear();
        tree->setCurrentItem(c.node);
        ASSERT_TRUE(PumpUntil([&] { return commands.count() == 1; })) << c.node->text(0).toStdString();
        EXPECT_EQ(c.group, doc->ListService().GetViewKind()) << c.node->text(0).toStdString();
        EXPECT_EQ(c.data, doc->ListService().GetViewId());
        EXPECT_EQ(c.group, pane->GetSelectedGroup());
        EXPECT_EQ(static_cast<uint32_t>(c.data), pane->GetSelectedItemData());
        // The first argument tells whether the node is in the category group, the second whether
        // it is a category proper. The root gives true and false, Music true and true.
        EXPECT_EQ(c.categoryGroup, commands.first().at(0).toBool());
        EXPECT_EQ(c.realCategory, commands.first().at(1).toBool());
    }

    // The list then holds what the node stands for.
    CListService &list = doc->ListService();
    // The list is fetched apart from the selection and takes effect only when adopted, so each
    // pass adopts what has arrived and then compares the row count.
    auto rowsAfterFetch = [&](uint32_t count) {
        return PumpUntil([&] {
            list.AdoptFetchedList();
            return list.GetCount() == count;
        });
    };
    tree->setCurrentItem(pane->FindCategoryNode(music));
    ASSERT_TRUE(rowsAfterFetch(1));
    // Waiting for the count first makes row 0 valid to read.
    EXPECT_EQ(song, list.GetItemId(0));
    tree->setCurrentItem(pane->AllDownloadsNode());
    EXPECT_TRUE(rowsAfterFetch(2));
}

TEST_F(CategoryPaneTest, CategoryOperationsNeverTouchTheFinishedGroup)
{
    MakePane();
    QTreeWidgetItem *finished = pane->FinishedNode();
    // The search of the fixed nodes runs on through the following groups.
    EXPECT_EQ(pane->CategoriesRootNode(), CDownloadView::FindNode(1, pane->CategoriesRootNode()));
    // Item 0 isn't in the category branch, so the search runs on and ends at the finished node,
    // whose number is 0. A category operation using the bare search could therefore hit the wrong
    // group.
    EXPECT_EQ(finished, CDownloadView::FindNode(0, pane->CategoriesRootNode()));

    // With categories 2 and 3 gone from the store and the tree, the only nodes after the root that
    // still carry 2 and 3 are "Last 7 Days" and "Last 30 Days".
    ASSERT_TRUE(doc->Store().DeleteCategory(2));
    ASSERT_TRUE(doc->Store().DeleteCategory(3));
    pane->DeleteCategoryItem(2);
    pane->DeleteCategoryItem(3);
    EXPECT_EQ(nullptr, pane->FindCategoryNode(2));
    // Gone categories 2 and 3 must not find the finished nodes with item data 2 and 3.
    pane->DeleteCategoryItem(2);
    // If the search left the category branch, this would rename "Last 30 Days".
    pane->RenameCategoryItem(3, QStringLiteral("Renamed"));
    pane->SetCategoryIcon(2, 4);
    // Parent 3 no longer exists, so the new node must be dropped and not attached to the finished
    // node with the number 3.
    pane->InsertCategoryItem(3, 77, QStringLiteral("Orphan"), 14);
    ASSERT_EQ(3, finished->childCount());
    EXPECT_EQ(QStringLiteral("Last 7 Days"), finished->child(1)->text(0));
    EXPECT_EQ(QStringLiteral("Last 30 Days"), finished->child(2)->text(0));
    EXPECT_EQ(nullptr, pane->FindCategoryNode(77));

    // Insert, rename and delete on a real parent.
    pane->InsertCategoryItem(1, 40, QStringLiteral("Books"), 14);
    // Category 40 has just been inserted, which makes it a valid parent. Parents have to be in the
    // tree before their children.
    pane->InsertCategoryItem(40, 41, QStringLiteral("Comics"), 15);
    QTreeWidgetItem *comics = pane->FindCategoryNode(41);
    ASSERT_NE(nullptr, comics);
    EXPECT_EQ(pane->FindCategoryNode(40), comics->parent());
    pane->RenameCategoryItem(41, QStringLiteral("Strips"));
    EXPECT_EQ(QStringLiteral("Strips"), comics->text(0));
    // Deleting a node deletes its children as well, so `comics` must not be used from here on.
    pane->DeleteCategoryItem(40);
    EXPECT_EQ(nullptr, pane->FindCategoryNode(41));
    // The root is no category of its own.
    pane->DeleteCategoryItem(1);
    // An item reports its tree only while it belongs to one, so a non-null result shows that the
    // root was not removed.
    EXPECT_NE(nullptr, pane->CategoriesRootNode()->treeWidget());
}

TEST_F(CategoryPaneTest, TheSelectionIsKeptInDLS)
{
    const uint32_t music = AddCategory(1, QStringLiteral("Music"));
    {
        MakePane(); // first start: no value
        EXPECT_EQ(pane->AllDownloadsNode(), pane->Tree()->currentItem());
        // Lets the starting selection reach the list service before another one is made.
        ASSERT_TRUE(PumpUntil([&] { return doc->ListService().GetViewKind() == 0; }));
        pane->Tree()->setCurrentItem(pane->FindCategoryNode(music));
        // The new view has to arrive before the pane is destroyed, since the pane's selection is
        // what the next lines read back.
        PumpUntil([&] { return doc->ListService().GetViewId() == static_cast<int>(music); });
        pane.reset();
    }
    // Neither -1 is an expected result, so both values must really have been read.
    int group = -1;
    int data = -1;
    CDownloadView::ReadSavedSelection(group, data);
    EXPECT_EQ(1, group);
    EXPECT_EQ(static_cast<int>(music), data);
    EXPECT_EQ(QByteArray::fromHex("0100000006000000").size(), CDownloadView::EncodeSelection(1, 6).size());
    // Eight bytes: two 32-bit numbers, lowest byte first, the group before the item. Group 2 and
    // item 3 give 02 00 00 00 03 00 00 00.
    EXPECT_EQ(QByteArray::fromHex("0200000003000000"), CDownloadView::EncodeSelection(2, 3));

    MakePane();
    EXPECT_EQ(pane->FindCategoryNode(music), pane->Tree()->currentItem());
    // Restoring must also set the list's view, not just mark the node in the tree.
    ASSERT_TRUE(PumpUntil([&] { return doc->ListService().GetViewId() == static_cast<int>(music); }));
    pane.reset();

    // A saved category that is gone, or a value of the wrong length, shows every download.
    const struct
    {
        // The rows are category 3, deleted just below; 999, which was never added; a value of 14
        // hex digits, so seven bytes instead of eight; and group 7, for which the tree has no
        // node.
        QByteArray value;
    } kGone[] = {{CDownloadView::EncodeSelection(1, 3)},
                 {CDownloadView::EncodeSelection(1, 999)},
                 {QByteArray::fromHex("02000000010000")},
                 {CDownloadView::EncodeSelection(7, 1)}};
    ASSERT_TRUE(doc->Store().DeleteCategory(3));
    for (const auto &c : kGone) {
        int g = 0;
        int d = 0;
        // The raw value goes through the decoder, and what it makes of the value is saved, so the
        // pane starts from that result.
        CDownloadView::DecodeSelection(c.value, g, d);
        CDownloadView::WriteSavedSelection(g, d);
        MakePane();
        EXPECT_EQ(pane->AllDownloadsNode(), pane->Tree()->currentItem()) << c.value.toHex().toStdString();
        // The pane must be gone before the next round writes its value, because a pane's own
        // selection ends up in the same saved setting.
        pane.reset();
    }
    // The finished group's own nodes come back.
    CDownloadView::WriteSavedSelection(2, 3);
    MakePane();
    // Item 3 of the finished group is its third child, "Last 30 Days", hence index 2.
    EXPECT_EQ(pane->FinishedNode()->child(2), pane->Tree()->currentItem());
}

TEST_F(CategoryPaneTest, DownloadsDroppedOnACategoryMoveThere)
{
    const uint32_t music = AddCategory(1, QStringLiteral("Music"));
    const uint32_t a = AddDownload(QStringLiteral("a.mp3"));
    const uint32_t b = AddDownload(QStringLiteral("b.mp3"));
    MakePane();
    // Hovering moves the current item as feedback; this node is what the selection must return to
    // afterwards.
    QTreeWidgetItem *start = pane->Tree()->currentItem();
    const auto ids = DragOf({a, b});

    // Which places take the drop.
    const struct
    {
        // Built-in and added categories alike take a drop. The categories root doesn't, nor do the
        // nodes of the other groups, although item numbers there can equal a category's id.
        QTreeWidgetItem *node;
        bool accepts;
    } kPlaces[] = {
        {pane->FindCategoryNode(music), true},   {pane->FindCategoryNode(2), true},
        {pane->CategoriesRootNode(), false},     {pane->AllDownloadsNode(), false},
        {pane->FinishedNode()->child(1), false},
    };
    pane->DragEnter();
    for (const auto &p : kPlaces) {
        EXPECT_EQ(p.accepts, pane->DragOver(CentreOf(p.node))) << p.node->text(0).toStdString();
        // The hovered node becomes current even where the drop is refused.
        EXPECT_EQ(p.node, pane->Tree()->currentItem()); // feedback
    }
    // A point just above the lower edge, below the last node: with nothing under it the drop is
    // refused and the starting node is current again.
    EXPECT_FALSE(pane->DragOver(QPoint(5, pane->Tree()->viewport()->height() - 2)));
    EXPECT_EQ(start, pane->Tree()->currentItem());
    pane->DragLeave();
    // Selection notices come through the event loop. Without this wait the next two checks would
    // pass even if hovering had changed the view.
    PumpFor(50);
    // The feedback changed no view.
    EXPECT_EQ(0, doc->ListService().GetViewKind());
    EXPECT_EQ(0, doc->ListService().GetViewId());

    // Drops elsewhere, and an empty drag list, move nothing.
    for (QTreeWidgetItem *node : {pane->CategoriesRootNode(), pane->AllDownloadsNode()}) {
        // A drop ends the drag, so each attempt needs its own DragEnter.
        pane->DragEnter();
        EXPECT_FALSE(pane->Drop(CentreOf(node), ids.get()));
    }
    pane->DragEnter();
    // The temporary mime data lives until the end of the whole expression, so the plain pointer is
    // valid throughout the call. The place would accept a drop, so the refusal comes from the
    // empty list.
    EXPECT_FALSE(pane->Drop(CentreOf(pane->FindCategoryNode(music)), DragOf({}).get()));
    EXPECT_EQ(0u, Item(a).CatID);

    // Through the tree's own drag events, as a drag from the list arrives.
    QWidget *viewport = pane->Tree()->viewport();
    // Worked out once for all three events; nothing in between may scroll the tree.
    const QPoint target = CentreOf(pane->FindCategoryNode(music));
    // Enter, move and drop are sent in the order Qt would deliver them. Qt sends the later ones
    // only when the enter is accepted, but sendEvent doesn't enforce that, so acceptance is
    // checked at each step.
    QDragEnterEvent enter(target, Qt::CopyAction, ids.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(target, Qt::CopyAction, ids.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(target), Qt::CopyAction, ids.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    // Both ids travelled in one drag, so both downloads must have moved.
    EXPECT_EQ(music, Item(a).CatID);
    EXPECT_EQ(music, Item(b).CatID);
    EXPECT_EQ(start, pane->Tree()->currentItem());
    // The drop itself ends the drag; no leave event follows it.
    EXPECT_FALSE(pane->IsDragActive());

    // Anything but the list's drag is refused at the door.
    QMimeData text;
    text.setText(QStringLiteral("http://example.com/x"));
    QDragEnterEvent other(target, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &other);
    // Plain text lacks the list's mime type, so the enter event is refused before any position
    // matters.
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(CategoryPaneTest, TheCategoryMenuFollowsTheSelection)
{
    const uint32_t music = AddCategory(1, QStringLiteral("Music"));
    MakePane();
    QSignalSpy menu(pane.get(), &CDownloadView::categoryMenuRequested);
    const struct
    {
        QTreeWidgetItem *node;
        int shown; // -1 none, else the root flag
    } kCases[] = {
        {pane->AllDownloadsNode(), -1},
        {pane->FinishedNode()->child(0), -1},
        {pane->CategoriesRootNode(), 1},
        {pane->FindCategoryNode(music), 0},
    };
    for (const auto &c : kCases) {
        menu.clear();
        // The message is posted after the selection is made, so the menu is judged by this row's
        // node and not by the one under the given point.
        pane->Tree()->setCurrentItem(c.node);
        // A right click at the top of the tree, on whatever node is there.
        QCoreApplication::postEvent(pane.get(), new CPostedMessage(UM_TREE_RCLICK, 100, 200));
        // postEvent takes ownership of the message and delivers it later. The wait is a fixed time
        // because two rows expect nothing to happen, which leaves no condition to wait for.
        PumpFor(30);
        if (c.shown < 0) {
            EXPECT_EQ(0, menu.count()) << c.node->text(0).toStdString();
        } else {
            ASSERT_EQ(1, menu.count()) << c.node->text(0).toStdString();
            // The message's two numbers come back as the point at which the menu is to open.
            EXPECT_EQ(QPoint(100, 200), menu.first().at(0).toPoint());
            // The second argument is true for the categories root (shown 1) and false for a
            // category such as Music (shown 0).
            EXPECT_EQ(c.shown == 1, menu.first().at(1).toBool());
        }
    }
}

} // namespace
