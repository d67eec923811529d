// Data blocks from their sources: the layout of a block with standard access
// (what each member's offset is), and the sources that cannot give one.

#include "import/block_source.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "import/symbol_import.h"
#include "tests/support/test_support.h"

using namespace tervalunx;
using namespace tervalunx::importing;

namespace {

// The symbols of a source as "address name TYPE" lines.
std::vector<std::string> Layout(const std::string& source, const std::string& types = "") {
  std::vector<SourceText> sources;
  if (!types.empty()) sources.push_back({"Types.udt", types});
  sources.push_back({"Block.db", source});
  const Result<SourceBlocks> read = ReadBlockSources(sources, 0);
  if (!read) return {"refused: " + read.Reason()};
  std::vector<std::string> lines;
  for (const Symbol& s : read->Symbols)
    lines.push_back(s.Address + " " + s.Name + (s.Type == "BOOL" ? "" : " " + s.Type));
  for (const auto& length : read->Lengths)
    lines.push_back("DB" + std::to_string(length.first) + " " + std::to_string(length.second) + " bytes");
  return lines;
}

std::string Block(const std::string& members) {
  return "DATA_BLOCK DB 7\nTITLE =\nVERSION : 0.1\n  STRUCT\n" + members + "  END_STRUCT ;\nBEGIN\nEND_DATA_BLOCK\n";
}

}  // namespace

