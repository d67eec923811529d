// The Windows sensor (tervalunx.exe) under Wine on its real Windows paths,
// against a Snap7 server on loopback, compared with the Linux build.
// Needs TERVALUNX_EXE (the exe) and WINEPREFIX (a throw-away prefix); run by
// scripts/wine-test.sh.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "sim/plc_memory.h"
#include "tests/support/faulty_link.h"
#include "tests/support/sensor_fixture.h"

using namespace testing_support;
using Lines = std::vector<std::string>;

namespace {

constexpr const char* kWinePlcAddress = "127.0.0.9";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

class WineSensor : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = Env("TERVALUNX_EXE");
    prefix_ = Env("WINEPREFIX");
    if (exe_.empty() || prefix_.empty()) TERVALUNX_SKIP() << "TERVALUNX_EXE and WINEPREFIX are not set";
    driveC_ = prefix_ + "/drive_c";
    std::remove((driveC_ + "/Prtg_Path.Txt").c_str());
    const int code = plc_.Start(kWinePlcAddress);
    if (code != 0)
      TERVALUNX_SKIP() << "no S7 server on " << kWinePlcAddress << ":102: " << plcsim::SimulatedPlc::ErrorText(code);
  }
  void TearDown() override { std::remove((driveC_ + "/Prtg_Path.Txt").c_str()); }

  ProcessResult RunWindows(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv = {"/usr/bin/wine", exe_};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.Cwd = cwd;
    options.Env = {"WINEDEBUG=-all"};
    return RunProcess(argv, options);
  }
  ProcessResult RunLinux(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv = {TERVALUNX_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.Cwd = cwd;
    return RunProcess(argv, options);
  }
  // Windows shows the folder Linux calls /tmp/x as Z:\tmp\x.
  static std::string WindowsPath(std::string path) {
    for (char& c : path) c = c == '/' ? '\\' : c;
    return "Z:" + path;
  }

  std::string exe_, prefix_, driveC_;
  TempDir home_;
  plcsim::PlcMemory memory_ = fixture::Memory();
  plcsim::SimulatedPlc plc_{memory_};
};

}  // namespace

TEST_F(WineSensor, CompleteRunsMatchTheLinuxBuildByteForByte) {
  WriteFile(home_ / "Plant.Prf", Profile(kWinePlcAddress, kSymbols + "* DB5.DBB20: Level\r\n* DB99.DBB1: Gone\r\n"));
  for (const char* dialect : {"PrtgXml", "MessageStatistic", "ConText"}) {
    SCOPED_TRACE(dialect);
    WriteFile(home_ / "Tervalunx.Dialect", std::string(dialect) + "\r\n");
    const ProcessResult windows = RunWindows({"Plant.Prf", "Slct=All"}, home_.path());
    const ProcessResult linux = RunLinux({"Plant.Prf", "Slct=All"}, home_.path());
    EXPECT_EQ(windows.ExitStatus, 0) << windows.Err;
    EXPECT_NE(windows.Out.find("Item not available"), std::string::npos) << windows.Out;
    EXPECT_EQ(windows.Out, linux.Out);
    CrLfLines(windows.Out);  // CR LF exactly once per line
  }
}

// Values with meaning: the typed example profile reads alike under Wine.
TEST_F(WineSensor, TypedProfileMatchesTheLinuxBuild) {
  std::string error;
  for (const char* line : {"M10.1 = 1", "DB5.DBD20 = 71.5 REAL", "DB5.DBW8 = 13824", "MD40 = 123456"}) {
    ASSERT_TRUE(plcsim::ApplyMemoryLine(line, memory_, error)) << error;
  }
  WriteFile(home_ / "Tervalunx.Dialect", "PrtgXml\r\n");
  WriteFile(home_ / "Plant.Prf", Profile(kWinePlcAddress,
                                         "SPS-Values.: Typed\r\n* M10.1: Pump 1 running;ok=1\r\n"
                                         "* DB5.DBD20: Oven temperature;REAL unit=C warning>70 error>80\r\n"
                                         "* DB5.DBW8: Tank pressure;INT scale=0..27648:0..10 unit=bar\r\n"
                                         "* MD40: Operating hours;DINT unit=h\r\n* CPU: PLC state;ok=1\r\n"));
  const ProcessResult windows = RunWindows({"Plant.Prf", "Slct=All"}, home_.path());
  const ProcessResult linux = RunLinux({"Plant.Prf", "Slct=All"}, home_.path());
  EXPECT_EQ(windows.ExitStatus, 0) << windows.Err;
  EXPECT_NE(windows.Out.find("<Value>71.5</Value>"), std::string::npos) << windows.Out;
  EXPECT_NE(windows.Out.find("<Value>5</Value>"), std::string::npos) << windows.Out;
  EXPECT_EQ(windows.Out, linux.Out);
}

