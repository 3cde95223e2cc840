/*
 * Draws a horizontal list header and keeps its columns' order, visibility and widths in a separate
 * table, m_table, which the Qt sections are made to follow. Changes made in code or from the
 * column menu go to the table first and then to the sections; drags by the user arrive as Qt
 * signals and are written back to the table. The m_syncing flag tells the two directions apart, so
 * that the header's own section changes are not taken for the user's. InitializeColumns has to
 * fill the table before a saved layout is applied, because the layout is parsed against the
 * table's column count.
 */
#include "app/list/QNFlatHeaderCtrl.h"

#include "core/list/ListColumns.h"
#include "core/list/ListRow.h"
#include "dialogs/common/DialogResources.h"
#include "dialogs/common/SkinColors.h"
#include "util/LanguageText.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

CQNFlatHeaderCtrl::CQNFlatHeaderCtrl(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    // With a minimum of zero the user can drag a column narrower than the limit Qt would otherwise
    // take from the style.
    setMinimumSectionSize(0);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionResized, this, &CQNFlatHeaderCtrl::OnSectionResized);
    connect(this, &QHeaderView::sectionMoved, this, &CQNFlatHeaderCtrl::OnSectionMoved);
}

// Starts from each column's nominal width and only ever widens it. For example, a nominal 60 with
// a widest typical cell text of 70 and a heading of 50 gives max(60, 70 + 12, 50 + 24) = 82.
std::vector<int> CQNFlatHeaderCtrl::DefaultColumnWidths() const
{
    // Room for the cell's one-pixel inset and the sort mark beside a heading.
    constexpr int kCellPadding = 12;
    constexpr int kHeadingPadding = 24;
    // Cells are drawn by the parent view, so they are measured in its font, while headings are
    // measured in the header's own.
    const QFontMetrics cellMetrics(parentWidget() ? parentWidget()->font() : font());
    const QFontMetrics headingMetrics(font());
    const std::vector<LIST_ROW> rows = TypicalListRows();
    std::vector<int> widths;
    for (int c = 0; c < kListColumnCount; ++c) {
        int width = kListColumns[c].nWidth;
        // The name and address take what the user gives them; the icon column is a picture.
        if (c != LIST_COLUMN_FILE_NAME && c != LIST_COLUMN_URL && c != LIST_COLUMN_ICON) {
            for (const LIST_ROW &row : rows)
                width = std::max(width, cellMetrics.horizontalAdvance(FormatListCell(row, c)) + kCellPadding);
            width = std::max(width,
                             headingMetrics.horizontalAdvance(CLanguageText::Load(kListColumns[c].nTextID))
                                 + kHeadingPadding);
        }
        widths.push_back(width);
    }
    return widths;
}

// Adds only the columns the table does not have yet, so a repeated call keeps the existing states.
// count() is zero until the header has a model with columns, so the model must be set first.
void CQNFlatHeaderCtrl::InitializeColumns()
{
    const std::vector<int> defaults = DefaultColumnWidths();
    for (int c = m_table.GetColumnStateCount(); c < count(); ++c) {
        const int width = c < kListColumnCount ? defaults[size_t(c)] : defaultSectionSize();
        m_table.InsertColumnState(c, true, width);
    }
    SyncSections();
}

void CQNFlatHeaderCtrl::InsertColumnState(int nIndex, bool bVisible, int nWidth)
{
    m_table.InsertColumnState(nIndex, bVisible, nWidth);
}

// When the table refuses the width, the section stays as it is. A hidden column's new width is
// kept in the table alone, and SyncSections applies it once the column is shown.
bool CQNFlatHeaderCtrl::SetColumnWidth(int nColumn, int nWidth)
{
    if (!m_table.SetColumnWidth(nColumn, nWidth))
        return false;
    if (m_table.IsColumnVisible(nColumn)) {
        m_syncing = true;
        resizeSection(nColumn, nWidth);
        m_syncing = false;
    }
    return true;
}

// The CanHide check applies to hiding only. The section's current size goes along to the table; Qt
// reports 0 for a section that is already hidden.
bool CQNFlatHeaderCtrl::ShowColumn(int nColumn, bool bShow)
{
    if (!bShow && !m_table.CanHide(nColumn))
        return false;
    if (!m_table.ShowColumn(nColumn, bShow, sectionSize(nColumn)))
        return false;
    SyncSections();
    return true;
}

