/*
 * Drives a set of option controls that a derived page creates and owns, filling them from the
 * settings and turning their state into plain values. The derived page first builds its controls,
 * with MakeStartRow for the start choices, then passes them to SetUpControls; before that the
 * stored pointers are null and the getters cannot be used. SetAccounts follows, because setup
 * hides the account button. Nothing is written back to the settings here: callers read the values
 * through the getters.
 */
#include "dialogs/adding/DownloadOptionsPage.h"
#include "dialogs/common/DialogTexts.h"
#include "dialogs/common/LanguagePictures.h"

#include "dialogs/accounts/ChooseAccountDialog.h"
#include "dialogs/common/DialogResources.h"
#include "store/Settings.h"
#include "util/LanguageText.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

constexpr unsigned int kPriorityText = 153, kNotSetText = 152;
// One icon for each combo index: the first five for priorities 1 to 5, the last for "not set".
constexpr unsigned int kPriorityIcons[] = {208, 209, 210, 211, 212, 213};
constexpr int kStartNow = 1, kAddOnly = 2, kSchedule = 3;
constexpr unsigned int kFolderLabel = 1020, kPasswordHint = 1002, kStartTextBase = 2036;

} // namespace

CDownloadOptionsPage::CDownloadOptionsPage(unsigned int nDialogID, QWidget *parent)
    : QWidget(parent)
    , m_dialogID(nDialogID)
{
}

QHBoxLayout *CDownloadOptionsPage::MakeStartRow(QButtonGroup *group)
{
    auto *row = new QHBoxLayout;
    for (int option : {kStartNow, kAddOnly, kSchedule}) {
        // The text number is the base plus the option, so "start now" loads text 2037 and
        // "schedule" 2039.
        auto *radio = new QRadioButton(CDialogTexts::Load(m_dialogID, kStartTextBase + option), this);
        // The option doubles as the button's id, which lets StartOption return checkedId without a
        // mapping.
        group->addButton(radio, option);
        row->addWidget(radio);
    }
    row->addStretch();
    return row;
}

void CDownloadOptionsPage::SetUpControls(const CONTROLS &controls, const CSettings &settings)
{
    m_controls = controls;
    m_controls.pPassword->setEchoMode(QLineEdit::Password);
    m_controls.pPassword->setPlaceholderText(CDialogTexts::Load(m_dialogID, kPasswordHint));
    // Stays hidden until SetAccounts supplies a store.
    m_controls.pAccount->setVisible(false);
    m_controls.pConnections->setRange(1, 10);
    // Clamped while still unsigned, so a huge setting cannot turn negative in the conversion to
    // int: 0 becomes 1 and 25 becomes 10.
    m_controls.pConnections->setValue(
        int(std::clamp<uint32_t>(settings.GetConnection().ConcurrentConnections, 1, 10)));
    const uint32_t startSetting = settings.GetDownload().StartSetting;
    // Any value other than "start now" or "schedule" selects "add only". The group may lack the
    // button, in which case nothing is checked.
    if (QAbstractButton *start = m_controls.pStart->button(
            startSetting == kStartNow || startSetting == kSchedule ? int(startSetting) : kAddOnly))
        start->setChecked(true);
    // The combo index is the priority value: index 0 reads as priority 1, index 4 as priority 5,
    // and the entry added after the loop takes index 5.
    for (int i = 0; i < 5; ++i) {
        m_controls.pPriority->addItem(LanguageIcon(kPriorityIcons[i]),
                                      CLanguageText::Load(kPriorityText) + QStringLiteral(" %1").arg(i + 1));
    }
    m_controls.pPriority->addItem(LanguageIcon(kPriorityIcons[5]), CLanguageText::Load(kNotSetText));
    const uint32_t priority = settings.GetDownload().DefaultPriority;
    // A setting above 5 has no entry and falls back to "not set".
    m_controls.pPriority->setCurrentIndex(priority <= 5 ? int(priority) : 5);
    m_controls.pFolder->setText(settings.GetCompletion().DownloadDir);
    // Sets the initial enabled state by hand, since no toggled signal has been connected yet.
    OnLoginCheck();

    connect(m_controls.pLogin, &QCheckBox::toggled, this, &CDownloadOptionsPage::OnLoginCheck);
    connect(m_controls.pBrowse, &QAbstractButton::clicked, this, &CDownloadOptionsPage::OnBrowse);
    connect(m_controls.pAccount, &QAbstractButton::clicked, this, &CDownloadOptionsPage::OnChooseAccount);
}

void CDownloadOptionsPage::SetAccounts(CAccountStore *accounts, std::function<void()> save)
{
    m_accounts = accounts;
    m_saveAccounts = std::move(save);
    m_controls.pAccount->setVisible(accounts != nullptr);
}

QString CDownloadOptionsPage::Folder() const
{
    return m_controls.pFolder->text().trimmed();
}

void CDownloadOptionsPage::SetFolder(const QString &folder)
{
    m_controls.pFolder->setText(folder);
}

bool CDownloadOptionsPage::Login() const
{
    return m_controls.pLogin->isChecked();
}

QString CDownloadOptionsPage::UserName() const
{
    return m_controls.pUserName->text();
}

QString CDownloadOptionsPage::Password() const
{
    return m_controls.pPassword->text();
}

int CDownloadOptionsPage::Priority() const
{
    // The combo reports -1 when nothing is current, which is returned as "not set".
    return m_controls.pPriority->currentIndex() < 0 ? 5 : m_controls.pPriority->currentIndex();
}

int CDownloadOptionsPage::Connections() const
{
    return m_controls.pConnections->value();
}

int CDownloadOptionsPage::StartOption() const
{
    // With no radio button checked the group returns -1, and "add only" stands in for it.
    return m_controls.pStart->checkedId() < 0 ? kAddOnly : m_controls.pStart->checkedId();
}

void CDownloadOptionsPage::OnLoginCheck()
{
    const bool on = m_controls.pLogin->isChecked();
    m_controls.pUserName->setEnabled(on);
    m_controls.pPassword->setEnabled(on);
    m_controls.pAccount->setEnabled(on);
}

void CDownloadOptionsPage::OnBrowse()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, CDialogTexts::Load(m_dialogID, kFolderLabel),
                                          m_controls.pFolder->text());
    // The folder picker returns an empty string on Cancel, so the old folder is kept.
    if (!folder.isEmpty())
        m_controls.pFolder->setText(folder);
}

void CDownloadOptionsPage::OnChooseAccount()
{
    if (!m_accounts)
        return;
    CChooseAccountDialog chooser(*m_accounts, m_saveAccounts, this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    m_controls.pUserName->setText(chooser.ChosenUserName());
    m_controls.pPassword->setText(chooser.ChosenPassword());
    // If the box was off, checking it emits toggled, and OnLoginCheck then enables the fields just
    // filled.
    m_controls.pLogin->setChecked(true);
}
