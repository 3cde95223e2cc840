#pragma once

// Answers the message boxes and category dialogs that a category command
// opens, in order, and records the texts of the boxes.
#include "dialogs/categories/AddCategoryDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

namespace quarn::test {

class ModalAnswerer
{
public:
    using DialogStep = std::function<void(CAddCategoryDialog &)>;

    ModalAnswerer()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start();
    }
    // The next message box is answered with this button (Ok when none is queued).
    void Answer(QMessageBox::StandardButton button) { m_answers.push_back(button); }
    // The next category dialog gets this step (it fills fields and accepts
    // or rejects it). Category dialogs are left alone until a step is queued.
    void OnDialog(DialogStep step) { m_dialogSteps.push_back(std::move(step)); }

    QStringList texts; // of every message box, in order
    int dialogs = 0;   // category dialogs seen

private:
    void Tick()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                texts << box->text();
                QMessageBox::StandardButton answer = QMessageBox::Ok;
                if (!m_answers.empty()) {
                    answer = m_answers.front();
                    m_answers.pop_front();
                }
                QAbstractButton *button = box->button(answer);
                if (button)
                    button->click();
                else
                    box->done(answer);
                return;
            }
            // A message box of the dialog is answered first.
            if (auto *dialog = qobject_cast<CAddCategoryDialog *>(w);
                dialog && !m_busy && !m_dialogSteps.empty()) {
                if (dialog->property("answered").toBool())
                    continue;
                dialog->setProperty("answered", true);
                ++dialogs;
                auto step = std::make_shared<DialogStep>(std::move(m_dialogSteps.front()));
                m_dialogSteps.pop_front();
                m_busy = true;
                // Outside this timer's slot: a box the step opens runs a
                // nested loop in which this timer must keep answering.
                QPointer<CAddCategoryDialog> target(dialog);
                QTimer::singleShot(0, [this, step, target] {
                    if (target)
                        (*step)(*target);
                    m_busy = false;
                });
                return;
            }
        }
    }

    QTimer m_timer;
    std::deque<QMessageBox::StandardButton> m_answers;
    std::deque<DialogStep> m_dialogSteps;
    bool m_busy = false;
};

} // namespace quarn::test
