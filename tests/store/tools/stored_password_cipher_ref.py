#!/usr/bin/env python3
"""Second, independent implementation of the stored-password cipher.

Run once to produce the golden vectors and the table checksum that
tests/store/StoredPasswordCipher_test.cpp pins; with --tables it prints
store/StoredPasswordCipherTables.cpp. The tables are the
fractional hexadecimal digits of pi, computed here from Machin's formula.
"""
import sys

WORDS = 18 + 4 * 256


def pi_fraction_words(count):
    digits = count * 8
    bits = digits * 4 + 64  # guard bits

    def atan_inv(x):  # atan(1/x) scaled by 2**bits
        total, term, n, sign = 0, (1 << bits) // x, 1, 1
        x2 = x * x
        while term:
            total += sign * (term // n)
            term //= x2
            n += 2
            sign = -sign
        return total

    pi = 16 * atan_inv(5) - 4 * atan_inv(239)
    frac = (pi >> 64) & ((1 << (digits * 4)) - 1)
    return [(frac >> (32 * (count - 1 - i))) & 0xFFFFFFFF for i in range(count)]


INIT = pi_fraction_words(WORDS)


class Cipher:
    def __init__(self, key):
        assert 4 <= len(key) <= 56
        self.P = INIT[:18]
        self.S = [INIT[18 + 256 * k:18 + 256 * (k + 1)] for k in range(4)]
        w = [int.from_bytes(key[4 * i:4 * i + 4], "little") for i in range(len(key) // 4)]
        for i in range(18):
            self.P[i] ^= w[i % len(w)]
        l = r = 0
        for i in range(0, 18, 2):
            l, r = self.block(l, r)
            self.P[i], self.P[i + 1] = l, r
        for k in range(4):
            for i in range(0, 256, 2):
                l, r = self.block(l, r)
                self.S[k][i], self.S[k][i + 1] = l, r

    def f(self, x):
        a, b, c, d = x & 0xFF, (x >> 8) & 0xFF, (x >> 16) & 0xFF, x >> 24
        t = self.S[1][b] % 232
        t = (t + (self.S[0][a] & 0xFF)) % 256
        t ^= self.S[2][c] & 0xFF
        return (t + self.S[3][d] % 232) % 256

    def block(self, l, r):
        for i in range(16):
            t = l ^ self.P[i]
            l = self.f(t) ^ r
            r = t
        return r ^ self.P[17], l ^ self.P[16]

    def encrypt(self, data):
        if not data:
            return b""
        buf = len(data).to_bytes(4, "little") + data
        buf += b"\0" * (-len(buf) % 8)
        out = b""
        for o in range(0, len(buf), 8):
            l, r = self.block(int.from_bytes(buf[o:o + 4], "little"),
                              int.from_bytes(buf[o + 4:o + 8], "little"))
            out += l.to_bytes(4, "little") + r.to_bytes(4, "little")
        return out


def rows(vals, indent):
    return "\n".join(indent + ", ".join("0x%08X" % v for v in vals[i:i + 6]) + ","
                     for i in range(0, len(vals), 6))


def print_tables_source():
    print("""// Initial subkeys and S-boxes of the stored-password cipher: the fractional
// hexadecimal digits of pi, as published with Blowfish. Generated once with
// tests/store/tools/stored_password_cipher_ref.py --tables; the tests check spot
// values and a checksum of the whole table.
#include "store/StoredPasswordCipherTables.h"

namespace quarn::cipher_tables {

const uint32_t kInitialP[18] = {""")
    print(rows(INIT[:18], "    "))
    print("};\n\nconst uint32_t kInitialS[4][256] = {")
    for k in range(4):
        print("    {\n" + rows(INIT[18 + 256 * k:18 + 256 * (k + 1)], "        ") + "\n    },")
    print("};\n\n} // namespace quarn::cipher_tables")


def main():
    if "--tables" in sys.argv:
        print_tables_source()
        return
    total = 0
    for v in INIT:
        total = (total * 31 + v) & 0xFFFFFFFFFFFFFFFF
    print("table checksum (h = h*31 + word, mod 2^64): 0x%016X" % total)
    print("P[0]=%08X P[17]=%08X S0[0]=%08X S3[255]=%08X" % (INIT[0], INIT[17], INIT[18], INIT[-1]))
    key = bytes(range(1, 9))
    c = Cipher(key)
    print("key 0102030405060708, block (0, 0):", "%08X %08X" % c.block(0, 0))
    print("key 0102030405060708, block (0x01234567, 0x89ABCDEF):",
          "%08X %08X" % c.block(0x01234567, 0x89ABCDEF))
    for text in (b"pass1", b"The quick brown fox"):
        print("encrypt %r:" % text.decode(), c.encrypt(text).hex())
    c2 = Cipher(b"Key!5")  # 5 bytes: one word used, the fifth byte ignored
    print("key 'Key!5', encrypt 'abcd':", c2.encrypt(b"abcd").hex())


if __name__ == "__main__":
    main()
