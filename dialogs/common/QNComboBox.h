#pragma once

#include <QComboBox>
#include <QPointer>
#include <QRect>

// Where an item of an icon combo box draws: the icon at the top-left of the
// item rectangle (inset one pixel left and right), the text 25 pixels further
// right, or 2 pixels from the left edge for the item drawn without an icon slot.
struct COMBO_ITEM_LAYOUT
{
    QRect icon; // empty for the no-icon item
    QRect text;
};
COMBO_ITEM_LAYOUT ComboItemLayout(const QRect &item, bool bNoIconItem, int nIconSize);

// A read-only combo box with an icon in front of each item. Every selection
// the user makes reaches the parent widget as a posted CPostedMessage
// UM_COMBO_SELCHANGE with wParam = the box's control id, so a host with
// several boxes handles them in one place. Selections made by code post
// nothing (a refresh must not apply itself again).
//
// Host: `new CQNComboBox(nControlID, parent)`, then addItem(text, data) and
// SetItemIcon(index, icon); the host's event() receives the messages
// (SetNotifyTarget when the box sits in an inner widget of the host).
class CQNComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CQNComboBox(int nControlID, QWidget *parent = nullptr);

    // The icon of the item at that index; an index without an item is ignored.
    void SetItemIcon(int nIndex, const QIcon &icon);
    // False: items show their icon only (an icon chooser).
    void SetDrawText(bool bDrawText);
    bool GetDrawText() const { return m_drawText; }
    int GetNoIconItem() const { return m_noIconItem; }
    // Where the messages go when a layout put the box inside an inner widget
    // of its host; null: the parent widget.
    void SetNotifyTarget(QObject *target) { m_target = target; }

private:
    void PostSelectionChange();

    int m_controlID;
    bool m_drawText = true;
    int m_noIconItem = -1;
    QPointer<QObject> m_target;
};
