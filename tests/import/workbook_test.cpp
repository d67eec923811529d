// Excel workbooks (.xlsx) for the import: TIA Portal's real exports
// (tests/fixtures/real-exports), workbooks written here with minizip's
// writing half, and damaged or hostile ones, each read to its cells or
// refused with the reason.

#include "import/workbook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "import/symbol_import.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_parts.h"

using namespace tervalunx;
using testing_support::Parts;
using testing_support::TempDir;
using testing_support::WithZip64Sizes;
using testing_support::ZipOf;

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string RealExport(const std::string& name) {
  return FileBytes(std::string(FIXTURES_DIR) + "/real-exports/" + name);
}

const char* const kRelations =
    R"(<?xml version="1.0" encoding="utf-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(</Relationships>)";

std::string WorkbookXml(const std::string& first, const std::string& second = "") {
  return R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
         R"(<sheet name=")" +
         first + R"(" sheetId="1" r:id="rId1"/>)" +
         (second.empty() ? "" : R"(<sheet name=")" + second + R"(" sheetId="2" r:id="rId2"/>)") +
         "</sheets></workbook>";
}

std::string SheetXml(const std::string& rows) {
  return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + rows +
         "</sheetData></worksheet>";
}

// Shared strings 0 to 3: the header cells of a tag table.
const char* const kSharedStrings =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Name</t></si>)"
    R"(<si><t>Data Type</t></si><si><t>Logical Address</t></si><si><r><t>Com</t></r><r><t>ment</t></r></si></sst>)";
const char* const kHeaderRow =
    R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c></row>)";

// A one-sheet workbook in the shape TIA Portal writes.
std::string Workbook(const std::string& rows, const std::string& sheetName = "PLC Tags") {
  return ZipOf({{"xl/workbook.xml", WorkbookXml(sheetName)},
                {"xl/_rels/workbook.xml.rels", kRelations},
                {"xl/sharedStrings.xml", kSharedStrings},
                {"xl/worksheets/sheet1.xml", SheetXml(rows)}});
}

// The sheet's rows as "row: column=text ..." lines.
std::string CellsOf(const WorkbookSheet& sheet) {
  std::string out;
  for (const SheetRow& row : sheet.Rows) {
    out += std::to_string(row.Number) + ":";
    for (const auto& [column, text] : row.Cells) out += " " + std::to_string(column) + "=" + text;
    out += "\n";
  }
  return out;
}

// The offset of a central-directory entry's field, for the part `name`.
std::size_t CentralEntryField(const std::string& zip, const std::string& name, std::size_t field) {
  std::size_t at = 0;
  while ((at = zip.find("PK\x01\x02", at)) != std::string::npos) {
    if (zip.compare(at + 46, name.size(), name) == 0) return at + field;
    ++at;
  }
  ADD_FAILURE() << name << " not in the central directory";
  return 0;
}

