// The preview pane: where a picture goes, which files are decoded at all, and
// what the pane shows for a picture, a file that claims huge dimensions, a
// file that is no picture, several downloads, and a deletion.
#include "support/gui/PaneTestSupport.h"

#include "app/panes/FilePreviewCtrl.h"
#include "app/panes/MyPreviewView.h"
#include "core/PostedMessage.h"
#include "core/WindowRegistry.h"
#include "support/gui/Screenshots.h"
#include "util/QNObservable.h"

#include <QFile>
#include <QPainter>
#include <QtEndian>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace quarn::test;

namespace {

// Counts the posted messages it is sent.
class ViewStandIn : public QObject
{
public:
    // Returning true marks the posted message as handled; any other event type still goes to
    // QObject, so timers and deferred deletes keep working.
    bool event(QEvent *event) override
    {
        if (event->type() != CPostedMessage::EventType())
            return QObject::event(event);
        ++seen;
        return true;
    }
    int seen = 0;
    // Registered for this object, so what the test posts to id.Get() arrives in event() above and
    // shows up in seen.
    CWindowId id {this};
};

// CRC-32 as PNG requires it, worked out bit by bit: the register starts as all ones and is
// inverted at the end. Without the right sum a decoder could reject the chunk before it looks at
// the claimed dimensions.
uint32_t Crc32(const QByteArray &data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : data) {
        // The cast matters where char is signed: the byte 0x89 would otherwise widen to 0xFFFFFF89
        // and disturb the upper 24 bits.
        crc ^= static_cast<uint8_t>(c);
        // One step per bit. The subtraction gives all ones when the low bit is set and zero when
        // it is clear, so the polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Builds one PNG chunk: big-endian length, type, body, checksum. The length counts the body alone,
// so the 13-byte IHDR body gives a length of 13 and a chunk of 4 + 4 + 13 + 4 = 25 bytes.
QByteArray Chunk(const char *type, const QByteArray &body)
{
    QByteArray chunk;
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), length.data());
    // The checksum covers the type and the body but not the length, so these two are joined first.
    const QByteArray typed = QByteArray(type) + body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(Crc32(typed), crc.data());
    return length + typed + crc;
}

// A valid PNG header that claims a picture of width x height, with a few
// bytes of pixel data: a decoder that believed it would allocate gigabytes.
QByteArray HugePng(quint32 width, quint32 height)
{
    // Width and height take the first eight bytes, big-endian; the bytes that are not set below
    // stay zero.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    const QByteArray zlibEmpty = QByteArray::fromHex("789c030000000001");
    return QByteArray::fromHex("89504e470d0a1a0a") + Chunk("IHDR", header) + Chunk("IDAT", zlibEmpty)
        + Chunk("IEND", QByteArray());
}

// A short write counts as failure. The file is closed when the function returns, so a caller can
// have it decoded straight away.
bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A blue picture with an orange block over its middle half. At 120 x 80 the block starts at (30,
// 20) and is 60 x 40, so a test can tell the centre from a corner by colour.
QImage TestPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x60, 0xC0));
    QPainter painter(&image);
    painter.fillRect(w / 4, h / 4, w / 2, h / 2, QColor(0xF0, 0xA0, 0x10));
    return image;
}

