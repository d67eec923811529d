// A PLC that stops answering or goes away, and hostile profiles: the run
// still ends with a complete document, within bounded time and memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "tests/support/faulty_link.h"
#include "tests/support/sensor_fixture.h"

using namespace testing_support;
using Lines = std::vector<std::string>;

namespace {

constexpr int kChannels = 50;

std::string FlagSymbols(int count) {
  std::string symbols;
  for (int i = 0; i < count; ++i) symbols += "* MB" + std::to_string(i) + ": Flag\r\n";
  return symbols;
}

int Count(const Lines& lines, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// One request per byte, so that the link can break in the middle of the walk.
class BrokenLink : public SensorWithPlc {
 protected:
  void SetUp() override {
    SensorWithPlc::SetUp();
    if (IsSkipped()) return;
    Install("ConText");
    WriteFile(home_ / "Profiler.Prf", Profile(kFaultyAddress, "SPS-Reads..: Single\r\n" + FlagSymbols(kChannels)));
  }
  // The link passes the connection request, the PDU negotiation, the clock
  // read and the first byte read, then breaks.
  static constexpr int kRequestsBeforeTheFault = 4;
};

}  // namespace

TEST_F(Sensor, ListenerThatNeverAnswers) {
  FaultyLink link(kFaultyAddress, "", 0, FaultyLink::Fault::Silence);
  if (!link.listening()) TERVALUNX_SKIP() << "cannot listen on " << kFaultyAddress << ":102: " << link.error();
  Install("PrtgXml");
  WriteFile(home_ / "Plant.Prf", Profile(kFaultyAddress, kSymbols));
  const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
  // Two attempts, each waiting out the library's 3 s receive timeout, and the 2 s pause.
  EXPECT_GT(r.Seconds, 7.0);
  EXPECT_LT(r.Seconds, 10.0);
  EXPECT_EQ(r.ExitStatus, 0);
  const Lines lines = CrLfLines(r.Out);
  ASSERT_EQ(lines.size(), 8u) << r.Out;
  EXPECT_EQ(lines[3].rfind("<Text>Unit Connection: SPS ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[6], "</Prtg>");
}

TEST_F(BrokenLink, PlcStopsAnsweringAfterTheFirstRead) {
  FaultyLink link(kFaultyAddress, kPlcAddress, kRequestsBeforeTheFault, FaultyLink::Fault::Silence);
  ASSERT_TRUE(link.listening()) << link.error();
  const ProcessResult r = RunSensor({"Profiler.Prf", "Slct=All"});
  EXPECT_EQ(r.ExitStatus, 0);
  // One receive timeout (3 s), not one per channel (150 s).
  EXPECT_GT(r.Seconds, 2.5);
  EXPECT_LT(r.Seconds, 5.0);
  const Lines lines = CrLfLines(r.Out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kChannels + 1)) << r.Out;
  EXPECT_EQ(lines[0], "ConText.MB0__Flag 0, <MB0: Flag (/xDec)>");
  EXPECT_EQ(lines[1], "# Error: MB-Read: SPS ISO : An error occurred during recv TCP : Connection timed out");
  EXPECT_EQ(Count(lines, "# Error: MB-Read: SPS "), kChannels - 1);
  // The later channels say why they were not read.
  EXPECT_EQ(Count(lines, "# Error: MB-Read: SPS CLI : not read, the link to the PLC was lost at an earlier request"),
            kChannels - 2);
  EXPECT_EQ(lines.back(), "");
  const Lines trace = TraceTexts(Trace());
  EXPECT_EQ(Count(trace, "Get MB: Start="), kChannels);
  EXPECT_EQ(Count(trace, "SPS MB-Read --> "), kChannels - 1);
  EXPECT_EQ(trace.back(), "SPS Ending Connection...");
}

TEST_F(BrokenLink, PlcGoesAwayInTheMiddleOfTheWalk) {
  FaultyLink link(kFaultyAddress, kPlcAddress, kRequestsBeforeTheFault, FaultyLink::Fault::Close);
  ASSERT_TRUE(link.listening()) << link.error();
  const ProcessResult r = RunSensor({"Profiler.Prf", "Slct=All"});
  EXPECT_EQ(r.ExitStatus, 0);
  // The wait for an answer sees the peer close at once: no receive timeout.
  EXPECT_LT(r.Seconds, 1.5);
  const Lines lines = CrLfLines(r.Out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kChannels + 1)) << r.Out;
  EXPECT_EQ(lines[0], "ConText.MB0__Flag 0, <MB0: Flag (/xDec)>");
  EXPECT_EQ(Count(lines, "# Error: MB-Read: SPS "), kChannels - 1);
  EXPECT_EQ(Count(lines, "# Error: MB-Read: SPS CLI : not read, the link to the PLC was lost at an earlier request"),
            kChannels - 2);
}

// Read-ahead requests answered 2.9 s late: the budget for PLC calls runs out
// in the middle of the batches. The document says so once, as the walk does.
TEST_F(SensorWithPlc, BudgetSpentDuringTheReadAhead) {
  Install("ConText");
  // Bytes 18 apart are ranges of their own: 168 items, nine requests.
  std::string symbols;
  int channels = 0;
  for (const char* area : {"EB", "AB", "MB"}) {
    for (int offset = 0; offset < 1008; offset += 18, ++channels)
      symbols += "* " + std::string(area) + std::to_string(offset) + ": Byte\r\n";
  }
  WriteFile(home_ / "Plant.Prf", Profile(kFaultyAddress, symbols));
  FaultyLink link(kFaultyAddress, kPlcAddress, 1, FaultyLink::Fault::SlowAnswers);
  ASSERT_TRUE(link.listening()) << link.error();
  const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
  EXPECT_EQ(r.ExitStatus, 0) << r.Err;
  EXPECT_LT(r.Seconds, 20.0);
  const Lines lines = CrLfLines(r.Out);
  EXPECT_EQ(Count(lines, "# Error: Time budget: PLC calls took more than 10 s"), 1) << r.Out;
  EXPECT_EQ(Count(lines, "ConText.") + Count(lines, "# Error: ") - 1, channels) << r.Out;
  EXPECT_GT(Count(lines, "ConText."), 0) << r.Out;
  EXPECT_GT(Count(lines, "# Error: AB-Read: SPS CLI : not read, the time for PLC calls was used up") +
                Count(lines, "# Error: MB-Read: SPS CLI : not read, the time for PLC calls was used up"),
            0)
      << r.Out;
}

// Batched, the 50 flags travel in one request: when it meets a broken link,
// every channel it carried reports that request's error, after one timeout.
TEST_F(SensorWithPlc, BrokenLinkUnderABatch) {
  Install("ConText");
  WriteFile(home_ / "Profiler.Prf", Profile(kFaultyAddress, FlagSymbols(kChannels)));
  const struct {
    FaultyLink::Fault Injected;
    double AtLeast, AtMost;
    const char* Error;
  } cases[] = {
      {FaultyLink::Fault::Silence, 2.5, 5.0,
       "# Error: MB-Read: SPS ISO : An error occurred during recv TCP : Connection timed out"},
      {FaultyLink::Fault::Close, 0.0, 1.5,
       "# Error: MB-Read: SPS ISO : An error occurred during recv TCP : Connection reset by peer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Error);
    // Connection request, PDU negotiation and clock pass; the batch does not.
    FaultyLink link(kFaultyAddress, kPlcAddress, 3, c.Injected);
    ASSERT_TRUE(link.listening()) << link.error();
    const ProcessResult r = RunSensor({"Profiler.Prf", "Slct=All"});
    EXPECT_EQ(r.ExitStatus, 0);
    EXPECT_GE(r.Seconds, c.AtLeast);
    EXPECT_LT(r.Seconds, c.AtMost);
    const Lines lines = CrLfLines(r.Out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kChannels + 1)) << r.Out;
    EXPECT_EQ(Count(lines, c.Error), kChannels) << r.Out;
    const Lines trace = TraceTexts(Trace());
    EXPECT_EQ(Count(trace, "Get MB: Start="), kChannels);
    EXPECT_EQ(trace.back(), "SPS Ending Connection...");
  }
}

TEST_F(SensorWithPlc, HostileProfiles) {
  Install("ConText");
  const std::string keys = Profile(kPlcAddress, "");
  const std::string padding(200, 'p');
  std::string manyLines;  // about 6.3 MB in 30 000 lines, below the 8 MiB a profile may hold
  for (int i = 0; i < 30000; ++i) manyLines += "* MB" + std::to_string(i) + ": Flag " + padding + "\r\n";
  // The allowance is memory above a run on a tiny profile: at most 1001
  // characters of a line are held, and the 21 MB file is never held whole.
  struct Case {
    const char* Name;
    std::string Body;
    std::size_t Channels;
    long AllowanceKiB;
  } cases[] = {
      {"ends inside a CR LF pair", "* EB0: last\r", 1, 0},
      {"a 6 MB line", "* EB0: " + std::string(6 << 20, 'x') + "\r\n* EB10: after\r\n", 2, 1024},
      {"30 000 symbol lines", manyLines, 1025, 12 * 1024},
      {"NUL and binary bytes", std::string("* EB0: a\0b\r\n\xff\xfe\x01\x1b[2J\r\n* AB3: \x80\x90\r\n", 33), 2,
       4 * 1024},
  };
  long baselineKiB = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(home_ / "Plant.Prf", keys + c.Body);
    // The fixture server's flag area is 1024 bytes, so MB1024 is reported as an error.
    ProcessOptions measured;
    measured.MeasurePeak = true;
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"}, measured);
    EXPECT_EQ(r.ExitStatus, 0) << r.Err;
    ASSERT_GT(r.PeakKiB, 0) << "no peak from /usr/bin/time";
    const Lines lines = CrLfLines(r.Out);
    EXPECT_EQ(static_cast<std::size_t>(Count(lines, "ConText.") + Count(lines, "# Error: ")), c.Channels);
    if (baselineKiB == 0) baselineKiB = r.PeakKiB;
#ifndef __SANITIZE_ADDRESS__  // ASan's quarantine keeps freed memory: the bound holds for the plain build
    EXPECT_LT(r.PeakKiB, baselineKiB + c.AllowanceKiB + 2048) << "peak memory, baseline " << baselineKiB << " KiB";
#endif
  }
}

