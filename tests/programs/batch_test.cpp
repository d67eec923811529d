// Batched reads against plc-sim: every profile gives the same document and
// trace (time stamps aside) as one request per byte, with far fewer requests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sensor_fixture.h"

using namespace testing_support;

namespace {

// PLC memory: a pattern in every area, a short data block (DB5, 64 bytes), a
// long one (DB7) and one with a few bytes (DB12); DB99 does not exist.
std::string MemoryText() {
  std::string text = "DB5 size 64\nDB7 size 1200\nDB12 size 16\n";
  for (int i = 0; i + 2 < 1024; i += 3) {
    const std::string value = std::to_string((i * 7 + 1) % 256);
    text += "EB" + std::to_string(i) + " = " + value + "\nAB" + std::to_string(i + 1) + " = " + value + "\nMB" +
            std::to_string(i + 2) + " = " + value + "\n";
  }
  for (int i = 0; i < 1200; i += 5) text += "DB7.DBB" + std::to_string(i) + " = " + std::to_string(i % 251) + "\n";
  for (int i = 0; i < 64; ++i) text += "DB5.DBB" + std::to_string(i) + " = " + std::to_string(200 + i % 50) + "\n";
  return text + "DB12.DBB3 = 7\n";
}

// 1026 symbol lines (the last one sorts last and stays unread): inputs,
// outputs and flags with gaps and duplicates, bytes past an area's end, data
// blocks short, long and missing, and lines the walk passes over.
std::string LargeSymbols() {
  std::string s;
  int n = 0;
  auto add = [&](const std::string& line) {
    s += line + "\r\n";
    ++n;
  };
  for (int i = 0; i < 200; ++i) add("* EB" + std::to_string(i * 5) + ": in " + std::to_string(i));
  for (int i = 0; i < 150; ++i) add("* AB" + std::to_string(i * 2) + ".3: out;bit 3");
  for (int i = 0; i < 50; ++i) add("* AB" + std::to_string(i * 2) + ": out again");        // duplicates
  for (int i = 0; i < 280; ++i) add("* MB" + std::to_string((i * 37) % 1040) + ": flag");  // some past 1023
  for (int i = 0; i < 70; ++i) add("* DB5.DBB" + std::to_string(i) + ": short");           // 64 bytes: the rest fail
  for (int i = 0; i < 240; ++i) add("* DB7.DBB" + std::to_string(i * 5) + ": long");
  add("* DB7.DBW4: DBB word, passed over");
  for (int i = 0; i < 20; ++i) add("* DB99.DBB" + std::to_string(i) + ": missing");
  add("* DB12.DBB3: Valve positions");
  add("* DB12.DBB30: past the end");
  while (n < 1025) add("* MB" + std::to_string(n % 7) + ": filler");
  add("* DB999.DBB9: unread, sorts last");
  return s;
}

// plc-sim's count of one kind of request ("read", "clock") on its way out; -1 none.
int Requests(const std::string& simOutput, const std::string& kind) {
  const std::size_t at = simOutput.find(kind + " ");
  return at == std::string::npos ? -1 : std::stoi(simOutput.substr(at + kind.size() + 1));
}

int ReadRequests(const std::string& simOutput) {
  return Requests(simOutput, ", read");
}

// The lines without those that begin with `prefix`.
std::vector<std::string> Without(std::vector<std::string> lines, const std::string& prefix) {
  lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }),
              lines.end());
  return lines;
}

std::vector<std::string> Replaced(std::vector<std::string> lines, const std::string& from, const std::string& to) {
  for (std::string& line : lines) {
    const std::size_t at = line.find(from);
    if (line.rfind("PDU ", 0) == 0 && at != std::string::npos) line.replace(at, from.size(), to);
  }
  return Without(lines, "PDU Date/Time");
}

// Requests of one kind that plc-sim reports having served ("clock 1").
int Served(const std::string& simOutput, const std::string& kind) {
  const std::size_t at = simOutput.find(kind + " ");
  return at == std::string::npos ? -1 : std::atoi(simOutput.c_str() + at + kind.size() + 1);
}

struct Outcome {
  ProcessResult Run;
  std::vector<std::string> Trace;
  int Reads = -1;
  std::string SimOutput;
};

