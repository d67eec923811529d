// The Nagios dialect against the fixture server: the status line, its
// performance data (parsed by the plugin guidelines' grammar) and the exit
// status, for every way a run ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim/plc_memory.h"
#include "tests/support/sensor_fixture.h"

using namespace testing_support;

namespace {

class PluginDialect : public SensorWithPlc {
 protected:
  void SetUp() override {
    SensorWithPlc::SetUp();
    if (IsSkipped()) return;
    Install("Nagios");
  }
  void Set(const std::vector<std::string>& lines) {
    std::string error;
    for (const std::string& line : lines) ASSERT_TRUE(plcsim::ApplyMemoryLine(line, memory_, error)) << error;
  }
};

const std::string kTyped =
    "SPS-Values.: Typed\r\n"
    "* M10.1: Pump 1 running;ok=1\r\n"
    "* M10.2: Pump 1 fault;ok=0\r\n"
    "* DB5.DBD20: Oven temperature;REAL unit=C warning>70 error>80\r\n"
    "* DB5.DBW8: Tank pressure;INT unit=% warning<5\r\n"
    "* CPU: PLC state;ok=1\r\n";

}  // namespace

TEST_F(PluginDialect, StateLinePerformanceDataAndExitStatus) {
  const struct {
    const char* Name;
    std::string Profile;
    std::vector<std::string> Memory;
    std::vector<std::string> Args;
    int Status;
    std::string FirstLine;  // the status line up to its performance data
    std::string Says;       // elsewhere in the output
  } cases[] = {
      {"all within their limits",
       Profile(kPlcAddress, kTyped),
       {"M10.1 = 1", "M10.2 = 0", "DB5.DBD20 = 65.5 REAL", "DB5.DBW8 = 50"},
       {"Plant.Prf", "Slct=All"},
       0,
       "S7 OK - Boiler house: 5 values read",
       "'DB5.DBW8: Tank pressure'=50%;5:;;0;100 'DB5.DBD20: Oven temperature'=65.5C;70;80 'CPU: PLC "
       "state'=1;;1:1;0;2\n"},
      {"a warning limit crossed",
       Profile(kPlcAddress, kTyped),
       {"M10.1 = 1", "M10.2 = 0", "DB5.DBD20 = 71.5 REAL", "DB5.DBW8 = 50"},
       {"Plant.Prf", "Slct=All"},
       1,
       "S7 WARNING - Boiler house: DB5.DBD20: Oven temperature 71.5 C > 70",
       "[WARNING] DB5.DBD20: Oven temperature 71.5 C\n"},
      {"an error limit and a warning limit crossed",
       Profile(kPlcAddress, kTyped),
       {"M10.1 = 1", "M10.2 = 0", "DB5.DBD20 = 85 REAL", "DB5.DBW8 = 3"},
       {"Plant.Prf", "Slct=All"},
       2,
       "S7 CRITICAL - Boiler house: DB5.DBD20: Oven temperature 85 C > 80, DB5.DBW8: Tank pressure 3 % < 5",
       "[CRITICAL] DB5.DBD20"},
      {"a state not met",
       Profile(kPlcAddress, kTyped),
       {"M10.1 = 0", "M10.2 = 0", "DB5.DBD20 = 20 REAL", "DB5.DBW8 = 50"},
       {"Plant.Prf", "Slct=All"},
       2,
       "S7 CRITICAL - Boiler house: M10.1: Pump 1 running 0 != 1",
       "'M10.1: Pump 1 running'=0;;1:1"},
      {"a channel that cannot be read",
       Profile(kPlcAddress, "* MB12: Pump state\r\n* DB99.DBB0: Missing\r\n"),
       {},
       {"Plant.Prf", "Slct=All"},
       2,
       "S7 CRITICAL - Boiler house: DB99.DBB0: Missing: DB-Read: SPS CPU : Item not available",
       "'MB12: Pump state'=255"},
      {"a byte profile",
       Profile(kPlcAddress, kSymbols),
       {},
       {"Plant.Prf", "Slct=All"},
       0,
       "S7 OK - Boiler house: 3 values read",
       "'EB0: Limit switches'=5 'AB3: Lamps'=129 'MB12: Pump state'=255\n"},
      {"a PLC that does not answer",
       Profile(kSilentAddress, kSymbols),
       {},
       {"Plant.Prf", "Slct=All"},
       2,
       "S7 CRITICAL - Boiler house: Unit Connection: SPS TCP : ",
       ""},
      {"no profile",
       "",
       {},
       {"Missing.Prf", "Slct=All"},
       3,
       "S7 UNKNOWN - Error 1006: Profile ",
       "Missing.Prf missing"},
      {"a profile without its settings",
       "* MB12: Pump state\r\n",
       {},
       {"Plant.Prf", "Slct=All"},
       3,
       "S7 UNKNOWN - Error 1007: Profile Parameters invalid...",
       ""},
      {"a rack that is no number",
       "IP-Addr....: 127.0.0.3\r\nSPS-Rack...: x\r\nSPS-Slot...: 2\r\nSPS-Type...: S7 - 300\r\n* MB12: y\r\n",
       {},
       {"Plant.Prf", "Slct=All"},
       3,
       "S7 UNKNOWN - ",
       "Rack"},
      {"Host= without an address",
       Profile(kPlcAddress, kSymbols),
       {},
       {"Plant.Prf", "Slct=All", "Host="},
       3,
       "S7 UNKNOWN - Boiler house: Unit Connection: SPS TCP : Host= has no address after it",
       ""},
      {"a selection of nothing",
       Profile(kPlcAddress, kSymbols),
       {},
       {"Plant.Prf", "Slct=Nothing"},
       3,
       "S7 UNKNOWN - Boiler house: no channel was read",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.Profile.empty()) WriteFile(home_ / "Plant.Prf", c.Profile);
    Set(c.Memory);
    const ProcessResult r = RunSensor(c.Args);
    EXPECT_EQ(r.ExitStatus, c.Status) << r.Out << r.Err;
    const std::string first = r.Out.substr(0, r.Out.find('\n'));
    const std::size_t bar = first.find(" | ");
    EXPECT_EQ(first.substr(0, c.FirstLine.size()), c.FirstLine) << r.Out;
    if (bar != std::string::npos) {
      EXPECT_TRUE(IsPluginPerformanceData(first.substr(bar + 3))) << first;
    }
    EXPECT_EQ(first.find('|', bar == std::string::npos ? 0 : bar + 2), std::string::npos) << first;
    EXPECT_NE(r.Out.find(c.Says), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find('\r'), std::string::npos);  // plugin lines end in LF alone
  }
}

