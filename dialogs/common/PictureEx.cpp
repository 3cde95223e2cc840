/*
 * Loads a still image or a GIF into memory, composes it on one canvas image and paints that
 * canvas. A load frees the previous picture, fills either m_still or m_frames, then creates the
 * canvas in the background colour; ShowPicture has to follow before the picture is on it. With two
 * or more frames, the timer then keeps a loop going: draw a frame, wait its delay, dispose of it,
 * go on to the next. The canvas carries over between frames, so each one builds on what the last
 * disposal left.
 */
#include "dialogs/common/PictureEx.h"

#include "dialogs/common/DialogPictures.h"
#include "dialogs/common/LanguagePictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTimer>

CPictureEx::CPictureEx(QWidget *parent)
    : QWidget(parent)
{
    m_timer = new QTimer(this);
    // Single shot, because each frame has its own delay: DrawCurrentFrame starts the timer again
    // for every frame it draws.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CPictureEx::NextFrame);
}

CPictureEx::~CPictureEx()
{
    StopAnimation();
}

QImage CPictureEx::DecodeLimited(const QByteArray &data, const char *format)
{
    if (data.isEmpty() || data.size() > kMaxDataBytes)
        return QImage();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    // The size is read from the header before anything is allocated.
    if (!size.isValid() || static_cast<qint64>(size.width()) * size.height() > kMaxPixels)
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int CPictureEx::LoadPictureResource(unsigned int nID)
{
    const QByteArray data = LanguageBitmapBytes(nID, kMaxDataBytes);
    return data.isEmpty() ? 0 : LoadPictureData(data);
}

int CPictureEx::LoadPictureData(const QByteArray &data)
{
    FreePicture();
    if (data.size() > kMaxDataBytes)
        return 0;
    CGifFrames gif;
    // A GIF with exactly one frame is decoded whole, like any other still format. A GIF that does
    // not parse fails this test and is refused in the other branch.
    if (!CGifFrames::IsGif(data) || (gif.Parse(data) && gif.CountFrames() == 1)) {
        m_still = DecodeLimited(data);
        if (m_still.isNull())
            return 0;
        m_size = m_still.size();
    } else {
        if (!gif.Parse(data) || gif.CountFrames() == 0)
            return 0;
        const QSize screen = gif.ScreenSize();
        if (screen.isEmpty() || static_cast<qint64>(screen.width()) * screen.height() > kMaxPixels)
            return 0;
        for (GIF_FRAME &cut : gif.CutFrames()) {
            PICTURE_FRAME frame;
            frame.picture = DecodeLimited(cut.data, "gif");
            if (frame.picture.isNull())
                continue; // left out of the animation
            frame.size = cut.size.isValid() && !cut.size.isEmpty() ? cut.size : frame.picture.size();
            frame.position = cut.position;
            // The decoder hands the frame back on the whole logical screen.
            const QRect rect(frame.position, frame.size);
            // For a 20x10 frame at (5,5) on a 100x80 screen, a 100x80 decoded picture is cut down
            // to that 20x10 rectangle. A picture already of the frame's size is kept as it is.
            if (frame.picture.size() != frame.size && frame.picture.rect().contains(rect))
                frame.picture = frame.picture.copy(rect);
            frame.nDelay = cut.nDelay;
            frame.nDisposal = cut.nDisposal;
            m_frames.push_back(std::move(frame));
        }
        if (m_frames.empty())
            return 0;
        m_size = screen;
    }
    m_background = palette().color(QPalette::Button);
    m_canvas = QImage(m_size, QImage::Format_ARGB32_Premultiplied);
    m_canvas.fill(m_background);
    setFixedSize(m_size);
    return 1;
}

int CPictureEx::ShowPicture()
{
    if (m_canvas.isNull())
        return 0;
    if (m_frames.size() > 1) {
        DrawCurrentFrame();
        return 0;
    }
    QPainter painter(&m_canvas);
    painter.drawImage(QRect(QPoint(0, 0), m_size), m_frames.empty() ? m_still : m_frames.front().picture);
    update();
    return 1;
}

void CPictureEx::DrawCurrentFrame()
{
    const PICTURE_FRAME &frame = m_frames[m_current];
    const QRect rect(frame.position, frame.size);
    // Taken before the frame is drawn, since disposal 3 has to put back the pixels the frame is
    // about to cover.
    m_saved = frame.nDisposal == 3 ? m_canvas.copy(rect) : QImage();
    {
        QPainter painter(&m_canvas);
        painter.drawImage(rect, frame.picture);
    }
    update();
    m_timer->start(CGifFrames::WaitMs(frame.nDelay));
}

void CPictureEx::NextFrame()
{
    if (m_frames.empty())
        return;
    const PICTURE_FRAME &frame = m_frames[m_current];
    // Disposal concerns the frame whose time has just ended, so it comes before m_current moves
    // on.
    Dispose(m_canvas, QRect(frame.position, frame.size), frame.nDisposal, m_saved, m_background);
    m_saved = QImage();
    if (++m_current >= static_cast<int>(m_frames.size())) {
        m_current = 0;
        // Each round starts from a plain background, as the first one did; otherwise the last
        // frame's leftovers would show under frame 0.
        m_canvas.fill(m_background);
    }
    DrawCurrentFrame();
}

void CPictureEx::Dispose(QImage &canvas, const QRect &rect, int nDisposal, const QImage &saved,
                         const QColor &background)
{
    QPainter painter(&canvas);
    // Source mode replaces pixels together with their alpha. Blending would let the disposed frame
    // show through transparent parts of the saved area.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (nDisposal == 2)
        painter.fillRect(rect, background);
    else if (nDisposal == 3 && !saved.isNull())
        painter.drawImage(rect.topLeft(), saved);
}

void CPictureEx::StopAnimation()
{
    m_timer->stop();
}

bool CPictureEx::IsAnimating() const
{
    return m_timer->isActive();
}

void CPictureEx::FreePicture()
{
    // The timer stops before the frames go. The null canvas left behind makes ShowPicture and
    // paintEvent do nothing until the next successful load.
    StopAnimation();
    m_frames.clear();
    m_still = QImage();
    m_canvas = QImage();
    m_saved = QImage();
    m_current = 0;
    m_size = QSize();
}

void CPictureEx::paintEvent(QPaintEvent *)
{
    if (m_canvas.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_canvas);
}
