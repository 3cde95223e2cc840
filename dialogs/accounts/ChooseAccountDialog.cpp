/*
 * Lists the non-empty accounts of a store and keeps three things in step: the rows, the password
 * table and the store itself. Each add, edit or delete updates all three and then runs the save
 * callback if there is one. The site text in column 0 is the key that ties them together, so a row
 * whose text differs from its table key would lose its password. Picking a row ends in accept,
 * which copies the login out for the caller to read after exec.
 */
#include "dialogs/accounts/ChooseAccountDialog.h"

#include "dialogs/accounts/AccountDialog.h"
#include "dialogs/common/DialogTexts.h"
#include "store/AccountStore.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
enum : unsigned int {
    IDC_CAPTION = 0,
    IDOK = 1,
    IDCANCEL = 2,
    IDC_EDIT = 1004,
    IDC_ADD = 1007,
    IDC_DELETE = 1008
};
// Shown in every row whatever the password's length, so the column does not reveal it.
const QString kHiddenPassword = QStringLiteral("********");

constexpr CDialogTexts Text {CChooseAccountDialog::kDialogId};
} // namespace

CChooseAccountDialog::CChooseAccountDialog(CAccountStore &accounts, std::function<void()> save,
                                           QWidget *parent)
    : QDialog(parent)
    , m_accounts(accounts)
    , m_save(std::move(save))
{
    setWindowTitle(Text(IDC_CAPTION));
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({CLanguageText::Load(202), CLanguageText::Load(203), CLanguageText::Load(204)});
    m_list->header()->setSectionsMovable(true);
    m_list->setColumnWidth(0, 184);
    m_list->setColumnWidth(1, 140);
    m_list->setColumnWidth(2, 80);
    m_list->setMinimumSize(420, 200);

    auto *add = new QPushButton(Text(IDC_ADD), this);
    m_edit = new QPushButton(Text(IDC_EDIT), this);
    m_delete = new QPushButton(Text(IDC_DELETE), this);
    auto *side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(m_edit);
    side->addWidget(m_delete);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(side);
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(Text(IDOK), QDialogButtonBox::AcceptRole);
    buttons->addButton(Text(IDCANCEL), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CChooseAccountDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CChooseAccountDialog::reject);
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    // A double click takes the same path as OK, so accept applies the same checks to both.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    // This has to come last: Fill ends in OnSelectionChanged, which uses the list and the three
    // buttons created above.
    Fill();
}

void CChooseAccountDialog::SetProposal(const QString &site, const QString &user, const QString &password)
{
    m_proposal = true;
    m_proposedSite = site;
    m_proposedUser = user;
    m_proposedPassword = password;
}

void CChooseAccountDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for instance after being hidden; the second flag keeps
    // the proposal from opening the editor again.
    if (m_proposal && !m_proposalShown) {
        m_proposalShown = true;
        // The editor runs its own event loop, so starting it directly in the show event would hold
        // up the chooser's own appearance. The short timer lets the chooser get on screen first.
        QTimer::singleShot(50, this, [this] { OnAdd(); });
    }
}

void CChooseAccountDialog::Fill()
{
    m_list->clear();
    m_passwords.clear();
    for (int i = 0; i < m_accounts.GetCount(); ++i) {
        const ACCOUNT account = m_accounts.GetAt(i);
        if (account.IsEmpty())
            continue;
        AddRow(account.strSite, account.strUserName);
        // The key is exactly the text put in column 0, because OnEdit, OnDelete and accept look
        // the password up by that text.
        m_passwords.insert(account.strSite, account.strPassword);
    }
    OnSelectionChanged();
}

void CChooseAccountDialog::AddRow(const QString &site, const QString &user)
{
    new QTreeWidgetItem(m_list, {site, user, kHiddenPassword});
}

void CChooseAccountDialog::OnSelectionChanged()
{
    // The current item can exist without being selected, so both are tested before the buttons are
    // enabled.
    const bool selected = m_list->currentItem() && m_list->currentItem()->isSelected();
    m_ok->setEnabled(selected);
    m_edit->setEnabled(selected);
    m_delete->setEnabled(selected);
}

