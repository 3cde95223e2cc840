/*
 * Paints each caption picture as a strip of frames placed side by side. Draw makes a transparent
 * image, works out the look of each frame from its position and the frame count, and has DrawFrame
 * paint it inside a clip. DrawFrame sets the pen and brush and passes the glyph to a helper; the
 * helpers draw with whatever pen is set. Positions are worked out from the frame's rectangle
 * within the strip, not from the image's origin. A new slot needs a size in FrameSize as well as a
 * case in DrawFrame.
 */
#include "app/skin/DefaultSkinImages.h"

#include "app/skin/SkinData.h"
#include "dialogs/common/SkinColors.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Colour indices of the glyphs: caption button text and its hot form.
constexpr int kGlyphColor = 57;
constexpr int kGlyphHotColor = 58;

enum class Look { Disabled, Idle, Hot };

// The same position means different things by strip length: frame 1 is Idle in a strip of three
// but Hot in a strip of two. A strip of any other length has only Idle frames.
Look LookOfFrame(int frame, int frameCount)
{
    if (frameCount == 3)
        return frame == 0 ? Look::Disabled : frame == 1 ? Look::Idle : Look::Hot;
    if (frameCount == 2)
        return frame == 1 ? Look::Hot : Look::Idle;
    return Look::Idle;
}

// The index is not checked and must lie within the colour table; a skin number out of range falls
// back to skin 0.
QColor Ref(int skinId, int index)
{
    return ColorFromRef(BuiltInSkinColors(skinId)[index]);
}

// Disabled has no colour of its own: it is the idle colour at alpha 90 of 255, about a third
// opaque.
QColor GlyphColor(int skinId, Look look)
{
    QColor color = Ref(skinId, look == Look::Hot ? kGlyphHotColor : kGlyphColor);
    if (look == Look::Disabled)
        color.setAlpha(90);
    return color;
}

// A soft backdrop behind a hot glyph, light on dark skins and dark on light ones.
QColor HotBackdrop(int skinId)
{
    // Colour 0 decides. Black (0x2D2D2D, lightness 45) and Blue (0x1878BB, about 105) get the
    // white veil, LightBlue (0xB6CEE8, 207) the dark one.
    const QColor back = Ref(skinId, 0);
    return back.lightness() < 128 ? QColor(255, 255, 255, 46) : QColor(0, 40, 90, 40);
}

void DrawArrow(QPainter &p, const QRectF &r, bool right)
{
    const qreal cx = r.center().x(), cy = r.center().y(), s = r.width() / 4;
    QPainterPath path;
    // The sign mirrors every x offset, so one set of strokes serves both directions. In a frame 28
    // wide s is 7, which gives a shaft 14 long.
    const qreal dir = right ? 1 : -1;
    path.moveTo(cx - dir * s, cy);
    path.lineTo(cx + dir * s, cy);
    path.moveTo(cx + dir * s * 0.1, cy - s * 0.9);
    path.lineTo(cx + dir * s, cy);
    path.lineTo(cx + dir * s * 0.1, cy + s * 0.9);
    p.drawPath(path);
}

void DrawRefresh(QPainter &p, const QRectF &r)
{
    const QRectF ring = r.adjusted(r.width() * 0.3, r.height() * 0.3, -r.width() * 0.3, -r.height() * 0.3);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. The arc runs
    // from 60 to 350 degrees and leaves a gap of 70.
    p.drawArc(ring, 60 * 16, 290 * 16);
    // The point where the arc starts, at 60 degrees: cos 60 is 0.5 of the radius to the right, and
    // 1 - sin 60 = 0.134 of the radius, or 0.067 of the height, below the top.
    const QPointF tip(ring.center().x() + ring.width() / 2 * 0.5, ring.top() + ring.height() * 0.067);
    QPainterPath head;
    head.moveTo(tip + QPointF(-3.5, -3));
    head.lineTo(tip + QPointF(1.5, 0.5));
    head.lineTo(tip + QPointF(-3, 4));
    p.drawPath(head);
}

void DrawHome(QPainter &p, const QRectF &r)
{
    const qreal cx = r.center().x(), top = r.top() + r.height() * 0.28,
                bottom = r.bottom() - r.height() * 0.28;
    const qreal half = r.width() * 0.24;
    QPainterPath roof;
    roof.moveTo(cx - half - 1, top + half * 0.9);
    roof.lineTo(cx, top);
    roof.lineTo(cx + half + 1, top + half * 0.9);
    p.drawPath(roof);
    // The height takes off the same half * 0.75 that the top was lowered by, so the walls end
    // exactly at bottom. They are narrower than the roof, which leaves eaves on both sides.
    p.drawRect(QRectF(cx - half * 0.7, top + half * 0.75, half * 1.4, bottom - top - half * 0.75));
}

