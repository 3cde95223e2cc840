/*
 * Builds the pane's filter tree and turns its selection, right clicks and drops into list views,
 * menu requests and category moves. The tree's notices arrive in event as posted messages;
 * OnTreeSelChanged records the group and item data, sets the list's view through the document and
 * announces which category commands fit. A drag borrows the selection as feedback, so DragEnter
 * must come first to keep the node that DragLeave and Drop put back. Item data repeats between
 * groups, so a selection is identified by both values together, and the registry value holds both.
 */
#include "app/panes/DownloadView.h"

#include "app/list/QNDownloadView.h"
#include "app/panes/QNDownloadTree.h"
#include "core/PaneMessages.h"
#include "core/PostedMessage.h"
#include "core/QNDownloadDoc.h"
#include "dialogs/common/LanguagePictures.h"
#include "platform/Registry.h"
#include "store/Settings.h"
#include "util/LanguageText.h"
#include "util/LittleEndian.h"
#include "util/RegistryRoutines.h"

#include <QApplication>
#include <QMimeData>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace {

// Icon ids of the tree's images, by image position.
constexpr unsigned int kImageIcons[] = {294, 298, 300, 301, 307, 302, 309, 305, 319, 296,
                                        303, 360, 361, 362, 297, 308, 304, 310, 306};
constexpr int kImageCount = static_cast<int>(std::size(kImageIcons));

// The item data is unique only within a group: 1 stands at the completed node, at the categories
// root and at the first finished child. Code that looks a node up by item data must therefore know
// its group as well.
struct FIXED_NODE
{
    unsigned int nTextID;
    int nItemData;
    int nImage;
};
constexpr FIXED_NODE kAllDownloads {138, 0, 0};
constexpr FIXED_NODE kIncomplete {137, 2, 2};
constexpr FIXED_NODE kStateNodes[] = {{132, 3, 3}, {255, 4, 4}, {256, 5, 5},
                                      {257, 6, 6}, {258, 7, 7}, {324, 8, 8}};
constexpr FIXED_NODE kCompleted {139, 1, 1};
constexpr FIXED_NODE kCategoriesRoot {140, 1, 9};
constexpr FIXED_NODE kFinished {259, 0, 10};
constexpr FIXED_NODE kFinishedNodes[] = {{260, 1, 11}, {261, 2, 12}, {262, 3, 13}};

// The store's top categories are read as children of this id. It equals the item data of the
// categories root, so selecting the root hands the same number to the list's view.
constexpr uint32_t kRootCategory = 1;

QString SectionKey()
{
    return CSettings::KeyPath() + QStringLiteral("\\MainFrame");
}

const QString kSelectionValue = QStringLiteral("DLS");

// Opens the node and the branches below it; leaves are passed over. The nodes must already be in
// the tree, as Qt keeps the open state in the view.
void ExpandAll(QTreeWidgetItem *node)
{
    if (node->childCount() == 0)
        return;
    node->setExpanded(true);
    for (int i = 0; i < node->childCount(); ++i)
        ExpandAll(node->child(i));
}

} // namespace

CDownloadView::CDownloadView(CQNDownloadDoc &doc, QWidget *parent)
    : QWidget(parent)
    , m_doc(doc)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_tree = new CQNDownloadTree(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    setFocusProxy(m_tree);

    // Filling the tree must not announce selections, since the nodes it would be classified by are
    // not all set yet.
    QSignalBlocker quiet(m_tree);
    InsertFixedNodes();
    BuildCategoryBranch();
    m_finished = InsertFixedNode(kFinished.nTextID, kFinished.nItemData, nullptr, kFinished.nImage,
                                 CQNDownloadTree::NodeFixed);
    for (const FIXED_NODE &n : kFinishedNodes)
        InsertFixedNode(n.nTextID, n.nItemData, m_finished, n.nImage, CQNDownloadTree::NodeFixed);
    QFont bold = QApplication::font();
    bold.setBold(true);
    for (QTreeWidgetItem *top : {m_allDownloads, m_categoriesRoot, m_finished}) {
        top->setFont(0, bold);
        ExpandAll(top);
    }
    // Unblocked before the saved node is selected, so that the tree can announce this selection
    // like one made by the user.
    quiet.unblock();
    SelectSavedNode();
}

