#pragma once

#include "app/caption/QNToolTip.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>

class COScopeCtrl;

// The floating drop window: a small frameless, see-through window that stays
// on top of the desktop. Links dropped on it become downloads, a left drag
// moves it (the desktop's own move, so it works on X11 and Wayland), a right
// click opens the download window's menu, and while downloads run it shows a
// compact speed graph titled with the current total speed; hovering 1.5 s
// shows the status bar's speed text as a tip. Its place is kept in
// "FWLocation" (16 bytes: left, top, right, bottom) where the desktop lets
// programs place windows, and put back on a screen that exists.
//
// Host (the download main window), which owns it:
//   m_dropWindow = std::make_unique<CDropWindow>();   // no parent: it stays when the frame is minimised
//   m_dropWindow->Create();
//   m_dropWindow->LoadFace(LanguageBitmap(166).toImage(), -1, -1, -1);
//   m_dropWindow->SetAlpha(100);
//   connect(..., &CDropWindow::menuRequested, ...);   // menu 153 at the point
//   connect(..., &CDropWindow::urlsDropped, ...);     // the add routine
//   if ("DropWindow") m_dropWindow->show();
// and on each one-second tick, before the bandwidth pane's Tick:
//   m_dropWindow->SetGraphVisible(service has active jobs);
//   m_dropWindow->UpdateSpeed(bandwidthPane->GetSpeedSum(), statusBarSpeedText);
class CDropWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHoverDelayMs = 1500;

    CDropWindow();
    ~CDropWindow() override;

    // Places the window from "FWLocation", else at (50, 120) 50 x 50.
    bool Create();
    // The face picture; with a colour (no component -1) its pixels of that
    // exact colour are cut out of the window. The window takes the face's size.
    bool LoadFace(const QImage &face, int nRed, int nGreen, int nBlue);
    // The whole window's opacity (of 255); pure white is always see-through.
    void SetAlpha(int nAlpha);
    void UpdateSpeed(uint32_t nSpeedSum, const QString &text);
    void SetGraphVisible(bool bVisible);
    void SetHoverDelay(int nMs) { m_hoverTimer.setInterval(nMs); }

    COScopeCtrl *Graph() const { return m_graph; }
    CQNToolTip *ToolTip() const { return m_toolTip.data(); }
    QString GetSpeedText() const { return m_speedText; }
    QString GetToolTipText() const { return m_toolTipText; }
    bool IsHovering() const { return m_hovering; }
    bool IsHoverTimerActive() const { return m_hoverTimer.isActive(); }
    // What the window draws for its face (with the colour key and alpha).
    QImage FaceImage() const { return m_drawnFace; }

    // "FWLocation": 16 bytes of left, top, right, bottom; anything else null.
    static QByteArray EncodeLocation(const QRect &rect);
    static QRect DecodeLocation(const QByteArray &value);
    static QRect DefaultLocation() { return QRect(QPoint(50, 120), QSize(50, 50)); }
    // The rectangle moved (and if need be shrunk) onto the screen that holds
    // its centre, or the first screen when none does.
    static QRect ClampToScreens(const QRect &rect, const QList<QRect> &screens);
    // False where the desktop lets no program place or read window positions.
    static bool CanPlaceWindows();

signals:
    void menuRequested(const QPoint &globalPos);
    void urlsDropped(const QStringList &urls);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void OnHoverTimer();
    void SaveLocation();
    void RebuildFace();

    QPointer<CQNToolTip> m_toolTip;
    COScopeCtrl *m_graph;
    uint32_t m_speedSum = 0;
    QString m_speedText;
    QImage m_face;
    QImage m_drawnFace;
    QRegion m_faceRegion;
    int m_alpha = 255;
    QString m_toolTipText;
    bool m_graphVisible = false;
    bool m_hovering = false;
    bool m_created = false;
    QTimer m_hoverTimer;
};
