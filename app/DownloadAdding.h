#pragma once

#include "core/AddDownloadHost.h"
#include "core/DownloadAdder.h"
#include "core/records/CommandRecordProcessor.h"
#include "util/CommandIds.h"

#include <QObject>
#include <functional>
#include <memory>

class CAccountStore;
class CQNDownloadDoc;
class QWidget;

// The adding of downloads as a main window holds it: the add routine, the
// command records' processor, the drop target and the window's side of the
// dialogs, over the document. Each main window has one: the download window
// forwards its commands, records and drops to it; the browser window adds its
// pages' downloads and detected videos through it, without a drop target.
class CDownloadAdding : public QObject, public IAddDownloadHost
{
    Q_OBJECT
public:
    // Commands of the download window handled here.
    static constexpr uint32_t ID_FILE_NEW = command_ids::kFileNew;
    static constexpr uint32_t ID_NEW_DOWNLOAD = 197;
    static constexpr uint32_t ID_PASTE_URLS = command_ids::kPasteURLs;

    // AddDownload's results, as a page that offered the link reads them.
    enum : int { NOT_TAKEN = 0, TAKEN = 1 };

    // frame: the main window (parent of the dialogs; the drop target when
    // bDropTarget).
    CDownloadAdding(QWidget *frame, CQNDownloadDoc &doc, bool bDropTarget = true);
    ~CDownloadAdding() override;

    CDownloadAdder &Adder() { return m_adder; }
    CCommandRecordProcessor &Processor() { return m_processor; }

    // Adds one download (silent: without the dialog, started as startChoice
    // says: 1 now, 3 scheduled, else waiting). TAKEN when the download is in
    // the list now, added or listed before; NOT_TAKEN when the user cancelled,
    // the store refused it or there was no address.
    int AddDownload(const QString &url, const QString &fileName, uint32_t silent, const QString &cookie,
                    uint32_t startChoice);
    // As the settings say: silent with "OnStartDL", started with "StartSetting".
    int AddWithSettings(const QString &url, const QString &fileName, const QString &cookie);
    // A command of the window: true when it was one of the adding commands.
    bool OnCommand(uint32_t commandId);
    // Commands 20000 + index: the caption's detected video of that index is
    // added under its title, as a command record would add it. An index
    // beyond the list does nothing (false).
    bool AddDetectedVideo(int index);
    // UM_ADD_DROPPED_TEXT: shows the window, then adds the text.
    void AddDroppedText(const QString &text);
    // Where commands this class does not handle go (options, drop window).
    void SetCommandForwarder(std::function<void(uint32_t)> forward) { m_forward = std::move(forward); }
    // Tests replace the dialog runner, the message boxes and the multi-URL choice.
    void SetDialogRunner(std::function<bool(NEW_DOWNLOAD_VALUES &)> run) { m_runDialog = std::move(run); }
    void SetMessageSink(std::function<void(uint32_t textId)> sink) { m_messages = std::move(sink); }
    using LEECH_RUNNER = std::function<void(const QString &pageURL, uint32_t filter, const QString &cookie)>;
    // The site accounts the leech dialog's account button offers.
    void SetAccounts(CAccountStore *accounts, std::function<void()> save)
    {
        m_accounts = accounts;
        m_saveAccounts = std::move(save);
    }
    using URL_CHOOSER = std::function<bool(QStringList &urls, bool &showDialogEach, uint32_t &startChoice)>;
    void SetURLChooser(URL_CHOOSER choose) { m_chooseURLs = std::move(choose); }

    // IAddDownloadHost
    bool RunNewDownloadDialog(NEW_DOWNLOAD_VALUES &values) override;
    void ShowMessage(uint32_t textId, bool information) override;
    void PostToView(uint32_t message, quint64 wParam, qint64 lParam) override;
    bool ChooseURLs(QStringList &urls, bool &showDialogEach, uint32_t &startChoice) override;
    void PostCommand(uint32_t commandId) override;
    void ShowLeechDialog(const QString &pageURL, uint32_t filter, const QString &cookie) override;
    void SwitchToDownloadSide() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_frame;
    URL_CHOOSER m_chooseURLs;
    CQNDownloadDoc &m_doc;
    CDownloadAdder m_adder;
    CCommandRecordProcessor m_processor;
    std::function<void(uint32_t)> m_forward;
    std::function<bool(NEW_DOWNLOAD_VALUES &)> m_runDialog;
    std::function<void(uint32_t)> m_messages;
    LEECH_RUNNER m_runLeechDialog;
    CAccountStore *m_accounts = nullptr;
    std::function<void()> m_saveAccounts;
};
