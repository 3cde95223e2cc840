/*
 * Finds the width a combo box needs for a text by asking the style how much of a probe box it
 * leaves to the edit field, then adding what it keeps to the text's own width.
 */
#include "app/caption/ComboTextWidth.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

int ComboWidthForText(const QComboBox &box, const QString &text)
{
    // Measured on a wide box: the style's share does not grow with the width.
    constexpr int kProbeWidth = 1000;
    constexpr int kTextPadding = 2 * 2 + 1;
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    option.rect = QRect(0, 0, kProbeWidth, box.height());
    const QRect field =
        box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
    const QLineEdit *edit = box.lineEdit();
    if (!edit)
        return kProbeWidth - field.width() + box.fontMetrics().horizontalAdvance(text) + kTextPadding;
    // If the style leaves 970 of the 1000 pixels, it keeps 30; with margins of 38 and 20 and a
    // text of 120 pixels the result is 30 + 58 + 5 + 120 = 213.
    const QMargins margins = edit->textMargins();
    return kProbeWidth - field.width() + margins.left() + margins.right() + kTextPadding
        + edit->fontMetrics().horizontalAdvance(text);
}