// The check knows the word, says which values give which state, and with
// --plc shows the status line a poll would print.
TEST_F(PluginDialect, CheckExplainsTheStatesAndShowsTheLine) {
  WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress, kTyped));
  Set({"M10.1 = 1", "M10.2 = 0", "DB5.DBD20 = 71.5 REAL", "DB5.DBW8 = 50"});
  ProcessOptions options;
  options.Cwd = home_.path();
  const ProcessResult r = RunProcess({TERVALUNX_CHECK_BINARY, "--plc", "Plant.Prf", "Slct=All"}, options);
  EXPECT_EQ(r.ExitStatus, 0) << r.Out;
  for (const char* says :
       {"first line \"Nagios\": output Nagios\n", "Nagios: CRITICAL above 80, WARNING above 70, else OK",
        "Nagios: CRITICAL when not 0, else OK", "Nagios: WARNING below 5, else OK",
        "a poll would print (exit status 1): S7 WARNING - Boiler house: DB5.DBD20: Oven temperature 71.5 C > 70 | "}) {
    EXPECT_NE(r.Out.find(says), std::string::npos) << says << "\n" << r.Out;
  }
  EXPECT_EQ(r.Out.find("Tervalunx.Dialect holds"), std::string::npos) << r.Out;
}

// The dialect changes standard output only: a traced run's trace and the
// requests the PLC serves are those of a PrtgXml run, line for line.
TEST_F(PluginDialect, TraceAndRequestsAsInTheOtherDialects) {
  WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress, kTyped + "* DB99.DBB0: Missing\r\n"));
  Set({"M10.1 = 1", "M10.2 = 0", "DB5.DBD20 = 85 REAL", "DB5.DBW8 = 50"});
  std::vector<std::string> traces[2];
  long requests[2] = {0, 0};
  const char* const dialects[] = {"Nagios", "PrtgXml"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(dialects[i]);
    Install(dialects[i]);
    const long before = plc_.served().total();
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All", "Profiler.Prf"});
    EXPECT_EQ(r.ExitStatus, i == 0 ? 2 : 0) << r.Out;
    traces[i] = TraceTexts(Trace());
    requests[i] = plc_.served().total() - before;
  }
  EXPECT_FALSE(traces[0].empty());
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_EQ(requests[0], requests[1]);
}

