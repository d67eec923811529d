// The run sequence in-process against the Snap7 fake: every path of a run,
// including error 1008, which only a failing client library can provoke.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/failure.h"
#include "platform/platform.h"
#include "plc/plc_connection.h"
#include "report/document.h"
#include "report/trace_log.h"
#include "run/run_sequence.h"
#include "run/startup.h"
#include "tests/support/fake_snap7.h"
#include "tests/support/test_support.h"

using namespace tervalunx;
using Lines = std::vector<std::string>;

TEST(RunWords, ParamsTextAndSummaryWord) {
  struct Case {
    const char* Line;
    const char* Params;
    const char* Summary;
  } cases[] = {
      {"Line3.Prf Input, Slct=All", "Line3.Prf Input, Slct=All", "Input,"},
      {"Line3.Prf Input, # polled by server 2", "Line3.Prf Input,", "Input,"},
      {"Line3.Prf Output, (Test)", "Line3.Prf Output,", "Output,"},
      {"(Parameters)", "", "(Parameters)"},
      {"Profiler.Prf Merkers, Slct=All", "Plant Merkers, Slct=All", "Merkers,"},
      {"Line3.Prf", "Line3.Prf", "Line3.Prf"},
      {"", "", ""},
      {"a  b", "a  b", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(ParamsTextOf(c.Line, "Plant"), c.Params);
    EXPECT_EQ(SummaryWordOf(c.Line), c.Summary);
  }
}

namespace {

const char* const kProfile =
    "IP-Addr....: 10.0.0.1\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\nSPS-Type...: S7 - 300\r\n"
    "SPS-Profile: Plant\r\nDescription: Boiler house\r\n* MB10: Pump state\r\n* EB0: Limit switches\r\n";

const Lines kBanner = {"SNS Tervalunx Ver 3.2 / 18.01.22", "SNS Params: Plant Slct=All", "SNS IP=10.0.0.1,SPS=S7-300",
                       "SPS Starting Connection..."};

class RunFake : public testing_support::SensorTest {
 protected:
  void SetUp() override {
    SensorTest::SetUp();
    Fake().Reset();
    Fake().Memory['E'] = {5};
    Fake().Memory['M'] = std::vector<unsigned char>(11);
    Fake().Memory['M'][10] = 129;
    Fake().Clock.tm_year = 126, Fake().Clock.tm_mon = 11, Fake().Clock.tm_mday = 17;
    Fake().Clock.tm_hour = 14, Fake().Clock.tm_min = 3;
  }
  // Runs the sequence on `profile` with tracing on.
  void RunWith(const std::string& profile, OutputDialect dialect = OutputDialect::PrtgXml) {
    testing_support::WriteFile(home_ / "Profiler.Prf", profile);
    const char* const argv[] = {"tervalunx", "Profiler.Prf", "Slct=All"};
    Invocation invocation = ParseCommandLine(3, argv, home_.path());
    invocation.HomeDirectory = home_.path();
    invocation.Dialect = dialect;
    invocation.ProfilePath = home_.path() + "\\Profiler.Prf";
    ASSERT_TRUE(OpenTraceLog(invocation.Traced, invocation.HomeDirectory));
    Document document(invocation.Dialect);
    RunSequence(invocation, document);
  }
  Lines Trace() { return testing_support::TraceTexts(testing_support::ReadFile(home_ / "Profiler.Trc")); }
  static Lines Join(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  testing_support::TempDir home_;
};

}  // namespace

TEST_F(RunFake, CompleteTracedRun) {
  RunWith(kProfile);
  EXPECT_EQ(OutLines(), (Lines{"", "<Prtg>", "", "<Result><Channel>EB0: Limit switches</Channel>",
                               "<Unit>Custom</Unit>", "<CustomUnit>/xDec</CustomUnit>", "<Value>5</Value></Result>", "",
                               "<Result><Channel>MB10: Pump state</Channel>", "<Unit>Custom</Unit>",
                               "<CustomUnit>/xDec</CustomUnit>", "<Value>129</Value></Result>", "",
                               "<Text>(SPS) Boiler house: State-Values of Slct=All</Text>", "", "</Prtg>", ""}));
  EXPECT_EQ(Trace(),
            Join(kBanner, {"SPS Connection-Type: PG", "SPS Connected: 10.0.0.1 Rack=0, Slot=2", "PDU Requested = 480",
                           "PDU Negotiated = 240", "PDU Date/Time: 17.12.26 14:03", "Get EB: Start=0, Items=1, Size=1",
                           "DMP 05  .. .. .. .. .. .. .. .. .. .. .. .. ..", "Get MB: Start=10, Items=1, Size=1",
                           "DMP 81  .. .. .. .. .. .. .. .. .. .. .. .. ..", "SPS Ending Connection..."}));
  EXPECT_EQ(Fake().Calls.front(), "Create");
  EXPECT_EQ(Fake().Calls.back(), "Destroy");
  EXPECT_EQ(Fake().Count("Disconnect"), 1);
  EXPECT_FALSE(TraceIsOpen());
}

TEST_F(RunFake, ClockFailureInsideTheLibraryIsError1008) {
  Fake().ClockThrows = true;
  RunWith(kProfile);
  EXPECT_EQ(OutLines(), (Lines{"", "<Prtg>", "<Error>1</Error>", "<Text>Error 1008: SPS Date/Time failed...</Text>", "",
                               "</Prtg>"}));
  EXPECT_EQ(Trace(), Join(kBanner, {"SPS Connection-Type: PG", "SPS Connected: 10.0.0.1 Rack=0, Slot=2",
                                    "PDU Requested = 480", "PDU Negotiated = 240",
                                    "SPS Error 1008: SPS Date/Time failed...", "SPS Ending Connection..."}));
  EXPECT_EQ(Fake().Count("EBRead"), 0);
  EXPECT_EQ(Fake().Count("Disconnect"), 1);
  EXPECT_EQ(Fake().Calls.back(), "Destroy");
}

TEST_F(RunFake, ClockCodeIsNotAnErrorAndLeavesTheZeroDate) {
  Fake().ClockResult = 0x00A00000;
  RunWith(kProfile, OutputDialect::ConText);
  EXPECT_EQ(Trace()[8], "PDU Date/Time: 30.12.99 00:00");
  EXPECT_EQ(OutLines().size(), 4u);
  EXPECT_EQ(out.find("# Error"), std::string::npos) << out;
}

TEST_F(RunFake, ConnectionFailureGoesStraightToTheEnd) {
  Fake().ConnectResults = {-1, -1};
  RunWith(kProfile, OutputDialect::MessageStatistic);
  EXPECT_EQ(OutLines(), (Lines{"# Error: Unit Connection: SPS Library Error (-1)", ""}));
  EXPECT_EQ(Trace(), Join(kBanner, {"SPS Connection-Type: PG", "SPS Connection failed - Retry",
                                    "SPS Unit Connection --> SPS Library Error (-1)", "SPS Ending Connection..."}));
  EXPECT_EQ(Fake().Count("Disconnect"), 0);
  EXPECT_EQ(Fake().Count("GetPlcDateTime"), 0);
  EXPECT_EQ(Fake().Calls.back(), "Destroy");
}

TEST_F(RunFake, LogoRunReadsNoClock) {
  std::string profile = kProfile;
  profile.replace(profile.find("S7 - 300"), 8, "LOGO!");
  RunWith(profile + "SPS-Local..: 01.00\r\nSPS-Remote.: 02.00\r\n");
  EXPECT_EQ(Fake().Count("GetPlcDateTime"), 0);
  EXPECT_EQ(Fake().Count("SetConnectionType"), 0);
  const Lines trace = Trace();
  EXPECT_EQ(trace[4], "SPS Connected: 10.0.0.1, LTsap=01.00, RTsap=02.00");
  EXPECT_EQ(trace[7], "Get EB: Start=0, Items=1, Size=1");
  EXPECT_EQ(trace.size(), 12u);
}

TEST_F(RunFake, PlcTypeLikeLogoReadsTheClock) {
  for (const char* type : {"logo!", "LOGO! 8", " LOGO!"}) {
    SCOPED_TRACE(type);
    TearDown();
    SetUp();
    std::string profile = kProfile;
    profile.replace(profile.find("S7 - 300"), 8, type);
    RunWith(profile);
    EXPECT_EQ(Fake().Count("GetPlcDateTime"), 1);
  }
}

TEST_F(RunFake, MissingSettingIsError1007WithAnEmptyTrace) {
  RunWith("SPS-Rack...: 0\r\nSPS-Slot...: 2\r\n* EB0: x\r\n", OutputDialect::ConText);
  EXPECT_EQ(out, "Error 1007: Profile Parameters invalid...\r\n");
  EXPECT_EQ(testing_support::ReadFile(home_ / "Profiler.Trc"), "");
  EXPECT_TRUE(Fake().Calls.empty());
}

TEST_F(RunFake, RackThatIsNoNumberEndsTheRunBeforeAnyOutput) {
  for (const char* rack : {"0 ", "0a", "   "}) {
    SCOPED_TRACE(rack);
    TearDown();
    SetUp();
    EXPECT_THROW(RunWith(std::string("IP-Addr....: 1.2.3.4\nSPS-Rack...: ") + rack + "\nSPS-Slot...: x\n"),
                 UnhandledFailure);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(testing_support::ReadFile(home_ / "Profiler.Trc"), "");
    EXPECT_TRUE(Fake().Calls.empty());
  }
}

TEST_F(RunFake, FailedReadBetweenTwoGoodOnesSuppressesTheSummary) {
  Fake().ReadResults['E'][1] = 0x00A00000;
  Fake().ErrorTexts[0x00A00000] = "CPU : Item not available";
  Fake().Memory['E'] = {5, 0, 7};
  RunWith(std::string(kProfile) + "* EB1: bad\r\n* EB2: good\r\n");
  const Lines lines = OutLines();
  const Lines expectedMiddle = {"<Value>5</Value></Result>",
                                "<Error>1</Error>",
                                "<Text>EB-Read: SPS CPU : Item not available</Text>",
                                "",
                                "",
                                "<Result><Channel>EB2: good</Channel>"};
  EXPECT_NE(std::search(lines.begin(), lines.end(), expectedMiddle.begin(), expectedMiddle.end()), lines.end());
  EXPECT_EQ(out.find("State-Values"), std::string::npos);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "<Unit>Custom</Unit>"), 3);  // three channels
}

