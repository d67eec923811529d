// Values with meaning against the fixture server: a typed profile's channels
// in the three dialects, batched and with single reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "common/date_time.h"
#include "sim/plc_memory.h"
#include "tests/support/sensor_fixture.h"

using namespace testing_support;

namespace {

const std::string kTypedLines =
    "SPS-Values.: Typed\r\n"
    "* M10.1: Pump 1 running;ok=1\r\n"
    "* M10.2: Pump 1 fault;ok=0\r\n"
    "* DB5.DBD20: Oven temperature;REAL unit=C warning>70 error>80\r\n"
    "* DB5.DBW8: Tank pressure;INT scale=0..27648:0..10 unit=bar\r\n"
    "* MD40: Operating hours;DINT unit=h\r\n"
    "* CPU: PLC state;ok=1\r\n"
    "* MB12: Mode;set by the panel\r\n";

class TypedValues : public SensorWithPlc {
 protected:
  // Stores plc-sim's memory lines and starts the server again, which
  // registers its data blocks when it starts.
  void Store(const std::vector<std::string>& lines) {
    std::string error;
    for (const std::string& line : lines) ASSERT_TRUE(plcsim::ApplyMemoryLine(line, memory_, error)) << error;
    plc_.Stop();
    ASSERT_EQ(plc_.Start(kPlcAddress), 0);
  }
  void SetUp() override {
    SensorWithPlc::SetUp();
    if (IsSkipped()) return;
    std::string error;
    for (const char* line :
         {"M10.1 = 1", "M10.2 = 0", "DB5.DBD20 = 71.5 REAL", "DB5.DBW8 = 13824", "MD40 = 123456", "MB12 = 3",
          "MW100 = -32768", "MW102 = 65535", "MD104 = -2147483648", "MD108 = 4294967295", "MD112 = 0.1 REAL",
          "MD116 = -0 REAL", "M120.0 = 1", "M120.7 = 1", "DB7 size 3", "MD1020 = 7"}) {
      ASSERT_TRUE(plcsim::ApplyMemoryLine(line, memory_, error)) << error;
    }
    const unsigned char nan[4] = {0x7F, 0xC0, 0, 0};  // a REAL that is no number
    std::copy(nan, nan + 4, memory_.Flags.begin() + 124);
    // The server registers its data blocks when it starts: again, with DB7.
    plc_.Stop();
    ASSERT_EQ(plc_.Start(kPlcAddress), 0);
  }
};

}  // namespace

TEST_F(TypedValues, ExampleProfileInEachDialectBatchedAndSingle) {
  const struct {
    const char* Dialect;
    std::vector<std::string> Says;
  } dialects[] = {
      {"PrtgXml",
       {"<Result><Channel>M10.1: Pump 1 running</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>/xDec</CustomUnit>\r\n"
        "<ValueLookup>prtg.standardlookups.boolean.statetrueok</ValueLookup>\r\n<Value>1</Value></Result>",
        "<ValueLookup>prtg.standardlookups.boolean.statefalseok</ValueLookup>\r\n<Value>0</Value></Result>",
        "<CustomUnit>C</CustomUnit>\r\n<Float>1</Float>\r\n<LimitMode>1</LimitMode>\r\n"
        "<LimitMaxError>80</LimitMaxError>\r\n<LimitMaxWarning>70</LimitMaxWarning>\r\n<Value>71.5</Value></Result>",
        "<CustomUnit>bar</CustomUnit>\r\n<Float>1</Float>\r\n<Value>5</Value></Result>",
        "<CustomUnit>h</CustomUnit>\r\n<Value>123456</Value></Result>", "<Result><Channel>CPU: PLC state</Channel>",
        "<Result><Channel>MB12: Mode</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>/xDec</CustomUnit>\r\n"
        "<Value>3</Value></Result>",
        "<Text>(SPS) Boiler house: State-Values of Slct=All</Text>"}},
      {"ConText",
       {"ConText.M10.1__Pump_1_running 1, <M10.1: Pump 1 running (/xDec)>",
        "ConText.DB5.DBD20__Oven_temperature 71.5, <DB5.DBD20: Oven temperature (C)>",
        "ConText.DB5.DBW8__Tank_pressure 5, <DB5.DBW8: Tank pressure (bar)>",
        "ConText.CPU__PLC_state 1, <CPU: PLC state (/xDec)>"}},
      {"MessageStatistic",
       {"Message.MD40__Operating_hours: MD40: Operating hours (h)\r\nStatistic.MD40__Operating_hours: 123456"}},
  };
  for (const auto& d : dialects) {
    for (const bool single : {false, true}) {
      SCOPED_TRACE(std::string(d.Dialect) + (single ? ", single reads" : ", batched"));
      Install(d.Dialect);
      WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress, (single ? "SPS-Reads..: Single\r\n" : "") + kTypedLines));
      const plcsim::SimulatedPlc::Served before = plc_.served();
      const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
      const plcsim::SimulatedPlc::Served after = plc_.served();
      EXPECT_EQ(r.ExitStatus, 0) << r.Err;
      for (const std::string& text : d.Says) EXPECT_NE(r.Out.find(text), std::string::npos) << text << "\n" << r.Out;
      EXPECT_EQ(r.Out.find("<Error>"), std::string::npos) << r.Out;
      EXPECT_EQ(r.Out.find("# Error"), std::string::npos) << r.Out;
      // Batched: one read request for every value, and the CPU's state.
      if (!single) {
        EXPECT_EQ(after.Read - before.Read, 1);
      }
      EXPECT_EQ(after.Other - before.Other, 1);  // the system-status read
      // No stamp: the clock only where a run without the key line reads it too.
      EXPECT_EQ(after.Clock - before.Clock, single ? 1 : 0);
      if (std::string(d.Dialect) == "PrtgXml") {
        WriteFile(home_ / "out.xml", r.Out);
        EXPECT_EQ(std::system(("xmllint --noout " + (home_ / "out.xml") + " 2>&1").c_str()), 0);
      }
    }
  }
}

