/*
 * Builds a login form around one site and address, prefilled with the given user name and
 * password, and lets the saved accounts fill it in. The two line edits hold the only copy of the
 * login: the chooser reads its proposal from them and writes its result back to them, and the
 * caller reads them through UserName and Password. OK and Cancel only set the dialog's result;
 * storing an account goes through the chooser.
 */
#include "dialogs/accounts/AuthRequiredDialog.h"

#include "dialogs/accounts/ChooseAccountDialog.h"
#include "dialogs/common/DialogTexts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
enum : unsigned int {
    IDC_CAPTION = 0,
    IDOK = 1,
    IDCANCEL = 2,
    IDC_PICK = 245,
    IDC_SAVE = 246,
    IDS_INTRO = 1300,
    IDS_SITE = 1301,
    IDS_URL = 1302,
    IDS_USER = 1303,
    IDS_PASSWORD = 1304
};

constexpr CDialogTexts Text {CAuthRequiredDialog::kDialogId};
} // namespace

CAuthRequiredDialog::CAuthRequiredDialog(const QString &site, const QString &url, const QString &user,
                                         const QString &password, CAccountStore *accounts,
                                         std::function<void()> saveAccounts, QWidget *parent)
    : QDialog(parent)
    , m_site(site)
    , m_accounts(accounts)
    , m_saveAccounts(std::move(saveAccounts))
{
    setWindowTitle(Text(IDC_CAPTION));
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto *intro = new QLabel(Text(IDS_INTRO), this);
    auto *siteLabel = new QLabel(site, this);
    auto *urlLabel = new QLabel(url, this);
    urlLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    urlLabel->setWordWrap(true);
    urlLabel->setMaximumWidth(420);
    m_user = new QLineEdit(user, this);
    m_password = new QLineEdit(password, this);
    m_password->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(Text(IDS_SITE), siteLabel);
    form->addRow(Text(IDS_URL), urlLabel);
    form->addRow(Text(IDS_USER), m_user);
    form->addRow(Text(IDS_PASSWORD), m_password);

    auto *buttons = new QDialogButtonBox(this);
    // The action role emits neither accepted nor rejected, so this dialog stays open while the
    // chooser runs.
    auto *pick = buttons->addButton(Text(IDC_PICK), QDialogButtonBox::ActionRole);
    auto *save = buttons->addButton(Text(IDC_SAVE), QDialogButtonBox::ActionRole);
    buttons->addButton(Text(IDOK), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(Text(IDCANCEL), QDialogButtonBox::RejectRole);
    // Without a store there is nothing to choose from or save to; ChooseAccount repeats the test
    // for itself.
    pick->setEnabled(accounts != nullptr);
    save->setEnabled(accounts != nullptr);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(pick, &QPushButton::clicked, this, [this] { ChooseAccount(false); });
    connect(save, &QPushButton::clicked, this, [this] { ChooseAccount(true); });

    auto *head = new QHBoxLayout;
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addWidget(intro, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_user->setFocus();
}

QString CAuthRequiredDialog::UserName() const
{
    return m_user->text();
}

QString CAuthRequiredDialog::Password() const
{
    return m_password->text();
}

void CAuthRequiredDialog::ChooseAccount(bool propose)
{
    if (!m_accounts)
        return;
    // The chooser lives on the stack because exec blocks here until it closes, so its results can
    // be read directly afterwards.
    CChooseAccountDialog chooser(*m_accounts, m_saveAccounts, this);
    // The proposal takes what the fields hold now, including anything typed since the prompt
    // opened, rather than the values the constructor received.
    if (propose)
        chooser.SetProposal(m_site, m_user->text(), m_password->text());
    // Cancel leaves the typed user name and password as they were.
    if (chooser.exec() != QDialog::Accepted)
        return;
    m_user->setText(chooser.ChosenUserName());
    m_password->setText(chooser.ChosenPassword());
}
