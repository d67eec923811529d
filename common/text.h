#pragma once
// Text operations shared by every subsystem. Texts are 8-bit strings;
// positions count from 1, as in the profile format and the parameter words.

#include <cstdint>
#include <string>

namespace tervalunx {

// Position (from 1) of the first occurrence of word in text; 0 when absent or
// when either is empty (an empty word is found nowhere).
std::size_t Pos(const std::string& word, const std::string& text);

inline bool Contains(const std::string& text, const std::string& word) {
  return Pos(word, text) != 0;
}

// Part of text from position start (from 1), at most count characters. A start
// below 1 counts as 1; a start past the end or a negative count gives "".
std::string Copy(const std::string& text, long long start, long long count);

// Byte-wise comparison as unsigned values; a proper prefix is the smaller.
// Gives <0, 0 or >0.
int CompareText(const std::string& a, const std::string& b);

bool StartsWith(const std::string& text, const std::string& prefix);

// The text with its ASCII letters in upper or lower case; other bytes unchanged.
std::string Upper(std::string text);
std::string Lower(std::string text);

// Drops every leading and trailing character of code 32 or less.
std::string Trim(const std::string& text);

// Whole-number conversion: leading blanks, optional sign, then decimal digits
// or hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing may follow
// and the value must fit 32 bits signed. False (value untouched) otherwise.
bool ToWholeNumber(const std::string& text, std::int32_t& value);

// As ToWholeNumber, but a text that is no whole number is an unhandled failure
// (throws UnhandledFailure naming `what`).
std::int32_t WholeNumberOrFail(const std::string& text, const std::string& what);

// The text with every byte below 32 and byte 127 written as \xHH (upper-case
// hexadecimal digits), for a message line; all other bytes unchanged.
std::string EscapeControlBytes(const std::string& text);

// U+FFFD, written for what a text cannot hold or a code page does not define.
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Length of the UTF-8 sequence at text[at] and its code point, 0 when it is
// not a valid one (overlong forms, surrogates and code points past U+10FFFF
// included).
std::size_t Utf8Length(const std::string& text, std::size_t at, char32_t& code);

bool IsValidUtf8(const std::string& text);

// At most `bytes` bytes of the text from its start: in valid UTF-8 cut
// between two letters (a letter cut in half would make the whole text read
// as Windows-1252), in any other text after the last byte that fits.
std::string LeadingBytes(const std::string& text, std::size_t bytes);

// The code point of a Windows-1252 byte; U+FFFD for the five the code page
// leaves undefined.
char32_t FromCp1252(unsigned char byte);

void AppendUtf8(std::string& out, char32_t code);

// The text as UTF-8: valid UTF-8 unchanged, any other read as Windows-1252.
std::string AsUtf8(const std::string& text);

// UTF-16 ("Unicode" in Notepad): a byte-order mark, or text in which nearly
// every pair of bytes holds one NUL (as ASCII letters in UTF-16 do).
bool LooksLikeUtf16(const std::string& bytes);

// UTF-16 bytes (without their byte-order mark) as UTF-8; an unpaired
// surrogate or an odd last byte becomes U+FFFD.
std::string Utf16AsUtf8(const std::string& bytes, bool bigEndian);

// The number of a "%g" text written without an exponent, with the same
// digits: "1e+01" is 10, "1.234e-07" is 0.0000001234. The monitoring server
// reads values written with a point only.
std::string PositionalNumber(const std::string& text);

// The text in double quotes, as findings quote what to write.
std::string Quoted(const std::string& text);

// A number in its 15 significant digits ("%.15g"), an exponent where that
// is shorter: the check's words.
std::string ShortNumber(double number);

// A limit or a number as the monitoring server reads it and as values are
// written: 15 significant digits, a point for decimals, never an exponent.
std::string LimitText(double limit);

}  // namespace tervalunx
