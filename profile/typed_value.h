#pragma once
// Values with meaning: in a profile with "SPS-Values.: Typed", a channel line
// may name a bit, a word, a double word or the CPU's state, and words after
// its first ";" give the value a type, a unit, a scale, limits or the state
// that is healthy.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_address.h"
#include "common/result.h"
#include "profile/limits.h"

namespace tervalunx {

// The key line that turns typed values on.
constexpr const char* kTypedValuesKey = "SPS-Values.: ";
constexpr const char* kTypedValuesWord = "Typed";

enum class ValueKind {
  Plain,     // one byte, 0 to 255, exactly as every untyped channel reads it
  Byte,      // one byte, 0 to 255, with meaning words (BYTE, a unit, a limit, ...)
  Bit,       // one bit of a byte, 0 or 1
  Signed,    // SINT, INT, DINT, LINT: two's complement, big-endian as S7 stores it
  Unsigned,  // BYTE, USINT, UINT, WORD, UDINT, DWORD, ULINT, LWORD
  Real,      // REAL, LREAL: IEEE 754 single or double precision, big-endian
  CpuState,  // the CPU's operating state: 1 RUN, 0 STOP, 2 any other
  Duration,  // TIME (ms, 4 bytes), LTIME (ns, 8 bytes), S5TIME (BCD with a time base, 2 bytes): in seconds
  Bcd,       // an S7 counter's word: three BCD digits, 0 to 999
  Text,      // STRING[n], WSTRING[n], CHAR, WCHAR: a text, no number
  Stamp,     // DATE, TIME_OF_DAY/TOD, DATE_AND_TIME/DT, DTL: its age in seconds against the PLC's clock
};

// What a channel's value is and how it is shown.
struct ValueMeaning {
  ValueKind Kind = ValueKind::Plain;
  std::int32_t Size = 1;  // bytes read: 1 to 12, a text more (a bit reads its byte; the CPU state none)
  int Bit = 0;            // 0 to 7, for a bit
  std::string TypeName;   // "BYTE", "INT", "REAL", ..., "BOOL" for a bit, "CPU"
  std::string Unit;       // the channel's unit; "" keeps "/xDec"
  bool Scaled = false;    // scale=RAWLOW..RAWHIGH:LOW..HIGH given
  double RawLow = 0, RawHigh = 0, Low = 0, High = 0;
  tervalunx::Limits Limits;  // warning>, error>, warning<, error<, ok=
  bool Counter = false;      // "counter": a count shown as its change per interval where the server can
  std::string Problem;       // why the line cannot be read as written ("" none): the channel shows it
};

// False for a plain byte, read exactly as an untyped profile reads it.
inline bool HasMeaning(const ValueMeaning& meaning) {
  return meaning.Kind != ValueKind::Plain;
}

// A typed line's address: the area letter (E, A, M, D), the data block, the
// byte offset from 0 and the default meaning of its form. The CPU state is a
// kind of value of its own (ValueKind::CpuState) with no address in memory.
struct TypedAddress {
  ByteAddress Address;
  ValueMeaning Meaning;
};

// Parses the address of a typed line, the text before its first ":" (after
// "* "): E0.3, A1.7, M10.1, MB12, MW20, MD40 (also E and A), DB5.DBX2.1,
// DB5.DBB8, DB5.DBW8, DB5.DBD20, CPU, a timer T12 (its S5TIME in seconds), a
// counter Z5 or C5 (0 to 999). Nothing when the text has none of
// these forms; a form with a wrong part (bit 8, DBX without a bit) gives a
// meaning with its Problem.
std::optional<TypedAddress> ParseTypedAddress(const std::string& text);

// A channel line's entry (after "* ") in its parts, one rule for every
// reader: the address before the first ":", the name up to the first ";",
// the meaning words after it.
std::optional<TypedAddress> TypedAddressOfEntry(const std::string& entry);
std::string NameOfEntry(const std::string& entry);
std::optional<std::string> MeaningWordsOfEntry(const std::string& entry);  // nothing without a ";"

// The values a channel of this meaning can take, where the meaning says: a
// bit 0 to 1, the CPU state 0 to 2, a scaled value its range, % 0 to 100.
struct ValueRange {
  double Low = 0, High = 0;
};
std::optional<ValueRange> KnownRange(const ValueMeaning& meaning);

// Applies the meaning words after the first ";" of `entry` to `meaning`; the
// first word that is none of them starts free comment text.
void ApplyMeaningWords(const std::string& entry, ValueMeaning& meaning);

// True for a word that ApplyMeaningWords takes as a meaning word (whether or
// not it fits the address).
bool IsMeaningWord(const std::string& word);

// Where a name's last words that are meaning words begin: the end of the
// words before them, blanks left out; the name's trimmed end when it ends
// in none, 0 when every word is one.
std::size_t NameBeforeMeaningWords(const std::string& name);

// When the name (between ":" and the first ";") ends in meaning words, a
// slip for a missing ";" before them: the problem text naming the line to
// write; "" otherwise.
std::string MeaningWordsInTheName(const std::string& entry);

// Why the bytes read are no value of `meaning` although the PLC gave them:
// a REAL that is no number, infinite or subnormal (what an INT or a DINT
// read as a REAL looks like), or a scaled INT at an analogue module's
// overflow (32767) or underflow (-32768) marker; "" for a value.
std::string ValueProblem(const ValueMeaning& meaning, const unsigned char* bytes);

// Bits 11 to 0 of a word as three BCD digits (an S7 counter's count, an
// S5TIME's value): 0 to 999, or nothing for a digit over 9; and back (0 to
// 999, the upper bits 0).
std::optional<int> ThreeBcdDigits(std::uint16_t word);
std::uint16_t ThreeBcdDigitsWord(int value);
// An S5TIME's time bases (bits 13 and 12: 10 ms, 100 ms, 1 s, 10 s) in 10 ms.
constexpr int kS5TimeBaseCentiseconds[] = {1, 10, 100, 1000};

// The value of `meaning` decoded from the bytes read (big-endian), as a number
// (0 for a text or a stamp, which hold none).
double DecodedValue(const ValueMeaning& meaning, const unsigned char* bytes);

// The value as the channel shows it: whole numbers in decimal, REAL and
// scaled values with a point, to the digits a REAL holds. Empty when a REAL
// is not a number or infinite.
std::string ValueText(const ValueMeaning& meaning, double value);

// The value as the channel shows it and the number that text stands for:
// the number judged is the number shown (a REAL's shortest digits, read as
// a host reads them). Text "" when a REAL is not a number or infinite.
struct ShownValue {
  std::string Text;
  double Number = 0;
  bool IsNumber = true;  // false for a text channel's value
};
ShownValue ShowValue(const ValueMeaning& meaning, double value);
// The same from the bytes read; an 8-byte whole number (LINT, ULINT, LWORD)
// exactly, never through a double.
ShownValue ShowBytes(const ValueMeaning& meaning, const unsigned char* bytes);

// True when the channel's value is written as a float.
bool IsFloatValue(const ValueMeaning& meaning);

}  // namespace tervalunx
