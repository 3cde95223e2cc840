/*
 * Confirms one new download: Run() builds the dialog over the document's settings and stores,
 * hands it the caller's values and copies the result back on OK. The first show passes those
 * values to the settings page, which fills its fields and may start an address check. While the
 * page reports a running check, the OK button is off. accept() reads the page again, tests address
 * and file name, saves the start choices to the settings and only then replaces m_values. reject()
 * closes the page's checks before the dialog goes away.
 */
#include "dialogs/adding/NewDownloadDialog.h"

#include "core/QNDownloadDoc.h"
#include "dialogs/adding/TabNewSettings.h"
#include "dialogs/common/DialogTexts.h"
#include "store/AccountPersistence.h"
#include "store/DownloadItem.h"
#include "store/Settings.h"
#include "util/CopyDataCommand.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

enum : unsigned int {
    IDC_CAPTION = 0,
    IDOK = 1,
    IDCANCEL = 2,
    IDC_HEADING = 1126,
    IDC_SUBHEADING = 1125,
    IDC_ON_START_DL = 1093,
    IDC_AUTO_CATEGORIZE = 1241
};

constexpr CDialogTexts Text {CNewDownloadDialog::kDialogId};

void Warn(QWidget *parent, uint32_t textId)
{
    QMessageBox::warning(parent, QString::fromLatin1(kQuarnWindowTitle), CLanguageText::Load(textId));
}

} // namespace

CNewDownloadDialog::CNewDownloadDialog(CSettings &settings, ICategoryFolderSource &categories,
                                       IPageResolver *resolver, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
{
    setWindowTitle(Text(IDC_CAPTION));
    auto *heading = new QLabel(Text(IDC_HEADING), this);
    QFont font = heading->font();
    // The heading is sized relative to the label's own font, so 9 points become 11.
    font.setPointSize(font.pointSize() + 2);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    auto *subheading = new QLabel(Text(IDC_SUBHEADING), this);
    subheading->setWordWrap(true);

    m_tabs = new QTabWidget(this);
    // The page has to exist before the connections below, which use it as sender and receiver.
    m_settingsPage = new CTabNewSettings(settings, categories, resolver, m_tabs);
    m_tabs->addTab(m_settingsPage, m_settingsPage->windowTitle());

    m_onStartDL = new QCheckBox(Text(IDC_ON_START_DL), this);
    m_autoCategorize = new QCheckBox(Text(IDC_AUTO_CATEGORIZE), this);
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(Text(IDOK), QDialogButtonBox::AcceptRole);
    auto *cancel = buttons->addButton(Text(IDCANCEL), QDialogButtonBox::RejectRole);
    // Enter never presses a button: the pages swallow it.
    m_ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewDownloadDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewDownloadDialog::reject);
    connect(m_autoCategorize, &QCheckBox::toggled, m_settingsPage,
            [this](bool on) { m_settingsPage->SetAutoCategorize(on); });
    // Connected here, before the first show, because the page's Init() can start a check and its
    // signal must already reach OK.
    connect(m_settingsPage, &CTabNewSettings::checkRunning, m_ok,
            [this](bool running) { m_ok->setEnabled(!running); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(subheading);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_onStartDL);
    layout->addWidget(m_autoCategorize);
    layout->addWidget(buttons);
}

CNewDownloadDialog::~CNewDownloadDialog() = default;

bool CNewDownloadDialog::Run(NEW_DOWNLOAD_VALUES &values, CQNDownloadDoc &doc, QWidget *parent)
{
    CNewDownloadDialog dialog(doc.Settings(), doc.CategoryFolders(), &doc.PageResolver(), parent);
    // The page's category menu button stays hidden until a store is set.
    dialog.SettingsPage()->SetCategoryStore(&doc.Store());
    if (CAccountStore *accounts = doc.Accounts())
        dialog.SettingsPage()->SetAccounts(accounts, [accounts] { SaveAccounts(*accounts); });
    dialog.SetValues(values);
    // On Cancel the caller's values are left as they were; they are overwritten only below, after
    // OK.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    values = dialog.Values();
    return true;
}

void CNewDownloadDialog::showEvent(QShowEvent *event)
{
    // Filled once only: a second show of the same dialog would otherwise replace what the user has
    // typed. Values set after the first show do not reach the page.
    if (!m_initialised)
        Init();
    QDialog::showEvent(event);
}

void CNewDownloadDialog::Init()
{
    m_initialised = true;
    const DOWNLOAD_OPTIONS download = m_settings.GetDownload();
    m_onStartDL->setChecked(download.OnStartDL != 0);
    m_autoCategorize->setChecked(download.AutoCategorize != 0);
    // The flag is passed again although the box's toggled signal also carries it: setChecked()
    // emits nothing when the box already has that state.
    m_settingsPage->Init(m_values, download.AutoCategorize != 0);
    m_settingsPage->URLEdit()->setFocus();
}

void CNewDownloadDialog::keyPressEvent(QKeyEvent *event)
{
    // Swallows Enter from both the main keys and the keypad. Other keys go on to QDialog, so
    // Escape still ends in reject().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CNewDownloadDialog::accept()
{
    // Repeats the test behind the disabled button, since accept() is a public slot and can be
    // called without it.
    if (m_settingsPage->IsChecking())
        return;
    NEW_DOWNLOAD_VALUES values = m_settingsPage->Values();
    // The address must begin with a scheme the engine downloads; one merely
    // holding it somewhere ("javascript:... http://...") is refused.
    if (!IsDownloadURL(values.strURL.trimmed())) {
        Warn(this, text_ids::kTextPleaseEnterAnAddressThat);
        return;
    }
    if (values.strFileName.isEmpty()) {
        Warn(this, text_ids::kTextPleaseEnterAFileName);
        return;
    }
    // The whole options record is read and written back, so the fields not changed here keep their
    // stored values.
    DOWNLOAD_OPTIONS download = m_settings.GetDownload();
    download.StartSetting = values.nStartSetting;
    download.OnStartDL = m_onStartDL->isChecked() ? 1 : 0;
    download.AutoCategorize = m_autoCategorize->isChecked() ? 1 : 0;
    m_settings.SetDownload(download);
    m_settings.Save();
    // Set only after both tests have passed; after a refusal Values() still gives what the caller
    // put in.
    m_values = values;
    QDialog::accept();
}

void CNewDownloadDialog::reject()
{
    // Escape and the close box come through here as well as Cancel. The result is not looked at:
    // the dialog closes either way.
    m_settingsPage->CloseChecks();
    QDialog::reject();
}