// Failures after the values were read: standard output closed or a pipe
// nobody reads, a trace whose last write fails. One status line at most,
// and the state a plugin host reads as UNKNOWN, never 1 (WARNING).
TEST_F(PluginDialect, FailuresAfterTheValuesAreUnknown) {
  WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress, kSymbols));
  ProcessOptions closed, brokenPipe;
  closed.CloseStdout = true;
  brokenPipe.StdoutToClosedPipe = true;
  for (const ProcessOptions& options : {closed, brokenPipe}) {
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"}, options);
    EXPECT_EQ(r.Signal, 0);
    EXPECT_EQ(r.ExitStatus, 3) << r.Err;
    EXPECT_NE(r.Err.find("standard output"), std::string::npos) << r.Err;
  }
  // The trace's size without its last line ("SPS Ending Connection..."):
  // the disk is full exactly there.
  const ProcessResult whole = RunSensor({"Plant.Prf", "Slct=All", "Profiler.Prf"});
  ASSERT_EQ(whole.ExitStatus, 0) << whole.Out;
  const std::string trace = Trace();
  const std::size_t last = trace.rfind("\r\n", trace.size() - 3);
  ASSERT_NE(last, std::string::npos);
  ASSERT_NE(trace.find("SPS Ending Connection...", last), std::string::npos) << trace;
  ProcessOptions fullDisk;
  fullDisk.FileSizeLimit = static_cast<long>(last + 2);
  const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All", "Profiler.Prf"}, fullDisk);
  EXPECT_EQ(r.ExitStatus, 3) << r.Out;
  EXPECT_EQ(r.Out.rfind("S7 UNKNOWN - Boiler house: cannot write ", 0), 0u) << r.Out;
  std::size_t statusLines = 0;
  for (std::size_t at = 0; (at = r.Out.find("S7 ", at)) != std::string::npos; ++at) {
    if (at == 0 || r.Out[at - 1] == '\n') ++statusLines;
  }
  EXPECT_EQ(statusLines, 1u) << r.Out;
  EXPECT_NE(r.Out.find("'MB12: Pump state'=255"), std::string::npos) << r.Out;
}

