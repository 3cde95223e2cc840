/*
 * Gathers the options for a set of downloads on one page: folder, login, priority, connections and
 * start mode. The constructor builds the controls and fills them from the settings, which it only
 * reads and does not keep. The getters return the controls' present state, so nothing is stored
 * back here. Choosing a saved account is possible only after SetAccounts has supplied a store.
 */
#include "dialogs/TabAdvancedOptions.h"

#include "dialogs/ChooseAccountDialog.h"
#include "dialogs/DialogResources.h"
#include "store/Settings.h"
#include "util/LanguageText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

constexpr unsigned int kDialog = 184;
constexpr unsigned int kCaption = 181;
constexpr unsigned int kPriorityText = 153, kNotSetText = 152;
// In the order of the priority list: five levels, then the icon for no priority.
constexpr unsigned int kPriorityIcons[] = {208, 209, 210, 211, 212, 213};
// Each number is at once the radio button's id, the value in the settings and the offset of its
// caption.
constexpr int kStartNow = 1, kAddOnly = 2, kSchedule = 3;

QString Text(unsigned int control)
{
    return CLanguageText::LoadDialog(kDialog, control);
}

} // namespace

CTabAdvancedOptions::CTabAdvancedOptions(const CSettings &settings, QWidget *parent)
    : QWidget(parent), m_folder(new QLineEdit(this)), m_login(new QCheckBox(Text(1027), this)),
      m_userName(new QLineEdit(this)), m_password(new QLineEdit(this)), m_account(new QPushButton(Text(1004), this)),
      m_start(new QButtonGroup(this)), m_notice(new QCheckBox(Text(1093), this)), m_priority(new QComboBox(this)),
      m_connections(new QSpinBox(this))
{
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    auto *folder = new QHBoxLayout;
    folder->addWidget(m_folder, 1);
    folder->addWidget(browse);
    auto *login = new QHBoxLayout;
    login->addWidget(m_userName);
    login->addWidget(m_password);
    login->addWidget(m_account);
    auto *start = new QHBoxLayout;
    for (int option : {kStartNow, kAddOnly, kSchedule}) {
        // The captions follow each other, so options 1 to 3 load texts 2037 to 2039.
        auto *radio = new QRadioButton(Text(2036 + option), this);
        m_start->addButton(radio, option);
        start->addWidget(radio);
    }
    start->addStretch();
    auto *form = new QFormLayout(this);
    form->addRow(Text(1020), folder);
    form->addRow(m_login);
    form->addRow(Text(1001), login);
    form->addRow(Text(1032), m_priority);
    form->addRow(Text(1031), m_connections);
    form->addRow(start);
    form->addRow(m_notice);

    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(Text(1002));
    // Stays hidden until SetAccounts is given a store.
    m_account->setVisible(false);
    m_connections->setRange(1, 10);
    // Clamped while still unsigned, so that a huge stored value cannot turn negative in the
    // conversion: 0 becomes 1 and 500 becomes 10.
    m_connections->setValue(int(std::clamp<uint32_t>(settings.GetConnection().ConcurrentConnections, 1, 10)));
    m_notice->setChecked(settings.GetGeneral().BatchNotify != 0);
    const uint32_t startSetting = settings.GetDownload().StartSetting;
    // A stored value other than 1 or 3 selects adding without a start, so one radio button is
    // always checked at the beginning.
    m_start->button(startSetting == kStartNow || startSetting == kSchedule ? int(startSetting) : kAddOnly)
        ->setChecked(true);
    // The index is one below the number shown: a stored priority of 2 selects the entry ending in
    // 3. Index 5, added after the loop, means not set.
    for (int i = 0; i < 5; ++i) {
        m_priority->addItem(dialog_resources::Icon(kPriorityIcons[i]),
                            CLanguageText::Load(kPriorityText) + QStringLiteral(" %1").arg(i + 1));
    }
    m_priority->addItem(dialog_resources::Icon(kPriorityIcons[5]), CLanguageText::Load(kNotSetText));
    const uint32_t priority = settings.GetDownload().DefaultPriority;
    // Values above 5 also fall back to not set.
    m_priority->setCurrentIndex(priority <= 5 ? int(priority) : 5);
    m_folder->setText(settings.GetCompletion().DownloadDir);
    // Called by hand because the signal is not yet connected and an unchecked box emits none;
    // otherwise the login fields would start enabled.
    OnLoginCheck();

    connect(m_login, &QCheckBox::toggled, this, &CTabAdvancedOptions::OnLoginCheck);
    connect(browse, &QPushButton::clicked, this, &CTabAdvancedOptions::OnBrowse);
    connect(m_account, &QPushButton::clicked, this, &CTabAdvancedOptions::OnChooseAccount);
}

// The store is kept as a pointer and not owned, so it must outlive its use by this page. Null
// hides the account button again.
void CTabAdvancedOptions::SetAccounts(CAccountStore *accounts, std::function<void()> save)
{
    m_pAccounts = accounts;
    m_saveAccounts = std::move(save);
    m_account->setVisible(accounts != nullptr);
}

// The save callback goes to the chooser along with the store. Cancelling leaves the name and
// password as they were.
void CTabAdvancedOptions::OnChooseAccount()
{
    if (!m_pAccounts)
        return;
    CChooseAccountDialog chooser(*m_pAccounts, m_saveAccounts, this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    m_userName->setText(chooser.ChosenUserName());
    m_password->setText(chooser.ChosenPassword());
    // If the box was still off, this emits toggled, and OnLoginCheck enables the fields.
    m_login->setChecked(true);
}

QString CTabAdvancedOptions::Caption() const
{
    return CLanguageText::Load(kCaption);
}

QString CTabAdvancedOptions::Folder() const
{
    return m_folder->text();
}

void CTabAdvancedOptions::SetFolder(const QString &folder)
{
    m_folder->setText(folder);
}

bool CTabAdvancedOptions::Login() const
{
    return m_login->isChecked();
}

QString CTabAdvancedOptions::UserName() const
{
    return m_userName->text();
}

QString CTabAdvancedOptions::Password() const
{
    return m_password->text();
}

// A combo box without a selection reports -1, which is returned as 5, the index for not set.
int CTabAdvancedOptions::Priority() const
{
    return m_priority->currentIndex() < 0 ? 5 : m_priority->currentIndex();
}

int CTabAdvancedOptions::Connections() const
{
    return m_connections->value();
}

int CTabAdvancedOptions::StartOption() const
{
    // checkedId is -1 when no button is checked.
    return m_start->checkedId() < 0 ? kAddOnly : m_start->checkedId();
}

// Disabling keeps the typed text, so UserName and Password still return it with the box off;
// callers have to look at Login first.
void CTabAdvancedOptions::OnLoginCheck()
{
    const bool on = m_login->isChecked();
    m_userName->setEnabled(on);
    m_password->setEnabled(on);
    m_account->setEnabled(on);
}

// The chooser opens at the folder typed so far. It returns an empty string when cancelled, and the
// old folder then stays.
void CTabAdvancedOptions::OnBrowse()
{
    const QString folder = QFileDialog::getExistingDirectory(this, Text(1020), m_folder->text());
    if (!folder.isEmpty())
        m_folder->setText(folder);
}