// The command is the column number itself, as set by the column menu. A column that cannot be
// hidden is left alone.
void CQNFlatHeaderCtrl::OnCommand(int nCommand)
{
    if (m_table.CanHide(nCommand))
        ShowColumn(nCommand, !m_table.IsColumnVisible(nCommand));
}

void CQNFlatHeaderCtrl::ApplyLayout(const COLUMN_LAYOUT &layout)
{
    ApplyLayoutToTable(layout, m_table);
    SyncSections();
}

// A stored layout that does not parse for the present number of columns is replaced as a whole by
// the default one.
void CQNFlatHeaderCtrl::ApplyColumnLayout()
{
    COLUMN_LAYOUT layout;
    const QString defaults = DefaultColumnLayout(DefaultColumnWidths());
    if (!ParseColumnLayout(ReadColumnLayoutValue(defaults), m_table.GetColumnStateCount(), layout))
        ParseColumnLayout(defaults, m_table.GetColumnStateCount(), layout);
    ApplyLayout(layout);
}

bool CQNFlatHeaderCtrl::SaveColumnLayout() const
{
    return WriteColumnLayoutValue(FormatColumnLayout(GetLayout()));
}

// Makes the sections follow the table: order, hidden flags, widths.
void CQNFlatHeaderCtrl::SyncSections()
{
    // moveSection, resizeSection and hideSection emit the signals this class listens to. Without
    // the flag, OnSectionMoved would store a half-arranged order and call back into this method.
    m_syncing = true;
    const std::vector<int> &order = m_table.GetOrder();
    // Fills positions from the left, so a move never disturbs those already settled. With sections
    // 0, 1, 2 and table order 0, 2, 1, position 1 finds column 2 at 2 and moves it there; column 1
    // then already stands at position 2.
    for (int position = 0; position < static_cast<int>(order.size()) && position < count(); ++position) {
        const int from = visualIndex(order[static_cast<size_t>(position)]);
        if (from != position && from >= 0)
            moveSection(from, position);
    }
    for (int c = 0; c < m_table.GetColumnStateCount() && c < count(); ++c) {
        if (m_table.IsColumnVisible(c)) {
            showSection(c);
            resizeSection(c, m_table.GetColumnWidth(c));
        } else {
            hideSection(c);
        }
    }
    m_syncing = false;
}

// Hiding a section makes Qt report a size of 0; the visibility check also keeps such a size from
// replacing a hidden column's stored width.
void CQNFlatHeaderCtrl::OnSectionResized(int logicalIndex, int, int newSize)
{
    if (!m_syncing && m_table.IsColumnVisible(logicalIndex))
        m_table.SetColumnWidth(logicalIndex, newSize);
}

// Reads the complete order back from the sections instead of using the signal's indexes, then
// syncs so that the sections end in the order the table holds.
void CQNFlatHeaderCtrl::OnSectionMoved(int, int, int)
{
    if (m_syncing)
        return;
    std::vector<int> order;
    for (int position = 0; position < count(); ++position)
        order.push_back(logicalIndex(position));
    // A moved column stands no earlier than the first shown column: the
    // hidden ones keep the far left.
    int firstShown = 0;
    while (firstShown < count() && !m_table.IsColumnVisible(order[static_cast<size_t>(firstShown)]))
        ++firstShown;
    for (int position = 0; position < firstShown; ++position) {
        const int column = order[static_cast<size_t>(position)];
        if (m_table.IsColumnVisible(column)) {
            order.erase(order.begin() + position);
            order.insert(order.begin() + firstShown - 1, column);
        }
    }
    m_table.SetOrder(order);
    SyncSections();
}

