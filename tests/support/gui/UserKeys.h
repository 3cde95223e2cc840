#pragma once

// Keys as a user's keys arrive: the user clicks a control (its window becomes
// the active one), and every key then goes to the widget Qt gave the focus,
// which for a composite control (an editable combo box, a spin box) is the
// control itself, not the edit field inside it.
#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

namespace quarn::test {

// Makes the window the active one, as the desktop does for a window that
// opens; returns the widget that has the focus in it.
inline QWidget *ActivateWindow(QWidget *window)
{
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, 5000);
    return QApplication::focusWidget();
}

// Activates the control's window and clicks the middle of the control on the
// innermost widget there, as the pointer would. Returns the widget that has
// the focus afterwards (null when the click gave none).
inline QWidget *ClickToFocus(QWidget *control, QPoint at = QPoint(-1, -1))
{
    ActivateWindow(control->window());
    if (at == QPoint(-1, -1))
        at = control->rect().center();
    QWidget *target = control->childAt(at);
    if (target == nullptr)
        target = control;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(control, at));
    return QApplication::focusWidget();
}

// Text and keys, to whatever widget has the focus now.
inline void TypeText(const QString &text)
{
    if (QWidget *focus = QApplication::focusWidget())
        QTest::keyClicks(focus, text);
}

inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QWidget *focus = QApplication::focusWidget())
        QTest::keyClick(focus, key, modifiers);
}

} // namespace quarn::test
