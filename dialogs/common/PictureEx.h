#pragma once

#include "dialogs/common/GifFrames.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <vector>

class QTimer;

// A decoded frame of an animation.
struct PICTURE_FRAME
{
    QImage picture;
    QSize size;
    QPoint position;
    int nDelay = -1;   // hundredths of a second, -1 without one
    int nDisposal = 0; // 0-7
};

// A picture control that shows a still picture or plays an animated GIF. A GIF
// is walked block by block (CGifFrames) and each frame decoded on its own by
// Qt's decoder; the frames are composed with their positions, delays and
// disposal methods into an image of the GIF's logical screen, which the
// control paints. Decoding is limited in size: data or a picture beyond the
// limits is refused, and damaged data shows nothing and reports 0.
// The animation runs on a timer of the user-interface thread.
class CPictureEx : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxDataBytes = 8 * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 4096 * 4096;

    explicit CPictureEx(QWidget *parent = nullptr);
    ~CPictureEx() override;

    // The picture of the current language file with that bitmap id; 1 when
    // loaded, 0 when missing or unreadable.
    int LoadPictureResource(unsigned int nID);
    // 1 when the data is a picture this control can show, else 0 (nothing shown).
    int LoadPictureData(const QByteArray &data);
    // Starts an animation (0) or draws the still picture (1); 0 when nothing is loaded.
    int ShowPicture();
    void StopAnimation();
    void FreePicture();

    bool IsAnimating() const;
    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    const std::vector<PICTURE_FRAME> &Frames() const { return m_frames; }
    int CurrentFrame() const { return m_current; }
    const QImage &Canvas() const { return m_canvas; }
    QSize PictureSize() const { return m_size; }
    // The end of the current frame's time: dispose it, show the next (the
    // animation timer calls this; tests drive it directly).
    void NextFrame();

    // A frame's disposal on the canvas: 2 fills its rectangle with the
    // background, 3 puts back what was under it.
    static void Dispose(QImage &canvas, const QRect &rect, int nDisposal, const QImage &saved,
                        const QColor &background);
    // Decodes one picture within the size limits; a null image otherwise.
    static QImage DecodeLimited(const QByteArray &data, const char *format = nullptr);

    QSize sizeHint() const override { return m_size.isValid() ? m_size : QSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void DrawCurrentFrame();

    QSize m_size;
    QImage m_still;
    std::vector<PICTURE_FRAME> m_frames;
    int m_current = 0;
    QImage m_canvas;
    QImage m_saved; // under the current frame, for disposal 3
    QColor m_background;
    QTimer *m_timer = nullptr;
};
