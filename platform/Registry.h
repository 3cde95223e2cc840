#pragma once

#include "platform/RegistryText.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace platform {

// The file-backed registry: a small handle API in the manner of the Windows
// registry over two hive files (see RegistryHive):
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/Quarn Software/user.reg
//   HKEY_LOCAL_MACHINE  $QUARN_MACHINE_REGISTRY, else /etc/Quarn Software/machine.reg
// Key paths use '\' between components ("Software\\Quarn Software\\QuarnDM");
// key paths and value names compare without regard to case. Values keep their
// type and raw bytes. Every function returns ERROR_SUCCESS (0) or a Windows
// error code; the functions are safe to call from any thread.
struct RegKeyHandle;
using HKEY = RegKeyHandle *;

extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;

enum RegistryError : long {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2, // no such key or value
    ERROR_ACCESS_DENIED = 5,  // the hive or its folder cannot be read or written
    ERROR_INVALID_HANDLE = 6, // not an open key
    ERROR_WRITE_FAULT = 29,   // the new hive could not be written; the old one stays
    ERROR_READ_FAULT = 30,
    ERROR_LOCK_VIOLATION = 33,    // another process held the hive's lock too long
    ERROR_INVALID_PARAMETER = 87, // a name with a control character or beyond RegistryData's limits
                                  // (key depth and names, value names and size), a null pointer
    ERROR_MORE_DATA = 234,        // the caller's buffer is too small; *size tells the need
    ERROR_NO_MORE_ITEMS = 259,    // enumeration past the end
    ERROR_KEY_HAS_CHILDREN = 1020,
    ERROR_NO_SYSTEM_RESOURCES = 1450, // the hive would grow past RegistryHive::kMaxFileSize
};

// Opens the key below `parent`, creating it and any missing parent key.
long RegCreateKey(HKEY parent, const QString &subKey, HKEY *result);
// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
long RegOpenKey(HKEY parent, const QString &subKey, HKEY *result);
// Releases a handle from RegCreateKey/RegOpenKey (the predefined roots stay).
long RegCloseKey(HKEY key);

// Writes a value (one locked read-modify-write of the hive). Writing through a
// handle whose key another process deleted creates the key again.
long RegSetValue(HKEY key, const QString &name, uint32_t type, const void *data, uint32_t size);
// One value to write with RegSetValues.
struct RegValueWrite
{
    QString name;
    uint32_t type = 0;
    QByteArray data;
};
// Writes several values of one key in one locked read-modify-write of the
// hive: all of them or, on an error, none.
long RegSetValues(HKEY key, const std::vector<RegValueWrite> &values);
// As RegQueryValueEx: with data null, *size receives the byte count; with a
// buffer of *size bytes that is too small, ERROR_MORE_DATA and the count in
// *size (the buffer is left alone). type and size may be null when not wanted.
long RegQueryValue(HKEY key, const QString &name, uint32_t *type, void *data, uint32_t *size);
// The whole value at once.
long RegQueryValue(HKEY key, const QString &name, uint32_t *type, QByteArray *data);
long RegDeleteValue(HKEY key, const QString &name);

// Values in the order they were first written; subkeys in name order.
long RegEnumValue(HKEY key, uint32_t index, QString *name, uint32_t *type, QByteArray *data);
long RegEnumKey(HKEY key, uint32_t index, QString *name);

// Deletes a key without subkeys (ERROR_KEY_HAS_CHILDREN otherwise), as Windows does.
long RegDeleteKey(HKEY parent, const QString &subKey);
// Deletes a key with everything below it.
long RegDeleteTree(HKEY parent, const QString &subKey);

// The hive file behind a key (for messages and tests).
QString RegHiveFile(HKEY key);

} // namespace platform
