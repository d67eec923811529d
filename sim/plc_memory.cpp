#include "sim/plc_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "common/byte_address.h"
#include "common/text.h"
#include "profile/stamps.h"
#include "profile/typed_value.h"

namespace plcsim {

namespace {

bool ParseNumber(const std::string& text, long long max, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);  // decimal or 0x hex
  if (errno != 0 || *end != '\0' || v < 0 || v > max || text[0] == '-' || text[0] == '+') return false;
  value = v;
  return true;
}

std::string Strip(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

constexpr long long kMaxAreaSize = 65536;

bool StartsWithText(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The memory of an area letter of the area table (E, A, M; any other a
// data block's).
std::vector<std::uint8_t>* AreaMemory(PlcMemory& memory, char letter, int db) {
  std::vector<std::uint8_t>* const letterAreas[] = {&memory.Inputs, &memory.Outputs, &memory.Flags};
  static_assert(std::size(letterAreas) == tervalunx::kDataBlockRow, "a memory for every letter area");
  if (!tervalunx::IsLetterArea(letter)) return &memory.Blocks[db];
  return letterAreas[tervalunx::AreaRow(letter)];
}

// The letter area a byte name (EB, AB, MB) names; 0 for none.
char LetterOfByteName(const std::string& name) {
  for (const tervalunx::PlcArea& area : tervalunx::kPlcAreas) {
    if (tervalunx::IsLetterArea(area.Letter) && name == area.ByteName) return area.Letter;
  }
  return 0;
}

// A bit, word or double word as a typed profile writes it: M10.1, MW20,
// MD40 (also E and A), DB5.DBX2.1, DB5.DBW8, DB5.DBD20. Size 1 is a bit.
struct TypedTarget {
  char Area = 0;  // E, A, M or D
  long long Db = 0, Offset = 0;
  int Size = 0, Bit = 0;
  tervalunx::ValueKind Kind = tervalunx::ValueKind::Plain;
};

// Read as a typed profile line's address and type are (profile/typed_value):
// a bit, a word or a double word, or a byte address with an 8-byte type
// (DB5.DBB40 = 1234.5 LREAL); a plain byte or the CPU state is no typed
// target.
bool ParseTypedTarget(const std::string& target, const std::string& type, TypedTarget& t) {
  std::optional<tervalunx::TypedAddress> typed = tervalunx::ParseTypedAddress(target);
  if (!typed || !typed->Meaning.Problem.empty()) return false;
  tervalunx::ValueMeaning& meaning = typed->Meaning;
  if (!type.empty() && meaning.Kind == tervalunx::ValueKind::Plain) {
    tervalunx::ApplyMeaningWords(";" + type, meaning);
    if (!meaning.Problem.empty() || meaning.Size != 8) return false;
  }
  t.Kind = meaning.Kind;
  if (meaning.Kind == tervalunx::ValueKind::Bit) {
    t.Size = 1;
    t.Bit = meaning.Bit;
  } else if (meaning.Size == 2 || meaning.Size == 4 || meaning.Size == 8) {
    t.Size = meaning.Size;
  } else {
    return false;
  }
  t.Area = typed->Address.Area;
  t.Db = typed->Address.Db;
  t.Offset = typed->Address.Offset;
  if (t.Area == 'D' && (t.Db < 1 || t.Db > tervalunx::kMaxDataBlock)) return false;
  return t.Offset <= kMaxAreaSize - (t.Size == 1 ? 1 : t.Size == 8 ? 8 : 4);
}

// An 8-byte value's bits: an LREAL's IEEE 754 double, a LINT's two's
// complement, a ULINT's or LWORD's number (decimal, or hexadecimal after 0x).
bool EightByteValue(const std::string& valueText, tervalunx::ValueKind kind, std::uint64_t& raw) {
  if (valueText.empty()) return false;
  char* stop = nullptr;
  errno = 0;
  if (kind == tervalunx::ValueKind::Real) {
    const double real = std::strtod(valueText.c_str(), &stop);
    if (*stop != '\0' || errno != 0) return false;
    std::memcpy(&raw, &real, sizeof raw);
    return true;
  }
  const bool hex = valueText.size() > 2 && valueText[0] == '0' && (valueText[1] == 'x' || valueText[1] == 'X');
  const char* digits = valueText.c_str() + (hex ? 2 : 0);
  if (kind == tervalunx::ValueKind::Signed && !hex) {
    raw = static_cast<std::uint64_t>(std::strtoll(digits, &stop, 10));
  } else {
    if (*digits == '-' || *digits == '+') return false;
    raw = std::strtoull(digits, &stop, hex ? 16 : 10);
  }
  return *stop == '\0' && errno == 0 && *digits != '\0';
}

// Sets a typed value: "= 1" for a bit, a whole number for a word (-32768 to
// 65535) or double word (-2^31 to 2^32-1), "= 71.5 REAL" for a REAL, an
// 8-byte value with its type (LREAL, LINT, ULINT, LWORD).
bool ApplyTypedValue(const std::string& line, const TypedTarget& t, const std::string& valueText,
                     const std::string& type, PlcMemory& memory, std::string& error) {
  std::vector<std::uint8_t>* area = AreaMemory(memory, t.Area, static_cast<int>(t.Db));
  const std::size_t end = static_cast<std::size_t>(t.Offset) + (t.Size == 1 ? 1 : t.Size);
  if (t.Area == 'D' && area->size() < end) area->resize(end);
  if (area->size() < end) {
    error = "offset beyond the area's " + std::to_string(area->size()) + " bytes: " + line;
    return false;
  }
  std::uint8_t* at = area->data() + t.Offset;
  if (t.Size == 1) {
    if (valueText != "0" && valueText != "1") {
      error = "a bit is 0 or 1: " + line;
      return false;
    }
    at[0] = static_cast<std::uint8_t>((at[0] & ~(1 << t.Bit)) | ((valueText == "1" ? 1 : 0) << t.Bit));
    return true;
  }
  std::uint64_t raw = 0;
  char* stop = nullptr;
  if (t.Size == 8) {
    if (!EightByteValue(valueText, t.Kind, raw)) {
      error = "an " + type + " is " +
              (t.Kind == tervalunx::ValueKind::Real     ? std::string("a number")
               : t.Kind == tervalunx::ValueKind::Signed ? std::string("-2^63 to 2^63-1")
                                                        : std::string("0 to 2^64-1 or 0x0 to 0xFFFFFFFFFFFFFFFF")) +
              ": " + line;
      return false;
    }
  } else if (type == "REAL") {
    const float real = std::strtof(valueText.c_str(), &stop);
    if (t.Size != 4 || *stop != '\0') {
      error = "a REAL is a number in a double word (MD, DBD): " + line;
      return false;
    }
    std::uint32_t bits = 0;
    std::memcpy(&bits, &real, sizeof bits);
    raw = bits;
  } else {
    errno = 0;
    // Decimal, or hexadecimal after 0x as bytes take it (never octal: 010 is ten).
    const bool hex = valueText.size() > 2 && valueText[0] == '0' && (valueText[1] == 'x' || valueText[1] == 'X');
    const long long value = std::strtoll(valueText.c_str() + (hex ? 2 : 0), &stop, hex ? 16 : 10);
    const long long low = t.Size == 2 ? -32768 : -2147483648LL, high = t.Size == 2 ? 65535 : 4294967295LL;
    if (!type.empty() || errno != 0 || *stop != '\0' || valueText.empty() || value < low || value > high ||
        (hex && (valueText[2] == '-' || valueText[2] == '+'))) {
      error =
          "a word is -32768 to 65535 or 0x0000 to 0xFFFF, a double word -2147483648 to 4294967295 or 0x00000000 "
          "to 0xFFFFFFFF (or a number and REAL): " +
          line;
      return false;
    }
    raw = static_cast<std::uint32_t>(value);
  }
  for (int i = t.Size - 1; i >= 0; --i, raw >>= 8) at[i] = static_cast<std::uint8_t>(raw & 0xFF);
  return true;
}

// A timer's time as an S5TIME word: "5s", "120ms", "2.5s", or the word in
// hexadecimal ("0x2127"); the finest time base that holds it.
bool S5TimeWord(const std::string& text, std::uint16_t& word) {
  char* stop = nullptr;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const unsigned long value = std::strtoul(text.c_str() + 2, &stop, 16);
    if (*stop != '\0' || value > 0xFFFF) return false;
    word = static_cast<std::uint16_t>(value);
    return true;
  }
  const double number = std::strtod(text.c_str(), &stop);
  const std::string unit = stop;
  if (stop == text.c_str() || (unit != "s" && unit != "ms") || !(number >= 0)) return false;
  const double ms = unit == "s" ? number * 1000 : number;
  for (int base = 0; base < 4; ++base) {
    const double count = ms / (10.0 * tervalunx::kS5TimeBaseCentiseconds[base]);
    if (count != static_cast<double>(static_cast<long long>(count)) || count > 999) continue;
    word = static_cast<std::uint16_t>(base << 12 | tervalunx::ThreeBcdDigitsWord(static_cast<int>(count)));
    return true;
  }
  return false;
}

// "T12 = 5s" or "Z5 = 42" (also C5): a timer's S5TIME, a counter's BCD count.
bool ApplyElementValue(const std::string& line, const tervalunx::TypedAddress& target, const std::string& valueText,
                       PlcMemory& memory, std::string& error) {
  const bool timer = target.Address.Area == 'T';
  std::vector<std::uint8_t>& area = timer ? memory.Timers : memory.Counters;
  const auto at = static_cast<std::size_t>(target.Address.Offset);
  if (at + 2 > area.size()) {
    error = std::string(timer ? "timers" : "counters") + " are numbered 0 to " + std::to_string(area.size() / 2 - 1) +
            ": " + line;
    return false;
  }
  std::uint16_t word = 0;
  long long count = 0;
  if (timer ? !S5TimeWord(valueText, word) : !ParseNumber(valueText, 999, count)) {
    error = timer ? "a timer's time is a number of s or ms that three digits and a time base hold (5s, 120ms, "
                    "9990s), or its S5TIME word (0x2127): " +
                        line
                  : "a counter's count is 0 to 999: " + line;
    return false;
  }
  if (!timer) word = tervalunx::ThreeBcdDigitsWord(static_cast<int>(count));
  area[at] = static_cast<std::uint8_t>(word >> 8);
  area[at + 1] = static_cast<std::uint8_t>(word & 0xFF);
  return true;
}

// Bytes at a typed address: a data block grows to hold `extent` bytes from
// there; any other area must hold them.
bool StoreBytes(const std::string& line, const tervalunx::ByteAddress& address, const std::vector<std::uint8_t>& bytes,
                std::size_t extent, PlcMemory& memory, std::string& error) {
  std::vector<std::uint8_t>* area = AreaMemory(memory, address.Area, address.Db);
  const std::size_t at = static_cast<std::size_t>(address.Offset);
  if (address.Area == 'D' && area->size() < at + extent) area->resize(at + extent);
  if (area->size() < at + bytes.size()) {
    error = "offset beyond the area's " + std::to_string(area->size()) + " bytes: " + line;
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), area->begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

// A text as the PLC stores it at a byte address: `DB5.DBB60 = "Batch 7"
// STRING[20]` (its maximum and actual length, then Windows-1252 bytes as
// written), WSTRING[n] (the lengths as words, then UTF-16), CHAR, WCHAR.
// Nothing when the line has no quoted text.
std::optional<bool> ApplyTextValue(const std::string& line, PlcMemory& memory, std::string& error) {
  const std::size_t equals = line.find(" = \"");
  const std::size_t close = line.rfind('"');
  if (equals == std::string::npos || close <= equals + 3) return std::nullopt;
  const std::string target = Strip(line.substr(0, equals));
  const std::string text = line.substr(equals + 4, close - equals - 4);
  const std::string type = Strip(line.substr(close + 1));
  std::optional<tervalunx::TypedAddress> typed = tervalunx::ParseTypedAddress(target);
  if (!typed || typed->Meaning.Kind != tervalunx::ValueKind::Plain) {
    error = "a text is written at a byte address (MB60, DB5.DBB60): " + line;
    return false;
  }
  tervalunx::ValueMeaning& meaning = typed->Meaning;
  tervalunx::ApplyMeaningWords(";" + type, meaning);
  if (meaning.Kind != tervalunx::ValueKind::Text || !meaning.Problem.empty()) {
    error = "a text takes STRING[n], WSTRING[n], CHAR or WCHAR after it" +
            (meaning.Problem.empty() ? std::string() : " (" + meaning.Problem + ")") + ": " + line;
    return false;
  }
  std::vector<std::uint8_t> bytes;
  const bool wide = meaning.TypeName[0] == 'W';
  std::vector<std::uint16_t> units;  // UTF-16 code units, for the wide types
  for (std::size_t at = 0; wide && at < text.size();) {
    char32_t code = 0;
    const std::size_t length = tervalunx::Utf8Length(text, at, code);
    if (code >= 0x10000) {
      units.push_back(static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
    at += length == 0 ? 1 : length;
  }
  const std::size_t count = wide ? units.size() : text.size();
  const std::size_t room = meaning.TypeName == "CHAR" || meaning.TypeName == "WCHAR" ? 1
                           : wide                                                    ? (meaning.Size - 4) / 2
                                                                                     : meaning.Size - 2;
  if (count > room || ((meaning.TypeName == "CHAR" || meaning.TypeName == "WCHAR") && count != 1)) {
    error = meaning.TypeName + " holds " + std::to_string(room) + " characters, the text has " + std::to_string(count) +
            ": " + line;
    return false;
  }
  const auto word = [&bytes](std::size_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  };
  if (meaning.TypeName == "WSTRING" || StartsWithText(meaning.TypeName, "WSTRING[")) word(room), word(count);
  if (StartsWithText(meaning.TypeName, "STRING[")) {
    bytes.push_back(static_cast<std::uint8_t>(room));
    bytes.push_back(static_cast<std::uint8_t>(count));
  }
  if (wide) {
    for (const std::uint16_t unit : units) word(unit);
  } else {
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  return StoreBytes(line, typed->Address, bytes, static_cast<std::size_t>(meaning.Size), memory, error);
}

// A date or time at a byte address, with its type last, as the PLC's
// program writes it: `DB5.DBB70 = 2026-12-18 09:00:00.250 DT`, DATE_AND_TIME,
// DTL, DATE (2026-12-18), TIME_OF_DAY or TOD (09:00:00). Nothing when the
// line names no such type.
std::optional<bool> ApplyStampValue(const std::string& line, PlcMemory& memory, std::string& error) {
  const std::size_t equals = line.find(" = ");
  const std::size_t last = line.find_last_of(" \t");
  if (equals == std::string::npos || last == std::string::npos || last < equals + 3) return std::nullopt;
  const std::string type = line.substr(last + 1);
  // A stamp's type word, as a typed line reads it (on a byte of its own).
  tervalunx::ValueMeaning probe = tervalunx::ParseTypedAddress("MB0")->Meaning;
  tervalunx::ApplyMeaningWords(";" + type, probe);
  if (probe.Kind != tervalunx::ValueKind::Stamp) return std::nullopt;
  std::optional<tervalunx::TypedAddress> typed = tervalunx::ParseTypedAddress(Strip(line.substr(0, equals)));
  if (typed) tervalunx::ApplyMeaningWords(";" + type, typed->Meaning);
  if (!typed || typed->Meaning.Kind != tervalunx::ValueKind::Stamp || !typed->Meaning.Problem.empty()) {
    error = "a " + type + " is written at a byte address (MB70, DB5.DBB70)" +
            (typed && !typed->Meaning.Problem.empty() ? " (" + typed->Meaning.Problem + ")" : std::string()) + ": " +
            line;
    return false;
  }
  const tervalunx::ValueMeaning& meaning = typed->Meaning;
  const std::optional<tervalunx::Stamp> stamp =
      tervalunx::ParseStampText(Strip(line.substr(equals + 3, last - equals - 3)));
  const std::optional<std::vector<unsigned char>> bytes =
      stamp ? tervalunx::StampBytes(meaning, *stamp) : std::optional<std::vector<unsigned char>>();
  if (!bytes) {
    error = "a " + type + " is " +
            (meaning.Size == 2   ? std::string("a date from 1990-01-01 to 2168-12-31 (2026-12-18)")
             : meaning.Size == 4 ? std::string("a time of day (09:00:00.250)")
             : meaning.Size == 8 ? std::string("a date and time from 1990 to 2089 (2026-12-18 09:00:00.250)")
                                 : std::string("a date and time from 1970 to 2262 (2026-12-18 09:00:00.000000001)")) +
            ": " + line;
    return false;
  }
  return StoreBytes(line, typed->Address, std::vector<std::uint8_t>(bytes->begin(), bytes->end()), bytes->size(),
                    memory, error);
}

}  // namespace

bool ApplyMemoryLine(const std::string& rawLine, PlcMemory& memory, std::string& error) {
  const std::string line = Strip(rawLine);
  if (line.empty() || line[0] == '#') return true;
  if (const std::optional<bool> text = ApplyTextValue(line, memory, error)) return *text;
  if (const std::optional<bool> stamp = ApplyStampValue(line, memory, error)) return *stamp;
  std::istringstream words(line);
  std::string target, op, valueText, type, extra;
  words >> target >> op >> valueText >> type;
  const std::optional<tervalunx::TypedAddress> element = tervalunx::ParseTypedAddress(target);
  if (op == "=" && !valueText.empty() && type.empty() && !(words >> extra) && element &&
      tervalunx::IsElementArea(element->Address.Area))
    return ApplyElementValue(line, *element, valueText, memory, error);
  TypedTarget typed;
  if (op == "=" && !valueText.empty() && !(words >> extra) && ParseTypedTarget(target, type, typed))
    return ApplyTypedValue(line, typed, valueText, type, memory, error);
  if (target.empty() || op.empty() || valueText.empty() || !type.empty()) {
    error = "expected '<address> = <value>' or '<area> size <bytes>': " + line;
    return false;
  }
  long long value = 0;
  if (op == "size") {
    if (!ParseNumber(valueText, kMaxAreaSize, value) || value == 0) {
      error = "size must be 1 to 65536: " + line;
      return false;
    }
    const std::size_t size = static_cast<std::size_t>(value);
    if (const char letter = LetterOfByteName(target))
      AreaMemory(memory, letter, 0)->resize(size);
    else if (target.compare(0, 2, "DB") == 0 && ParseNumber(target.substr(2), 65535, value) && value > 0)
      memory.Blocks[static_cast<int>(value)].resize(size);
    else {
      error = "unknown area '" + target + "' (EB, AB, MB or DB<n>): " + line;
      return false;
    }
    return true;
  }
  if (op != "=") {
    error = "expected '=' or 'size' after '" + target + "': " + line;
    return false;
  }
  long long byte = 0;
  if (!ParseNumber(valueText, 255, byte)) {
    error = "value must be 0 to 255: " + line;
    return false;
  }
  long long offset = 0;
  std::vector<std::uint8_t>* area = nullptr;
  const std::string kind = target.substr(0, 2);
  if (kind == "DB") {
    const std::size_t point = target.find(".DBB");
    long long number = 0;
    if (point == std::string::npos || !ParseNumber(target.substr(2, point - 2), 65535, number) || number == 0 ||
        !ParseNumber(target.substr(point + 4), kMaxAreaSize - 1, offset)) {
      error = "expected DB<n>.DBB<offset>: " + line;
      return false;
    }
    area = &memory.Blocks[static_cast<int>(number)];
    if (area->size() <= static_cast<std::size_t>(offset)) area->resize(static_cast<std::size_t>(offset) + 1);
  } else {
    if (const char letter = LetterOfByteName(kind)) area = AreaMemory(memory, letter, 0);
    if (area == nullptr || !ParseNumber(target.substr(2), kMaxAreaSize - 1, offset)) {
      error = "expected EB<n>, AB<n>, MB<n> or DB<n>.DBB<n>: " + line;
      return false;
    }
    if (static_cast<std::size_t>(offset) >= area->size()) {
      error = "offset beyond the area's " + std::to_string(area->size()) + " bytes (raise it with '" + kind +
              " size <bytes>'): " + line;
      return false;
    }
  }
  (*area)[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(byte);
  return true;
}

bool LoadMemoryFile(const std::string& path, PlcMemory& memory, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string lineError;
    if (!ApplyMemoryLine(line, memory, lineError)) {
      error = path + ":" + std::to_string(number) + ": " + lineError;
      return false;
    }
  }
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  return true;
}

}  // namespace plcsim