TEST_F(TypedValues, ExtremesFailuresAndTheOrder) {
  Install("ConText");
  const std::string lines =
      "SPS-Values.: Typed\r\n"
      "* MW100: min;INT\r\n* MW102: max;UINT\r\n* MD104: dmin;DINT\r\n* MD108: dmax;UDINT\r\n"
      "* MD112: tenth;REAL\r\n* MD116: minus zero;REAL\r\n* MD124: nan;REAL\r\n"
      "* M120.0: bit 0\r\n* M120.7: bit 7\r\n* MB120: the byte\r\n"
      "* MD1022: across the end of the flags\r\n"  // the fixture's flag area holds 1024 bytes
      "* DB7.DBW2: too short\r\n* DB99.DBX0.1: missing block\r\n"
      "* MW20: wrong type;REAL\r\n";
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single ? "single reads" : "batched");
    WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress, (single ? "SPS-Reads..: Single\r\n" : "") + lines));
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
    EXPECT_EQ(r.ExitStatus, 0) << r.Err;
    // By area, then byte offset, a byte's bits after it.
    const std::vector<std::string> expected = {
        "# Error: MW20: wrong type: REAL needs a double word (4 bytes), the address is a word (2 bytes)",
        "ConText.MW100__min -32768, <MW100: min (/xDec)>",
        "ConText.MW102__max 65535, <MW102: max (/xDec)>",
        "ConText.MD104__dmin -2147483648, <MD104: dmin (/xDec)>",
        "ConText.MD108__dmax 4294967295, <MD108: dmax (/xDec)>",
        "ConText.MD112__tenth 0.1, <MD112: tenth (/xDec)>",
        "ConText.MD116__minus_zero 0, <MD116: minus zero (/xDec)>",
        "ConText.MB120__the_byte 129, <MB120: the byte (/xDec)>",
        "ConText.M120.0__bit_0 1, <M120.0: bit 0 (/xDec)>",
        "ConText.M120.7__bit_7 1, <M120.7: bit 7 (/xDec)>",
        "# Error: MD124: nan: not a number",
        "# Error: MD1022: SPS CPU : Address out of range",
        "# Error: DB7.DBW2: SPS CPU : Address out of range",
        "# Error: DB99.DBX0.1: SPS CPU : Item not available",
        "",
    };
    EXPECT_EQ(CrLfLines(r.Out), expected) << r.Out;
  }
}

