#include "import/symbol_import.h"

#include <algorithm>
#include <map>

#include "common/failure.h"
#include "common/text.h"
#include "common/text_lines.h"
#include "import/block_source.h"
#include "import/import_steps.h"
#include "platform/platform.h"
#include "plc/plc_connection.h"

namespace tervalunx {

namespace importing {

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
    case TableKind::BlockSource:
      return "a data block source";
    default:
      return "a TIA Portal PLC tag table (CSV)";
  }
}

std::optional<TableKind> KindOf(const std::string& fileName, const std::string& text) {
  const std::size_t period = fileName.find_last_of('.');
  const std::string suffix = period == std::string::npos ? "" : Upper(fileName.substr(period + 1));
  if (suffix == "DB" || suffix == "UDT" || suffix == "AWL" || suffix == "SCL" || LooksLikeBlockSource(text))
    return TableKind::BlockSource;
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

std::string Basename(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Step 1: the text in its encoding, its kind and its symbols; "" in `fault`
// or the reason there is no table to import.
Result<ReadTable> ReadSymbols(const std::string& fileName, const std::string& content, const ImportOptions& options) {
  ReadTable table;
  if (StartsWith(content, "PK\x03\x04")) {
    // XML: always Unicode, whatever --encoding says.
    table.Kind = TableKind::TagXlsx;
    table.Place = "row";
    const Result<std::vector<Symbol>> symbols = WorkbookSymbols(content, table.NotUnderstood);
    if (!symbols) return Result<ReadTable>::Failure(symbols.Reason());
    table.Symbols = *symbols;
    AsProfileText(table);
    return table;
  }
  if (StartsWith(content, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    return Result<ReadTable>::Failure(
        "an Excel file in the old format (.xls) or a workbook protected by a password: save it from Excel as "
        "an Excel workbook (.xlsx) without a password");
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
    return Result<ReadTable>::Failure(
        "UTF-16 text without a byte-order mark: save the table again as CSV (UTF-8), or as Unicode text with its "
        "mark, and import that");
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
      return Result<ReadTable>::Failure(
          "--encoding " + Quoted(OneLine(AsUtf8(options.Encoding), true)) +
          " is none of the code pages this tool reads: 1250 (Central European), 1251 (Cyrillic), 1252 "
          "(Western), 1253 (Greek), utf-8");
    }
    table.CodePage = *named;
    if (table.CodePage == kUtf8CodePage && !utf8) {
      return Result<ReadTable>::Failure(
          "--encoding utf-8, but the table is no UTF-8 text: give its code page, such as --encoding 1252");
    }
  }
  if (table.CodePage == kUtf8CodePage && broken) table.BrokenLines = *broken;
  if (options.Encoding.empty() && !utf8) table.CodePageHint = OtherCodePageHint(text);
  const std::optional<TableKind> kind = KindOf(fileName, text);
  if (!kind) {
    return Result<ReadTable>::Failure(
        "not a kind of symbol table this tool knows: give a STEP 7 export (.sdf, .seq, .asc) or a TIA Portal tag "
        "table saved as .csv");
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
    case TableKind::TagCsv: {
      const Result<std::vector<Symbol>> symbols = TagSymbols(text, table.NotUnderstood);
      if (!symbols) return Result<ReadTable>::Failure(symbols.Reason());
      table.Symbols = *symbols;
      break;
    }
    case TableKind::TagXlsx:  // read above, never from text
      break;
    case TableKind::BlockSource: {
      // The user types' sources first, each as text in its own encoding; a
      // symbol table among them numbers the blocks a source names only by
      // their names ("Boiler" is DB 12).
      std::vector<SourceText> sources;
      std::map<std::string, int> numbers;
      for (const auto& other : options.OtherSources) {
        const std::string shown = other.first.substr(other.first.find_last_of("/\\") + 1);
        const std::string bytes = StartsWith(other.second, "\xEF\xBB\xBF") ? other.second.substr(3) : other.second;
        if (KindOf(other.first, AsUtf8(WithLineFeeds(bytes))) != TableKind::BlockSource) {
          ImportOptions alone;
          alone.Encoding = options.Encoding;
          const Result<ReadTable> symbols = ReadSymbols(other.first, other.second, alone);
          if (!symbols) return Result<ReadTable>::Failure(shown + ": " + symbols.Reason());
          for (const Symbol& symbol : symbols->Symbols) {
            std::string address;
            for (const char c : Upper(symbol.Address)) {
              if (static_cast<unsigned char>(c) > 32 && c != '%') address += c;
            }
            if (StartsWith(address, "DB") && AllDigits(address.substr(2)) && address.size() > 2 && address.size() <= 7)
              numbers[symbol.Name] = std::stoi(address.substr(2));
          }
          continue;
        }
        sources.push_back({shown, AsUtf8(WithLineFeeds(bytes))});
      }
      sources.push_back({fileName.substr(fileName.find_last_of("/\\") + 1), text});
      const Result<SourceBlocks> blocks = ReadBlockSources(sources, options.Db, numbers);
      if (!blocks) return Result<ReadTable>::Failure(blocks.Reason());
      table.Symbols = blocks->Symbols;
      table.NotUnderstood = blocks->PassedOver;
      table.BlockLengths = blocks->Lengths;
      break;
    }
  }
  AsProfileText(table);
  return table;
}

}  // namespace importing

using namespace importing;

ImportResult ImportSymbolTable(const std::string& fileName, const std::string& content, const ImportOptions& given) {
  ImportResult result;
  const std::string shownName = fileName.substr(fileName.find_last_of("/\\") + 1);
  const auto fail = [&](const std::string& text) {
    result.Findings += "tervalunx-check: " + shownName + ": " + text + "\n";
    result.Status = 2;
    return result;
  };
  if (!given.Address.empty() && ConnectionAddressOf(given.Address) == kRejectedAddress) {
    return fail("--address " + Quoted(OneLine(AsUtf8(given.Address), true)) +
                " is not a PLC's IPv4 address (four numbers from 0 to 255 with points between them, such as "
                "192.168.0.1): give the address, or leave --address out and give the sensor Host=%host");
  }
  const Result<ReadTable> read = ReadSymbols(fileName, content, given);
  if (!read) return fail(read.Reason());
  const ReadTable& table = *read;
  if (table.Kind != TableKind::BlockSource && !given.OtherSources.empty()) {
    return fail(
        "more files after the first are the sources of a data block's user types; a symbol table is "
        "imported alone");
  }
  // A block's source gives every member's type: its lines are typed.
  ImportOptions options = given;
  options.Typed = given.Typed || table.Kind == TableKind::BlockSource;
  if (table.Symbols.size() + table.NotUnderstood.size() > kMaxTableRows) {
    return fail("more than " + std::to_string(kMaxTableRows / 1000) +
                ",000 rows, more than a PLC program's symbol table holds: split the table into parts and import "
                "each");
  }
  std::vector<Importable> items;
  std::vector<NotRead> notRead;
  ClassifySymbols(table.Symbols, items, notRead);
  // A byte line cannot hold a timer or a counter, and an S7-1200 or S7-1500
  // (a TIA Portal table) does not serve its timers and counters to S7
  // communication.
  const bool tia =
      table.Kind == TableKind::TagCsv || table.Kind == TableKind::TagXlsx || table.Kind == TableKind::TiaSdf;
  if (!options.Typed || tia) {
    const auto element = [](const Importable& item) { return IsElementArea(item.Location.Area); };
    for (const Importable& item : items) {
      if (!element(item)) continue;
      const std::string what = item.Location.Area == 'T' ? "timer" : "counter";
      notRead.push_back({item.Row, tia ? "a " + what +
                                             " of an S7-1200 or S7-1500, which S7 communication cannot read: copy "
                                             "its value into a data block and import that tag"
                                       : "a " + what + ", which only a typed profile reads: import with --typed"});
    }
    items.erase(std::remove_if(items.begin(), items.end(), element), items.end());
  }
  if (!options.Typed) {
    // A text as byte lines would be a line per character, a date a line
    // per BCD byte.
    const auto kind = [](const Importable& item) {
      ValueMeaning meaning = ParseTypedAddress("MB0")->Meaning;
      ApplyMeaningWords(";" + item.TypeWord, meaning);
      return meaning.Kind;
    };
    const auto typedOnly = [&](const Importable& item) {
      return item.TypeWord.find('[') != std::string::npos || kind(item) == ValueKind::Stamp;
    };
    for (const Importable& item : items) {
      if (!typedOnly(item)) continue;
      notRead.push_back({item.Row, (kind(item) == ValueKind::Stamp ? "a date or time of day (" : "a text (") +
                                       item.TypeWord + "), which only a typed profile reads: import with --typed"});
    }
    items.erase(std::remove_if(items.begin(), items.end(), typedOnly), items.end());
  }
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
  const bool source = table.Kind == TableKind::BlockSource;
  for (const auto& block : table.BlockLengths) {
    f += "  DB" + std::to_string(block.first) + " laid out with standard access: " + std::to_string(block.second) +
         " bytes\n";
  }
  for (const std::string& line : table.NotUnderstood)
    f += std::string(source ? "  block passed over, " : "  not understood, passed over: ") + line + "\n";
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

namespace {
constexpr const char* kBlockLengthStart = "; DB";

// A file's bytes, at most 8 MiB (the profile's own bound).
std::string ReadWholeFile(const std::string& path) {
  std::string content;
  platform::File file = platform::OpenForReading(path);
  char buffer[65536];
  while (const std::size_t got = platform::ReadBytes(file, buffer, sizeof buffer)) {
    content.append(buffer, got);
    if (content.size() > kMaxProfileBytes) throw UnhandledFailure(path + " is larger than 8 MiB");
  }
  return content;
}

// The user types a block source names and no given file holds, from their
// own sources beside it (TIA Portal names each NAME.udt), and theirs in
// turn; each file once, at most kMaxTypeFiles.
void AddTypesBeside(const std::string& path, const std::string& content, ImportOptions& options) {
  constexpr std::size_t kMaxTypeFiles = 256;
  const std::size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // The types defined already (in the source, in the files given) are not looked for.
  std::vector<std::string> defined, pending;
  const auto take = [&](const std::string& text) {
    const UserTypeNames names = UserTypesOf(text);
    defined.insert(defined.end(), names.Defined.begin(), names.Defined.end());
    pending.insert(pending.end(), names.Used.begin(), names.Used.end());
  };
  for (const auto& other : options.OtherSources) take(other.second);
  take(content);
  while (!pending.empty() && options.OtherSources.size() < kMaxTypeFiles) {
    const std::string name = pending.back();
    pending.pop_back();
    if (std::find(defined.begin(), defined.end(), name) != defined.end()) continue;
    defined.push_back(name);  // looked for once, found or not
    std::string text;
    try {
      text = ReadWholeFile(folder + name + ".udt");
    } catch (const UnhandledFailure&) {
      continue;  // not beside it: the import names the type that is missing
    }
    take(text);
    options.OtherSources.insert(options.OtherSources.begin(), {folder + name + ".udt", text});
  }
}

constexpr const char* kBlockLengthMiddle = " as its source lays it out (standard access): ";
constexpr const char* kBlockLengthEnd = " bytes.";
}  // namespace

std::string BlockLengthComment(int db, int bytes) {
  return kBlockLengthStart + std::to_string(db) + kBlockLengthMiddle + std::to_string(bytes) + kBlockLengthEnd;
}

std::optional<std::pair<int, int>> BlockLengthOfComment(const std::string& line) {
  const std::string start = kBlockLengthStart, middle = kBlockLengthMiddle, end = kBlockLengthEnd;
  const std::size_t at = line.find(middle);
  if (!StartsWith(line, start) || at == std::string::npos || line.size() < at + middle.size() + end.size() ||
      line.compare(line.size() - end.size(), end.size(), end) != 0)
    return std::nullopt;
  const std::string db = line.substr(start.size(), at - start.size());
  const std::string bytes = line.substr(at + middle.size(), line.size() - end.size() - at - middle.size());
  if (!AllDigits(db) || !AllDigits(bytes) || db.empty() || bytes.empty() || db.size() > 5 || bytes.size() > 6)
    return std::nullopt;
  return std::make_pair(std::stoi(db), std::stoi(bytes));
}

ImportResult ImportSymbolFile(const ImportOptions& options) {
  std::string content;
  ImportOptions withSources = options;
  try {
    content = ReadWholeFile(options.Path);
    for (const std::string& path : options.OtherPaths) withSources.OtherSources.emplace_back(path, ReadWholeFile(path));
    if (KindOf(options.Path, content) == TableKind::BlockSource) AddTypesBeside(options.Path, content, withSources);
  } catch (const UnhandledFailure& failure) {
    ImportResult result;
    result.Findings = std::string("tervalunx-check: ") + failure.what() + "\n";
    result.Status = 2;
    return result;
  }
  return ImportSymbolTable(options.Path, content, withSources);
}

}  // namespace tervalunx