// Saves what OnTreeSelChanged last recorded, not the tree's current item, so a node highlighted
// only as drag feedback is not written.
CDownloadView::~CDownloadView()
{
    WriteSavedSelection(m_selectedGroup, m_selectedItemData);
}

QIcon CDownloadView::NodeImage(int nImage)
{
    // A position outside the table falls back to the first category icon. With 19 images, icon
    // number 7 gives position 7 + 14 = 21 and so shows image 14.
    if (nImage < 0 || nImage >= kImageCount)
        nImage = kCategoryImageBase;
    return LanguageIcon(kImageIcons[nImage]);
}

QTreeWidgetItem *CDownloadView::InsertNode(const QString &text, int nItemData, QTreeWidgetItem *parent,
                                           int nImage, int nKind)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    node->setText(0, text);
    node->setIcon(0, NodeImage(nImage));
    // Keeps the position as it was given, so ReloadTexts can load the picture again after a
    // language switch.
    node->setData(0, CQNDownloadTree::ImageRole, nImage);
    node->setData(0, CQNDownloadTree::ItemDataRole, nItemData);
    node->setData(0, CQNDownloadTree::NodeKindRole, nKind);
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
    return node;
}

QTreeWidgetItem *CDownloadView::InsertFixedNode(unsigned int nTextID, int nItemData, QTreeWidgetItem *parent,
                                                int nImage, int nKind)
{
    QTreeWidgetItem *node = InsertNode(CLanguageText::Load(nTextID), nItemData, parent, nImage, nKind);
    // Only nodes made here carry a text id; ReloadTexts tells them from category nodes by it.
    node->setData(0, CQNDownloadTree::TextIdRole, nTextID);
    return node;
}

void CDownloadView::InsertFixedNodes()
{
    const int fixed = CQNDownloadTree::NodeFixed;
    m_allDownloads =
        InsertFixedNode(kAllDownloads.nTextID, kAllDownloads.nItemData, nullptr, kAllDownloads.nImage, fixed);
    QTreeWidgetItem *incomplete = InsertFixedNode(kIncomplete.nTextID, kIncomplete.nItemData, m_allDownloads,
                                                  kIncomplete.nImage, fixed);
    for (const FIXED_NODE &n : kStateNodes)
        InsertFixedNode(n.nTextID, n.nItemData, incomplete, n.nImage, fixed);
    InsertFixedNode(kCompleted.nTextID, kCompleted.nItemData, m_allDownloads, kCompleted.nImage, fixed);
}

void CDownloadView::ReloadTexts()
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        QTreeWidgetItem *node = *it;
        // A category node has no text id, so it keeps its own name and only its picture is loaded
        // again.
        const QVariant textId = node->data(0, CQNDownloadTree::TextIdRole);
        if (textId.isValid())
            node->setText(0, CLanguageText::Load(textId.toUInt()));
        node->setIcon(0, NodeImage(node->data(0, CQNDownloadTree::ImageRole).toInt()));
    }
}

int CDownloadView::LeastWidth() const
{
    constexpr int kSpare = 8; // so the last letter does not touch the pane's edge
    // Public through the base class: the tree's own widest open row.
    const auto *view = static_cast<const QAbstractItemView *>(m_tree);
    // Whatever of this pane is not the tree's rows: frames and the scroll bar.
    const int around = width() - m_tree->viewport()->width();
    // With a pane of 200, a viewport of 180 and a widest row of 150, the result is 150 + 20 + 8 =
    // 178. The lower bound of 0 covers a viewport that is wider than the pane, as can happen
    // before the first layout.
    return view->sizeHintForColumn(0) + std::max(around, 0) + kSpare;
}

void CDownloadView::BuildCategoryBranch()
{
    // The root must be set before the children go in, because FindCategoryNode searches from it to
    // recognise categories already placed.
    m_categoriesRoot = InsertFixedNode(kCategoriesRoot.nTextID, kCategoriesRoot.nItemData, nullptr,
                                       kCategoriesRoot.nImage, CQNDownloadTree::NodeCategoriesRoot);
    InsertCategoryChildren(kRootCategory, m_categoriesRoot);
}