// plc-sim --stop: the CPU channel shows STOP as 0.
TEST_F(Sensor, CpuChannelShowsStop) {
  BackgroundProcess sim({PLC_SIM_BINARY, "--address", kSimAddress, "--stop"}, "ready");
  if (!sim.ready()) TERVALUNX_SKIP() << "plc-sim: " << sim.output();
  Install("ConText");
  WriteFile(home_ / "Plant.Prf", Profile(kSimAddress, "SPS-Values.: Typed\r\n* CPU: PLC state;ok=1\r\n"));
  const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
  EXPECT_EQ(r.ExitStatus, 0) << r.Err;
  EXPECT_EQ(CrLfLines(r.Out).front(), "ConText.CPU__PLC_state 0, <CPU: PLC state (/xDec)>") << r.Out;
  sim.Stop(SIGTERM);
}

// Opt-in: without the key line, typed-looking lines change nothing, neither
// the document, nor the trace, nor the requests the PLC sees.
TEST_F(SensorWithPlc, TypedLooksLinesWithoutTheKeyChangeNothing) {
  Install("PrtgXml");
  const std::string bytes = "* MB12: Pump state\r\n* EB0: Limit switches\r\n* DB5.DBB20: Level\r\n";
  const std::string typedLooking =
      "* MW10: Counter\r\n* E0.3: Limit switch\r\n* CPU: state;ok=1\r\n* DB5.DBD20: t;REAL\r\n"
      "* T12: Dosing timer\r\n* Z5: Bottles\r\n* C6: Crates\r\n* I1: Door\r\n* AI1: Level\r\n* V10.3: Remote\r\n"
      "* NAQ2: Out\r\nSPS-LOGO...: 0BA7\r\n";
  // A byte line whose comment holds the typed words stays a byte line.
  const std::string plainComment = "* DB5.DBB40: Energy;meter 3\r\n";
  const std::string typedWords = "* DB5.DBB40: Energy;LREAL unit=kWh counter STRING[4] S5TIME DT DTL TOD DATE\r\n";
  // The same in LOGO! mode, and in rack and slot mode.
  for (const std::string type : {"S7 - 300", "LOGO!"}) {
    SCOPED_TRACE(type);
    const std::string tsaps = type == "LOGO!" ? "SPS-Local..: 02.00\r\nSPS-Remote.: 03.00\r\n" : "";
    std::vector<std::string> outs, traces;
    std::vector<long> reads, others, clocks;
    for (const std::string& profile : {bytes + plainComment, bytes + plainComment + typedLooking, bytes + typedWords}) {
      WriteFile(home_ / "Profiler.Prf", Profile(kPlcAddress, tsaps + profile, type));
      const plcsim::SimulatedPlc::Served before = plc_.served();
      const ProcessResult r = RunSensor({"Profiler.Prf", "Slct=All"});
      const plcsim::SimulatedPlc::Served after = plc_.served();
      ASSERT_EQ(r.ExitStatus, 0) << r.Err;
      outs.push_back(r.Out);
      std::string trace;
      for (const std::string& line : TraceTexts(Trace())) {
        if (line.rfind("PDU Date/Time: ", 0) != 0) trace += line + "\n";  // the minute may tick between the runs
      }
      traces.push_back(trace);
      reads.push_back(after.Read - before.Read);
      others.push_back(after.Other - before.Other);
      clocks.push_back(after.Clock - before.Clock);
    }
    for (std::size_t i = 1; i < outs.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(outs[0], outs[i]);
      EXPECT_EQ(traces[0], traces[i]);
      EXPECT_EQ(reads[0], reads[i]);
      EXPECT_EQ(others[0], others[i]);
      EXPECT_EQ(clocks[0], clocks[i]);
    }
  }
}