TEST_F(WineSensor, TracedRunIsReadBack) {
  WriteFile(home_ / "Tervalunx.Dialect", "ConText\r\n");
  WriteFile(home_ / "Profiler.Prf", Profile(kWinePlcAddress, kSymbols));
  const ProcessResult windows = RunWindows({"Profiler.Prf", "Slct=All"}, home_.path());
  ASSERT_EQ(windows.ExitStatus, 0) << windows.Err;
  const Lines windowsTrace = TraceTexts(ReadFile(home_ / "Profiler.Trc"));
  const ProcessResult linux = RunLinux({"Profiler.Prf", "Slct=All"}, home_.path());
  const Lines linuxTrace = TraceTexts(ReadFile(home_ / "Profiler.Trc"));
  EXPECT_EQ(windows.Out, linux.Out);
  ASSERT_EQ(windowsTrace.size(), 16u);
  ASSERT_EQ(linuxTrace.size(), windowsTrace.size());
  // Equal apart from the minute of the PLC clock line, which may tick between the runs.
  for (std::size_t i = 0; i < windowsTrace.size(); ++i) {
    SCOPED_TRACE(i);
    if (windowsTrace[i].rfind("PDU Date/Time: ", 0) == 0) continue;
    EXPECT_EQ(windowsTrace[i], linuxTrace[i]);
  }
}

// A relay rewrites the PLC's answers: read items whose code says nothing give
// no value in the Windows build either, and a connection that answers in late
// parts ends the run well within the monitoring server's 30 s.
TEST_F(WineSensor, HostileAnswersGiveNoValueAndEndInTime) {
  WriteFile(home_ / "Tervalunx.Dialect", "PrtgXml\r\n");
  WriteFile(home_ / "Plant.Prf", Profile(kFaultyAddress, kSymbols));
  using Fault = FaultyLink::Fault;
  {
    FaultyLink link(kFaultyAddress, kWinePlcAddress, 0, Fault::AllItemCodesZero);
    ASSERT_TRUE(link.listening()) << link.error();
    const ProcessResult windows = RunWindows({"Plant.Prf", "Slct=All"}, home_.path());
    const ProcessResult linux = RunLinux({"Plant.Prf", "Slct=All"}, home_.path());
    EXPECT_EQ(windows.ExitStatus, 0) << windows.Err;
    EXPECT_EQ(windows.Out.find("<Value>"), std::string::npos) << windows.Out;
    EXPECT_NE(windows.Out.find("SPS CLI : invalid CPU answer"), std::string::npos) << windows.Out;
    EXPECT_EQ(windows.Out, linux.Out);
  }
  FaultyLink link(kFaultyAddress, kWinePlcAddress, 0, Fault::SlowConfirmRefusedNegotiation);
  ASSERT_TRUE(link.listening()) << link.error();
  const ProcessResult r = RunWindows({"Plant.Prf", "Slct=All"}, home_.path());
  std::printf("connect confirm in two late parts under Wine: %.1f s\n", r.Seconds);
  EXPECT_EQ(r.ExitStatus, 0) << r.Err;
  EXPECT_LT(r.Seconds, 20.0);
  EXPECT_NE(r.Out.find("<Text>Unit Connection: SPS "), std::string::npos) << r.Out;
}

TEST_F(WineSensor, FailedConnection) {
  plc_.Stop();
  WriteFile(home_ / "Tervalunx.Dialect", "PrtgXml\r\n");
  WriteFile(home_ / "Plant.Prf", Profile(kWinePlcAddress, kSymbols));
  const ProcessResult r = RunWindows({"Plant.Prf", "Slct=All"}, home_.path());
  EXPECT_EQ(r.ExitStatus, 0);
  EXPECT_GE(r.Seconds, 1.9);
  const Lines lines = CrLfLines(r.Out);
  ASSERT_EQ(lines.size(), 8u) << r.Out;
  EXPECT_EQ(lines[3].rfind("<Text>Unit Connection: SPS ", 0), 0u) << lines[3];
}

