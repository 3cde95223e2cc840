/*
 * Checks the stored-password cipher from the bottom up: its starting tables, single blocks, whole
 * byte strings against fixed outputs, then lengths, round trips and refusals. Each test that needs
 * a cipher builds its own, so no key passes from one test to another. Encrypt puts a 4-byte length
 * before the data and fills up to whole 8-byte blocks. The QByteArray calls report a refusal as an
 * empty result, which is why many checks look only at isEmpty.
 */
#include "store/StoredPasswordCipher.h"
#include "store/StoredPasswordCipherTables.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const unsigned char kTestKey[8] = {1, 2, 3, 4, 5, 6, 7, 8};

QByteArray FromHex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

TEST(StoredPasswordCipherTables, SpotValuesAndChecksumOfPiDigits)
{
    using namespace quarn::cipher_tables;
    EXPECT_EQ(kInitialP[0], 0x243F6A88u);
    EXPECT_EQ(kInitialP[17], 0x8979FB1Bu);
    EXPECT_EQ(kInitialS[0][0], 0xD1310BA6u);
    EXPECT_EQ(kInitialS[3][255], 0x3AC372E6u);

    // Checksum of all 1042 words in order, from the independent reference script
    // (tests/store/tools/stored_password_cipher_ref.py).
    uint64_t sum = 0;
    // The factor 31 makes the sum depend on order, so two swapped words are caught as well as a
    // wrong one. The 18 words here and the 4 * 256 below make up the 1042.
    for (uint32_t w : kInitialP)
        sum = sum * 31 + w;
    for (const auto &box : kInitialS)
        for (uint32_t w : box)
            sum = sum * 31 + w;
    EXPECT_EQ(sum, 0x97BAFCF3972A72E2ull);
}

// Output of the reference script for the fixed test key; the script computes its
// own tables and cipher, so a fault here is not simply pinned.
TEST(StoredPasswordCipher, GoldenVectorsFromTheReferenceImplementation)
{
    CStoredPasswordCipher cipher(kTestKey, sizeof kTestKey);
    ASSERT_TRUE(cipher.IsKeyed());

    uint32_t L = 0, R = 0;
    cipher.EncipherBlock(L, R);
    EXPECT_EQ(L, 0x21CDF741u);
    EXPECT_EQ(R, 0xCA9BE492u);

    L = 0x01234567, R = 0x89ABCDEF;
    cipher.EncipherBlock(L, R);
    EXPECT_EQ(L, 0xA8663A5Au);
    EXPECT_EQ(R, 0xCBB8A14Bu);
    // Takes the enciphered pair the call above left in L and R, so this checks that the two block
    // calls undo each other in place.
    cipher.DecipherBlock(L, R);
    EXPECT_EQ(L, 0x01234567u);
    EXPECT_EQ(R, 0x89ABCDEFu);

    // 4 bytes of length and 5 of text make 9, filled up to 16 bytes, hence 32 hex digits.
    EXPECT_EQ(cipher.Encrypt("pass1"), FromHex("d796be5206e49bca84f7cd21b5e49bca"));
    EXPECT_EQ(cipher.Encrypt("The quick brown fox"),
              FromHex("6d9fa801dee49bca99d7af530091f2a9f098b5216193f5ea"));

    // A 5-byte key: only its first whole word is used.
    CStoredPasswordCipher shortKey("Key!5", 5);
    EXPECT_EQ(shortKey.Encrypt("abcd"), FromHex("fff6d06c6083e1ef"));
    CStoredPasswordCipher oneWord("Key!", 4);
    EXPECT_EQ(oneWord.Encrypt("abcd"), shortKey.Encrypt("abcd"));
}

TEST(StoredPasswordCipher, EncryptedLengthIsPrefixPlusDataRoundedToEight)
{
    CStoredPasswordCipher cipher(kTestKey, sizeof kTestKey);
    // The lengths sit on both sides of each block boundary: 4 + 4 fills one block exactly, 5 + 4
    // needs a second. Empty input gives empty output, not a block holding length 0.
    const struct
    {
        int plain;
        int enciphered;
    } cases[] = {
        {0, 0}, {1, 8}, {4, 8}, {5, 16}, {12, 16}, {13, 24}, {20, 24}, {21, 32},
    };
    for (const auto &c : cases) {
        const QByteArray out = cipher.Encrypt(QByteArray(c.plain, 'x'));
        EXPECT_EQ(out.size(), c.enciphered) << "plain length " << c.plain;
    }
}