// What a technician's slip or an analogue module's marker would turn into a
// believable number is that channel's error, saying what to write; a
// meaning word past the 99 characters a byte line keeps still counts whole;
// lines at one byte offset come byte and words in file order, then the bits.
TEST_F(TypedValues, SlipsAndMarkersAreErrorsNeverPlausibleNumbers) {
  Install("ConText");
  ASSERT_NO_FATAL_FAILURE(Store({"MD200 = 71.5 REAL", "MD204 = 456", "MW208 = 32767", "MW210 = -32768", "MW212 = 13824",
                                 "MB214 = 255", "MW216 = 300", "MB216 = 1"}));
  const std::string longName(96, 'n');
  const std::string lines =
      "SPS-Values.: Typed\r\n"
      "* MD200: Oven REAL unit=C\r\n"                         // the ";" forgotten
      "* MD204: Flow;REAL\r\n"                                // a DINT read as a REAL
      "* MW208: Tank;INT scale=0..27648:0..10 unit=bar\r\n"   // overflow marker
      "* MW210: Line;INT scale=0..27648:0..10 unit=bar\r\n"   // wire break marker
      "* MW212: Level;INT scale=0..27648:0..10 unit=bar\r\n"  // a value
      "* MB214: " +
      longName +
      ";SINT\r\n"  // the type past the byte line's 99 characters
      "* M216.1: bit\r\n* MW216: word\r\n* MB216: byte\r\n";
  WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress, lines));
  const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
  EXPECT_EQ(r.ExitStatus, 0) << r.Err;
  // In walk order: by byte offset, the byte and words at one offset in file
  // order, then its bits.
  const std::vector<std::string> expected = {
      "# Error: MD200: Oven REAL unit=C: meaning words in the name (\"REAL unit=C\"): a \";\" goes before them: write "
      "\"* MD200: Oven;REAL unit=C\"",
      "# Error: MD204: Flow: not a normal REAL: is the address an INT or DINT?",
      "# Error: MW208: Tank: overflow: the analogue input is above its range (32767)",
      "# Error: MW210: Line: underflow or wire break: the analogue input is below its range (-32768)",
      "ConText.MW212__Level 5, <MW212: Level (bar)>",
      "ConText.MB214__" + std::string(92, 'n') + " -1, <MB214: " + std::string(92, 'n') + " (/xDec)>",
      "ConText.MW216__word 300, <MW216: word (/xDec)>",
      "ConText.MB216__byte 1, <MB216: byte (/xDec)>",
      "ConText.M216.1__bit 0, <M216.1: bit (/xDec)>",
      "",
  };
  EXPECT_EQ(CrLfLines(r.Out), expected) << r.Out;
  // No request for a line that says its slip.
  WriteFile(home_ / "Profiler.Prf", Profile(kPlcAddress, "SPS-Values.: Typed\r\n* MD200: Oven REAL unit=C\r\n"));
  RunSensor({"Profiler.Prf", "Slct=All"});
  for (const std::string& line : TraceTexts(Trace())) EXPECT_EQ(line.rfind("Get M", 0), std::string::npos) << line;
}

// Limits are written as values are: a point for decimals, never an exponent.
TEST_F(TypedValues, LimitsWithoutAnExponent) {
  Install("PrtgXml");
  WriteFile(home_ / "Plant.Prf",
            Profile(kPlcAddress,
                    "SPS-Values.: Typed\r\n* MD40: Hours;DINT error>1000000000000000 warning<0.00001 "
                    "warning>123456789012345678\r\n"));
  const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
  EXPECT_NE(r.Out.find("<LimitMaxError>1000000000000000</LimitMaxError>\r\n"
                       "<LimitMaxWarning>123456789012346000</LimitMaxWarning>\r\n"
                       "<LimitMinWarning>0.00001</LimitMinWarning>"),
            std::string::npos)
      << r.Out;
}

