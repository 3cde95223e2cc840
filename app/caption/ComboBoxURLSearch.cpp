/*
 * An editable box whose edit field paints two pictures over its margins, and whose clicks, focus
 * changes and Enter key are caught by an event filter. PlaceIcons works out the picture areas from
 * the field's size, and both the painting and the click routing rely on them. RouteURLSearchClick
 * decides from plain values alone; the box turns its answer into a focus change or the
 * commandActivated signal. The customizing flag blocks clicks, and the editing flag hides the
 * hint.
 */
#include "app/caption/ComboBoxURLSearch.h"

#include "app/caption/ComboTextWidth.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kIconSize = 16;

// The edit field of the box, with the box's two pictures drawn over its margins.
class CIconLineEdit : public QLineEdit
{
public:
    explicit CIconLineEdit(CComboBoxURLSearch *box)
        : QLineEdit(box)
        , m_box(box)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The field paints its background and text first; done afterwards, that would cover the
        // pictures.
        QLineEdit::paintEvent(event);
        QPainter painter(this);
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        // For the left picture the area only tells whether there is one. It is 22 pixels wide and
        // starts at 0, while the picture is drawn at x = 4, so a click just beside the picture
        // counts too.
        const QRect icon = m_box->GetIconArea();
        if (!icon.isNull())
            m_box->GetLeftIcon().paint(&painter, QRect(4, (height() - kIconSize) / 2, kIconSize, kIconSize),
                                       Qt::AlignCenter, mode);
        m_box->GetRightIcon().paint(&painter, m_box->GetGoArea(), Qt::AlignCenter, mode);
    }

private:
    CComboBoxURLSearch *m_box;
};

} // namespace

// The order of the tests is the rule: the keyboard comes before customizing, so Enter still works
// then, and the left area comes before the right one, so it wins if a very narrow field makes them
// overlap.
URL_SEARCH_CLICK RouteURLSearchClick(bool keyboard, const QPoint &point, const QRect &iconArea,
                                     const QRect &goArea, bool customizing)
{
    if (keyboard)
        return URL_SEARCH_CLICK::Pass;
    if (customizing)
        return URL_SEARCH_CLICK::Ignore;
    if (iconArea.contains(point))
        return URL_SEARCH_CLICK::Mouse;
    if (goArea.contains(point))
        return URL_SEARCH_CLICK::Activate;
    return URL_SEARCH_CLICK::Ignore;
}

CComboBoxURLSearch::CComboBoxURLSearch(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMinimumWidth(kMinimumWidth);
    setLineEdit(new CIconLineEdit(this));
    // setLineEdit deletes the field that setEditable made, so the filter has to go on the new one.
    lineEdit()->installEventFilter(this);
    installEventFilter(this);
    PlaceIcons();
}

void CComboBoxURLSearch::SetIcons(const QIcon &left, const QIcon &right)
{
    m_leftIcon = left;
    m_rightIcon = right;
    // The text indent depends on whether there is a left picture, so new icons need a new layout
    // and not only a repaint.
    PlaceIcons();
    update();
}

void CComboBoxURLSearch::SetHint(const QString &hint)
{
    m_hint = hint;
    UpdateHint();
    // Wide enough for the hint to show whole, in every language.
    setMinimumWidth(std::max(kMinimumWidth, ComboWidthForText(*this, hint)));
}

void CComboBoxURLSearch::PlaceIcons()
{
    const QLineEdit *edit = lineEdit();
    const int top = (edit->height() - kIconSize) / 2;
    // The text starts behind the left picture: its width, the gap and 2 pixels.
    const int indent = m_leftIcon.isNull() ? 0 : kIconSize + kIconGap + 2;
    m_iconRect = m_leftIcon.isNull() ? QRect() : QRect(0, 0, 4 + kIconSize + 2, edit->height());
    // In a field 200 wide and 24 high the go picture lies at x = 182, y = 4. The text margins are
    // then 38 on the left, or 0 without a left picture, and 20 on the right.
    m_goRect = QRect(edit->width() - kIconSize - 2, top, kIconSize, kIconSize);
    lineEdit()->setTextMargins(indent, 0, kIconSize + 4, 0);
}

void CComboBoxURLSearch::UpdateHint()
{
    // The hint shows only while the box is enabled and its edit field not active.
    const bool shown = isEnabled() && !m_editing;
    lineEdit()->setPlaceholderText(shown ? m_hint : QString());
}

void CComboBoxURLSearch::showPopup()
{
    // clear() empties the edit field along with the list, so the typed text is saved first and put
    // back.
    const QString typed = currentText();
    clear();
    setEditText(typed);
    QComboBox::showPopup();
}

bool CComboBoxURLSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this)
        return BoxEvent(event) || QComboBox::eventFilter(watched, event);
    // The areas are in the field's coordinates, so they must follow the field's own resize too,
    // not only that of the box.
    if (watched == lineEdit() && event->type() == QEvent::Resize)
        PlaceIcons();
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        // The position is relative to the field, as the two areas are. Which mouse button was
        // pressed is not looked at.
        const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
        switch (RouteURLSearchClick(false, point, m_iconRect, m_goRect, m_customizing)) {
        case URL_SEARCH_CLICK::Activate:
            emit commandActivated(kCommandID, currentText());
            // The press is used up, so the field does not move its cursor.
            return true;
        case URL_SEARCH_CLICK::Mouse:
            lineEdit()->setFocus(Qt::MouseFocusReason);
            return true;
        case URL_SEARCH_CLICK::Ignore:
            // While customizing, a press is swallowed wherever it falls; otherwise it goes on to
            // the field, which places the cursor or starts a selection.
            if (m_customizing)
                return true;
            break;
        case URL_SEARCH_CLICK::Pass:
            break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

// Focus and keys come to the box itself (the edit field is its focus proxy),
// which passes them on to the field past the field's own filters.
bool CComboBoxURLSearch::BoxEvent(QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        m_editing = event->type() == QEvent::FocusIn;
        UpdateHint();
        // Not used up: the box still has to do its own focus handling.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (RouteURLSearchClick(true, {}, m_iconRect, m_goRect, m_customizing) == URL_SEARCH_CLICK::Pass)
        emit commandActivated(kCommandID, currentText());
    // Enter is used up here, so QComboBox does not act on it a second time.
    return true;
}

void CComboBoxURLSearch::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    PlaceIcons();
}

void CComboBoxURLSearch::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    // The hint depends on the enabled state, which can change without any focus event.
    if (event->type() == QEvent::EnabledChange)
        UpdateHint();
}
