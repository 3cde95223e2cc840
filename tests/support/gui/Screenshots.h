#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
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

// The window as it shows with its open menus drawn over it (a grab of the
// window alone leaves out the popups, which are windows of their own).
inline QImage WithMenus(QWidget &window)
{
    QImage shot = window.grab().toImage();
    QPainter painter(&shot);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<QMenu *>(top);
        if (menu && menu->isVisible())
            painter.drawImage(menu->geometry().topLeft() - window.geometry().topLeft(),
                              menu->grab().toImage());
    }
    return shot;
}

} // namespace quarn::test
