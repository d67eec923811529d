// tervalunx-check in-process: faulty profiles against the report lines and
// the exit status each must give; the examples check clean.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/test_support.h"
#include "check/profile_check.h"

using namespace tervalunx;
using testing_support::TempDir;

namespace {

const std::string kKeys = "IP-Addr....: 10.0.0.1\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\n";
const std::string kGood = "* EB0: good\r\n";

ProfileCheck Check(const std::string& profile, const std::vector<std::string>& words, const std::string& dialect = "") {
  TempDir dir;
  testing_support::WriteFile(dir / "Plant.Prf", profile);
  if (!dialect.empty()) testing_support::WriteFile(dir / "Tervalunx.Dialect", dialect + "\r\n");
  return CheckProfile(dir / "Plant.Prf", words);
}

std::string FlagLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "* MB" + std::to_string(i) + ": f\r\n";
  return lines;
}

}  // namespace

TEST(ProfileCheck, FaultyProfilesAndWhatTheReportSays) {
  const struct {
    const char* name;
    std::string profile;
    std::vector<std::string> words;
    std::string dialect;
    int status;
    std::vector<std::string> says;
  } cases[] = {
      {"clean", kKeys + kGood, {"Slct=All"}, "", 0, {"1  EB  DB -      byte 0         EB0: good", "Result: clean"}},
      {"lower-case area letter",
       kKeys + kGood + "* mb1: x\r\n",
       {"Slct=All"},
       "",
       1,
       {"passed over: \"m\" is not an area letter", "the area letter \"m\" is lower case"}},
      {"data block without DBB",
       kKeys + kGood + "* DB5: x\r\n",
       {"Slct=All"},
       "",
       1,
       {"line 5 is passed over whatever the words: a data-block line without \"DBB\""}},
      {"data-block bit", kKeys + kGood + "* DB5.DBX20: x\r\n", {"Slct=All"}, "", 1, {"(DBX, DBW, DBD)"}},
      {"not an area letter", kKeys + kGood + "* XB1: x\r\n", {"Slct=All"}, "", 1, {"\"X\" is not an area letter"}},
      {"bit address", kKeys + kGood + "* E0.3: x\r\n", {"Slct=All"}, "", 1, {"a bit address"}},
      {"key without its blank",
       "IP-Addr....:10.0.0.1\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\n" + kGood,
       {"Slct=All"},
       "",
       2,
       {"line 1 looks like the key \"IP-Addr....: \"", "IP-Addr....: is missing or empty: the run reports error 1007"}},
      {"key in another case",
       kKeys + "description: x\r\n" + kGood,
       {"Slct=All"},
       "",
       1,
       {"looks like the key \"Description: \""}},
      {"rack with a trailing blank",
       "IP-Addr....: 10.0.0.1\r\nSPS-Rack...: 0 \r\nSPS-Slot...: 2\r\n" + kGood,
       {"Slct=All"},
       "",
       2,
       {"SPS-Rack...: \"0 \"", "\"0 \" is not a whole number", "exit status 1 and no document"}},
      {"slot missing",
       "IP-Addr....: 10.0.0.1\r\nSPS-Rack...: 0\r\n" + kGood,
       {"Slct=All"},
       "",
       2,
       {"SPS-Slot...: is missing or empty"}},
      {"symbol line without a colon",
       kKeys + kGood + "* MB1\r\n",
       {"Slct=All"},
       "",
       2,
       {"entry \"MB1\" has no address the walk can read", "the run stops there in the middle of its document"}},
      {"selection word in another case",
       kKeys + "* EB1: All\r\n",
       {"Slct=all"},
       "",
       1,
       {"Slct=all is not Slct=All", "the selection word \"all\" occurs only in another case", "no channel is read"}},
      {"no selection word", kKeys + kGood, {}, "", 1, {"no Slct= word", "no Slct= word selects it"}},
      {"area word without its comma",
       kKeys + kGood + "* AB1: y\r\n",
       {"Input", "Slct=All"},
       "",
       1,
       {"the area word \"Input\" needs its comma", "2  AB  DB -      byte 1"}},
      {"area word with its comma",
       kKeys + kGood + "* AB1: y\r\n",
       {"Input,", "Slct=All"},
       "",
       0,
       {"area E", "passed over: not in area E"}},
      {"data-block word passed over by the walk",
       kKeys + kGood + "* DB5.DBW4: DBB word\r\n",
       {"Slct=All"},
       "",
       0,
       {"passed over by the walk: \"DW4: DBB word\""}},
      {"over 50 channels in PrtgXml",
       kKeys + FlagLines(51),
       {"Slct=All"},
       "PrtgXml",
       1,
       {"51 channels: the monitoring server shows 50 per sensor"}},
      {"50 channels", kKeys + FlagLines(50), {"Slct=All"}, "PrtgXml", 0, {"Result: clean"}},
      {"over 10 in MessageStatistic",
       kKeys + FlagLines(11),
       {"Slct=All"},
       "MessageStatistic",
       1,
       {"Dialect MessageStatistic", "MessageStatistic writes the first 10 only"}},
      {"beyond the table",
       kKeys + FlagLines(1030),
       {"Slct=All"},
       "ConText",
       1,
       {"beyond the table's 1026 entries", "1030 symbol lines accepted", "its last entry \"MB1025: f\" is not read"}},
      {"LOGO! with its TSAPs",
       kKeys + "SPS-Type...: LOGO!\r\nSPS-Local..: 02.00\r\nSPS-Remote.: 03.00\r\n" + kGood,
       {"Slct=All"},
       "",
       0,
       {"(LOGO! mode)", "SPS-Local..: \"02.00\" = 0x0200 (512)", "\"03.00\" = 0x0300 (768)"}},
      {"single reads and a type with blanks",
       kKeys + "SPS-Reads..: Single\r\nSPS-Type...: S7 - 400 \r\n" + kGood,
       {"Slct=All"},
       "",
       0,
       {"single (one request per byte)", "\"S7-400 \" (rack and slot mode)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProfileCheck check = Check(c.profile, c.words, c.dialect);
    EXPECT_EQ(check.status, c.status) << check.report;
    for (const std::string& text : c.says)
      EXPECT_NE(check.report.find(text), std::string::npos) << text << "\n" << check.report;
  }
  const ProfileCheck missing = CheckProfile("/nonexistent/Plant.Prf", {"Slct=All"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.report.find("the profile cannot be read"), std::string::npos) << missing.report;
}

TEST(ProfileCheck, EveryExampleChecksClean) {
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".Prf") continue;
    SCOPED_TRACE(entry.path().string());
    const ProfileCheck check = CheckProfile(entry.path().string(), {"Slct=All"});
    EXPECT_EQ(check.status, 0) << check.report;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}