TEST_F(WineSensor, PrtgSearchOnRealDrivePaths) {
  TempDir start;  // not an installation directory
  EXPECT_EQ(RunWindows({"Plant.Prf"}, start.path()).Out,
            PrtgErrorDocument("Error 1002: File \"C:\\Prtg_Path.Txt\" not found"));
  WriteFile(driveC_ + "/Prtg_Path.Txt", "Program Files\r\n");
  EXPECT_EQ(RunWindows({"Plant.Prf"}, start.path()).Out,
            PrtgErrorDocument("Error 1003: Invalid Path within Prtg_Path.Txt found"));
  WriteFile(driveC_ + "/Prtg_Path.Txt", "D:\\Old\r\nC:\r\n");
  const std::string folder = "Program Files (x86)/PRTG Network Monitor/Custom Sensors/ExeXml";
  std::system(("rm -rf '" + driveC_ + "/Program Files (x86)/PRTG Network Monitor'").c_str());
  EXPECT_EQ(RunWindows({"Plant.Prf"}, start.path()).Out, PrtgErrorDocument("Error 1004: Invalid Starting-Path -"));
  ASSERT_EQ(std::system(("mkdir -p '" + driveC_ + "/" + folder + "'").c_str()), 0);
  WriteFile(driveC_ + "/" + folder + "/Tervalunx.Dialect", "ConText\r\n");  // the search always writes PrtgXml
  EXPECT_EQ(RunWindows({"Plant.Prf"}, start.path()).Out,
            PrtgErrorDocument("Error 1006: Profile C:\\Program Files (x86)\\PRTG Network Monitor\\Custom "
                              "Sensors\\ExeXml\\Plant.Prf missing..."));
  WriteFile(driveC_ + "/" + folder + "/Profiler.Prf", Profile(kWinePlcAddress, "* EB0: Limit switches\r\n"));
  const ProcessResult r = RunWindows({"Profiler.Prf", "Slct=All"}, start.path());
  EXPECT_NE(r.Out.find("<Value>5</Value>"), std::string::npos) << r.Out;
  EXPECT_EQ(TraceTexts(ReadFile(driveC_ + "/" + folder + "/Profiler.Trc")).back(), "SPS Ending Connection...");
  std::system(("rm -rf '" + driveC_ + "/Program Files (x86)/PRTG Network Monitor'").c_str());
  // An installation directory as the current folder needs no Prtg_Path.Txt.
  std::remove((driveC_ + "/Prtg_Path.Txt").c_str());
  WriteFile(home_ / "Tervalunx.Dialect", "MessageStatistic\r\n");
  EXPECT_EQ(RunWindows({"Plant.Prf"}, home_.path()).Out,
            "Error 1006: Profile " + WindowsPath(home_.path()) + "\\Plant.Prf missing...\r\n");
}