void DrawWindowGlyph(QPainter &p, int slot, const QRectF &r)
{
    const QPointF c = r.center();
    // Half the glyph's extent in pixels; fixed, so the glyph does not grow with the frame.
    const qreal s = 4.5;
    switch (slot) {
    case SKIN_CLOSE:
        p.drawLine(c + QPointF(-s, -s), c + QPointF(s, s));
        p.drawLine(c + QPointF(-s, s), c + QPointF(s, -s));
        break;
    case SKIN_MIN:
        p.drawLine(c + QPointF(-s, 0.5), c + QPointF(s, 0.5));
        break;
    case SKIN_MAX:
        p.drawRect(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s));
        break;
    case SKIN_RESTORE:
        // The front window is a square of 6.5 at the lower left. The polyline after it traces only
        // the part of the rear window that shows, starting on the front one's top edge and ending
        // on its right edge.
        p.drawRect(QRectF(c.x() - s, c.y() - s + 2.5, 2 * s - 2.5, 2 * s - 2.5));
        p.drawPolyline(QList<QPointF> {c + QPointF(-s + 2.5, -s + 2.5), c + QPointF(-s + 2.5, -s),
                                       c + QPointF(s, -s), c + QPointF(s, s - 2.5),
                                       c + QPointF(s - 2.5, s - 2.5)});
        break;
    default:
        break;
    }
}

void DrawCategoryGlyph(QPainter &p, int slot, const QRectF &r, const QColor &color)
{
    const QRectF g = r.adjusted(3, 3, -3, -3);
    switch (slot) {
    case SKIN_SOFTWARE: // a box
        p.drawRect(g.adjusted(1, 3, -1, 0));
        p.drawLine(QPointF(g.left() + 1, g.top() + 6), QPointF(g.right() - 1, g.top() + 6));
        break;
    case SKIN_VIDEO: { // a play mark in a frame
        p.drawRoundedRect(g.adjusted(0, 1, 0, -1), 2, 2);
        QPainterPath play;
        play.moveTo(g.center() + QPointF(-2.5, -3.5));
        play.lineTo(g.center() + QPointF(3.5, 0));
        play.lineTo(g.center() + QPointF(-2.5, 3.5));
        play.closeSubpath();
        p.fillPath(play, color);
        break;
    }
    case SKIN_MUSIC: // a note
        p.drawLine(QPointF(g.center().x() + 2, g.top()), QPointF(g.center().x() + 2, g.bottom() - 3));
        p.drawLine(QPointF(g.center().x() + 2, g.top()), QPointF(g.right(), g.top() + 3));
        // Only the note's head is filled; the brush is cleared again so that later shapes stay
        // outlines.
        p.setBrush(color);
        p.drawEllipse(QPointF(g.center().x() - 1, g.bottom() - 3), 3, 2.5);
        p.setBrush(Qt::NoBrush);
        break;
    case SKIN_VIDEO_DETECTED: // a strip of film
        p.drawRect(g.adjusted(2, 0, -2, 0));
        for (int i = 0; i < 4; ++i) {
            // In a frame of 20 the inner height is 14, so the steps are 11 / 3.5 = 3.14 and the
            // four holes sit at 2, 5.1, 8.3 and 11.4 from the top.
            const qreal y = g.top() + 2 + i * (g.height() - 3) / 3.5;
            p.drawPoint(QPointF(g.left() + 3.5, y));
            p.drawPoint(QPointF(g.right() - 3.5, y));
        }
        break;
    default:
        break;
    }
}

