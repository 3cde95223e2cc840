/*
 * Connects a main window to the download-adding routine: clipboard commands, detected videos and
 * dropped text go to m_adder, which calls back through the IAddDownloadHost methods here for
 * dialogs, messages and window switching. Drops arrive through an event filter on the frame, and
 * they and posted commands run later from the event loop. Several host methods first look for a
 * replacement function and open the real dialog or box only when none is set.
 */
#include "app/DownloadAdding.h"

#include "app/QuarnApp.h"
#include "app/caption/QNCaptionBar.h"
#include "app/list/QNDownloadView.h"
#include "core/DroppedText.h"
#include "core/QNDownloadDoc.h"
#include "core/WindowRegistry.h"
#include "dialogs/adding/MultiURLDialog.h"
#include "dialogs/adding/NewDownloadDialog.h"
#include "dialogs/leech/NewLeechDownloadDlg.h"
#include "platform/TraceSink.h"
#include "util/CopyDataCommand.h"
#include "util/LanguageText.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

// The adder and the processor get this object as their host while it is still being built, and the
// processor also keeps to the adder, so m_adder has to stay declared before m_processor. The frame
// is the QObject parent and deletes this object with itself. A null frame simply gets no drop
// target.
CDownloadAdding::CDownloadAdding(QWidget *frame, CQNDownloadDoc &doc, bool bDropTarget)
    : QObject(frame)
    , m_frame(frame)
    , m_doc(doc)
    , m_adder(doc, *this)
    , m_processor(doc.Settings(), m_adder, *this)
{
    if (m_frame && bDropTarget) {
        m_frame->setAcceptDrops(true);
        m_frame->installEventFilter(this);
    }
}

CDownloadAdding::~CDownloadAdding() = default;

int CDownloadAdding::AddDownload(const QString &url, const QString &fileName, uint32_t silent,
                                 const QString &cookie, uint32_t startChoice)
{
    // The adder's finer result codes are reduced to the two values callers know.
    const int result = m_adder.AddDownload(url, fileName, silent, cookie, startChoice);
    return CDownloadAdder::Taken(result) ? TAKEN : NOT_TAKEN;
}

int CDownloadAdding::AddWithSettings(const QString &url, const QString &fileName, const QString &cookie)
{
    // The settings are read at each call, so a changed option applies to the next download.
    const DOWNLOAD_OPTIONS download = m_doc.Settings().GetDownload();
    return AddDownload(url, fileName, download.OnStartDL, cookie, download.StartSetting);
}

