/*
 * Turns store and selection notices into calls on one preview control, with a posted message
 * between the two. HandleNotice can run on a thread that must not touch widgets, so it reads only
 * the control's atomic shown id and posts what has to happen. event() receives the post on the
 * user-interface thread and calls Refresh, Reload or ClearIfShown. The download itself is read
 * from the store at that later moment, so the preview gets the store's current data rather than
 * that of the notice.
 */
#include "app/panes/MyPreviewView.h"

#include "app/panes/FilePreviewCtrl.h"
#include "core/PaneMessages.h"
#include "core/PostedMessage.h"
#include "core/QNDownloadDoc.h"

#include <QVBoxLayout>

CMyPreviewView::CMyPreviewView(CQNDownloadDoc &doc, CQNObservable *pSelection, QWidget *parent)
    : QWidget(parent)
    , m_doc(doc)
    , m_selection(pSelection)
{
    // Created before the Attach calls, because a notice may arrive as soon as the pane is attached
    // and HandleNotice uses the control without a null check.
    m_previewCtrl = new CFilePreviewCtrl(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_previewCtrl);
    m_doc.Store().Attach(this);
    if (m_selection)
        m_selection->Attach(this);
}

CMyPreviewView::~CMyPreviewView()
{
    if (m_selection)
        m_selection->Detach(this);
    m_doc.Store().Detach(this);
}

void CMyPreviewView::Redraw()
{
    m_previewCtrl->update();
}

int CMyPreviewView::HandleNotice(const NOTIFY_RECORD &notice)
{
    switch (notice.nKind) {
    case NOTIFY_URLDELETE:
        // Compared here, cleared on the UI thread: no widget is touched from
        // the deleting thread.
        if (notice.nURLID != 0 && m_previewCtrl->GetShownID() == notice.nURLID)
            CWindowRegistry::Post(WindowId(), UM_PANE_CLEAR, notice.nURLID);
        return 1;
    case NOTIFY_SELECTION: {
        auto selection = std::make_unique<PANE_SELECTION>();
        selection->nCount = static_cast<uint32_t>(notice.ids.size());
        // The id counts only for a single selection: {7} posts count 1 and id 7, {7, 9} posts
        // count 2 and id 0.
        selection->nURLID = notice.ids.size() == 1 ? notice.ids.front() : 0;
        auto message = std::make_unique<CPostedMessage>(UM_PANE_REFRESH);
        message->SetPayload(std::move(selection));
        CWindowRegistry::Post(WindowId(), std::move(message));
        return 1;
    }
    case NOTIFY_STATUSUPDATE:
        // A finished file may now be a picture; other downloads change nothing here.
        if (notice.nValue == STATUS_COMPLETED && notice.nURLID != 0
            && m_previewCtrl->GetShownID() == notice.nURLID)
            CWindowRegistry::Post(WindowId(), UM_PANE_RELOAD, notice.nURLID);
        return 1;
    default:
        return 0;
    }
}

bool CMyPreviewView::event(QEvent *event)
{
    if (event->type() != CPostedMessage::EventType())
        return QWidget::event(event);
    const auto *message = static_cast<CPostedMessage *>(event);
    switch (message->Message()) {
    case UM_PANE_REFRESH:
        if (const PANE_SELECTION *selection = message->Payload<PANE_SELECTION>())
            Refresh(*selection);
        break;
    case UM_PANE_CLEAR:
        m_previewCtrl->ClearIfShown(static_cast<uint32_t>(message->WParam()));
        break;
    case UM_PANE_RELOAD:
        Reload(static_cast<uint32_t>(message->WParam()));
        break;
    default:
        break;
    }
    return true;
}

void CMyPreviewView::Refresh(const PANE_SELECTION &selection)
{
    m_previewCtrl->SetSeveralSelected(selection.nCount >= 2);
    DOWNLOAD_ITEM item;
    // A download deleted after the selection was posted fails GetItem here and shows as nothing.
    if (selection.nCount == 1 && m_doc.Store().GetItem(selection.nURLID, item))
        m_previewCtrl->SetItem(&item);
    else
        m_previewCtrl->SetItem(nullptr);
}

void CMyPreviewView::Reload(uint32_t nURLID)
{
    // The shown id is compared a second time because the selection may have changed while the
    // message waited; a late reload must not bring back the old download.
    DOWNLOAD_ITEM item;
    if (m_previewCtrl->GetShownID() == nURLID && m_doc.Store().GetItem(nURLID, item))
        m_previewCtrl->SetItem(&item, true);
}
