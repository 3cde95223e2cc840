#pragma once

#include "core/NotifierMessages.h"
#include "core/NotifierSlide.h"
#include "core/WindowRegistry.h"
#include "store/StoreObserver.h"
#include "util/SemaphoreLock.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

class CDownloadStore;
class CSettings;
class IDesktopNotices;
class IProgramStarter;
class ISoundPlayer;
class QTimer;

// The completion notifier: the small skinned popup that slides in by the panel
// to announce a finished download (or a newer version), the player of the
// download event sounds, the caller of the virus scanner on every finished
// file, and the place that decides after each finished download that nothing
// is left to do.
//
// The download main window owns one and sets it up:
//   m_notifier = std::make_unique<CNotifier>(doc.Store(), doc.Settings());
//   m_notifier->Create(this, m_windowId.Get());      // UM_* go to that id
//   m_notifier->SetSkin(nSkinBitmapID, -1, -1, -1);
//   m_notifier->SetTextFont("Verdana", 85, 0, 4);
//   m_notifier->SetTextColor(0, 0xC80000);
//   m_notifier->SetTextRect(10, 30, w - 10, h - 10);  // w, h: NotifierSize()
//   m_notifier->StartObserving();                     // StopObserving() at close
// and handles what the notifier posts to it:
//   UM_NOTIFIER_CLICK    if (IsUpdateNoticeShowing()) open the update page,
//                        else OpenClickedNotice();
//   UM_SHUTDOWN_COMPUTER run CShutdownComputer;
//   UM_EXIT_APP          end the program.
//
// Every status notice of the store, and the insert notice of a new download,
// plays its sound on the user-interface thread (re-reading the sounds settings
// each time); every completion is queued and handled on the
// user-interface thread one by one, none dropped: its notice, its scan and the
// all-done test. Where the platform lets no window place itself (Wayland) the
// notice goes to the desktop's notification service with the same texts, and
// its click reaches the owner the same way.
class CNotifier : public QWidget, public CStoreObserver, private INotifierHost
{
    Q_OBJECT
public:
    CNotifier(CDownloadStore &store, CSettings &settings);
    ~CNotifier() override;

    // The outside services; the real ones (libcanberra, platform::DetachedProcess, D-Bus)
    // unless a test puts others (not owned) in before Create.
    void SetServices(ISoundPlayer *pSound, IProgramStarter *pStarter, IDesktopNotices *pDesktop);
    // How a clicked notice's file is opened (default: CDesktopOpen::OpenPath).
    void SetFileOpener(std::function<bool(const QString &)> opener) { m_opener = std::move(opener); }
    // Whether windows may place themselves; found from the platform by Create
    // (false on Wayland: notices go to the desktop's service).
    void SetCanPlaceWindows(bool bCan) { m_canPlace = bCan; }

    // 1. The owner receives the UM_* posts through its window id.
    int Create(QWidget *pOwner, uint32_t nOwnerWindowId);
    // The skin by bitmap id of the language file; 0 (and the previous skin
    // kept) when it cannot be loaded. Colour keys of -1 keep the popup square.
    int SetSkin(unsigned int nBitmapID, int nRed, int nGreen, int nBlue);
    int SetSkin(const QPixmap &skin);
    QSize NotifierSize() const { return m_slide.Size(); }
    // Face, size in tenths of a point, style bits 1 bold, 2 italic, 4 underline.
    void SetTextFont(const QString &strFace, int nTenthsOfPoint, int nNormalStyle, int nLinkStyle);
    // Colours as 0x00BBGGRR.
    void SetTextColor(uint32_t nNormal, uint32_t nLink);
    void SetTextRect(int nLeft, int nTop, int nRight, int nBottom);
    void StartObserving();
    void StopObserving();

    // Any thread: sounds, and the completion queue.
    int HandleNotice(const NOTIFY_RECORD &notice) override;

    void Show(const NOTICE_TEXTS &texts, int nSlideInMs, int nSlideOutMs);
    void Hide();
    // On the user-interface thread; PostUpdateNotice from any other.
    void ShowUpdateNotice(const QString &strFirst, const QString &strTitle);
    void PostUpdateNotice(const QString &strFirst, const QString &strTitle);

    // What the owner reads on a click.
    bool IsUpdateNoticeShowing() const;
    // Hides the notice and, with NotificationOpenOnClick, opens its file (or
    // its folder, for a runnable file) when it exists.
    void OpenClickedNotice();

    // Handles one queued completion (UM_NOTIFIER_COMPLETED).
    void OnCompleted();
    // The sound of a store notice (its kind and value), when its switch is on.
    void PlaySound(uint32_t nKind, int32_t nValue);
    size_t QueuedCount();
    const CNotifierSlide &Slide() const { return m_slide; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // INotifierHost
    void StartTimer(int nTimer, int nIntervalMs) override;
    void StopTimer(int nTimer) override;
    void PlaceWindow(const QPoint &topLeft, const QSize &size) override;
    void ShowWindow() override;
    void HideWindow() override;
    void Redraw() override;
    QRect WorkArea() const override;
    QSize ScreenSize() const override;
    int StayMs() const override;

    void SendDesktopNotice(const NOTICE_TEXTS &texts, bool bUpdate);
    void PostToOwner(uint32_t nMessage);

    CDownloadStore &m_store;
    CSettings &m_settings;
    uint32_t m_ownerWindowId = 0;
    bool m_observing = false;
    bool m_canPlace = true;
    bool m_desktopUpdateShowing = false;
    CNotifierSlide m_slide {*this};
    NOTICE_TEXTS m_clicked; // the notice a click refers to
    QString m_caption;
    QPixmap m_skin;
    QRect m_textRect;
    QFont m_normalFont, m_linkFont, m_titleFont;
    QColor m_normalColor = Qt::black;
    QColor m_linkColor = Qt::blue;
    QTimer *m_timers[3] = {};

    CSemaphoreLock m_queueLock {CSemaphoreLock::kOpen}; // m_queue; taken on any thread
    std::deque<uint32_t> m_queue;

    std::unique_ptr<ISoundPlayer> m_ownSound;
    std::unique_ptr<IProgramStarter> m_ownStarter;
    std::unique_ptr<IDesktopNotices> m_ownDesktop;
    ISoundPlayer *m_sound = nullptr;
    IProgramStarter *m_starter = nullptr;
    IDesktopNotices *m_desktop = nullptr;
    std::function<bool(const QString &)> m_opener;
    CWindowId m_windowId {this};
};
