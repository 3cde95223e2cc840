/*
 * Keeps the accounts in a map behind one mutex. Sites are lower-cased before they reach the map,
 * so a key and the site in its record agree. Results are copies, which stay valid once the lock is
 * released. An index based on GetCount holds only until another thread changes the map; GetAll
 * gives a consistent list.
 */
#include "store/AccountStore.h"

int CAccountStore::GetCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_map.size());
}

ACCOUNT CAccountStore::GetAt(int nIndex) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (nIndex < 0 || size_t(nIndex) >= m_map.size())
        return {};
    return std::next(m_map.begin(), nIndex)->second;
}

std::vector<ACCOUNT> CAccountStore::GetAll() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<ACCOUNT> all;
    all.reserve(m_map.size());
    for (const auto &entry : m_map)
        all.push_back(entry.second);
    return all;
}

ACCOUNT CAccountStore::Lookup(QString &strSite) const
{
    strSite = LowerSite(strSite);
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_map.find(strSite);
    return it == m_map.end() ? ACCOUNT() : it->second;
}

void CAccountStore::Add(ACCOUNT account)
{
    account.strSite = LowerSite(account.strSite);
    std::lock_guard<std::mutex> guard(m_lock);
    // The key is copied out first because the account itself is moved from in the next call.
    QString key = account.strSite;
    m_map.insert_or_assign(std::move(key), std::move(account));
}

bool CAccountStore::Modify(QString &strOldSite, ACCOUNT &account)
{
    strOldSite = LowerSite(strOldSite);
    account.strSite = LowerSite(account.strSite);
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_map.find(strOldSite);
    if (it == m_map.end())
        return false;
    // Erasing comes before inserting so that an unchanged site works too; the other way round, the
    // erase would remove the new record.
    m_map.erase(it);
    m_map.insert_or_assign(account.strSite, account);
    return true;
}

bool CAccountStore::Remove(QString &strSite)
{
    strSite = LowerSite(strSite);
    std::lock_guard<std::mutex> guard(m_lock);
    return m_map.erase(strSite) > 0;
}

void CAccountStore::RemoveAll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_map.clear();
}
