// Profiles written by tervalunx-check --import from the fixture symbol
// tables, read by the sensor against the fixture server that holds the
// symbols' values.

#include <gtest/gtest.h>

#include "sim/plc_memory.h"
#include "tests/support/sensor_fixture.h"

using namespace testing_support;

namespace {

class ImportedProfileRun : public SensorWithPlc {
 protected:
  void SetUp() override {
    SensorWithPlc::SetUp();
    if (IsSkipped()) return;
    std::string error;
    // Flags to MB4095, as a real TIA export's tags reach M3000.0.
    for (const char* line : {
             "MB size 4096", "EB0 = 1",       "EB1 = 21",    "EW2 = 27648",      "EW64 = 13824",
             "A4.0 = 1",     "M10.1 = 1",     "MW20 = 1500", "MD40 = 71.5 REAL", "MD44 = 123456",
             "MD48 = 2500",  "DB5.DBW2 = 7",  "A1.1 = 1",    "MW100 = 4242",     "M400.2 = 1",
             "M3000.0 = 1",  "MW24 = 0x2127", "T2 = 4s",     "Z3 = 17",
         }) {
      ASSERT_TRUE(plcsim::ApplyMemoryLine(line, memory_, error)) << error;
    }
    plc_.Stop();
    ASSERT_EQ(plc_.Start(kPlcAddress), 0);
  }
};

// The value of the channel `name` in a PrtgXml document; "" when it has none.
std::string ValueOf(const std::string& document, const std::string& name) {
  const std::size_t channel = document.find("<Channel>" + name + "</Channel>");
  if (channel == std::string::npos) return "";
  const std::size_t value = document.find("<Value>", channel);
  const std::size_t end = document.find("</Value>", value);
  if (value == std::string::npos || end == std::string::npos) return "";
  return document.substr(value + 7, end - value - 7);
}

}  // namespace

TEST_F(ImportedProfileRun, TheSymbolsValuesAsTheTablesNameThem) {
  const struct {
    const char* Table;  // in tests/fixtures/import, or a path from there
    bool Typed;
    std::vector<std::pair<std::string, std::string>> Values;  // channel name, value
    int Status = 1;  // the import's: each table of ours holds a symbol the sensor cannot read
  } cases[] = {
      {"Anlage.sdf",
       true,
       {{"E0.0: Start_Taster", "1"},
        {"EB1: Endschalter", "21"},
        {"A4.0: Motor \"1\" Ein", "1"},
        {"MW20: Drehzahl", "1500"},
        {"MD40: \xC3\x96ltemperatur", "71.5"},
        {"MD44: Betriebsstunden", "123456"},
        {"MD48: Zykluszeit", "2.5"},   // a TIME, in seconds
        {"MW24: Anzeigezeit", "127"},  // an S5TIME: 127 x 1 s
        {"DB5.DBW2: Rezept_Nr", "7"},
        {"T2: Verz\xC3\xB6gerung", "4"},
        {"Z3: St\xC3\xBC"
         "ckzahl",
         "17"}}},
      {"Anlage.sdf",
       false,
       {{"EB0: Start_Taster (bit 0), Not_Aus (bit 1)", "1"},
        {"MB20: Drehzahl (byte 1 of 2)", "5"},
        {"MB21: Drehzahl (byte 2 of 2)", "220"},
        {"DB5.DBB3: Rezept_Nr (byte 2 of 2)", "7"}}},
      {"Machine.seq", true, {{"EW2: Pressure_raw", "27648"}, {"A4.0: Motor_1_on", "1"}, {"MW20: Speed", "1500"}}},
      {"PLCTags.csv",
       true,
       {{"EW64: Level", "13824"}, {"M10.1: Pump \"A\" running", "1"}, {"MD40: Oil_temperature", "71.5"}}},
      // A real TIA Portal workbook, as exported (37 tags up to M3000.0).
      {"../real-exports/RidhuanShihabuddin__PLCTags.xlsx",
       true,
       {{"E0.0: SS1", "1"},
        {"EW64: TC0", "13824"},
        {"A1.1: R1", "1"},
        {"MW100: Tag_2", "4242"},
        {"M400.2: s7_on_smallFan", "1"},
        {"M3000.0: Tag_1", "1"},
        {"E0.1: S1", "0"}},
       0},
  };
  Install("PrtgXml");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Table) + (c.Typed ? " --typed" : ""));
    std::vector<std::string> import = {TERVALUNX_CHECK_BINARY, "--import",
                                       std::string(FIXTURES_DIR) + "/import/" + c.Table, "--address", kPlcAddress};
    if (c.Typed) import.push_back("--typed");
    const ProcessResult profile = RunProcess(import);
    EXPECT_EQ(profile.ExitStatus, c.Status) << profile.Err;
    WriteFile(home_ / "Imported.Prf", profile.Out);
    const ProcessResult r = RunSensor({"Imported.Prf", "Slct=All"});
    EXPECT_EQ(r.ExitStatus, 0) << r.Err;
    EXPECT_EQ(r.Out.find("<Error>"), std::string::npos) << r.Out;
    for (const auto& [name, value] : c.Values) EXPECT_EQ(ValueOf(r.Out, name), value) << name << "\n" << r.Out;
  }
}

