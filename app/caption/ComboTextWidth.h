#pragma once

#include <QString>

class QComboBox;

// The width an editable combo box needs to show a text whole in its edit
// field: what the style keeps for the frame and the arrow, the edit field's
// text margins, its 2 pixels each side of the text and one for the cursor.
int ComboWidthForText(const QComboBox &box, const QString &text);