void CDownloadView::InsertCategoryChildren(uint32_t nCatID, QTreeWidgetItem *node)
{
    std::vector<CATEGORY> children;
    m_doc.Store().GetChildCategories(nCatID, children);
    for (const CATEGORY &category : children) {
        // A damaged parent chain that loops back is walked once.
        if (FindCategoryNode(category.CATEGORYID))
            continue;
        // The child enters the tree before its own children are read, which is what stops a loop:
        // a category met again further down is found and skipped. A record that lists category 1
        // as a child is skipped too, since that id finds the root.
        QTreeWidgetItem *child =
            InsertNode(category.Name, static_cast<int>(category.CATEGORYID), node,
                       category.IconID + kCategoryImageBase, CQNDownloadTree::NodeCategory);
        InsertCategoryChildren(category.CATEGORYID, child);
    }
}

// Tests the start node, then its subtree, then moves on to the next sibling. A top-level start
// therefore runs on into the following groups: a search for 9 from the all-downloads node finds no
// state node and can end at category 9. Callers that need one group must check the result. Past
// the last sibling Qt returns null, which ends the loop.
QTreeWidgetItem *CDownloadView::FindNode(int nItemData, QTreeWidgetItem *start)
{
    for (QTreeWidgetItem *node = start; node;) {
        if (CQNDownloadTree::ItemData(node) == nItemData)
            return node;
        for (int i = 0; i < node->childCount(); ++i) {
            if (QTreeWidgetItem *found = FindNode(nItemData, node->child(i)))
                return found;
        }
        QTreeWidgetItem *parent = node->parent();
        const int index = parent ? parent->indexOfChild(node) : node->treeWidget()->indexOfTopLevelItem(node);
        node = parent ? parent->child(index + 1) : node->treeWidget()->topLevelItem(index + 1);
    }
    return nullptr;
}

QTreeWidgetItem *CDownloadView::FindCategoryNode(uint32_t nCatID) const
{
    if (!m_categoriesRoot)
        return nullptr;
    if (nCatID == kRootCategory)
        return m_categoriesRoot;
    // Only the categories' own subtree: the finished group after it carries
    // item data 1-3 too.
    for (int i = 0; i < m_categoriesRoot->childCount(); ++i) {
        // FindNode also visits the siblings after its start, but these still lie under the
        // categories root, so the search cannot leave the branch.
        QTreeWidgetItem *found = FindNode(static_cast<int>(nCatID), m_categoriesRoot->child(i));
        if (found && found->parent() != nullptr
            && CQNDownloadTree::Kind(found) == CQNDownloadTree::NodeCategory)
            return found;
    }
    return nullptr;
}

// Climbs to the top-level ancestor and compares it with the two roots kept as members. What
// matches neither, a null node included, counts as the category group.
int CDownloadView::ClassifyNode(const QTreeWidgetItem *node) const
{
    if (!node)
        return GROUP_CATEGORY;
    const QTreeWidgetItem *top = node;
    while (top->parent())
        top = top->parent();
    if (top == m_allDownloads)
        return GROUP_STATE;
    if (top == m_finished)
        return GROUP_FINISHED;
    return GROUP_CATEGORY;
}

void CDownloadView::SelectSavedNode()
{
    int group = 0;
    int data = 0;
    // A missing or malformed value reads as 0, 0, which selects the all-downloads node. An unknown
    // group number leaves the node null and ends at the same place.
    ReadSavedSelection(group, data);
    QTreeWidgetItem *node = nullptr;
    switch (group) {
    case GROUP_STATE:
        node = FindNode(data, m_allDownloads);
        break;
    case GROUP_CATEGORY:
        node = FindCategoryNode(static_cast<uint32_t>(data));
        break;
    case GROUP_FINISHED:
        node = FindNode(data, m_finished);
        break;
    default:
        break;
    }
    // The state group's search must stay in its group too.
    if (node && ClassifyNode(node) != group)
        node = nullptr;
    // A node that is gone (a deleted category) leaves every download shown.
    m_tree->setCurrentItem(node ? node : m_allDownloads);
    m_tree->scrollToItem(m_tree->currentItem());
}

uint32_t CDownloadView::GetSelectedItemData() const
{
    return static_cast<uint32_t>(CQNDownloadTree::ItemData(m_tree->currentItem()));
}