TEST(StoredPasswordCipher, RoundTripForRandomKeysAndLengths)
{
    // The seed is fixed, so the key and length named in a failure come up again on the next run.
    std::mt19937 rng(20261217);
    for (int k = 0; k < 8; ++k) {
        unsigned char key[8];
        for (auto &b : key)
            b = uint8_t(rng());
        CStoredPasswordCipher cipher(key, sizeof key);
        for (int n = 0; n <= 40; ++n) {
            QByteArray plain(n, '\0');
            for (auto &ch : plain)
                ch = char(rng());
            const QByteArray enciphered = cipher.Encrypt(plain);
            if (n > 0) {
                // Skips the 4 bytes where the length goes. With n = 0 both sides would be empty
                // and equal, hence the condition.
                EXPECT_NE(enciphered.mid(4, n), plain);
            }
            EXPECT_EQ(cipher.Decrypt(enciphered), plain) << "key " << k << " length " << n;
        }
    }
}

TEST(StoredPasswordCipher, DecryptRefusesMalformedInput)
{
    CStoredPasswordCipher cipher(kTestKey, sizeof kTestKey);
    EXPECT_TRUE(cipher.Decrypt(QByteArray()).isEmpty());
    EXPECT_TRUE(cipher.Decrypt(QByteArray(12, 'a')).isEmpty()) << "not a multiple of 8";
    // 4 + 10 bytes fill up to 16; cutting to 15 leaves the last block incomplete.
    EXPECT_TRUE(cipher.Decrypt(cipher.Encrypt("abcdefghij").left(15)).isEmpty());

    // A length prefix larger than the data that follows it.
    uint32_t L = 5, R = 0; // n = 5 but only 4 data bytes in one block
    // Enciphered by hand, because Encrypt would write a length that fits its data.
    cipher.EncipherBlock(L, R);
    QByteArray block(8, '\0');
    // Each word goes out low byte first, L in bytes 0 to 3 and R in 4 to 7: 0x21CDF741 would
    // become 41 F7 CD 21.
    for (int i = 0; i < 4; ++i) {
        block[i] = char(L >> (8 * i));
        block[4 + i] = char(R >> (8 * i));
    }
    EXPECT_TRUE(cipher.Decrypt(block).isEmpty());

    // A value written under another key does not decrypt to the plain text.
    CStoredPasswordCipher other("otherkey", 8);
    EXPECT_NE(other.Decrypt(cipher.Encrypt("secret")), QByteArray("secret"));
}

TEST(StoredPasswordCipher, SetKeyRefusesBadKeysAndKeepsTheFirstKey)
{
    CStoredPasswordCipher unkeyed;
    // 3 bytes hold no whole 4-byte word, and 57 is one more than the longest key accepted below. A
    // refused key must leave the cipher unkeyed, so that a later Encrypt yields nothing.
    EXPECT_FALSE(unkeyed.SetKey(nullptr, 8));
    EXPECT_FALSE(unkeyed.SetKey("abc", 3));
    const QByteArray longKey(57, 'k');
    EXPECT_FALSE(unkeyed.SetKey(longKey.constData(), 57));
    EXPECT_FALSE(unkeyed.IsKeyed());
    EXPECT_TRUE(unkeyed.Encrypt("secret").isEmpty()) << "an unkeyed cipher is not used";

    CStoredPasswordCipher longest(longKey.constData(), 56);
    EXPECT_TRUE(longest.IsKeyed());

    CStoredPasswordCipher cipher(kTestKey, sizeof kTestKey);
    const QByteArray before = cipher.Encrypt("secret");
    // This key has a valid length and is refused only because one is already set. Equal output
    // before and after shows that the refusal left the first key in force.
    EXPECT_FALSE(cipher.SetKey("otherkey", 8));
    EXPECT_EQ(cipher.Encrypt("secret"), before);
}

} // namespace
