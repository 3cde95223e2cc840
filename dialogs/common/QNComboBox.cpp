/*
 * A combo box that draws its drop-down rows through its own delegate and reports the user's
 * choices as posted events. For each row painted, the delegate asks the box for its settings and
 * ComboItemLayout for the rectangles. A choice fires activated, which posts a message with the
 * control id to the notify target or the parent widget.
 */
#include "dialogs/common/QNComboBox.h"

#include "core/PaneMessages.h"
#include "core/PostedMessage.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kIconSize = 16;
constexpr int kTextOffset = 25;
constexpr int kNoIconTextOffset = 2;

// Draws each item of the drop-down list as the layout function says.
class CComboItemDelegate : public QStyledItemDelegate
{
public:
    explicit CComboItemDelegate(CQNComboBox *box)
        : QStyledItemDelegate(box)
        , m_box(box)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        // The box's no-icon index starts at -1, which matches no row, so by default each row
        // reserves the icon slot even if its item has no icon.
        const COMBO_ITEM_LAYOUT layout =
            ComboItemLayout(option.rect, index.row() == m_box->GetNoIconItem(), kIconSize);
        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        if (!layout.icon.isEmpty() && !icon.isNull())
            icon.paint(painter, layout.icon);
        if (m_box->GetDrawText()) {
            painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
            painter->drawText(layout.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              index.data(Qt::DisplayRole).toString());
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // At least 20 pixels high, which leaves the 16-pixel icon two pixels above and below.
        size.setHeight(qMax(size.height(), kIconSize + 4));
        return size;
    }

private:
    // The box is also the delegate's QObject parent, so the delegate does not outlive this
    // pointer's target.
    CQNComboBox *m_box;
};

} // namespace

COMBO_ITEM_LAYOUT ComboItemLayout(const QRect &item, bool bNoIconItem, int nIconSize)
{
    COMBO_ITEM_LAYOUT layout;
    // For a row at 0,0 of 100x20 the icon goes to (1,2) and the text starts at x 26, or at x 3 for
    // the no-icon item. In a row lower than the icon, the icon starts at the row's top.
    QRect rest = item.adjusted(1, 0, -1, 0);
    if (bNoIconItem) {
        rest.setLeft(rest.left() + kNoIconTextOffset);
    } else {
        // Centred in the row's height, so a taller row keeps the icon inside it.
        const int top = rest.top() + qMax(0, (rest.height() - nIconSize) / 2);
        layout.icon = QRect(rest.left(), top, nIconSize, nIconSize);
        rest.setLeft(rest.left() + kTextOffset);
    }
    layout.text = rest;
    return layout;
}

CQNComboBox::CQNComboBox(int nControlID, QWidget *parent)
    : QComboBox(parent)
    , m_controlID(nControlID)
{
    setEditable(false);
    setIconSize(QSize(kIconSize, kIconSize));
    setItemDelegate(new CComboItemDelegate(this));
    // Only the user's choices: code that selects an item posts nothing.
    connect(this, &QComboBox::activated, this, [this] { PostSelectionChange(); });
}

void CQNComboBox::SetItemIcon(int nIndex, const QIcon &icon)
{
    if (nIndex >= 0 && nIndex < count())
        setItemIcon(nIndex, icon);
}

void CQNComboBox::SetDrawText(bool bDrawText)
{
    m_drawText = bDrawText;
    update();
}

void CQNComboBox::PostSelectionChange()
{
    // m_target turns null by itself when its object is destroyed, and the parent widget then
    // receives the messages again.
    QObject *target = m_target ? m_target.data() : parentWidget();
    // Posted, not sent: the receiver runs later from the event loop, and Qt deletes the event. The
    // last argument is 0, so the message does not carry the chosen index.
    if (target)
        QCoreApplication::postEvent(target,
                                    new CPostedMessage(UM_COMBO_SELCHANGE, static_cast<quint64>(m_controlID),
                                                       0));
}
