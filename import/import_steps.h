#pragma once
// The import's shared steps and what they hand each other: a table read
// as symbols, each classified as a place and a type, channel lines named,
// split over sensors and written as a profile. Inside the import only.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/byte_address.h"
#include "common/code_pages.h"
#include "common/result.h"
#include "import/symbol_import.h"
#include "import/workbook.h"

namespace tervalunx::importing {

// The monitoring server's channels per sensor; more are split over sensors.
inline constexpr std::size_t kChannelsPerSensor = 50;

// A channel line's text after "* " that the sensor keeps for the name and
// the meaning words.
inline constexpr std::size_t kEntryBytes = 99;

inline constexpr const char* kPlaceholderAddress = "192.0.2.1";

// Rows of a table (symbols and lines not understood): a PLC program's
// symbol table holds tens of thousands at most; the bound keeps what a
// table of tiny rows expands to in memory within reach.
inline constexpr std::size_t kMaxTableRows = 200000;

// Fields of one record: a tag table has a dozen columns.
inline constexpr std::size_t kMaxFields = 256;

// What one byte line gathers of the names and comments of the symbols it
// holds; the line keeps far less.
inline constexpr std::size_t kMaxGathered = 1024;

enum class TableKind { Sdf, TiaSdf, Seq, Asc, TagCsv, TagXlsx, BlockSource };

// One row of the table as written, its fields trimmed.
struct Symbol {
  int Line = 0;  // where the row begins, from 1
  std::string Name, Address, Type, Comment;
};

// Where a symbol lives in the PLC.
struct Place {
  char Area = 0;               // 'E' inputs, 'A' outputs, 'M' flags, 'D' a data block
  std::int32_t Db = 0;         // the data block, for 'D'
  std::int32_t Offset = 0;     // byte offset, from 0
  int Bit = -1;                // 0 to 7 for a bit, -1 otherwise
  int Size = 0;                // bytes of a byte, word or double word; 0 for a bit
  bool FromFirstByte = false;  // written at its first byte's address (an 8-byte value, a text, a DTL)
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

// The size a data type needs (0 a bit), the typed line's type word and unit;
// nothing, with the reason, for a type the sensor cannot show as a number.
struct TypeForm {
  int Size;
  std::string Word;  // the typed line's type word; "" when the address says it
  std::string Unit;
};

// Records of a delimited text: fields split at `separator` outside double
// quotes, "" inside quotes a quote, a quoted field may span lines; blanks
// before an opening quote are dropped (STEP 7's manual writes ", " between
// fields).
struct Record {
  int Line = 0;
  std::vector<std::string> Fields;
};

struct TagColumns {
  int Name = -1, Address = -1, Type = -1, Comment = -1;
};

// One channel line to be: the text up to ";" and what follows it.
struct ChannelLine {
  Place Location;
  std::string Address;  // as the line writes it
  std::string Name;     // the symbols' names
  std::string Meaning;  // meaning words; "" none
  std::string Comment;  // the symbols' comments
  std::string Tag;      // the sensor it belongs to, when split
};

// A table as read: its kind, code page and symbols, its fields one line of
// UTF-8 each, and the lines that were no symbol.
struct ReadTable {
  TableKind Kind = TableKind::Sdf;
  int CodePage = kUtf8CodePage;
  std::string CodePageHint;      // "" none
  std::vector<int> BrokenLines;  // UTF-8 text: the lines with bytes that are no UTF-8
  std::vector<Symbol> Symbols;
  std::vector<std::string> NotUnderstood;
  const char* Place = "line";                     // a symbol's place: "row" in a workbook
  std::vector<std::pair<int, int>> BlockLengths;  // a block source: each data block laid out and its bytes
};

bool AllDigits(const std::string& text);

// A text for one line: no control characters, no ";" (it would end the
// channel's name).
std::string OneLine(const std::string& text, bool keepSemicolons = false);

// At most `bytes` bytes of UTF-8 text, cut between characters, "..." where cut.
std::string CutTo(const std::string& text, std::size_t bytes);

std::vector<Record> DelimitedRecords(const std::string& text, char separator);

// The lines that hold more than blanks, with their numbers (from 1); at
// most one more than a table may have, so that the caller can refuse it.
std::vector<std::pair<int, std::string>> Lines(const std::string& text, std::size_t atMost = kMaxTableRows + 1);

// Tab, ";" or "," as the header line separates its fields (Excel writes ";"
// where the decimal separator is a comma).
char SeparatorOf(const std::string& header);

// TIA Portal's column names, English and German.
int ColumnOf(const std::vector<std::string>& header, std::initializer_list<const char*> names);

TagColumns TagColumnsOf(const std::vector<std::string>& header);

std::string FieldAt(const std::vector<std::string>& fields, int index);

std::string FirstLineOf(const std::string& text);

// Text that is no UTF-8 and that, read as Windows-1252, shows letters that
// Western words seldom have: runs of À to ÿ (Cyrillic in 1251) or ¹ ³ ¿ œ
// inside words (Polish in 1250). A hint naming --encoding; "" when it reads
// as Western text.
std::string OtherCodePageHint(const std::string& text);

// UTF-8 text with a few broken bytes (a name typed in another program,
// one byte of Windows-1252 pasted in): the lines that hold them, from 1.
// Nothing when the text is valid UTF-8, or when its broken bytes are as many
// as its letters beyond ASCII, as in Windows-1252 text.
std::optional<std::vector<int>> BrokenUtf8Lines(const std::string& text, bool markedUtf8);

std::string WithLineFeeds(const std::string& text);

// Columns are cut in the file's own bytes; the profile is UTF-8, and no
// field brings a line end or another control character into it.
void AsProfileText(ReadTable& table);

// SDF: "symbol","address","type","comment", each field padded with blanks.
std::vector<Symbol> SdfSymbols(const std::string& text, std::vector<std::string>& notUnderstood);

// TIA Portal's SDF: name, address, type, three HMI flags, comment, "", a flag.
std::vector<Symbol> TiaSdfSymbols(const std::string& text, std::vector<std::string>& notUnderstood);

// SEQ: [TAB] address TAB symbol TAB comment; lines that begin with ";" are
// comments of the file.
std::vector<Symbol> SeqSymbols(const std::string& text, std::vector<std::string>& notUnderstood);

// ASC: the record's length, a comma, then fixed columns: the symbol in 24
// characters, address and type in the next 22, the comment in the rest.
std::vector<Symbol> AscSymbols(const std::string& text, std::vector<std::string>& notUnderstood);

// The symbols of a tag table's records, the first its header; "row" or
// "line" names a record's place in the findings. `dataColumns`, when given,
// says where the other records hold what the header's columns name.
Result<std::vector<Symbol>> TagSymbolsOf(const std::vector<Record>& records, const char* place,
                                         std::vector<std::string>& notUnderstood,
                                         const TagColumns* dataColumns = nullptr);

Result<std::vector<Symbol>> TagSymbols(const std::string& text, std::vector<std::string>& notUnderstood);

// A row's cells as fields, each at its column.
std::vector<std::string> FieldsOf(const SheetRow& row);

// A sheet's rows as records, the first row with a cell its header. The
// other rows keep only the four columns the import reads, in `kept`'s
// order, so that a header cell far to the right costs no memory in every
// row.
std::vector<Record> SheetRecords(const WorkbookSheet& sheet, TagColumns& kept);

// TIA Portal's export: the sheet "PLC Tags", else the one sheet whose header
// names a logical address; the other sheets' kinds named when none is.
Result<std::vector<Symbol>> WorkbookSymbols(const std::string& content, std::vector<std::string>& notUnderstood);

// The address in either language's mnemonics, with or without TIA's "%"
// and blanks (E 0.3, I 0.3, %I0.3, MW 20, DB5.DBD20); the reason when the
// sensor cannot read what it names.
Result<Place> ParseAddress(const std::string& written);

// The address as a profile line writes it (German letters, no blanks).
std::string ProfileAddress(const Place& p);

std::string ByteLineAddress(const Place& p, std::int32_t offset);

Result<TypeForm> TypeOf(const std::string& written);

std::string SizeText(int size);

// A symbol as the sensor can read it, or why it cannot.
Result<Importable> Classify(const Symbol& symbol);

ChannelOrderKey OrderOf(const Place& p);

// Step 2: each symbol a channel-to-be, in the sensor's order, or listed with
// the reason it cannot be one.
void ClassifySymbols(const std::vector<Symbol>& symbols, std::vector<Importable>& items, std::vector<NotRead>& notRead);

// A comment whose first word a typed profile would take for a meaning word
// is set off with "- ".
std::string CommentText(const std::string& comment, bool typed);

std::string LineText(const ChannelLine& c, bool typed);

std::vector<ChannelLine> TypedLines(const std::vector<Importable>& items);

// One line per byte, naming the symbols it holds ("Start (bit 0), Counter
// (byte 1 of 2)").
std::vector<ChannelLine> ByteLines(const std::vector<Importable>& items);

// The sensors' tags: the same width for each, so that none is part of
// another, and a stem no line holds already.
std::string TagStem(const std::vector<ChannelLine>& lines);

// The group's number in `width` digits at least: tags of one width are
// never part of one another (Sensor10 would select Sensor100).
std::string Numbered(std::size_t n, std::size_t width);

// A typed line's name whose last words a typed profile reads as meaning
// words ("Speed INT", "Tank unit=bar": blanks are allowed in TIA's names)
// keeps them in parentheses, joined, as one word that is none: "Speed
// (INT)", "Oven (REAL_unit=C)".
std::string NameThatReads(const std::string& address, const std::string& name);

// Step 3: names cut to fit a channel line and numbered to stay unique; the
// names changed, for the findings.
void NameLines(std::vector<ChannelLine>& lines, bool typed, std::vector<std::string>& cut,
               std::vector<std::string>& renamed, std::vector<std::string>& reworded);

// Step 4: more than a sensor's channels get one tag per group of them, all
// of one width; the groups as the findings list them ("" for one sensor).
std::string SplitIntoSensors(std::vector<ChannelLine>& lines);

// Step 5: the profile's text, CR LF.
std::string ProfileText(const std::string& fileName, const ReadTable& table, const std::vector<ChannelLine>& lines,
                        const std::vector<NotRead>& notRead, const ImportOptions& options);

const char* KindName(TableKind kind);

std::optional<TableKind> KindOf(const std::string& fileName, const std::string& text);

std::string Basename(const std::string& path);

// Step 1: the text in its encoding, its kind and its symbols, or the reason
// there is no table to import.
Result<ReadTable> ReadSymbols(const std::string& fileName, const std::string& content, const ImportOptions& options);

}  // namespace tervalunx::importing