// A 20 MB first line in the dialect file and in C:\Prtg_Path.Txt: neither is
// held whole.
TEST_F(Sensor, HugeDialectAndPathLinesCostNoMemory) {
  ProcessOptions measured;
  measured.MeasurePeak = true;
  Install("ConText");
  const ProcessResult baseline = RunSensor({"Missing.Prf"}, measured);
  ASSERT_GT(baseline.PeakKiB, 0) << "no peak from /usr/bin/time";
  const std::string huge(20 << 20, 'x');
  WriteFile(home_ / "Tervalunx.Dialect", huge + "ConText\r\nPrtgXml\r\n");
  ProcessResult r = RunSensor({"Missing.Prf"}, measured);
  EXPECT_EQ(r.Out, PrtgErrorDocument("Error 1006: Profile " + home_.path() + "\\Missing.Prf missing..."));
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(r.PeakKiB, baseline.PeakKiB + 2048);
#endif
  // Not an installation directory: the home is searched through C:\Prtg_Path.Txt.
  TempDir elsewhere;
  std::filesystem::create_directories(drives_.path() + "/c");
  WriteFile(drives_ / "c/Prtg_Path.Txt", huge + "\r\nC:\\" + huge + "\r\n");
  measured.Cwd = elsewhere.path();
  r = RunSensor({"Missing.Prf"}, measured);
  EXPECT_EQ(r.Out, PrtgErrorDocument("Error 1004: Invalid Starting-Path -"));
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(r.PeakKiB, baseline.PeakKiB + 2048);
#endif
}

