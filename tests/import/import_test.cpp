// tervalunx-check --import: the symbol tables of tests/fixtures/import (STEP 7's
// SDF, SEQ and ASC, TIA Portal's tag table as CSV in English and German) and
// small tables written here, against the profile written, what is listed as
// not read, the split, and the check's verdict on the result.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "check/profile_check.h"
#include "common/text.h"
#include "import/symbol_import.h"
#include "profile/channel_table.h"
#include "profile/profile_file.h"
#include "tests/support/test_support.h"

using namespace tervalunx;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// A table of tests/fixtures/import, or of another folder of fixtures.
std::string Fixture(const std::string& name, const std::string& folder = "import") {
  std::ifstream in(std::string(FIXTURES_DIR) + "/" + folder + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ImportResult Import(const std::string& name, const std::string& content, bool typed, const std::string& address = "") {
  ImportOptions options;
  options.Typed = typed;
  options.Address = address;
  return ImportSymbolTable(name, content, options);
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

std::vector<std::string> ChannelLines(const std::string& profile) {
  std::vector<std::string> lines;
  for (const std::string& line : LinesOf(profile)) {
    if (StartsWith(line, "* ")) lines.push_back(line);
  }
  return lines;
}

// A symbol table in SDF with one row per symbol (symbol, address, type,
// comment), written here; a quote in a field is doubled.
std::string Sdf(const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < 4; ++i) {
      std::string field;
      for (const char c : i < row.size() ? row[i] : "") field += c == '"' ? "\"\"" : std::string(1, c);
      text += (i > 0 ? ",\"" : "\"") + field + "\"";
    }
    text += "\r\n";
  }
  return text;
}

// A start folder with a dialect file, for the check and the profile reader.
class ImportedProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERVALUNX_DRIVES", drives_.path().c_str(), 1);
    WriteFile(start_ / "Tervalunx.Dialect", "PrtgXml\r\n");
  }
  void TearDown() override { unsetenv("TERVALUNX_DRIVES"); }
  ProfileCheck CheckOf(const std::string& profile, const std::string& word = "Slct=All") {
    WriteFile(start_ / "Imported.Prf", profile);
    CheckOptions options;
    options.StartDirectory = start_.path();
    options.Arguments = {"Imported.Prf", word};
    return RunCheck(options);
  }
  ChannelList ChannelsOf(const std::string& profile, const std::string& word) {
    WriteFile(start_ / "Imported.Prf", profile);
    Profile read = ReadProfile(start_ / "Imported.Prf", word, "");
    SortChannelTable(read.Table, kChannelSlots - 1);
    StripSortKeys(read.Table);
    return ChannelListOf(read);
  }
  TempDir start_, drives_;
};

}  // namespace