// A data block imported from its TIA source (with its user type's source),
// its values written into plc-sim at the offsets the layout gives: every
// value reads back through the sensor, in each dialect.
TEST_F(ImportedProfileRun, DataBlockFromItsSourceReadsBackItsValues) {
  plc_.SetClock(1797588000);  // 2026-12-18 10:00:00
  std::string error;
  for (const char* line :
       {"DB12 size 44", "DB12.DBX0.0 = 1", "DB12.DBB1 = 3", "DB12.DBW2 = 1500", "DB12.DBD4 = 2.5 REAL",
        "DB12.DBX8.0 = 1", "DB12.DBD10 = 0.75 REAL", "DB12.DBB16 = \"Lot 42\" STRING[8]", "DB12.DBB26 = 1234.5 LREAL",
        "DB12.DBB34 = 2026-12-18 09:00:00 DT", "DB12.DBX42.2 = 1"}) {
    ASSERT_TRUE(plcsim::ApplyMemoryLine(line, memory_, error)) << error;
  }
  plc_.Stop();
  ASSERT_EQ(plc_.Start(kPlcAddress), 0);
  const std::string fixtures = std::string(FIXTURES_DIR) + "/import/";
  const ProcessResult profile = RunProcess({TERVALUNX_CHECK_BINARY, "--import", fixtures + "Boiler.db", "--db", "12",
                                            "--address", kPlcAddress, fixtures + "Tank.udt"});
  ASSERT_EQ(profile.ExitStatus, 0) << profile.Err;
  WriteFile(home_ / "Boiler.Prf", profile.Out);
  const struct {
    const char* Dialect;
    std::vector<std::string> Says;
  } dialects[] = {
      {"PrtgXml",
       {"<Channel>DB12.DBX0.0: Running</Channel>", "<Value>1</Value>", "<Channel>DB12.DBX42.2: Valves[2]</Channel>",
        "; DB12.DBB16: Batch: Lot 42</Text>"}},
      {"ConText",
       {"ConText.DB12.DBX0.0__Running 1, <DB12.DBX0.0: Running (/xDec)>",
        "ConText.DB12.DBB1__Stage 3, <DB12.DBB1: Stage (/xDec)>",
        "ConText.DB12.DBW2__Speed 1500, <DB12.DBW2: Speed (/xDec)>",
        "ConText.DB12.DBD4__Tanks_1_.Level 2.5, <DB12.DBD4: Tanks[1].Level (/xDec)>",
        "ConText.DB12.DBX8.0__Tanks_1_.Full 1, <DB12.DBX8.0: Tanks[1].Full (/xDec)>",
        "ConText.DB12.DBD10__Tanks_2_.Level 0.75, <DB12.DBD10: Tanks[2].Level (/xDec)>",
        "ConText.DB12.DBX14.0__Tanks_2_.Full 0, <DB12.DBX14.0: Tanks[2].Full (/xDec)>",
        "ConText.DB12.DBB16__Batch Lot 42, <DB12.DBB16: Batch (#)>",
        "ConText.DB12.DBB26__Energy 1234.5, <DB12.DBB26: Energy (/xDec)>",
        "ConText.DB12.DBB34__Started 3600, <DB12.DBB34: Started (s) since 2026-12-18 09:00:00>",
        "ConText.DB12.DBX42.1__Valves_1_ 0, <DB12.DBX42.1: Valves[1] (/xDec)>",
        "ConText.DB12.DBX42.2__Valves_2_ 1, <DB12.DBX42.2: Valves[2] (/xDec)>"}},
      {"MessageStatistic", {"Message.DB12.DBB16__Batch: DB12.DBB16: Batch: Lot 42\r\nStatistic.DB12.DBB16__Batch: 0"}},
      {"Nagios", {"'DB12.DBD10: Tanks[2].Level'=0.75", "[OK] DB12.DBB16: Batch \"Lot 42\""}},
  };
  for (const auto& d : dialects) {
    SCOPED_TRACE(d.Dialect);
    Install(d.Dialect);
    const ProcessResult r = RunSensor({"Boiler.Prf", "Slct=All"});
    EXPECT_EQ(r.ExitStatus, 0) << r.Err << r.Out;
    for (const std::string& says : d.Says) EXPECT_NE(r.Out.find(says), std::string::npos) << says << "\n" << r.Out;
    EXPECT_EQ(r.Out.find("Error"), std::string::npos) << r.Out;
  }
  // The check's probe: the block as long as its source lays it out, then a
  // PLC's block shorter than that (an older program) named as such.
  ProcessOptions inHome;
  inHome.Cwd = home_.path();
  inHome.TimeoutSeconds = 40;
  const ProcessResult whole = RunProcess({TERVALUNX_CHECK_BINARY, "--plc", "Boiler.Prf", "Slct=All"}, inHome);
  EXPECT_EQ(whole.Out.find("its source lays it out"), std::string::npos) << whole.Out;
  EXPECT_NE(whole.Out.find("read data block 12 byte 43: ok"), std::string::npos) << whole.Out;
  memory_.Blocks[12].resize(40);
  plc_.Stop();
  ASSERT_EQ(plc_.Start(kPlcAddress), 0);
  const ProcessResult shorter = RunProcess({TERVALUNX_CHECK_BINARY, "--plc", "Boiler.Prf", "Slct=All"}, inHome);
  EXPECT_EQ(shorter.ExitStatus, 2) << shorter.Out;
  EXPECT_NE(shorter.Out.find("the data block 12 holds 40 bytes in the PLC, its source lays it out in 44: the source is "
                             "older or newer than the PLC's program"),
            std::string::npos)
      << shorter.Out;
}
