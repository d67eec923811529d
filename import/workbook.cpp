#include "import/workbook.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/xml_reader.h"

namespace tervalunx {

namespace {

// Real tag tables are a few MiB at most; the bounds keep a zip bomb from
// filling the memory.
constexpr uLong kMaxPartBytes = 32u << 20;
constexpr std::size_t kMaxWorkbookBytes = 64u << 20;  // all parts together
// What the cells hold once read, all sheets together: a shared string is
// stored once but may be named by every cell, so the parts' bounds do not
// bound this. Each cell and row counts with its bookkeeping.
constexpr std::size_t kMaxCellBytes = 32u << 20;
constexpr std::size_t kCellCost = 48, kRowCost = 64;
constexpr int kMaxColumns = 16384;  // A to XFD
constexpr int kMaxRows = 1048576;

// minizip reads the file through these, from the bytes already in memory.
struct MemoryFile {
  const std::string* Bytes = nullptr;
  ZPOS64_T At = 0;
};

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) {
  return opaque;
}

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  const ZPOS64_T left = file->Bytes->size() - file->At;
  const uLong n = static_cast<uLong>(std::min<ZPOS64_T>(size, left));
  std::memcpy(buffer, file->Bytes->data() + file->At, n);
  file->At += n;
  return n;
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) {
  return 0;
}

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) {
  return static_cast<MemoryFile*>(stream)->At;
}

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  const ZPOS64_T size = file->Bytes->size();
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = file->At;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = size;
  // minizip seeks from the end with the offset's two's complement.
  const ZPOS64_T at = base + offset;
  if (at > size) return -1;
  file->At = at;
  return 0;
}

int ZCALLBACK CloseMemory(voidpf, voidpf) {
  return 0;
}
int ZCALLBACK ErrorMemory(voidpf, voidpf) {
  return 0;
}

class Container {
 public:
  explicit Container(const std::string& bytes) {
    file_.Bytes = &bytes;
    zlib_filefunc64_def functions{OpenMemory, ReadMemory,  WriteMemory, TellMemory,
                                  SeekMemory, CloseMemory, ErrorMemory, &file_};
    zip_ = unzOpen2_64("workbook", &functions);
  }
  ~Container() {
    if (zip_) unzClose(zip_);
  }
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  bool IsOpen() const { return zip_ != nullptr; }

  // The part's bytes; nothing when there is no such part, or with `problem`
  // set when it is too large, encrypted or damaged (the CRC is checked at
  // its end).
  std::optional<std::string> Read(const std::string& name, std::string& problem) {
    std::optional<std::string> part = ReadPart(name, problem);
    if (!problem.empty()) part.reset();
    return part;
  }

 private:
  std::optional<std::string> ReadPart(const std::string& name, std::string& problem) {
    std::string out;
    unz_file_info64 info{};
    if (unzLocateFile(zip_, name.c_str(), 2) != UNZ_OK) return std::nullopt;
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      problem = "the workbook's part " + name + " cannot be opened: the file is damaged";
      return std::nullopt;
    }
    if (info.flag & 1) {
      problem = "the workbook's parts are encrypted: save it again without a password";
      return std::nullopt;
    }
    if (info.uncompressed_size > kMaxPartBytes || read_ + info.uncompressed_size > kMaxWorkbookBytes) {
      problem = "the workbook's part " + name + " is larger than a tag table's (over 32 MiB)";
      return std::nullopt;
    }
    if (unzOpenCurrentFile(zip_) != UNZ_OK) {
      problem = "the workbook's part " + name + " cannot be opened: the file is damaged";
      return std::nullopt;
    }
    // At most the size the directory states: a part that inflates to more
    // is damaged (or a bomb), and its CRC fails below.
    out.resize(static_cast<std::size_t>(info.uncompressed_size));
    std::size_t got = 0;
    int n = 0;
    while (got < out.size() &&
           (n = unzReadCurrentFile(zip_, &out[got],
                                   static_cast<unsigned>(std::min<std::size_t>(out.size() - got, 1u << 20)))) > 0) {
      got += static_cast<std::size_t>(n);
    }
    char extra = 0;
    const bool more = n >= 0 && unzReadCurrentFile(zip_, &extra, 1) > 0;
    const int closed = unzCloseCurrentFile(zip_);
    if (n < 0 || got != out.size() || more || closed != UNZ_OK) {
      problem = "the workbook's part " + name + " is damaged (its size or checksum does not match)";
      return std::nullopt;
    }
    read_ += got;
    return out;
  }

  MemoryFile file_;
  unzFile zip_ = nullptr;
  std::size_t read_ = 0;
};