// Leaves the painter's pen and brush changed; the caller must save and restore around each frame.
void DrawFrame(QPainter &p, int slot, int skinId, const QRectF &r, Look look)
{
    const QColor glyph = GlyphColor(skinId, look);
    p.setPen(QPen(glyph, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (slot) {
    case SKIN_CLOSE:
    case SKIN_MIN:
    case SKIN_MAX:
    case SKIN_RESTORE:
        if (look == Look::Hot) {
            // A hot close button is red with a white cross in every skin; the other window buttons
            // keep the glyph colour over the skin's backdrop.
            const QColor back = slot == SKIN_CLOSE ? QColor(0xC4, 0x2B, 0x1C) : HotBackdrop(skinId);
            p.fillRect(r, back);
            if (slot == SKIN_CLOSE)
                p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        }
        DrawWindowGlyph(p, slot, r);
        break;
    case SKIN_BACK:
    case SKIN_FORWARD:
    case SKIN_REFRESH:
    case SKIN_HOME: {
        // The inset leaves room for the outline, which is 1.6 wide and reaches 0.8 beyond the
        // circle, so the clip does not cut it.
        const QRectF circle = r.adjusted(1.5, 1.5, -1.5, -1.5);
        if (look == Look::Hot) {
            p.setBrush(HotBackdrop(skinId));
        }
        p.drawEllipse(circle);
        // The backdrop brush must go before the glyph is drawn, or the arrow, the refresh mark and
        // the house would be filled with it too.
        p.setBrush(Qt::NoBrush);
        if (slot == SKIN_BACK || slot == SKIN_FORWARD)
            DrawArrow(p, r, slot == SKIN_FORWARD);
        else if (slot == SKIN_REFRESH)
            DrawRefresh(p, r);
        else
            DrawHome(p, r);
        break;
    }
    case SKIN_VIDEO_DETECTED:
    case SKIN_SOFTWARE:
    case SKIN_VIDEO:
    case SKIN_MUSIC:
        DrawCategoryGlyph(p, slot, r, glyph);
        break;
    case SKIN_SEARCH: {
        p.setPen(Qt::NoPen);
        p.setBrush(look == Look::Hot ? Ref(skinId, 53).lighter(110) : Ref(skinId, 53));
        p.drawRoundedRect(r.adjusted(0.5, 2.5, -0.5, -2.5), 3, 3);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0x1C, 0x1C, 0x1C), 2, Qt::SolidLine, Qt::RoundCap));
        // The lens sits up and to the left to balance the handle. The handle starts at 3.6, just
        // past the rim of a circle of radius 5 at 45 degrees (3.54).
        const QPointF c = r.center() + QPointF(-1.5, -1.5);
        p.drawEllipse(c, 5, 5);
        p.drawLine(c + QPointF(3.6, 3.6), c + QPointF(7.5, 7.5));
        break;
    }
    case SKIN_DROPDOWN:
    case SKIN_SEARCH_DROPDOWN: {
        // SKIN_DROPDOWN takes the glyph colour and with it the faded disabled look; the search
        // arrow uses fixed greys in every skin.
        QColor color = slot == SKIN_SEARCH_DROPDOWN ? QColor(0x55, 0x55, 0x55) : glyph;
        if (slot == SKIN_SEARCH_DROPDOWN && look == Look::Hot)
            color = QColor(0x1C, 0x1C, 0x1C);
        QPainterPath down;
        const QPointF c = r.center();
        const qreal w = slot == SKIN_DROPDOWN ? 3.5 : 4.5;
        down.moveTo(c + QPointF(-w, -w / 2));
        down.lineTo(c + QPointF(w, -w / 2));
        down.lineTo(c + QPointF(0, w / 2 + 0.5));
        down.closeSubpath();
        p.setPen(Qt::NoPen);
        p.fillPath(down, color);
        break;
    }
    case SKIN_DOWNLOADING_COUNT:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD9, 0x3A, 0x2B));
        // The radius is half the height of the inset rectangle, which makes round ends: 16 high
        // gives a shape of 15 with radius 7.5.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2 - 0.5, r.height() / 2 - 0.5);
        break;
    case SKIN_LOGO: {
        const QRectF circle = r.adjusted(2, 2, -2, -2);
        QColor fill = Ref(skinId, 53);
        // The logo is filled with colour 53 instead of the glyph colour, so it applies the
        // disabled and hot looks itself. The white arrow stays opaque in all three.
        if (look == Look::Disabled)
            fill.setAlpha(90);
        else if (look == Look::Hot)
            fill = fill.lighter(115);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(circle);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = circle.center();
        p.drawLine(c + QPointF(0, -6), c + QPointF(0, 4));
        p.drawPolyline(QList<QPointF> {c + QPointF(-4.5, 0), c + QPointF(0, 4.5), c + QPointF(4.5, 0)});
        p.drawLine(c + QPointF(-5, 7), c + QPointF(5, 7));
        break;
    }
    default:
        break;
    }
}

} // namespace

// An unknown slot gives a default QSize, which is invalid (-1 by -1) and must not be used to make
// an image.
QSize CDefaultSkinImages::FrameSize(int slot)
{
    switch (slot) {
    case SKIN_CLOSE:
    case SKIN_MIN:
    case SKIN_MAX:
    case SKIN_RESTORE:
        return {28, 20};
    case SKIN_FORWARD:
    case SKIN_BACK:
    case SKIN_REFRESH:
    case SKIN_HOME:
    case SKIN_LOGO:
        return {28, 28};
    case SKIN_VIDEO_DETECTED:
    case SKIN_SOFTWARE:
    case SKIN_VIDEO:
    case SKIN_MUSIC:
    case SKIN_SEARCH_DROPDOWN:
        return {20, 20};
    case SKIN_SEARCH:
        return {36, 28};
    case SKIN_DROPDOWN:
        return {10, 8};
    case SKIN_DOWNLOADING_COUNT:
        return {26, 16};
    default:
        return {};
    }
}

QImage CDefaultSkinImages::Draw(int slot, int skinId)
{
    // Has to come first, as SkinImageFile indexes its table without a check.
    if (slot < 0 || slot >= kSkinImageCount)
        return {};
    const int frames = SkinImageFile(slot).frameCount;
    const QSize frame = FrameSize(slot);
    // Three frames of 28 by 28 make a strip of 84 by 28.
    QImage image(frame.width() * frames, frame.height(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the parts no glyph covers must be cleared.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < frames; ++i) {
        const QRectF r(i * frame.width(), 0, frame.width(), frame.height());
        p.save();
        // Keeps strokes and their soft edges from spilling into the neighbouring frame.
        p.setClipRect(r);
        DrawFrame(p, slot, skinId, r, LookOfFrame(i, frames));
        p.restore();
    }
    p.end();
    return image;
}
