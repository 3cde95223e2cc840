#pragma once

#include "app/skin/SkinManager.h"
#include "core/CaptionLayout.h"
#include "dialogs/common/CellFont.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>

class ICaptionOwner;

// A control of the caption: a plain object (no widget) with a rectangle in the
// hosting window's coordinates, drawn into the painter the host gives it, and
// told of hover, leave and button-down by the host after its own hit test.
class CQNCaptionControl
{
public:
    CQNCaptionControl() = default;
    virtual ~CQNCaptionControl();
    CQNCaptionControl(const CQNCaptionControl &) = delete;
    CQNCaptionControl &operator=(const CQNCaptionControl &) = delete;

    // When pressed: clears pressed, repaints and posts its command id to the owner.
    virtual void OnLButtonUp();
    // Rectangle = (x, y, width, height).
    virtual void SetPosition(const QPoint &pt);
    virtual QRect GetRect() const { return m_rect; }
    // The rectangle SetPosition gave: what the hit test uses.
    QRect GetFullRect() const { return m_rect; }
    virtual void OnMouseLeave();
    virtual void OnMouseHover(const QPoint &pt);
    virtual void OnLButtonDown(const QPoint &pt);
    virtual void Draw(QPainter &painter, const QRect &clip);
    // Hover and pressed cleared, no repaint.
    virtual void ResetState();
    // Sizes the control to its texts.
    virtual void Measure() { }
    // Reads the control's skin colours again.
    virtual void ApplySkinColors() { }
    // Buttons only: the message sent on button-down.
    virtual void SetMessage(uint32_t) { }
    // The size without its label, for a control that can do without it when
    // the caption is narrow; empty for the others.
    virtual QSize CompactSize() const { return QSize(); }
    // Shows without its label from the next SetPosition on (only a control
    // that has a compact size).
    void SetCompact(bool on) { m_bCompact = on && !CompactSize().isEmpty(); }
    bool IsCompact() const { return m_bCompact; }

    void Init(ICaptionOwner *owner, const QString &label, int width, int height, int commandId, int menuId,
              bool visible = true, bool enabled = true);
    void SetImage(const QImage &bitmap, int imageWidth, int imageHeight, int frameCount);
    // A new skin's picture; sizes and frame count stay those of creation.
    void SetBitmap(const QImage &bitmap) { m_bitmap = bitmap; }
    void SetText(const QString &label) { m_strLabel = label; }
    void SetPressed(bool on) { m_bPressed = on; }
    void SetEnabled(bool on) { m_bEnabled = on; }
    void SetVisible(bool on) { m_bVisible = on; }

    QString GetText() const { return m_strLabel; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    void SetSize(int width, int height);
    int GetCommandId() const { return m_nCommandId; }
    int GetMenuId() const { return m_nMenuId; }
    bool IsVisible() const { return m_bVisible; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsHover() const { return m_bHover; }
    bool IsPressed() const { return m_bPressed; }
    int GetFrameWidth() const { return m_nFrameCount ? m_nImageWidth / static_cast<int>(m_nFrameCount) : 0; }
    int GetImageHeight() const { return m_nImageHeight; }
    int GetFrameCount() const { return static_cast<int>(m_nFrameCount); }

    // The frames of an image control: 1 frame -> 0; 2 frames -> 1 when hot (hover
    // or pressed), else 0; 3 frames -> 0 disabled, 2 hot, 1 idle.
    static int ImageFrameIndex(int frameCount, bool enabled, bool hover, bool pressed);

protected:
    // Draws frame `frame` of a strip at a point; a null strip draws nothing.
    static void DrawFrame(QPainter &painter, const QImage &strip, int frameWidth, int frame,
                          const QPoint &at);
    // The clip test of Draw: an empty clip draws everything.
    bool MissesClip(const QRect &clip) const { return !clip.isEmpty() && !clip.intersects(GetRect()); }
    void Invalidate();
    static QColor Color(int index);
    static const SKIN_IMAGE &Image(int slot);

    int m_nWidth = 0;
    int m_nHeight = 0;
    QImage m_bitmap;
    quint32 m_nFrameCount = 0;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    QString m_strLabel;
    ICaptionOwner *m_pOwner = nullptr;
    QRect m_rect;
    bool m_bVisible = true;
    bool m_bEnabled = true;
    bool m_bHover = false;
    bool m_bPressed = false;
    int m_nCommandId = -1;
    QFont m_font;
    int m_nMenuId = -1;
    bool m_bCompact = false;
};