// Returns null for a point beyond the last section or when sections are not clickable. The menu is
// a child of the header, and the caller arranges its earlier deletion.
QMenu *CQNFlatHeaderCtrl::BuildColumnMenu(const QPoint &pos)
{
    const int clicked = logicalIndexAt(pos);
    if (clicked < 0 || !sectionsClickable())
        return nullptr;
    // The fixed items, their order and texts come from the language's column
    // menu; the columns follow them.
    QMenu *menu = dialog_resources::PopupMenu(kColumnMenu, this);
    const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == clicked;
    const int align = ColumnAlign(clicked);
    auto *alignGroup = new QActionGroup(menu);
    // Runs before the column items are added: their data holds column numbers, which must not be
    // matched against these command ids.
    for (QAction *action : menu->actions()) {
        const int id = action->isSeparator() ? 0 : action->data().toInt();
        switch (id) {
        case ID_SORT_ASCENDING:
        case ID_SORT_DESCENDING:
            // Shows the sort state only: a click on the heading sorts.
            action->setCheckable(true);
            action->setChecked(sorted
                               && sortIndicatorOrder()
                                   == (id == ID_SORT_ASCENDING ? Qt::AscendingOrder : Qt::DescendingOrder));
            action->setEnabled(false);
            break;
        case ID_ALIGN_LEFT:
        case ID_ALIGN_CENTRE:
        case ID_ALIGN_RIGHT: {
            const int choice = AlignOfCommand(id);
            action->setCheckable(true);
            action->setChecked(choice == align);
            alignGroup->addAction(action);
            // The column and choice are captured by value because the action fires after this
            // method has returned.
            connect(action, &QAction::triggered, this,
                    [this, clicked, choice] { emit alignmentRequested(clicked, choice); });
            break;
        }
        default:
            break;
        }
    }
    menu->addSeparator();
    // Column 0 holds the icons and always stays.
    for (int c = 1; c < m_table.GetColumnStateCount(); ++c) {
        const QString title =
            model() ? model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
        QAction *action = menu->addAction(title);
        action->setCheckable(true);
        action->setChecked(m_table.IsColumnVisible(c));
        action->setData(c);
        connect(action, &QAction::triggered, this, [this, c] { OnCommand(c); });
    }
    return menu;
}

// Without a model or an alignment value the column counts as left-aligned.
int CQNFlatHeaderCtrl::ColumnAlign(int column) const
{
    const QVariant alignment =
        model() ? model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole) : QVariant();
    const Qt::Alignment flags = alignment.isValid() ? alignment.value<Qt::Alignment>() : Qt::AlignLeft;
    if (flags & Qt::AlignHCenter)
        return LISTALIGN_CENTRE;
    return flags & Qt::AlignRight ? LISTALIGN_RIGHT : LISTALIGN_LEFT;
}

int CQNFlatHeaderCtrl::AlignOfCommand(int command)
{
    switch (command) {
    case ID_ALIGN_CENTRE:
        return LISTALIGN_CENTRE;
    case ID_ALIGN_RIGHT:
        return LISTALIGN_RIGHT;
    default:
        return LISTALIGN_LEFT;
    }
}

// popup() returns at once, so the menu deletes itself on closing; otherwise one more menu would
// stay under the header after each right click.
void CQNFlatHeaderCtrl::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = BuildColumnMenu(event->pos());
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CQNFlatHeaderCtrl::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    painter->fillRect(rect, SkinColor(SKINCOLOR_HEADER));
    // The divider leaves two pixels free above and below: a 30-pixel section gets a 26-pixel line.
    // The lower bound of 0 covers sections under 4 pixels high.
    painter->fillRect(QRect(rect.x() + rect.width() - 1, rect.y() + 2, 1, std::max(0, rect.height() - 4)),
                      ColorFromRef(0x7E7E7E));
    painter->setPen(ColorFromRef(0xCACACA));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topLeft(), rect.topRight());
    QFont font = painter->font();
    font.setPixelSize(12);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const QRect textRect = rect.adjusted(2, 2, -2, -2);
    const QVariant alignment =
        model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole) : QVariant();
    const int flags = (alignment.isValid() ? alignment.toInt() : int(Qt::AlignLeft)) | Qt::AlignVCenter;
    const QString title =
        model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    // The text is shortened with the painter's metrics, taken after the font was set, so the
    // measured width matches what is drawn.
    painter->drawText(textRect, flags,
                      painter->fontMetrics().elidedText(title, Qt::ElideRight, textRect.width()));
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex && textRect.width() > 12) {
        // A small triangle at the right edge shows the sort direction.
        const int x = textRect.right() - 7;
        // With a right text edge of 97, x is 90 and the triangle spans 90 to 96 with its tip at
        // 93, pointing up for ascending order.
        const int y = textRect.center().y();
        QPolygon arrow;
        if (sortIndicatorOrder() == Qt::AscendingOrder)
            arrow << QPoint(x, y + 2) << QPoint(x + 6, y + 2) << QPoint(x + 3, y - 2);
        else
            arrow << QPoint(x, y - 2) << QPoint(x + 6, y - 2) << QPoint(x + 3, y + 2);
        painter->setBrush(ColorFromRef(0x7E7E7E));
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(arrow);
    }
    painter->restore();
}