TEST_F(RunFake, UnreadableEntryEndsTheRunWithTheOutputSoFar) {
  EXPECT_THROW(RunWith(std::string(kProfile) + "* DB9.DBB1 Pump\r\n"), UnhandledFailure);
  EXPECT_NE(out.find("<Value>129</Value>"), std::string::npos);
  EXPECT_EQ(out.find("</Prtg>"), std::string::npos);
}

namespace {

struct FakeRun {
  std::string Out;
  Lines Trace;
  std::vector<std::string> Calls;
};

// Batched reads against the fake: each case runs batched and with single
// reads on the same scripted PLC.
class BatchFake : public RunFake {
 protected:
  FakeRun RunOnce(const std::string& profile, void (*script)()) {
    TearDown();
    SetUp();
    script();
    RunWith(profile);
    return FakeRun{out, Trace(), Fake().Calls};
  }
  static int Count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }
};

const char* const kBatchProfile =
    "IP-Addr....: 10.0.0.1\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\nSPS-Type...: S7 - 300\r\n"
    "SPS-Profile: Plant\r\nDescription: Boiler house\r\n"
    "* EB0: a\r\n* EB1: b\r\n* EB2: c\r\n* MB10: d\r\n* DB3.DBB4: e\r\n";

void ScriptMemory() {
  Fake().ErrorTexts[0x00A00000] = "CPU : Item not available";
  Fake().ErrorTexts[0x00500000] = "CPU : Function not available";
  Fake().Memory['E'] = {5, 6, 7};
  Fake().Memory['M'] = std::vector<unsigned char>(11, 9);
  Fake().Blocks[3] = {0, 0, 0, 0, 44};
}

}  // namespace

