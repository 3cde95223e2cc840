// The drop window and its helpers: the colour-key shape over odd widths, the
// see-through picture, "FWLocation" and its clamp to a screen, the speed and
// its graph, the hover tip and dropped links.
#include "support/gui/PaneTestSupport.h"

#include "app/DropWindow.h"
#include "app/LayeredWindow.h"
#include "app/caption/QNToolTip.h"
#include "app/panes/OScopeCtrl.h"
#include "platform/Registry.h"
#include "store/Settings.h"
#include "support/gui/Screenshots.h"
#include "util/RegistryRoutines.h"

#include <QDropEvent>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QUrl>

using namespace quarn::test;

namespace {

// Checks the drop window from its pure helpers up to the live widget: first the cut-out shape and
// the translucent picture, then the stored rectangle and its fit to the screens, then a window
// that is created, moved, hovered and dropped on. The window tests share the registry value that
// holds the place: it is read when a window is created, so a test that wants a certain place
// writes it first. Events are sent directly to the window, and the outcome is read from its state
// or its signals.
TEST(LayeredWindow, TheKeyColourIsCutOutOverTheWholeWidth)
{
    // 5 pixels wide: no column may be lost to a width rounded to 4.
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(4, 1, qRgb(10, 20, 30));
    // One step away from the key colour in red only. The pixel must stay in the region, so the key
    // is matched exactly and not with a tolerance.
    picture.setPixel(0, 0, qRgb(254, 255, 255));
    const QRegion region = CreateRegionFromBitmap(picture, 255, 255, 255);
    EXPECT_TRUE(region.contains(QPoint(4, 1)));
    EXPECT_TRUE(region.contains(QPoint(0, 0)));
    EXPECT_FALSE(region.contains(QPoint(2, 2)));
    EXPECT_FALSE(region.contains(QPoint(4, 0)));
    // A null picture gives an empty region and not a failure.
    EXPECT_TRUE(CreateRegionFromBitmap(QImage(), 0, 0, 0).isEmpty());

    const QImage layered = MakeLayeredImage(picture, 100);
    EXPECT_EQ(0, qAlpha(layered.pixel(1, 1)));
    EXPECT_EQ(100, qAlpha(layered.pixel(4, 1)));
    // qRgb sets the alpha to 255 while the layered pixel has 100, so both are masked down to their
    // colour. Opacity lowers the alpha only: 10, 20, 30 reads back unchanged.
    EXPECT_EQ(qRgb(10, 20, 30) & 0xFFFFFF, layered.pixel(4, 1) & 0xFFFFFF);
}

TEST(DropWindowPlace, FWLocationAndScreens)
{
    const QRect place(QPoint(300, 200), QSize(200, 50));
    const QByteArray value = CDropWindow::EncodeLocation(place);
    ASSERT_EQ(16, value.size());
    // Four 32-bit numbers, low byte first: left 300 (2c01), top 200 (c8), right 500 (f401), bottom
    // 250 (fa). Right and bottom are left + width and top + height, not the last pixel inside,
    // which QRect::right() would give.
    EXPECT_EQ(QByteArray::fromHex("2c010000c8000000f4010000fa000000"), value);
    EXPECT_EQ(place, CDropWindow::DecodeLocation(value));
    // Three kinds of stored value are refused with an invalid rectangle: one byte too few, a
    // rectangle without any size, and a width of 1 << 22 = 4194304 pixels.
    EXPECT_FALSE(CDropWindow::DecodeLocation(value.left(15)).isValid());
    EXPECT_FALSE(CDropWindow::DecodeLocation(QByteArray(16, '\0')).isValid());
    EXPECT_FALSE(
        CDropWindow::DecodeLocation(CDropWindow::EncodeLocation(QRect(0, 0, 1 << 22, 10))).isValid());

    // The second screen stands to the right of the first and is 56 pixels lower in height. A
    // window whose centre is on no screen goes to the first one: 5000,3000 ends at 1920 - 200 =
    // 1720 and 1080 - 50 = 1030. For 1850,990 the centre is 1950,1015, on the second screen, so x
    // rises to 1920 and y drops to 1024 - 50 = 974.
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const struct
    {
        QRect in;
        QRect out;
    } kCases[] = {
        {QRect(100, 100, 200, 50), QRect(100, 100, 200, 50)},     // on the first screen
        {QRect(2000, 500, 200, 50), QRect(2000, 500, 200, 50)},   // on the second
        {QRect(5000, 3000, 200, 50), QRect(1720, 1030, 200, 50)}, // a screen that is gone
        {QRect(-400, -90, 200, 50), QRect(0, 0, 200, 50)},
        {QRect(1850, 990, 200, 50), QRect(1920, 974, 200, 50)}, // centre on the second, kept inside it
    };
    for (const auto &c : kCases)
        EXPECT_EQ(c.out, CDropWindow::ClampToScreens(c.in, screens)) << c.in.x() << "," << c.in.y();
}

class DropWindowTest : public PaneTest
{
protected:
    // Writes the raw bytes past the window's own code, so a test can also store a value that the
    // window would not write. It has to run before Create.
    static void WriteLocation(const QByteArray &value)
    {
        platform::HKEY key = nullptr;
        // A fatal assertion leaves only this helper; the calling test carries on and fails at the
        // end.
        ASSERT_EQ(platform::ERROR_SUCCESS,
                  platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key));
        RegWriteBinary(key, QStringLiteral("FWLocation"), value.constData(),
                       static_cast<quint32>(value.size()));
        platform::RegCloseKey(key);
    }
    static QByteArray ReadLocation()
    {
        platform::HKEY key = nullptr;
        CByteBuffer data;
        if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
            == platform::ERROR_SUCCESS) {
            RegReadBinary(key, QStringLiteral("FWLocation"), data, CByteBuffer());
            platform::RegCloseKey(key);
        }
        // QByteArray copies the bytes, so the result outlives the local buffer. If the key cannot
        // be opened the buffer is still empty, and so is the result.
        return QByteArray(reinterpret_cast<const char *>(data.GetData()), static_cast<int>(data.GetSize()));
    }
};

