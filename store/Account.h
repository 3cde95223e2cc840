#pragma once

#include <QString>

// One site login. The site is the start of a URL up to and including the "/"
// after the host ("ftp://example.com/"), lower-cased once it is in the store.
// The password is plain text in memory; it is enciphered only at rest.
struct ACCOUNT
{
    QString strSite;
    QString strUserName;
    QString strPassword;

    bool IsEmpty() const { return strSite.isEmpty() && strUserName.isEmpty() && strPassword.isEmpty(); }
    bool operator==(const ACCOUNT &) const = default;
};