// Refuses ids 0 and 1, an id that already has a node, and a parent without one. The image position
// already includes the base of 14, unlike the icon number SetCategoryIcon takes: icon 3 comes in
// here as 17.
void CDownloadView::InsertCategoryItem(uint32_t nParentID, uint32_t nCatID, const QString &name, int nImage)
{
    QTreeWidgetItem *parent = FindCategoryNode(nParentID);
    if (!parent || nCatID <= kRootCategory || FindCategoryNode(nCatID))
        return;
    QSignalBlocker quiet(m_tree);
    InsertNode(name, static_cast<int>(nCatID), parent, nImage, CQNDownloadTree::NodeCategory);
    ExpandAll(parent);
    if (m_tree->currentItem())
        m_tree->scrollToItem(m_tree->currentItem());
}

void CDownloadView::DeleteCategoryItem(uint32_t nCatID)
{
    // The root is left out because id 1 would find it, and deleting a tree item deletes its
    // children with it, here the whole category branch.
    QTreeWidgetItem *node = nCatID == kRootCategory ? nullptr : FindCategoryNode(nCatID);
    if (!node)
        return;
    // Deleting the selected branch selects its parent, which the tree announces.
    if (m_dragStartNode && (m_dragStartNode == node || node->indexOfChild(m_dragStartNode) >= 0))
        m_dragStartNode = nullptr;
    delete node;
}

void CDownloadView::SetCategoryIcon(uint32_t nCatID, int nIconNumber)
{
    if (QTreeWidgetItem *node = nCatID == kRootCategory ? nullptr : FindCategoryNode(nCatID)) {
        node->setIcon(0, NodeImage(nIconNumber + kCategoryImageBase));
        // The stored position must change along with the icon, or the next ReloadTexts would bring
        // the old picture back.
        node->setData(0, CQNDownloadTree::ImageRole, nIconNumber + kCategoryImageBase);
    }
}

void CDownloadView::RenameCategoryItem(uint32_t nCatID, const QString &name)
{
    // The root's name is a language text that ReloadTexts sets again, so it cannot be renamed
    // here.
    if (QTreeWidgetItem *node = nCatID == kRootCategory ? nullptr : FindCategoryNode(nCatID))
        node->setText(0, name);
}

bool CDownloadView::event(QEvent *event)
{
    // Posted messages end here whether or not their number is known; other events go on to
    // QWidget.
    if (event->type() == CPostedMessage::EventType()) {
        const auto *message = static_cast<CPostedMessage *>(event);
        switch (message->Message()) {
        case UM_TREE_SELCHANGED:
            OnTreeSelChanged(static_cast<int>(static_cast<quint32>(message->WParam())));
            return true;
        case UM_TREE_RCLICK:
            // The narrowing to a signed 32-bit value restores negative coordinates, which occur on
            // a monitor to the left of the primary one.
            OnTreeRClick(QPoint(static_cast<int>(static_cast<qint32>(message->WParam())),
                                static_cast<int>(message->LParam())));
            return true;
        default:
            return true;
        }
    }
    return QWidget::event(event);
}

void CDownloadView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_tree->setFocus();
}

void CDownloadView::OnTreeSelChanged(int nItemData)
{
    // A selection message handled during a drag is dropped, so neither the list's view nor the
    // selection to be saved changes.
    if (m_dragActive)
        return;
    QTreeWidgetItem *node = m_tree->currentItem();
    m_selectedGroup = ClassifyNode(node);
    m_selectedItemData = nItemData;
    m_doc.ListService().SetView(m_selectedGroup, m_selectedItemData, true);
    const bool categoryGroup = m_selectedGroup == GROUP_CATEGORY;
    // The categories root lies in the category group but is no category itself. The signal thus
    // carries true, false for the root, true, true for a category and false, false for a state
    // node.
    const bool realCategory = CQNDownloadTree::Kind(node) == CQNDownloadTree::NodeCategory;
    emit categoryCommandsChanged(categoryGroup, realCategory);
}

void CDownloadView::OnTreeRClick(const QPoint &globalPos)
{
    // The menu works on the selected node, wherever the click was.
    const QTreeWidgetItem *node = m_tree->currentItem();
    const CQNDownloadTree::NodeKind kind = CQNDownloadTree::Kind(node);
    if (!node || kind == CQNDownloadTree::NodeFixed)
        return;
    emit categoryMenuRequested(globalPos, kind == CQNDownloadTree::NodeCategoriesRoot);
}