class BatchedReads : public Sensor {
 protected:
  void SetUp() override { WriteFile(memory_ / "plc.mem", MemoryText()); }

  Outcome RunAgainstSim(const std::string& profile, const std::vector<std::string>& args,
                        const std::vector<std::string>& simOptions = {}) {
    Outcome outcome;
    std::vector<std::string> command = {PLC_SIM_BINARY, "--address", kSimAddress, "--memory", memory_ / "plc.mem"};
    command.insert(command.end(), simOptions.begin(), simOptions.end());
    BackgroundProcess sim(command, "ready");
    if (!sim.ready()) {
      sim.Stop(SIGTERM);
      outcome.SimOutput = sim.output();
      return outcome;
    }
    WriteFile(home_ / "Profiler.Prf", profile);
    outcome.Run = RunSensor(args);
    outcome.Trace = TraceTexts(Trace());
    sim.Stop(SIGTERM);
    outcome.SimOutput = sim.output();
    outcome.Reads = ReadRequests(outcome.SimOutput);
    return outcome;
  }

  TempDir memory_;
};

std::string ExampleProfile() {
  std::string text = ReadFile(std::string(EXAMPLES_DIR) + "/Plant.Prf");
  const std::size_t at = text.find("127.0.0.1");
  return text.replace(at, 9, kSimAddress);
}

}  // namespace

