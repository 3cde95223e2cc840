#pragma once

#include "dialogs/batch/BatchModel.h"

#include <QDialog>
#include <functional>

class CAccountStore;
class CBatchPreviewModel;
class CQNDownloadDoc;
class IDownloadViewLink;
class CTabAdvancedOptions;
class CTabRename;
class CTabURLSettings;
class QTableView;
class QTabWidget;

// Adds a series of downloads that differ only by a counter: an address
// template whose runs of '#' count over a range, previewed row by row with a
// check box and the name each download gets, an optional rename template, and
// what the whole batch shares. Modal; both main windows open it. The list view
// may be null (the download window not made yet): then nothing is selected.
class CNewBatchDialog : public QDialog
{
    Q_OBJECT

public:
    CNewBatchDialog(CQNDownloadDoc &doc, IDownloadViewLink *view, QWidget *parent = nullptr);
    ~CNewBatchDialog() override;

    // The site accounts the options page's account button offers.
    void SetAccounts(CAccountStore *accounts, std::function<void()> save);

    // Rebuilds both preview lists from the address page.
    void FillURLList();
    // Rewrites the new names from the rename page.
    void FillNewNames();

    const CBatchModel &Batch() const { return m_batch; }
    CTabURLSettings *UrlPage() const { return m_urlPage; }
    CTabRename *RenamePage() const { return m_renamePage; }
    CTabAdvancedOptions *OptionsPage() const { return m_optionsPage; }
    QTableView *UrlList() const { return m_urlList; }
    QTableView *NameList() const { return m_nameList; }

public slots:
    void accept() override;

private:
    CQNDownloadDoc &m_doc;
    IDownloadViewLink *m_view;
    CBatchModel m_batch;
    QTabWidget *m_tabs;
    CTabURLSettings *m_urlPage;
    CTabRename *m_renamePage;
    CTabAdvancedOptions *m_optionsPage;
    CBatchPreviewModel *m_urlModel;
    CBatchPreviewModel *m_nameModel;
    QTableView *m_urlList;
    QTableView *m_nameList;
};