// 8-byte values at the byte address of their first byte, stored as plc-sim
// stores them: whole numbers exact (never through a double), an LREAL in
// the shortest digits that read back as the same double, no exponent; what
// no value can be is the channel's error.
TEST_F(TypedValues, EightByteValuesExact) {
  const struct {
    const char* Set;    // a plc-sim memory line
    const char* Line;   // the channel line
    std::string Shown;  // its ConText line, or its error
  } cases[] = {
      {"DB5.DBB40 = 9007199254740993 LINT", "* DB5.DBB40: two to the 53 plus one;LINT",
       "ConText.DB5.DBB40__two_to_the_53_plus_one 9007199254740993, <DB5.DBB40: two to the 53 plus one (/xDec)>"},
      {"DB5.DBB48 = -9223372036854775808 LINT", "* DB5.DBB48: lint min;LINT",
       "ConText.DB5.DBB48__lint_min -9223372036854775808, <DB5.DBB48: lint min (/xDec)>"},
      {"DB5.DBB56 = 9223372036854775807 LINT", "* DB5.DBB56: lint max;LINT",
       "ConText.DB5.DBB56__lint_max 9223372036854775807, <DB5.DBB56: lint max (/xDec)>"},
      {"DB5.DBB64 = 18446744073709551615 ULINT", "* DB5.DBB64: ulint max;ULINT",
       "ConText.DB5.DBB64__ulint_max 18446744073709551615, <DB5.DBB64: ulint max (/xDec)>"},
      {"DB5.DBB72 = 0x0123456789ABCDEF LWORD", "* DB5.DBB72: lword;LWORD",
       "ConText.DB5.DBB72__lword 81985529216486895, <DB5.DBB72: lword (/xDec)>"},
      {"DB5.DBB80 = 1234.5 LREAL", "* DB5.DBB80: energy;LREAL unit=kWh",
       "ConText.DB5.DBB80__energy 1234.5, <DB5.DBB80: energy (kWh)>"},
      {"DB5.DBB88 = 0.1 LREAL", "* DB5.DBB88: a tenth;LREAL",
       "ConText.DB5.DBB88__a_tenth 0.1, <DB5.DBB88: a tenth (/xDec)>"},
      {"DB5.DBB96 = 1.7976931348623157e308 LREAL", "* DB5.DBB96: largest;LREAL",
       "ConText.DB5.DBB96__largest 17976931348623157" + std::string(292, '0') + ", <DB5.DBB96: largest (/xDec)>"},
      {"DB5.DBB104 = 2.2250738585072014e-308 LREAL", "* DB5.DBB104: smallest normal;LREAL",
       "ConText.DB5.DBB104__smallest_normal 0." + std::string(307, '0') +
           "22250738585072014, <DB5.DBB104: smallest normal (/xDec)>"},
      {"DB5.DBB112 = 12 LINT", "* DB5.DBB112: a whole number;LREAL",
       "# Error: DB5.DBB112: a whole number: not a normal LREAL: is the address a LINT or DINT?"},
      {"DB5.DBB120 = inf LREAL", "* DB5.DBB120: infinite;LREAL", "# Error: DB5.DBB120: infinite: not a number"},
      {"DB5.DBB128 = nan LREAL", "* DB5.DBB128: nan;LREAL", "# Error: DB5.DBB128: nan: not a number"},
      {"MB0 = 0", "* MW0: on a word;LINT",
       "# Error: MW0: on a word: LINT needs 8 bytes, written at the address of its first byte (MB, DBB), the "
       "address is a word (2 bytes)"},
  };
  Install("ConText");
  std::string lines = "SPS-Values.: Typed\r\n";
  std::vector<std::string> memory;
  for (const auto& c : cases) {
    memory.push_back(c.Set);
    lines += std::string(c.Line) + "\r\n";
  }
  ASSERT_NO_FATAL_FAILURE(Store(memory));
  WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress, lines));
  const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
  const std::vector<std::string> out = CrLfLines(r.Out);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_NE(std::find(out.begin(), out.end(), c.Shown), out.end()) << r.Out;
  }
  // plc-sim refuses what no 8-byte value is.
  std::string error;
  for (const char* wrong : {"DB5.DBB0 = 18446744073709551616 ULINT", "DB5.DBB0 = -1 ULINT",
                            "DB5.DBB0 = 9223372036854775808 LINT", "DB5.DBB0 = 1.5x LREAL"}) {
    SCOPED_TRACE(wrong);
    EXPECT_FALSE(plcsim::ApplyMemoryLine(wrong, memory_, error));
  }
}

