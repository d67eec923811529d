#include "check/symbol_import.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "check/check_report.h"
#include "check/workbook.h"
#include "common/code_pages.h"
#include "common/failure.h"
#include "common/text.h"
#include "common/text_lines.h"
#include "platform/platform.h"
#include "plc/plc_connection.h"
#include "profile/typed_value.h"

namespace tervalunx {
namespace {

// The monitoring server's channels per sensor; more are split over sensors.
constexpr std::size_t kChannelsPerSensor = 50;
// A channel line's text after "* " that the sensor keeps for the name and
// the meaning words.
constexpr std::size_t kEntryBytes = 99;
constexpr const char* kPlaceholderAddress = "192.0.2.1";
// Rows of a table (symbols and lines not understood): a PLC program's
// symbol table holds tens of thousands at most; the bound keeps what a
// table of tiny rows expands to in memory within reach.
constexpr std::size_t kMaxTableRows = 200000;
// Fields of one record: a tag table has a dozen columns.
constexpr std::size_t kMaxFields = 256;
// What one byte line gathers of the names and comments of the symbols it
// holds; the line keeps far less.
constexpr std::size_t kMaxGathered = 1024;

enum class TableKind { Sdf, TiaSdf, Seq, Asc, TagCsv, TagXlsx };

const char* KindName(TableKind kind) {
  switch (kind) {
    case TableKind::Sdf:
      return "a STEP 7 symbol table (SDF)";
    case TableKind::TiaSdf:
      return "a TIA Portal PLC tag table (SDF)";
    case TableKind::Seq:
      return "a STEP 7 assignment list (SEQ)";
    case TableKind::Asc:
      return "a STEP 7 symbol table (ASC)";
    case TableKind::TagXlsx:
      return "a TIA Portal PLC tag table (Excel workbook)";
    default:
      return "a TIA Portal PLC tag table (CSV)";
  }
}

// One row of the table as written, its fields trimmed.
struct Symbol {
  int Line = 0;  // where the row begins, from 1
  std::string Name, Address, Type, Comment;
};

// Where a symbol lives in the PLC.
struct Place {
  char Area = 0;            // 'E' inputs, 'A' outputs, 'M' flags, 'D' a data block
  std::int32_t Db = 0;      // the data block, for 'D'
  std::int32_t Offset = 0;  // byte offset, from 0
  int Bit = -1;             // 0 to 7 for a bit, -1 otherwise
  int Size = 0;             // bytes of a byte, word or double word; 0 for a bit
};

// A symbol the sensor can read: its place and how a typed line shows it.
struct Importable {
  const Symbol* Row = nullptr;
  Place Location;
  std::string TypeWord;  // INT, REAL, ...; "" when the address's own form says it
  std::string Unit;      // "ms" for TIME and TIME_OF_DAY
};

struct NotRead {
  const Symbol* Row = nullptr;
  std::string Why;
};

bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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

// The size a data type needs (0 a bit), the typed line's type word and unit;
// nothing, with the reason, for a type the sensor cannot show as a number.
struct TypeForm {
  int Size;
  const char* Word;
  const char* Unit;
};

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

// A text for one line: no control characters, no ";" (it would end the
// channel's name).
std::string OneLine(const std::string& text, bool keepSemicolons = false) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 32 || byte == 127 ? ' ' : (!keepSemicolons && c == ';') ? ',' : c;
  }
  return Trim(out);
}

// At most `bytes` bytes of UTF-8 text, cut between characters, "..." where cut.
std::string CutTo(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  return (bytes > 3 ? LeadingBytes(text, bytes - 3) : std::string()) + "...";
}

// Records of a delimited text: fields split at `separator` outside double
// quotes, "" inside quotes a quote, a quoted field may span lines; blanks
// before an opening quote are dropped (STEP 7's manual writes ", " between
// fields).
struct Record {
  int Line = 0;
  std::vector<std::string> Fields;
};

std::vector<Record> DelimitedRecords(const std::string& text, char separator) {
  std::vector<Record> records;
  Record record;
  std::string field;
  bool quoted = false, fieldStarted = false;
  int line = 1;
  record.Line = 1;
  const auto addField = [&] {
    if (record.Fields.size() < kMaxFields) record.Fields.push_back(field);
  };
  const auto endRecord = [&] {
    addField();
    const bool blank = record.Fields.size() == 1 && Trim(record.Fields[0]).empty();
    if (!blank) records.push_back(record);
    record = Record();
    field.clear();
    fieldStarted = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else if (c != '\r') {
        field += c;
      }
      continue;
    }
    if (c == '"' && (!fieldStarted || Trim(field).empty())) {
      field.clear();
      quoted = fieldStarted = true;
    } else if (c == separator) {
      addField();
      field.clear();
      fieldStarted = false;
    } else if (c == '\n') {
      endRecord();
      record.Line = line;
      if (records.size() > kMaxTableRows) return records;
    } else if (c != '\r') {
      field += c;
      fieldStarted = true;
    }
  }
  if (fieldStarted || !record.Fields.empty()) endRecord();
  return records;
}