// Plain decimal digits only (no sign, no hex), at most nine; -1 otherwise.
long DecimalOf(const std::string& text) {
  if (text.empty() || text.size() > 9) return -1;
  long n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string AttributeOf(const platform::XmlAttributes& attributes, const char* name) {
  for (const auto& [key, value] : attributes) {
    if (key == name) return value;
  }
  return std::string();
}

// False with `problem` set when the part cannot be read; a missing part is
// a problem unless it is `optional`.
bool ParsePart(const WorkbookPart& part, const std::string& name, platform::XmlHandler& handler, std::string& problem,
               bool optional = false) {
  const std::optional<std::string> xml = part(name, problem);
  if (!xml) {
    if (problem.empty() && !optional) problem = "the workbook lacks its part " + name;
    return problem.empty();
  }
  std::string why;
  if (!platform::ReadXml(*xml, handler, why)) {
    problem = "the workbook's part " + name + ": " + why;
    return false;
  }
  return true;
}

struct SheetEntry {
  std::string Name, Relation;
};

// xl/workbook.xml: the sheets in order, each with its relationship.
struct WorkbookSheets : platform::XmlHandler {
  std::vector<SheetEntry> Sheets;
  void Start(const std::string& name, const platform::XmlAttributes& attributes) override {
    if (name == "sheet") Sheets.push_back({AttributeOf(attributes, "name"), AttributeOf(attributes, "id")});
  }
  void Text(const std::string&) override {}
  void End(const std::string&) override {}
};

// xl/_rels/workbook.xml.rels: relationship ID -> target part, and the
// shared strings' part.
struct RelationsPart : platform::XmlHandler {
  std::map<std::string, std::string> Targets;
  std::string SharedStrings;
  void Start(const std::string& name, const platform::XmlAttributes& attributes) override {
    if (name != "Relationship") return;
    const std::string target = AttributeOf(attributes, "Target");
    Targets[AttributeOf(attributes, "Id")] = target;
    if (EndsWith(AttributeOf(attributes, "Type"), "/sharedStrings")) SharedStrings = target;
  }
  void Text(const std::string&) override {}
  void End(const std::string&) override {}
};

// The text runs of a string item (<si> or a cell's <is>): every <t>, except
// those of a phonetic run (<rPh>), which Excel does not show.
struct RunText {
  int Phonetic = 0;
  bool InText = false;
  std::string Text;
  void Start(const std::string& name) {
    if (name == "rPh") ++Phonetic;
    if (name == "t" && Phonetic == 0) InText = true;
  }
  void End(const std::string& name) {
    if (name == "rPh") --Phonetic;
    if (name == "t") InText = false;
  }
};

struct SharedStringsPart : platform::XmlHandler {
  std::vector<std::string> Strings;
  std::size_t Held = 0;  // their bytes, each with its bookkeeping
  bool InItem = false;
  RunText Run;
  void Start(const std::string& name, const platform::XmlAttributes&) override {
    if (name == "si") {
      InItem = true;
      Run = RunText();
    } else if (InItem) {
      Run.Start(name);
    }
  }
  void Text(const std::string& text) override {
    if (InItem && Run.InText) Run.Text += text;
  }
  void End(const std::string& name) override {
    if (name == "si" && InItem) {
      Held += Run.Text.size() + kCellCost;
      if (Held <= kMaxCellBytes) Strings.push_back(Run.Text);
      InItem = false;
    } else if (InItem) {
      Run.End(name);
    }
  }
};

// "B12" -> column 1, row 12; false when it is no cell reference.
bool ParseCellReference(const std::string& ref, int& column, int& row) {
  std::size_t i = 0;
  long c = 0, r = 0;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3; ++i) c = c * 26 + (ref[i] - 'A' + 1);
  const std::size_t letters = i;
  for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - letters < 7; ++i) r = r * 10 + (ref[i] - '0');
  if (letters == 0 || i == letters || i != ref.size() || c > kMaxColumns || r < 1 || r > kMaxRows) return false;
  column = static_cast<int>(c - 1);
  row = static_cast<int>(r);
  return true;
}

