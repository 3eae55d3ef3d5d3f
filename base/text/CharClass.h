// Character classes of the program (Unicode 3.2 based, independent of the
// current language) and the plain character-array operations built on the
// platform's wide C functions.
//
// The classes take a code point; the letter and graphic classes are the
// generated Unicode 3.2 tables (tools/gen_unicode_tables.py).
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// '0' to '9' only.
bool isDigit(std::uint32_t c);
// '0' to '9', 'a' to 'f', 'A' to 'F'.
bool isHexDigit(std::uint32_t c);
// 9 to 13, 32, 160, 5760, 8192 to 8198, 8200 to 8203, 8232, 8233, 8287 and
// 12288 (the non-breaking U+2007, U+202F and U+180E are not spaces).
bool isSpace(std::uint32_t c);
// The word separators: space " & ' ( ) , - . / : ; and the backslash.
bool isSeparatorChar(std::uint32_t c);
// The letters of Unicode 3.2, plus the decimal digits of every script but
// ASCII, the letter numbers, U+2129, the parenthesized and circled Latin
// letters, the Thai vowel signs and U+0345; without U+0E2F and U+0E46.
bool isLetter(std::uint32_t c);
// isLetter, or '0' to '9'.
bool isAlnum(std::uint32_t c);
// Every code point assigned in Unicode 3.2 except the controls, the
// surrogates, U+2028 and U+2029.  Spaces, format characters and the
// private-use areas are graphic.
bool isGraphic(std::uint32_t c);
// True when the upper-case mapping (Locale::toUpper) changes the character.
bool isLower(std::uint32_t c);

// --- Plain character arrays --------------------------------------------
// These go through the platform's wide functions and case mapping (see
// WideChar.h), not the program's own.

// Case-insensitive comparison of two terminated texts: -1, 0 or 1.
int compareNoCase(const char16_t* a, const char16_t* b);
// Case-insensitive comparison of at most n units; only the sign is meaningful.
int compareNoCaseN(const char16_t* a, const char16_t* b, std::size_t n);
// Compares at most n bytes of two 8-bit texts (strncmp); 0 when equal (file
// headers of exchange files such as "<?xml").
int compareBytesN(const char* a, const char* b, std::size_t n);
// Map up to n units in place, stopping at a zero unit; return the number mapped.
std::size_t toUpperN(char16_t* chars, std::size_t n);
std::size_t toLowerN(char16_t* chars, std::size_t n);
// Upper-cases the whole terminated text in place.
void toUpperChars(char16_t* chars);
// Decimal text to a 32-bit integer (leading white space and a sign allowed,
// trailing text ignored, 0 when nothing converts).
std::int32_t toIntChars(const char16_t* chars);
// The number of bytes before the first zero byte, at most n.
std::size_t lengthBytesN(const char* bytes, std::size_t n);
// Splits text in place at delimiter units, strtok style.  A non-null text
// starts a new walk; null continues from *state.  Leading delimiters are
// skipped; the token's end is overwritten with a zero unit and *state moves
// behind it.  Null when nothing is left, or for a null delimiter set, a null
// state, or a null text with an empty state.
char16_t* tokenize(char16_t* text, const char16_t* delimiters, char16_t** state);

}  // namespace os
