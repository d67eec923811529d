// Words the rooms of the check share: keys, values as read, line numbers.

#include "check/check_parts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/text.h"
#include "platform/platform.h"
#include "plc/plc_connection.h"

namespace tervalunx::checks {

// A key's name without its dots, colon and blank, upper case: "IP-ADDR".
std::string KeyName(const std::string& key) {
  std::string name;
  for (char c : key) {
    if (c != '.' && c != ':' && c != ' ') name += c;
  }
  return Upper(name);
}

std::string ConnectionTypeText(std::int16_t type) {
  const std::string name = ConnectionTypeName(type);
  return (name.empty() ? "other" : name) + " (" + std::to_string(type) + ")";
}

std::string TsapText(const std::string& text) {
  char number[32];
  const unsigned value = TsapNumber(text);
  std::snprintf(number, sizeof number, "0x%04X (%u)", value, value);
  return Quoted(text) + " = " + number;
}

// A text as a person can read it back: a tab as <TAB>, other control bytes
// as \xHH, so that a proposed line holds nothing invisible.
std::string Shown(const std::string& text) {
  std::string shown;
  for (char c : text) shown += c == '\t' ? std::string("<TAB>") : std::string(1, c);
  return EscapeControlBytes(shown);
}

// The value's first word: from its first character above the blank up to
// the next blank, control character or ";".
std::string FirstWordOf(const std::string& value) {
  std::size_t at = 0;
  while (at < value.size() && static_cast<unsigned char>(value[at]) <= 32) ++at;
  std::size_t end = at;
  while (end < value.size() && static_cast<unsigned char>(value[end]) > 32 && value[end] != ';') ++end;
  return value.substr(at, end - at);
}

// Why a value whose first word would do is not taken: the tab or the text
// after the word.
std::string WhyNotTaken(const std::string& value, const std::string& word) {
  if (Contains(value, "\t")) return "a tab stands in it (a value follows the key's colon and one blank)";
  const std::string rest = Trim(value.substr(value.find(word) + word.size()));
  if (!rest.empty())
    return "text follows it; a comment belongs on a line of its own (any line that begins with neither a key nor "
           "\"* \")";
  if (!value.empty() && static_cast<unsigned char>(value[0]) <= 32) return "a blank stands before it";
  return "a blank stands after it, and the sensor counts it";
}

// "hh.hh", the form the sensor reads, of a TSAP written otherwise (0x0100,
// 1.0, 0100); "" when it cannot be read as a TSAP at all.
std::string TsapFormOf(const std::string& text) {
  std::string t = Trim(text);
  if (StartsWith(Upper(t), "0X")) t = t.substr(2);
  if (StartsWith(t, "$")) t = t.substr(1);
  const auto hex = [](const std::string& part) {
    return !part.empty() && part.size() <= 2 &&
           std::all_of(part.begin(), part.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  };
  const auto two = [](const std::string& part) { return Upper(part.size() == 1 ? "0" + part : part); };
  const std::size_t separator = t.find_first_of(".: ");
  if (separator != std::string::npos) {
    const std::string high = t.substr(0, separator), low = t.substr(separator + 1);
    return hex(high) && hex(low) ? two(high) + "." + two(low) : "";
  }
  if (t.size() < 3 || t.size() > 4 ||
      !std::all_of(t.begin(), t.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return "";
  t = std::string(4 - t.size(), '0') + t;
  return Upper(t.substr(0, 2)) + "." + Upper(t.substr(2));
}

// Addresses of the documentation ranges (RFC 5737), which no PLC has: the
// examples' placeholders.
bool IsDocumentationAddress(const std::string& address) {
  return StartsWith(address, "192.0.2.") || StartsWith(address, "198.51.100.") || StartsWith(address, "203.0.113.");
}

std::string LineNumber(std::size_t number) {
  return "line " + std::to_string(number);
}

// The first bytes of a file; a file that cannot be opened or read, or is no
// regular file, is an UnhandledFailure as for the sensor.
std::string FirstBytes(const std::string& path) {
  platform::File file = platform::OpenForReading(path);
  std::string bytes(512, '\0');
  bytes.resize(platform::ReadBytes(file, &bytes[0], bytes.size()));
  return bytes;
}

}  // namespace tervalunx::checks