// The lines that hold more than blanks, with their numbers (from 1); at
// most one more than a table may have, so that the caller can refuse it.
std::vector<std::pair<int, std::string>> Lines(const std::string& text, std::size_t atMost = kMaxTableRows + 1) {
  std::vector<std::pair<int, std::string>> lines;
  std::size_t at = 0;
  int number = 1;
  while (at < text.size() && lines.size() < atMost) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!Trim(line).empty()) lines.emplace_back(number, line);
    ++number;
    at = end + 1;
  }
  return lines;
}

// Tab, ";" or "," as the header line separates its fields (Excel writes ";"
// where the decimal separator is a comma).
char SeparatorOf(const std::string& header) {
  std::size_t best = 0;
  char separator = ',';
  for (const char candidate : {',', ';', '\t'}) {
    std::size_t count = 0;
    bool quoted = false;
    for (const char c : header) {
      if (c == '"') quoted = !quoted;
      if (!quoted && c == candidate) ++count;
    }
    if (count > best) best = count, separator = candidate;
  }
  return separator;
}

// TIA Portal's column names, English and German.
int ColumnOf(const std::vector<std::string>& header, std::initializer_list<const char*> names) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    for (const char* name : names) {
      if (Upper(Trim(header[i])) == Upper(name)) return static_cast<int>(i);
    }
  }
  return -1;
}

struct TagColumns {
  int Name = -1, Address = -1, Type = -1, Comment = -1;
};

TagColumns TagColumnsOf(const std::vector<std::string>& header) {
  TagColumns c;
  c.Name = ColumnOf(header, {"Name"});
  c.Address = ColumnOf(header, {"Logical Address", "Logische Adresse", "Address", "Adresse"});
  c.Type = ColumnOf(header, {"Data Type", "Datentyp"});
  c.Comment = ColumnOf(header, {"Comment", "Kommentar"});
  return c;
}

std::string FieldAt(const std::vector<std::string>& fields, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < fields.size() ? Trim(fields[index]) : std::string();
}

std::string FirstLineOf(const std::string& text) {
  const auto lines = Lines(text, 1);
  return lines.empty() ? std::string() : lines[0].second;
}

std::optional<TableKind> KindOf(const std::string& fileName, const std::string& text) {
  const std::string header = FirstLineOf(text);
  const std::vector<Record> first = DelimitedRecords(header, SeparatorOf(header));
  if (!first.empty()) {
    const TagColumns c = TagColumnsOf(first[0].Fields);
    if (c.Name >= 0 && c.Address >= 0) return TableKind::TagCsv;
  }
  const std::size_t dot = fileName.find_last_of('.');
  const std::string extension = dot == std::string::npos ? "" : Upper(fileName.substr(dot + 1));
  if (extension == "SDF" || (extension.empty() && StartsWith(Trim(header), "\""))) {
    // TIA Portal's own SDF: nine fields (name, %address, type, three HMI
    // flags, comment, "", a flag), its addresses with TIA's "%".
    const std::vector<Record> sdf = DelimitedRecords(header, ',');
    if (!sdf.empty() && sdf[0].Fields.size() == 9 && StartsWith(Trim(sdf[0].Fields[1]), "%")) return TableKind::TiaSdf;
    return TableKind::Sdf;
  }
  if (extension == "SEQ") return TableKind::Seq;
  if (extension == "ASC") return TableKind::Asc;
  if (extension == "CSV") return TableKind::TagCsv;
  const std::string line = Trim(header);
  const std::size_t comma = line.find(',');
  if (comma != std::string::npos && AllDigits(line.substr(0, comma))) return TableKind::Asc;
  if (StartsWith(line, "\"")) return TableKind::Sdf;
  if (header.find('\t') != std::string::npos) return TableKind::Seq;
  return std::nullopt;
}

// SDF: "symbol","address","type","comment", each field padded with blanks.
std::vector<Symbol> SdfSymbols(const std::string& text, std::vector<std::string>& notUnderstood) {
  std::vector<Symbol> symbols;
  for (const Record& r : DelimitedRecords(text, ',')) {
    if (r.Fields.size() < 2) {
      notUnderstood.push_back("line " + std::to_string(r.Line) + ": not \"symbol\",\"address\",\"type\",\"comment\"");
      continue;
    }
    symbols.push_back({r.Line, Trim(r.Fields[0]), Trim(r.Fields[1]), FieldAt(r.Fields, 2), FieldAt(r.Fields, 3)});
  }
  return symbols;
}

// TIA Portal's SDF: name, address, type, three HMI flags, comment, "", a flag.
std::vector<Symbol> TiaSdfSymbols(const std::string& text, std::vector<std::string>& notUnderstood) {
  std::vector<Symbol> symbols;
  for (const Record& r : DelimitedRecords(text, ',')) {
    if (r.Fields.size() != 9) {
      notUnderstood.push_back("line " + std::to_string(r.Line) + ": not the nine fields of TIA Portal's SDF");
      continue;
    }
    symbols.push_back({r.Line, Trim(r.Fields[0]), Trim(r.Fields[1]), Trim(r.Fields[2]), Trim(r.Fields[6])});
  }
  return symbols;
}

