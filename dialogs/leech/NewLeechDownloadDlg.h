#pragma once

#include "store/Category.h"

#include <QDialog>
#include <functional>

class CAccountStore;
class CQNDownloadDoc;
class IDownloadViewLink;
class CTabLeechAdvanced;
class CTabLeechSettings;
class IBatchAddTarget;
class QPushButton;
class QTabWidget;

// The site-leech dialog: lists the files one web page links to (links page)
// and adds the checked ones as downloads with the choices of the options page.
// Modal; the download window and the command records open it. The list view
// may be null: then no row is selected.
class CNewLeechDownloadDlg : public QDialog
{
    Q_OBJECT

public:
    // How long Cancel waits for the grabs to end: up to kCloseWaits times
    // kCloseWaitMs, then the dialog closes and the grabs end on their own.
    static constexpr int kCloseWaits = 3;
    static constexpr uint32_t kCloseWaitMs = 5000;

    CNewLeechDownloadDlg(CQNDownloadDoc &doc, IDownloadViewLink *view, QWidget *parent = nullptr);
    ~CNewLeechDownloadDlg() override;

    // Runs the dialog modally on a page (empty: the user types one), with its
    // first file-type filter (0-5) and the cookie for the page's own host.
    static void ShowLeechDialog(CQNDownloadDoc &doc, IDownloadViewLink *view, const QString &pageURL,
                                uint32_t filter, const QString &cookie, CAccountStore *accounts = nullptr,
                                std::function<void()> saveAccounts = {});

    void SetAccounts(CAccountStore *accounts, std::function<void()> save);
    void SetCookie(const QString &cookie) { m_strCookie = cookie; }
    // Sets the page and the filter, and starts the grab when there is a page.
    void Open(const QString &pageURL, int filter);
    // Cancel's waits for the grabs, for tests.
    void SetCloseWait(int tries, uint32_t waitMs);

    CTabLeechSettings *LinksPage() const { return m_links; }
    CTabLeechAdvanced *OptionsPage() const { return m_options; }
    QPushButton *OkButton() const { return m_ok; }
    QTabWidget *Tabs() const { return m_tabs; }

public slots:
    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    CQNDownloadDoc &m_doc;
    IDownloadViewLink *m_pView;
    QString m_strCookie;
    QString m_cookieURL; // the page the cookie came with
    QTabWidget *m_tabs;
    CTabLeechSettings *m_links;
    CTabLeechAdvanced *m_options;
    QPushButton *m_ok;
    IBatchAddTarget *m_target = nullptr;
    int m_closeWaits = kCloseWaits;
    uint32_t m_closeWaitMs = kCloseWaitMs;
};
