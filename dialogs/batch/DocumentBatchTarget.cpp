/*
 * Forwards the calls of a batch add to the document, its store, the list view's window and a
 * message box. The pointers and the document reference are only kept, not owned, so they must stay
 * valid while the target is used.
 */
#include "dialogs/batch/DocumentBatchTarget.h"

#include "core/QNDownloadDoc.h"
#include "core/UserMessages.h"
#include "core/WindowRegistry.h"
#include "core/list/DownloadViewLink.h"
#include "util/LanguageText.h"

#include <QMessageBox>

CDocumentBatchTarget::CDocumentBatchTarget(CQNDownloadDoc &doc, IDownloadViewLink *view, QWidget *owner)
    : m_doc(doc)
    , m_view(view)
    , m_owner(owner)
{
}

void CDocumentBatchTarget::AddItems(const std::vector<DOWNLOAD_ITEM> &items, std::vector<uint32_t> &ids,
                                    std::vector<uint32_t> &results)
{
    m_doc.Store().AddItems(items, ids, results);
}

void CDocumentBatchTarget::QueueDownloads(const std::vector<uint32_t> &ids)
{
    m_doc.QueueDownloads(ids);
}

int CDocumentBatchTarget::ListRowCount() const
{
    // Without a view the list counts as empty.
    return m_view ? m_view->ListRowCount() : 0;
}

void CDocumentBatchTarget::SelectListRow(int row)
{
    // The row travels in both message arguments, the first one widened to 64 bits.
    if (m_view)
        CWindowRegistry::Post(m_view->WindowId(), UM_SELECT_ITEMS, quint64(row), row);
}

void CDocumentBatchTarget::ShowDownloadStatus(uint32_t nURLID)
{
    if (m_view)
        CWindowRegistry::Post(m_view->WindowId(), UM_SHOW_DOWNLOAD_STATUS, nURLID, 1);
}

void CDocumentBatchTarget::ShowMessage(unsigned int nStringID)
{
    QMessageBox::warning(m_owner, QString(), CLanguageText::Load(nStringID));
}
