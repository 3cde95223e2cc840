#pragma once

// Answers a dialog or menu that runs its own event loop: polled from that
// loop, so a dialog that takes long to show on a busy machine is still met,
// where a timer of a fixed delay would fire before it and leave it open.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace quarn::test {

// Runs act on the first modal dialog or popup of type T that shows (the
// caller then runs the command that opens it); a widget that never shows ends
// the wait, and any modal or popup still open after the limit is closed, so
// nothing hangs.
template <typename T> void OnModal(std::function<void(T *)> act, int limitMs = 15000)
{
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, limitMs] {
        T *shown = qobject_cast<T *>(QApplication::activePopupWidget());
        if (!shown)
            shown = qobject_cast<T *>(QApplication::activeModalWidget());
        if (shown) {
            timer->deleteLater();
            timer->stop();
            act(shown);
            return;
        }
        if (clock->elapsed() > limitMs) {
            timer->deleteLater();
            timer->stop();
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            else if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    timer->start(20);
}

} // namespace quarn::test
