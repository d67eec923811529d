// TIA Portal's PLC tag tables, as CSV and as the Excel workbook, as symbols.

#include "common/text.h"
#include "import/import_steps.h"

namespace tervalunx::importing {

// The symbols of a tag table's records, the first its header; "row" or
// "line" names a record's place in the findings. `dataColumns`, when given,
// says where the other records hold what the header's columns name.
Result<std::vector<Symbol>> TagSymbolsOf(const std::vector<Record>& records, const char* place,
                                         std::vector<std::string>& notUnderstood, const TagColumns* dataColumns) {
  std::vector<Symbol> symbols;
  if (records.empty()) return symbols;
  const TagColumns header = TagColumnsOf(records[0].Fields);
  const TagColumns c = dataColumns ? *dataColumns : header;
  if (header.Name >= 0 && header.Address < 0 && ColumnOf(records[0].Fields, {"Value", "Wert"}) >= 0) {
    return Result<std::vector<Symbol>>::Failure(
        "user constants (names with values, no addresses): there is nothing to read in the PLC; export the PLC "
        "tags (the tag table) instead");
  }
  if (ColumnOf(records[0].Fields, {"Connection", "Verbindung"}) >= 0 &&
      ColumnOf(records[0].Fields, {"PLC tag", "PLC Tag", "PLC-Variable"}) >= 0) {
    return Result<std::vector<Symbol>>::Failure(
        "HMI tags (an HMI device's tags, each naming a PLC tag): export the PLC tags of the PLC instead");
  }
  if (header.Name < 0 || header.Address < 0) {
    return Result<std::vector<Symbol>>::Failure(
        std::string("the first ") + place +
        " names no columns \"Name\" and \"Logical Address\" (German: \"Logische Adresse\"): export the tag "
        "table from TIA Portal (its Export) and import the .xlsx as it comes, or keep TIA's header " +
        place + " in the CSV");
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

Result<std::vector<Symbol>> TagSymbols(const std::string& text, std::vector<std::string>& notUnderstood) {
  return TagSymbolsOf(DelimitedRecords(text, SeparatorOf(FirstLineOf(text))), "line", notUnderstood);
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
Result<std::vector<Symbol>> WorkbookSymbols(const std::string& content, std::vector<std::string>& notUnderstood) {
  const Result<std::vector<WorkbookSheet>> sheets = ReadWorkbook(content);
  if (!sheets) {
    return Result<std::vector<Symbol>>::Failure(sheets.Reason() +
                                                ": export the tag table again from TIA Portal (Export, .xlsx), or "
                                                "save its sheet as CSV and import that");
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
    return Result<std::vector<Symbol>>::Failure(
        "an Excel workbook without a sheet \"PLC Tags\" and with " +
        std::string(withAddresses.empty() ? "no sheet" : "more than one sheet") +
        " whose first row names \"Logical Address\": export the PLC tag table from TIA Portal (Export, .xlsx), "
        "or save the one sheet to import as CSV");
  }
  TagColumns kept;
  const std::vector<Record> records = SheetRecords(*chosen, kept);
  return TagSymbolsOf(records, "row", notUnderstood, &kept);
}

}  // namespace tervalunx::importing