// Offsets as the CPU lays out a block with standard access: BOOLs bit by
// bit, a byte on the next byte, two bytes and more (DINT, REAL, LREAL too)
// on the next even byte; STRUCTs, user types, ARRAYs and STRINGs start and
// end on an even byte; ARRAY OF BOOL bit by bit; the last index fastest; the
// block's length even.
TEST(BlockSource, LayoutsOfStandardAccess) {
  const struct {
    const char* Name;
    std::string Source;
    std::vector<std::string> Expected;
  } cases[] = {
      {"each elementary type",
       Block("   a : BOOL ;\n   b : BYTE ;\n   c : CHAR ;\n   d : INT ;\n   e : WORD ;\n   f : DINT ;\n"
             "   g : REAL ;\n   h : TIME ;\n   i : S5TIME ;\n   j : DATE ;\n   k : TIME_OF_DAY ;\n"
             "   l : DATE_AND_TIME ;\n   m : SINT ;\n   n : LREAL ;\n   o : DTL ;\n   p : LINT ;\n"),
       {"DB7.DBX0.0 a", "DB7.DBB1 b BYTE", "DB7.DBB2 c CHAR", "DB7.DBW4 d INT", "DB7.DBW6 e WORD", "DB7.DBD8 f DINT",
        "DB7.DBD12 g REAL", "DB7.DBD16 h TIME", "DB7.DBW20 i S5TIME", "DB7.DBW22 j DATE", "DB7.DBD24 k TIME_OF_DAY",
        "DB7.DBB28 l DATE_AND_TIME", "DB7.DBB36 m SINT", "DB7.DBB38 n LREAL", "DB7.DBB46 o DTL", "DB7.DBB58 p LINT",
        "DB7 66 bytes"}},
      {"a run of BOOLs, then an INT on the next even byte",
       Block("   a : BOOL ;\n   b : BOOL ;\n   c : BOOL ;\n   d : BOOL ;\n   e : BOOL ;\n   f : BOOL ;\n"
             "   g : BOOL ;\n   h : BOOL ;\n   i : BOOL ;\n   j : INT ;\n"),
       {"DB7.DBX0.0 a", "DB7.DBX0.1 b", "DB7.DBX0.2 c", "DB7.DBX0.3 d", "DB7.DBX0.4 e", "DB7.DBX0.5 f", "DB7.DBX0.6 g",
        "DB7.DBX0.7 h", "DB7.DBX1.0 i", "DB7.DBW2 j INT", "DB7 4 bytes"}},
      {"a BOOL, a BYTE on the next byte, a BOOL after it; an odd length filled",
       Block("   a : BOOL ;\n   b : BYTE ;\n   c : BOOL ;\n"),
       {"DB7.DBX0.0 a", "DB7.DBB1 b BYTE", "DB7.DBX2.0 c", "DB7 4 bytes"}},
      {"nested STRUCTs start and end even",
       Block("   a : BYTE ;\n   s : STRUCT\n     x : BOOL ;\n     t : STRUCT\n       y : BYTE ;\n     END_STRUCT ;\n"
             "     z : BYTE ;\n   END_STRUCT ;\n   b : BYTE ;\n"),
       {"DB7.DBB0 a BYTE", "DB7.DBX2.0 s.x", "DB7.DBB4 s.t.y BYTE", "DB7.DBB6 s.z BYTE", "DB7.DBB8 b BYTE",
        "DB7 10 bytes"}},
      {"ARRAY OF BOOL packed, ARRAY OF INT, ARRAY OF STRUCT",
       Block("   f : ARRAY [1 .. 10] OF BOOL ;\n   w : ARRAY [0 .. 1] OF INT ;\n"
             "   r : ARRAY [1 .. 2] OF STRUCT\n     x : BYTE ;\n   END_STRUCT ;\n"),
       {"DB7.DBX0.0 f[1]", "DB7.DBX0.1 f[2]", "DB7.DBX0.2 f[3]", "DB7.DBX0.3 f[4]", "DB7.DBX0.4 f[5]",
        "DB7.DBX0.5 f[6]", "DB7.DBX0.6 f[7]", "DB7.DBX0.7 f[8]", "DB7.DBX1.0 f[9]", "DB7.DBX1.1 f[10]",
        "DB7.DBW2 w[0] INT", "DB7.DBW4 w[1] INT", "DB7.DBB6 r[1].x BYTE", "DB7.DBB8 r[2].x BYTE", "DB7 10 bytes"}},
      {"strings: n + 2 bytes, an odd one filled; an array of STRING[3] strides 6; WSTRING 2n + 4",
       Block("   s : STRING [4] ;\n   a : ARRAY [1 .. 2] OF STRING [3] ;\n   w : WSTRING [2] ;\n   t : STRING ;\n"),
       {"DB7.DBB0 s STRING[4]", "DB7.DBB6 a[1] STRING[3]", "DB7.DBB12 a[2] STRING[3]", "DB7.DBB18 w WSTRING[2]",
        "DB7.DBB26 t STRING[254]", "DB7 282 bytes"}},
      {"a two-dimensional array, the last index fastest",
       Block("   m : ARRAY [1 .. 2, 0 .. 1] OF BYTE ;\n"),
       {"DB7.DBB0 m[1,0] BYTE", "DB7.DBB1 m[1,1] BYTE", "DB7.DBB2 m[2,0] BYTE", "DB7.DBB3 m[2,1] BYTE", "DB7 4 bytes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Layout(c.Source), c.Expected);
  }
}

// TIA Portal's sources: a user type used twice (given in its own file), names
// in quotes, attributes, comments, initial values, the block's number from
// --db; and a block of a user type.
TEST(BlockSource, TiaSourcesWithUserTypes) {
  const std::string types =
      "TYPE \"Tank\"\nVERSION : 0.1\n   STRUCT\n      Level : Real;   // Level in m\n      Full : Bool;\n"
      "   END_STRUCT;\n\nEND_TYPE\n\nTYPE \"Line\"\n   STRUCT\n      Speed : Int;\n   END_STRUCT;\nEND_TYPE\n";
  const std::string source =
      "DATA_BLOCK \"Plant\"\n{ S7_Optimized_Access := 'FALSE' }\nVERSION : 0.1\nNON_RETAIN\n   STRUCT \n"
      "      \"Run\" { ExternalAccessible := 'False'} : Bool := true;   // Pump running\n"
      "      Left : \"Tank\";\n      Right : \"Tank\";   (* the second *)\n      Count : Int := 5;\n"
      "   END_STRUCT;\n\nBEGIN\n   Count := 7;\nEND_DATA_BLOCK\n\nDATA_BLOCK \"Line2\"\nNON_RETAIN\n\"Line\"\n\nBEGIN\n"
      "END_DATA_BLOCK\n";
  const Result<SourceBlocks> read = ReadBlockSources({{"Types.udt", types}, {"Plant.db", source}}, 12);
  ASSERT_TRUE(read) << read.Reason();
  std::vector<std::string> lines;
  for (const Symbol& s : read->Symbols) lines.push_back(s.Address + " " + s.Name + " " + s.Type + " / " + s.Comment);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"DB12.DBX0.0 Run BOOL / Pump running", "DB12.DBD2 Left.Level REAL / Level in m",
                                      "DB12.DBX6.0 Left.Full BOOL / ", "DB12.DBD8 Right.Level REAL / Level in m",
                                      "DB12.DBX12.0 Right.Full BOOL / ", "DB12.DBW14 Count INT / "}));
  // A second block named only by its name: --db numbered the first.
  ASSERT_EQ(read->PassedOver.size(), 1u);
  EXPECT_NE(
      read->PassedOver[0].find("\"Line2\": the source names the block, not its number, and --db numbered \"Plant\""),
      std::string::npos)
      << read->PassedOver[0];
}

