#pragma once

#include <QString>

class CAccountStore;

// The site accounts in the registry: key HKEY_CURRENT_USER
// "Software\Quarn Software\QuarnDM\Accounts", one binary value per account named
// "0", "1", ... (dense from 0). Each value is the stored-password cipher of a
// property bag with "Accountname", "Username" and "Password" (UTF-8 with NUL).

// Reads "0", "1", ... up to the first missing number. A value that cannot be
// read (damaged, too long, no site) is skipped and the next number is tried; an
// account whose site is already loaded is skipped. Ends with SaveAccounts, which
// renumbers what was loaded.
void LoadAccounts(CAccountStore &store);

// Writes one snapshot of the store, then deletes every numbered value at or
// above the count, so removed accounts leave no password behind.
void SaveAccounts(const CAccountStore &store);

QString AccountsKeyPath();