// A hostile or slow PLC (a relay rewriting the fixture server's answers):
// every run ends with exit status 0 and a complete document, within the
// bound the README states, and (in the sanitizer build) without a report.
TEST_F(SensorWithPlc, HostileOrSlowPlc) {
  Install("PrtgXml");
  using Fault = FaultyLink::Fault;
  const struct {
    const char* Name;
    Fault Injected;
    int Passed;  // answers passed unchanged (an untraced batched run reads no clock)
    bool Single;
    double AtMost;  // seconds
    const char* Says;
  } cases[] = {
      {"read item claims 65535 bytes", Fault::DataLengthOverflow, 2, false, 3.0,
       "MB-Read: SPS CLI : invalid CPU answer"},
      {"PDU of 18 bytes", Fault::TinyPdu, 1, false, 4.0, "Unit Connection: SPS "},
      {"bad COTP type and 512 bytes", Fault::BadCotpWith512, 2, false, 3.0, "MB-Read: SPS ISO : "},
      {"answers 2.9 s late", Fault::SlowAnswers, 1, false, 12.0, ""},
      {"answers 2.9 s late, single reads", Fault::SlowAnswers, 1, true, 15.0, "Time budget: "},
      {"a byte every 100 ms", Fault::Trickle, 1, false, 9.0, "MB-Read: SPS "},
      {"fragments without end", Fault::EndlessFragments, 2, false, 5.0, "MB-Read: SPS ISO : "},
      {"only foreign answers", Fault::ForeignReference, 2, false, 5.0,
       "MB-Read: SPS ISO : An error occurred during recv TCP : Connection timed out"},
      // One deadline per connection attempt: 3 s + 2 s pause + 3 s.
      {"connect confirm in two late parts, negotiation refused", Fault::SlowConfirmRefusedNegotiation, 0, false, 9.0,
       "Unit Connection: SPS "},
      {"connect confirm in two late parts, single reads", Fault::SlowConfirmRefusedNegotiation, 0, true, 9.0,
       "Unit Connection: SPS "},
      // The longest run a PLC can make: a first attempt that waits out its
      // deadline, the pause, a second one just in time, then reads just
      // inside the receive timeout until the budget is spent.
      {"worst case: silent first attempt, slow second, slow reads", Fault::WorstCase, 0, true, 20.0, "Time budget: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(home_ / "Plant.Prf",
              Profile(kFaultyAddress, std::string(c.Single ? "SPS-Reads..: Single\r\n" : "") + FlagSymbols(20)));
    FaultyLink link(kFaultyAddress, kPlcAddress, c.Passed, c.Injected);
    ASSERT_TRUE(link.listening()) << link.error();
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
    EXPECT_EQ(r.ExitStatus, 0) << r.Err;
    EXPECT_EQ(r.Signal, 0);
    EXPECT_LT(r.Seconds, c.AtMost);
    std::printf("%s: %.1f s\n", c.Name, r.Seconds);  // the figures the README quotes
    EXPECT_EQ(r.Out.rfind("\r\n</Prtg>\r\n\r\n"), r.Out.size() - 13) << r.Out;
    EXPECT_NE(r.Out.find(c.Says), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err, "");
  }
}

