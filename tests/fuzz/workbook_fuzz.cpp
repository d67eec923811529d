// libFuzzer target: an Excel workbook. Input starting with "PK" is a whole
// .xlsx file (the zip container through minizip); any other input is the
// workbook's parts themselves, split at NUL bytes into xl/workbook.xml,
// xl/_rels/workbook.xml.rels, xl/sharedStrings.xml and the sheets, so that
// mutations reach the XML without breaking a checksum first. A sheet read
// must hold rows and columns in order, within Excel's bounds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/workbook.h"

using namespace tervalunx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::optional<Result<std::vector<WorkbookSheet>>> read;
  if (input.rfind("PK", 0) == 0) {
    read = ReadWorkbook(input);
  } else {
    std::vector<std::string> pieces(1);
    for (const char c : input) {
      if (c == '\0') {
        pieces.emplace_back();
      } else {
        pieces.back() += c;
      }
    }
    const auto part = [&pieces](const std::string& name, std::string&) -> std::optional<std::string> {
      static const char* const kNames[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml"};
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string expected = i < 3 ? kNames[i] : "xl/worksheets/sheet" + std::to_string(i - 2) + ".xml";
        if (name == expected) return pieces[i];
      }
      return std::nullopt;
    };
    read = ReadWorkbookParts(part);
  }
  // A workbook, or the reason there is none: never both, never neither.
  if (static_cast<bool>(*read) == !read->Reason().empty()) __builtin_trap();
  if (!*read) return 0;
  const std::vector<WorkbookSheet>* sheets = &**read;
  for (const WorkbookSheet& sheet : *sheets) {
    int lastRow = 0;
    for (const SheetRow& row : sheet.Rows) {
      if (row.Number <= lastRow || row.Number > 1048576 || row.Cells.empty()) __builtin_trap();
      lastRow = row.Number;
      int lastColumn = -1;
      for (const auto& [column, text] : row.Cells) {
        if (column <= lastColumn || column >= 16384 || text.empty()) __builtin_trap();
        lastColumn = column;
      }
    }
  }
  return 0;
}
