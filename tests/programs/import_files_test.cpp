// tervalunx-check --import and the files it touches: tables made to cost
// stay within a fixed memory bound and end with a profile or the reason
// there is none; --output writes a regular file and nothing else.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/process.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_parts.h"

using namespace testing_support;

namespace {

// What a tag table's import may take at most; a real one takes a few MiB.
constexpr long kBoundKiB = 256 * 1024;

std::string Sheet(const std::string& rows) {
  return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + rows +
         "</sheetData></worksheet>";
}

// A workbook of one sheet "PLC Tags" with these shared strings and rows.
std::string Workbook(const std::string& shared, const std::string& rows) {
  return ZipOf(
      {{"xl/workbook.xml",
        R"(<workbook xmlns:r="r"><sheets><sheet name="PLC Tags" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
       {"xl/_rels/workbook.xml.rels",
        R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"},
       {"xl/sharedStrings.xml", "<sst>" + shared + "</sst>"},
       {"xl/worksheets/sheet1.xml", Sheet(rows)}});
}

std::string Repeated(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace

TEST(ImportBounds, CostlyTablesStayWithinTheBound) {
  const std::size_t eightMiB = 8u << 20;
  std::string rows;
  for (int row = 2; row <= 150000; ++row)
    rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\" t=\"s\"><v>2</v></c></row>";
  const struct {
    const char* What;
    const char* File;
    std::string Content;
    int Status;
    std::string Says;  // in standard error
  } cases[] = {
      {"8 MiB of line ends", "Lines.sdf", std::string(eightMiB - 1, '\n'), 2, "no profile written"},
      {"8 MiB of one-letter rows", "Rows.sdf", Repeated("a\n", eightMiB / 2 - 1), 2, "more than 200,000 rows"},
      {"8 MiB of field separators", "Fields.csv", std::string(eightMiB - 1, ','), 2, ""},
      {"25,000 rows of one address and name", "Same.csv",
       "Name,Logical Address,Data Type\n" + Repeated("Pump,%MW2,Int\n", 25000), 0,
       "name numbered to stay unique: \"MW2: Pump\""},
      // The header's name and address far right, so that every row would
      // widen to 16,384 fields.
      {"a workbook whose header lies in columns XFC and XFD", "Wide.xlsx",
       Workbook("<si><t>Name</t></si><si><t>Logical Address</t></si><si><t>x</t></si>",
                R"(<row r="1"><c r="XFC1" t="s"><v>0</v></c><c r="XFD1" t="s"><v>1</v></c></row>)" + rows),
       2, "no profile written"},
      {"a workbook whose cells all name one shared string of 1 MiB", "Shared.xlsx",
       Workbook("<si><t>" + std::string(1u << 20, 'x') + "</t></si>",
                Repeated(R"(<row><c t="s"><v>0</v></c></row>)", 20000)),
       2, "the cells hold more than 32 MiB of text"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = dir.path() + "/" + c.File;
    WriteFile(path, c.Content);
    ProcessOptions options;
    options.MeasurePeak = true;
    const ProcessResult r = RunProcess({TERVALUNX_CHECK_BINARY, "--import", path, "--typed"}, options);
    EXPECT_EQ(r.ExitStatus, c.Status) << r.Err.substr(0, 2000);
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err.substr(0, 2000);
    ASSERT_GT(r.PeakKiB, 0) << "no peak from /usr/bin/time";
#ifndef __SANITIZE_ADDRESS__  // ASan's quarantine keeps freed memory: the bound holds for the plain build
    EXPECT_LT(r.PeakKiB, kBoundKiB);
#endif
  }
}

// --output replaces a regular file or creates one; a link, a file or a
// folder where a temporary file might be expected is left alone, and a
// FILE that is no regular file, or the table itself, is refused.
TEST(ImportOutput, WritesARegularFileAndNothingElse) {
  namespace fs = std::filesystem;
  const std::string table = "Name,Logical Address,Data Type\nPump,%M0.0,Bool\n";
  const struct {
    const char* What;
    std::string Output;                          // relative to the folder
    std::function<void(const fs::path&)> Plant;  // what lies in the folder before the run
    bool Written;
    std::string Says;  // in standard error
  } cases[] = {
      {"a new file", "Tags.Prf", [](const fs::path&) {}, true, "profile written to"},
      {"an existing profile", "Tags.Prf", [](const fs::path& d) { WriteFile(d / "Tags.Prf", "old"); }, true,
       "profile written to"},
      {"a link planted where a temporary file used to be", "Tags.Prf",
       [](const fs::path& d) {
         WriteFile(d / "victim", "keep");
         fs::create_symlink(d / "victim", d / "Tags.Prf.tmp");
       },
       true, "profile written to"},
      {"a folder where a temporary file used to be", "Tags.Prf",
       [](const fs::path& d) { fs::create_directory(d / "Tags.Prf.tmp"); }, true, "profile written to"},
      {"a FIFO", "Tags.Prf", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "Tags.Prf").c_str(), 0644), 0); }, false,
       "is no regular file"},
      {"a link to standard output", "Tags.Prf",
       [](const fs::path& d) { fs::create_symlink("/proc/self/fd/1", d / "Tags.Prf"); }, false, "is no regular file"},
      {"a folder", "Tags.Prf", [](const fs::path& d) { fs::create_directory(d / "Tags.Prf"); }, false,
       "is no regular file"},
      {"the table itself", "Tags.csv", [](const fs::path&) {}, false, "is the table being imported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    const fs::path folder = dir.path();
    WriteFile(folder / "Tags.csv", table);
    c.Plant(folder);
    const fs::path output = folder / c.Output;
    const bool wasRegular = fs::is_regular_file(output);
    const auto before =
        fs::exists(fs::symlink_status(output)) ? fs::symlink_status(output).type() : fs::file_type::not_found;
    const ProcessResult r =
        RunProcess({TERVALUNX_CHECK_BINARY, "--import", (folder / "Tags.csv").string(), "--output", output.string()});
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
    if (c.Written) {
      EXPECT_EQ(r.ExitStatus, 0) << r.Err;
      EXPECT_NE(ReadFile(output).find("* MB0: Pump (bit 0)"), std::string::npos);
    } else {
      EXPECT_EQ(r.ExitStatus, 2) << r.Err;
      EXPECT_EQ(fs::symlink_status(output).type(), before);
      if (wasRegular) {
        EXPECT_EQ(ReadFile(output), table);
      }
    }
    // Nothing else was touched or left behind.
    if (fs::exists(folder / "victim")) {
      EXPECT_EQ(ReadFile(folder / "victim"), "keep");
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 2u + (fs::exists(fs::symlink_status(folder / "Tags.Prf.tmp")) ? 1u : 0u) +
                           (fs::exists(folder / "victim") ? 1u : 0u) - (c.Output == "Tags.csv" ? 1u : 0u));
  }
}