// Column 0, row 1 -> "A1".
std::string CellName(int column, int row) {
  std::string letters;
  for (int c = column + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

struct SheetPart : platform::XmlHandler {
  const std::vector<std::string>* Shared = nullptr;
  std::size_t* Held = nullptr;  // the cells' bytes of every sheet read so far
  std::vector<SheetRow> Rows;
  std::string Problem;  // the first inconsistency; the sheet is refused with it
  SheetRow Row;
  bool InRow = false, InCell = false, InValue = false, InInline = false;
  int Column = -1;
  std::string Kind, Value, Ref;
  RunText Inline;

  void Fail(const std::string& why) {
    if (Problem.empty()) Problem = why;
  }
  void Start(const std::string& name, const platform::XmlAttributes& attributes) override {
    if (name == "row") {
      const std::string r = AttributeOf(attributes, "r");
      int number = Rows.empty() ? 1 : Rows.back().Number + 1;
      if (!r.empty()) {
        const long n = DecimalOf(r);
        if (n < 1 || n > kMaxRows) return Fail("row number \"" + r + "\" is no row of a sheet");
        number = static_cast<int>(n);
      }
      if (!Rows.empty() && number <= Rows.back().Number) return Fail("row " + r + " comes after a later row");
      Row = SheetRow();
      Row.Number = number;
      InRow = true;
      Column = -1;
    } else if (name == "c" && InRow) {
      InCell = true;
      Kind = AttributeOf(attributes, "t");
      Ref = AttributeOf(attributes, "r");
      Value.clear();
      Inline = RunText();
      int column = Column + 1, row = Row.Number;
      if (!Ref.empty() && !ParseCellReference(Ref, column, row)) return Fail("\"" + Ref + "\" is no cell reference");
      if (row != Row.Number || column <= Column || column >= kMaxColumns) {
        return Fail("cell " + (Ref.empty() ? CellName(column, row) : Ref) + " lies outside its place in row " +
                    std::to_string(Row.Number));
      }
      Column = column;
      Ref = CellName(Column, Row.Number);
    } else if (InCell && name == "v") {
      InValue = true;
    } else if (InCell && name == "is") {
      InInline = true;
    } else if (InInline) {
      Inline.Start(name);
    }
  }
  void Text(const std::string& text) override {
    if (InValue) Value += text;
    if (InInline && Inline.InText) Inline.Text += text;
  }
  void End(const std::string& name) override {
    if (name == "v") {
      InValue = false;
    } else if (name == "is") {
      InInline = false;
    } else if (InInline) {
      Inline.End(name);
    } else if (name == "c" && InCell) {
      InCell = false;
      if (!Problem.empty()) return;
      std::string text = Value;
      if (Kind == "s") {
        const long index = DecimalOf(Value);
        if (index < 0 || static_cast<std::size_t>(index) >= Shared->size()) {
          return Fail("cell " + Ref + " names shared string \"" + Value + "\", which the workbook does not hold");
        }
        text = (*Shared)[static_cast<std::size_t>(index)];
      } else if (Kind == "inlineStr") {
        text = Inline.Text;
      }
      if (text.empty()) return;
      *Held += text.size() + kCellCost;
      if (*Held > kMaxCellBytes) {
        return Fail("the cells hold more than " + std::to_string(kMaxCellBytes >> 20) +
                    " MiB of text, far more than a tag table's (cell " + Ref + ")");
      }
      Row.Cells.emplace_back(Column, text);
    } else if (name == "row" && InRow) {
      InRow = false;
      if (Row.Cells.empty() || !Problem.empty()) return;
      *Held += kRowCost;
      Rows.push_back(std::move(Row));
    }
  }
};

// A relationship's target as a part name: relative to xl/ unless it starts
// at the root; nothing that climbs out with "..".
std::string PartName(const std::string& target) {
  if (target.find("..") != std::string::npos) return std::string();
  return target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target;
}

}  // namespace

namespace {

std::optional<std::vector<WorkbookSheet>> ReadParts(const WorkbookPart& part, std::string& problem);

Result<std::vector<WorkbookSheet>> SheetsOrReason(std::optional<std::vector<WorkbookSheet>> sheets,
                                                  const std::string& problem) {
  if (!sheets) return Result<std::vector<WorkbookSheet>>::Failure(problem);
  return std::move(*sheets);
}

}  // namespace

Result<std::vector<WorkbookSheet>> ReadWorkbook(const std::string& bytes) {
  Container zip(bytes);
  if (!zip.IsOpen()) {
    return Result<std::vector<WorkbookSheet>>::Failure(
        "the workbook's zip container cannot be read: the file is damaged or no .xlsx workbook");
  }
  std::string problem;
  auto sheets = ReadParts([&zip](const std::string& name, std::string& why) { return zip.Read(name, why); }, problem);
  return SheetsOrReason(std::move(sheets), problem);
}

Result<std::vector<WorkbookSheet>> ReadWorkbookParts(const WorkbookPart& part) {
  std::string problem;
  auto sheets = ReadParts(part, problem);
  return SheetsOrReason(std::move(sheets), problem);
}

namespace {

// The sheets, or nothing with `problem` set (the parts' reader says its
// problems the same way).
std::optional<std::vector<WorkbookSheet>> ReadParts(const WorkbookPart& part, std::string& problem) {
  WorkbookSheets workbook;
  RelationsPart relations;
  if (!ParsePart(part, "xl/workbook.xml", workbook, problem) ||
      !ParsePart(part, "xl/_rels/workbook.xml.rels", relations, problem)) {
    return std::nullopt;
  }
  SharedStringsPart shared;
  const std::string sharedName =
      PartName(relations.SharedStrings.empty() ? "sharedStrings.xml" : relations.SharedStrings);
  if (!ParsePart(part, sharedName, shared, problem, relations.SharedStrings.empty())) return std::nullopt;
  if (shared.Held > kMaxCellBytes) {
    problem = "the workbook's shared strings hold more than " + std::to_string(kMaxCellBytes >> 20) +
              " MiB of text, far more than a tag table's";
    return std::nullopt;
  }
  std::vector<WorkbookSheet> sheets;
  std::size_t held = shared.Held;
  for (const SheetEntry& entry : workbook.Sheets) {
    const auto target = relations.Targets.find(entry.Relation);
    // A chart sheet or a dialog sheet has no cells to read.
    if (target == relations.Targets.end() || target->second.find("worksheets/") == std::string::npos) continue;
    SheetPart sheet;
    sheet.Shared = &shared.Strings;
    sheet.Held = &held;
    if (!ParsePart(part, PartName(target->second), sheet, problem)) return std::nullopt;
    if (!sheet.Problem.empty()) {
      problem = "sheet \"" + entry.Name + "\": " + sheet.Problem;
      return std::nullopt;
    }
    sheets.push_back({entry.Name, std::move(sheet.Rows)});
  }
  return sheets;
}

}  // namespace

}  // namespace tervalunx
