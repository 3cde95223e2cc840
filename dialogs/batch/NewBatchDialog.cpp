/*
 * Builds the dialog for adding a numbered series of downloads and keeps its pages, batch and
 * previews in step. A change on the address page runs FillURLList, which recomputes the rows and
 * then calls FillNewNames; a change on the rename page runs only the latter. Both preview models
 * read the shared m_batch, so it is updated first and the models are told afterwards. On OK,
 * accept collects the options of the pages and settings and hands them to AddBatchDownloads with
 * the batch.
 */
#include "dialogs/batch/NewBatchDialog.h"
#include "dialogs/common/DialogTexts.h"

#include "core/QNDownloadDoc.h"
#include "core/list/DownloadViewLink.h"
#include "dialogs/adding/TabAdvancedOptions.h"
#include "dialogs/adding/TabRename.h"
#include "dialogs/adding/TabURLSettings.h"
#include "dialogs/batch/BatchAddTarget.h"
#include "dialogs/batch/BatchPreviewModel.h"
#include "dialogs/batch/DocumentBatchTarget.h"
#include "store/DownloadItem.h"
#include "util/LanguageText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr unsigned int kDialog = 180;
constexpr unsigned int kNoSchemeText = 269;
constexpr unsigned int kHeadingFontText = 283;

QTableView *PreviewList(QAbstractItemModel *model, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No cell opens an editor; check boxes still work, because a click on them goes through the
    // delegate to setData without one.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    // Fixed row heights: the view never measures rows it does not show.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setSectionsMovable(true);
    view->setWordWrap(false);
    return view;
}

} // namespace

// The members are initialised in the order of their declaration, and later ones use earlier ones:
// the pages need m_tabs, the models m_batch and the lists their models. Keep that order when
// adding members.
CNewBatchDialog::CNewBatchDialog(CQNDownloadDoc &doc, IDownloadViewLink *view, QWidget *parent)
    : QDialog(parent)
    , m_doc(doc)
    , m_view(view)
    , m_tabs(new QTabWidget(this))
    , m_urlPage(new CTabURLSettings(doc.Store(), doc.Settings(), m_tabs))
    , m_renamePage(new CTabRename(m_tabs))
    , m_optionsPage(new CTabAdvancedOptions(doc.Settings(), m_tabs))
    , m_urlModel(new CBatchPreviewModel(m_batch, CBatchPreviewModel::KIND_URLS, this))
    , m_nameModel(new CBatchPreviewModel(m_batch, CBatchPreviewModel::KIND_NAMES, this))
    , m_urlList(PreviewList(m_urlModel, this))
    , m_nameList(PreviewList(m_nameModel, this))
{
    setWindowTitle(CDialogTexts::Load(kDialog, 0));
    auto *heading = new QLabel(CDialogTexts::Load(kDialog, 1126), this);
    QFont font(CLanguageText::Load(kHeadingFontText), 10);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    auto *intro = new QLabel(CDialogTexts::Load(kDialog, 1125), this);
    intro->setWordWrap(true);

    // The vertical policy keeps the tabs from growing beyond their size hint, so extra height goes
    // to the preview lists, which have the stretch.
    m_tabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_tabs->addTab(m_urlPage, m_urlPage->Caption());
    m_tabs->addTab(m_renamePage, m_renamePage->Caption());
    m_tabs->addTab(m_optionsPage, m_optionsPage->Caption());

    auto *lists = new QSplitter(Qt::Horizontal, this);
    lists->addWidget(m_urlList);
    lists->addWidget(m_nameList);
    lists->setStretchFactor(0, 3);
    lists->setStretchFactor(1, 2);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(CDialogTexts::Load(kDialog, 1));
    buttons->button(QDialogButtonBox::Cancel)->setText(CDialogTexts::Load(kDialog, 2));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(intro);
    layout->addWidget(m_tabs);
    layout->addWidget(lists, 1);
    layout->addWidget(buttons);
    resize(760, 560);

    connect(buttons, &QDialogButtonBox::accepted, this, &CNewBatchDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewBatchDialog::reject);
    connect(m_urlPage, &CTabURLSettings::RowsChanged, this, &CNewBatchDialog::FillURLList);
    // A folder chosen on the address page is passed on to the options page, which is where accept
    // reads it.
    connect(m_urlPage, &CTabURLSettings::FolderChosen, m_optionsPage, &CTabAdvancedOptions::SetFolder);
    connect(m_renamePage, &CTabRename::NamesChanged, this, &CNewBatchDialog::FillNewNames);
    m_urlPage->setFocus();
    // The signals report only later changes, so the first fill is done by hand, once the models
    // and pages exist.
    FillURLList();
}

CNewBatchDialog::~CNewBatchDialog() = default;

void CNewBatchDialog::SetAccounts(CAccountStore *accounts, std::function<void()> save)
{
    m_optionsPage->SetAccounts(accounts, std::move(save));
}

void CNewBatchDialog::FillURLList()
{
    bool renameChanged = false;
    m_batch.FillURLList(m_urlPage->UrlTemplate(), m_urlPage->Range(), &renameChanged);
    // The rename page must receive the template taken from the address before FillNewNames runs,
    // since that reads the page and would put the old template back into the batch.
    if (renameChanged)
        m_renamePage->SetRenameTemplate(m_batch.RenameTemplate());
    m_urlModel->Reset();
    m_nameModel->Reset();
    // Needed even when the rename page did not change, because the end of its counter depends on
    // the size of the address range.
    FillNewNames();
    if (m_batch.RowCount() > 0)
        m_urlList->resizeColumnToContents(0);
}

void CNewBatchDialog::FillNewNames()
{
    m_batch.FillNewNames(m_renamePage->RenameTemplate(), m_renamePage->Mode(), m_renamePage->Start());
    // With a range from 1 to 10 and a rename start of 5, the end shown is 5 + 9 = 14.
    m_renamePage->ShowEnd(m_batch.RenameEnd());
    m_nameModel->NamesChanged();
}

void CNewBatchDialog::accept()
{
    // Returning without QDialog::accept leaves the dialog open with its input, so the address can
    // be corrected.
    if (!CBatchModel::HasDownloadScheme(m_urlPage->UrlTemplate())) {
        QMessageBox::warning(this, windowTitle(), CLanguageText::Load(kNoSchemeText));
        return;
    }
    // The download directory, retry limit and status window choice come from the program's
    // settings as they are now; the rest comes from the pages.
    const CSettings &settings = m_doc.Settings();
    BATCH_OPTIONS options;
    options.strFolder = m_optionsPage->Folder();
    options.strDownloadDir = settings.GetCompletion().DownloadDir;
    options.nRetryLimit = settings.GetConnection().RetryLimit();
    options.nCatID = m_urlPage->CategoryID();
    options.strComment = m_urlPage->Comment();
    options.bLogin = m_optionsPage->Login();
    options.strUserName = m_optionsPage->UserName();
    options.strPassword = m_optionsPage->Password();
    options.nPriority = m_optionsPage->Priority();
    options.nConnections = uint32_t(m_optionsPage->Connections());
    options.nStartOption = uint32_t(m_optionsPage->StartOption());
    // The target lives only for this call and uses the dialog as the parent of its message boxes,
    // which is why the batch is added before the dialog closes.
    CDocumentBatchTarget target(m_doc, m_view, this);
    AddBatchDownloads(m_batch, options, settings.GetDownload().ShowDownloadStatus != 0, target);
    QDialog::accept();
}
