/*
 * Tests the animation chain from raw bytes to visible dialogs. GIF data is built in memory, split
 * into blocks and single-frame files, and then composed on a canvas according to the disposal
 * methods. The later tests show pictures inside the wait dialog and run the about box with its
 * credits. Frame composition is stepped by direct calls, while the dialog tests need a running
 * event loop, so their checks sit in a posted callback or a polling loop.
 */
#include "GifBytes.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/common/GifFrames.h"
#include "dialogs/common/PictureEx.h"
#include "dialogs/status/AnimatedProgressDlg.h"
#include "support/gui/Screenshots.h"
#include "support/gui/UserKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>

using namespace quarn::test;

namespace {

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

// Shared sample with one frame for each case of interest. An entry holds the rectangle, the colour
// index, the delay in hundredths of a second and the disposal method.
QByteArray ThreeFrames()
{
    return BuildGif(8, 8,
                    {{QRect(0, 0, 8, 8), 1, 10, 0}, // red everywhere, 100 ms
                     {QRect(2, 2, 4, 4), 2, 3, 2},  // green square, then a hole
                     {QRect(0, 0, 4, 4), 3, 5, 3}}, // blue corner, then put back
                    true);
}

TEST(GifFramesTest, WalksBlocksCountsFramesAndCutsThemOut)
{
    const QByteArray data = ThreeFrames();
    CGifFrames gif;
    ASSERT_TRUE(gif.Parse(data));
    EXPECT_EQ(QSize(8, 8), gif.ScreenSize());
    // The size is in bytes: four colours of three bytes each.
    EXPECT_EQ(12, gif.GlobalColorTableSize());
    // The first block starts after the 6-byte signature, the 7-byte screen descriptor and the
    // 12-byte colour table: 6 + 7 + 12 = 25.
    EXPECT_EQ(CGifFrames::Application, gif.KindAt(25));
    EXPECT_EQ(3, gif.CountFrames());
    const std::vector<GIF_FRAME> frames = gif.CutFrames();
    ASSERT_EQ(3u, frames.size());
    EXPECT_EQ(10, frames[0].nDelay);
    EXPECT_EQ(0, frames[0].nDisposal);
    EXPECT_EQ(2, frames[1].nDisposal);
    EXPECT_EQ(QPoint(2, 2), frames[1].position);
    EXPECT_EQ(QSize(4, 4), frames[1].size);
    EXPECT_EQ(3, frames[2].nDisposal);
    // A cut-out is the header and table, the frame's own blocks and a trailer.
    const QByteArray expected =
        data.left(25) + GifFrameBlocks({QRect(2, 2, 4, 4), 2, 3, 2}) + QByteArray(1, 0x3B);
    EXPECT_EQ(expected, frames[1].data);
    // A cut-out must also decode on its own, since it is meant to be a complete one-frame GIF.
    EXPECT_FALSE(CPictureEx::DecodeLimited(frames[1].data, "gif").isNull());

    // A local colour table is part of the image block's length.
    QByteArray local = GifHeader(2, 2);
    // Remembers where the image block begins, because its length is asked for by offset.
    const qsizetype at = local.size();
    local.append(QByteArray::fromHex("2c000000000200020081")); // 4-colour local table
    local.append(QByteArray(12, '\0'));
    local.append(GifImageData(4, 1));
    local.append(char(0x3B));
    ASSERT_TRUE(gif.Parse(local));
    // The sum is the 10-byte image descriptor, the 12-byte local table and the compressed data.
    // Leaving out the table would make the walk land inside the colours.
    EXPECT_EQ(10 + 12 + GifImageData(4, 1).size(), gif.BlockLength(at));
    EXPECT_EQ(1, gif.CountFrames());
}

TEST(GifFramesTest, DamagedAndTruncatedDataGivesFewerFramesNeverAnOverread)
{
    const QByteArray data = ThreeFrames();
    CGifFrames gif;
    // Tries every prefix shorter than the full file. Parsing may fail, but when it succeeds the
    // count and the cut-out frames must agree.
    for (qsizetype cut = 0; cut < data.size(); ++cut) {
        // Each cut is a copy of its own, so a read past it shows under ASan.
        const QByteArray part(data.constData(), cut);
        if (gif.Parse(part)) {
            EXPECT_LE(gif.CountFrames(), 3);
            EXPECT_EQ(static_cast<size_t>(gif.CountFrames()), gif.CutFrames().size());
        }
    }
    // The explicit length is needed because the literal contains zero bytes, at which a plain C
    // string would end.
    EXPECT_FALSE(gif.Parse(QByteArray("GIF89a\x10\x00\x10\x00\x87", 11))); // table beyond the end
    QByteArray unknown = GifHeader(4, 4);
    unknown.append(QByteArray::fromHex("21aa0100"));
    // Parsing succeeds on a readable header even if no frame follows, so a caller has to look at
    // the frame count as well.
    ASSERT_TRUE(gif.Parse(unknown));
    EXPECT_EQ(0, gif.CountFrames());
}

TEST(GifFramesTest, ShortDelaysPlayForATenthOfASecond)
{
    // Pairs of stored delay in hundredths and wait in milliseconds. Anything below 5, negative
    // included, becomes 100 ms; from 5 on the value is multiplied by ten, so 5 gives 50 and 250
    // gives 2500.
    const int rows[][2] = {{-1, 100}, {0, 100}, {4, 100}, {5, 50}, {10, 100}, {250, 2500}};
    for (const auto &row : rows)
        EXPECT_EQ(row[1], CGifFrames::WaitMs(row[0])) << row[0];
}

TEST(PictureExTest, ComposesFramesWithTheirDisposalMethods)
{
    CPictureEx picture;
    ASSERT_EQ(1, picture.LoadPictureData(ThreeFrames()));
    ASSERT_EQ(3, picture.FrameCount());
    // Zero is also the result when nothing is loaded, so the animation state is checked
    // separately.
    EXPECT_EQ(0, picture.ShowPicture()); // animated
    EXPECT_TRUE(picture.IsAnimating());
    // Held by reference: the checks below expect this same image to change with each NextFrame.
    const QImage &canvas = picture.Canvas();
    EXPECT_EQ(kRed, canvas.pixelColor(5, 5));
    picture.NextFrame(); // green square on red
    EXPECT_EQ(kGreen, canvas.pixelColor(3, 3));
    EXPECT_EQ(kRed, canvas.pixelColor(0, 0));
    picture.NextFrame(); // disposal 2: a background hole; blue corner
    // The pixel (5, 5) is the last one inside the green square, 2 + 4 - 1, and lies outside the
    // blue corner, so it shows the hole. The test does not fix the background colour; it only
    // rules out the two earlier ones.
    const QColor background = canvas.pixelColor(5, 5);
    EXPECT_NE(kGreen, background);
    EXPECT_NE(kRed, background);
    EXPECT_EQ(kBlue, canvas.pixelColor(0, 0));
    EXPECT_EQ(kBlue, canvas.pixelColor(3, 3));
    picture.NextFrame(); // disposal 3 restores, then the loop starts again
    // After the third frame the index wraps to 0, and the full-size red frame covers the canvas
    // again.
    EXPECT_EQ(0, picture.CurrentFrame());
    EXPECT_EQ(kRed, canvas.pixelColor(0, 0));
    picture.StopAnimation();
    EXPECT_FALSE(picture.IsAnimating());
}

TEST(PictureExTest, DisposalThreePutsBackWhatWasUnderTheFrame)
{
    QImage canvas(4, 4, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(kRed);
    // The copy is taken while the canvas is red, before the blue fill, so red pixels afterwards
    // can only come from the restore.
    const QImage saved = canvas.copy(1, 1, 2, 2);
    canvas.fill(kBlue);
    CPictureEx::Dispose(canvas, QRect(1, 1, 2, 2), 3, saved, Qt::white);
    EXPECT_EQ(kRed, canvas.pixelColor(1, 1));
    EXPECT_EQ(kBlue, canvas.pixelColor(0, 0));
    // Method 2 fills just the frame's rectangle and needs no saved image. Pixel (2, 2) lies
    // outside the 2 x 2 area and keeps its red.
    CPictureEx::Dispose(canvas, QRect(0, 0, 2, 2), 2, QImage(), Qt::white);
    EXPECT_EQ(QColor(Qt::white), canvas.pixelColor(0, 0));
    EXPECT_EQ(kRed, canvas.pixelColor(2, 2));
    // Method 1 leaves the canvas as it is, even though the rectangle covers all of it.
    CPictureEx::Dispose(canvas, QRect(0, 0, 4, 4), 1, QImage(), Qt::white);
    EXPECT_EQ(kRed, canvas.pixelColor(2, 2));
}

TEST(PictureExTest, StillPicturesBrokenDataAndHugeSizes)
{
    // One object is reused for all the loads, so each load also has to replace the state left by
    // the one before.
    CPictureEx picture;
    // One frame: a still picture without a timer.
    ASSERT_EQ(1, picture.LoadPictureData(BuildGif(4, 4, {{QRect(0, 0, 4, 4), 2, 10, 0}})));
    EXPECT_EQ(1, picture.ShowPicture());
    EXPECT_FALSE(picture.IsAnimating());
    EXPECT_EQ(kGreen, picture.Canvas().pixelColor(1, 1));
    // Not a GIF: a PNG is a still picture too.
    QImage png(6, 3, QImage::Format_RGB32);
    png.fill(kBlue);
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    ASSERT_EQ(1, picture.LoadPictureData(pngBytes));
    EXPECT_EQ(QSize(6, 3), picture.PictureSize());
    EXPECT_EQ(1, picture.ShowPicture());
    // Damaged: nothing shown, no error.
    EXPECT_EQ(0, picture.LoadPictureData(QByteArray("GIF89a")));
    EXPECT_EQ(0, picture.LoadPictureData(QByteArray(100, 'x')));
    // A failed load must not leave the earlier PNG showable.
    EXPECT_EQ(0, picture.ShowPicture());
    // A header that claims 65535 x 65535 is refused before any allocation.
    QByteArray huge = BuildGif(65535, 65535, {{QRect(0, 0, 2, 2), 1, 10, 0}, {QRect(0, 0, 2, 2), 2, 10, 0}});
    // At four bytes a pixel such a canvas would take about 17 GB. Two frames make this the
    // animated case.
    EXPECT_EQ(0, picture.LoadPictureData(huge));
    QByteArray hugeStill = BuildGif(4, 4, {{QRect(0, 0, 4, 4), 1, 10, 0}});
    // Bytes 6 to 9 hold the screen width and height, two bytes each, low byte first. Patching them
    // gives the same claim with a single frame.
    hugeStill[6] = hugeStill[7] = hugeStill[8] = hugeStill[9] = char(0xFF);
    EXPECT_EQ(0, picture.LoadPictureData(hugeStill));
}

TEST(WaitDialogTest, ShowsTheAnimationAndStillShowsWithoutIt)
{
    QFile wait(QStringLiteral(QUARN_SOURCE_DIR "/translations/pictures/wait.gif"));
    ASSERT_TRUE(wait.open(QIODevice::ReadOnly));
    CAnimatedProgressDlg dialog;
    dialog.SetAnimationData(wait.readAll());
    EXPECT_FALSE(dialog.IsRunning());
    // The owner's close arrives by a post while the modal loop runs.
    QTimer::singleShot(0, &dialog, [&] {
        // exec() blocks until the dialog ends, so the state of the running dialog can be checked
        // only from this callback.
        EXPECT_TRUE(dialog.IsRunning());
        EXPECT_TRUE(dialog.Picture()->isVisible());
        EXPECT_GT(dialog.Picture()->FrameCount(), 1);
        SaveScreenshot(dialog, QStringLiteral("wait-dialog"), QStringLiteral("animated"));
        // Ends the modal loop; without it exec() below would not return.
        dialog.done(QDialog::Accepted);
    });
    EXPECT_EQ(QDialog::Accepted, dialog.exec());
    EXPECT_FALSE(dialog.Picture()->IsAnimating());

    // The same dialog gets unreadable data, which must displace the working animation and hide the
    // picture without stopping the dialog from running.
    dialog.SetAnimationData(QByteArray("GIF89a broken"));
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(dialog.IsRunning());
        EXPECT_FALSE(dialog.Picture()->isVisible());
        SaveScreenshot(dialog, QStringLiteral("wait-dialog"), QStringLiteral("no-animation"));
        dialog.done(QDialog::Accepted);
    });
    EXPECT_EQ(QDialog::Accepted, dialog.exec());
}