void CDownloadView::SelectQuietly(QTreeWidgetItem *node)
{
    // Feedback during a drag changes no view.
    QSignalBlocker quiet(m_tree);
    m_tree->setCurrentItem(node);
}

bool CDownloadView::AcceptsDragData(const QMimeData *data) const
{
    return data && data->hasFormat(CQNDownloadView::DragMimeType());
}

void CDownloadView::DragEnter()
{
    // The node to return to. DragOver already uses it when the pointer is over no node, so it has
    // to be set before the first move.
    m_dragStartNode = m_tree->currentItem();
    m_dragActive = true;
}

bool CDownloadView::DragOver(const QPoint &pos)
{
    QTreeWidgetItem *node = m_tree->itemAt(pos);
    if (!node) {
        SelectQuietly(m_dragStartNode);
        return false;
    }
    // Any node under the pointer is highlighted, also one that takes no drop; only the return
    // value tells them apart.
    SelectQuietly(node);
    return CQNDownloadTree::Kind(node) == CQNDownloadTree::NodeCategory;
}

void CDownloadView::DragLeave()
{
    SelectQuietly(m_dragStartNode);
    m_dragActive = false;
}

bool CDownloadView::Drop(const QPoint &pos, const QMimeData *data)
{
    SelectQuietly(m_dragStartNode);
    m_dragActive = false;
    const QTreeWidgetItem *node = m_tree->itemAt(pos);
    // The kind must be tested before the item data is used as a category id. Without it, a drop on
    // the finished child with item data 2 would move the downloads into category 2.
    if (!node || CQNDownloadTree::Kind(node) != CQNDownloadTree::NodeCategory || !AcceptsDragData(data))
        return false;
    const std::vector<uint32_t> ids =
        CQNDownloadView::DecodeDragIDs(data->data(CQNDownloadView::DragMimeType()));
    if (ids.empty())
        return false;
    // Counts as a drop only when the document reports at least one moved download.
    return m_doc.MoveToCategory(ids, static_cast<uint32_t>(CQNDownloadTree::ItemData(node))) > 0;
}

// Two little-endian 32-bit numbers, whatever the machine's byte order. Group 1 with item data 5
// becomes 01 00 00 00 05 00 00 00.
QByteArray CDownloadView::EncodeSelection(int nGroup, int nItemData)
{
    QByteArray value(8, '\0');
    auto *bytes = reinterpret_cast<uint8_t *>(value.data());
    le::WriteU32(bytes, static_cast<uint32_t>(nGroup));
    le::WriteU32(bytes + 4, static_cast<uint32_t>(nItemData));
    return value;
}

void CDownloadView::DecodeSelection(const QByteArray &value, int &nGroup, int &nItemData)
{
    // Cleared first, so a value of the wrong length leaves both outputs defined.
    nGroup = 0;
    nItemData = 0;
    if (value.size() != 8)
        return;
    const auto *bytes = reinterpret_cast<const uint8_t *>(value.constData());
    nGroup = static_cast<int>(le::ReadU32(bytes));
    nItemData = static_cast<int>(le::ReadU32(bytes + 4));
}

void CDownloadView::ReadSavedSelection(int &nGroup, int &nItemData)
{
    QByteArray value;
    HKEY key = nullptr;
    // RegCreateKey opens the key or creates it, so even a first read leaves the section in place.
    // If the call fails, the value stays empty and decodes as 0, 0.
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, SectionKey(), &key) == platform::ERROR_SUCCESS) {
        CByteBuffer data;
        RegReadBinary(key, kSelectionValue, data, CByteBuffer());
        value = QByteArray(reinterpret_cast<const char *>(data.GetData()), static_cast<int>(data.GetSize()));
        platform::RegCloseKey(key);
    }
    DecodeSelection(value, nGroup, nItemData);
}

// False when the key cannot be opened or the write fails; an opened key is closed either way. The
// destructor ignores the result, so a failed save only means that the earlier selection comes
// back.
bool CDownloadView::WriteSavedSelection(int nGroup, int nItemData)
{
    HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, SectionKey(), &key) != platform::ERROR_SUCCESS)
        return false;
    const QByteArray value = EncodeSelection(nGroup, nItemData);
    const bool written =
        RegWriteBinary(key, kSelectionValue, value.constData(), static_cast<quint32>(value.size())) != 0;
    platform::RegCloseKey(key);
    return written;
}