// A picture is shrunk to fit but not enlarged, and centred on the side with room to spare. 600 x
// 100 in 300 x 200 becomes 300 x 50, at y = (200 - 50) / 2 = 75. For 601 x 401 the full width
// would need a height just over 200, so the height is fixed and the width is 200 * 601 / 401 =
// 299, rounded down. A zero width gives an empty rectangle.
TEST(FilePreviewCtrl, WhereAPictureGoes)
{
    const struct
    {
        int w, h, iw, ih;
        QRect expected;
    } kCases[] = {
        {300, 200, 100, 50, QRect(100, 75, 100, 50)}, // fits: own size, centred
        {300, 200, 300, 200, QRect(0, 0, 300, 200)},  // exactly
        {300, 200, 600, 100, QRect(0, 75, 300, 50)},  // wider: full width
        {300, 200, 100, 400, QRect(125, 0, 50, 200)}, // taller: full height
        {300, 200, 601, 401, QRect(0, 0, 299, 200)},  // a hair taller: height decides
        {10, 10, 0, 5, QRect()},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(c.expected, CFilePreviewCtrl::FitRect(c.w, c.h, c.iw, c.ih)) << c.iw << "x" << c.ih;
    // These points fit a centred 150 x 150 block: (300 - 150) / 2 = 75 and (200 - 150) / 2 = 25.
    EXPECT_EQ(QPoint(0, 0), CFilePreviewCtrl::PlaceholderPos(150, 150));
    EXPECT_EQ(QPoint(75, 25), CFilePreviewCtrl::PlaceholderPos(300, 200));
    // These fit a block 32 wide and 82 high: (300 - 32) / 2 = 134 and (200 - 82) / 2 = 59. At 33 x
    // 83 the odd pixel is rounded away and the position is 0.
    EXPECT_EQ(QPoint(0, 0), CFilePreviewCtrl::FileIconPos(33, 83));
    EXPECT_EQ(QPoint(134, 59), CFilePreviewCtrl::FileIconPos(300, 200));
}

TEST(FilePreviewCtrl, OnlyBoundedRasterImagesAreDecoded)
{
    TempHome home;
    const QString dir = home.Path();
    ASSERT_TRUE(TestPicture(40, 30).save(dir + QStringLiteral("/small.png")));
    ASSERT_TRUE(WriteFile(dir + QStringLiteral("/huge.png"), HugePng(60000, 60000)));
    // 25 million pixels, well below the huge file but above the 16 million of the 4000 x 4000
    // picture that a later test has decoded.
    ASSERT_TRUE(WriteFile(dir + QStringLiteral("/wide.png"), HugePng(5000, 5000)));
    ASSERT_TRUE(WriteFile(dir + QStringLiteral("/notes.txt"), "not a picture\n"));
    ASSERT_TRUE(WriteFile(dir + QStringLiteral("/fake.jpg"), "GIF87 nothing"));
    ASSERT_TRUE(WriteFile(dir + QStringLiteral("/drawing.svg"),
                          "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                          "<rect width='10' height='10'/></svg>"));
    // Opening a pipe for reading can block until a writer appears, so it has to be refused by its
    // file type before anything tries to read it.
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe.png")).constData(), 0600));
    // A link to a regular picture is followed and decoded, unlike the pipe.
    QFile::link(dir + QStringLiteral("/small.png"), dir + QStringLiteral("/link.png"));

    QString why;
    const QImage small = CFilePreviewCtrl::LoadPicture(dir + QStringLiteral("/small.png"), &why);
    EXPECT_EQ(QSize(40, 30), small.size()) << why.toStdString();
    EXPECT_EQ(QSize(40, 30), CFilePreviewCtrl::LoadPicture(dir + QStringLiteral("/link.png")).size());
    const struct
    {
        const char *name;
        const char *reason;
    } kRefused[] = {
        {"huge.png", "dimensions"},    {"wide.png", "dimensions"},  {"notes.txt", "no image"},
        {"fake.jpg", "no image"},      {"drawing.svg", "no image"}, {"pipe.png", "not a file"},
        {"missing.png", "not a file"},
    };
    for (const auto &r : kRefused) {
        // Cleared each time, so a reason left by the previous file cannot pass for this one's.
        why.clear();
        EXPECT_TRUE(
            CFilePreviewCtrl::LoadPicture(dir + QLatin1Char('/') + QLatin1String(r.name), &why).isNull())
            << r.name;
        EXPECT_EQ(QLatin1String(r.reason), why) << r.name;
    }
    // A name over 520 characters is not even looked at.
    const QString longName = dir + QLatin1Char('/') + QString(CFilePreviewCtrl::kMaxFileNameLength, 'p');
    // The folder and the slash come on top of kMaxFileNameLength characters, so the path is over
    // the limit. No such file exists either; getting "name" and not "not a file" shows that the
    // length is checked first.
    EXPECT_TRUE(CFilePreviewCtrl::LoadPicture(longName, &why).isNull());
    EXPECT_EQ(QStringLiteral("name"), why);
}

class PreviewPaneTest : public OnePaneTest<CMyPreviewView>
{
protected:
    // Called by each test itself, once the downloads it needs are in the store.
    void MakePane() { ShowPane(std::make_unique<CMyPreviewView>(*doc, &selection), 360, 260, 20); }

    QImage Shot(const char *what)
    {
        const QImage image = pane->grab().toImage();
        SaveScreenshot(image, QStringLiteral("preview-pane"), QString::fromLatin1(what));
        return image;
    }
};

TEST_F(PreviewPaneTest, APictureAHugeClaimAndAFileOfAnotherKind)
{
    const uint32_t picture = AddDownload(QStringLiteral("photo.png"));
    const uint32_t huge = AddDownload(QStringLiteral("bomb.png"));
    const uint32_t text = AddDownload(QStringLiteral("readme.txt"));
    // The downloads are never run; the files are put where their items say, before the selection
    // that makes the pane read them.
    ASSERT_TRUE(TestPicture(120, 80).save(Item(picture).FileName));
    ASSERT_TRUE(WriteFile(Item(huge).FileName, HugePng(60000, 60000)));
    ASSERT_TRUE(WriteFile(Item(text).FileName, "plain text"));
    MakePane();
    CFilePreviewCtrl *control = pane->Control();

    Select({picture});
    EXPECT_EQ(picture, control->GetShownID());
    // The decode ends some time after the selection, so the picture has to be waited for.
    ASSERT_TRUE(PumpUntil([&] { return control->HasPicture(); }));
    QImage shot = Shot("picture");
    // Drawn at its own size in the middle of the pane.
    const QRect at = CFilePreviewCtrl::FitRect(control->width(), control->height(), 120, 80);
    EXPECT_EQ(QColor(0xF0, 0xA0, 0x10).rgb(), shot.pixel(at.center()));
    // Three pixels in from the corner is still left of and above the orange block, so this must be
    // the blue ground.
    EXPECT_EQ(QColor(0x20, 0x60, 0xC0).rgb(), shot.pixel(at.topLeft() + QPoint(3, 3)));

    // The same download again is not read again, even when its file changed.
    ASSERT_TRUE(TestPicture(10, 10).save(Item(picture).FileName));
    Select({picture});
    EXPECT_EQ(QColor(0xF0, 0xA0, 0x10).rgb(), pane->grab().toImage().pixel(at.center()));

    Select({huge});
    EXPECT_EQ(huge, control->GetShownID());
    // A refused picture never makes HasPicture() true, so the end of the decode is what can be
    // waited for.
    ASSERT_TRUE(PumpUntil([&] { return !control->IsDecoding(); }));
    EXPECT_FALSE(control->HasPicture());
    shot = Shot("huge-dimensions");
    const QPoint icon = CFilePreviewCtrl::FileIconPos(control->width(), control->height());
    // One dark pixel inside the 32 x 32 icon area is enough. The plain ground, grey 0xF3 or 243,
    // fails both conditions.
    bool iconDrawn = false;
    for (int y = icon.y(); y < icon.y() + 32 && !iconDrawn; ++y) {
        for (int x = icon.x(); x < icon.x() + 32 && !iconDrawn; ++x)
            iconDrawn = QColor(shot.pixel(x, y)) != QColor(0xF3, 0xF3, 0xF3) && qGray(shot.pixel(x, y)) < 200;
    }
    EXPECT_TRUE(iconDrawn);

    Select({text});
    EXPECT_FALSE(control->HasPicture());
    Shot("not-an-image");

    Select({picture, text});
    // Several selected and none selected both give the ID 0.
    EXPECT_EQ(0u, control->GetShownID());
    Shot("several");
    Select({});
    EXPECT_EQ(0u, control->GetShownID());
    Shot("nothing");
}

TEST_F(PreviewPaneTest, DeletionAndCompletionFromOtherThreads)
{
    const uint32_t shown = AddDownload(QStringLiteral("later.png"));
    const uint32_t other = AddDownload(QStringLiteral("other.png"));
    MakePane();
    Select({shown});
    ASSERT_EQ(shown, pane->Control()->GetShownID());
    EXPECT_FALSE(pane->Control()->HasPicture()); // not there yet

    // Another download's completion leaves the preview as it is.
    for (uint32_t id : {other, shown}) {
        doc->Store().QueueItem(id);
        doc->Store().SetConnecting(id);
        doc->Store().SetDownloading(id);
    }
    JOB_PROGRESS progress;
    // The join makes sure the store call is over, and progress no longer in use, before the pump
    // starts.
    std::thread([&] { doc->Store().CompleteItem(other, &progress, Item(other).FileName); }).join();
    // No change is expected, so there is no condition to wait for; a fixed pump gives a wrong
    // update the chance to show.
    PumpFor(40);
    EXPECT_EQ(shown, pane->Control()->GetShownID());

    // The shown one's completion reads its file, which now exists.
    ASSERT_TRUE(TestPicture(64, 64).save(Item(shown).FileName));
    std::thread([&] { doc->Store().CompleteItem(shown, &progress, Item(shown).FileName); }).join();
    EXPECT_TRUE(PumpUntil([&] { return pane->Control()->HasPicture(); }));

    // A deletion on a worker is posted; the pane clears on its own thread.
    std::thread([&] { doc->Store().DeleteItem(shown); }).join();
    EXPECT_TRUE(PumpUntil([&] { return pane->Control()->GetShownID() == 0; }));
    EXPECT_FALSE(pane->Control()->HasPicture());
    PumpFor(30);
}

TEST_F(PreviewPaneTest, AHugePictureDecodesAsideAndANewerSelectionCancelsIt)
{
    const uint32_t big = AddDownload(QStringLiteral("big.png"));
    const uint32_t small = AddDownload(QStringLiteral("small.png"));
    ASSERT_TRUE(TestPicture(4000, 4000).save(Item(big).FileName)); // 16 Mpixel, the most decoded
    ASSERT_TRUE(TestPicture(40, 30).save(Item(small).FileName));
    MakePane();
    CFilePreviewCtrl *control = pane->Control();
    // The decoder waits at a gate the test opens, so the order is the test's.
    std::mutex lock;
    std::condition_variable opened;
    bool gate = false;
    std::atomic<int> started {0}, finished {0};
    std::atomic<bool> bigCancelled {false};
    // Set before the first selection, as that already starts a decode. The loader runs on another
    // thread and uses this test's locals by reference, so they must outlive both calls; the wait
    // for finished == 2 below sees to that.
    control->SetPictureLoader([&](const QString &path, const std::atomic<bool> &cancelled) {
        ++started;
        {
            std::unique_lock<std::mutex> hold(lock);
            // The time limit keeps the decoding thread from waiting forever if the gate stays
            // shut. The condition also covers a gate that was opened before the wait began.
            opened.wait_for(hold, std::chrono::seconds(20), [&] { return gate; });
        }
        QImage picture = CFilePreviewCtrl::LoadPicture(path, nullptr, &cancelled);
        // Both parts count: the flag was set by the newer selection, and the load gave up without
        // an image.
        if (path == Item(big).FileName)
            bigCancelled = cancelled.load() && picture.isNull();
        ++finished;
        return picture;
    });
    Select({big});
    EXPECT_EQ(big, control->GetShownID());
    // A message posted now is handled while the decode still waits.
    ViewStandIn other;
    CWindowRegistry::Post(other.id.Get(), 0x7777);
    // With the gate shut, the decode has started and cannot end, so handling the message proves
    // that the event loop is not held up by it.
    ASSERT_TRUE(PumpUntil([&] { return other.seen == 1 && started == 1; }, 10000));
    EXPECT_TRUE(control->IsDecoding());
    EXPECT_FALSE(control->HasPicture());
    Shot("decoding");

    // The user picks another download: the big decode is no longer wanted.
    Select({small});
    {
        // Changed under the lock, so a loader cannot see the gate shut and then miss the wake-up.
        std::lock_guard<std::mutex> hold(lock);
        gate = true;
    }
    // Both loads may be waiting by now, so all waiters are woken.
    opened.notify_all();
    // finished counts the cancelled load too, while HasPicture() needs the small picture to have
    // reached the pane.
    ASSERT_TRUE(PumpUntil([&] { return finished == 2 && control->HasPicture(); }, 20000));
    EXPECT_EQ(small, control->GetShownID());
    EXPECT_TRUE(bigCancelled) << "the older decode stopped without a picture";
    // Gives a late result of the big decode time to arrive; it must not replace the small picture.
    PumpFor(30);
    EXPECT_EQ(small, control->GetShownID());
}

} // namespace
