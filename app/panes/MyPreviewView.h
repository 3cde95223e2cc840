#pragma once

#include "core/WindowRegistry.h"
#include "store/StoreObserver.h"

#include <QWidget>

class CFilePreviewCtrl;
class CQNDownloadDoc;
class CQNObservable;
struct PANE_SELECTION;

// The preview pane: follows the download list's selection and the store, and
// shows the one selected download in its preview control. Selections are
// posted (UM_PANE_REFRESH with a PANE_SELECTION); a deletion of the shown
// download is posted too (UM_PANE_CLEAR) and clears the control there;
// the completion of the shown download reads its file again (UM_PANE_RELOAD),
// while completions of other downloads leave the preview alone.
//
// Host (the download child frame; the document and the list view outlive the pane):
//   auto *pane = new CMyPreviewView(doc, listView, dock);  // listView: the CQNDownloadView
//   dock->setWidget(pane);
// before files are deleted and when the pane is closed: pane->Control()->SetItem(nullptr);
// after a skin change: pane->Redraw().
class CMyPreviewView : public QWidget, public CStoreObserver
{
    Q_OBJECT

public:
    // `pSelection` raises the list's selection notices (may be null); the pane
    // detaches from it when deleted, so it is deleted before the list view.
    CMyPreviewView(CQNDownloadDoc &doc, CQNObservable *pSelection, QWidget *parent = nullptr);
    ~CMyPreviewView() override;

    CFilePreviewCtrl *Control() const { return m_previewCtrl; }
    void Redraw();
    uint32_t WindowId() const { return m_windowId.Get(); }

    int HandleNotice(const NOTIFY_RECORD &notice) override;

protected:
    bool event(QEvent *event) override;

private:
    void Refresh(const PANE_SELECTION &selection);
    void Reload(uint32_t nURLID);

    CQNDownloadDoc &m_doc;
    CQNObservable *m_selection;
    CFilePreviewCtrl *m_previewCtrl;
    CWindowId m_windowId {this};
};
