#pragma once

#include <QFont>
#include <QString>

// A font whose cell (ascent + descent) is that many pixels, as the caption's
// and the options pages' title fonts are given.
QFont CellFont(const QString &face, int cellHeight, int weight);