// SEQ: [TAB] address TAB symbol TAB comment; lines that begin with ";" are
// comments of the file.
std::vector<Symbol> SeqSymbols(const std::string& text, std::vector<std::string>& notUnderstood) {
  std::vector<Symbol> symbols;
  for (const auto& [number, line] : Lines(text)) {
    if (StartsWith(Trim(line), ";")) continue;
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (true) {
      const std::size_t tab = line.find('\t', at);
      fields.push_back(Trim(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at)));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (!fields.empty() && fields[0].empty()) fields.erase(fields.begin());
    if (fields.size() < 2 || fields[1].empty()) {
      notUnderstood.push_back("line " + std::to_string(number) + ": not address TAB symbol TAB comment");
      continue;
    }
    std::string comment = fields.size() > 2 ? fields[2] : "";
    if (StartsWith(comment, ";")) comment = Trim(comment.substr(1));
    symbols.push_back({number, fields[1], fields[0], "", comment});
  }
  return symbols;
}

// ASC: the record's length, a comma, then fixed columns: the symbol in 24
// characters, address and type in the next 22, the comment in the rest.
std::vector<Symbol> AscSymbols(const std::string& text, std::vector<std::string>& notUnderstood) {
  std::vector<Symbol> symbols;
  for (const auto& [number, line] : Lines(text)) {
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos || !AllDigits(Trim(line.substr(0, comma)))) {
      notUnderstood.push_back("line " + std::to_string(number) + ": not a record length and a comma");
      continue;
    }
    const std::string record = line.substr(comma + 1);
    Symbol symbol;
    symbol.Line = number;
    symbol.Name = Trim(record.substr(0, 24));
    const std::string middle = record.size() > 24 ? record.substr(24, 22) : "";
    symbol.Comment = record.size() > 46 ? Trim(record.substr(46)) : "";
    // "Q       0.0 BOOL", "T 2 TIMER", "MW     20 INT": the operand, its
    // number, then the type.
    std::vector<std::string> words;
    for (std::size_t at = 0; at < middle.size();) {
      while (at < middle.size() && middle[at] == ' ') ++at;
      std::size_t end = at;
      while (end < middle.size() && middle[end] != ' ') ++end;
      if (end > at) words.push_back(middle.substr(at, end - at));
      at = end;
    }
    std::size_t taken = words.empty() ? 0 : 1;
    if (words.size() > 1 && std::isalpha(static_cast<unsigned char>(words[0].back())) &&
        std::isdigit(static_cast<unsigned char>(words[1][0]))) {
      taken = 2;
    }
    for (std::size_t i = 0; i < taken; ++i) symbol.Address += words[i];
    for (std::size_t i = taken; i < words.size(); ++i) symbol.Type += (i > taken ? " " : "") + words[i];
    if (symbol.Name.empty()) {
      notUnderstood.push_back("line " + std::to_string(number) + ": no symbol in the first 24 characters");
      continue;
    }
    symbols.push_back(symbol);
  }
  return symbols;
}

// The symbols of a tag table's records, the first its header; "row" or
// "line" names a record's place in the findings. `dataColumns`, when given,
// says where the other records hold what the header's columns name.
std::vector<Symbol> TagSymbolsOf(const std::vector<Record>& records, const char* place,
                                 std::vector<std::string>& notUnderstood, std::string& fault,
                                 const TagColumns* dataColumns = nullptr) {
  std::vector<Symbol> symbols;
  if (records.empty()) return symbols;
  const TagColumns header = TagColumnsOf(records[0].Fields);
  const TagColumns c = dataColumns ? *dataColumns : header;
  if (header.Name >= 0 && header.Address < 0 && ColumnOf(records[0].Fields, {"Value", "Wert"}) >= 0) {
    fault =
        "user constants (names with values, no addresses): there is nothing to read in the PLC; export the PLC "
        "tags (the tag table) instead";
    return symbols;
  }
  if (ColumnOf(records[0].Fields, {"Connection", "Verbindung"}) >= 0 &&
      ColumnOf(records[0].Fields, {"PLC tag", "PLC Tag", "PLC-Variable"}) >= 0) {
    fault = "HMI tags (an HMI device's tags, each naming a PLC tag): export the PLC tags of the PLC instead";
    return symbols;
  }
  if (header.Name < 0 || header.Address < 0) {
    fault = std::string("the first ") + place +
            " names no columns \"Name\" and \"Logical Address\" (German: \"Logische Adresse\"): export the tag "
            "table from TIA Portal (its Export) and import the .xlsx as it comes, or keep TIA's header " +
            place + " in the CSV";
    return symbols;
  }
  for (std::size_t i = 1; i < records.size(); ++i) {
    const Record& r = records[i];
    const std::string name = FieldAt(r.Fields, c.Name);
    if (name.empty()) {
      notUnderstood.push_back(place + (" " + std::to_string(r.Line)) + ": no name");
      continue;
    }
    symbols.push_back(
        {r.Line, name, FieldAt(r.Fields, c.Address), FieldAt(r.Fields, c.Type), FieldAt(r.Fields, c.Comment)});
  }
  return symbols;
}

std::vector<Symbol> TagSymbols(const std::string& text, std::vector<std::string>& notUnderstood, std::string& fault) {
  return TagSymbolsOf(DelimitedRecords(text, SeparatorOf(FirstLineOf(text))), "line", notUnderstood, fault);
}

// A row's cells as fields, each at its column.
std::vector<std::string> FieldsOf(const SheetRow& row) {
  std::vector<std::string> fields;
  for (const auto& [column, text] : row.Cells) {
    fields.resize(static_cast<std::size_t>(column), std::string());
    fields.push_back(text);
  }
  return fields;
}

