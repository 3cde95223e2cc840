#pragma once

#include <QImage>
#include <QRegion>

// Shapes and see-through pictures for the program's own popups (the drop
// window, the completion notifier).

// The region of every pixel whose colour is not exactly (red, green, blue),
// over the picture's whole width and height; an empty region for a null
// picture. Alpha is not looked at.
QRegion CreateRegionFromBitmap(const QImage &picture, int nRed, int nGreen, int nBlue);

// The picture as a window draws it with a colour key of pure white and an
// overall alpha: white pixels fully transparent, the others at `alpha` (of
// 255) times their own alpha.
QImage MakeLayeredImage(const QImage &picture, int nAlpha);
