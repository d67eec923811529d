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
Result<Place> ParseAddress(const std::string& written) {
  std::string a;
  for (const char c : written) {
    if (static_cast<unsigned char>(c) > 32 && c != '%') a += c;
  }
  a = Upper(a);
  if (a.empty()) {
    return Result<Place>::Failure(
        "no address (a variable of an optimized data block has none): give it a tag with an absolute address, "
        "or switch off the block's optimized access");
  }
  if (a.find(':') != std::string::npos || StartsWith(a, "PE") || StartsWith(a, "PA") || StartsWith(a, "PI") ||
      StartsWith(a, "PQ")) {
    return Result<Place>::Failure(
        "a peripheral address, read past the process image; the sensor reads the process image (a symbol on "
        "its E or A address reads it)");
  }
  if (StartsWith(a, "DB") && a.find('.') == std::string::npos && AllDigits(a.substr(2))) {
    return Result<Place>::Failure("a data block as a whole, not one value in it");
  }
  for (const char* block : {"OB", "FB", "FC", "SFB", "SFC", "UDT", "VAT", "SDB"}) {
    if (StartsWith(a, block) && a.size() > std::string(block).size() &&
        AllDigits(a.substr(std::string(block).size()))) {
      return Result<Place>::Failure("a block of the program, not a value");
    }
  }
  if (a.size() > 1 && AllDigits(a.substr(1)) && IsElementArea(ProfileLetter(a[0]))) {
    // A timer or a counter (Z, or C in English), read by its number.
    const std::optional<TypedAddress> element = ParseTypedAddress(a);
    if (!element) return Result<Place>::Failure("an address the sensor does not know");
    Place place;
    place.Area = element->Address.Area;
    place.Offset = element->Address.Offset;
    place.Size = element->Meaning.Size;
    return place;
  }
  if (a[0] == 'L' && a.size() > 1) {
    return Result<Place>::Failure("local data of a block, which lives only while the block runs");
  }
  // English inputs and outputs in the German letters, then read as a typed
  // channel line's address is.
  a[0] = ProfileLetter(a[0]);
  const std::optional<TypedAddress> typed = ParseTypedAddress(a);
  // S7 numbers data blocks from 1; no program area reaches past 64 KiB.
  if (!typed || !typed->Meaning.Problem.empty() || typed->Meaning.Kind == ValueKind::CpuState ||
      typed->Address.Offset > kMaxProgramByteOffset ||
      (typed->Address.Area == 'D' && (typed->Address.Db < 1 || typed->Address.Db > kMaxDataBlock))) {
    return Result<Place>::Failure("an address the sensor does not know");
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
// An 8-byte value or a text is written at the byte address of its first byte.
std::string ProfileAddress(const Place& p) {
  const ByteAddress address{p.Area, p.Db, p.Offset};
  if (p.Bit >= 0) return AddressText(address, 'X', p.Bit);
  if (p.FromFirstByte) return AddressText(address, 'B');
  return AddressText(address, p.Size == 2 ? 'W' : p.Size == 4 ? 'D' : 'B');
}

std::string ByteLineAddress(const Place& p, std::int32_t offset) {
  return AddressText(ByteAddress{p.Area, p.Db, offset}, 'B');
}

Result<TypeForm> TypeOf(const std::string& written) {
  const std::string t = Upper(Trim(written));
  static const struct {
    const char* Name;
    TypeForm Form;
  } kTypes[] = {
      {"BOOL", {0, "", ""}},
      {"BYTE", {1, "BYTE", ""}},
      {"CHAR", {1, "CHAR", ""}},
      {"SINT", {1, "SINT", ""}},
      {"USINT", {1, "USINT", ""}},
      {"WORD", {2, "WORD", ""}},
      {"WCHAR", {2, "WCHAR", ""}},
      {"INT", {2, "INT", ""}},
      {"UINT", {2, "UINT", ""}},
      {"DWORD", {4, "DWORD", ""}},
      {"DINT", {4, "DINT", ""}},
      {"UDINT", {4, "UDINT", ""}},
      {"REAL", {4, "REAL", ""}},
      {"TIME", {4, "TIME", ""}},
      {"S5TIME", {2, "S5TIME", ""}},
      {"LINT", {8, "LINT", ""}},
      {"ULINT", {8, "ULINT", ""}},
      {"LWORD", {8, "LWORD", ""}},
      {"LREAL", {8, "LREAL", ""}},
      {"LTIME", {8, "LTIME", ""}},
      // Dates and times of day: the channel shows their age in seconds.
      {"DATE", {2, "DATE", ""}},
      {"TIME_OF_DAY", {4, "TIME_OF_DAY", ""}},
      {"TOD", {4, "TOD", ""}},
      {"DATE_AND_TIME", {8, "DATE_AND_TIME", ""}},
      {"DT", {8, "DT", ""}},
      {"DTL", {12, "DTL", ""}},
  };
  for (const auto& type : kTypes) {
    if (t == type.Name) return type.Form;
  }
  if (t == "TIMER" || t == "COUNTER") return TypeForm{2, "", ""};  // the address says what it is
  if (StartsWith(t, "STRING") || StartsWith(t, "WSTRING")) {
    // A text, as the sensor reads it: STRING without a length holds 254.
    const std::string word = t.find('[') == std::string::npos ? t + "[254]" : t;
    ValueMeaning text = ParseTypedAddress("MB0")->Meaning;
    ApplyMeaningWords(";" + word, text);
    if (text.Kind == ValueKind::Text && text.Problem.empty()) return TypeForm{text.Size, word, ""};
  }
  std::string why;
  if (t == "LTOD" || t == "LDT") {
    why = "a 64-bit time (" + t + "), which the sensor does not show as one number";
  } else if (StartsWith(t, "STRING") || StartsWith(t, "WSTRING")) {
    why = "a text (" + t + "), not a number";
  } else {
    why = "of the type " + Trim(written) + ", which is not one number the sensor reads";
  }
  return Result<TypeForm>::Failure(why);
}

// A type the profile writes at the byte address of its first byte: wider
// than a double word, or a text (a WCHAR too).
bool StandsOnItsFirstByte(const std::string& word) {
  ValueMeaning meaning = ParseTypedAddress("MB0")->Meaning;
  ApplyMeaningWords(";" + word, meaning);
  return meaning.Problem.empty() && (meaning.Size > 4 || meaning.Kind == ValueKind::Text);
}

std::string SizeText(int size) {
  return size == 0 ? "a bit" : size == 1 ? "1 byte" : std::to_string(size) + " bytes";
}

// A symbol as the sensor can read it, or why it cannot.
Result<Importable> Classify(const Symbol& symbol) {
  // The address first: a timer, a block or a peripheral address says more
  // than its type.
  const Result<Place> place = ParseAddress(symbol.Address);
  if (!place) return Result<Importable>::Failure(place.Reason());
  std::optional<TypeForm> type;
  if (!symbol.Type.empty()) {
    const Result<TypeForm> written = TypeOf(symbol.Type);
    if (!written) return Result<Importable>::Failure(written.Reason());
    type = *written;
  }
  Importable item;
  item.Row = &symbol;
  item.Location = *place;
  if (type) {
    if (StandsOnItsFirstByte(type->Word) && place->Bit < 0) {
      // Named by the address of its first byte, in whichever width the
      // table writes it; the channel reads all its bytes from there.
      item.Location.Size = type->Size;
      item.Location.FromFirstByte = true;
    } else if (type->Size != place->Size) {
      return Result<Importable>::Failure("the type " + Upper(Trim(symbol.Type)) + " needs " + SizeText(type->Size) +
                                         ", the address " + ProfileAddress(*place) + " holds " + SizeText(place->Size));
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
    if (const Result<Importable> item = Classify(symbol)) {
      items.push_back(*item);
    } else {
      notRead.push_back({&symbol, item.Reason()});
    }
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Importable& a, const Importable& b) { return OrderOf(a.Location) < OrderOf(b.Location); });
}

}  // namespace tervalunx::importing
