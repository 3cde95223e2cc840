#pragma once

#include "core/WindowRegistry.h"
#include "dialogs/status/DownloadStatusView.h"
#include "store/StoreObserver.h"

#include <QDialog>
#include <cstdint>

class CQNDownloadDoc;
class CQNProgressBar;
class QCheckBox;
class QLabel;
class QPushButton;

// The download status window: one modeless window per download that shows its
// file, size received, status, speed, time left and a progress bar, with
// buttons to open the finished file, resume and stop, and a check to close by
// itself on completion.
//
// It observes the download store: the observer (any thread) only posts a
// refresh to the window's id; the refresh reads the record on the
// user-interface thread. It closes itself when its download completes (with
// the check set and when it was not completed at open) and when its download
// is removed. Closing stores the check as CloseDownloadStatusOnCompletion and
// posts UM_DOWNLOAD_STATUS_CLOSED (wParam = the download id) to the list view
// whose window id was given. The window deletes itself when closed.
class CDownloadPropertiesDialog : public QDialog, public CStoreObserver
{
    Q_OBJECT
public:
    enum : uint32_t {
        UM_STATUS_REFRESH = 0x465, // wParam 4 + lParam new status, or 0/0
        UM_STATUS_AUTO_CLOSE = 0x466,
        UM_STATUS_REMOVED = 0x467, // its download left the store
    };
    static constexpr unsigned int kDialogID = 170;

    // A window for the download; nViewWindowId is the list view's registry id
    // (0: nobody is told of the close). Not shown yet.
    CDownloadPropertiesDialog(CQNDownloadDoc &doc, uint32_t nURLID, uint32_t nViewWindowId,
                              QWidget *parent = nullptr);
    ~CDownloadPropertiesDialog() override;

    // Makes and shows a window as the list view does: normally, or minimized
    // without taking the focus (ShowDownloadStatusMinimized for a new download).
    static CDownloadPropertiesDialog *Open(CQNDownloadDoc &doc, uint32_t nURLID, uint32_t nViewWindowId,
                                           bool bMinimized);

    uint32_t GetURLID() const { return m_urlId; }
    uint32_t WindowId() const { return m_windowId.Get(); }
    // What the last refresh showed (tests, the view's look-up).
    const DOWNLOAD_STATUS_VIEW &LastView() const { return m_view; }
    bool CloseOnCompletion() const;

    // Buttons.
    void OnOpenFile();
    void OnResume();
    void OnStop();

    int HandleNotice(const NOTIFY_RECORD &notice) override;
    void done(int result) override;

protected:
    bool event(QEvent *event) override;

private:
    void BuildLayout();
    void Refresh();
    void ApplyBar();
    void Closing();

    CQNDownloadDoc &m_doc;
    const uint32_t m_urlId;
    const uint32_t m_viewWindowId;
    int32_t m_statusAtOpen = -1;
    bool m_closed = false;
    DOWNLOAD_STATUS_VIEW m_view;

    QLabel *m_icon = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_path = nullptr;
    QLabel *m_folder = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_bytes = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_timeLeft = nullptr;
    QLabel *m_speed = nullptr;
    CQNProgressBar *m_bar = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_resume = nullptr;
    QPushButton *m_stop = nullptr;
    QCheckBox *m_closeCheck = nullptr;
    CWindowId m_windowId {this};
};
