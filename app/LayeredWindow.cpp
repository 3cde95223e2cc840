/*
 * Turns a picture into a window region by a key colour, or into a see-through image in which white
 * is the key.
 */
#include "app/LayeredWindow.h"

#include <QBitmap>

QRegion CreateRegionFromBitmap(const QImage &picture, int nRed, int nGreen, int nBlue)
{
    if (picture.isNull())
        return QRegion();
    // Dropping alpha lets a translucent key pixel match too, since qRgb() has alpha 255 and whole
    // pixel values are compared.
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    // In the bitmap the key colour reads as color0, which the region leaves out.
    const QImage mask = opaque.createMaskFromColor(qRgb(nRed, nGreen, nBlue), Qt::MaskInColor);
    return QRegion(QBitmap::fromImage(mask));
}

QImage MakeLayeredImage(const QImage &picture, int nAlpha)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int alpha = qBound(0, nAlpha, 255);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if ((pixel & 0x00FFFFFF) == 0x00FFFFFF)
                line[x] = 0;
            else
                line[x] = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel) * alpha / 255);
        }
    }
    return image;
}