// A gateway that sends every answer twice, and one that cuts every answer
// into one-byte fragments: the values are those of a direct run, batched and
// with one request per byte, for flags, a missing data block and a byte past
// the end of the flag area alike.
TEST_F(SensorWithPlc, RepeatedAndFragmentedAnswersGiveTheDirectValues) {
  Install("ConText");
  for (int i = 0; i < kChannels; ++i)
    memory_.Flags[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i * 5 + 1);
  const std::string symbols = FlagSymbols(kChannels) + "* DB99.DBB0: Missing block\r\n* MB2000: Past the end\r\n";
  using Fault = FaultyLink::Fault;
  for (const Fault fault : {Fault::TwiceEach, Fault::OneByteFragments}) {
    for (const bool single : {false, true}) {
      SCOPED_TRACE(std::string(fault == Fault::TwiceEach ? "twice each" : "one-byte fragments") +
                   (single ? ", single reads" : ", batched"));
      const std::string mode = single ? "SPS-Reads..: Single\r\n" : "";
      WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress, mode + symbols));
      const ProcessResult direct = RunSensor({"Plant.Prf", "Slct=All"});
      ASSERT_EQ(Count(CrLfLines(direct.Out), "ConText.MB"), kChannels) << direct.Out;
      FaultyLink link(kFaultyAddress, kPlcAddress, 0, fault);
      ASSERT_TRUE(link.listening()) << link.error();
      WriteFile(home_ / "Plant.Prf", Profile(kFaultyAddress, mode + symbols));
      const ProcessResult relayed = RunSensor({"Plant.Prf", "Slct=All"});
      EXPECT_EQ(relayed.ExitStatus, 0) << relayed.Err;
      EXPECT_EQ(relayed.Out, direct.Out);
      EXPECT_LT(relayed.Seconds, 2.0);  // a stale answer costs no timeout
    }
  }
}

