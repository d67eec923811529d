// A symbol classified: where it lives in the PLC and the type a channel
// shows it as, or why no channel can.

#include <algorithm>

#include "common/text.h"
#include "import/import_steps.h"
#include "profile/typed_value.h"

namespace tervalunx::importing {

// The address in either language's mnemonics, with or without TIA's "%"
// and blanks (E 0.3, I 0.3, %I0.3, MW 20, DB5.DBD20); the reason when the
// sensor cannot read what it names.
std::optional<Place> ParseAddress(const std::string& written, std::string& why) {
  std::string a;
  for (const char c : written) {
    if (static_cast<unsigned char>(c) > 32 && c != '%') a += c;
  }
  a = Upper(a);
  if (a.empty()) {
    why =
        "no address (a variable of an optimized data block has none): give it a tag with an absolute address, "
        "or switch off the block's optimized access";
    return std::nullopt;
  }
  if (a.find(':') != std::string::npos || StartsWith(a, "PE") || StartsWith(a, "PA") || StartsWith(a, "PI") ||
      StartsWith(a, "PQ")) {
    why =
        "a peripheral address, read past the process image; the sensor reads the process image (a symbol on "
        "its E or A address reads it)";
    return std::nullopt;
  }
  if (StartsWith(a, "DB") && a.find('.') == std::string::npos && AllDigits(a.substr(2))) {
    why = "a data block as a whole, not one value in it";
    return std::nullopt;
  }
  for (const char* block : {"OB", "FB", "FC", "SFB", "SFC", "UDT", "VAT", "SDB"}) {
    if (StartsWith(a, block) && a.size() > std::string(block).size() &&
        AllDigits(a.substr(std::string(block).size()))) {
      why = "a block of the program, not a value";
      return std::nullopt;
    }
  }
  if (a.size() > 1 && AllDigits(a.substr(1))) {
    if (a[0] == 'T') {
      why = "a timer; the sensor reads inputs, outputs, flags and data blocks";
      return std::nullopt;
    }
    if (a[0] == 'Z' || a[0] == 'C') {
      why = "a counter; the sensor reads inputs, outputs, flags and data blocks";
      return std::nullopt;
    }
  }
  if (a[0] == 'L' && a.size() > 1) {
    why = "local data of a block, which lives only while the block runs";
    return std::nullopt;
  }
  // English inputs and outputs in the German letters, then read as a typed
  // channel line's address is.
  a[0] = ProfileLetter(a[0]);
  const std::optional<TypedAddress> typed = ParseTypedAddress(a);
  // S7 numbers data blocks from 1; no program area reaches past 64 KiB.
  if (!typed || !typed->Meaning.Problem.empty() || typed->Meaning.Kind == ValueKind::CpuState ||
      typed->Address.Offset > kMaxProgramByteOffset ||
      (typed->Address.Area == 'D' && (typed->Address.Db < 1 || typed->Address.Db > kMaxDataBlock))) {
    why = "an address the sensor does not know";
    return std::nullopt;
  }
  Place place;
  place.Area = typed->Address.Area;
  place.Db = typed->Address.Db;
  place.Offset = typed->Address.Offset;
  const bool bit = typed->Meaning.Kind == ValueKind::Bit;
  place.Bit = bit ? typed->Meaning.Bit : -1;
  place.Size = bit ? 0 : typed->Meaning.Size;
  return place;
}

// The address as a profile line writes it (German letters, no blanks).
std::string ProfileAddress(const Place& p) {
  static const char kSizeLetter[] = {0, 'B', 'W', 0, 'D'};
  const ByteAddress address{p.Area, p.Db, p.Offset};
  return p.Bit >= 0 ? AddressText(address, 'X', p.Bit) : AddressText(address, kSizeLetter[p.Size]);
}

std::string ByteLineAddress(const Place& p, std::int32_t offset) {
  return AddressText(ByteAddress{p.Area, p.Db, offset}, 'B');
}

std::optional<TypeForm> TypeOf(const std::string& written, std::string& why) {
  const std::string t = Upper(Trim(written));
  static const struct {
    const char* Name;
    TypeForm Form;
  } kTypes[] = {
      {"BOOL", {0, "", ""}},       {"BYTE", {1, "BYTE", ""}},   {"CHAR", {1, "BYTE", ""}},
      {"SINT", {1, "SINT", ""}},   {"USINT", {1, "USINT", ""}}, {"WORD", {2, "WORD", ""}},
      {"WCHAR", {2, "WORD", ""}},  {"INT", {2, "INT", ""}},     {"UINT", {2, "UINT", ""}},
      {"DWORD", {4, "DWORD", ""}}, {"DINT", {4, "DINT", ""}},   {"UDINT", {4, "UDINT", ""}},
      {"REAL", {4, "REAL", ""}},   {"TIME", {4, "DINT", "ms"}}, {"TIME_OF_DAY", {4, "UDINT", "ms"}},
      {"TOD", {4, "UDINT", "ms"}},
  };
  for (const auto& type : kTypes) {
    if (t == type.Name) return type.Form;
  }
  if (t == "TIMER" || t == "COUNTER") {
    why = std::string("a ") + (t == "TIMER" ? "timer" : "counter") +
          "; the sensor reads inputs, outputs, flags and data blocks";
  } else if (t == "S5TIME" || t == "DATE" || t == "DATE_AND_TIME" || t == "DT" || t == "DTL") {
    why = "of the type " + t + ", a time or date the sensor cannot show as one number";
  } else if (t == "LREAL" || t == "LINT" || t == "ULINT" || t == "LWORD" || t == "LTIME" || t == "LTOD" || t == "LDT") {
    why = "a 64-bit value (" + t + "); the sensor reads at most 4 bytes as one value";
  } else if (StartsWith(t, "STRING") || StartsWith(t, "WSTRING")) {
    why = "a text (" + t + "), not a number";
  } else {
    why = "of the type " + Trim(written) + ", which is not one number the sensor reads";
  }
  return std::nullopt;
}

std::string SizeText(int size) {
  return size == 0 ? "a bit" : size == 1 ? "1 byte" : std::to_string(size) + " bytes";
}

// A symbol as the sensor can read it, or why it cannot.
std::optional<Importable> Classify(const Symbol& symbol, std::string& why) {
  // The address first: a timer, a block or a peripheral address says more
  // than its type.
  std::optional<Place> place = ParseAddress(symbol.Address, why);
  if (!place) return std::nullopt;
  std::optional<TypeForm> type;
  if (!symbol.Type.empty()) {
    type = TypeOf(symbol.Type, why);
    if (!type) return std::nullopt;
  }
  Importable item;
  item.Row = &symbol;
  item.Location = *place;
  if (type) {
    if (type->Size != place->Size) {
      why = "the type " + Upper(Trim(symbol.Type)) + " needs " + SizeText(type->Size) + ", the address " +
            ProfileAddress(*place) + " holds " + SizeText(place->Size);
      return std::nullopt;
    }
    item.TypeWord = type->Word;
    item.Unit = type->Unit;
  }
  return item;
}

ChannelOrderKey OrderOf(const Place& p) {
  return ChannelOrder(ByteAddress{p.Area, p.Db, p.Offset}, p.Bit);
}

// Step 2: each symbol a channel-to-be, in the sensor's order, or listed with
// the reason it cannot be one.
void ClassifySymbols(const std::vector<Symbol>& symbols, std::vector<Importable>& items,
                     std::vector<NotRead>& notRead) {
  for (const Symbol& symbol : symbols) {
    std::string why;
    if (std::optional<Importable> item = Classify(symbol, why)) {
      items.push_back(*item);
    } else {
      notRead.push_back({&symbol, why});
    }
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Importable& a, const Importable& b) { return OrderOf(a.Location) < OrderOf(b.Location); });
}

}  // namespace tervalunx::importing