TEST_F(BatchFake, EachChannelGetsWhatItWouldGetAlone) {
  const struct {
    const char* Name;
    void (*script)();
    std::vector<std::string> BatchedCalls;  // the read calls of the batched run, in order
  } cases[] = {
      {"all good", ScriptMemory, {"ReadMultiVars 3"}},
      // The E range fails as a whole; its bytes are asked again one by one,
      // and the one refused again is read alone by the walk.
      {"item error inside a batch",
       [] {
         ScriptMemory();
         Fake().ReadResults['E'][1] = 0x00A00000;
       },
       {"ReadMultiVars 3", "ReadMultiVars 3", "EBRead 1 1"}},
      // A PLC without multi-item reads: one request per range, then per byte.
      {"whole request rejected",
       [] {
         ScriptMemory();
         Fake().MultiVarsResult = 0x00500000;
         Fake().ReadResults['E'][1] = 0x00A00000;
       },
       {"ReadMultiVars 3", "ReadArea E 0 3", "ReadArea M 10 1", "ReadArea D 3 4 1", "ReadArea E 0 1", "ReadArea E 1 1",
        "ReadArea E 2 1", "EBRead 1 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const FakeRun batched = RunOnce(kBatchProfile, c.script);
    const FakeRun single = RunOnce(std::string("SPS-Reads..: Single\r\n") + kBatchProfile, c.script);
    EXPECT_EQ(batched.Out, single.Out);
    EXPECT_EQ(batched.Trace, single.Trace);
    EXPECT_NE(batched.Out.find("<Value>44</Value>"), std::string::npos) << batched.Out;
    std::vector<std::string> reads;
    for (const std::string& call : batched.Calls) {
      if (call.find("Read") != std::string::npos) reads.push_back(call);
    }
    EXPECT_EQ(reads, c.BatchedCalls);
    EXPECT_EQ(Count(single.Calls, "ReadMultiVars") + Count(single.Calls, "ReadArea"), 0);
    EXPECT_EQ(Count(single.Calls, "EBRead") + Count(single.Calls, "MBRead") + Count(single.Calls, "DBRead"), 5);
  }
}

TEST_F(BatchFake, TransportFailureInTheMiddleOfABatch) {
  // 25 flags 20 bytes apart: a PDU of 240 carries 19 items, so two requests;
  // the second meets a broken link.
  std::string profile = std::string(kProfile).substr(0, std::string(kProfile).find("* MB10"));
  for (int i = 0; i < 25; ++i) profile += "* MB" + std::to_string(i * 20) + ": f\r\n";
  const FakeRun run = RunOnce(profile, [] {
    Fake().ErrorTexts[0x000A0000 | 110] = "ISO : An error occurred during recv TCP : Connection timed out";
    Fake().Memory['M'] = std::vector<unsigned char>(500, 3);
    Fake().ReadResults['M'][400] = 0x000A0000 | 110;
  });
  EXPECT_EQ(Count(run.Calls, "ReadMultiVars"), 2);
  EXPECT_EQ(Count(run.Calls, "MBRead"), 0);      // nothing more is asked of the broken link
  EXPECT_EQ(Count(run.Calls, "Disconnect"), 2);  // once at the failure, once at the run end
  const Lines lines = OutLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "<Value>3</Value></Result>"), 19);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "<Text>MB-Read: SPS ISO : An error occurred during recv TCP : Connection timed out</Text>"),
            6);
  const Lines trace = run.Trace;
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](const std::string& l) { return l.rfind("Get MB", 0) == 0; }),
            25);
}