// Sources that give no layout: each refused with its reason, and no profile.
TEST(BlockSource, RefusalsWithTheirReasons) {
  const struct {
    const char* Name;
    std::string Source;
    const char* Says;
  } cases[] = {
      {"optimized access",
       "DATA_BLOCK \"D\"\n{ S7_Optimized_Access := 'TRUE' }\nVERSION : 0.1\n   STRUCT\n      a : Int;\n   END_STRUCT;\n"
       "BEGIN\nEND_DATA_BLOCK\n",
       "has no fixed offsets: in TIA Portal clear \"Optimized block access\""},
      {"a syntax error, its line named", Block("   a : INT ;\n   b INT ;\n"),
       "Block.db, line 6: expected \":\", found \"INT\""},
      {"an unknown type", Block("   a : INTEGER ;\n"), "the type \"INTEGER\" is neither one a data block holds"},
      {"a user type not given", Block("   a : \"Motor\" ;\n"), "the type \"Motor\" is neither one a data block holds"},
      {"an instance data block", "DATA_BLOCK DB 3\nTITLE =\nFB 1\nBEGIN\nEND_DATA_BLOCK\n",
       "DB3: an instance data block of FB 1: its layout needs the function block's interface"},
      {"bounds by a named constant", Block("   a : ARRAY [1 .. MAX] OF INT ;\n"),
       "an array's bounds are given by a named constant (\"MAX\")"},
      {"a string never closed", Block("   a : INT := 'x ;\n"), "line 5: a text in single quotes is never closed"},
      {"END_DATA_BLOCK missing", "DATA_BLOCK DB 3\n  STRUCT\n   a : INT ;\n  END_STRUCT ;\nBEGIN\n",
       "line 5: END_DATA_BLOCK is missing"},
      {"larger than a block holds", Block("   a : ARRAY [1 .. 40000] OF INT ;\n"),
       "larger than the 65536 bytes a data block with standard access holds"},
      {"a type that holds itself",
       "TYPE \"Loop\"\n STRUCT\n  a : \"Loop\";\n END_STRUCT;\nEND_TYPE\n" + Block("   l : \"Loop\" ;\n"),
       "nest deeper than 24 levels"},
      {"only code", "FUNCTION_BLOCK FB 1\nBEGIN\nNETWORK\nEND_FUNCTION_BLOCK\n", "the source holds no data block"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ImportResult r = ImportSymbolTable("Block.db", c.Source, ImportOptions());
    EXPECT_EQ(r.Status, 2) << r.Findings;
    EXPECT_EQ(r.Profile, "");
    EXPECT_NE(r.Findings.find(c.Says), std::string::npos) << r.Findings;
  }
}

// A source of several blocks (a whole program as one AWL file): every block
// that can be laid out, the others listed with the reason, code skipped.
TEST(BlockSource, ProgramSourceGivesEveryBlockItCan) {
  const std::string source =
      "TYPE UDT 1\nVERSION : 0.1\n  STRUCT\n   v : REAL ;\n  END_STRUCT ;\nEND_TYPE\n\n" +
      Block("   a : UDT 1 ;\n   b : BOOL ;\n") +
      "DATA_BLOCK DB 9\nFB 4\nBEGIN\nEND_DATA_BLOCK\n\nFUNCTION_BLOCK FB 4\nVAR_INPUT\n  x : INT ;\nEND_VAR\n"
      "BEGIN\nNETWORK\nTITLE =\n      L     #x; // \"quoted\" (* *)\nEND_FUNCTION_BLOCK\n\nDATA_BLOCK DB 8\n  STRUCT\n"
      "   c : ARRAY [1 .. 3] OF UDT 1 ;\n  END_STRUCT ;\nBEGIN\n   c[1].v := 1.0;\nEND_DATA_BLOCK\n";
  const ImportResult r = ImportSymbolTable("Program.awl", source, ImportOptions());
  EXPECT_EQ(r.Status, 1) << r.Findings;
  for (const char* line :
       {"* DB7.DBD0: a.v;REAL", "* DB7.DBX4.0: b", "* DB8.DBD0: c[1].v;REAL", "* DB8.DBD8: c[3].v;REAL",
        "SPS-Values.: Typed", "; DB7 as its source lays it out (standard access): 6 bytes."}) {
    EXPECT_NE(r.Profile.find(line), std::string::npos) << line << "\n" << r.Profile;
  }
  EXPECT_NE(r.Findings.find("block passed over, DB9: an instance data block of FB 4"), std::string::npos) << r.Findings;
}

// User types found beside the block's source (TIA Portal names each
// NAME.udt), theirs in turn; a name that would leave the folder is not
// looked for.
TEST(BlockSource, UserTypesBesideTheSource) {
  testing_support::TempDir folder;
  testing_support::WriteFile(folder / "Tank.udt",
                             "TYPE \"Tank\"\n STRUCT\n  Level : Real;\n  Valve : \"Valve\";\n"
                             " END_STRUCT;\nEND_TYPE\n");
  testing_support::WriteFile(folder / "Valve.udt", "TYPE \"Valve\"\n STRUCT\n  Open : Bool;\n END_STRUCT;\nEND_TYPE\n");
  testing_support::WriteFile(folder / "Boiler.db",
                             "DATA_BLOCK \"Boiler\"\n STRUCT\n  Left : \"Tank\";\n  Out : \"../Valve\";\n END_STRUCT;\n"
                             "BEGIN\nEND_DATA_BLOCK\n");
  ImportOptions options;
  options.Path = folder / "Boiler.db";
  options.Db = 4;
  ImportResult r = ImportSymbolFile(options);
  EXPECT_EQ(r.Status, 2) << r.Findings;
  EXPECT_NE(r.Findings.find("the type \"../Valve\" is neither one a data block holds"), std::string::npos)
      << r.Findings;
  testing_support::WriteFile(
      folder / "Boiler.db",
      "DATA_BLOCK \"Boiler\"\n STRUCT\n  Left : \"Tank\";\n END_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n");
  r = ImportSymbolFile(options);
  EXPECT_EQ(r.Status, 0) << r.Findings;
  for (const char* line : {"* DB4.DBD0: Left.Level;REAL", "* DB4.DBX4.0: Left.Valve.Open"}) {
    EXPECT_NE(r.Profile.find(line), std::string::npos) << line << "\n" << r.Profile;
  }
}

// A STEP 7 symbol table given after the source numbers the blocks it names
// only by their names; a name it does not hold is passed over with the way
// to number it.
TEST(BlockSource, SymbolTableNumbersNamedBlocks) {
  const std::string source =
      "DATA_BLOCK \"Boiler\"\n STRUCT\n  Level : Real;\n END_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n"
      "DATA_BLOCK \"Spare\"\n STRUCT\n  x : Int;\n END_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n";
  ImportOptions options;
  options.OtherSources = {{"Symbols.sdf",
                           "\"Boiler                  \",\"DB     12\",\"DB     12\",\"Boiler data\"\r\n"
                           "\"Start                   \",\"E       0.0\",\"BOOL\",\"\"\r\n"}};
  const ImportResult r = ImportSymbolTable("Plant.db", source, options);
  EXPECT_EQ(r.Status, 1) << r.Findings;
  EXPECT_NE(r.Profile.find("* DB12.DBD0: Level;REAL"), std::string::npos) << r.Profile;
  EXPECT_NE(r.Findings.find("block passed over, \"Spare\": the source names the block, not its number: give it with "
                            "--db (--db 12 for DB12), or give the symbol table that names it after the source"),
            std::string::npos)
      << r.Findings;
}