TEST(Import, FixturesGiveTheirChannelLinesAndListWhatIsNotRead) {
  const struct {
    const char* File;
    bool Typed;
    std::vector<std::string> Channels;  // every channel line, in order
    std::vector<std::string> NotRead;   // comment lines that list a symbol
    std::vector<std::string> Findings;
  } cases[] = {
      {"Anlage.sdf",
       true,
       {"* E0.0: Start_Taster;Start-Taster F\xC3\xB6rderband", "* E0.1: Not_Aus;Not-Aus Kreis 1",
        "* EB1: Endschalter;BYTE Endschalter T\xC3\xBCr 1 bis 8",
        "* A4.0: Motor \"1\" Ein;Motor 1 \"F\xC3\xB6rderband\"", "* MW20: Drehzahl;INT Drehzahl in 1/min",
        "* MW24: Anzeigezeit;S5TIME Anzeigezeit",
        "* MD40: \xC3\x96ltemperatur;REAL \xC3\x96ltemperatur in \xC2\xB0"
        "C",
        "* MD44: Betriebsstunden;DINT Stunden seit Inbetriebnahme",
        "* MD48: Zykluszeit;TIME Laufzeit des letzten Zyklus", "* DB5.DBW2: Rezept_Nr;INT Rezeptnummer",
        // Timers and counters after the data blocks.
        "* T2: Verz\xC3\xB6gerung;Einschaltverz\xC3\xB6gerung",
        "* Z3: St\xC3\xBC"
        "ckzahl;St\xC3\xBC"
        "ckz\xC3\xA4hler"},
       {"; Zyklus (OB      1 OB      1): a block of the program"},
       {"read as a STEP 7 symbol table (SDF), Windows-1252 text: 13 symbols, 12 channel lines"}},
      {"Anlage.sdf",
       false,
       {"* EB0: Start_Taster (bit 0), Not_Aus (bit 1);Start-Taster F\xC3\xB6rderband / Not-Aus Kreis 1",
        "* EB1: Endschalter;Endschalter T\xC3\xBCr 1 bis 8",
        "* AB4: Motor \"1\" Ein (bit 0);Motor 1 \"F\xC3\xB6rderband\"",
        "* MB20: Drehzahl (byte 1 of 2);Drehzahl in 1/min",
        "* MB21: Drehzahl (byte 2 of 2);Drehzahl in 1/min",
        "* MB24: Anzeigezeit (byte 1 of 2);Anzeigezeit",
        "* MB25: Anzeigezeit (byte 2 of 2);Anzeigezeit",
        "* MB40: \xC3\x96ltemperatur (byte 1 of 4);\xC3\x96ltemperatur in \xC2\xB0"
        "C",
        "* MB41: \xC3\x96ltemperatur (byte 2 of 4);\xC3\x96ltemperatur in \xC2\xB0"
        "C",
        "* MB42: \xC3\x96ltemperatur (byte 3 of 4);\xC3\x96ltemperatur in \xC2\xB0"
        "C",
        "* MB43: \xC3\x96ltemperatur (byte 4 of 4);\xC3\x96ltemperatur in \xC2\xB0"
        "C",
        "* MB44: Betriebsstunden (byte 1 of 4);Stunden seit Inbetriebnahme",
        "* MB45: Betriebsstunden (byte 2 of 4);Stunden seit Inbetriebnahme",
        "* MB46: Betriebsstunden (byte 3 of 4);Stunden seit Inbetriebnahme",
        "* MB47: Betriebsstunden (byte 4 of 4);Stunden seit Inbetriebnahme",
        "* MB48: Zykluszeit (byte 1 of 4);Laufzeit des letzten Zyklus",
        "* MB49: Zykluszeit (byte 2 of 4);Laufzeit des letzten Zyklus",
        "* MB50: Zykluszeit (byte 3 of 4);Laufzeit des letzten Zyklus",
        "* MB51: Zykluszeit (byte 4 of 4);Laufzeit des letzten Zyklus",
        "* DB5.DBB2: Rezept_Nr (byte 1 of 2);Rezeptnummer",
        "* DB5.DBB3: Rezept_Nr (byte 2 of 2);Rezeptnummer"},
       {"; Zyklus (OB      1 OB      1): a block of the program",
        "; Verz\xC3\xB6gerung (T       2 TIMER): a timer, which only a typed profile reads: import with --typed"},
       {"13 symbols, 21 channel lines (one per byte)"}},
      {"Machine.seq",
       true,
       {"* E0.0: Start_button;Start button conveyor", "* E0.1: Emergency_stop;Emergency stop circuit 1",
        "* EW2: Pressure_raw;Analogue input, process image", "* A4.0: Motor_1_on;Motor 1 on",
        // A comment that a typed profile would read as a type is set off.
        "* MW20: Speed;- INT speed in rpm", "* MD40: Oil_temperature", "* T2: On_delay;On delay",
        "* Z3: Pieces;Piece counter"},
       {"; Pressure_direct (PIW 256): a peripheral address"},
       {"read as a STEP 7 assignment list (SEQ): 9 symbols, 8 channel lines"}},
      {"Plant.asc",
       true,
       {"* E0.0: Start_button;Start button", "* A1.7: Lamp_test;Lamp test", "* MW20: Speed;INT Speed in rpm",
        "* MD40: Oil_temperature;REAL Oil temperature \xC2\xB0"
        "C",
        "* T2: On_delay;On delay"},
       {},
       {"read as a STEP 7 symbol table (ASC), Windows-1252 text: 5 symbols, 5 channel lines"}},
      {"PLCTags.csv",
       true,
       {"* E0.0: Start_button;Start button", "* EW64: Level;INT Tank level, raw",
        "* M10.1: Pump \"A\" running;Pump A, hall 2",
        "* MD40: Oil_temperature;REAL Oil temperature \xC2\xB0"
        "C",
        "* MD44: Hours;DINT Operating hours", "* MB100: Energy;LREAL Energy in kWh",
        "* MB200: Label;STRING[254] Label text"},  // TIA's String holds 254 characters
       {"; Level_direct (%IW64:P Int): a peripheral address", "; Setpoint (Int): no address"},
       {"read as a TIA Portal PLC tag table (CSV): 9 symbols, 7 channel lines"}},
      {"PLC-Variablen.csv",
       true,
       {"* E0.0: Start;Start F\xC3\xB6rderband", "* A4.0: Motor_Ein;Motor ein",
        "* MW20: Drehzahl;INT Drehzahl; in 1/min", "* MD40: F\xC3\xBCllstand;REAL F\xC3\xBCllstand in Prozent"},
       {"; Falscher_Typ (%MW30 Real): the type REAL needs 4 bytes, the address MW30 holds 2 bytes"},
       {"Windows-1252 text: 5 symbols, 4 channel lines"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + (c.Typed ? " --typed" : ""));
    const ImportResult r = Import(c.File, Fixture(c.File), c.Typed);
    // A fixture that holds a symbol the sensor cannot read says so in its status.
    EXPECT_EQ(r.Status, c.NotRead.empty() ? 0 : 1) << r.Findings;
    EXPECT_EQ(ChannelLines(r.Profile), c.Channels);
    EXPECT_TRUE(IsValidUtf8(r.Profile));
    const std::vector<std::string> lines = LinesOf(r.Profile);
    for (const std::string& listed : c.NotRead) {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return StartsWith(l, listed); }))
          << listed << "\n"
          << r.Profile;
    }
    for (const std::string& finding : c.Findings) EXPECT_NE(r.Findings.find(finding), std::string::npos) << r.Findings;
    EXPECT_EQ(c.Typed, r.Profile.find("\r\nSPS-Values.: Typed\r\n") != std::string::npos);
  }
}