TEST_F(DropWindowTest, PlacedFromFWLocationAndKeptThere)
{
    ASSERT_TRUE(CDropWindow::CanPlaceWindows()); // the offscreen platform places windows
    {
        // The inner block ends the window's life before the value is read back: the new place must
        // be stored by the time the window is destroyed.
        CDropWindow window;
        window.Create();
        EXPECT_EQ(CDropWindow::DefaultLocation(), window.geometry());
        // The literal pins the default itself; the line above only shows that the window uses it.
        EXPECT_EQ(QRect(50, 120, 50, 50), window.geometry());
        window.move(220, 310);
    }
    EXPECT_EQ(CDropWindow::EncodeLocation(QRect(220, 310, 50, 50)), ReadLocation());

    // Fewer bytes: the default place.
    WriteLocation(QByteArray::fromHex("010203"));
    {
        CDropWindow window;
        window.Create();
        EXPECT_EQ(QRect(50, 120, 50, 50), window.geometry());
    }
    // A place on a screen that is gone comes back onto one that exists.
    WriteLocation(CDropWindow::EncodeLocation(QRect(90000, 70000, 50, 50)));
    CDropWindow window;
    window.Create();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window.geometry())) << window.geometry().x() << "," << window.geometry().y();
}

TEST_F(DropWindowTest, FaceSpeedAndGraph)
{
    CDropWindow window;
    window.Create();
    const QImage face = LanguageBitmap(166).toImage();
    ASSERT_FALSE(face.isNull());
    ASSERT_TRUE(window.LoadFace(face, -1, -1, -1));
    // The failed load must leave the first face in place: the size compared below is still that of
    // the good picture.
    EXPECT_FALSE(window.LoadFace(QImage(), -1, -1, -1));
    window.SetAlpha(100);
    EXPECT_EQ(face.size(), window.size());
    window.show();
    PumpFor(20);
    // Drawn at alpha 100 where the face is opaque.
    const QImage drawn = window.FaceImage();
    EXPECT_EQ(100, qAlpha(drawn.pixel(drawn.width() / 2, drawn.height() / 2)));
    EXPECT_TRUE(window.Graph()->IsCompact());
    EXPECT_TRUE(window.Graph()->isHidden());
    SaveScreenshot(window.grab().toImage(), QStringLiteral("drop-window"), QStringLiteral("idle"));

    window.SetGraphVisible(true);
    // The number and the text go different ways. The speed shown is worked out from the number,
    // 3000 / 1024 = 2.93 KB, while the text is the one for the tip.
    window.UpdateSpeed(3000, QStringLiteral("Download speed 2.93 KB/sec"));
    EXPECT_EQ(QStringLiteral("2.93 KB"), window.GetSpeedText());
    EXPECT_EQ(QStringLiteral("2.93 KB"), window.Graph()->GetTitle());
    // The graph takes whole kilobytes: 2.93 is cut to 2, not rounded to 3.
    EXPECT_EQ(2.0, window.Graph()->History().front());
    for (uint32_t speed : {40000u, 90000u, 150000u, 120000u, 180000u, 160000u})
        window.UpdateSpeed(speed, QStringLiteral("Download speed"));
    // The last speed of the loop counts: 160000 / 1024 = 156.25.
    EXPECT_EQ(QStringLiteral("156.25 KB"), window.GetSpeedText());
    PumpFor(20);
    SaveScreenshot(window.grab().toImage(), QStringLiteral("drop-window"), QStringLiteral("speed"));

    // A quiet second clears the speed text, the graph keeps its title.
    window.UpdateSpeed(0, QString());
    EXPECT_TRUE(window.GetSpeedText().isEmpty());
    EXPECT_EQ(QStringLiteral("156.25 KB"), window.Graph()->GetTitle());
    window.SetGraphVisible(false);
    EXPECT_TRUE(window.Graph()->isHidden());
}

