#pragma once

#include "store/Account.h"

#include <map>
#include <mutex>
#include <vector>

// The site accounts of the user, one per lower-cased site. Used from the UI
// thread and from connection threads that meet a login request; every operation
// takes the store's lock for its own duration.
//
// Lookup, Remove and Modify lower-case the caller's site text in place: callers
// that form the key once keep using the lower-cased form.
class CAccountStore
{
public:
    CAccountStore() = default;
    CAccountStore(const CAccountStore &) = delete;
    CAccountStore &operator=(const CAccountStore &) = delete;

    int GetCount() const;
    // The index-th account in site order; an empty account when out of range.
    ACCOUNT GetAt(int nIndex) const;
    // Every account, taken under one lock (what a save writes).
    std::vector<ACCOUNT> GetAll() const;

    // Exact match on the lower-cased site (no prefix matching); empty when absent.
    ACCOUNT Lookup(QString &strSite) const;
    // Stores a copy under its lower-cased site, replacing any account there.
    void Add(ACCOUNT account);
    // Moves the account stored under the old site to the new site with the new
    // values, replacing any account stored there. False when the old site has none.
    bool Modify(QString &strOldSite, ACCOUNT &account);
    bool Remove(QString &strSite);
    void RemoveAll();

    static QString LowerSite(const QString &strSite) { return strSite.toLower(); }

private:
    mutable std::mutex m_lock;
    std::map<QString, ACCOUNT> m_map;
};
