#pragma once

#include "util/ByteBuffer.h"

#include <QByteArray>
#include <memory>

class CStoredPasswordCipher;

// The keys of the stored-password cipher. Every stored password uses kind 1.
//
// A key is a setting, not a constant of the code: the binary value
// "StoredPasswordKey" (kind 1; "StoredPasswordKey0", "...2", "...3" for the
// others) under HKEY_CURRENT_USER "Software\Quarn Software\QuarnDM" replaces the
// built-in key when it holds 4 to 56 bytes. The built-in key is not written
// there, so an installation that never sets one keeps reading what earlier
// versions stored. Passwords stored under one key cannot be read under another.

// The key of that kind (0 to 3); empty for any other kind.
QByteArray GetStoredPasswordKey(int nKind);
bool GetStoredPasswordKey(CByteBuffer &out, int nKind);

// The cipher of the kind-1 key, set up once per key and shared; for a caller that
// deciphers many values in a row (the key is read once, not once per value).
std::shared_ptr<const CStoredPasswordCipher> GetStoredPasswordCipher();

// Enciphers plain bytes with the kind-1 key (empty in, empty out).
QByteArray EncryptStoredPassword(const QByteArray &plain);
// The plain bytes of a stored value; empty when it does not decrypt.
QByteArray DecryptStoredPassword(const QByteArray &stored);
