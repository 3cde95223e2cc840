#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// Base64 decoding of the command line's "TITLE-WCHAR" value. Results are the
// COM-style codes the callers test: 0, or a negative error.
constexpr int32_t kBase64Ok = 0;
constexpr int32_t kBase64PointerError = int32_t(0x80004003);    // E_POINTER
constexpr int32_t kBase64UnexpectedError = int32_t(0x8000FFFF); // E_UNEXPECTED

// Decodes one group of (up to) four characters, stopping at "=", into pOut[0..2].
// Two, three or four characters give 1, 2 or 3 bytes; none or one character, or
// a character outside the standard alphabet, is kBase64UnexpectedError.
int32_t Base64DecodeGroup(uint8_t *pOut, size_t *pCount, const char *pGroup);

// Decodes groups from the start of the text until one yields fewer than 3 bytes or
// fails; *pOut holds the bytes decoded so far, also after an error. Unpadded input
// fails on its last group, since characters past the text are invalid. The output
// is sized from the input, so no input can make it write past its end.
int32_t Base64Decode(QByteArray *pOut, const char *pText, size_t nTextLength);
