#pragma once

#include <QString>

// What the confirmation dialog shows of an address.

// The text between the second and the third '/'; empty without a third '/'.
// An address with a single '/' gives the text before it.
QString GetURLHost(const QString &url);
// The text after the last '/' (the whole address without one), cut before its first '?'.
QString GetURLFileName(const QString &url);
