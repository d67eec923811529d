#pragma once
// The sheets of an Excel workbook (.xlsx: Office Open XML, a zip container of
// XML parts) as texts, for the import of TIA Portal's tag tables. The
// container is read with minizip (zlib), the parts with the platform's XML
// reader; nothing of either format is parsed here by hand.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace tervalunx {

struct SheetRow {
  int Number = 0;                                  // as Excel shows it, from 1
  std::vector<std::pair<int, std::string>> Cells;  // column (A = 0) and text, in column order, empty cells left out
};

struct WorkbookSheet {
  std::string Name;
  std::vector<SheetRow> Rows;  // in row order, empty rows left out
};

// Every worksheet in the workbook's order. Shared and inline strings give
// their text, numbers and the other cell kinds the text the file holds (what
// a formula last gave, a number as written). The reason,
// when the file is no workbook this reads: a damaged or encrypted container,
// a part over 32 MiB, XML that is not well-formed, a cell outside its row or
// a shared string the workbook does not hold.
Result<std::vector<WorkbookSheet>> ReadWorkbook(const std::string& bytes);

// The same from parts out of their container, for tests and fuzzing: `part`
// gives a part's bytes by name ("xl/workbook.xml"), or nothing, with
// `problem` set when it cannot be read and left "" when there is none.
using WorkbookPart = std::function<std::optional<std::string>(const std::string& name, std::string& problem)>;
Result<std::vector<WorkbookSheet>> ReadWorkbookParts(const WorkbookPart& part);

}  // namespace tervalunx