TEST_F(DropWindowTest, TheTipAfterHoveringAndDroppedLinks)
{
    CDropWindow window;
    window.Create();
    window.LoadFace(LanguageBitmap(166).toImage(), -1, -1, -1);
    // A short delay keeps the test quick. The wait of 150 ms below is more than twice as long, so
    // a timer that survived the leave event would have shown the tip by then.
    window.SetHoverDelay(60);
    window.show();
    window.UpdateSpeed(2048, QStringLiteral("2.00 KB/sec"));

    // Leaving before the delay shows nothing.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(window.mapToGlobal(QPoint(5, 5))));
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(window.IsHoverTimerActive());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_FALSE(window.IsHoverTimerActive());
    PumpFor(150);
    EXPECT_FALSE(window.ToolTip()->IsShown());

    // The same event object can be sent again, because sendEvent does not take ownership. This
    // time no leave event follows, so the delay runs out.
    QCoreApplication::sendEvent(&window, &enter);
    ASSERT_TRUE(PumpUntil([&] { return window.ToolTip()->IsShown(); }));
    EXPECT_EQ(QStringLiteral("2.00 KB/sec"), window.ToolTip()->GetText());
    // bottomLeft is the last pixel row inside the window, y = 49 for a height of 50. One more
    // pixel down puts the tip just below the window, and one pixel to the right of its edge.
    EXPECT_EQ(window.mapToGlobal(window.rect().bottomLeft()) + QPoint(1, 1), window.ToolTip()->pos());
    SaveScreenshot(*window.ToolTip(), QStringLiteral("drop-window"), QStringLiteral("tip"));
    // Shown once: a new text waits for the next showing.
    window.UpdateSpeed(4096, QStringLiteral("4.00 KB/sec"));
    EXPECT_FALSE(window.ToolTip()->Show(QPoint(0, 0)));
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_FALSE(window.ToolTip()->IsShown());

    QSignalSpy dropped(&window, &CDropWindow::urlsDropped);
    QMimeData links;
    // Two links with different schemes: the window must report them in one signal and in the order
    // given.
    links.setUrls(
        {QUrl(QStringLiteral("https://example.com/a.zip")), QUrl(QStringLiteral("ftp://example.com/b.iso"))});
    QDragEnterEvent dragEnter(QPoint(10, 10), Qt::CopyAction, &links, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &dragEnter);
    EXPECT_TRUE(dragEnter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &links, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    ASSERT_EQ(1, dropped.count());
    EXPECT_EQ((QStringList {QStringLiteral("https://example.com/a.zip"),
                            QStringLiteral("ftp://example.com/b.iso")}),
              dropped.first().at(0).toStringList());

    QSignalSpy menu(&window, &CDropWindow::menuRequested);
    // The menu is asked for on the release, without a press before it. The button that changed is
    // the right one, while the set of buttons still held is empty. The signal must carry the
    // position in screen coordinates.
    QMouseEvent right(QEvent::MouseButtonRelease, QPointF(8, 8), window.mapToGlobal(QPointF(8, 8)),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &right);
    ASSERT_EQ(1, menu.count());
    EXPECT_EQ(window.mapToGlobal(QPoint(8, 8)), menu.first().at(0).toPoint());
}

} // namespace