TEST_F(BatchFake, OffsetPastTheAddressFieldIsAnErrorWithoutARequest) {
  // 2097164 = 2^21 + 12: sent, it would read MB12.
  const FakeRun run = RunOnce(std::string(kProfile) + "* MB2097164: wraps\r\n* MB12: Pump state\r\n", [] {
    Fake().ErrorTexts[0x00200000] = "CLI : invalid param(s) supplied";
    Fake().Memory['M'] = std::vector<unsigned char>(20, 1);
  });
  EXPECT_NE(run.Out.find("<Text>MB-Read: SPS CLI : invalid param(s) supplied</Text>"), std::string::npos) << run.Out;
  for (const std::string& call : run.Calls) EXPECT_EQ(call.find("2097"), std::string::npos) << call;
  EXPECT_EQ(std::count(run.Trace.begin(), run.Trace.end(), "Get MB: Start=2097164, Items=1, Size=1"), 1);
}

TEST_F(BatchFake, SpentTimeBudgetIsReportedOnceAndDropsTheLink) {
  for (const char* reads : {"", "SPS-Reads..: Single\r\n"}) {
    SCOPED_TRACE(reads);
    // The budget runs out while the PLC answers the clock.
    const FakeRun run = RunOnce(reads + std::string(kProfile) + "* MB12: x\r\n", [] {
      Fake().Memory['M'] = std::vector<unsigned char>(20, 1);
      Fake().onClock = [] { platform::SetSteadyClockOffset(kPlcCallBudgetMs + 1000); };
    });
    EXPECT_EQ(Count(run.Calls, "ReadMultiVars") + Count(run.Calls, "ReadArea"), 0);
    EXPECT_EQ(Count(run.Calls, "Disconnect"), 2);  // the budget's, then the run end's
    const std::string error =
        "<Text>Time budget: PLC calls took more than 10 s, the remaining channels are not read</Text>";
    EXPECT_NE(run.Out.find(error), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find(error), run.Out.rfind(error));
    EXPECT_EQ(std::count(run.Trace.begin(), run.Trace.end(), "SPS Time budget --> PLC calls took more than 10 s"), 1);
    EXPECT_EQ(run.Out.find("State-Values"), std::string::npos);
  }
}

