#pragma once

#include <QString>

// Takes a login written into a URL ("scheme://user:password@host/path") out of
// it: on success the URL becomes "scheme://host/path", user and password get
// the two parts (either may be empty) and the result is 1. Without "://", without
// an "@" that comes before the first "/" of the rest, without a "/" after the
// host, or without a ":" in the login, the result is 0 and nothing changes.
int SplitURLCredentials(QString &strURL, QString &strUser, QString &strPassword);
