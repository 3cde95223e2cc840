#pragma once

#include <QObject>
#include <QString>

// Widens every message box of the program so that the window manager has
// room for its whole title beside its buttons: Qt sizes a box by its text and
// leaves only a little more than the title's own width, which a title bar with
// an icon and three buttons cuts ("Quarn Do… Manager"). The application
// object installs one on the application; the box is widened as it is shown.
class CMessageBoxTitleFit : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The least width of a box with that title: the title in a bold face (as
    // title bars draw it) and room for the title bar's icon and buttons.
    static int LeastWidth(const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
