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
    void SetCompact(bool on) { m_compact = on && !CompactSize().isEmpty(); }
    bool IsCompact() const { return m_compact; }

    void Init(ICaptionOwner *owner, const QString &label, int width, int height, int commandId, int menuId,
              bool visible = true, bool enabled = true);
    void SetImage(const QImage &bitmap, int imageWidth, int imageHeight, int frameCount);
    // A new skin's picture; sizes and frame count stay those of creation.
    void SetBitmap(const QImage &bitmap) { m_bitmap = bitmap; }
    void SetText(const QString &label) { m_label = label; }
    void SetPressed(bool on) { m_pressed = on; }
    void SetEnabled(bool on) { m_enabled = on; }
    void SetVisible(bool on) { m_visible = on; }

    QString GetText() const { return m_label; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetSize(int width, int height);
    int GetCommandId() const { return m_commandId; }
    int GetMenuId() const { return m_menuId; }
    bool IsVisible() const { return m_visible; }
    bool IsEnabled() const { return m_enabled; }
    bool IsHover() const { return m_hover; }
    bool IsPressed() const { return m_pressed; }
    int GetFrameWidth() const { return m_frameCount ? m_imageWidth / static_cast<int>(m_frameCount) : 0; }
    int GetImageHeight() const { return m_imageHeight; }
    int GetFrameCount() const { return static_cast<int>(m_frameCount); }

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

    int m_width = 0;
    int m_height = 0;
    QImage m_bitmap;
    quint32 m_frameCount = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    QString m_label;
    ICaptionOwner *m_owner = nullptr;
    QRect m_rect;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_hover = false;
    bool m_pressed = false;
    int m_commandId = -1;
    QFont m_font;
    int m_menuId = -1;
    bool m_compact = false;
};
