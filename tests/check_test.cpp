// tervalunx-check in-process, without a PLC: installations and profiles
// against the exit status and the key finding each must give; the examples
// check clean.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "check/profile_check.h"
#include "tests/test_support.h"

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
    options.startDirectory = start_.path();
    options.arguments = arguments;
    options.againstProfile = against;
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
    const char* name;
    std::string dialect;  // "" none in the start folder
    std::string profile;  // "" none
    std::vector<std::string> words;
    int status;
    std::vector<std::string> says;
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(start_ / "Tervalunx.Dialect");
    std::filesystem::remove(start_ / "Plant.Prf");
    if (!c.dialect.empty()) WriteFile(start_ / "Tervalunx.Dialect", c.dialect + "\r\n");
    if (!c.profile.empty()) WriteFile(start_ / "Plant.Prf", c.profile);
    std::vector<std::string> arguments = {"Plant.Prf"};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    const ProfileCheck check = Run(arguments);
    EXPECT_EQ(check.status, c.status) << check.report;
    for (const std::string& text : c.says)
      EXPECT_NE(check.report.find(text), std::string::npos) << text << "\n" << check.report;
  }
}

// The home folder found through C:\Prtg_Path.Txt, as the sensor finds it;
// every folder looked in is named when none is.
TEST_F(Check, HomeFolderThroughThePathFile) {
  std::filesystem::create_directories(drives_ / "d/Custom Sensors/ExeXml");
  std::filesystem::create_directories(drives_ / "c");
  WriteFile(drives_ / "c/Prtg_Path.Txt", "C:\\Old\r\nD:\r\n");
  ProfileCheck check = Run({"Plant.Prf", "Slct=All"});
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.report.find("looked in \"D:\\Programme (x86)\\PRTG Network Monitor\\Custom Sensors\\ExeXml\""),
            std::string::npos)
      << check.report;
  EXPECT_NE(check.report.find("\"Error 1004: Invalid Starting-Path -\""), std::string::npos) << check.report;

  WriteFile(drives_ / "d/Custom Sensors/ExeXml/Tervalunx.Dialect", "ConText\r\n");
  WriteFile(drives_ / "d/Custom Sensors/ExeXml/Plant.Prf", kKeys + kGood);
  check = Run({"Plant.Prf", "Slct=All"});
  EXPECT_EQ(check.status, 0) << check.report;
  EXPECT_NE(check.report.find("home folder \"D:\\Custom Sensors\\ExeXml\""), std::string::npos) << check.report;
}

TEST_F(Check, ProfileThatIsNoRegularFile) {
  WriteFile(start_ / "Tervalunx.Dialect", "PrtgXml\r\n");
  ASSERT_EQ(mkfifo((start_ / "Plant.Prf").c_str(), 0644), 0);
  const ProfileCheck check = Run({"Plant.Prf", "Slct=All"});
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.report.find("not a regular file"), std::string::npos) << check.report;
}

TEST_F(Check, ChannelNamesAgainstAnEarlierProfile) {
  WriteFile(start_ / "Tervalunx.Dialect", "PrtgXml\r\n");
  WriteFile(start_ / "Old.Prf", kKeys + "* MB0: Pump\r\n* MB1: Valve\r\n* MB2: Fan\r\n");
  WriteFile(start_ / "Plant.Prf", kKeys + "* MB0: Pump\r\n* MB1: Valve 1\r\n* MB3: Heater\r\n");
  const ProfileCheck check = Run({"Plant.Prf", "Slct=All"}, start_ / "Old.Prf");
  EXPECT_EQ(check.status, 1) << check.report;
  for (const char* text : {"renamed: \"MB1: Valve\" -> \"MB1: Valve 1\"", "gained: \"MB3: Heater\"",
                           "lost: \"MB2: Fan\"", "its history stays with the old name"}) {
    EXPECT_NE(check.report.find(text), std::string::npos) << text << "\n" << check.report;
  }
  EXPECT_EQ(check.report.find("\"MB0: Pump\""), std::string::npos) << check.report;
}

TEST(ProfileCheck, EveryExampleChecksClean) {
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".Prf") continue;
    SCOPED_TRACE(entry.path().string());
    CheckOptions options;
    options.startDirectory = EXAMPLES_DIR;
    options.arguments = {entry.path().filename().string(), "Slct=All"};
    const ProfileCheck check = RunCheck(options);
    EXPECT_EQ(check.status, 0) << check.report;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}
