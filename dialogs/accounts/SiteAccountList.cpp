/*
 * Keeps a list of site and user name rows beside the account store and applies each change to both
 * before calling the save callback. Load must run first to bring in existing accounts, and again
 * to pick up changes made to the store elsewhere. Rows carry no password, so AccountAt fetches it
 * from the store when it is needed.
 */
#include "dialogs/accounts/SiteAccountList.h"

#include "store/AccountStore.h"

// The callback must be callable, since Add, Edit and Delete invoke it without testing it.
CSiteAccountList::CSiteAccountList(CAccountStore &store, std::function<void()> save)
    : m_store(store)
    , m_save(std::move(save))
{
}

void CSiteAccountList::Load()
{
    m_rows.clear();
    for (const ACCOUNT &account : m_store.GetAll())
        if (!account.IsEmpty())
            m_rows.append({account.strSite, account.strUserName});
}

ACCOUNT CSiteAccountList::AccountAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return ACCOUNT();
    QString site = m_rows[row].strSite;
    // The lookup supplies the password; the site and user name are then set to what the row shows.
    ACCOUNT account = m_store.Lookup(site);
    account.strSite = m_rows[row].strSite;
    account.strUserName = m_rows[row].strUserName;
    return account;
}

int CSiteAccountList::FindSite(const QString &site) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].strSite.compare(site, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

CSiteAccountList::RESULT CSiteAccountList::Add(const ACCOUNT &account)
{
    QString site = account.strSite;
    // The store is asked as well, because it may hold an account that was added after the last
    // Load.
    if (FindSite(site) >= 0 || !m_store.Lookup(site).IsEmpty())
        return SITE_TAKEN;
    m_rows.append({account.strSite, account.strUserName});
    m_store.Add(account);
    m_save();
    return DONE;
}

CSiteAccountList::RESULT CSiteAccountList::Edit(int row, const ACCOUNT &account)
{
    const int taken = FindSite(account.strSite);
    // Finding the edited row itself only means the site was kept. With row -1, any match counts as
    // another account.
    if (taken >= 0 && taken != row)
        return SITE_TAKEN;
    if (row < 0 || row >= m_rows.size()) {
        m_rows.append({account.strSite, account.strUserName});
        m_store.Add(account);
    } else {
        // Copied before the row is overwritten, as the store still knows the account by its old
        // site.
        QString oldSite = m_rows[row].strSite;
        ACCOUNT changed = account;
        if (!m_store.Modify(oldSite, changed))
            m_store.Add(account);
        m_rows[row] = {account.strSite, account.strUserName};
    }
    m_save();
    return DONE;
}

int CSiteAccountList::Delete(int row)
{
    if (row < 0 || row >= m_rows.size())
        return -1;
    QString site = m_rows[row].strSite;
    m_rows.removeAt(row);
    m_store.Remove(site);
    m_save();
    if (m_rows.isEmpty())
        return -1;
    // Deleting row 2 returns 1; deleting row 0 returns 0, the row that moved up.
    return row > 0 ? row - 1 : 0;
}