void PutLittleEndian32(std::string& bytes, std::size_t at, unsigned value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

TEST(Workbook, CellsAsExcelShowsThem) {
  const struct {
    const char* Name;
    std::string Rows;
    std::string Cells;
  } cases[] = {
      {"shared, inline, number, formula text, boolean",
       std::string(kHeaderRow) +
           R"(<row r="2"><c r="A2" t="inlineStr"><is><t>Pump</t></is></c><c r="B2"><v>12.5</v></c>)"
           R"(<c r="C2" t="str"><f>X()</f><v>%MW4</v></c><c r="D2" t="b"><v>1</v></c></row>)",
       "1: 0=Name 1=Data Type 2=Logical Address 3=Comment\n2: 0=Pump 1=12.5 2=%MW4 3=1\n"},
      {"cells without references follow the last one; rows without numbers too",
       R"(<row><c><v>1</v></c><c r="C1"><v>3</v></c><c><v>4</v></c></row><row><c><v>5</v></c></row>)",
       "1: 0=1 2=3 3=4\n2: 0=5\n"},
      {"a prefix on every name, a phonetic run left out, empty cells and rows dropped",
       R"(<x:row r="3" xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:c r="B3" t="inlineStr">)"
       R"(<x:is><x:r><x:t>Ofen</x:t></x:r><x:rPh><x:t>OFEN</x:t></x:rPh><x:r><x:t> 1</x:t></x:r></x:is></x:c>)"
       R"(<x:c r="C3"/></x:row><x:row r="5"/>)",
       "3: 1=Ofen 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto sheets = ReadWorkbook(Workbook(c.Rows));
    ASSERT_TRUE(sheets) << sheets.Reason();
    ASSERT_EQ(sheets->size(), 1u);
    EXPECT_EQ((*sheets)[0].Name, "PLC Tags");
    EXPECT_EQ(CellsOf((*sheets)[0]), c.Cells);
    // Streaming zip writers state every size in ZIP64 fields.
    const auto zip64 = ReadWorkbook(WithZip64Sizes(Workbook(c.Rows)));
    ASSERT_TRUE(zip64) << zip64.Reason();
    EXPECT_EQ(CellsOf(zip64->at(0)), c.Cells);
  }
}

TEST(Workbook, InconsistentOrHostileWorkbooksAreRefused) {
  const std::string good = RealExport("MikeInProgress__PLCTags.xlsx");
  std::string badChecksum = good;
  PutLittleEndian32(badChecksum, CentralEntryField(good, "xl/sharedStrings.xml", 16), 0x12345678);
  std::string flipped = ZipOf({{"xl/workbook.xml", WorkbookXml("PLC Tags")},
                               {"xl/_rels/workbook.xml.rels", kRelations},
                               {"xl/sharedStrings.xml", kSharedStrings}},
                              0);
  flipped.replace(flipped.find("Logical Address"), 15, "Logical Adress!");
  std::string statedShorter = good;
  PutLittleEndian32(statedShorter, CentralEntryField(good, "xl/worksheets/sheet1.xml", 24), 100);
  std::string statedHuge = good;
  PutLittleEndian32(statedHuge, CentralEntryField(good, "xl/worksheets/sheet1.xml", 24), 0x7FFFFFFF);
  // Deflate turns 30 MiB of blanks into some 30 KiB: three such parts stay
  // under the bound of a part each and exceed that of the workbook together.
  Parts bomb{{"xl/workbook.xml", WorkbookXml("PLC Tags")}, {"xl/_rels/workbook.xml.rels", kRelations}};
  const std::string blank = "<sst>" + std::string(30u << 20, ' ') + "</sst>";
  bomb.push_back({"xl/sharedStrings.xml", blank});
  bomb.push_back({"xl/worksheets/sheet1.xml", SheetXml("<row>" + std::string(30u << 20, ' ') + "</row>")});
  bomb.push_back({"xl/worksheets/sheet2.xml", SheetXml("<row>" + std::string(30u << 20, ' ') + "</row>")});
  bomb[0].second = WorkbookXml("A", "B");
  std::string named;
  for (int row = 1; row <= 20000; ++row) named += R"(<row><c t="s"><v>0</v></c></row>)";
  const std::string bigString =
      ZipOf({{"xl/workbook.xml", WorkbookXml("PLC Tags")},
             {"xl/_rels/workbook.xml.rels", kRelations},
             {"xl/sharedStrings.xml", "<sst><si><t>" + std::string(1u << 20, 'x') + "</t></si></sst>"},
             {"xl/worksheets/sheet1.xml", SheetXml(named)}});
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Says;
  } cases[] = {
      {"a directory whose checksum differs from the part's header", badChecksum,
       "xl/sharedStrings.xml cannot be opened: the file is damaged"},
      {"a directory whose size differs from the part's header", statedShorter,
       "xl/worksheets/sheet1.xml cannot be opened: the file is damaged"},
      {"a part whose bytes changed", flipped, "xl/sharedStrings.xml is damaged (its size or checksum"},
      {"a part stated over 32 MiB", statedHuge, "larger than a tag table's"},
      {"parts together over 64 MiB", ZipOf(bomb), "larger than a tag table's"},
      {"a cut file", good.substr(0, good.size() / 2), "zip container cannot be read"},
      {"no zip at all", "PK\x03\x04 and nothing", "zip container cannot be read"},
      // 20,000 cells naming one shared string of 1 MiB: 20 GB once read, in
      // a file of some 400 KB.
      {"one shared string named by every cell", bigString, "the cells hold more than 32 MiB of text"},
      {"a shared string the workbook lacks", Workbook(R"(<row><c t="s"><v>4</v></c></row>)"),
       "cell A1 names shared string \"4\""},
      {"a shared string index that is no number", Workbook(R"(<row><c r="A1" t="s"><v>-1</v></c></row>)"),
       "cell A1 names shared string \"-1\""},
      {"a cell outside its row", Workbook(R"(<row r="2"><c r="A3"><v>1</v></c></row>)"),
       "cell A3 lies outside its place in row 2"},
      {"a cell left of the one before", Workbook(R"(<row r="2"><c r="C2"><v>1</v></c><c r="B2"><v>1</v></c></row>)"),
       "cell B2 lies outside its place"},
      {"a column beyond XFD", Workbook(R"(<row r="2"><c r="XFE2"><v>1</v></c></row>)"),
       "\"XFE2\" is no cell reference"},
      {"rows out of order", Workbook(R"(<row r="5"><c><v>1</v></c></row><row r="4"><c><v>1</v></c></row>)"),
       "row 4 comes after a later row"},
      {"a document type with entities",
       ZipOf({{"xl/workbook.xml",
               R"(<?xml version="1.0"?><!DOCTYPE l [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>)"
               R"(<workbook><sheets><sheet name="&b;" r:id="rId1"/></sheets></workbook>)"},
              {"xl/_rels/workbook.xml.rels", kRelations}}),
       "declares a document type"},
      {"XML that is not well-formed", Workbook("<row><c><v>1</v></row>"), "no well-formed XML"},
      {"a sheet outside the workbook's folder",
       ZipOf({{"xl/workbook.xml", WorkbookXml("PLC Tags")},
              {"xl/_rels/workbook.xml.rels",
               R"(<Relationships><Relationship Id="rId1" Target="../../worksheets/sheet1.xml"/></Relationships>)"}}),
       "lacks its part"},
      {"no workbook part", ZipOf({{"xl/worksheets/sheet1.xml", SheetXml("")}}), "lacks its part xl/workbook.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto read = ReadWorkbook(c.Bytes);
    const std::string problem = read.Reason();
    EXPECT_FALSE(read);
    EXPECT_NE(problem.find(c.Says), std::string::npos) << problem;
  }
}

// Each real export as its rows allow; an export that exists as CSV too gives
// the same profile but for the line that names the file.
TEST(Workbook, RealExportsImportLikeTheirCsv) {
  const struct {
    const char* File;
    int Status;
    const char* Says;
  } cases[] = {
      {"Ahtisham-Hussain__PLCTags.xlsx", 0, "63 symbols, 63 channel lines"},
      {"AoufNihed__PLCTags.xlsx", 1, "row 17 \"Timer 2min Program 01\": a timer"},
      {"Ckk275__PLCTags.xlsx", 0, "29 symbols, 29 channel lines"},
      {"EngAbdelrahmanElfeky__PLCTags.xlsx", 0, "52 symbols, 52 channel lines"},
      {"MikeInProgress__PLCTags.xlsx", 0, "15 symbols, 15 channel lines"},
      {"RidhuanShihabuddin__PLCTags.xlsx", 0, "37 symbols, 37 channel lines"},
      {"RoanBrand-SL2018__PLCTags.xlsx", 0, "189 symbols, 189 channel lines"},
      {"luv4ever2shail__PLCTags.xlsx", 0, "32 symbols, 32 channel lines"},
      {"lysog2000__Common.xlsx", 0, "2 symbols, 2 channel lines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    ImportOptions options;
    options.Typed = true;
    const ImportResult r = ImportSymbolTable(c.File, RealExport(c.File), options);
    EXPECT_EQ(r.Status, c.Status) << r.Findings;
    EXPECT_NE(r.Findings.find("read as a TIA Portal PLC tag table (Excel workbook)"), std::string::npos);
    EXPECT_NE(r.Findings.find(c.Says), std::string::npos) << r.Findings;
    EXPECT_NE(r.Profile.find("SPS-Type...: S7-1500\r\n"), std::string::npos);
  }
  for (const char* stem : {"RoanBrand-SL2018__PLCTags", "lysog2000__Common"}) {
    for (const bool typed : {false, true}) {
      SCOPED_TRACE(std::string(stem) + (typed ? " typed" : ""));
      ImportOptions options;
      options.Typed = typed;
      const std::string fromXlsx =
          ImportSymbolTable(std::string(stem) + ".xlsx", RealExport(std::string(stem) + ".xlsx"), options).Profile;
      const std::string fromCsv =
          ImportSymbolTable(std::string(stem) + ".csv", RealExport(std::string(stem) + ".csv"), options).Profile;
      ASSERT_FALSE(fromCsv.empty());
      EXPECT_EQ(fromXlsx.substr(fromXlsx.find('\n')), fromCsv.substr(fromCsv.find('\n')));
    }
  }
}

TEST(Workbook, TheSheetToImport) {
  const std::string tags = std::string(kHeaderRow) + R"(<row r="2"><c r="A2" t="inlineStr"><is><t>Pump</t></is></c>)"
                                                     R"(<c r="B2" t="inlineStr"><is><t>Bool</t></is></c>)"
                                                     R"(<c r="C2" t="inlineStr"><is><t>%M1.0</t></is></c></row>)";
  const std::string constants =
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c><c r="B1" t="inlineStr"><is><t>Value</t></is></c></row>)"
      R"(<row r="2"><c r="A2" t="inlineStr"><is><t>Max</t></is></c><c r="B2"><v>7</v></c></row>)";
  const auto book = [](const std::string& first, const std::string& rows1, const std::string& second,
                       const std::string& rows2) {
    return ZipOf({{"xl/workbook.xml", WorkbookXml(first, second)},
                  {"xl/_rels/workbook.xml.rels", kRelations},
                  {"xl/sharedStrings.xml", kSharedStrings},
                  {"xl/worksheets/sheet1.xml", SheetXml(rows1)},
                  {"xl/worksheets/sheet2.xml", SheetXml(rows2)}});
  };
  const struct {
    const char* Name;
    std::string Bytes;
    int Status;
    const char* Says;
  } cases[] = {
      {"\"PLC Tags\" among others", book("User Constants", constants, "PLC Tags", tags), 0,
       "1 symbols, 1 channel lines"},
      {"the one sheet with addresses", book("Notes", constants, "Tags of line 3", tags), 0, "1 symbols"},
      {"two sheets with addresses", book("A", tags, "B", tags), 2, "more than one sheet whose first row"},
      {"user constants alone", Workbook(constants, "User Constants"), 2, "user constants (names with values"},
      {"a sheet with other columns", Workbook(R"(<row><c t="inlineStr"><is><t>Tag</t></is></c></row>)", "Sheet1"), 2,
       "the first row names no columns"},
      {"a tag without a name", Workbook(tags + R"(<row r="9"><c r="C9" t="inlineStr"><is><t>%M2.0</t></is></c></row>)"),
       1, "not understood, passed over: row 9: no name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ImportResult r = ImportSymbolTable("Tags.xlsx", c.Bytes, ImportOptions());
    EXPECT_EQ(r.Status, c.Status) << r.Findings;
    EXPECT_NE(r.Findings.find(c.Says), std::string::npos) << r.Findings;
    EXPECT_EQ(r.Profile.empty(), c.Status == 2);
  }
}