TEST(Import, AddressesInBothLanguagesAndWhatCannotBeRead) {
  const struct {
    const char* Address;
    const char* Type;
    const char* Line;  // the channel line's start, or "" when not read
    const char* Why;   // the reason listed, when not read
  } cases[] = {
      {"E 0.3", "BOOL", "* E0.3: S", ""},
      {"I 0.3", "", "* E0.3: S", ""},
      {"%I0.3", "Bool", "* E0.3: S", ""},
      {"%Q1.7", "Bool", "* A1.7: S", ""},
      {"A 1.7", "BOOL", "* A1.7: S", ""},
      {"QB 3", "BYTE", "* AB3: S;BYTE", ""},
      {"IW 64", "INT", "* EW64: S;INT", ""},
      {"%MW20", "UInt", "* MW20: S;UINT", ""},
      {"%QD8", "DWord", "* AD8: S;DWORD", ""},
      {"MD 40", "TIME_OF_DAY", "* MD40: S;TIME_OF_DAY", ""},
      {"DB5.DBD20", "REAL", "* DB5.DBD20: S;REAL", ""},
      {"db5.dbx 2.1", "BOOL", "* DB5.DBX2.1: S", ""},
      {"DB5.DBB8", "CHAR", "* DB5.DBB8: S;CHAR", ""},
      {"%DB5.DBW8", "WChar", "* DB5.DBB8: S;WCHAR", ""},
      {"E 0.8", "BOOL", "", "an address the sensor does not know"},
      {"MW 70000", "INT", "", "an address the sensor does not know"},
      {"DB0.DBB1", "BYTE", "", "an address the sensor does not know"},
      {"M 10.1", "BYTE", "", "the type BYTE needs 1 byte, the address M10.1 holds a bit"},
      {"MD 4", "INT", "", "the type INT needs 2 bytes, the address MD4 holds 4 bytes"},
      {"PEW 256", "INT", "", "a peripheral address"},
      {"L 0.0", "BOOL", "", "local data"},
      {"FC 5", "FC 5", "", "a block of the program"},
      {"DB 5", "DB 5", "", "a data block as a whole"},
      {"T 5", "TIMER", "* T5: S", ""},
      {"Z 5", "COUNTER", "* Z5: S", ""},
      {"C 5", "COUNTER", "* Z5: S", ""},  // the English letter
      {"MW 6", "S5TIME", "* MW6: S;S5TIME", ""},
      {"MD 8", "LREAL", "* MB8: S;LREAL", ""},  // at the address of its first byte
      {"DB5.DBB8", "LInt", "* DB5.DBB8: S;LINT", ""},
      {"MD 8", "LTIME", "* MB8: S;LTIME", ""},
      {"MD 8", "LTOD", "", "a 64-bit time (LTOD)"},
      {"MW 8", "DATE", "* MW8: S;DATE", ""},
      {"%MB8", "Date_And_Time", "* MB8: S;DATE_AND_TIME", ""},
      {"%DB5.DBB8", "DTL", "* DB5.DBB8: S;DTL", ""},
      {"MW 8", "DTL", "* MB8: S;DTL", ""},
      {"MB 8", "\"Motor_UDT\"", "", "of the type \"Motor_UDT\""},
      {"", "Int", "", "no address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Address) + " " + c.Type);
    const ImportResult r = Import("t.sdf", Sdf({{"S", c.Address, c.Type}}), true);
    const std::vector<std::string> channels = ChannelLines(r.Profile);
    if (*c.Line != '\0') {
      EXPECT_EQ(r.Status, 0) << r.Findings;
      ASSERT_EQ(channels.size(), 1u) << r.Profile;
      EXPECT_TRUE(StartsWith(channels[0], c.Line)) << channels[0];
    } else {
      EXPECT_EQ(r.Status, 2) << r.Findings;  // nothing left to read: no profile
      EXPECT_TRUE(r.Profile.empty());
      EXPECT_NE(r.Findings.find("line 1 \"S\": " + std::string(c.Why)), std::string::npos) << r.Findings;
    }
  }
  // One byte line per BCD digit pair would show nothing: a date needs --typed.
  const ImportResult bytes = Import("t.sdf", Sdf({{"S", "MB 8", "DATE_AND_TIME"}, {"B", "MB 0", "BYTE"}}), false);
  EXPECT_EQ(ChannelLines(bytes.Profile), std::vector<std::string>{"* MB0: B"});
  EXPECT_NE(bytes.Findings.find("\"S\": a date or time of day (DATE_AND_TIME), which only a typed profile reads: "
                                "import with --typed"),
            std::string::npos)
      << bytes.Findings;
}

TEST(Import, NamesAreCutBetweenCharactersAndKeptUnique) {
  const std::string longName = std::string(80, 'x') + "\xFC" + std::string(40, 'y');  // Windows-1252 "ü"
  const ImportResult r = Import("t.sdf",
                                Sdf({{longName, "MD 40", "REAL"},
                                     {longName, "MD 40", "REAL"},
                                     {"A;B\tC", "MB 1", "BYTE", "INT first; a comment"}}),
                                true);
  EXPECT_EQ(r.Status, 0) << r.Findings;
  const std::vector<std::string> channels = ChannelLines(r.Profile);
  ASSERT_EQ(channels.size(), 3u) << r.Profile;
  EXPECT_EQ(channels[0], "* MB1: A,B C;BYTE - INT first; a comment");
  for (const std::string& line : channels) EXPECT_LE(line.size() - 2, 99u) << line;
  EXPECT_TRUE(IsValidUtf8(r.Profile));
  EXPECT_NE(channels[1], channels[2]);
  EXPECT_NE(channels[2].find("... (2);REAL"), std::string::npos) << channels[2];
  EXPECT_NE(r.Findings.find("name cut to fit a channel line"), std::string::npos);
  EXPECT_NE(r.Findings.find("name numbered to stay unique"), std::string::npos);
}

TEST(Import, TablesThatCannotBeImported) {
  const struct {
    const char* File;
    std::string Content;
    const char* Says;
  } cases[] = {
      {"Tags.xlsx", std::string("PK\x03\x04", 4) + "rest", "the workbook's zip container cannot be read"},
      {"notes.txt", "just some text\r\n", "not a kind of symbol table this tool knows"},
      {"Tags.csv", "Symbol;Where\r\nA;%M0.0\r\n", "names no columns \"Name\" and \"Logical Address\""},
      {"Empty.seq", "", "no symbol the sensor can read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const ImportResult r = Import(c.File, c.Content, true);
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(r.Profile.empty());
    EXPECT_NE(r.Findings.find(c.Says), std::string::npos) << r.Findings;
  }
}

TEST_F(ImportedProfile, EachFixtureChecksCleanWithTheAddressAndNamesOnlyThePlaceholderWithout) {
  for (const char* file : {"Anlage.sdf", "Machine.seq", "Plant.asc", "PLCTags.csv", "PLC-Variablen.csv"}) {
    for (const bool typed : {true, false}) {
      SCOPED_TRACE(std::string(file) + (typed ? " --typed" : ""));
      const ProfileCheck clean = CheckOf(Import(file, Fixture(file), typed, "10.0.0.1").Profile);
      EXPECT_EQ(clean.Status, 0) << clean.Report;
      EXPECT_NE(clean.Report.find("Result: clean"), std::string::npos);
      const ProfileCheck placeholder = CheckOf(Import(file, Fixture(file), typed).Profile);
      EXPECT_EQ(placeholder.Status, 2);
      std::size_t errors = 0;
      for (std::size_t at = 0; (at = placeholder.Report.find("  error: ", at)) != std::string::npos; ++at) ++errors;
      EXPECT_EQ(errors, 1u) << placeholder.Report;
      EXPECT_NE(placeholder.Report.find("IP-Addr 192.0.2.1 is the example's placeholder"), std::string::npos);
    }
  }
}

TEST_F(ImportedProfile, MoreThanFiftyChannelsAreSplitOneTagPerSensor) {
  const struct {
    int Symbols;
    bool Typed;
    std::string Comment;  // of every symbol
    const char* Stem;
    std::vector<std::size_t> Groups;
  } cases[] = {
      {50, true, "", "", {50}},
      {120, true, "", "Sensor", {50, 50, 20}},
      {60, false, "", "Sensor", {50, 50, 20}},  // a word is two byte lines
      {51, true, "Sensor of hall 1", "Group", {50, 1}},
      // 101 sensors: three digits each, or Sensor10 would also select Sensor100.
      {5001, true, "", "Sensor", std::vector<std::size_t>(100, 50)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Symbols) + (c.Typed ? " typed" : " bytes") + " " + c.Comment);
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < c.Symbols; ++i) {
      rows.push_back({"Value_" + std::to_string(i), "MW " + std::to_string(2 * i), "INT", c.Comment});
    }
    const ImportResult r = Import("t.sdf", Sdf(rows), c.Typed, "10.0.0.1");
    EXPECT_EQ(r.Status, 0) << r.Findings;
    const std::vector<std::string> channels = ChannelLines(r.Profile);
    if (c.Groups.size() == 1) {
      EXPECT_EQ(r.Profile.find("Slct=Sensor"), std::string::npos);
      EXPECT_EQ(ChannelsOf(r.Profile, "All").Channels.size(), c.Groups[0]);
      continue;
    }
    std::vector<std::size_t> groups = c.Groups;
    if (c.Symbols == 5001) groups.push_back(1);
    const std::size_t width = groups.size() > 99 ? 3 : 2;
    std::size_t first = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const std::string number = std::to_string(g + 1);
      const std::string tag = c.Stem + std::string(width - std::min(width, number.size()), '0') + number;
      // Each sensor's word selects exactly its group: the first lines not taken by an earlier one.
      const ChannelList selected = ChannelsOf(r.Profile, tag);
      EXPECT_EQ(selected.Channels.size(), groups[g]) << tag;
      for (std::size_t i = first; i < first + groups[g]; ++i) {
        EXPECT_NE(channels[i].find(tag), std::string::npos) << channels[i];
      }
      first += groups[g];
      EXPECT_NE(r.Findings.find("Slct=" + tag + ": " + std::to_string(groups[g]) + " channels"), std::string::npos)
          << r.Findings;
      if (groups.size() <= 3 || g == 9) {
        EXPECT_EQ(CheckOf(r.Profile, "Slct=" + tag).Status, 0);
      }
    }
    EXPECT_EQ(first, channels.size());
  }
}

