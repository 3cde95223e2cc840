/*
 * Shows the site accounts in a table and runs adding, editing and deleting through
 * CSiteAccountList, which gets the store and the save callback. The table is rebuilt from the list
 * after each successful change, and the selection is then set by row number. Those numbers double
 * as positions in the list, so the view must stay in list order and not be sorted.
 */
#include "dialogs/options/PasswordsOptionsDialog.h"

#include "dialogs/accounts/AccountDialog.h"

#include "util/LanguageText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr unsigned int kList = 1055, kAdd = 1007, kEdit = 1004, kDelete = 1008;
constexpr unsigned int kTextSite = 202, kTextUser = 203, kTextPassword = 204;
constexpr unsigned int kTextSiteTaken = 141, kTextAccountsCaption = 142;
// The same eight characters for each row, so the table reveals neither the password nor its
// length.
const QString kHiddenPassword = QStringLiteral("********");

} // namespace

CPasswordsOptionsDialog::CPasswordsOptionsDialog(CAccountStore &accounts, std::function<void()> saveAccounts,
                                                 QWidget *parent)
    : COptionsPage(kTemplate, 282, 158, parent)
    , m_list(accounts, std::move(saveAccounts))
    , m_editor(&CPasswordsOptionsDialog::EditAccount)
{
    m_view = Add(kList, new QTreeWidget(this));
    m_view->setRootIsDecorated(false);
    m_view->setHeaderLabels(
        {CLanguageText::Load(kTextSite), CLanguageText::Load(kTextUser), CLanguageText::Load(kTextPassword)});
    m_view->header()->setSectionsMovable(true);
    m_view->setColumnWidth(0, 225);
    m_view->setColumnWidth(1, 140);
    m_view->setColumnWidth(2, 80);
    Body()->addWidget(m_view, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Registers the buttons by id, which the Control() lookups below rely on.
    for (unsigned int id : {kAdd, kEdit, kDelete})
        buttons->addWidget(MakeButton(id));
    Body()->addLayout(buttons);

    connect(static_cast<QPushButton *>(Control(kAdd)), &QPushButton::clicked, this,
            &CPasswordsOptionsDialog::OnAdd);
    connect(static_cast<QPushButton *>(Control(kEdit)), &QPushButton::clicked, this,
            &CPasswordsOptionsDialog::OnEdit);
    connect(static_cast<QPushButton *>(Control(kDelete)), &QPushButton::clicked, this,
            &CPasswordsOptionsDialog::OnDelete);
    connect(m_view, &QTreeWidget::itemSelectionChanged, this, [this] {
        const bool selected = SelectedRow() >= 0;
        Control(kEdit)->setEnabled(selected);
        Control(kDelete)->setEnabled(selected);
    });
    // Fills the list only; the table stays empty until ShowValues is called, which the options
    // dialog does when it loads its pages.
    m_list.Load();
}

void CPasswordsOptionsDialog::ShowValues()
{
    // Taken before clear(), which removes the items and the selection with them.
    const int selected = SelectedRow();
    m_view->clear();
    for (const CSiteAccountList::ROW &row : m_list.Rows())
        m_view->addTopLevelItem(new QTreeWidgetItem({row.strSite, row.strUserName, kHiddenPassword}));
    // Keeps the same position if it still exists: with row 2 selected and two rows left, 2 < 2
    // fails and nothing is selected.
    Select(selected < m_view->topLevelItemCount() ? selected : -1);
}

// Gives -1 when nothing is selected, the value Select takes to mean no row.
int CPasswordsOptionsDialog::SelectedRow() const
{
    const QList<QTreeWidgetItem *> items = m_view->selectedItems();
    return items.isEmpty() ? -1 : m_view->indexOfTopLevelItem(items.first());
}

void CPasswordsOptionsDialog::Select(int row)
{
    m_view->clearSelection();
    if (QTreeWidgetItem *item = row >= 0 ? m_view->topLevelItem(row) : nullptr) {
        item->setSelected(true);
        m_view->setCurrentItem(item);
    }
    // Set directly as well as by the selection signal, because that signal need not come when the
    // selection does not change, for example when an already empty one is cleared.
    Control(kEdit)->setEnabled(row >= 0);
    Control(kDelete)->setEnabled(row >= 0);
}

void CPasswordsOptionsDialog::OnAdd()
{
    // Declared outside the loop, so after a refused site the editor reopens with what the user
    // typed. The loop ends when an account is accepted or the editor is cancelled.
    ACCOUNT account;
    while (m_editor(this, false, account)) {
        if (m_list.Add(account) == CSiteAccountList::DONE) {
            ShowValues();
            Select(m_view->topLevelItemCount() - 1);
            return;
        }
        Message(this, CLanguageText::Load(kTextSiteTaken), QMessageBox::Warning);
    }
}

void CPasswordsOptionsDialog::OnEdit()
{
    const int row = SelectedRow();
    // A working copy: the editor changes this one, and the list sees it only through Edit, so
    // cancelling leaves the row as it was.
    ACCOUNT account = m_list.AccountAt(row);
    while (m_editor(this, true, account)) {
        if (m_list.Edit(row, account) == CSiteAccountList::DONE) {
            ShowValues();
            Select(row >= 0 ? row : m_view->topLevelItemCount() - 1);
            return;
        }
        // Another row holds that site: saving would replace its account.
        Message(this, CLanguageText::Load(kTextSiteTaken), QMessageBox::Warning);
    }
}

// Delete returns the row to select afterwards. The table is rebuilt before Select uses that
// number, since it refers to the shortened list.
void CPasswordsOptionsDialog::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const int next = m_list.Delete(row);
    ShowValues();
    Select(next);
    // Moves the focus from the button back to the table, so the keyboard can go on from the newly
    // selected row.
    m_view->setFocus();
}

// `account` is overwritten only after OK. Whether the site is already taken is not checked here
// but by the callers, through the result of Add or Edit.
bool CPasswordsOptionsDialog::EditAccount(QWidget *parent, bool bEdit, ACCOUNT &account)
{
    CAccountDialog dialog(bEdit, account.strSite, account.strUserName, account.strPassword, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    account = {dialog.Site(), dialog.UserName(), dialog.Password()};
    return true;
}
