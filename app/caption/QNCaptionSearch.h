#pragma once

#include "app/caption/CaptionControl.h"

class CQNCaptionSearchWnd;

// Control 24: the place of the search box in the caption. It draws the box's
// background, arrow and text; the editable box itself (CQNCaptionSearchWnd) is
// laid over its inner rectangle. Shown only while its left edge is at least
// 100 pixels from the window's right edge.
class CQNCaptionSearch : public CQNCaptionControl
{
public:
    CQNCaptionSearch();
    void SetPosition(const QPoint &pt) override;
    // The inner box: the control less 2 pixels at top and bottom.
    QRect GetRect() const override { return m_innerRect; }
    // Lays the search window over the box and shows it.
    void OnMouseHover(const QPoint &pt) override;
    void OnMouseLeave() override { }
    void Draw(QPainter &painter, const QRect &clip) override;
    void ApplySkinColors() override;
    void SetSearchWindow(CQNCaptionSearchWnd *popup);
    CQNCaptionSearchWnd *GetSearchWindow() const { return m_popup; }
    // The least width of the box: its search window's, or the layout's least
    // without one.
    int LeastWidth() const;

private:
    QColor m_backColor;
    QColor m_placeholderColor;
    QColor m_textColor;
    QRect m_innerRect;
    QRect m_textRect;
    QRect m_arrowRect;
    CQNCaptionSearchWnd *m_popup = nullptr;
};
