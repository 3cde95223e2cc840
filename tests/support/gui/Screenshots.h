#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace quarn::test {

// Saves what a window drew as <build>/screenshots/<window>-<case>.png.
inline QString SaveScreenshot(const QImage &image, const QString &window, const QString &what)
{
    const QString folder =
        QDir::cleanPath(QStringLiteral(QUARN_PROGRAM_DIR) + QStringLiteral("/../screenshots"));
    QDir().mkpath(folder);
    const QString path =
        folder + QLatin1Char('/') + window + QLatin1Char('-') + what + QStringLiteral(".png");
    image.save(path);
    return path;
}

inline QString SaveScreenshot(QWidget &widget, const QString &window, const QString &what)
{
    return SaveScreenshot(widget.grab().toImage(), window, what);
}

} // namespace quarn::test