namespace {

// Channel name -> value of a ConText document; the number of error lines.
std::map<std::string, std::string> ConTextValues(const std::string& out, int& errors) {
  std::map<std::string, std::string> values;
  errors = 0;
  for (const std::string& line : CrLfLines(out)) {
    if (line.rfind("# Error: ", 0) == 0) ++errors;
    if (line.rfind("ConText.", 0) != 0) continue;
    const std::size_t blank = line.find(' '), comma = line.find(", <"), unit = line.rfind(" (/xDec)>");
    values[line.substr(comma + 3, unit - comma - 3)] = line.substr(blank + 1, comma - blank - 1);
  }
  return values;
}

}  // namespace

// Answers that are not exactly consistent (an item code that says nothing, an
// error item that keeps its data, odd items without their fill byte): a
// channel shows the PLC's own byte or an error, never a neighbour's byte or a
// zero that nobody read.
TEST_F(SensorWithPlc, InconsistentAnswersGiveNoWrongValue) {
  Install("ConText");
  // Flags 20 bytes apart are ranges of their own: one multi-item request of
  // one-byte (odd) items, then a missing data block.
  std::string symbols;
  constexpr int kFlags = 12;
  for (int i = 0; i < kFlags; ++i) {
    memory_.Flags[static_cast<std::size_t>(i * 20)] = static_cast<unsigned char>(i * 7 + 3);
    symbols += "* MB" + std::to_string(i * 20) + ": Flag\r\n";
  }
  symbols += "* DB99.DBB0: Missing block\r\n* DB5.DBB20: Level\r\n";
  constexpr int kChannels = kFlags + 2;
  using Fault = FaultyLink::Fault;
  enum class Expect { Some, None, AllAsDirect };
  const struct {
    const char* Name;
    Fault Injected;
    Expect Values;
  } cases[] = {
      {"first item code 0x00", Fault::FirstItemCodeZero, Expect::Some},
      {"every item code 0x00", Fault::AllItemCodesZero, Expect::None},
      {"error item with data", Fault::ErrorItemWithData, Expect::AllAsDirect},
      {"odd items without fill byte", Fault::OddItemsUnfilled, Expect::AllAsDirect},
  };
  for (const bool single : {false, true}) {
    const std::string mode = single ? "SPS-Reads..: Single\r\n" : "";
    WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress, mode + symbols));
    int directErrors = 0;
    const std::map<std::string, std::string> direct =
        ConTextValues(RunSensor({"Plant.Prf", "Slct=All"}).Out, directErrors);
    ASSERT_EQ(direct.size(), static_cast<std::size_t>(kChannels - 1));
    ASSERT_EQ(directErrors, 1);
    WriteFile(home_ / "Plant.Prf", Profile(kFaultyAddress, mode + symbols));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (single ? ", single reads" : ", batched"));
      FaultyLink link(kFaultyAddress, kPlcAddress, 0, c.Injected);
      ASSERT_TRUE(link.listening()) << link.error();
      const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
      EXPECT_EQ(r.ExitStatus, 0) << r.Err;
      EXPECT_EQ(r.Err, "");
      EXPECT_LT(r.Seconds, 20.0);
      int errors = 0;
      const std::map<std::string, std::string> relayed = ConTextValues(r.Out, errors);
      EXPECT_EQ(static_cast<int>(relayed.size()) + errors, kChannels) << r.Out;
      for (const auto& [name, value] : relayed) {
        ASSERT_EQ(direct.count(name), 1u) << name;
        EXPECT_EQ(value, direct.at(name)) << name;
      }
      // Multi-item faults leave single reads untouched.
      const bool multiOnly = c.Injected == Fault::ErrorItemWithData || c.Injected == Fault::OddItemsUnfilled;
      if (c.Values == Expect::None) {
        EXPECT_TRUE(relayed.empty()) << r.Out;
      }
      if (c.Values == Expect::Some) {
        EXPECT_GT(errors, directErrors) << r.Out;
      }
      if (c.Values == Expect::AllAsDirect || (single && multiOnly)) {
        EXPECT_EQ(relayed, direct) << r.Out;
      }
      if (c.Values != Expect::AllAsDirect) {
        EXPECT_NE(r.Out.find("MB-Read: SPS CLI : invalid CPU answer"), std::string::npos) << r.Out;
      }
    }
  }
}

