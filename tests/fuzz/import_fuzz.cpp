// libFuzzer target: any bytes as a symbol table of each kind or a data
// block's source (the first byte picks the file name's extension, --typed,
// --db and --encoding). The profile written must be
// UTF-8 lines of our own kinds only: a symbol's text can never start a line
// of its own (a key line, say) nor push a channel line's type past the 99
// characters the sensor keeps.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text.h"
#include "import/symbol_import.h"
#include "profile/typed_value.h"

using namespace tervalunx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"t.sdf", "t.seq", "t.asc", "t.csv", "t", "t.db"};
  ImportOptions options;
  options.Typed = (data[0] & 8) != 0;
  static const char* const kEncodings[] = {"", "1250", "1251", "1253", "utf-8", "1252", "", ""};
  options.Encoding = kEncodings[data[0] >> 5];
  const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
  options.Db = (data[0] & 16) != 0 ? 12 : 0;  // a block source's number, when it names the block only
  const ImportResult r = ImportSymbolTable(kNames[data[0] % 6], content, options);
  if (r.Status < 0 || r.Status > 2 || (r.Status == 2) != r.Profile.empty()) __builtin_trap();
  if (!IsValidUtf8(r.Profile)) __builtin_trap();
  static const char* const kKeys[] = {
      "IP-Addr....: ", "SPS-Rack...: ", "SPS-Slot...: ", "SPS-Type...: ", "Description: ", "SPS-Values.: "};
  std::size_t at = 0, keys = 0;
  while (at < r.Profile.size()) {
    const std::size_t end = r.Profile.find("\r\n", at);
    if (end == std::string::npos) __builtin_trap();  // every line ends with CR LF
    const std::string line = r.Profile.substr(at, end - at);
    for (const char c : line) {
      if (static_cast<unsigned char>(c) < 32) __builtin_trap();
    }
    bool key = false;
    for (const char* k : kKeys) key = key || StartsWith(line, k);
    keys += key;
    if (line.empty() || StartsWith(line, "; ")) {
    } else if (StartsWith(line, "* ")) {
      // The 99 characters a channel line keeps give it the meaning the
      // whole line has: name and type words always fit.
      ValueMeaning kept, whole;
      ApplyMeaningWords(line.substr(2, 99), kept);
      ApplyMeaningWords(line.substr(2), whole);
      if (options.Typed &&
          (kept.TypeName != whole.TypeName || kept.Unit != whole.Unit || kept.Problem != whole.Problem))
        __builtin_trap();
      if (line.find(';') != std::string::npos && line.find(';') > 2 + 99) __builtin_trap();
    } else if (!key) {
      __builtin_trap();
    }
    at = end + 2;
  }
  if (!r.Profile.empty() && keys != (options.Typed ? 6u : 5u)) __builtin_trap();
  return 0;
}
