#include "app/caption/CaptionControl.h"

#include "app/caption/CaptionOwner.h"
#include "app/caption/QNCaptionBar.h"

CQNCaptionControl::~CQNCaptionControl() = default;

void CQNCaptionControl::OnLButtonUp()
{
    if (!m_bPressed)
        return;
    m_bPressed = false;
    Invalidate();
    if (m_pOwner)
        m_pOwner->PostCaptionCommand(m_nCommandId);
}

void CQNCaptionControl::SetPosition(const QPoint &pt)
{
    m_rect = QRect(pt, m_bCompact ? CompactSize() : QSize(m_nWidth, m_nHeight));
}

void CQNCaptionControl::OnMouseLeave()
{
    m_bHover = false;
    Invalidate();
}

void CQNCaptionControl::OnMouseHover(const QPoint &)
{
    m_bHover = true;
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
    m_bHover = false;
    m_bPressed = false;
}

void CQNCaptionControl::Init(ICaptionOwner *owner, const QString &label, int width, int height, int commandId,
                             int menuId, bool visible, bool enabled)
{
    m_pOwner = owner;
    m_strLabel = label;
    m_nWidth = width;
    m_nHeight = height;
    m_nCommandId = commandId;
    m_nMenuId = menuId;
    m_bVisible = visible;
    m_bEnabled = enabled;
}

void CQNCaptionControl::SetImage(const QImage &bitmap, int imageWidth, int imageHeight, int frameCount)
{
    m_bitmap = bitmap;
    m_nImageWidth = imageWidth;
    m_nImageHeight = imageHeight;
    m_nFrameCount = frameCount > 0 ? static_cast<quint32>(frameCount) : 0;
}

void CQNCaptionControl::SetSize(int width, int height)
{
    m_nWidth = width;
    m_nHeight = height;
}

int CQNCaptionControl::ImageFrameIndex(int frameCount, bool enabled, bool hover, bool pressed)
{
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
    painter.drawImage(at, strip, QRect(frameWidth * frame, 0, frameWidth, strip.height()));
}

void CQNCaptionControl::Invalidate()
{
    if (m_pOwner)
        m_pOwner->InvalidateCaption(m_rect);
}

QColor CQNCaptionControl::Color(int index)
{
    return CQNCaptionBar::GetInstance()->SkinColor(index);
}

const SKIN_IMAGE &CQNCaptionControl::Image(int slot)
{
    return CQNCaptionBar::GetInstance()->SkinImage(slot);
}