// "counter": PRTG shows the change per interval, a plugin host graphs the
// unit c; the value is the count itself everywhere.
TEST_F(TypedValues, CounterInEachDialect) {
  ASSERT_NO_FATAL_FAILURE(Store({"DB5.DBB40 = 4000000000123 LINT"}));
  const struct {
    const char* Dialect;
    const char* Says;
  } dialects[] = {
      {"PrtgXml", "<CustomUnit>Wh</CustomUnit>\r\n<Mode>Difference</Mode>\r\n<Value>4000000000123</Value></Result>"},
      {"ConText", "ConText.DB5.DBB40__Energy 4000000000123, <DB5.DBB40: Energy (Wh)>"},
      {"Nagios", "'DB5.DBB40: Energy'=4000000000123c"},
  };
  for (const auto& d : dialects) {
    SCOPED_TRACE(d.Dialect);
    Install(d.Dialect);
    WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress,
                                           "SPS-Values.: Typed\r\n* DB5.DBB40: Energy;LINT unit=Wh counter\r\n"
                                           "* MD40: Hours;REAL counter\r\n"));
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
    EXPECT_NE(r.Out.find(d.Says), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("counter is for a whole number (BYTE, INT, DINT, LINT, ...), not for REAL"), std::string::npos)
        << r.Out;
  }
}

// A text channel in each dialect: PRTG's one text, a message line with the
// statistic 0, the value of a ConText line, a plugin's long output without
// a performance datum. plc-sim stores the texts.
TEST_F(TypedValues, TextsInEachDialect) {
  std::string error;
  EXPECT_FALSE(plcsim::ApplyMemoryLine("DB5.DBB60 = \"too long\" STRING[3]", memory_, error));
  ASSERT_NO_FATAL_FAILURE(Store({"DB5.DBB60 = \"Batch 7\" STRING[20]",
                                 "DB5.DBB90 = \"Gr\xC3\xBC\xC3\x9F"
                                 "e\" WSTRING[10]"}));
  const struct {
    const char* Dialect;
    std::vector<std::string> Says;
  } dialects[] = {
      {"PrtgXml",
       {"<Text>(SPS) Boiler house: State-Values of Slct=All; DB5.DBB60: Batch: Batch 7; DB5.DBB90: Recipe: "
        "Gr\xC3\xBC\xC3\x9F"
        "e</Text>"}},
      {"MessageStatistic",
       {"Message.DB5.DBB60__Batch: DB5.DBB60: Batch: Batch 7\r\nStatistic.DB5.DBB60__Batch: 0\r\n"}},
      {"ConText", {"ConText.DB5.DBB60__Batch Batch 7, <DB5.DBB60: Batch (#)>"}},
      {"Nagios",
       {"[OK] DB5.DBB60: Batch \"Batch 7\"\n",
        "[OK] DB5.DBB90: Recipe \"Gr\xC3\xBC\xC3\x9F"
        "e\"\n"}},
  };
  for (const auto& d : dialects) {
    SCOPED_TRACE(d.Dialect);
    Install(d.Dialect);
    WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress,
                                           "SPS-Values.: Typed\r\n* DB5.DBB60: Batch;STRING[20]\r\n"
                                           "* DB5.DBB90: Recipe;WSTRING[10]\r\n* MB12: Mode\r\n"));
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
    for (const std::string& says : d.Says) EXPECT_NE(r.Out.find(says), std::string::npos) << says << "\n" << r.Out;
    EXPECT_EQ(r.Out.find("<Channel>DB5.DBB60"), std::string::npos);  // no PRTG channel for a text
    EXPECT_EQ(r.Out.find("'DB5.DBB60"), std::string::npos);          // no performance datum
  }
}