TEST_F(BatchedReads, SameDocumentAndTraceAsOneRequestPerByte) {
  const std::string logo = "SPS-Local..: 02.00\r\nSPS-Remote.: 03.00\r\n";
  const struct {
    const char* Name;
    const char* Dialect;
    std::string Profile;
    std::vector<std::string> Args;
    int ExitStatus;
    int MaxBatchedReads;
  } cases[] = {
      {"example", "PrtgXml", ExampleProfile(), {"Profiler.Prf", "Slct=All"}, 0, 5},
      {"example, inputs only", "MessageStatistic", ExampleProfile(), {"Profiler.Prf", "Input,", "Slct=All"}, 0, 1},
      {"1025 channels", "ConText", Profile(kSimAddress, LargeSymbols()), {"Profiler.Prf", "Slct=All"}, 0, 60},
      {"1025 channels, PrtgXml", "PrtgXml", Profile(kSimAddress, LargeSymbols()), {"Profiler.Prf", "Slct=All"}, 0, 60},
      {"LOGO!",
       "ConText",
       Profile(kSimAddress, "* MB12: a\r\n* MB14: b\r\n* DB1.DBB3: c\r\n", "LOGO!") + logo,
       {"Profiler.Prf", "Slct=All"},
       0,
       2},
      // The walk ends the run at DB7DBB (no point): both stop there alike.
      {"entry that ends the run",
       "ConText",
       Profile(kSimAddress, "* MB2: a\r\n* DB7DBB: no point\r\n* DB7.DBB5: after it\r\n* EB0: b\r\n"),
       {"Profiler.Prf", "Slct=All"},
       1,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Install(c.Dialect);
    const Outcome batched = RunAgainstSim(c.Profile, c.Args);
    if (batched.SimOutput.find("cannot serve") != std::string::npos) TERVALUNX_SKIP() << batched.SimOutput;
    ASSERT_GE(batched.Reads, 0) << batched.SimOutput;
    const Outcome single = RunAgainstSim("SPS-Reads..: Single\r\n" + c.Profile, c.Args);
    EXPECT_EQ(batched.Run.ExitStatus, c.ExitStatus) << batched.Run.Err;
    EXPECT_EQ(single.Run.ExitStatus, c.ExitStatus) << single.Run.Err;
    EXPECT_EQ(batched.Run.Out, single.Run.Out);
    // The traces differ only in the PDU asked for (and granted by plc-sim).
    EXPECT_EQ(Without(batched.Trace, "PDU "), Without(single.Trace, "PDU "));
    EXPECT_EQ(Without(batched.Trace, "PDU Date/Time"), Replaced(single.Trace, " = 480", " = 960"));
    EXPECT_GT(batched.Trace.size(), 5u);
    EXPECT_LE(batched.Reads, c.MaxBatchedReads);
    EXPECT_GE(single.Reads, batched.Reads);
  }
}

// On the wire: which PDU each mode asks for, and the clock read only where
// its one use (the trace's date line) needs it, or with one request per byte.
TEST_F(BatchedReads, PduAskedForAndClockReadOnlyWhereNeeded) {
  Install("ConText");
  const struct {
    const char* Name;
    std::string Mode;
    std::vector<std::string> Args;
    int ClockReads;
  } cases[] = {
      {"batched, untraced", "", {"Plant.Prf", "Slct=All"}, 0},
      {"batched, traced", "", {"Profiler.Prf", "Slct=All"}, 1},
      {"single, untraced", "SPS-Reads..: Single\r\n", {"Plant.Prf", "Slct=All"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Untraced runs read Plant.Prf, traced ones Profiler.Prf: the same profile.
    const std::string profile = Profile(kSimAddress, c.Mode + "* EB0: a\r\n");
    WriteFile(home_ / "Plant.Prf", profile);
    const Outcome outcome = RunAgainstSim(profile, c.Args);
    if (outcome.SimOutput.find("cannot serve") != std::string::npos) TERVALUNX_SKIP() << outcome.SimOutput;
    EXPECT_EQ(outcome.Run.ExitStatus, 0);
    EXPECT_EQ(Served(outcome.SimOutput, "clock"), c.ClockReads) << outcome.SimOutput;
    EXPECT_EQ(Served(outcome.SimOutput, "connection"), 1) << outcome.SimOutput;
  }
  // The PDU each mode asks for, as the trace shows it.
  const Outcome batched = RunAgainstSim(Profile(kSimAddress, "* EB0: a\r\n"), {"Profiler.Prf", "Slct=All"});
  const Outcome single =
      RunAgainstSim(Profile(kSimAddress, "SPS-Reads..: Single\r\n* EB0: a\r\n"), {"Profiler.Prf", "Slct=All"});
  EXPECT_EQ(std::count(batched.Trace.begin(), batched.Trace.end(), "PDU Requested = 960"), 1);
  EXPECT_EQ(std::count(single.Trace.begin(), single.Trace.end(), "PDU Requested = 480"), 1);
}

// tervalunx-check lists the channels in the order and with the names of the
// sensor's own run.
TEST_F(BatchedReads, CheckListsTheChannelsOfTheSensorsRun) {
  std::string symbols;
  for (int i = 0; i < 40; ++i) symbols += "* EB" + std::to_string(1000 - i * 25) + ": in;comment\r\n";
  for (int i = 0; i < 30; ++i) symbols += "* AB" + std::to_string(i * 3) + ".1: out\r\n";
  symbols += "* MB12: twice\r\n* MB12: twice\r\n* MB5: b\r\n* DB7.DBB100: long\r\n* DB12.DBB3: short\r\n";
  symbols += "* DB5.DBB63: last;x\r\n* DB7.DBW4: DBB word\r\n* M0.1: bit\r\n";
  const std::string profile = Profile(kSimAddress, symbols);
  Install("ConText");
  const Outcome run = RunAgainstSim(profile, {"Profiler.Prf", "Slct=All"});
  if (run.SimOutput.find("cannot serve") != std::string::npos) TERVALUNX_SKIP() << run.SimOutput;
  std::vector<std::string> sensorNames;
  for (const std::string& line : CrLfLines(run.Run.Out)) {
    const std::size_t open = line.find(", <");
    if (line.rfind("ConText.", 0) == 0 && open != std::string::npos)
      sensorNames.push_back(line.substr(open + 3, line.size() - open - 3 - std::string(" (/xDec)>").size()));
  }
  const ProcessResult check = RunProcess({TERVALUNX_CHECK_BINARY, "Profiler.Prf", "Slct=All"}, [&] {
    ProcessOptions options;
    options.Cwd = home_.path();
    return options;
  }());
  EXPECT_EQ(check.ExitStatus, 1) << check.Out;  // the bit address is a warning
  std::vector<std::string> checkNames;
  const std::regex channel(R"(^\s+\d+  [A-Z]B  DB \S+\s+byte \S+\s+(.*)$)");
  std::smatch m;
  std::istringstream lines(check.Out);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, m, channel)) checkNames.push_back(m[1]);
  }
  EXPECT_EQ(checkNames.size(), 76u);
  EXPECT_EQ(checkNames, sensorNames);
}

