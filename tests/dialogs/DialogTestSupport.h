#pragma once

// Helpers of the dialog tests: bounded waits on the event loop (EventPump.h)
// and a closer of the message boxes a dialog opens, which records their texts.
#include "support/EventPump.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <functional>

namespace quarn::test {

// While it lives, every message box that comes up is recorded and closed.
class MessageBoxCloser
{
public:
    MessageBoxCloser()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible()) {
                    texts << box->text();
                    box->done(QMessageBox::Ok);
                }
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

} // namespace quarn::test
