#pragma once

#include "core/WindowRegistry.h"

#include <QDialog>
#include <functional>
#include <memory>

class CUpdateCheck;
class QLabel;
class QPlainTextEdit;
class QPushButton;
struct UPDATE_CHECK_SETTINGS;
struct UPDATE_REPLY;

// The check-for-update dialog (command 32810): the running and the newest
// version, the change log of a newer one, and a button that downloads it.
// The question to the update server runs on a worker thread as soon as the
// dialog is made; its answer comes back by post to this dialog's window id, so
// a worker that answers after the dialog closed touches nothing (its post is
// dropped). Closing cancels the running question at once.
class CUpdateQuarnDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogID = 147;
    enum : unsigned int {
        IDC_CHANGE_LOG = 1019,
        IDC_STATUS = 1021,
        IDC_NEWEST = 1022,
        IDC_RUNNING = 1023,
    };

    // nDownloads: the number of downloads the question reports (0 without a
    // document). The check starts here.
    explicit CUpdateQuarnDialog(quint32 nDownloads, QWidget *parent = nullptr);
    // Tests ask a server of their own.
    CUpdateQuarnDialog(quint32 nDownloads, const UPDATE_CHECK_SETTINGS &settings, QWidget *parent = nullptr);
    ~CUpdateQuarnDialog() override;

    // What OK does with the new version's address (the download window adds
    // it through the new-download dialog). Without a new version to download
    // OK only closes.
    void SetDownloadAction(std::function<void(const QString &link)> action)
    {
        m_download = std::move(action);
    }

    bool IsDone() const { return m_done; }
    QString Status() const;
    QString NewestVersion() const;
    QString RunningVersion() const;
    QString ChangeLog() const;
    QString Link() const { return m_strLink; }
    QPushButton *OkButton() const { return m_ok; }

    void accept() override;
    void done(int result) override;

protected:
    bool event(QEvent *event) override;

private:
    void Build();
    void Start(quint32 nDownloads, const UPDATE_CHECK_SETTINGS &settings);
    void ShowReply(const UPDATE_REPLY &reply);
    void ShowFailure();

    QLabel *m_status = nullptr;
    QLabel *m_newest = nullptr;
    QLabel *m_running = nullptr;
    QPlainTextEdit *m_changeLog = nullptr;
    QPushButton *m_ok = nullptr;
    QString m_strLink;
    bool m_done = false;
    std::shared_ptr<CUpdateCheck> m_pCheck; // shared with the worker
    std::function<void(const QString &)> m_download;
    CWindowId m_windowId {this};
};