// Fifty channels of the wider types, stamps, timers and counters from
// plc-sim: one read request and one clock request, every value as stored,
// and the same document as single reads.
TEST_F(BatchedReads, MixedWideTypesTimersAndCountersInOneRequest) {
  std::string memory = "DB5 size 320\n", lines = "SPS-Values.: Typed\r\n";
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    memory += "DB5.DBB" + std::to_string(8 * i) + " = " + n + ".25 LREAL\n";
    memory += "DB5.DBB" + std::to_string(80 + 8 * i) + " = " + std::to_string(9007199254740993LL + i) + " LINT\n";
    // Every other one a stamp, 3600 s before the clock and i seconds more.
    if (i % 2 == 0) {
      memory += "DB5.DBD" + std::to_string(160 + 4 * i) + " = " + std::to_string(1500 * i) + "\n";
      lines += "* DB5.DBD" + std::to_string(160 + 4 * i) + ": run " + n + ";TIME\r\n";
    } else {
      memory += "DB5.DBB" + std::to_string(200 + 8 * i) + " = 2026-12-18 08:59:5" + n + " DT\n";
      lines += "* DB5.DBB" + std::to_string(200 + 8 * i) + ": batch " + n + ";DT\r\n";
      expected.push_back("ConText.DB5.DBB" + std::to_string(200 + 8 * i) + "__batch_" + n + " " +
                         std::to_string(3610 - i) + ", <DB5.DBB" + std::to_string(200 + 8 * i) + ": batch " + n +
                         " (s) since 2026-12-18 08:59:5" + n + ">");
    }
    memory += "T" + n + " = " + std::to_string(10 * i) + "ms\nZ" + n + " = " + std::to_string(100 * i) + "\n";
    lines += "* DB5.DBB" + std::to_string(8 * i) + ": energy " + n + ";LREAL\r\n";
    lines += "* DB5.DBB" + std::to_string(80 + 8 * i) + ": count " + n + ";LINT\r\n";
    lines += "* T" + n + ": timer " + n + "\r\n* C" + n + ": counter " + n + "\r\n";
    expected.push_back("ConText.DB5.DBB" + std::to_string(8 * i) + "__energy_" + n + " " + n + ".25,");
    expected.push_back("ConText.DB5.DBB" + std::to_string(80 + 8 * i) + "__count_" + n + " " +
                       std::to_string(9007199254740993LL + i) + ",");
    expected.push_back("ConText.T" + n + "__timer_" + n + " " + (i == 0 ? "0" : "0.0" + n) + ", <T" + n + ": timer " +
                       n + " (s)>");
    expected.push_back("ConText.C" + n + "__counter_" + n + " " + std::to_string(100 * i) + ",");
  }
  WriteFile(memory_ / "plc.mem", memory);
  Install("ConText");
  const std::vector<std::string> clock = {"--clock", "2026-12-18 10:00:00"};
  const Outcome batched = RunAgainstSim(Profile(kSimAddress, lines), {"Profiler.Prf", "Slct=All"}, clock);
  ASSERT_GE(batched.Reads, 0) << batched.SimOutput;
  EXPECT_EQ(batched.Reads, 1) << batched.SimOutput;
  EXPECT_EQ(Requests(batched.SimOutput, "clock"), 1) << batched.SimOutput;
  EXPECT_EQ(batched.Run.ExitStatus, 0) << batched.Run.Err;
  for (const std::string& value : expected) {
    SCOPED_TRACE(value);
    EXPECT_NE(batched.Run.Out.find(value), std::string::npos) << batched.Run.Out;
  }
  EXPECT_NE(batched.Run.Out.find("ConText.DB5.DBD192__run_8 12, <DB5.DBD192: run 8 (s)>"), std::string::npos);
  const Outcome single =
      RunAgainstSim(Profile(kSimAddress, "SPS-Reads..: Single\r\n" + lines), {"Profiler.Prf", "Slct=All"}, clock);
  EXPECT_EQ(single.Run.Out, batched.Run.Out);
  EXPECT_EQ(single.Reads, 50) << single.SimOutput;
}