// A sheet's rows as records, the first row with a cell its header. The
// other rows keep only the four columns the import reads, in `kept`'s
// order, so that a header cell far to the right costs no memory in every
// row.
std::vector<Record> SheetRecords(const WorkbookSheet& sheet, TagColumns& kept) {
  std::vector<Record> records;
  if (sheet.Rows.empty()) return records;
  Record header{sheet.Rows[0].Number, FieldsOf(sheet.Rows[0])};
  const TagColumns c = TagColumnsOf(header.Fields);
  kept = {0, 1, 2, 3};
  records.push_back(std::move(header));
  for (std::size_t i = 1; i < sheet.Rows.size() && records.size() <= kMaxTableRows; ++i) {
    Record record{sheet.Rows[i].Number, std::vector<std::string>(4)};
    for (const auto& [column, text] : sheet.Rows[i].Cells) {
      const int columns[] = {c.Name, c.Address, c.Type, c.Comment};
      for (std::size_t k = 0; k < 4; ++k) {
        if (column == columns[k]) record.Fields[k] = text;
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

// TIA Portal's export: the sheet "PLC Tags", else the one sheet whose header
// names a logical address; the other sheets' kinds named when none is.
std::vector<Symbol> WorkbookSymbols(const std::string& content, std::vector<std::string>& notUnderstood,
                                    std::string& fault) {
  std::string problem;
  const std::optional<std::vector<WorkbookSheet>> sheets = ReadWorkbook(content, problem);
  if (!sheets) {
    fault = problem +
            ": export the tag table again from TIA Portal (Export, .xlsx), or save its sheet as CSV and "
            "import that";
    return {};
  }
  const WorkbookSheet* chosen = nullptr;
  for (const WorkbookSheet& sheet : *sheets) {
    if (CompareText(sheet.Name, "PLC Tags") == 0) chosen = &sheet;
  }
  std::vector<const WorkbookSheet*> withAddresses;
  for (const WorkbookSheet& sheet : *sheets) {
    if (!sheet.Rows.empty() && TagColumnsOf(FieldsOf(sheet.Rows[0])).Address >= 0) withAddresses.push_back(&sheet);
  }
  if (!chosen && withAddresses.size() == 1) chosen = withAddresses[0];
  if (!chosen && sheets->size() == 1) chosen = &sheets->front();
  if (!chosen) {
    fault = "an Excel workbook without a sheet \"PLC Tags\" and with " +
            std::string(withAddresses.empty() ? "no sheet" : "more than one sheet") +
            " whose first row names \"Logical Address\": export the PLC tag table from TIA Portal (Export, .xlsx), "
            "or save the one sheet to import as CSV";
    return {};
  }
  TagColumns kept;
  const std::vector<Record> records = SheetRecords(*chosen, kept);
  return TagSymbolsOf(records, "row", notUnderstood, fault, &kept);
}

ChannelOrderKey OrderOf(const Place& p) {
  return ChannelOrder(ByteAddress{p.Area, p.Db, p.Offset}, p.Bit);
}

// One channel line to be: the text up to ";" and what follows it.
struct ChannelLine {
  Place Location;
  std::string Address;  // as the line writes it
  std::string Name;     // the symbols' names
  std::string Meaning;  // meaning words; "" none
  std::string Comment;  // the symbols' comments
  std::string Tag;      // the sensor it belongs to, when split
};

// A comment whose first word a typed profile would take for a meaning word
// is set off with "- ".
std::string CommentText(const std::string& comment, bool typed) {
  if (comment.empty() || !typed) return comment;
  ValueMeaning probe;
  ApplyMeaningWords(";" + comment, probe);
  return HasMeaning(probe) || !probe.Problem.empty() ? "- " + comment : comment;
}

std::string LineText(const ChannelLine& c, bool typed) {
  std::string after = c.Meaning;
  for (const std::string& part : {c.Tag, CommentText(c.Comment, typed)}) {
    if (!part.empty()) after += (after.empty() ? "" : " ") + part;
  }
  return "* " + c.Address + ": " + c.Name + (after.empty() ? "" : ";" + after);
}

std::vector<ChannelLine> TypedLines(const std::vector<Importable>& items) {
  std::vector<ChannelLine> lines;
  for (const Importable& item : items) {
    ChannelLine line;
    line.Location = item.Location;
    line.Address = ProfileAddress(item.Location);
    line.Name = OneLine(item.Row->Name);
    line.Meaning = item.TypeWord;
    if (!item.Unit.empty()) line.Meaning += " unit=" + item.Unit;
    line.Comment = item.Row->Comment;
    lines.push_back(line);
  }
  return lines;
}

// One line per byte, naming the symbols it holds ("Start (bit 0), Counter
// (byte 1 of 2)").
std::vector<ChannelLine> ByteLines(const std::vector<Importable>& items) {
  std::map<std::tuple<int, std::int32_t, std::int32_t>, ChannelLine> bytes;
  for (const Importable& item : items) {
    const int size = std::max(item.Location.Size, 1);
    for (int k = 0; k < size; ++k) {
      Place place = item.Location;
      place.Offset += k;
      place.Bit = -1;
      place.Size = 1;
      if (place.Offset > kMaxProgramByteOffset) break;
      ChannelLine& line = bytes[{std::get<0>(OrderOf(place)), place.Db, place.Offset}];
      line.Location = place;
      line.Address = ByteLineAddress(item.Location, place.Offset);
      std::string part = OneLine(item.Row->Name);
      if (item.Location.Bit >= 0) part += " (bit " + std::to_string(item.Location.Bit) + ")";
      if (size > 1) part += " (byte " + std::to_string(k + 1) + " of " + std::to_string(size) + ")";
      // Thousands of symbols on one byte would otherwise gather without end.
      if (line.Name.size() <= kMaxGathered) line.Name += (line.Name.empty() ? "" : ", ") + part;
      const std::string& comment = item.Row->Comment;
      if (!comment.empty() && line.Comment.size() <= kMaxGathered && line.Comment.find(comment) == std::string::npos) {
        line.Comment += (line.Comment.empty() ? "" : " / ") + comment;
      }
    }
  }
  std::vector<ChannelLine> lines;
  for (auto& entry : bytes) lines.push_back(std::move(entry.second));
  return lines;
}

// The sensors' tags: the same width for each, so that none is part of
// another, and a stem no line holds already.
std::string TagStem(const std::vector<ChannelLine>& lines) {
  for (const char* stem : {"Sensor", "Group", "Part", "TvxGroup"}) {
    const bool used = std::any_of(lines.begin(), lines.end(), [&](const ChannelLine& c) {
      return (c.Address + c.Name + c.Comment).find(stem) != std::string::npos;
    });
    if (!used) return stem;
  }
  return "TvxGroupOf";
}

// The group's number in `width` digits at least: tags of one width are
// never part of one another (Sensor10 would select Sensor100).
std::string Numbered(std::size_t n, std::size_t width) {
  const std::string digits = std::to_string(n);
  return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
}

std::string Basename(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Text that is no UTF-8 and that, read as Windows-1252, shows letters that
// Western words seldom have: runs of À to ÿ (Cyrillic in 1251) or ¹ ³ ¿ œ
// inside words (Polish in 1250). A hint naming --encoding; "" when it reads
// as Western text.
std::string OtherCodePageHint(const std::string& text) {
  std::size_t run = 0, runs = 0, central = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    run = byte >= 0xC0 ? run + 1 : 0;
    if (run == 3) ++runs;
    const bool afterLetter = i > 0 && std::isalpha(static_cast<unsigned char>(text[i - 1]));
    if (afterLetter && (byte == 0xB9 || byte == 0xB3 || byte == 0xBF || byte == 0x9C || byte == 0x9F)) ++central;
  }
  if (runs > 0) {
    return "the text looks like Cyrillic (runs of letters from \"À\" to \"ÿ\" as Windows-1252 reads it): if names "
           "or comments look wrong, import again with --encoding 1251";
  }
  if (central > 0) {
    return "the text looks like a Central European language (\"¹\", \"³\", \"¿\" inside words as Windows-1252 "
           "reads it): if names or comments look wrong, import again with --encoding 1250";
  }
  return std::string();
}

// UTF-8 text with a few broken bytes (a name typed in another program,
// one byte of Windows-1252 pasted in): the lines that hold them, from 1.
// Nothing when the text is valid UTF-8, or when its broken bytes are as many
// as its letters beyond ASCII, as in Windows-1252 text.
std::optional<std::vector<int>> BrokenUtf8Lines(const std::string& text, bool markedUtf8) {
  std::size_t letters = 0, broken = 0;
  std::vector<int> lines;
  int line = 1;
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const std::size_t length = Utf8Length(text, at, code);
    if (length == 0) {
      ++broken;
      if (lines.empty() || lines.back() != line) lines.push_back(line);
      ++at;
      continue;
    }
    if (length > 1) ++letters;
    if (text[at] == '\n') ++line;
    at += length;
  }
  if (broken == 0 || (!markedUtf8 && letters <= broken)) return std::nullopt;
  return lines;
}

std::string WithLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

// A table as read: its kind, code page and symbols, its fields one line of
// UTF-8 each, and the lines that were no symbol.
struct ReadTable {
  TableKind Kind = TableKind::Sdf;
  int CodePage = kUtf8CodePage;
  std::string CodePageHint;      // "" none
  std::vector<int> BrokenLines;  // UTF-8 text: the lines with bytes that are no UTF-8
  std::vector<Symbol> Symbols;
  std::vector<std::string> NotUnderstood;
  const char* Place = "line";  // a symbol's place: "row" in a workbook
};

// Columns are cut in the file's own bytes; the profile is UTF-8, and no
// field brings a line end or another control character into it.
void AsProfileText(ReadTable& table) {
  for (Symbol& symbol : table.Symbols) {
    for (std::string* field : {&symbol.Name, &symbol.Address, &symbol.Type, &symbol.Comment}) {
      *field = OneLine(FromCodePage(*field, table.CodePage), true);
    }
  }
}

// Step 1: the text in its encoding, its kind and its symbols; "" in `fault`
// or the reason there is no table to import.
ReadTable ReadSymbols(const std::string& fileName, const std::string& content, const ImportOptions& options,
                      std::string& fault) {
  ReadTable table;
  if (StartsWith(content, "PK\x03\x04")) {
    // XML: always Unicode, whatever --encoding says.
    table.Kind = TableKind::TagXlsx;
    table.Place = "row";
    table.Symbols = WorkbookSymbols(content, table.NotUnderstood, fault);
    AsProfileText(table);
    return table;
  }
  if (StartsWith(content, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    fault =
        "an Excel file in the old format (.xls) or a workbook protected by a password: save it from Excel as "
        "an Excel workbook (.xlsx) without a password";
    return table;
  }
  // TIA's CSV comes with a UTF-8 byte-order mark, STEP 7's exports in
  // Windows-1252, Excel's "Unicode Text" in UTF-16 with its mark.
  std::string text = content;
  const bool markedUtf8 = StartsWith(content, "\xEF\xBB\xBF");
  if (StartsWith(content, "\xFF\xFE") || StartsWith(content, "\xFE\xFF")) {
    text = Utf16AsUtf8(content.substr(2), content[0] == '\xFE');
  } else if (StartsWith(content, "\xEF\xBB\xBF")) {
    text = content.substr(3);
  } else if (LooksLikeUtf16(content)) {
    fault =
        "UTF-16 text without a byte-order mark: save the table again as CSV (UTF-8), or as Unicode text with its "
        "mark, and import that";
    return table;
  }
  // Line ends of Windows (CR LF), Unix (LF) and the old Mac (CR alone).
  text = WithLineFeeds(text);
  const bool valid = IsValidUtf8(text);
  const std::optional<std::vector<int>> broken =
      valid ? std::nullopt : BrokenUtf8Lines(text, markedUtf8 || CodePageNamed(options.Encoding) == kUtf8CodePage);
  const bool utf8 = valid || broken;
  // The code page: as given, else UTF-8 when the text is UTF-8 (its mark,
  // or more letters beyond ASCII written as UTF-8 than broken bytes), else
  // Windows-1252 (with a hint when the text looks like another one's).
  table.CodePage = utf8 ? kUtf8CodePage : 1252;
  if (!options.Encoding.empty()) {
    const std::optional<int> named = CodePageNamed(options.Encoding);
    if (!named) {
      fault = "--encoding " + Quoted(OneLine(AsUtf8(options.Encoding), true)) +
              " is none of the code pages this tool reads: 1250 (Central European), 1251 (Cyrillic), 1252 "
              "(Western), 1253 (Greek), utf-8";
      return table;
    }
    table.CodePage = *named;
    if (table.CodePage == kUtf8CodePage && !utf8) {
      fault = "--encoding utf-8, but the table is no UTF-8 text: give its code page, such as --encoding 1252";
      return table;
    }
  }
  if (table.CodePage == kUtf8CodePage && broken) table.BrokenLines = *broken;
  if (options.Encoding.empty() && !utf8) table.CodePageHint = OtherCodePageHint(text);
  const std::optional<TableKind> kind = KindOf(fileName, text);
  if (!kind) {
    fault =
        "not a kind of symbol table this tool knows: give a STEP 7 export (.sdf, .seq, .asc) or a TIA Portal tag "
        "table saved as .csv";
    return table;
  }
  table.Kind = *kind;
  switch (table.Kind) {
    case TableKind::Sdf:
      table.Symbols = SdfSymbols(text, table.NotUnderstood);
      break;
    case TableKind::TiaSdf:
      table.Symbols = TiaSdfSymbols(text, table.NotUnderstood);
      break;
    case TableKind::Seq:
      table.Symbols = SeqSymbols(text, table.NotUnderstood);
      break;
    case TableKind::Asc:
      table.Symbols = AscSymbols(text, table.NotUnderstood);
      break;
    case TableKind::TagCsv:
      table.Symbols = TagSymbols(text, table.NotUnderstood, fault);
      break;
    case TableKind::TagXlsx:  // read above, never from text
      break;
  }
  AsProfileText(table);
  return table;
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

// A typed line's name whose last words a typed profile reads as meaning
// words ("Speed INT", "Tank unit=bar": blanks are allowed in TIA's names)
// keeps them in parentheses, joined, as one word that is none: "Speed
// (INT)", "Oven (REAL_unit=C)".
std::string NameThatReads(const std::string& address, const std::string& name) {
  if (MeaningWordsInTheName("* " + address + ": " + name).empty()) return name;
  const std::size_t cut = NameBeforeMeaningWords(name);
  std::string words = Trim(name.substr(cut));
  for (char& c : words) {
    if (c == ' ') c = '_';
  }
  return Trim(name.substr(0, cut)) + " (" + words + ")";
}

// Step 3: names cut to fit a channel line and numbered to stay unique; the
// names changed, for the findings.
void NameLines(std::vector<ChannelLine>& lines, bool typed, std::vector<std::string>& cut,
               std::vector<std::string>& renamed, std::vector<std::string>& reworded) {
  std::set<std::string> names;
  // The number each repeated "address: name" tries next, so that thousands
  // of repeats are numbered in one pass each, not from 2 every time.
  std::map<std::string, int> nextNumber;
  for (ChannelLine& line : lines) {
    if (line.Name.empty()) line.Name = line.Address;
    const std::size_t fixed = line.Address.size() + 2 + (line.Meaning.empty() ? 0 : 1 + line.Meaning.size());
    std::string whole = line.Name;
    if (typed) {
      const std::string readable = NameThatReads(line.Address, whole);
      if (readable != whole)
        reworded.push_back(line.Address + ": " + whole + "\" as \"" + line.Address + ": " + readable);
      whole = readable;
    }
    line.Name = CutTo(whole, kEntryBytes - fixed);
    if (line.Name != whole) cut.push_back(line.Address + ": " + whole);
    if (names.insert(line.Address + ": " + line.Name).second) continue;
    renamed.push_back(line.Address + ": " + whole);
    for (int& n = nextNumber.try_emplace(line.Address + ": " + whole, 2).first->second;; ++n) {
      const std::string suffix = " (" + std::to_string(n) + ")";
      line.Name = CutTo(whole, kEntryBytes - fixed - suffix.size()) + suffix;
      if (names.insert(line.Address + ": " + line.Name).second) break;
    }
  }
}

// Step 4: more than a sensor's channels get one tag per group of them, all
// of one width; the groups as the findings list them ("" for one sensor).
std::string SplitIntoSensors(std::vector<ChannelLine>& lines) {
  const std::size_t sensors = (lines.size() + kChannelsPerSensor - 1) / kChannelsPerSensor;
  std::string splitText;
  if (sensors <= 1) return splitText;
  const std::string stem = TagStem(lines);
  const std::size_t width = std::max<std::size_t>(2, std::to_string(sensors).size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i].Tag = stem + Numbered(i / kChannelsPerSensor + 1, width);
  }
  for (std::size_t s = 0; s < sensors; ++s) {
    const std::size_t first = s * kChannelsPerSensor;
    const std::size_t last = std::min(lines.size(), first + kChannelsPerSensor) - 1;
    splitText += "    Slct=" + lines[first].Tag + ": " + std::to_string(last - first + 1) + " channels, " +
                 lines[first].Address + " to " + lines[last].Address + "\n";
  }
  return splitText;
}

// Step 5: the profile's text, CR LF.
std::string ProfileText(const std::string& fileName, const ReadTable& table, const std::vector<ChannelLine>& lines,
                        const std::vector<NotRead>& notRead, const ImportOptions& options) {
  const std::string shownName = fileName.substr(fileName.find_last_of("/\\") + 1);
  const bool tagTable =
      table.Kind == TableKind::TagCsv || table.Kind == TableKind::TiaSdf || table.Kind == TableKind::TagXlsx;
  std::string p;
  const auto add = [&p](const std::string& line) { p += line + "\r\n"; };
  add("; Written by tervalunx-check --import from " + OneLine(AsUtf8(shownName), true) + ", " + KindName(table.Kind) +
      ": " + std::to_string(table.Symbols.size()) + " symbols, " + std::to_string(lines.size()) + " channel lines.");
  if (options.Address.empty()) {
    add("; Write the PLC's address in the IP-Addr line (" + std::string(kPlaceholderAddress) +
        " is a placeholder), or delete that line and give the sensor Host=%host in its parameters.");
  }
  add(tagTable ? "; An S7-1200 or S7-1500 answers at rack 0, slot 1 and must allow PUT/GET access; an S7-300 at "
                 "slot 2."
               : "; An S7-300 answers at rack 0, slot 2; an S7-400 at its CPU's slot (tervalunx-check --plc finds "
                 "it).");
  add("IP-Addr....: " + (options.Address.empty() ? std::string(kPlaceholderAddress) : options.Address));
  add("SPS-Rack...: 0");
  add(std::string("SPS-Slot...: ") + (tagTable ? "1" : "2"));
  add(std::string("SPS-Type...: ") + (tagTable ? "S7-1500" : "S7-300"));
  add("Description: " + OneLine(CutTo(AsUtf8(Basename(fileName)), kEntryBytes)));
  if (options.Typed) add(std::string(kTypedValuesKey) + kTypedValuesWord);
  if (!lines.empty() && !lines.front().Tag.empty()) {
    add("; More than " + std::to_string(kChannelsPerSensor) +
        " channels: one sensor per tag, each with its own Slct= word (Slct=" + lines.front().Tag +
        " to Slct=" + lines.back().Tag + ").");
  }
  add("");
  for (const ChannelLine& line : lines) add(LineText(line, options.Typed));
  if (!notRead.empty()) {
    add("");
    add("; Symbols the sensor cannot read, listed here and not imported:");
    for (const NotRead& n : notRead) {
      const Symbol& s = *n.Row;
      const std::string where = Trim(s.Address + " " + s.Type);
      add("; " + s.Name + (where.empty() ? "" : " (" + where + ")") + ": " + n.Why);
    }
  }
  return p;
}

}  // namespace

ImportResult ImportSymbolTable(const std::string& fileName, const std::string& content, const ImportOptions& options) {
  ImportResult result;
  const std::string shownName = fileName.substr(fileName.find_last_of("/\\") + 1);
  const auto fail = [&](const std::string& text) {
    result.Findings += "tervalunx-check: " + shownName + ": " + text + "\n";
    result.Status = 2;
    return result;
  };
  if (!options.Address.empty() && ConnectionAddressOf(options.Address) == kRejectedAddress) {
    return fail("--address " + Quoted(OneLine(AsUtf8(options.Address), true)) +
                " is not a PLC's IPv4 address (four numbers from 0 to 255 with points between them, such as "
                "192.168.0.1): give the address, or leave --address out and give the sensor Host=%host");
  }
  std::string fault;
  const ReadTable table = ReadSymbols(fileName, content, options, fault);
  if (!fault.empty()) return fail(fault);
  if (table.Symbols.size() + table.NotUnderstood.size() > kMaxTableRows) {
    return fail("more than " + std::to_string(kMaxTableRows / 1000) +
                ",000 rows, more than a PLC program's symbol table holds: split the table into parts and import "
                "each");
  }
  std::vector<Importable> items;
  std::vector<NotRead> notRead;
  ClassifySymbols(table.Symbols, items, notRead);
  std::vector<ChannelLine> lines = options.Typed ? TypedLines(items) : ByteLines(items);
  std::vector<std::string> cut, renamed, reworded;
  NameLines(lines, options.Typed, cut, renamed, reworded);
  const std::string splitText = SplitIntoSensors(lines);
  result.Profile = ProfileText(fileName, table, lines, notRead, options);
  const std::string description = OneLine(CutTo(AsUtf8(Basename(fileName)), kEntryBytes));
  const bool split = !splitText.empty();

  std::string& f = result.Findings;
  f += "tervalunx-check: " + shownName + " read as " + KindName(table.Kind) +
       (table.CodePage == kUtf8CodePage ? "" : ", Windows-" + std::to_string(table.CodePage) + " text") + ": " +
       std::to_string(table.Symbols.size()) + " symbols, " + std::to_string(lines.size()) + " channel lines" +
       (options.Typed ? " (typed)" : " (one per byte)") + "\n";
  if (!table.CodePageHint.empty()) f += "  " + table.CodePageHint + "\n";
  if (!table.BrokenLines.empty()) {
    std::string where;
    for (std::size_t i = 0; i < table.BrokenLines.size() && i < 10; ++i) {
      where += (i == 0 ? "" : ", ") + std::to_string(table.BrokenLines[i]);
    }
    if (table.BrokenLines.size() > 10) where += " and " + std::to_string(table.BrokenLines.size() - 10) + " more";
    f += std::string("  the table is UTF-8 but for bytes that are no UTF-8, shown as \"\xEF\xBF\xBD\", on ") +
         (table.BrokenLines.size() == 1 ? "line " : "lines ") + where +
         ": correct those names or comments in the PLC program and export again, or write them in the profile\n";
  }
  if (!notRead.empty()) {
    f += "  not read, listed as comment lines at the end of the profile:\n";
    for (const NotRead& n : notRead) {
      f += std::string("    ") + table.Place + " " + std::to_string(n.Row->Line) + " " + Quoted(n.Row->Name) + ": " +
           n.Why + "\n";
    }
  }
  for (const std::string& line : table.NotUnderstood) f += "  not understood, passed over: " + line + "\n";
  for (const std::string& name : cut) f += "  name cut to fit a channel line: " + Quoted(name) + "\n";
  for (const std::string& name : renamed) f += "  name numbered to stay unique: " + Quoted(name) + "\n";
  for (const std::string& name : reworded) {
    f += "  name written so that the sensor does not read its last words as meaning words: " + Quoted(name) + "\n";
  }
  if (!splitText.empty()) {
    f += "  " + std::to_string(lines.size()) + " channels: the monitoring server takes " +
         std::to_string(kChannelsPerSensor) + " per sensor; the lines carry one tag per sensor:\n" + splitText;
  }
  if (lines.empty()) {
    result.Profile.clear();
    f += "  no symbol the sensor can read: no profile written\n";
    result.Status = 2;
    return result;
  }
  if (result.Profile.size() > kMaxProfileBytes) {
    const std::size_t mebibytes = result.Profile.size() >> 20;
    result.Profile.clear();
    f += "  the profile would be " + std::to_string(mebibytes) +
         " MiB, more than the 8 MiB the sensor reads: no profile written; import with --typed (one line per "
         "value, not per byte), or split the table into parts and import each\n";
    result.Status = 2;
    return result;
  }
  // The profile's name as the sensor's first parameter: the --output file's, else the one to save it as.
  const std::string profileName = options.Output.empty()
                                      ? description + ".Prf"
                                      : OneLine(AsUtf8(options.Output.substr(options.Output.find_last_of("/\\") + 1)));
  f += "  next: " +
       (options.Output.empty() ? "save the output as " + profileName + " in the sensor's folder"
                               : "keep " + profileName + " in the sensor's folder") +
       (options.Address.empty() ? ", write the PLC's address" : "") + ", then run tervalunx-check " + profileName +
       " " + (split ? "Slct=" + lines.front().Tag : std::string("Slct=All")) + "\n";
  result.Status = notRead.empty() && table.NotUnderstood.empty() && table.BrokenLines.empty() ? 0 : 1;
  return result;
}

ImportResult ImportSymbolFile(const ImportOptions& options) {
  std::string content;
  try {
    platform::File file = platform::OpenForReading(options.Path);
    char buffer[65536];
    while (const std::size_t got = platform::ReadBytes(file, buffer, sizeof buffer)) {
      content.append(buffer, got);
      if (content.size() > kMaxProfileBytes) throw UnhandledFailure(options.Path + " is larger than 8 MiB");
    }
  } catch (const UnhandledFailure& failure) {
    ImportResult result;
    result.Findings = std::string("tervalunx-check: ") + failure.what() + "\n";
    result.Status = 2;
    return result;
  }
  return ImportSymbolTable(options.Path, content, options);
}

}  // namespace tervalunx
