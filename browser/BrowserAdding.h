#pragma once

#include "core/AddDownloadHost.h"
#include "core/DownloadAdder.h"

#include <QString>
#include <functional>

class CQNDownloadDoc;
class IDownloadViewLink;
class QWidget;

// The browser window's adding of downloads: the download side's add routine
// over the document, with the browser window as the parent of its dialog and
// message boxes. Its result tells the browser whether the download was taken.
class CBrowserAdding : public IAddDownloadHost
{
public:
    // AddDownload's results.
    enum : int { NOT_TAKEN = 0, TAKEN = 1 };

    CBrowserAdding(QWidget *frame, CQNDownloadDoc &doc);

    // Adds one download (silent: without the dialog, started as startChoice
    // says: 1 now, 3 scheduled, else waiting). TAKEN when the download is in
    // the list now, added or listed before; NOT_TAKEN when the user cancelled,
    // the store refused it or there was no address, so a page can go on with
    // the link itself.
    int AddDownload(const QString &url, const QString &fileName, uint32_t silent, const QString &cookie,
                    uint32_t startChoice);
    // As the settings say: silent with "OnStartDL", started with "StartSetting".
    int AddWithSettings(const QString &url, const QString &fileName, const QString &cookie);

    // Tests replace the dialog and the message boxes.
    void SetDialogRunner(std::function<bool(NEW_DOWNLOAD_VALUES &)> run) { m_runDialog = std::move(run); }
    void SetMessageSink(std::function<void(uint32_t textId)> sink) { m_messages = std::move(sink); }
    // Where the records' window commands (options, drop window) and the
    // site-leech dialog go.
    void SetCommandPoster(std::function<void(uint32_t)> post) { m_postCommand = std::move(post); }
    // The download list view the added rows' messages go to, looked up when one
    // is posted (null: none yet, nothing is posted).
    void SetViewSource(std::function<IDownloadViewLink *()> view) { m_view = std::move(view); }
    void SetLeechDialog(std::function<void(const QString &, uint32_t, const QString &)> show)
    {
        m_leech = std::move(show);
    }

    // IAddDownloadHost
    bool RunNewDownloadDialog(NEW_DOWNLOAD_VALUES &values) override;
    void ShowMessage(uint32_t textId, bool information) override;
    void PostToView(uint32_t message, quint64 wParam, qint64 lParam) override;
    bool ChooseURLs(QStringList &urls, bool &showDialogEach, uint32_t &startChoice) override;
    void PostCommand(uint32_t commandId) override;
    void ShowLeechDialog(const QString &pageURL, uint32_t filter, const QString &cookie) override;
    void SwitchToDownloadSide() override {}

private:
    QWidget *m_pFrame;
    CQNDownloadDoc &m_doc;
    CDownloadAdder m_adder;
    std::function<bool(NEW_DOWNLOAD_VALUES &)> m_runDialog;
    std::function<void(uint32_t)> m_messages;
    std::function<void(uint32_t)> m_postCommand;
    std::function<void(const QString &, uint32_t, const QString &)> m_leech;
    std::function<IDownloadViewLink *()> m_view;
};
