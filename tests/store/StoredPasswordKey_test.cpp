/*
 * Checks which key protects stored passwords and that the cipher also works on CByteBuffer. The
 * first test is one sequence: it enciphers a password under the built-in key, then changes the
 * registry value and looks at the same password again, so its steps cannot be reordered. The
 * second test needs no settings, since it hands its key to the cipher directly.
 */
#include "store/StoredPasswordCipher.h"
#include "store/StoredPasswordKey.h"

#include "RegistrySnapshot.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

using namespace quarn::test;

const QString kKey = QStringLiteral("Software\\Quarn Software\\QuarnDM");

TEST(StoredPasswordKey, BuiltInKeysUntilASettingReplacesThem)
{
    TempHome home;
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(GetStoredPasswordKey(kind).size(), 8) << kind;
    // Kinds run from 0 to 3; these two lie just outside either end and give an empty key.
    EXPECT_TRUE(GetStoredPasswordKey(4).isEmpty());
    EXPECT_TRUE(GetStoredPasswordKey(-1).isEmpty());
    EXPECT_NE(GetStoredPasswordKey(0), GetStoredPasswordKey(1));

    const QByteArray builtIn = GetStoredPasswordKey(1);
    // Kept until the key is replaced further down, where the same bytes must no longer read as
    // "secret".
    const QByteArray stored = EncryptStoredPassword("secret");
    EXPECT_EQ(DecryptStoredPassword(stored), QByteArray("secret"));
    EXPECT_TRUE(RegistrySnapshot(platform::HKEY_CURRENT_USER, kKey).empty())
        << "the default is not written back";

    // A key of a length the cipher refuses is ignored.
    PutValue(platform::HKEY_CURRENT_USER, kKey, QStringLiteral("StoredPasswordKey"), platform::REG_BINARY,
             "abc");
    // Three bytes are too short for the cipher, so the lookup falls back to the built-in key
    // instead of returning an empty or unusable one.
    EXPECT_EQ(GetStoredPasswordKey(1), builtIn);

    // A configured key replaces the built-in one for kind 1 only.
    const QByteArray own = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    PutValue(platform::HKEY_CURRENT_USER, kKey, QStringLiteral("StoredPasswordKey"), platform::REG_BINARY,
             own);
    // The value was written just before, so a key remembered from the earlier lookups would fail
    // here. At 16 bytes it also differs in length from the built-in 8.
    EXPECT_EQ(GetStoredPasswordKey(1), own);
    EXPECT_EQ(GetStoredPasswordKey(3).size(), 8);
    EXPECT_NE(DecryptStoredPassword(stored), QByteArray("secret"))
        << "passwords stored under another key do not read";
    EXPECT_EQ(DecryptStoredPassword(EncryptStoredPassword("secret")), QByteArray("secret"));

    CByteBuffer key;
    EXPECT_TRUE(GetStoredPasswordKey(key, 1));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(key.GetData()), int(key.GetSize())), own);
    // The buffer still holds the 16 bytes of the call before; a failed lookup must empty it, not
    // leave the old key behind.
    EXPECT_FALSE(GetStoredPasswordKey(key, 7));
    EXPECT_EQ(key.GetSize(), 0u);
}

TEST(StoredPasswordKey, CipherWorksOnByteBuffersToo)
{
    const unsigned char keyBytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CStoredPasswordCipher cipher(keyBytes, sizeof keyBytes);
    CByteBuffer plain("pass1", 5), enciphered, back;
    ASSERT_TRUE(cipher.Encrypt(enciphered, plain));
    EXPECT_EQ(enciphered.GetSize(), 16u);
    ASSERT_TRUE(cipher.Decrypt(back, enciphered));
    EXPECT_TRUE(back == plain);
    // 12 is not a multiple of 8. The buffer held "pass1" until now and has to come back empty
    // along with the false result.
    EXPECT_FALSE(cipher.Decrypt(back, CByteBuffer(12)));
    EXPECT_EQ(back.GetSize(), 0u);
}

} // namespace
