#include "dialogs/common/CellFont.h"

#include <QFontMetrics>

QFont CellFont(const QString &face, int cellHeight, int weight)
{
    QFont font(face);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setPixelSize(cellHeight);
    // The pixel size is the em; the cell is taller by the face's own margins.
    const int measured = QFontMetrics(font).height();
    if (measured > cellHeight)
        font.setPixelSize(qMax(1, cellHeight * cellHeight / measured));
    return font;
}
