/*
 * Gives the caption's controls their shared behaviour: mouse events change the state flags and ask
 * the owner to repaint the rectangle, and a release posts the command id. Init and SetSize set the
 * size, and SetPosition then turns it into a rectangle. Without an owner, repaints and commands
 * are dropped. Colours and pictures are fetched from the one caption bar.
 */
#include "app/caption/CaptionControl.h"

#include "app/caption/CaptionOwner.h"
#include "app/caption/QNCaptionBar.h"

CQNCaptionControl::~CQNCaptionControl() = default;

void CQNCaptionControl::OnLButtonUp()
{
    // The base OnLButtonDown does not set the flag, so a release posts only after SetPressed or a
    // derived class has set it.
    if (!m_pressed)
        return;
    m_pressed = false;
    Invalidate();
    if (m_owner)
        m_owner->PostCaptionCommand(m_commandId);
}

void CQNCaptionControl::SetPosition(const QPoint &pt)
{
    // The compact flag is read here, so SetCompact has to come first, as in CQNCaptionBar::Layout.
    m_rect = QRect(pt, m_compact ? CompactSize() : QSize(m_width, m_height));
}

void CQNCaptionControl::OnMouseLeave()
{
    m_hover = false;
    Invalidate();
}

void CQNCaptionControl::OnMouseHover(const QPoint &)
{
    m_hover = true;
    Invalidate();
}

void CQNCaptionControl::OnLButtonDown(const QPoint &)
{
    Invalidate();
}

void CQNCaptionControl::Draw(QPainter &, const QRect &)
{
}

void CQNCaptionControl::ResetState()
{
    m_hover = false;
    m_pressed = false;
}

void CQNCaptionControl::Init(ICaptionOwner *owner, const QString &label, int width, int height, int commandId,
                             int menuId, bool visible, bool enabled)
{
    m_owner = owner;
    m_label = label;
    m_width = width;
    m_height = height;
    m_commandId = commandId;
    m_menuId = menuId;
    m_visible = visible;
    m_enabled = enabled;
}

void CQNCaptionControl::SetImage(const QImage &bitmap, int imageWidth, int imageHeight, int frameCount)
{
    m_bitmap = bitmap;
    m_imageWidth = imageWidth;
    m_imageHeight = imageHeight;
    // A stored 0 makes GetFrameWidth return 0 instead of dividing by it.
    m_frameCount = frameCount > 0 ? static_cast<quint32>(frameCount) : 0;
}

void CQNCaptionControl::SetSize(int width, int height)
{
    // The rectangle keeps its old size until the next SetPosition.
    m_width = width;
    m_height = height;
}

int CQNCaptionControl::ImageFrameIndex(int frameCount, bool enabled, bool hover, bool pressed)
{
    // Disabled counts only with three frames: a disabled two-frame control under the mouse still
    // gets frame 1.
    const bool hot = hover || pressed;
    if (frameCount == 2)
        return hot ? 1 : 0;
    if (frameCount == 3)
        return !enabled ? 0 : hot ? 2 : 1;
    return 0;
}

void CQNCaptionControl::DrawFrame(QPainter &painter, const QImage &strip, int frameWidth, int frame,
                                  const QPoint &at)
{
    if (strip.isNull() || frameWidth <= 0)
        return;
    // Frames lie side by side: with 20-pixel frames, frame 2 starts at x = 40.
    painter.drawImage(at, strip, QRect(frameWidth * frame, 0, frameWidth, strip.height()));
}

void CQNCaptionControl::Invalidate()
{
    if (m_owner)
        m_owner->InvalidateCaption(m_rect);
}

QColor CQNCaptionControl::Color(int index)
{
    return CQNCaptionBar::GetInstance()->SkinColor(index);
}

const SKIN_IMAGE &CQNCaptionControl::Image(int slot)
{
    return CQNCaptionBar::GetInstance()->SkinImage(slot);
}
