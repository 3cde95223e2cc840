#include "dialogs/common/MessageBoxTitleFit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <algorithm>

namespace {

// A title bar's icon, its minimise, maximise and close buttons and their gaps.
constexpr int kTitleBarControls = 130;

} // namespace

int CMessageBoxTitleFit::LeastWidth(const QString &title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarControls;
}

bool CMessageBoxTitleFit::eventFilter(QObject *watched, QEvent *event)
{
    // Before the box's own show handling, which fixes its size from its layout:
    // the text's label asks for the room the title needs.
    if (event->type() == QEvent::Show) {
        auto *box = qobject_cast<QMessageBox *>(watched);
        auto *label = box ? box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")) : nullptr;
        if (label) {
            // The label is one column of the box: what the title needs beyond
            // the box's margins is at most what the label must take.
            const QMargins margins = box->layout() ? box->layout()->contentsMargins() : QMargins();
            label->setMinimumWidth(
                std::max(0, LeastWidth(box->windowTitle()) - margins.left() - margins.right()));
        }
    }
    return QObject::eventFilter(watched, event);
}
