// The icon combo box: where an item draws, icon-only mode, and the posted
// selection messages that tell two boxes apart by their control id.
#include "core/PaneMessages.h"
#include "core/PostedMessage.h"
#include "dialogs/common/QNComboBox.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <gtest/gtest.h>
#include <vector>

namespace {

class Recorder : public QWidget
{
public:
    std::vector<quint64> ids;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == CPostedMessage::EventType()) {
            const auto *message = static_cast<CPostedMessage *>(event);
            if (message->Message() == UM_COMBO_SELCHANGE)
                ids.push_back(message->WParam());
            return true;
        }
        return QWidget::event(event);
    }
};

QIcon Square(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Dark pixels (text) in the columns from x on.
int DarkPixelsFrom(const QImage &image, int x)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int i = x; i < image.width(); ++i)
            count += qGray(image.pixel(i, y)) < 100 ? 1 : 0;
    }
    return count;
}

TEST(IconComboBox, ItemLayout)
{
    const QRect item(0, 0, 200, 20);
    const COMBO_ITEM_LAYOUT normal = ComboItemLayout(item, false, 16);
    EXPECT_EQ(QRect(1, 2, 16, 16), normal.icon);
    EXPECT_EQ(26, normal.text.left());
    EXPECT_EQ(198, normal.text.right());
    const COMBO_ITEM_LAYOUT noIcon = ComboItemLayout(item, true, 16);
    EXPECT_TRUE(noIcon.icon.isEmpty());
    EXPECT_EQ(3, noIcon.text.left());
}

TEST(IconComboBox, SelectionsReachTheParentWithTheControlId)
{
    Recorder parent;
    auto *first = new CQNComboBox(1028, &parent);
    auto *second = new CQNComboBox(1032, &parent);
    for (CQNComboBox *box : {first, second}) {
        box->addItem(QStringLiteral("one"));
        box->addItem(QStringLiteral("two"));
    }
    first->SetItemIcon(1, Square(Qt::red));
    first->SetItemIcon(7, Square(Qt::red)); // no such item
    EXPECT_FALSE(first->itemIcon(1).isNull());
    EXPECT_TRUE(first->itemIcon(0).isNull());

    emit first->activated(1);
    emit second->activated(0);
    // A selection made by code is not the user's: nothing is posted.
    first->setCurrentIndex(0);
    QCoreApplication::sendPostedEvents(&parent);
    EXPECT_EQ((std::vector<quint64> {1028, 1032}), parent.ids);

    // A host whose layout moved the box into an inner widget names itself.
    QWidget inner(&parent);
    first->setParent(&inner);
    first->SetNotifyTarget(&parent);
    emit first->activated(1);
    QCoreApplication::sendPostedEvents(&parent);
    EXPECT_EQ(1028u, parent.ids.back());
}

TEST(IconComboBox, IconOnlyItemsDrawNoText)
{
    CQNComboBox box(1090);
    box.addItem(Square(Qt::blue), QStringLiteral("Folder with a long name"));
    QAbstractItemView *view = box.view();
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = QRect(0, 0, 200, 20);
    option.palette.setColor(QPalette::Base, Qt::white);
    option.palette.setColor(QPalette::Text, Qt::black);
    auto draw = [&] {
        QImage image(200, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        box.itemDelegate()->paint(&painter, option, box.model()->index(0, 0));
        return image;
    };
    const QImage withText = draw();
    EXPECT_EQ(QColor(Qt::blue).rgb(), withText.pixel(8, 10)); // the icon at the left
    EXPECT_GT(DarkPixelsFrom(withText, 26), 0);
    box.SetDrawText(false);
    const QImage iconOnly = draw();
    EXPECT_EQ(QColor(Qt::blue).rgb(), iconOnly.pixel(8, 10));
    EXPECT_EQ(0, DarkPixelsFrom(iconOnly, 26));
}

} // namespace