// A PLC behind a firewall that drops ICMP echo while port 102 is open: the
// exe connects without pinging first. Played in a private network namespace
// (echo ignored there, never on the host) with its own plc-sim.
TEST_F(WineSensor, ConnectsToAPlcThatIgnoresPing) {
  if (std::system("unshare -n true 2>/dev/null") != 0) {
    TERVALUNX_SKIP() << "SKIPPED: network namespaces are not available here (unshare -n failed); "
                        "the connect without ping is not tested";
  }
  WriteFile(home_ / "Tervalunx.Dialect", "ConText\r\n");
  WriteFile(home_ / "Plant.Prf", Profile("127.0.0.1", kSymbols));
  WriteFile(home_ / "plc.mem", fixture::MemoryFileText());
  const std::string script =
      "PATH=/usr/sbin:/sbin:$PATH\n"
      // Wine's server opens the sockets: one running outside would connect
      // from the host's network. Inside, a server of the namespace's own.
      "wineserver -k 2>/dev/null; sleep 0.2\n"
      "ip link set lo up && sysctl -q -w net.ipv4.icmp_echo_ignore_all=1 || exit 97\n"
      "'" PLC_SIM_BINARY
      "' --address 127.0.0.1 --memory plc.mem >sim.out 2>&1 &\n"
      "for i in $(seq 100); do grep -q ready sim.out && break; sleep 0.05; done\n"
      "/usr/bin/wine '" +
      exe_ +
      "' Plant.Prf Slct=All\n"
      "status=$?; wineserver -k 2>/dev/null; kill $! 2>/dev/null; wait; cat sim.out >&2; exit $status\n";
  ProcessOptions options;
  options.Cwd = home_.path();
  options.Env = {"WINEDEBUG=-all"};
  const ProcessResult r = RunProcess({"/usr/bin/unshare", "-n", "/bin/sh", "-c", script}, options);
  ASSERT_NE(r.ExitStatus, 97) << "could not prepare the namespace: " << r.Err;
  EXPECT_EQ(r.ExitStatus, 0) << r.Err;
  EXPECT_EQ(CrLfLines(r.Out), (Lines{"ConText.EB0__Limit_switches 5, <EB0: Limit switches (/xDec)>",
                                     "ConText.AB3__Lamps 129, <AB3: Lamps (/xDec)>",
                                     "ConText.MB12__Pump_state 255, <MB12: Pump state (/xDec)>",
                                     "# (SPS) Boiler house: State-Values of Slct=All", ""}))
      << r.Err;
  EXPECT_LT(r.Seconds, 10.0);
}

// tervalunx-check.exe from the zip says what the Linux build says.
TEST_F(WineSensor, ProfileCheckMatchesTheLinuxBuild) {
  const std::string checkExe = Env("TERVALUNX_CHECK_EXE");
  if (checkExe.empty()) TERVALUNX_SKIP() << "TERVALUNX_CHECK_EXE is not set";
  WriteFile(home_ / "Tervalunx.Dialect", "PrtgXml\r\n");
  WriteFile(home_ / "Plant.Prf", Profile(kWinePlcAddress, kSymbols + "* mb4: lower\r\n* DB5.DBX1: bit\r\n"));
  ProcessOptions options;
  options.Cwd = home_.path();
  options.Env = {"WINEDEBUG=-all"};
  const ProcessResult windows = RunProcess({"/usr/bin/wine", checkExe, "Plant.Prf", "Slct=All"}, options);
  const ProcessResult linux = RunProcess({TERVALUNX_CHECK_BINARY, "Plant.Prf", "Slct=All"}, options);
  EXPECT_EQ(windows.ExitStatus, 1);
  EXPECT_EQ(linux.ExitStatus, 1);
  // The same report from the command line on (the folders are named as each
  // system names them), line ends aside.
  std::string text = windows.Out;
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  const auto fromCommandLine = [](const std::string& report) { return report.substr(report.find("\nCommand line")); };
  ASSERT_NE(text.find("\nCommand line"), std::string::npos) << text;
  EXPECT_EQ(fromCommandLine(text), fromCommandLine(linux.Out));

  // The probe of the PLC, through Winsock and the Windows Snap7 build.
  WriteFile(home_ / "Plant.Prf", Profile(kWinePlcAddress, kSymbols));
  const ProcessResult probe = RunProcess({"/usr/bin/wine", checkExe, "--plc", "Plant.Prf", "Slct=All"}, options);
  EXPECT_EQ(probe.ExitStatus, 0) << probe.Out;
  for (const char* says : {"TCP port 102: reachable", "rack 0, slot 2: accepted", "CPU status RUN", "one poll: "})
    EXPECT_NE(probe.Out.find(says), std::string::npos) << says << "\n" << probe.Out;
}