TEST(AboutDialogTest, ShowsNameAndVersionAndOkCloses)
{
    CAboutDialog about;
    EXPECT_EQ(QStringLiteral("Quarn Download Manager"), about.ProductName());
    EXPECT_EQ(QStringLiteral("6.2.2.3300"), about.Version());
    about.show();
    SaveScreenshot(about, QStringLiteral("about"), QStringLiteral("box"));
    // Letters that are not the sequence change nothing: OK closes at once.
    ActivateWindow(&about);
    TypeText(QStringLiteral("quarmn"));
    about.findChild<QPushButton *>()->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(about.IsAnimating());
    EXPECT_EQ(QDialog::Accepted, about.result());
}

// The hidden sequence typed while the box is open, then Enter (OK): the
// credits run with a spinning character, then the box closes by itself.
TEST(AboutDialogTest, TheHiddenSequenceThenOkRunsTheCreditsAndCloses)
{
    CAboutDialog about;
    about.show();
    // The labels are looked up by object name, which is the control number written as text.
    auto *credits = about.findChild<QLabel *>(QString::number(CAboutDialog::kCreditsControl));
    auto *spinner = about.findChild<QLabel *>(QString::number(CAboutDialog::kSpinnerControl));
    ASSERT_NE(credits, nullptr);
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(credits->text().isEmpty());
    EXPECT_FALSE(about.IsAnimating()) << "no timer while nothing moves";
    QWidget *focus = ActivateWindow(&about);
    ASSERT_EQ(focus, about.findChild<QPushButton *>()) << "the box opens with OK focused";
    TypeText(CAboutCredits::Sequence());
    // Typing the sequence only arms the credits; the Enter that follows starts them.
    EXPECT_FALSE(about.IsAnimating());
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(about.isVisible()) << "OK runs the animation first";
    EXPECT_TRUE(about.IsAnimating());

    // A set, so its size counts the different characters seen rather than the passes of the loop.
    QSet<QString> spins;
    QElapsedTimer clock;
    clock.start();
    bool shot = false;
    // The time limit turns a box that stays open into a failed check instead of an endless loop.
    while (about.isVisible() && clock.elapsed() < 20000) {
        spins << spinner->text();
        // Waits for the complete second line, so a partly shown one does not count, and takes the
        // picture once.
        if (!shot && credits->text() == CAboutCredits::Lines().at(1)) {
            SaveScreenshot(about, QStringLiteral("about"), QStringLiteral("credits"));
            shot = true;
        }
        // Timers fire only while events are processed, so this call is what moves the credits
        // forward.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(about.isVisible()) << "the box closes when the credits are over";
    EXPECT_EQ(QDialog::Accepted, about.result());
    EXPECT_FALSE(about.IsAnimating());
    EXPECT_TRUE(shot) << "a whole credits line was shown";
    EXPECT_GE(spins.size(), 3) << "the character spins";
}

} // namespace
