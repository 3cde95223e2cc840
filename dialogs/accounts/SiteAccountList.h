#pragma once

#include "store/Account.h"

#include <QList>
#include <QString>
#include <functional>

class CAccountStore;

// The site-accounts page without its widgets: the rows it lists (site and
// user name; passwords stay in the store and are never listed) and the add,
// edit and delete that change the store and save every account at once.
class CSiteAccountList
{
public:
    struct ROW
    {
        QString strSite;
        QString strUserName;
        bool operator==(const ROW &) const = default;
    };
    enum RESULT { DONE = 0, SITE_TAKEN = 1 };

    // `save` writes every account (SaveAccounts in the program).
    CSiteAccountList(CAccountStore &store, std::function<void()> save);

    void Load();
    const QList<ROW> &Rows() const { return m_rows; }
    // The row's account as the editor opens it; empty without a row.
    ACCOUNT AccountAt(int row) const;

    // SITE_TAKEN when a row already holds that site (case ignored); nothing changes.
    RESULT Add(const ACCOUNT &account);
    // Edits the row (-1: none selected, then the account is added). A new site
    // that another row holds is refused, so no account is silently replaced.
    RESULT Edit(int row, const ACCOUNT &account);
    // Removes the row's account; the row to select next (the one above, or
    // the new first row), -1 when none is left or nothing was removed.
    int Delete(int row);

private:
    int FindSite(const QString &site) const;

    CAccountStore &m_store;
    std::function<void()> m_save;
    QList<ROW> m_rows;
};