// The import from the zip's tervalunx-check.exe writes the Linux build's
// profile, byte for byte, and the same findings (line ends aside): text
// tables, and workbooks read through Windows' own XML reader.
TEST_F(WineSensor, ImportMatchesTheLinuxBuild) {
  const std::string checkExe = Env("TERVALUNX_CHECK_EXE");
  if (checkExe.empty()) TERVALUNX_SKIP() << "TERVALUNX_CHECK_EXE is not set";
  ProcessOptions options;
  options.Cwd = std::string(FIXTURES_DIR) + "/import";
  options.Env = {"WINEDEBUG=-all"};
  for (const char* table : {"Anlage.sdf", "Machine.seq", "Plant.asc", "PLCTags.csv", "PLC-Variablen.csv",
                            "../real-exports/RoanBrand-SL2018__PLCTags.xlsx", "../real-exports/AoufNihed__PLCTags.xlsx",
                            "../real-exports/MikeInProgress__PLCTags.xlsx"}) {
    SCOPED_TRACE(table);
    const ProcessResult windows = RunProcess({"/usr/bin/wine", checkExe, "--import", table, "--typed"}, options);
    const ProcessResult linux = RunProcess({TERVALUNX_CHECK_BINARY, "--import", table, "--typed"}, options);
    EXPECT_EQ(windows.ExitStatus, linux.ExitStatus);
    EXPECT_FALSE(linux.Out.empty());
    EXPECT_EQ(windows.Out, linux.Out);
    std::string findings = windows.Err;
    findings.erase(std::remove(findings.begin(), findings.end(), '\r'), findings.end());
    EXPECT_EQ(findings, linux.Err);
  }
  // --output: the profile written through a new temporary file, an earlier
  // one replaced, and the table itself refused.
  TempDir folder;
  const std::string table = folder.path() + "/PLCTags.csv";
  WriteFile(table, ReadFile(std::string(FIXTURES_DIR) + "/import/PLCTags.csv"));
  WriteFile(folder.path() + "/Plant.Prf", "old");
  options.Cwd = folder.path();
  const ProcessResult linux = RunProcess({TERVALUNX_CHECK_BINARY, "--import", "PLCTags.csv", "--typed"}, options);
  const ProcessResult written =
      RunProcess({"/usr/bin/wine", checkExe, "--import", "PLCTags.csv", "--typed", "--output", "Plant.Prf"}, options);
  EXPECT_EQ(written.ExitStatus, linux.ExitStatus) << written.Err;
  EXPECT_EQ(ReadFile(folder.path() + "/Plant.Prf"), linux.Out);
  const ProcessResult refused =
      RunProcess({"/usr/bin/wine", checkExe, "--import", "PLCTags.csv", "--typed", "--output", "PLCTags.csv"}, options);
  EXPECT_EQ(refused.ExitStatus, 2);
  EXPECT_NE(refused.Err.find("is the table being imported"), std::string::npos) << refused.Err;
  EXPECT_EQ(ReadFile(table), ReadFile(std::string(FIXTURES_DIR) + "/import/PLCTags.csv"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
  EXPECT_EQ(entries, 2u);  // no temporary file left
}

// The Nagios dialect: the same status line, long output and exit status as
// the Linux build, lines ended by LF alone; a missing profile is UNKNOWN.
TEST_F(WineSensor, PluginDialectMatchesTheLinuxBuild) {
  std::string error;
  for (const char* line : {"M10.1 = 1", "DB5.DBD20 = 71.5 REAL"}) {
    ASSERT_TRUE(plcsim::ApplyMemoryLine(line, memory_, error)) << error;
  }
  WriteFile(home_ / "Tervalunx.Dialect", "Nagios\r\n");
  WriteFile(home_ / "Plant.Prf", Profile(kWinePlcAddress,
                                         "SPS-Values.: Typed\r\n* M10.1: Pump 1 running;ok=1\r\n"
                                         "* DB5.DBD20: Oven temperature;REAL unit=C warning>70 error>80\r\n"));
  const struct {
    const char* Profile;
    int Status;
    const char* Says;
  } cases[] = {{"Plant.Prf", 1, "S7 WARNING - Boiler house: DB5.DBD20: Oven temperature 71.5 C > 70 | "},
               {"Missing.Prf", 3, "S7 UNKNOWN - Error 1006: Profile "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Profile);
    const ProcessResult windows = RunWindows({c.Profile, "Slct=All"}, home_.path());
    const ProcessResult linux = RunLinux({c.Profile, "Slct=All"}, home_.path());
    EXPECT_EQ(windows.ExitStatus, c.Status) << windows.Out << windows.Err;
    EXPECT_EQ(windows.Out.rfind(c.Says, 0), 0u) << windows.Out;
    EXPECT_EQ(windows.Out.find('\r'), std::string::npos);
    if (c.Status != 3) {
      EXPECT_EQ(windows.Out, linux.Out);  // the missing profile's path is Windows' own
    }
    EXPECT_EQ(windows.ExitStatus, linux.ExitStatus);
  }
}