// The performance data as a real Icinga 2 reads them (Debian's icinga2-bin,
// its own parser through its console), and the shipped CheckCommand as its
// configuration check takes it.
TEST_F(PluginDialect, IcingaReadsThePerformanceDataAsMeant) {
  const std::string icinga = "/usr/sbin/icinga2";
  if (access(icinga.c_str(), X_OK) != 0) {
    if (geteuid() == 0) FAIL() << "no " << icinga << ": the test command installs icinga2-bin";
    TERVALUNX_SKIP() << "no " << icinga << " (Debian's icinga2-bin)";
  }
  WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress,
                                         "SPS-Values.: Typed\r\n"
                                         "* DB5.DBD20: Oven temperature;REAL unit=\xC2\xB0"
                                         "C warning>70 error>80\r\n"
                                         "* DB5.DBW8: Tank level;INT unit=% warning<5\r\n"
                                         "* MW2: Flow;INT warning<10 warning>80 unit=m\xC2\xB3/h\r\n"
                                         "* EW64: Pressure;INT scale=0..27648:0..10 unit=bar warning>8\r\n"
                                         "* M10.1: Pump 1 running;ok=1\r\n"
                                         "* CPU: PLC state;ok=1\r\n"
                                         "* MW30: Tank 'A' level;INT\r\n"
                                         "* MW32: a=b;INT\r\n"
                                         "* MD40: Operating hours;DINT unit=h warning>1000\r\n"
                                         "* MW36: Offset;INT warning>-5\r\n"
                                         "* MB12: Pump state\r\n"));
  Set({"DB5.DBD20 = 65.5 REAL", "DB5.DBW8 = 50", "MW2 = 40", "EW64 = 13824", "M10.1 = 1", "MW30 = 7", "MW32 = 8",
       "MD40 = 123", "MW36 = -7"});
  const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
  ASSERT_EQ(r.ExitStatus, 0) << r.Out;
  // Icinga's own reading of each datum, keys in its order.
  const auto json = [](const std::string& label, const std::string& value, const std::string& unit,
                       const std::string& warn, const std::string& crit, const std::string& min,
                       const std::string& max) {
    return "{\"counter\":false,\"crit\":" + crit + ",\"label\":\"" + label + "\",\"max\":" + max + ",\"min\":" + min +
           ",\"type\":\"PerfdataValue\",\"unit\":\"" + unit + "\",\"value\":" + value + ",\"warn\":" + warn + "}";
  };
  const std::string none = "null";
  const std::vector<std::string> expected = {
      json("EW64: Pressure", "5", "", "8", none, "0", "10"),
      json("MW2: Flow", "40", "", none, none, none, none),           // 10:80; m³/h in the text only
      json("M10.1: Pump 1 running", "1", "", none, none, "0", "1"),  // 1:1 says what no number can
      json("MB12: Pump state", "255", "", none, none, none, none),
      json("MW30: Tank \\u2019A\\u2019 level", "7", "", none, none, none, none),  // ' as U+2019
      json("MW32: a_b", "8", "", none, none, none, none),
      json("MW36: Offset", "-7", "", none, none, none, none),                           // ~:-5
      json("MD40: Operating hours", "442800", "seconds", "3600000", none, none, none),  // Icinga's seconds
      json("DB5.DBW8: Tank level", "50", "percent", none, none, "0", "100"),            // 5:
      json("DB5.DBD20: Oven temperature", "65.5", "degrees-celsius", "70", "80", none, none),
      json("CPU: PLC state", "1", "", none, none, "0", "2"),
  };
  // Every datum of the output, from the status line and after the long output.
  std::string data = r.Out.substr(r.Out.find(" | ") + 3);
  data = data.substr(0, data.find('\n'));
  std::vector<std::string> datums;
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t end = data.find(" '", at);
    datums.push_back(data.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? data.size() : end + 1;
  }
  ASSERT_EQ(datums.size(), expected.size()) << r.Out;
  for (std::size_t i = 0; i < datums.size(); ++i) {
    SCOPED_TRACE(datums[i]);
    std::string literal;
    for (const char c : datums[i]) literal += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    const ProcessResult parsed =
        RunProcess({icinga, "console", "--eval", "parse_performance_data(\"" + literal + "\")"});
    EXPECT_EQ(parsed.ExitStatus, 0) << parsed.Out << parsed.Err;
    EXPECT_EQ(parsed.Out.substr(0, parsed.Out.find('\n')), expected[i]);
  }
  // The shipped definitions, as Icinga's configuration check takes them
  // (it reads them as its own user: a folder and file everyone may read).
  const std::string source = std::string(FIXTURES_DIR) + "/../..";
  namespace fs = std::filesystem;
  fs::permissions(home_.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  WriteFile(home_ / "icinga2.conf",
            "const PluginDir = \"/usr/lib/nagios/plugins\"\n" +
                ReadFile(source + "/packaging/linux/icinga2/tervalunx.conf") +
                "object Host \"plc-boiler\" { address = \"127.0.0.1\"; check_command = \"tervalunx\"; "
                "vars.tervalunx_profile = \"Plant.Prf\" }\n"
                "object Service \"boiler-house\" { host_name = \"plc-boiler\"; check_command = \"tervalunx\"; "
                "vars.tervalunx_profile = \"Plant.Prf\" }\n");
  fs::permissions(home_ / "icinga2.conf", fs::perms::others_read, fs::perm_options::add);
  const ProcessResult validated = RunProcess({icinga, "daemon", "-C", "-c", home_ / "icinga2.conf"});
  EXPECT_EQ(validated.ExitStatus, 0) << validated.Out << validated.Err;
  EXPECT_NE(validated.Out.find("Instantiated 1 CheckCommand"), std::string::npos) << validated.Out;
}
