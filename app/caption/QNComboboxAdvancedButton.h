#pragma once

#include "app/caption/QNComboboxButton.h"

// "Video Detected" (control 17): the number of videos found on the browser's
// page beside its label; enabled only while there are some, and its menu lists
// them (newest first) under the menu's own first two items.
class CQNComboboxAdvancedButton : public CQNComboboxButton
{
public:
    // Commands of the listed videos: first id + index in the caption bar's list.
    static constexpr int kFirstVideoCommand = 20000;
    static constexpr int kVideoInsertPosition = 2;

    CQNComboboxAdvancedButton();
    void SetPosition(const QPoint &pt) override;
    void Measure() override;
    void Draw(QPainter &painter, const QRect &clip) override;
    int GetCount() const { return m_nCount; }

protected:
    void AddMenuItems(QList<LANGUAGE_MENU_ITEM> &items) override;

private:
    int m_nCount = 0;
    QSize m_countSize;
    QRect m_rcCount;
    QFont m_fontBold;
};