// A CPU state read whose answer is not exactly consistent (a list that never
// ends, parts past the buffer, lengths that do not match what arrived, no
// record, another list): the CPU channel is an error, never a state taken
// from old bytes, and the run ends at once with a complete document. RUN is
// 1, STOP 0 and every other state 2.
TEST_F(SensorWithPlc, CpuStateOnlyFromAWholeRecord) {
  Install("ConText");
  memory_.Flags[0] = 0x2A;
  WriteFile(home_ / "Plant.Prf", Profile(kFaultyAddress,
                                         "SPS-Values.: Typed\r\n* CPU: PLC state;ok=1\r\n"
                                         "* CPU: Second look;ok=1\r\n* MB0: Flag\r\n"));
  using Play = FaultyLink::StatusPlay;
  const auto play = [](auto change) {
    Play p;
    change(p);
    return p;
  };
  const std::string invalid = "# Error: CPU-Read: SPS CLI : invalid CPU answer";
  const struct {
    const char* Name;
    Play Answer;
    std::string first, second;  // the two CPU lines as the document shows them (one answer: the same)
  } cases[] = {
      {"RUN", play([](Play&) {}), "1", "1"},
      {"STOP", play([](Play& p) { p.State = 0x04; }), "0", "0"},
      {"state 0x03", play([](Play& p) { p.State = 0x03; }), "2", "2"},
      {"startup 0x05", play([](Play& p) { p.State = 0x05; }), "2", "2"},
      {"hold 0x0A", play([](Play& p) { p.State = 0x0A; }), "2", "2"},
      {"state 0xFF", play([](Play& p) { p.State = 0xFF; }), "2", "2"},
      {"state 0x00", play([](Play& p) { p.State = 0x00; }), "2", "2"},
      {"more follows, every part empty", play([](Play& p) { p.Records = -1, p.More = true; }), invalid, invalid},
      {"more follows in parts of 400 bytes", play([](Play& p) { p.More = true, p.PartBytes = 400; }), invalid, invalid},
      {"data length 0", play([](Play& p) { p.DataLength = 0; }), invalid, invalid},
      {"data length 2", play([](Play& p) { p.DataLength = 2; }), invalid, invalid},
      {"data length 0xFFFF", play([](Play& p) { p.DataLength = 0xFFFF; }), invalid, invalid},
      {"a list without a record", play([](Play& p) { p.Records = 0; }), invalid, invalid},
      {"two records", play([](Play& p) { p.Records = 2; }), "1", "1"},
      {"shorter than its lengths", play([](Play& p) { p.Cut = 6; }), invalid, invalid},
      {"another list", play([](Play& p) { p.Id = 0x0011; }), invalid, invalid},
      {"another index", play([](Play& p) { p.Index = 1; }), invalid, invalid},
  };
  // A value is the channel's line, an error its line among the errors.
  const auto line = [&](const std::string& value, const std::string& name) {
    std::string id = name;
    std::replace(id.begin(), id.end(), ' ', '_');
    return value == invalid ? invalid : "ConText.CPU__" + id + " " + value + ", <CPU: " + name + " (/xDec)>";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FaultyLink link(kFaultyAddress, kPlcAddress, 0, FaultyLink::Fault::StatusList, c.Answer);
    ASSERT_TRUE(link.listening()) << link.error();
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
    EXPECT_EQ(r.ExitStatus, 0) << r.Err;
    EXPECT_EQ(r.Signal, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_LT(r.Seconds, 5.0);
    EXPECT_EQ(link.statusLists(), 1) << "two CPU lines, one request";
    const Lines lines = CrLfLines(r.Out);
    // The summary line closes a document without errors.
    Lines expected = {"ConText.MB0__Flag 42, <MB0: Flag (/xDec)>", line(c.first, "PLC state"),
                      line(c.second, "Second look"), "# (SPS) Boiler house: State-Values of Slct=All", ""};
    if (c.first == invalid || c.second == invalid) expected.erase(expected.end() - 2);
    EXPECT_EQ(lines, expected) << r.Out;
  }
  // The check's CPU step reads the same lists: it ends, and says what it got.
  // A CPU line that cannot be read is an error finding, as its line in a
  // run is an error.
  const std::string unread = "error: \"CPU: PLC state\" cannot be read (CPU-Read: SPS CLI : invalid CPU answer)";
  const struct {
    const char* Name;
    Play Answer;
    std::vector<std::string> Says;
    int Status;
  } checks[] = {
      {"more follows, every part empty",
       play([](Play& p) { p.Records = -1, p.More = true; }),
       {"CPU status not given (SPS CLI : invalid CPU answer)", unread},
       2},
      {"more follows in parts of 400 bytes",
       play([](Play& p) { p.More = true, p.PartBytes = 400; }),
       {"CPU status not given (SPS CLI : invalid CPU answer)", unread},
       2},
      {"another list", play([](Play& p) { p.Id = 0x0011; }), {unread}, 2},
      {"a list without a record", play([](Play& p) { p.Records = 0; }), {unread}, 2},
      {"startup", play([](Play& p) { p.State = 0x05; }), {"CPU status neither RUN nor STOP"}, 0},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(std::string("check: ") + c.Name);
    FaultyLink link(kFaultyAddress, kPlcAddress, 0, FaultyLink::Fault::StatusList, c.Answer);
    ASSERT_TRUE(link.listening()) << link.error();
    ProcessOptions options;
    options.Cwd = home_.path();
    options.Env.push_back("TERVALUNX_DRIVES=" + drives_.path());
    const ProcessResult r = RunProcess({TERVALUNX_CHECK_BINARY, "--plc", "Plant.Prf", "Slct=All"}, options);
    EXPECT_EQ(r.Signal, 0);
    EXPECT_LT(r.Seconds, 10.0);
    for (const std::string& text : c.Says) EXPECT_NE(r.Out.find(text), std::string::npos) << text << "\n" << r.Out;
    EXPECT_EQ(r.ExitStatus, c.Status) << r.Out;
  }
}

// A slow answer to an identity request (the module's, 15 bytes every
// 200 ms): the check gives it up, says so, connects anew and reads the rest
// as a run does, instead of reading that answer's rest as the next one's.
TEST_F(SensorWithPlc, CheckConnectsAnewAfterASlowIdentityAnswer) {
  Install("ConText");
  memory_.Flags[0] = 0x2A;
  WriteFile(home_ / "Plant.Prf",
            Profile(kFaultyAddress, "SPS-Values.: Typed\r\n* CPU: PLC state;ok=1\r\n* MB0: Flag\r\n"));
  FaultyLink link(kFaultyAddress, kPlcAddress, 3, FaultyLink::Fault::TrickleOnce);
  ASSERT_TRUE(link.listening()) << link.error();
  ProcessOptions options;
  options.Cwd = home_.path();
  options.Env.push_back("TERVALUNX_DRIVES=" + drives_.path());
  const ProcessResult r = RunProcess({TERVALUNX_CHECK_BINARY, "--plc", "Plant.Prf", "Slct=All"}, options);
  EXPECT_EQ(r.ExitStatus, 0) << r.Out;
  EXPECT_NE(r.Out.find("module information not given ("), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("the check connects anew for the rest"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("CPU status RUN"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("link to the PLC was lost"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("error:"), std::string::npos) << r.Out;
}

// A clock answer with a BCD digit over 9 is no clock: a stamp's channel
// says so instead of an age from a wrong time, and the other channels read.
TEST_F(SensorWithPlc, StampAgeNeverFromAWrongClock) {
  Install("ConText");
  memory_.Flags[12] = 7;
  WriteFile(home_ / "Plant.Prf", Profile(kFaultyAddress,
                                         "SPS-Values.: Typed\r\n* MD20: Shift start;TOD\r\n"
                                         "* MB12: Mode\r\n"));
  FaultyLink link(kFaultyAddress, kPlcAddress, 0, FaultyLink::Fault::ClockDigit);
  ASSERT_TRUE(link.listening()) << link.error();
  const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
  EXPECT_EQ(r.ExitStatus, 0) << r.Err;
  EXPECT_EQ(CrLfLines(r.Out), (Lines{"ConText.MB12__Mode 7, <MB12: Mode (/xDec)>",
                                     "# Error: MD20: Shift start: 00:00:00: its age needs the PLC's clock, which could "
                                     "not be read (SPS CLI : invalid CPU answer)",
                                     ""}))
      << r.Out;
}
