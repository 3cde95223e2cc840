/*
 * Runs a modal dialog that turns one web page's links into downloads. The links page grabs and
 * filters the links, and its signals drive both the OK button and the category chosen on the
 * options page. ShowLeechDialog() hands over accounts and cookie, lets Open() fill the pages and
 * perhaps start a grab, then blocks in exec(). accept() combines the rows with the options page's
 * choices and the stored settings into one batch, while reject() only ends the grabs.
 */
#include "dialogs/leech/NewLeechDownloadDlg.h"
#include "dialogs/common/DialogTexts.h"

#include "core/QNDownloadDoc.h"
#include "dialogs/batch/DocumentBatchTarget.h"
#include "dialogs/leech/LeechDownloads.h"
#include "dialogs/leech/TabLeechAdvanced.h"
#include "dialogs/leech/TabLeechSettings.h"
#include "store/Settings.h"
#include "util/LanguageText.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr unsigned int kDialog = 186;
constexpr unsigned int kHeadingFontText = 283;

} // namespace

// Both pages take m_tabs as parent, so it must stay declared before them: members are initialised
// in declaration order.
CNewLeechDownloadDlg::CNewLeechDownloadDlg(CQNDownloadDoc &doc, IDownloadViewLink *view, QWidget *parent)
    : QDialog(parent)
    , m_doc(doc)
    , m_pView(view)
    , m_tabs(new QTabWidget(this))
    , m_links(new CTabLeechSettings(doc.Settings(), m_tabs))
    , m_options(new CTabLeechAdvanced(doc.Store(), doc.Settings(), m_tabs))
{
    setWindowTitle(CDialogTexts::Load(kDialog, 0));
    auto *heading = new QLabel(CDialogTexts::Load(kDialog, 1126), this);
    QFont font(CLanguageText::Load(kHeadingFontText), 10);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    m_tabs->addTab(m_links, m_links->Caption());
    m_tabs->addTab(m_options, m_options->Caption());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(CDialogTexts::Load(kDialog, 1));
    // OK stays off until the links page emits OkEnabled(true), which needs rows in the list and no
    // grab running.
    m_ok->setEnabled(false);
    buttons->button(QDialogButtonBox::Cancel)->setText(CDialogTexts::Load(kDialog, 2));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buttons);
    resize(640, 480);

    connect(buttons, &QDialogButtonBox::accepted, this, &CNewLeechDownloadDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewLeechDownloadDlg::reject);
    connect(m_links, &CTabLeechSettings::OkEnabled, m_ok, &QPushButton::setEnabled);
    connect(m_links, &CTabLeechSettings::FilterApplied, m_options,
            &CTabLeechAdvanced::SelectCategoryForFilter);
    m_tabs->setCurrentIndex(0);
    m_links->setFocus();
}

CNewLeechDownloadDlg::~CNewLeechDownloadDlg() = default;

void CNewLeechDownloadDlg::ShowLeechDialog(CQNDownloadDoc &doc, IDownloadViewLink *view,
                                           const QString &pageURL, uint32_t filter, const QString &cookie,
                                           CAccountStore *accounts, std::function<void()> saveAccounts)
{
    CNewLeechDownloadDlg dialog(doc, view);
    dialog.SetAccounts(accounts, std::move(saveAccounts));
    dialog.SetCookie(cookie);
    // A value too large for int turns negative here, and SetFilterIndex() then falls back to its
    // default filter.
    dialog.Open(pageURL, int(filter));
    dialog.exec();
}

void CNewLeechDownloadDlg::SetAccounts(CAccountStore *accounts, std::function<void()> save)
{
    m_options->SetAccounts(accounts, std::move(save));
}

void CNewLeechDownloadDlg::Open(const QString &pageURL, int filter)
{
    // Remembered apart from the address box, which the user may edit later: accept() passes this
    // page along with the cookie, not the address typed last.
    m_cookieURL = pageURL.trimmed();
    m_links->SetPageURL(pageURL);
    m_links->SetFilterIndex(filter);
    // Setting the filter from code does not fire the box's activated signal, so no FilterApplied
    // arrives and the category is chosen by hand. The index is read back because SetFilterIndex()
    // may have replaced an out-of-range value.
    m_options->SelectCategoryForFilter(m_links->FilterIndex());
    m_links->URLEdit()->setFocus();
    if (!pageURL.trimmed().isEmpty())
        m_links->StartGrab();
}

void CNewLeechDownloadDlg::SetCloseWait(int tries, uint32_t waitMs)
{
    m_closeWaits = tries;
    m_closeWaitMs = waitMs;
}

void CNewLeechDownloadDlg::accept()
{
    const CSettings &settings = m_doc.Settings();
    BATCH_OPTIONS options;
    options.strFolder = m_options->Folder();
    options.strDownloadDir = settings.GetCompletion().DownloadDir;
    options.nRetryLimit = settings.GetConnection().RetryLimit();
    options.nCatID = m_options->CategoryID();
    options.strComment = m_options->Comment();
    options.bLogin = m_options->Login();
    options.strUserName = m_options->UserName();
    options.strPassword = m_options->Password();
    options.nPriority = m_options->Priority();
    options.nConnections = uint32_t(m_options->Connections());
    options.nStartOption = uint32_t(m_options->StartOption());
    std::vector<LEECH_ROW> rows;
    // Unchecked rows go along too, each with its check state, so AddLeechDownloads() receives the
    // whole list as the filter shows it.
    for (int row = 0; row < m_links->RowCount(); ++row)
        rows.push_back({m_links->IsChecked(row), m_links->RowURL(row), m_links->RowName(row)});

    CDocumentBatchTarget documentTarget(m_doc, m_pView, this);
    IBatchAddTarget &target = m_target ? *m_target : documentTarget;
    AddLeechDownloads(rows, options, m_strCookie, m_cookieURL, settings.GetDownload().ShowDownloadStatus != 0,
                      target);
    // Zero tries means abort without waiting. It also bars the links page from starting another
    // grab.
    m_links->CloseGrabs(0, 0);
    QDialog::accept();
}

void CNewLeechDownloadDlg::reject()
{
    // With the defaults this can hold the dialog for 3 x 5000 ms = 15 seconds. The result is
    // ignored, since the dialog closes either way.
    m_links->CloseGrabs(m_closeWaits, m_closeWaitMs);
    QDialog::reject();
}

void CNewLeechDownloadDlg::keyPressEvent(QKeyEvent *event)
{
    // Enter never closes the dialog: on the links page it grabs the page in
    // the address box, on the options page it does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_tabs->currentWidget() == m_links)
            m_links->StartGrab();
        event->accept();
        return;
    }
    // Other keys keep their usual meaning; Escape, for one, ends in reject() and so still stops
    // the grabs.
    QDialog::keyPressEvent(event);
}
