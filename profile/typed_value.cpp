#include "profile/typed_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/result.h"
#include "common/text.h"
#include "profile/stamps.h"

namespace tervalunx {

namespace {

bool IsDigitChar(char c) {
  return c >= '0' && c <= '9';
}

// Decimal digits at text[at...]; false when there are none or too many.
bool Digits(const std::string& text, std::size_t& at, std::int32_t& value) {
  const std::size_t first = at;
  long long number = 0;
  while (at < text.size() && IsDigitChar(text[at])) {
    number = number * 10 + (text[at++] - '0');
    if (number > 0x7FFFFFFF) return false;
  }
  value = static_cast<std::int32_t>(number);
  return at > first;
}

ValueMeaning MeaningOfLetter(char letter) {
  ValueMeaning meaning;
  switch (letter) {
    case 'B':
      meaning.Kind = ValueKind::Plain, meaning.Size = 1, meaning.TypeName = "BYTE";
      break;
    case 'W':
      meaning.Kind = ValueKind::Signed, meaning.Size = 2, meaning.TypeName = "INT";
      break;
    case 'D':
      meaning.Kind = ValueKind::Signed, meaning.Size = 4, meaning.TypeName = "DINT";
      break;
    default:  // X: a bit
      meaning.Kind = ValueKind::Bit, meaning.Size = 1, meaning.TypeName = "BOOL";
  }
  return meaning;
}

// ".bit" after a bit address: 0 to 7, anything else named as the problem.
void TakeBit(const std::string& text, std::size_t& at, ValueMeaning& meaning) {
  std::int32_t bit = 0;
  if (at >= text.size() || text[at] != '.' || !Digits(text, ++at, bit)) {
    meaning.Problem = "a bit address needs its bit after a point, such as .1";
    return;
  }
  if (bit > 7) {
    meaning.Problem = "bit " + std::to_string(bit) + " does not exist: a byte has bits 0 to 7";
    return;  // the bit stays 0: nothing may shift by it
  }
  meaning.Bit = bit;
}

// The types a typed line may name, a row each. A type marked FromByte may
// also stand on the byte address of its first byte and reads its own width
// from there (no address letter is as wide as the 8-byte types).
struct TypeWord {
  const char* Name;
  ValueKind Kind;
  std::int32_t Size;  // bytes
  bool FromByte;      // written at a byte address (MB40, DB5.DBB40)
};
constexpr TypeWord kTypeWords[] = {
    {"BYTE", ValueKind::Byte, 1, false},          {"USINT", ValueKind::Unsigned, 1, false},
    {"SINT", ValueKind::Signed, 1, false},        {"INT", ValueKind::Signed, 2, false},
    {"UINT", ValueKind::Unsigned, 2, false},      {"WORD", ValueKind::Unsigned, 2, false},
    {"DINT", ValueKind::Signed, 4, false},        {"UDINT", ValueKind::Unsigned, 4, false},
    {"DWORD", ValueKind::Unsigned, 4, false},     {"REAL", ValueKind::Real, 4, false},
    {"LINT", ValueKind::Signed, 8, true},         {"ULINT", ValueKind::Unsigned, 8, true},
    {"LWORD", ValueKind::Unsigned, 8, true},      {"LREAL", ValueKind::Real, 8, true},
    {"TIME", ValueKind::Duration, 4, true},       {"LTIME", ValueKind::Duration, 8, true},
    {"S5TIME", ValueKind::Duration, 2, true},     {"DATE", ValueKind::Stamp, 2, true},
    {"TIME_OF_DAY", ValueKind::Stamp, 4, true},   {"TOD", ValueKind::Stamp, 4, true},
    {"DATE_AND_TIME", ValueKind::Stamp, 8, true}, {"DT", ValueKind::Stamp, 8, true},
    {"DTL", ValueKind::Stamp, 12, true},
};

// A number as the meaning words write it: a point for decimals, nothing after it.
bool Number(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// "A..B" into two numbers.
bool Range(const std::string& text, double& low, double& high) {
  const std::size_t dots = text.find("..");
  return dots != std::string::npos && Number(text.substr(0, dots), low) && Number(text.substr(dots + 2), high);
}

std::string SizeName(std::int32_t size) {
  return size == 1   ? "a byte"
         : size == 2 ? "a word (2 bytes)"
         : size == 4 ? "a double word (4 bytes)"
                     : std::to_string(size) + " bytes, written at the address of its first byte (MB, DBB)";
}

// A byte address as its letter gives it (MB40, DB5.DBB40), before any type word.
bool IsByteAddress(const ValueMeaning& meaning) {
  return meaning.Size == 1 && meaning.TypeName == "BYTE" &&
         (meaning.Kind == ValueKind::Plain || meaning.Kind == ValueKind::Byte);
}

// For a word written with a decimal comma (warning>70,5): the word to write
// with a point; "" for any other.
std::string PointFor(const std::string& word) {
  if (word.find(',') == std::string::npos) return std::string();
  std::string pointed = word;
  for (char& c : pointed) {
    if (c == ',') c = '.';
  }
  return ": numbers take a point, not a comma: write " + pointed;
}

// One meaning word applied; false when it is none (the comment starts there).
// STRING[n] (n+2 bytes: its maximum and actual length, then n characters),
// WSTRING[n] (2n+4 bytes: the same as words, then UTF-16 characters), CHAR
// (a byte) and WCHAR (a word): the size, or 0 with the problem set.
std::int32_t TextSize(const std::string& word, std::string& problem) {
  if (word == "CHAR") return 1;
  if (word == "WCHAR") return 2;
  const bool wide = StartsWith(word, "WSTRING[");
  const std::size_t open = word.find('[');
  const long long most = wide ? 16382 : 254;
  std::int32_t length = 0;
  std::size_t at = open + 1;
  if (!Digits(word, at, length) || at + 1 != word.size() || word[at] != ']' || length < 1 || length > most) {
    problem = word + ": a " + (wide ? "WSTRING" : "STRING") + " holds 1 to " + std::to_string(most) +
              " characters, written as " + (wide ? "WSTRING[20]" : "STRING[20]");
    return 0;
  }
  return wide ? 2 * length + 4 : length + 2;
}

bool IsTextWord(const std::string& word) {
  return word == "CHAR" || word == "WCHAR" || StartsWith(word, "STRING[") || StartsWith(word, "WSTRING[");
}

bool ApplyWord(const std::string& word, ValueMeaning& meaning) {
  if (IsTextWord(word)) {
    std::string problem;
    const std::int32_t size = TextSize(word, problem);
    if (size == 0) {
      meaning.Problem = problem;
    } else if (!IsByteAddress(meaning)) {
      meaning.Problem = word + " is written at the byte address of its first byte (MB, DBB), the address is " +
                        (meaning.Kind == ValueKind::Bit        ? std::string("a bit")
                         : meaning.Kind == ValueKind::CpuState ? std::string("the CPU state")
                                                               : SizeName(meaning.Size));
    } else {
      meaning.Kind = ValueKind::Text;
      meaning.TypeName = word;
      meaning.Size = size;
    }
    return true;
  }
  for (const TypeWord& type : kTypeWords) {
    if (word != type.Name) continue;
    if (meaning.TypeName == "TIMER" || meaning.TypeName == "COUNTER") {
      meaning.Problem = word + " is no type for a " + (meaning.TypeName == "TIMER" ? "timer" : "counter") +
                        ": it reads as what it is (a timer's time in seconds, a counter's count)";
    } else if (meaning.Kind == ValueKind::Bit || meaning.Kind == ValueKind::CpuState) {
      meaning.Problem = word + " is a type for a byte, word or double word, not for a " +
                        (meaning.Kind == ValueKind::Bit ? "bit" : "CPU state");
    } else if (type.Size != meaning.Size && !(type.FromByte && IsByteAddress(meaning))) {
      meaning.Problem = word + " needs " + SizeName(type.Size) + ", the address is " + SizeName(meaning.Size);
    } else {
      meaning.Kind = type.Kind;
      meaning.TypeName = type.Name;
      meaning.Size = type.Size;
      // A duration, and a stamp's age, are shown in seconds.
      if ((type.Kind == ValueKind::Duration || type.Kind == ValueKind::Stamp) && meaning.Unit.empty())
        meaning.Unit = "s";
    }
    return true;
  }
  if (StartsWith(word, "unit=")) {
    meaning.Unit = word.substr(5);
    return true;
  }
  if (StartsWith(word, "scale=")) {
    const std::string ranges = word.substr(6);
    const std::size_t colon = ranges.find(':');
    if (colon == std::string::npos || !Range(ranges.substr(0, colon), meaning.RawLow, meaning.RawHigh) ||
        !Range(ranges.substr(colon + 1), meaning.Low, meaning.High)) {
      meaning.Problem = "scale= is written RAWLOW..RAWHIGH:LOW..HIGH, such as scale=0..27648:0..10" + PointFor(word);
    } else if (meaning.RawLow == meaning.RawHigh) {
      meaning.Problem = "the scale's raw ends are equal: nothing to scale between";
    } else if (meaning.Kind == ValueKind::Bit || meaning.Kind == ValueKind::CpuState) {
      meaning.Problem = "scale= is for a number, not for a bit or the CPU state";
    } else {
      meaning.Scaled = true;
    }
    return true;
  }
  const struct {
    const char* Prefix;
    std::optional<double> Limits::*Limit;
  } limits[] = {{"warning>", &Limits::WarningAbove},
                {"error>", &Limits::ErrorAbove},
                {"warning<", &Limits::WarningBelow},
                {"error<", &Limits::ErrorBelow}};
  for (const auto& limit : limits) {
    if (!StartsWith(word, limit.Prefix)) continue;
    double value = 0;
    if (Number(word.substr(std::strlen(limit.Prefix)), value)) {
      meaning.Limits.*limit.Limit = value;
    } else {
      meaning.Problem = std::string(limit.Prefix) + " needs a number, such as " + limit.Prefix + "80" + PointFor(word);
    }
    return true;
  }
  if (word == "counter") {
    // A count that only grows (energy, bottles, hours): the monitoring
    // server graphs its change per interval; the value is the count itself.
    if (meaning.Kind == ValueKind::Signed || meaning.Kind == ValueKind::Unsigned || meaning.Kind == ValueKind::Byte ||
        meaning.Kind == ValueKind::Plain || meaning.Kind == ValueKind::Bcd) {
      meaning.Counter = true;
    } else {
      meaning.Problem = std::string("counter is for a whole number (BYTE, INT, DINT, LINT, ...), not for ") +
                        (meaning.Kind == ValueKind::CpuState ? std::string("the CPU state")
                         : meaning.Kind == ValueKind::Bit    ? std::string("a bit")
                                                             : meaning.TypeName);
    }
    return true;
  }
  if (word == "ok=1" || word == "ok=0") {
    if (meaning.Kind == ValueKind::Bit || meaning.Kind == ValueKind::CpuState) {
      meaning.Limits.OkState = word == "ok=1" ? 1 : 0;
    } else {
      const bool vowel = meaning.TypeName == "INT" || meaning.TypeName == "UINT" || meaning.TypeName == "USINT" ||
                         meaning.TypeName == "UDINT";
      meaning.Problem =
          std::string("ok= is for a bit or the CPU state, not for ") + (vowel ? "an " : "a ") + meaning.TypeName;
    }
    return true;
  }
  return false;
}

}  // namespace

std::optional<TypedAddress> ParseTypedAddress(const std::string& text) {
  TypedAddress typed;
  if (text == "CPU") {
    typed.Meaning.Kind = ValueKind::CpuState;
    typed.Meaning.Size = 0;
    typed.Meaning.TypeName = "CPU";
    return typed;
  }
  std::size_t at = 0;
  std::int32_t offset = 0;
  if (!text.empty() && IsElementArea(ProfileLetter(text[0]))) {
    // A timer or a counter by its number (S7 counts them from 0): T12, Z5, C5.
    const char area = ProfileLetter(text[0]);
    at = 1;
    if (at == text.size() || !IsDigitChar(text[at]) || !Digits(text, at, offset) || at != text.size() || offset > 65535)
      return std::nullopt;
    const bool timer = area == 'T';
    typed.Address = ByteAddress{area, 0, offset * AreaOf(area).ElementBytes};
    typed.Meaning.Kind = timer ? ValueKind::Duration : ValueKind::Bcd;
    typed.Meaning.Size = AreaOf(area).ElementBytes;
    typed.Meaning.TypeName = timer ? "TIMER" : "COUNTER";
    if (timer) typed.Meaning.Unit = "s";
    return typed;
  }
  if (StartsWith(text, "DB")) {
    std::int32_t db = 0;
    at = 2;
    if (!Digits(text, at, db) || text.compare(at, 3, ".DB") != 0 || at + 3 >= text.size()) return std::nullopt;
    const char letter = text[at + 3];
    if (letter != 'X' && letter != 'B' && letter != 'W' && letter != 'D') return std::nullopt;
    at += 4;
    if (!Digits(text, at, offset)) return std::nullopt;
    typed.Meaning = MeaningOfLetter(letter);
    if (letter == 'X') TakeBit(text, at, typed.Meaning);
    if (at != text.size()) return std::nullopt;
    typed.Address = ByteAddress{'D', db, offset};
    return typed;
  }
  if (text.empty() || !IsLetterArea(text[0])) return std::nullopt;
  const char area = text[0];
  at = 1;
  if (at < text.size() && IsDigitChar(text[at])) {
    Digits(text, at, offset);
    typed.Meaning = MeaningOfLetter('X');
    TakeBit(text, at, typed.Meaning);
  } else {
    if (at >= text.size() || (text[at] != 'B' && text[at] != 'W' && text[at] != 'D')) return std::nullopt;
    typed.Meaning = MeaningOfLetter(text[at++]);
    if (!Digits(text, at, offset)) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  typed.Address = ByteAddress{area, 0, offset};
  return typed;
}

std::optional<TypedAddress> TypedAddressOfEntry(const std::string& entry) {
  const std::size_t colon = entry.find(':');
  if (colon == std::string::npos) return std::nullopt;
  return ParseTypedAddress(entry.substr(0, colon));
}

std::string NameOfEntry(const std::string& entry) {
  return entry.substr(0, entry.find(';'));
}

std::optional<std::string> MeaningWordsOfEntry(const std::string& entry) {
  const std::size_t semicolon = entry.find(';');
  if (semicolon == std::string::npos) return std::nullopt;
  return entry.substr(semicolon + 1);
}

bool IsMeaningWord(const std::string& word) {
  ValueMeaning probe;
  probe.Kind = ValueKind::Signed;  // any kind: only whether the word is one counts
  return !word.empty() && ApplyWord(word, probe);
}

std::size_t NameBeforeMeaningWords(const std::string& name) {
  // The name's words from its end, as long as each is a meaning word.
  std::size_t cut = name.size();
  while (cut > 0 && static_cast<unsigned char>(name[cut - 1]) <= 32) --cut;
  for (;;) {
    std::size_t begin = cut;
    while (begin > 0 && static_cast<unsigned char>(name[begin - 1]) > 32) --begin;
    if (begin == cut || !IsMeaningWord(name.substr(begin, cut - begin))) break;
    cut = begin;
    while (cut > 0 && static_cast<unsigned char>(name[cut - 1]) <= 32) --cut;
  }
  return cut;
}

std::string MeaningWordsInTheName(const std::string& entry) {
  const std::size_t colon = entry.find(':');
  if (colon == std::string::npos) return std::string();
  const std::size_t semicolon = entry.find(';');
  const std::string name = entry.substr(colon + 1, semicolon == std::string::npos ? semicolon : semicolon - colon - 1);
  std::size_t end = name.size();
  while (end > 0 && static_cast<unsigned char>(name[end - 1]) <= 32) --end;
  const std::size_t cut = NameBeforeMeaningWords(name);
  if (cut == end || cut == 0) return std::string();  // none, or the whole name: a name that is a type
  const std::string words = Trim(name.substr(cut, end - cut));
  const std::string rest = semicolon == std::string::npos ? std::string() : Trim(entry.substr(semicolon + 1));
  return "meaning words in the name (\"" + words + "\"): a \";\" goes before them: write \"* " +
         entry.substr(0, colon + 1) + name.substr(0, cut) + ";" + words + (rest.empty() ? "" : " " + rest) + "\"";
}

void ApplyMeaningWords(const std::string& entry, ValueMeaning& meaning) {
  const std::optional<std::string> meaningWords = MeaningWordsOfEntry(entry);
  if (!meaningWords) return;
  const std::string& words = *meaningWords;
  std::size_t at = 0;
  while (at < words.size()) {
    while (at < words.size() && static_cast<unsigned char>(words[at]) <= 32) ++at;
    std::size_t end = at;
    while (end < words.size() && static_cast<unsigned char>(words[end]) > 32) ++end;
    const std::string problem = meaning.Problem;  // the first problem is the one the channel says
    if (end == at || !ApplyWord(words.substr(at, end - at), meaning)) break;
    if (!problem.empty()) meaning.Problem = problem;
    if (meaning.Kind == ValueKind::Plain) meaning.Kind = ValueKind::Byte;  // a byte with meaning
    at = end;
  }
  if (meaning.Problem.empty() && meaning.Kind == ValueKind::Text &&
      (meaning.Limits.HasNumberLimits() || meaning.Limits.OkState >= 0 || meaning.Scaled || meaning.Counter)) {
    meaning.Problem = "a " + meaning.TypeName + " is a text: limits, ok=, scale= and counter are for numbers";
  }
  if (meaning.Problem.empty() && meaning.Kind == ValueKind::Stamp && meaning.Scaled)
    meaning.Problem = "a " + meaning.TypeName + " shows its age in seconds: scale= is for the PLC's own numbers";
  if (meaning.Problem.empty()) meaning.Problem = meaning.Limits.Contradiction();
}

std::optional<ValueRange> KnownRange(const ValueMeaning& meaning) {
  if (meaning.Kind == ValueKind::Bit) return ValueRange{0, 1};
  if (meaning.Kind == ValueKind::CpuState) return ValueRange{0, 2};
  if (meaning.Scaled) return ValueRange{std::min(meaning.Low, meaning.High), std::max(meaning.Low, meaning.High)};
  if (meaning.Unit == "%") return ValueRange{0, 100};
  return std::nullopt;
}

namespace {

// The bytes read as one big-endian number of the meaning's size (1 to 8).
std::uint64_t RawOf(const ValueMeaning& meaning, const unsigned char* bytes) {
  std::uint64_t raw = 0;
  for (std::int32_t i = 0; i < meaning.Size && i < 8; ++i) raw = raw << 8 | bytes[i];
  return raw;
}

// Two's complement of the meaning's size, as S7 stores SINT to LINT.
std::int64_t SignedOf(const ValueMeaning& meaning, std::uint64_t raw) {
  const int bits = 8 * meaning.Size;
  if (bits >= 64) return static_cast<std::int64_t>(raw);
  const std::uint64_t sign = std::uint64_t(1) << (bits - 1);
  return static_cast<std::int64_t>((raw ^ sign) - sign);
}

// A REAL (4 bytes) or an LREAL (8 bytes), IEEE 754.
double RealOf(const ValueMeaning& meaning, std::uint64_t raw) {
  if (meaning.Size == 8) {
    double real = 0;
    std::memcpy(&real, &raw, sizeof real);
    return real;
  }
  const auto narrow = static_cast<std::uint32_t>(raw);
  float real = 0;
  std::memcpy(&real, &narrow, sizeof real);
  return real;
}

// A count of 1/10^decimals seconds as a decimal text, exactly: 1500 ms
// (decimals 3) is "1.5", -250 is "-0.25", 3000 is "3".
std::string DecimalText(std::int64_t count, int decimals) {
  const bool negative = count < 0;
  // The magnitude unsigned: the least LINT has no positive counterpart.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  std::string fraction = std::to_string(magnitude % scale);
  fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return (negative ? "-" : "") + std::to_string(magnitude / scale) + (fraction.empty() ? "" : "." + fraction);
}

// S5TIME: bits 13 and 12 the time base, bits 11 to 0 three BCD digits.
// Its count of 10 ms, or nothing for a digit over 9.
std::optional<std::int64_t> S5TimeCentiseconds(std::uint64_t raw) {
  const std::optional<int> digits = ThreeBcdDigits(static_cast<std::uint16_t>(raw));
  if (!digits) return std::nullopt;
  return std::int64_t{*digits} * kS5TimeBaseCentiseconds[raw >> 12 & 3];
}

// An S7 counter's word: its three BCD digits.
std::optional<std::int64_t> BcdCount(std::uint64_t raw) {
  const std::optional<int> digits = ThreeBcdDigits(static_cast<std::uint16_t>(raw));
  if (!digits) return std::nullopt;
  return std::int64_t{*digits};
}

// A text channel's text as UTF-8, or why the bytes hold none: an actual
// length above the maximum or above what was read is never bytes past the
// string.
Result<std::string> TextOf(const ValueMeaning& meaning, const unsigned char* bytes) {
  const std::string& type = meaning.TypeName;
  std::string text;
  if (type == "CHAR") {
    AppendUtf8(text, FromCp1252(bytes[0]));
    return text;
  }
  if (type == "WCHAR") return Utf16AsUtf8(std::string(reinterpret_cast<const char*>(bytes), 2), true);
  const bool wide = type[0] == 'W';
  const std::int32_t room = wide ? (meaning.Size - 4) / 2 : meaning.Size - 2;  // characters read
  const std::int32_t most = wide ? bytes[0] << 8 | bytes[1] : bytes[0];
  const std::int32_t actual = wide ? bytes[2] << 8 | bytes[3] : bytes[1];
  const std::string kind = wide ? "WSTRING" : "STRING";
  if (actual > most) {
    return Result<std::string>::Failure("not a " + kind + ": its length " + std::to_string(actual) +
                                        " is above its maximum " + std::to_string(most));
  }
  if (actual > room) {
    return Result<std::string>::Failure("the " + kind + " holds " + std::to_string(actual) + " characters, " + type +
                                        " reads " + std::to_string(room) + ": write " + kind + "[" +
                                        std::to_string(most) + "]");
  }
  if (wide) return Utf16AsUtf8(std::string(reinterpret_cast<const char*>(bytes) + 4, 2 * actual), true);
  for (std::int32_t i = 0; i < actual; ++i) AppendUtf8(text, FromCp1252(bytes[2 + i]));
  return text;
}

// A duration's count and the decimals of a second it counts in.
struct DurationCount {
  std::int64_t Count = 0;
  int Decimals = 0;
};
std::optional<DurationCount> DurationOf(const ValueMeaning& meaning, std::uint64_t raw, std::int64_t asSigned) {
  if (meaning.Size == 2) {
    const std::optional<std::int64_t> centiseconds = S5TimeCentiseconds(raw);
    if (!centiseconds) return std::nullopt;
    return DurationCount{*centiseconds, 2};
  }
  return DurationCount{asSigned, meaning.Size == 8 ? 9 : 3};  // LTIME in ns, TIME in ms
}

// An 8-byte whole number shown exactly: never through a double, which holds
// 53 bits (2^53+1 stays 9007199254740993).
bool IsExactWholeNumber(const ValueMeaning& meaning) {
  return meaning.Size == 8 && !meaning.Scaled &&
         (meaning.Kind == ValueKind::Signed || meaning.Kind == ValueKind::Unsigned);
}

}  // namespace

double DecodedValue(const ValueMeaning& meaning, const unsigned char* bytes) {
  const std::uint64_t raw = RawOf(meaning, bytes);
  double value = 0;
  switch (meaning.Kind) {
    case ValueKind::Bit:
      value = (bytes[0] >> (meaning.Bit & 7)) & 1;
      break;
    case ValueKind::Signed:
      value = static_cast<double>(SignedOf(meaning, raw));
      break;
    case ValueKind::Real:
      value = RealOf(meaning, raw);
      break;
    case ValueKind::Bcd:
      value = static_cast<double>(BcdCount(raw).value_or(0));
      break;
    case ValueKind::Stamp:
    case ValueKind::Text:
      return 0;  // no number in the bytes themselves
    case ValueKind::Duration: {
      const std::optional<DurationCount> duration = DurationOf(meaning, raw, SignedOf(meaning, raw));
      double scale = 1;
      for (int i = 0; duration && i < duration->Decimals; ++i) scale *= 10;
      value = duration ? static_cast<double>(duration->Count) / scale : 0;
      break;
    }
    default:
      value = static_cast<double>(raw);
  }
  if (meaning.Scaled)
    value = meaning.Low + (value - meaning.RawLow) * (meaning.High - meaning.Low) / (meaning.RawHigh - meaning.RawLow);
  return value;
}

std::string ValueProblem(const ValueMeaning& meaning, const unsigned char* bytes) {
  if (meaning.Kind == ValueKind::Real && meaning.Size == 8) {
    const std::uint64_t raw = RawOf(meaning, bytes);
    const std::uint64_t exponent = raw >> 52 & 0x7FF, fraction = raw & 0xFFFFFFFFFFFFFull;
    if (exponent == 0x7FF) return "not a number";
    // As for a REAL: what a whole number read as an LREAL looks like.
    if (exponent == 0 && fraction != 0) return "not a normal LREAL: is the address a LINT or DINT?";
    return std::string();
  }
  if (meaning.Kind == ValueKind::Real) {
    const std::uint32_t raw = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
                              static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    const std::uint32_t exponent = raw >> 23 & 0xFF, fraction = raw & 0x7FFFFF;
    if (exponent == 0xFF) return "not a number";
    // No process value is that small; an INT or DINT read as a REAL is.
    if (exponent == 0 && fraction != 0) return "not a normal REAL: is the address an INT or DINT?";
  }
  if (meaning.Kind == ValueKind::Text) return TextOf(meaning, bytes).Reason();
  if (meaning.Kind == ValueKind::Stamp) return StampOf(meaning, bytes).Reason();
  const bool badTime =
      meaning.Kind == ValueKind::Duration && meaning.Size == 2 && !S5TimeCentiseconds(RawOf(meaning, bytes));
  if (badTime || (meaning.Kind == ValueKind::Bcd && !BcdCount(RawOf(meaning, bytes)))) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X %02X", bytes[0], bytes[1]);
    return std::string(meaning.Kind == ValueKind::Bcd ? "not a counter's count" : "not an S5TIME") +
           ": a BCD digit is over 9 (bytes " + hex + ")";
  }
  if (meaning.Scaled && meaning.Kind == ValueKind::Signed && meaning.Size == 2) {
    const int raw = static_cast<std::int16_t>(bytes[0] << 8 | bytes[1]);
    if (raw == 32767) return "overflow: the analogue input is above its range (32767)";
    if (raw == -32768) return "underflow or wire break: the analogue input is below its range (-32768)";
  }
  return std::string();
}

ShownValue ShowValue(const ValueMeaning& meaning, double value) {
  ShownValue shown;
  shown.Text = ValueText(meaning, value);
  if (!IsFloatValue(meaning)) {
    shown.Number = static_cast<double>(static_cast<long long>(value));
  } else if (!shown.Text.empty()) {
    shown.Number = std::strtod(shown.Text.c_str(), nullptr);
  }
  return shown;
}

std::optional<int> ThreeBcdDigits(std::uint16_t word) {
  int value = 0;
  for (int shift = 8; shift >= 0; shift -= 4) {
    const int digit = word >> shift & 0xF;
    if (digit > 9) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::uint16_t ThreeBcdDigitsWord(int value) {
  return static_cast<std::uint16_t>((value / 100 % 10) << 8 | (value / 10 % 10) << 4 | value % 10);
}

ShownValue ShowBytes(const ValueMeaning& meaning, const unsigned char* bytes) {
  const std::uint64_t raw = RawOf(meaning, bytes);
  ShownValue shown;
  if (meaning.Kind == ValueKind::Text) {
    // The PLC's control bytes written as \xHH: a line end in a text must not
    // end a line of the document.
    const Result<std::string> text = TextOf(meaning, bytes);
    shown.Text = text ? EscapeControlBytes(*text) : std::string();
    shown.IsNumber = false;
    return shown;
  }
  if (meaning.Kind == ValueKind::Stamp) {
    // The stamp itself; its age needs the PLC's clock (StampAge).
    const Result<Stamp> stamp = StampOf(meaning, bytes);
    shown.Text = stamp ? StampText(*stamp) : std::string();
    shown.IsNumber = false;
    return shown;
  }
  if (meaning.Kind == ValueKind::Duration && !meaning.Scaled) {
    // Exact seconds from the PLC's count, never a REAL's digits.
    if (const std::optional<DurationCount> duration = DurationOf(meaning, raw, SignedOf(meaning, raw))) {
      shown.Text = DecimalText(duration->Count, duration->Decimals);
      shown.Number = std::strtod(shown.Text.c_str(), nullptr);
    }
    return shown;
  }
  if (!IsExactWholeNumber(meaning)) return ShowValue(meaning, DecodedValue(meaning, bytes));
  if (meaning.Kind == ValueKind::Signed) {
    shown.Text = std::to_string(SignedOf(meaning, raw));
    shown.Number = static_cast<double>(SignedOf(meaning, raw));
  } else {
    shown.Text = std::to_string(raw);
    shown.Number = static_cast<double>(raw);
  }
  return shown;
}

bool IsFloatValue(const ValueMeaning& meaning) {
  return meaning.Kind == ValueKind::Real || meaning.Kind == ValueKind::Duration || meaning.Scaled;
}

std::string ValueText(const ValueMeaning& meaning, double value) {
  if (!IsFloatValue(meaning)) return std::to_string(static_cast<long long>(value));
  if (meaning.Kind == ValueKind::Real && meaning.Size == 8 && !meaning.Scaled) {
    // An LREAL: the shortest text that reads back as the same double.
    if (!std::isfinite(value)) return std::string();
    if (value == 0) return "0";
    char text[48];
    for (int digits = 1; digits <= 17; ++digits) {
      std::snprintf(text, sizeof text, "%.*g", digits, value);
      if (std::strtod(text, nullptr) == value) break;
    }
    return PositionalNumber(text);
  }
  // To the digits a REAL holds: the shortest text that reads back as the
  // same single-precision number (71.5, never 71.500000002).
  const float real = static_cast<float>(value);
  if (!std::isfinite(real)) return std::string();
  if (real == 0) return "0";  // -0 too
  char text[48];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(real));
    if (std::strtof(text, nullptr) == real) break;
  }
  return PositionalNumber(text);
}

}  // namespace tervalunx