// Dates and times of day as their age in seconds against the PLC's clock,
// read once in the run; the stamp itself in the line dialects' text. A stamp
// no PLC writes (a month 13, a BCD digit over 9) is the channel's error.
TEST_F(TypedValues, StampsAsTheirAgeInEachDialect) {
  plc_.SetClock(*tervalunx::CivilSeconds(2026, 12, 18, 10, 0, 0) - *tervalunx::CivilSeconds(1970, 1, 1, 0, 0, 0));
  ASSERT_NO_FATAL_FAILURE(
      Store({"DB5.DBB40 = 2026-12-18 09:00:00.250 DT", "DB5.DBB48 = 2026-12-17 10:00:00.000000001 DTL",
             "DB5.DBW60 = 2026-12-18 DATE", "DB5.DBD62 = 23:00:00 TOD", "DB5.DBB66 = 2026-12-18 10:00:30 DATE_AND_TIME",
             "DB5.DBB74 = 2099-12-31 DATE"}));
  // Bytes no program writes: month 13, a BCD digit over 9, day 32, a time of
  // day past midnight, a DATE past 2168-12-31, a DTL year before 1970.
  const std::vector<std::pair<int, std::vector<unsigned char>>> wrong = {
      {100, {0x26, 0x13, 0x18, 0x09, 0, 0, 0, 0x06}},
      {108, {0x26, 0x12, 0x18, 0x09, 0x5A, 0, 0, 0x06}},
      {116, {0x07, 0xEA, 12, 32, 1, 9, 0, 0, 0, 0, 0, 0}},
      {128, {0x05, 0x26, 0x5C, 0x00}},
      {132, {0xFF, 0xFF}},
      {134, {0x07, 0xB1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}}};
  std::vector<std::uint8_t>& block = memory_.Blocks[5];
  block.resize(std::max<std::size_t>(block.size(), 146));
  for (const auto& w : wrong) std::copy(w.second.begin(), w.second.end(), block.begin() + w.first);
  ASSERT_NO_FATAL_FAILURE(Store({}));
  const std::string lines =
      "SPS-Values.: Typed\r\n* DB5.DBB40: Last batch;DT warning>3599\r\n* DB5.DBB48: Cleaned;DTL\r\n"
      "* DB5.DBW60: Day;DATE\r\n* DB5.DBD62: Shift end;TOD\r\n* DB5.DBB66: Planned;DATE_AND_TIME\r\n"
      "* DB5.DBW74: Far;DATE\r\n* DB5.DBB100: month 13;DT\r\n* DB5.DBB108: digit;DT\r\n* DB5.DBB116: day 32;DTL\r\n"
      "* DB5.DBD128: past midnight;TIME_OF_DAY\r\n* DB5.DBW132: too late;DATE\r\n* DB5.DBB134: too early;DTL\r\n";
  const struct {
    const char* Dialect;
    std::vector<std::string> Says;
  } dialects[] = {
      {"ConText",
       {"ConText.DB5.DBB40__Last_batch 3600, <DB5.DBB40: Last batch (s) since 2026-12-18 09:00:00.250>",
        "ConText.DB5.DBB48__Cleaned 86400, <DB5.DBB48: Cleaned (s) since 2026-12-17 10:00:00.000000001>",
        "ConText.DB5.DBW60__Day 36000, <DB5.DBW60: Day (s) since 2026-12-18>",
        "ConText.DB5.DBD62__Shift_end 39600, <DB5.DBD62: Shift end (s) since 23:00:00>",
        "ConText.DB5.DBB66__Planned -30, <DB5.DBB66: Planned (s) since 2026-12-18 10:00:30>",
        "ConText.DB5.DBW74__Far -2304770400, <DB5.DBW74: Far (s) since 2099-12-31>",
        "# Error: DB5.DBB100: month 13: not a DT: month 13 (bytes 26 13 18 09 00 00 00 06)",
        "# Error: DB5.DBB108: digit: not a DT: a BCD digit is over 9 (bytes 26 12 18 09 5A 00 00 06)",
        "# Error: DB5.DBB116: day 32: not a DTL: day 32 of month 12 (bytes 07 EA 0C 20 01 09 00 00 00 00 00 00)",
        "# Error: DB5.DBD128: past midnight: not a TIME_OF_DAY: its milliseconds from midnight go past "
        "23:59:59.999 (bytes 05 26 5C 00)",
        "# Error: DB5.DBW132: too late: not a DATE: its days from 1990-01-01 go past 2168-12-31 (bytes FF FF)",
        "# Error: DB5.DBB134: too early: not a DTL: year 1969 is outside 1970 to 2262 (bytes 07 B1 01 01 01 00 00 "
        "00 00 00 00 00)"}},
      {"MessageStatistic",
       {"Message.DB5.DBB40__Last_batch: DB5.DBB40: Last batch (s) since 2026-12-18 09:00:00.250\r\n"
        "Statistic.DB5.DBB40__Last_batch: 3600\r\n"}},
      {"PrtgXml",
       {"<Result><Channel>DB5.DBB40: Last batch</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit>s</CustomUnit>\r\n"
        "<LimitMode>1</LimitMode>\r\n<LimitMaxWarning>3599</LimitMaxWarning>\r\n<Value>3600</Value></Result>"}},
      {"Nagios",
       {"[WARNING] DB5.DBB40: Last batch 3600 s since 2026-12-18 09:00:00.250\n",
        "'DB5.DBB40: Last batch'=3600s;3599"}},
  };
  for (const auto& d : dialects) {
    for (const bool single : {false, true}) {
      SCOPED_TRACE(std::string(d.Dialect) + (single ? ", single reads" : ", batched"));
      Install(d.Dialect);
      WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress, (single ? "SPS-Reads..: Single\r\n" : "") + lines));
      const plcsim::SimulatedPlc::Served before = plc_.served();
      const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
      const plcsim::SimulatedPlc::Served after = plc_.served();
      for (const std::string& says : d.Says) EXPECT_NE(r.Out.find(says), std::string::npos) << says << "\n" << r.Out;
      // Batched: one read request for every stamp, and the clock once.
      if (!single) {
        EXPECT_EQ(after.Read - before.Read, 1);
      }
      EXPECT_EQ(after.Clock - before.Clock, 1);
    }
  }
  // plc-sim refuses what the type cannot hold.
  std::string error;
  for (const char* refused :
       {"DB5.DBB0 = 1989-12-31 DATE", "DB5.DBB0 = 2090-01-01 00:00:00 DT", "DB5.DBB0 = 2026-02-30 00:00:00 DTL",
        "MW0 = 2026-12-18 00:00:00 DT", "DB5.DBB0 = 25:00:00 TOD"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(plcsim::ApplyMemoryLine(refused, memory_, error));
  }
}