namespace {

// Text as UTF-16 bytes, with its byte-order mark when asked (ASCII and
// Latin-1 letters only: one code unit each).
std::string Utf16(const std::string& latin1, bool bigEndian, bool mark) {
  std::string out = mark ? (bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) : std::string();
  for (const char c : latin1) {
    out += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
  }
  return out;
}

}  // namespace

// Tables as they come from other PCs and editors, or as a slip makes them:
// every symbol read as written, or a clear refusal with no profile; never a
// profile that loses a symbol or that the sensor would refuse.
// UTF-8 in ASC's byte columns: the 24th byte of the first symbol splits its
// 12th letter. The profile stays UTF-8, the broken bytes shown as U+FFFD.
TEST_F(ImportedProfile, AscColumnsThatCutALetterStayUtf8) {
  const std::string cut =
      "Z\xD0\xB0\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA\xD0\xBD\xD0\xB0\xD1\x81\xD0\xBE\xD1\x81\xD0\xB0\xD0\xB1";
  const std::string level = "Level                   MW 2                  INT   Tank\r\n";
  const ImportResult r = Import("Pumps.asc", "126," + cut + "M 0.0               BOOL  Pump\r\n126," + level, true);
  EXPECT_EQ(r.Status, 1) << r.Findings;
  EXPECT_TRUE(IsValidUtf8(r.Profile)) << r.Profile;
  EXPECT_NE(r.Profile.find(cut.substr(0, 23) + "\xEF\xBF\xBD"), std::string::npos) << r.Profile;
  EXPECT_EQ(ChannelsOf(r.Profile, "All").Channels.size(), 1u) << r.Profile;
}

