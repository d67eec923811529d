// tervalunx-check in-process, without a PLC: installations and profiles
// against the exit status and the key finding each must give; the examples
// check clean.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "check/profile_check.h"
#include "tests/support/test_support.h"

using namespace tervalunx;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

const std::string kKeys = "IP-Addr....: 10.0.0.1\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\n";
const std::string kGood = "* EB0: good\r\n";

std::string FlagLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "* MB" + std::to_string(i) + ": f\r\n";
  return lines;
}

// A start folder and a drive root for C:\ (TERVALUNX_DRIVES).
class Check : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TERVALUNX_DRIVES", drives_.path().c_str(), 1); }
  void TearDown() override { unsetenv("TERVALUNX_DRIVES"); }
  ProfileCheck Run(const std::vector<std::string>& arguments, const std::string& against = "") {
    CheckOptions options;
    options.StartDirectory = start_.path();
    options.Arguments = arguments;
    options.AgainstProfile = against;
    return RunCheck(options);
  }
  TempDir start_, drives_;
};

}  // namespace

TEST_F(Check, InstallationsAndProfilesAndWhatTheReportSays) {
  const std::string utf16 = std::string("\xFF\xFEI\0P\0-\0A\0d\0d\0r\0", 16);
  std::string utf16NoMark;
  for (char c : kKeys) utf16NoMark += std::string(1, c) + '\0';
  const struct {
    const char* Name;
    std::string Dialect;  // "" none in the start folder; ending in "!": saved as Tervalunx.Dialect.txt
    std::string Profile;  // "" none
    std::vector<std::string> Words;
    int Status;
    std::vector<std::string> Says;
  } cases[] = {
      {"clean",
       "ConText",
       kKeys + kGood,
       {"Slct=All"},
       0,
       {"first line \"ConText\": output ConText", "1  EB  DB -      byte 0         EB0: good", "Result: clean"}},
      {"no installation folder",
       "",
       kKeys + kGood,
       {"Slct=All"},
       2,
       {"the sensor prints \"Error 1002: File \"C:\\Prtg_Path.Txt\" not found\"", "put Tervalunx.Dialect into"}},
      {"the dialect file saved as .txt",
       "PrtgXml!",
       kKeys + kGood,
       {"Slct=All"},
       2,
       {"the start folder holds \"Tervalunx.Dialect.txt\", not \"Tervalunx.Dialect\"",
        "ren Tervalunx.Dialect.txt Tervalunx.Dialect"}},
      {"no profile of that name", "PrtgXml", "", {"Slct=All"}, 2, {"\"Error 1006: Profile ", "Plant.Prf missing...\""}},
      {"UTF-16 with its mark", "PrtgXml", utf16, {"Slct=All"}, 2, {"saved as UTF-16", "Save it as ANSI or UTF-8"}},
      {"UTF-16 without a mark", "PrtgXml", utf16NoMark, {"Slct=All"}, 2, {"saved as UTF-16"}},
      {"UTF-8 with its mark",
       "PrtgXml",
       "\xEF\xBB\xBF" + kKeys + kGood,
       {"Slct=All"},
       0,
       {"byte-order mark: the sensor skips the mark", "Result: clean"}},
      {"dialect word in another case",
       "Context",
       kKeys + kGood,
       {"Slct=All"},
       1,
       {"first line \"Context\": output PrtgXml", "write the line \"ConText\""}},
      {"LOGO! with a blank after it",
       "PrtgXml",
       kKeys + "SPS-Type...: LOGO! \r\n" + kGood,
       {"Slct=All"},
       1,
       {"line 4: SPS-Type \"LOGO! \" is not exactly LOGO!", "write \"SPS-Type...: LOGO!\""}},
      {"key without its colon",
       "PrtgXml",
       "IP-Addr....: 10.0.0.1\r\nSPS-Rack...: 0\r\nSPS-Slot...  2\r\n" + kGood,
       {"Slct=All"},
       2,
       {"line 3 \"SPS-Slot...  2\" looks like the setting SPS-Slot", "write \"SPS-Slot...: 2\"", "error 1007"}},
      {"key with a dot too few",
       "PrtgXml",
       kKeys + "SPS-ConTyp: O\r\n" + kGood,
       {"Slct=All"},
       1,
       {"write \"SPS-ConTyp.: O\""}},
      {"connection type in lower case",
       "PrtgXml",
       kKeys + "SPS-ConTyp.: pg\r\n" + kGood,
       {"Slct=All"},
       1,
       {"line 4: the connection type's first letter", "write \"SPS-ConTyp.: PG\""}},
      {"TSAPs outside LOGO! mode",
       "PrtgXml",
       kKeys + "SPS-Local..: 01.00\r\n" + kGood,
       {"Slct=All"},
       1,
       {"line 4: SPS-Local..: is ignored"}},
      {"a line the run stops at",
       "PrtgXml",
       kKeys + kGood + "* DB9DBB3: x\r\n",
       {"Slct=All"},
       2,
       {"5  channel line, the run stops here: DB9DBB3: x", "the run stops there"}},
      {"lower-case area letter", "PrtgXml", kKeys + kGood + "* mb1: x\r\n", {"Slct=All"}, 1, {"write \"* MB1: x\""}},
      {"channel line without its blank",
       "PrtgXml",
       kKeys + kGood + "*MB3: c\r\n",
       {"Slct=All"},
       1,
       {"line 5 looks like a channel line", "\"* MB3: c\""}},
      {"rack that is no number",
       "PrtgXml",
       "IP-Addr....: 10.0.0.1\r\nSPS-Rack...: 0 \r\nSPS-Slot...: 2\r\n" + kGood,
       {"Slct=All"},
       2,
       {"exit status 1", "write \"SPS-Rack...: 0\""}},
      {"no Slct= word", "PrtgXml", kKeys + kGood, {"Input,"}, 1, {"add \"Slct=All\""}},
      {"60 channels", "PrtgXml", kKeys + FlagLines(60), {"Slct=All"}, 1, {"takes 50 per sensor"}},
      {"a unit with blanks",
       "PrtgXml",
       kKeys + "SPS-Values.: Typed\r\n* MW4: Flow;INT unit=m3/h flow meter 2\r\n",
       {"Slct=All"},
       0,
       {"note: line 5: the unit ends at the blank: the sensor shows the unit \"m3/h\" and takes \"flow meter 2\" "
        "as comment"}},
      {"12 channels in MessageStatistic",
       "MessageStatistic",
       kKeys + FlagLines(12),
       {"Slct=All"},
       1,
       {"MessageStatistic writes the first 10 only, so \"MB10: f\", \"MB11: f\" never show; split the lines over 2 "
        "sensors",
        "\"* MB10: f;Part2\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(start_ / "Tervalunx.Dialect");
    std::filesystem::remove(start_ / "Tervalunx.Dialect.txt");
    std::filesystem::remove(start_ / "Plant.Prf");
    // "Tervalunx.Dialect.txt" stands for the file Windows shows without its extension.
    if (!c.Dialect.empty() && c.Dialect.back() == '!') {
      WriteFile(start_ / "Tervalunx.Dialect.txt", c.Dialect.substr(0, c.Dialect.size() - 1) + "\r\n");
    } else if (!c.Dialect.empty()) {
      WriteFile(start_ / "Tervalunx.Dialect", c.Dialect + "\r\n");
    }
    if (!c.Profile.empty()) WriteFile(start_ / "Plant.Prf", c.Profile);
    std::vector<std::string> arguments = {"Plant.Prf"};
    arguments.insert(arguments.end(), c.Words.begin(), c.Words.end());
    const ProfileCheck check = Run(arguments);
    EXPECT_EQ(check.Status, c.Status) << check.Report;
    for (const std::string& text : c.Says)
      EXPECT_NE(check.Report.find(text), std::string::npos) << text << "\n" << check.Report;
  }
}

// Mistakes technicians make: each is named with the line (or word) to write,
// and the profile with that line written in checks clean.
TEST_F(Check, NearMissesAndTheLineThatMendsThem) {
  WriteFile(start_ / "Tervalunx.Dialect", "PrtgXml\r\n");
  const std::string rack = "SPS-Rack...: 0\r\n", slot = "SPS-Slot...: 2\r\n";
  const std::string ip = "IP-Addr....: 10.0.0.1\r\n";
  const std::string logoTsaps = "SPS-Local..: 01.00\r\nSPS-Remote.: 02.00\r\n";
  const std::vector<std::string> all = {"Slct=All"};
  const std::string typed = "SPS-Values.: Typed\r\n";
  const struct {
    const char* Name;
    std::string Profile;
    std::vector<std::string> Words;
    std::vector<std::string> Says;
    std::string FixedProfile;
    std::vector<std::string> FixedWords;
  } cases[] = {
      {"a tab after the key's colon",
       "IP-Addr....:\t10.0.0.1\r\n" + rack + slot + kGood,
       all,
       {"\"IP-Addr....:<TAB>10.0.0.1\" looks like the setting IP-Addr", "a tab stands where the blank must be",
        "write \"IP-Addr....: 10.0.0.1\""},
       ip + rack + slot + kGood,
       all},
      {"a tab after the blank",
       "IP-Addr....: \t10.0.0.1\r\n" + rack + slot + kGood,
       all,
       {"a tab stands in it", "write \"IP-Addr....: 10.0.0.1\""},
       ip + rack + slot + kGood,
       all},
      {"a comment after a number",
       ip + rack + "SPS-Slot...: 2 ; CPU 315-2 DP\r\n" + kGood,
       all,
       {"a comment belongs on a line of its own", "write \"SPS-Slot...: 2\""},
       ip + rack + slot + kGood,
       all},
      {"a comment after the address",
       "IP-Addr....: 10.0.0.1 PLC 1\r\n" + rack + slot + kGood,
       all,
       {"write \"IP-Addr....: 10.0.0.1\""},
       ip + rack + slot + kGood,
       all},
      {"TSAPs in other forms",
       ip + rack + slot + "SPS-Type...: LOGO!\r\nSPS-Local..: 0x0100\r\nSPS-Remote.: 2.0\r\n" + kGood,
       all,
       {"SPS-Local..: \"0x0100\" is not written hh.hh", "it reads 0x0010; write \"SPS-Local..: 01.00\"",
        "write \"SPS-Remote.: 02.00\""},
       ip + rack + slot + "SPS-Type...: LOGO!\r\n" + logoTsaps + kGood,
       all},
      {"TSAP without a separator",
       ip + rack + slot + "SPS-Type...: LOGO!\r\nSPS-Local..: 0100\r\nSPS-Remote.: 02.00\r\n" + kGood,
       all,
       {"write \"SPS-Local..: 01.00\""},
       ip + rack + slot + "SPS-Type...: LOGO!\r\n" + logoTsaps + kGood,
       all},
      {"the example's placeholder address",
       "IP-Addr....: 192.0.2.10\r\n" + rack + slot + kGood,
       all,
       {"IP-Addr 192.0.2.10 is the example's placeholder"},
       ip + rack + slot + kGood,
       all},
      {"S7-1200 in slot 2",
       ip + rack + slot + "SPS-Type...: S7-1200\r\n" + kGood,
       all,
       {"an S7-1200 answers at slot 1 (or 0), not at slot 2; write \"SPS-Slot...: 1\""},
       ip + rack + "SPS-Slot...: 1\r\nSPS-Type...: S7-1200\r\n" + kGood,
       all},
      {"LOGO! 8",
       ip + rack + slot + "SPS-Type...: LOGO! 8\r\n" + logoTsaps + kGood,
       all,
       {"is not exactly LOGO!", "write \"SPS-Type...: LOGO!\""},
       ip + rack + slot + "SPS-Type...: LOGO!\r\n" + logoTsaps + kGood,
       all},
      {"LOGO 8",
       ip + rack + slot + "SPS-Type...: LOGO 8\r\n" + logoTsaps + kGood,
       all,
       {"write \"SPS-Type...: LOGO!\""},
       ip + rack + slot + "SPS-Type...: LOGO!\r\n" + logoTsaps + kGood,
       all},
      {"two area words",
       kKeys + kGood,
       {"Input,", "Output,", "Slct=All"},
       {"several area words (Input, Output,): only one area is read, \"A\""},
       kKeys + kGood,
       {"Input,", "Slct=All"}},
      {"two Slct= words",
       kKeys + kGood,
       {"Slct=All", "Slct=Pump"},
       {"several Slct= words: only the first counts, \"Slct=All\""},
       kKeys + kGood,
       all},
      {"a selection word inside longer words",
       kKeys + "* MB0: Sensor1 pump\r\n* MB1: Sensor10 pump\r\n",
       {"Slct=Sensor1"},
       {"Slct=Sensor1 also selects lines in which \"Sensor1\" is only part of a longer word: line 5 (\"Sensor10\")"},
       kKeys + "* MB0: Sensor1 pump\r\n* MB1: Sensor 10 pump\r\n",
       {"Slct=Sensor1"}},
      {"two channels of the same name",
       kKeys + "* MB0: Pump\r\n* MB0: Pump\r\n",
       all,
       {"the channel name \"MB0: Pump\" stands 2 times"},
       kKeys + "* MB0: Pump\r\n* MB1: Fan\r\n",
       all},
      {"a typed line without the key line",
       kKeys + "* MW20: Counter\r\n",
       all,
       {"line 4 names a bit, word, double word or the CPU state", "\"SPS-Values.: Typed\"; add that line"},
       kKeys + typed + "* MW20: Counter\r\n",
       all},
      {"a type too wide for its address",
       kKeys + typed + "* MW20: Counter;REAL\r\n",
       all,
       {"REAL needs a double word (4 bytes), the address is a word", "write \"* MD20: Counter;REAL\""},
       kKeys + typed + "* MD20: Counter;REAL\r\n",
       all},
      {"TIA's % and English letters on typed lines",
       kKeys + typed + "* %MW20: c\r\n* Q0.1: lamp\r\n",
       all,
       {"write \"* MW20: c\"", "write \"* A0.1: lamp\""},
       kKeys + typed + "* MW20: c\r\n* A0.1: lamp\r\n",
       all},
      {"bit 8",
       kKeys + typed + "* M1.8: x\r\n",
       all,
       {"bit 8 does not exist: a byte has bits 0 to 7"},
       kKeys + typed + "* M1.7: x\r\n",
       all},
      {"DBX without a bit",
       kKeys + typed + "* DB5.DBX2: v\r\n",
       all,
       {"a bit address needs its bit after a point"},
       kKeys + typed + "* DB5.DBX2.1: v\r\n",
       all},
      {"a scale with equal raw ends",
       kKeys + typed + "* MW2: p;scale=5..5:0..10\r\n",
       all,
       {"the scale's raw ends are equal"},
       kKeys + typed + "* MW2: p;scale=0..27648:0..10\r\n",
       all},
      {"ok= on a value that is not a bit",
       kKeys + typed + "* MW2: p;ok=1\r\n",
       all,
       {"ok= is for a bit or the CPU state, not for an INT"},
       kKeys + typed + "* M2.0: p;ok=1\r\n",
       all},
      {"limits that leave no value without a warning",
       kKeys + typed + "* MW4: Level;INT warning<80 warning>70\r\n",
       all,
       {"warning<80 and warning>70 leave no value without a warning", "write warning<70 warning>80"},
       kKeys + typed + "* MW4: Level;INT warning<70 warning>80\r\n",
       all},
      {"a bit's healthy state and a limit",
       kKeys + typed + "* M2.0: p;ok=1 error>0\r\n",
       all,
       {"ok=1 gives the healthy state", "keep ok=1 alone"},
       kKeys + typed + "* M2.0: p;ok=1\r\n",
       all},
      {"English input and output letters",
       kKeys + "* IB1: Key\r\n* QB0: Lamp\r\n",
       all,
       {"write \"* EB1: Key\"", "write \"* AB0: Lamp\""},
       kKeys + "* EB1: Key\r\n* AB0: Lamp\r\n",
       all},
      {"meaning words without their \";\"",
       kKeys + typed + "* DB5.DBD20: Oven REAL unit=C\r\n",
       all,
       {"meaning words in the name (\"REAL unit=C\")", "write \"* DB5.DBD20: Oven;REAL unit=C\""},
       kKeys + typed + "* DB5.DBD20: Oven;REAL unit=C\r\n",
       all},
      {"decimal commas",
       kKeys + typed + "* MW4: Level;INT scale=0..27648:0..2,5 warning>70,5\r\n",
       all,
       {"write scale=0..27648:0..2.5"},
       kKeys + typed + "* MW4: Level;INT scale=0..27648:0..2.5 warning>70.5\r\n",
       all},
      {"a decimal comma in a limit",
       kKeys + typed + "* MW4: Level;INT warning>70,5\r\n",
       all,
       {"write warning>70.5"},
       kKeys + typed + "* MW4: Level;INT warning>70.5\r\n",
       all},
      {"a blank in a typed address",
       kKeys + typed + "* MW 20: Counter\r\n",
       all,
       {"line 5: the address \"MW 20\" has a blank in it", "write \"* MW20: Counter\""},
       kKeys + typed + "* MW20: Counter\r\n",
       all},
      {"host= in lower case",
       kKeys + kGood,
       {"Slct=All", "host=10.0.0.2"},
       {"\"host=10.0.0.2\": the sensor takes only \"Host=\"", "write \"Host=10.0.0.2\""},
       kKeys + kGood,
       {"Slct=All", "Host=10.0.0.2"}},
      {"Host= without an address (a monitoring host without one)",
       kKeys + kGood,
       {"Slct=All", "Host="},
       {"Host= has no address after it"},
       kKeys + kGood,
       {"Slct=All"}},
      {"neither IP-Addr nor Host=",
       "SPS-Rack...: 0\r\nSPS-Slot...: 2\r\n" + kGood,
       all,
       {"add a line such as \"IP-Addr....: 192.168.0.1\", or give the sensor \"Host=%host\""},
       kKeys + kGood,
       all},
  };
  // LOGO! names: the check shows what each reads and names the range or
  // the profile they belong in.
  const std::string logo = ip + rack + slot + "SPS-Type...: LOGO!\r\n" + logoTsaps + typed;
  const std::string logoCases[][4] = {
      {"a 0BA8's network input on a 0BA7", logo + "SPS-LOGO...: 0BA7\r\n* NI1: Remote start\r\n",
       "NI blocks (network inputs) are a LOGO! 0BA8's; for a LOGO! 8 write \"SPS-LOGO...: 0BA8\"",
       logo + "SPS-LOGO...: 0BA8\r\n* NI1: Remote start\r\n"},
      {"an output past a 0BA7's", logo + "SPS-LOGO...: 0BA7\r\n* Q17: Lamp\r\n", "a LOGO! 0BA7 has Q1 to Q16",
       logo + "SPS-LOGO...: 0BA7\r\n* Q16: Lamp\r\n"},
      {"an unknown generation", logo + "SPS-LOGO...: LOGO 8\r\n* I1: Door\r\n",
       "\"SPS-LOGO...: LOGO 8\" names no LOGO! generation: write 0BA7 or 0BA8", logo + "* I1: Door\r\n"},
      {"DB1 past a 0BA7's V memory", logo + "SPS-LOGO...: 0BA7\r\n* DB1.DBB1024: Inputs\r\n",
       "past the V memory of a LOGO! 0BA7 (DB1 bytes 0 to 983)",
       logo + "SPS-LOGO...: 0BA7\r\n* DB1.DBB923: Inputs\r\n"},
      {"a generation in an S7 profile", ip + rack + slot + typed + "SPS-LOGO...: 0BA7\r\n* E0.0: Door\r\n",
       "SPS-LOGO is ignored: a LOGO!'s names are read in a typed LOGO! profile",
       ip + rack + slot + typed + "* E0.0: Door\r\n"},
      {"a LOGO! name in an S7 profile", ip + rack + slot + typed + "* I1: Door\r\n",
       "I1 is a LOGO!'s name: it is read in a LOGO! profile", ip + rack + slot + typed + "* E0.0: Door\r\n"},
  };
  for (const auto& c : logoCases) {
    SCOPED_TRACE(c[0]);
    WriteFile(start_ / "Plant.Prf", c[1]);
    ProfileCheck check = Run({"Plant.Prf", "Slct=All"});
    EXPECT_NE(check.Status, 0) << check.Report;
    EXPECT_NE(check.Report.find(c[2]), std::string::npos) << check.Report;
    WriteFile(start_ / "Plant.Prf", c[3]);
    check = Run({"Plant.Prf", "Slct=All"});
    EXPECT_EQ(check.Status, 0) << check.Report;
  }
  WriteFile(start_ / "Plant.Prf", logo + "SPS-LOGO...: 0BA7\r\n* I24: Door\r\n* AM16: Level\r\n* VW10: Set point\r\n");
  const ProfileCheck shown = Run({"Plant.Prf", "Slct=All"});
  for (const char* reads : {"I24: Door  [BOOL bit 7, 1 byte, unit /xDec]  reads V925.7 (DB1.DBX925.7)",
                            "AM16: Level  [INT, 2 bytes, unit /xDec]  reads VW982 (DB1.DBW982)",
                            "VW10: Set point  [INT, 2 bytes, unit /xDec]  reads VW10 (DB1.DBW10)"}) {
    EXPECT_NE(shown.Report.find(reads), std::string::npos) << reads << "\n" << shown.Report;
  }

  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(start_ / "Plant.Prf", c.Profile);
    std::vector<std::string> arguments = {"Plant.Prf"};
    arguments.insert(arguments.end(), c.Words.begin(), c.Words.end());
    ProfileCheck check = Run(arguments);
    EXPECT_NE(check.Status, 0) << check.Report;
    for (const std::string& text : c.Says)
      EXPECT_NE(check.Report.find(text), std::string::npos) << text << "\n" << check.Report;
    WriteFile(start_ / "Plant.Prf", c.FixedProfile);
    arguments = {"Plant.Prf"};
    arguments.insert(arguments.end(), c.FixedWords.begin(), c.FixedWords.end());
    check = Run(arguments);
    EXPECT_EQ(check.Status, 0) << check.Report;
    // Clean without a PLC says what it does not cover.
    EXPECT_NE(check.Report.find("Result: clean (the profile is read as intended; the PLC was not asked"),
              std::string::npos)
        << check.Report;
  }
}

// The home folder found through C:\Prtg_Path.Txt, as the sensor finds it;
// every folder looked in is named when none is.
TEST_F(Check, HomeFolderThroughThePathFile) {
  std::filesystem::create_directories(drives_ / "d/Custom Sensors/ExeXml");
  std::filesystem::create_directories(drives_ / "c");
  WriteFile(drives_ / "c/Prtg_Path.Txt", "C:\\Old\r\nD:\r\n");
  ProfileCheck check = Run({"Plant.Prf", "Slct=All"});
  EXPECT_EQ(check.Status, 2);
  EXPECT_NE(check.Report.find("looked in \"D:\\Programme (x86)\\PRTG Network Monitor\\Custom Sensors\\ExeXml\""),
            std::string::npos)
      << check.Report;
  EXPECT_NE(check.Report.find("\"Error 1004: Invalid Starting-Path -\""), std::string::npos) << check.Report;

  WriteFile(drives_ / "d/Custom Sensors/ExeXml/Tervalunx.Dialect", "ConText\r\n");
  WriteFile(drives_ / "d/Custom Sensors/ExeXml/Plant.Prf", kKeys + kGood);
  check = Run({"Plant.Prf", "Slct=All"});
  EXPECT_EQ(check.Status, 0) << check.Report;
  EXPECT_NE(check.Report.find("home folder \"D:\\Custom Sensors\\ExeXml\""), std::string::npos) << check.Report;
}

TEST_F(Check, ProfileThatIsNoRegularFile) {
  WriteFile(start_ / "Tervalunx.Dialect", "PrtgXml\r\n");
  ASSERT_EQ(mkfifo((start_ / "Plant.Prf").c_str(), 0644), 0);
  const ProfileCheck check = Run({"Plant.Prf", "Slct=All"});
  EXPECT_EQ(check.Status, 2);
  EXPECT_NE(check.Report.find("not a regular file"), std::string::npos) << check.Report;
}

TEST_F(Check, ChannelNamesAgainstAnEarlierProfile) {
  WriteFile(start_ / "Tervalunx.Dialect", "PrtgXml\r\n");
  WriteFile(start_ / "Old.Prf", kKeys + "* MB0: Pump\r\n* MB1: Valve\r\n* MB2: Fan\r\n");
  WriteFile(start_ / "Plant.Prf", kKeys + "* MB0: Pump\r\n* MB1: Valve 1\r\n* MB3: Heater\r\n");
  const ProfileCheck check = Run({"Plant.Prf", "Slct=All"}, start_ / "Old.Prf");
  EXPECT_EQ(check.Status, 1) << check.Report;
  for (const char* text : {"renamed: \"MB1: Valve\" -> \"MB1: Valve 1\"", "gained: \"MB3: Heater\"",
                           "lost: \"MB2: Fan\"", "its history stays with the old name"}) {
    EXPECT_NE(check.Report.find(text), std::string::npos) << text << "\n" << check.Report;
  }
  EXPECT_EQ(check.Report.find("\"MB0: Pump\""), std::string::npos) << check.Report;
}

TEST(ProfileCheck, EveryExampleChecksClean) {
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".Prf") continue;
    SCOPED_TRACE(entry.path().string());
    CheckOptions options;
    options.StartDirectory = EXAMPLES_DIR;
    options.Arguments = {entry.path().filename().string(), "Slct=All"};
    const ProfileCheck check = RunCheck(options);
    EXPECT_EQ(check.Status, 0) << check.Report;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}