// A LOGO!'s own names read its V memory (data block 1) at the start bytes of
// its generation, as plc-sim playing a LOGO! serves them; one read request.
TEST_F(TypedValues, LogoNamesReadTheirVMemory) {
  ASSERT_NO_FATAL_FAILURE(Store({"DB1.DBX923.0 = 1", "DB1.DBW926 = 512", "DB1.DBW982 = -7", "DB1.DBX10.3 = 1",
                                 "DB1.DBW12 = 1234", "DB1.DBX1066.3 = 1", "DB1.DBW1324 = 99"}));
  const std::string logo = "SPS-Type...: LOGO!\r\nSPS-Local..: 02.00\r\nSPS-Remote.: 03.00\r\nSPS-Values.: Typed\r\n";
  const struct {
    const char* Generation;
    std::string Lines;
    std::vector<std::string> Shown;
  } cases[] = {
      {"0BA7",
       "* I1: Door\r\n* AI1: Level;scale=0..1000:0..10 unit=m\r\n* AM16: Offset\r\n* V10.3: Remote\r\n"
       "* VW12: Set point\r\n* NI1: Remote start\r\n",
       {"ConText.V10.3__Remote 1, <V10.3: Remote (/xDec)>", "ConText.VW12__Set_point 1234, <VW12: Set point (/xDec)>",
        "ConText.I1__Door 1, <I1: Door (/xDec)>", "ConText.AI1__Level 5.12, <AI1: Level (m)>",
        "ConText.AM16__Offset -7, <AM16: Offset (/xDec)>",
        "# Error: NI1: Remote start: NI blocks (network inputs) are a LOGO! 0BA8's; for a LOGO! 8 write "
        "\"SPS-LOGO...: 0BA8\""}},
      {"0BA8",
       "* Q20: Horn\r\n* NAI32: From the neighbour\r\n* I1: Door\r\n",
       {"ConText.Q20__Horn 1, <Q20: Horn (/xDec)>",
        "ConText.NAI32__From_the_neighbour 99, <NAI32: From the neighbour "
        "(/xDec)>",
        "ConText.I1__Door 0, <I1: Door (/xDec)>"}},
  };
  Install("ConText");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Generation);
    WriteFile(home_ / "Plant.Prf",
              Profile(kPlcAddress, "SPS-LOGO...: " + std::string(c.Generation) + "\r\n" + c.Lines, "LOGO!") +
                  logo.substr(logo.find("SPS-Local")));
    const plcsim::SimulatedPlc::Served before = plc_.served();
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
    const plcsim::SimulatedPlc::Served after = plc_.served();
    const std::vector<std::string> out = CrLfLines(r.Out);
    for (const std::string& shown : c.Shown) {
      EXPECT_NE(std::find(out.begin(), out.end(), shown), out.end()) << shown << "\n" << r.Out;
    }
    EXPECT_EQ(after.Read - before.Read, 1);
  }
}
