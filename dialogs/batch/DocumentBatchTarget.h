#pragma once

#include "dialogs/batch/BatchAddTarget.h"

class CQNDownloadDoc;
class IDownloadViewLink;
class QWidget;

// The way of the adding dialogs (batch, site leech) into the real program: the
// store's batch add, the document's queueing and the list view's messages.
// The view may be null (the download window not made yet): then nothing is
// selected and no status window asked for.
class CDocumentBatchTarget : public IBatchAddTarget
{
public:
    CDocumentBatchTarget(CQNDownloadDoc &doc, IDownloadViewLink *view, QWidget *owner);

    void AddItems(const std::vector<DOWNLOAD_ITEM> &items, std::vector<uint32_t> &ids,
                  std::vector<uint32_t> &results) override;
    void QueueDownloads(const std::vector<uint32_t> &ids) override;
    int ListRowCount() const override;
    void SelectListRow(int row) override;
    void ShowDownloadStatus(uint32_t nURLID) override;
    void ShowMessage(unsigned int nStringID) override;

private:
    CQNDownloadDoc &m_doc;
    IDownloadViewLink *m_view;
    QWidget *m_owner;
};