// Overlapping values that lie in different answers (a PDU of 240 holds 222
// bytes), while the PLC's memory moves on between the answers: each value
// takes all its bytes from one answer, never some from each, also when a
// refused range is read again value by value.
TEST_F(BatchFake, OverlappingValuesTakeTheirBytesFromOneAnswer) {
  static int moment;
  // Bytes 200 to 239 show the moment in their high digit: 0x10, 0x21, ...
  static const auto showMoment = [] {
    ++moment;
    for (int i = 200; i < 240; ++i)
      Fake().Memory['M'][static_cast<std::size_t>(i)] = static_cast<unsigned char>(moment << 4 | (i & 0x0F));
  };
  const struct {
    const char* Name;
    void (*script)();
  } cases[] = {
      {"two answers",
       [] {
         moment = 0;
         Fake().Memory['M'] = std::vector<unsigned char>(300, 0);
         showMoment();
         Fake().afterRead = showMoment;
       }},
      {"the first range refused, then read value by value",
       [] {
         moment = 0;
         Fake().ErrorTexts[0x00A00000] = "CPU : Item not available";
         Fake().Memory['M'] = std::vector<unsigned char>(300, 0);
         Fake().ReadResults['M'][100] = 0x00A00000;
         showMoment();
         Fake().afterRead = showMoment;
       }},
  };
  // Bytes every 10 from 0 fill the first range up to byte 221, so that MD220
  // needs a range of its own.
  std::string profile =
      std::string(kProfile).substr(0, std::string(kProfile).find("* MB10")) + "SPS-Values.: Typed\r\n";
  for (int i = 0; i <= 210; i += 10) profile += "* MB" + std::to_string(i) + ": b;BYTE\r\n";
  profile += "* MD218: first;DWORD\r\n* MD220: second;DWORD\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const FakeRun run = RunOnce(profile, c.script);
    EXPECT_GE(moment, 3) << "the memory moved on between the answers";
    int values = 0;
    for (const std::string& line : testing_support::CrLfLines(run.Out)) {
      if (line.rfind("<Value>", 0) != 0) continue;
      const unsigned long value = std::stoul(line.substr(7));
      if (value < 0x01000000) continue;  // MB0, and MB100 alone
      ++values;
      // Every byte of the double word from the same moment.
      EXPECT_EQ(value >> 28, value >> 4 & 0x0F) << std::hex << value;
      EXPECT_EQ(value >> 28, value >> 12 & 0x0F) << std::hex << value;
    }
    EXPECT_EQ(values, 2) << run.Out;
  }
}
