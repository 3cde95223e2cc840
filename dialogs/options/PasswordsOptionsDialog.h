#pragma once

#include "dialogs/accounts/SiteAccountList.h"
#include "dialogs/options/OptionsPage.h"

#include <functional>

class QTreeWidget;

// The site-accounts page: lists the saved accounts (passwords hidden) and
// adds, edits and deletes them. Each change is saved at once, whether the
// options dialog then ends with OK or Cancel.
class CPasswordsOptionsDialog : public COptionsPage
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplate = 152;

    // The account editor: edits the account in place, true on OK. `bEdit`
    // says whether an existing account is edited.
    using AccountEditor = std::function<bool(QWidget *parent, bool bEdit, ACCOUNT &account)>;

    CPasswordsOptionsDialog(CAccountStore &accounts, std::function<void()> saveAccounts, QWidget *parent);
    void ShowValues() override;
    void ReadValues() override { }

    void SetAccountEditor(AccountEditor editor) { m_editor = std::move(editor); }
    void OnAdd();
    void OnEdit();
    void OnDelete();

    // The site-account editor (site, user name and a masked password).
    static bool EditAccount(QWidget *parent, bool bEdit, ACCOUNT &account);

private:
    int SelectedRow() const;
    void Select(int row);

    CSiteAccountList m_list;
    QTreeWidget *m_view = nullptr;
    AccountEditor m_editor;
};