bool CDownloadAdding::OnCommand(uint32_t commandId)
{
    switch (commandId) {
    case ID_FILE_NEW:
    case ID_NEW_DOWNLOAD:
        m_adder.NewDownloadFromText(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        return true;
    case ID_PASTE_URLS:
        m_adder.AddPastedText(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        return true;
    default:
        // PostCommand relies on this false to pass the command on to the forwarder.
        return false;
    }
}

bool CDownloadAdding::AddDetectedVideo(int index)
{
    const std::vector<VIDEO_PARSE_RESULT> &videos = CQNCaptionBar::GetInstance()->GetDetectedVideos();
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    if (index < 0 || static_cast<size_t>(index) >= videos.size())
        return false;
    // A copy: the new-download dialog may run while the list is replaced.
    const VIDEO_PARSE_RESULT video = videos[static_cast<size_t>(index)];
    // The add result is dropped: true tells the caller that the index existed, not that the
    // download was taken.
    AddWithSettings(video.strVideoURL, video.strFileName, QString());
    return true;
}

void CDownloadAdding::AddDroppedText(const QString &text)
{
    // A drop while the program shows brings the download side up; one while it
    // is hidden (in the tray) adds quietly.
    QWidget *current = theApp ? theApp->MainFrame() : m_frame;
    // Visibility is asked of the application's current main window, which may be a different one
    // from m_frame; the window brought up is m_frame. Without an application object, m_frame
    // answers for itself.
    if (m_frame && current && current->isVisible()) {
        SwitchToDownloadSide();
        m_frame->showNormal();
        m_frame->raise();
        m_frame->activateWindow();
    }
    m_adder.AddPastedText(text);
}

bool CDownloadAdding::RunNewDownloadDialog(NEW_DOWNLOAD_VALUES &values)
{
    if (m_runDialog)
        return m_runDialog(values);
    return CNewDownloadDialog::Run(values, m_doc, m_frame);
}

void CDownloadAdding::ShowMessage(uint32_t textId, bool information)
{
    if (m_messages) {
        m_messages(textId);
        return;
    }
    // Shown without a nested event loop: a record that meets it must not hold
    // the records queued behind it until someone closes the box.
    auto *box = new QMessageBox(information ? QMessageBox::Information : QMessageBox::NoIcon,
                                QString::fromLatin1(kQuarnWindowTitle), CLanguageText::Load(textId),
                                QMessageBox::Ok, m_frame);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void CDownloadAdding::PostToView(uint32_t message, quint64 wParam, qint64 lParam)
{
    // Without an application or a download view the message is dropped.
    if (CQNDownloadView *view = theApp ? theApp->DownloadView() : nullptr)
        CWindowRegistry::Post(view->WindowId(), message, wParam, lParam);
}

bool CDownloadAdding::ChooseURLs(QStringList &urls, bool &showDialogEach, uint32_t &startChoice)
{
    if (m_chooseURLs)
        return m_chooseURLs(urls, showDialogEach, startChoice);
    CMultiURLDialog dialog(m_doc.Settings(), m_frame);
    dialog.SetInputURLs(urls);
    // Cancelling returns before the three reference parameters are written, so the caller's values
    // stay as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    urls = dialog.ChosenURLs();
    showDialogEach = dialog.CustomizeEntry();
    startChoice = uint32_t(dialog.StartOption());
    return true;
}

void CDownloadAdding::PostCommand(uint32_t commandId)
{
    // Queued, so the command runs after the caller has returned to the event loop. With this
    // object as context, Qt discards the call if the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, commandId] {
            // Commands handled here come first, then the forwarder; without a forwarder the number
            // is only traced.
            if (OnCommand(commandId))
                return;
            if (m_forward)
                m_forward(commandId);
            else
                platform::TraceSink::WriteF("CQNDownloadMainFrame::OnCommand-%u\r\n", unsigned(commandId));
        },
        Qt::QueuedConnection);
}

void CDownloadAdding::ShowLeechDialog(const QString &pageURL, uint32_t filter, const QString &cookie)
{
    if (m_runLeechDialog) {
        m_runLeechDialog(pageURL, filter, cookie);
        return;
    }
    // Without owner, as the browser side opens it too; its result is not used.
    CNewLeechDownloadDlg::ShowLeechDialog(m_doc, theApp ? theApp->DownloadView() : nullptr, pageURL, filter,
                                          cookie, m_accounts, m_saveAccounts);
}

void CDownloadAdding::SwitchToDownloadSide()
{
    // Nothing is switched when mode 1 is already active.
    if (theApp && theApp->m_nMode != 1)
        theApp->SwitchMainFrame(1, false);
}

bool CDownloadAdding::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true further down ends an event here, so the frame's own handlers never see it;
    // other events pass through.
    if (watched != m_frame)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // Qt derives both the drag-enter and the drag-move event from QDropEvent, so one cast
        // serves the two types.
        auto *drag = static_cast<QDropEvent *>(event);
        if (DroppedText(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        // The text is taken out now and captured by value, because the mime data can't be relied
        // on once the drop event is over.
        const QString text = DroppedText(drop->mimeData());
        if (text.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Added after the drop returns, so the source is not held by a dialog.
        QMetaObject::invokeMethod(
            this, [this, text] { AddDroppedText(text); }, Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