// The three strings go in as the editor's starting values and come back as its result. With the
// built-in dialog they change only on acceptance.
bool CChooseAccountDialog::RunEditor(bool editing, QString &site, QString &user, QString &password)
{
    if (m_editor)
        return m_editor(editing, site, user, password);
    CAccountDialog editor(editing, site, user, password, this);
    if (editor.exec() != QDialog::Accepted)
        return false;
    site = editor.Site();
    user = editor.UserName();
    password = editor.Password();
    return true;
}

void CChooseAccountDialog::OnAdd()
{
    QString site = m_proposal ? m_proposedSite : QString();
    QString user = m_proposal ? m_proposedUser : QString();
    QString password = m_proposal ? m_proposedPassword : QString();
    // Asks again until the site is free or the user cancels. The strings keep the last input
    // between rounds, so a refused site can be corrected without retyping the rest.
    for (;;) {
        if (!RunEditor(false, site, user, password))
            return;
        QString key = CAccountStore::LowerSite(site);
        if (m_accounts.Lookup(key).IsEmpty())
            break;
        ShowSiteTaken();
    }
    const QString key = CAccountStore::LowerSite(site);
    // The row, the password table and the store all get the normalised key, not the site as typed,
    // so later lookups by row text match.
    AddRow(key, user);
    m_passwords.insert(key, password);
    m_accounts.Add(ACCOUNT {key, user, password});
    if (m_save)
        m_save();
}

void CChooseAccountDialog::OnEdit()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // The old site is kept apart from the edited one, since the table and the store still file the
    // account under it.
    QString oldSite = item->text(0);
    QString site = oldSite, user = item->text(1), password = m_passwords.value(oldSite);
    for (;;) {
        if (!RunEditor(true, site, user, password))
            return;
        // Another account's site is refused: saving would replace that account
        // and the list would show two rows for it.
        QString key = CAccountStore::LowerSite(site);
        // An unchanged site is found in the store as this very account, so it must pass before the
        // lookup is consulted.
        if (key == CAccountStore::LowerSite(oldSite) || m_accounts.Lookup(key).IsEmpty())
            break;
        ShowSiteTaken();
    }
    const QString key = CAccountStore::LowerSite(site);
    // Removing comes before inserting: when the site is unchanged both keys are equal, and the
    // reverse order would drop the password just stored.
    m_passwords.remove(oldSite);
    m_passwords.insert(key, password);
    item->setText(0, key);
    item->setText(1, user);
    ACCOUNT account {key, user, password};
    // If the store reports that it could not modify the old entry, the account is added, so the
    // edit still reaches it.
    if (!m_accounts.Modify(oldSite, account))
        m_accounts.Add(account);
    if (m_save)
        m_save();
}

void CChooseAccountDialog::ShowSiteTaken()
{
    if (m_notice)
        m_notice();
    else
        QMessageBox::warning(this, CLanguageText::Load(text_ids::kTextSiteAccounts),
                             CLanguageText::Load(text_ids::kTextAnAccountForThisSite));
}

void CChooseAccountDialog::OnDelete()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // The row number and site are read first because deleting the item takes it out of the list
    // and frees it.
    const int row = m_list->indexOfTopLevelItem(item);
    QString site = item->text(0);
    m_passwords.remove(site);
    m_accounts.Remove(site);
    delete item;
    if (m_save)
        m_save();
    const int count = m_list->topLevelItemCount();
    if (count > 0) {
        // Selects the row above the deleted one, or the new first row: deleting row 3 selects row
        // 2, and deleting row 0 selects row 0 again.
        QTreeWidgetItem *next = m_list->topLevelItem(std::max(0, row - 1));
        m_list->setCurrentItem(next);
        next->setSelected(true);
    } else {
        m_list->setCurrentItem(nullptr);
    }
    OnSelectionChanged();
}

// Closes the chooser only with a selected account that has a user name; otherwise it returns
// without closing, and the chooser stays open.
void CChooseAccountDialog::accept()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item || !item->isSelected())
        return;
    m_chosenUser = item->text(1);
    m_chosenPassword = m_passwords.value(item->text(0));
    if (m_chosenUser.isEmpty())
        return;
    QDialog::accept();
}