TEST_F(ImportedProfile, HostileTablesGiveASoundProfileOrARefusal) {
  const std::string seq = "E 0.0\tStart\tButton\r\nMW 2\tCounter\t\r\nDB5.DBW 20\tPressure\tbar\r\n";
  std::string dints;
  for (int i = 0; i < 100000; ++i) {
    dints += "\"V" + std::to_string(i) + "\",\"DB" + std::to_string(i / 1000 + 1) + ".DBD" +
             std::to_string(i % 1000 * 4) + "\",\"DINT\",\"\"\r\n";
  }
  const struct {
    const char* What;
    const char* File;
    std::string Content;
    bool Typed;
    std::string Address;
    int Channels;      // the channel lines the sensor reads of the profile; -1: refused
    const char* Says;  // in the findings
  } cases[] = {
      {"an SDF with CR-only line ends", "Old.sdf",
       "\"Start\",\"E 0.0\",\"BOOL\",\"\"\r\"Count\",\"MW 2\",\"INT\",\"\"\r\"Level\",\"MD 4\",\"REAL\",\"\"\r", true,
       "", 3, "3 symbols, 3 channel lines"},
      {"a typed data-block word whose name and comment mention DBB", "Db.sdf",
       "\"Pressure DBB\",\"DB5.DBW 20\",\"INT\",\"copied to DBB 30\"\r\n\"Mode\",\"DB5.DBB 4\",\"BYTE\",\"\"\r\n", true,
       "", 2, "2 symbols, 2 channel lines"},
      {"UTF-16 LE with its mark", "Machine.seq", Utf16(seq, false, true), true, "", 3, "3 symbols, 3 channel lines"},
      {"UTF-16 BE with its mark", "Machine.seq", Utf16(seq, true, true), true, "", 3, "3 symbols, 3 channel lines"},
      {"UTF-16 LE without a mark", "Machine.seq", Utf16(seq, false, false), true, "", -1,
       "UTF-16 text without a byte-order mark"},
      {"100,000 double words as bytes", "Big.sdf", dints, false, "", -1,
       "the profile would be 18 MiB, more than the 8 MiB the sensor reads"},
      {"--address with a line end", "Db.sdf", "\"Mode\",\"DB5.DBB 4\",\"BYTE\",\"\"\r\n", false,
       "10.0.0.1\r\n* MB9: injected", -1, "--address \"10.0.0.1  * MB9: injected\" is not a PLC's IPv4 address"},
      {"--address with a name", "Db.sdf", "\"Mode\",\"DB5.DBB 4\",\"BYTE\",\"\"\r\n", false, "plc7.plant.test", -1,
       "is not a PLC's IPv4 address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const ImportResult r = Import(c.File, c.Content, c.Typed, c.Address);
    EXPECT_NE(r.Findings.find(c.Says), std::string::npos) << r.Findings;
    EXPECT_TRUE(IsValidUtf8(r.Profile)) << r.Profile;
    if (c.Channels < 0) {
      EXPECT_EQ(r.Status, 2);
      EXPECT_EQ(r.Profile, "");
      continue;
    }
    EXPECT_EQ(r.Status, 0) << r.Findings;
    EXPECT_EQ(ChannelsOf(r.Profile, "All").Channels.size(), static_cast<std::size_t>(c.Channels)) << r.Profile;
  }
  // The letters of a UTF-16 table come through as they are.
  const ImportResult utf16 = Import("Machine.seq", Utf16(seq, false, true), true);
  EXPECT_NE(utf16.Profile.find("* E0.0: Start;Button\r\n"), std::string::npos) << utf16.Profile;
}

// Tables that people published as STEP 7 and TIA Portal wrote them
// (tests/fixtures/real-exports, unedited, with their sources): each imports
// as its format allows, names and comments in their own letters, or is
// refused with what it is.
TEST(Import, RealExportsAsTheirFormatAllows) {
  const struct {
    const char* File;
    std::string Encoding;
    int Status;
    std::vector<std::string> Says;  // in the findings or the profile
  } cases[] = {
      {"dkt64__PLCTags.sdf",
       "",
       0,
       {"read as a TIA Portal PLC tag table (SDF), Windows-1252 text: 52 symbols, 52 channel lines",
        "import again with --encoding 1250", "SPS-Type...: S7-1500"}},
      {"dkt64__PLCTags.sdf",
       "1250",
       0,
       {"Windows-1250 text: 52 symbols",
        "* E10.2: StartSwitch;Sensor01 Start - zbocze narastające startuje maszynę\r\n",
        "* E10.3: StopSwitchNC;Sensor01 Stop - Zbocze narastające kończy bieżący cykl"}},
      {"ivangre4__SYMBOL.SDF", "", 2, {"\"AB_CALL\": a block of the program", "no profile written"}},
      {"lysog2000__Constant.csv", "", 2, {"user constants (names with values, no addresses)"}},
      {"lysog2000__PLCTags.csv",
       "",
       0,
       {"952 symbols, 952 channel lines", "* E0.0: RD1_DI_Breaker_OK;Sensor01 Автоматичний вимикач RD1\r\n"}},
      {"RoanBrand-SL2018__PLCTags.csv", "", 0, {"189 symbols, 189 channel lines"}},
      {"awlsim__bnt_modell.asc", "", 1, {"118 symbols, 81 channel lines", "* E0.0: EIN;Group01 EIN = 1; Anlage"}},
      {"lysog2000__PLCTags.csv", "utf-9", 2, {"--encoding \"utf-9\" is none of the code pages"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + c.Encoding);
    ImportOptions options;
    options.Typed = true;
    options.Encoding = c.Encoding;
    const ImportResult r = ImportSymbolTable(c.File, Fixture(c.File, "real-exports"), options);
    EXPECT_EQ(r.Status, c.Status) << r.Findings;
    for (const std::string& text : c.Says) {
      EXPECT_TRUE(r.Findings.find(text) != std::string::npos || r.Profile.find(text) != std::string::npos)
          << text << "\n"
          << r.Findings;
    }
  }
}

// Blanks are allowed in TIA's names: a name that ends in words a typed
// profile reads as meaning words is written so that the sensor takes it as
// a name.
TEST_F(ImportedProfile, NamesThatEndInMeaningWordsReadAsNames) {
  const std::string table =
      "Name,Logical Address,Data Type\n"
      "Speed INT,%MW2,Int\nOven REAL,%MD4,Real\nTank unit=bar,%MW8,Int\nLimit warning>5,%MW10,Int\n"
      "Pump ok=1,%M0.0,Bool\nOven REAL unit=C,%MD12,Real\nLevel,%MW14,Int\n";
  const ImportResult r = Import("Tags.csv", table, true);
  EXPECT_EQ(r.Status, 0) << r.Findings;
  EXPECT_NE(r.Findings.find("7 symbols, 7 channel lines"), std::string::npos) << r.Findings;
  EXPECT_NE(r.Findings.find("not read its last words as meaning words: \"MW2: Speed INT\" as \"MW2: Speed (INT)\""),
            std::string::npos)
      << r.Findings;
  const ChannelList list = ChannelsOf(r.Profile, "All");
  std::vector<std::string> names;
  for (const Channel& channel : list.Channels) {
    EXPECT_EQ(channel.Meaning.Problem, "") << channel.Entry;
    names.push_back(channel.Name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"M0.0: Pump (ok=1)", "MW2: Speed (INT)", "MD4: Oven (REAL)",
                                             "MW8: Tank (unit=bar)", "MW10: Limit (warning>5)",
                                             "MD12: Oven (REAL_unit=C)", "MW14: Level"}));
}

// UTF-8 text with a byte that is none stays UTF-8 (the byte as U+FFFD, its
// line named); Windows-1252 text stays Windows-1252.
TEST_F(ImportedProfile, BrokenBytesInUtf8Text) {
  const std::string header = "Name,Logical Address,Data Type\n";
  const std::string fill = "F\xC3\xBCllstand,%MW2,Int\n\xC3\x96ldruck,%MW6,Int\n";
  const struct {
    const char* What;
    std::string Table;
    int Status;
    std::vector<std::string> InProfile;
    std::string Says;
  } cases[] = {
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF" + header +
           "F\xC3\xBCllstand,%MW2,Int\nDr\xFC"
           "ck,%MW4,Int\n",
       1,
       {"* MW2: F\xC3\xBCllstand",
        "* MW4: Dr\xEF\xBF\xBD"
        "ck"},
       "no UTF-8, shown as \"\xEF\xBF\xBD\", on line 3:"},
      {"UTF-8 without a mark, more letters than broken bytes",
       header + fill +
           "Dr\xFC"
           "ck,%MW4,Int\n",
       1,
       {"* MW2: F\xC3\xBCllstand", "* MW6: \xC3\x96ldruck",
        "* MW4: Dr\xEF\xBF\xBD"
        "ck"},
       "on line 4:"},
      {"Windows-1252",
       header + "Dr\xFC"
                "ck,%MW4,Int\n",
       0,
       {"* MW4: Dr\xC3\xBC"
        "ck"},
       "Windows-1252 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const ImportResult r = Import("Tags.csv", c.Table, true);
    EXPECT_EQ(r.Status, c.Status) << r.Findings;
    EXPECT_NE(r.Findings.find(c.Says), std::string::npos) << r.Findings;
    for (const std::string& text : c.InProfile) EXPECT_NE(r.Profile.find(text), std::string::npos) << text;
  }
}
