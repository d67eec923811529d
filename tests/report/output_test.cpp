// Standard output in the three dialects, and the trace log.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/platform.h"
#include "report/document.h"
#include "report/plugin_output.h"
#include "report/trace_log.h"
#include "run/startup.h"
#include "tests/support/test_support.h"

using namespace tervalunx;
using testing_support::CrLfLines;
using testing_support::TempDir;
using Lines = std::vector<std::string>;

namespace {

// Whether the words switch tracing on, as start-up decides it.
bool TracedBy(std::vector<const char*> words) {
  words.insert(words.begin(), "tervalunx");
  return ParseCommandLine(static_cast<int>(words.size()), words.data(), "").Traced;
}

class Output : public testing_support::SensorTest {
 protected:
  Document doc_{OutputDialect::PrtgXml};
  void TwoChannelRun(OutputDialect dialect) {
    doc_ = Document(dialect);
    doc_.Header();
    doc_.Channel("EB0: Limit switches", "5", "/xDec");
    doc_.Channel("MB10: Pump state", "129", "/xDec");
    doc_.Summary("(SPS) Boiler house: State-Values of Slct=All");
    doc_.Footer();
  }
};

}  // namespace

TEST_F(Output, WorkedDocumentsOfEachDialect) {
  TwoChannelRun(OutputDialect::PrtgXml);
  EXPECT_EQ(OutLines(), (Lines{"", "<Prtg>", "", "<Result><Channel>EB0: Limit switches</Channel>",
                               "<Unit>Custom</Unit>", "<CustomUnit>/xDec</CustomUnit>", "<Value>5</Value></Result>", "",
                               "<Result><Channel>MB10: Pump state</Channel>", "<Unit>Custom</Unit>",
                               "<CustomUnit>/xDec</CustomUnit>", "<Value>129</Value></Result>", "",
                               "<Text>(SPS) Boiler house: State-Values of Slct=All</Text>", "", "</Prtg>", ""}));
  out.clear();
  TwoChannelRun(OutputDialect::MessageStatistic);
  EXPECT_EQ(OutLines(),
            (Lines{"Message.EB0__Limit_switches: EB0: Limit switches (/xDec)", "Statistic.EB0__Limit_switches: 5", "",
                   "Message.MB10__Pump_state: MB10: Pump state (/xDec)", "Statistic.MB10__Pump_state: 129", "",
                   "# (SPS) Boiler house: State-Values of Slct=All", ""}));
  out.clear();
  TwoChannelRun(OutputDialect::ConText);
  EXPECT_EQ(OutLines(), (Lines{"ConText.EB0__Limit_switches 5, <EB0: Limit switches (/xDec)>",
                               "ConText.MB10__Pump_state 129, <MB10: Pump state (/xDec)>",
                               "# (SPS) Boiler house: State-Values of Slct=All", ""}));
  EXPECT_FALSE(doc_.ErrorSeen());
}

TEST_F(Output, StartupErrorIsAWholeDocumentOrTheBareMessage) {
  const std::string message = "  Error 1006: Profile C:\\Sensors\\Plant.Prf missing...  ";
  doc_ = Document(OutputDialect::PrtgXml);
  doc_.StartupError(message);
  EXPECT_EQ(OutLines(), (Lines{"<Prtg>", "", "<Error>1</Error>",
                               "<Text>Error 1006: Profile C:\\Sensors\\Plant.Prf missing...</Text>", "", "</Prtg>"}));
  for (OutputDialect dialect : {OutputDialect::MessageStatistic, OutputDialect::ConText}) {
    out.clear();
    doc_ = Document(dialect);
    doc_.StartupError(message);
    EXPECT_EQ(out, message + "\r\n");  // untrimmed
  }
  EXPECT_FALSE(doc_.ErrorSeen());
}

TEST_F(Output, ErrorsAndFatalErrorSetErrorSeenAndTrim) {
  doc_ = Document(OutputDialect::PrtgXml);
  doc_.Header();
  doc_.Error(" Unit Connection: SPS Library Error (-1) ");
  EXPECT_TRUE(doc_.ErrorSeen());
  doc_.Footer();
  EXPECT_EQ(OutLines(), (Lines{"", "<Prtg>", "<Error>1</Error>", "<Text>Unit Connection: SPS Library Error (-1)</Text>",
                               "", "", "</Prtg>", ""}));
  for (OutputDialect dialect : {OutputDialect::MessageStatistic, OutputDialect::ConText}) {
    SCOPED_TRACE(static_cast<int>(dialect));
    doc_ = Document(OutputDialect::PrtgXml);
    doc_ = Document(dialect);
    out.clear();
    doc_.Header();
    doc_.Error("Unit Connection: SPS Library Error (-1)  ");
    doc_.FatalPlcError(" Error 1008: SPS Date/Time failed...");
    doc_.Footer();
    EXPECT_EQ(OutLines(), (Lines{"# Error: Unit Connection: SPS Library Error (-1)",
                                 "# Error: Error 1008: SPS Date/Time failed...", ""}));
  }
  doc_ = Document(OutputDialect::PrtgXml);
  out.clear();
  doc_.Header();
  doc_.FatalPlcError("Error 1008: SPS Date/Time failed...");
  EXPECT_TRUE(doc_.ErrorSeen());
  EXPECT_EQ(OutLines(), (Lines{"", "<Prtg>", "<Error>1</Error>", "<Text>Error 1008: SPS Date/Time failed...</Text>", "",
                               "</Prtg>"}));
}

TEST_F(Output, ChannelWithEmptyUnitAndSanitisedName) {
  const std::string name = "a b/c\\d[e]f*g(h)i:j";
  doc_ = Document(OutputDialect::PrtgXml);
  doc_.Channel(name, "7", "");
  EXPECT_EQ(OutLines(), (Lines{"", "<Result><Channel>" + name + "</Channel>", "<Value>7</Value></Result>"}));
  out.clear();
  doc_ = Document(OutputDialect::MessageStatistic);
  doc_.Channel(name, "7", "");
  EXPECT_EQ(OutLines(),
            (Lines{"Message.a_b_c_d_e_f_g_h_i_j: " + name + " (#)", "Statistic.a_b_c_d_e_f_g_h_i_j: 7", ""}));
  out.clear();
  doc_ = Document(OutputDialect::ConText);
  doc_.Channel(name, "7", "");
  EXPECT_EQ(OutLines(), (Lines{"ConText.a_b_c_d_e_f_g_h_i_j 7, <" + name + " (#)>"}));
  EXPECT_EQ(doc_.ChannelCount(), 1);  // a document counts its own channels
}

TEST_F(Output, MessageStatisticWritesTenChannelsAtMost) {
  for (OutputDialect dialect : {OutputDialect::MessageStatistic, OutputDialect::PrtgXml, OutputDialect::ConText}) {
    SCOPED_TRACE(static_cast<int>(dialect));
    doc_ = Document(OutputDialect::PrtgXml);
    out.clear();
    doc_ = Document(dialect);
    for (int i = 1; i <= 12; ++i) doc_.Channel("MB" + std::to_string(i), std::to_string(i), "/xDec");
    EXPECT_EQ(doc_.ChannelCount(), 12);
    const Lines lines = OutLines();
    const std::size_t expected = dialect == OutputDialect::MessageStatistic ? 30
                                 : dialect == OutputDialect::PrtgXml        ? 60
                                                                            : 12;
    EXPECT_EQ(lines.size(), expected);
    EXPECT_EQ(out.find("MB11") == std::string::npos, dialect == OutputDialect::MessageStatistic);
  }
}

TEST_F(Output, PrtgMarkupIsEscapedAndParsesAsXml) {
  doc_ = Document(OutputDialect::PrtgXml);
  doc_.Header();
  doc_.Channel("EB1: Pumps & Valves <A>", "3", "/x&Dec");
  doc_.Error("EB-Read: SPS <odd> & text");
  doc_.Summary("(SPS) R&D <hall>: State-Values of Slct=All");
  doc_.Footer();
  EXPECT_NE(out.find("<Channel>EB1: Pumps &amp; Valves &lt;A&gt;</Channel>"), std::string::npos);
  EXPECT_NE(out.find("<CustomUnit>/x&amp;Dec</CustomUnit>"), std::string::npos);
  EXPECT_NE(out.find("<Text>EB-Read: SPS &lt;odd&gt; &amp; text</Text>"), std::string::npos);
  EXPECT_NE(out.find("<Text>(SPS) R&amp;D &lt;hall&gt;: State-Values of Slct=All</Text>"), std::string::npos);
  TempDir dir;
  testing_support::WriteFile(dir / "out.xml", out);
  EXPECT_EQ(std::system(("xmllint --noout " + (dir / "out.xml") + " 2>&1").c_str()), 0);
  // The line dialects stay unescaped.
  out.clear();
  doc_ = Document(OutputDialect::ConText);
  doc_.Channel("EB1: Pumps & Valves", "3", "/xDec");
  EXPECT_EQ(out, "ConText.EB1__Pumps_&_Valves 3, <EB1: Pumps & Valves (/xDec)>\r\n");
}

TEST_F(Output, TraceLogOnlyWhenAskedForInTheExactCase) {
  TempDir dir;
  testing_support::WriteFile(dir / "Profiler.Trc", "earlier run\r\n");
  EXPECT_TRUE(OpenTraceLog(TracedBy({"Plant.Prf", "profiler.prf", "Slct=All"}), dir.path()));
  TraceLine("not written");
  CloseTraceLog();
  EXPECT_EQ(testing_support::ReadFile(dir / "Profiler.Trc"), "earlier run\r\n");

  ASSERT_TRUE(OpenTraceLog(TracedBy({"Plant.Prf", "xProfiler.Prfx"}), dir.path()));
  TraceLine("SPS Starting Connection...");
  TraceLine("  leading blanks kept");
  CloseTraceLog();
  TraceLine("after close");
  EXPECT_EQ(testing_support::TraceTexts(testing_support::ReadFile(dir / "Profiler.Trc")),
            (Lines{"SPS Starting Connection...", "  leading blanks kept"}));
  EXPECT_TRUE(out.empty());
}

TEST_F(Output, TraceFileThatCannotBeCreated) {
  TempDir dir;
  testing_support::WriteFile(dir / "keep", "");
  ASSERT_EQ(::mkdir((dir / "Profiler.Trc").c_str(), 0755), 0);
  EXPECT_FALSE(OpenTraceLog(TracedBy({"Profiler.Prf"}), dir.path()));
  Document(OutputDialect::ConText).TraceFileFailed();
  EXPECT_EQ(out, "* Trace-File failed...\r\n");
  EXPECT_EQ(sleeps, std::vector<int>{1000});
}

// Parallel traced runs in one folder: the second cannot take the file, as on
// Windows, and the first run's lines stay whole.
TEST_F(Output, TraceFileHeldByAnotherRunIsNotTaken) {
  TempDir dir;
  ASSERT_TRUE(OpenTraceLog(TracedBy({"Profiler.Prf"}), dir.path()));
  TraceLine("first run");
  platform::File second = platform::CreateSharedReadFile(dir.path() + "\\Profiler.Trc");
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(testing_support::TraceTexts(testing_support::ReadFile(dir / "Profiler.Trc")), Lines{"first run"});
  CloseTraceLog();
  second = platform::CreateSharedReadFile(dir.path() + "\\Profiler.Trc");
  ASSERT_TRUE(second.IsOpen());
  EXPECT_EQ(testing_support::ReadFile(dir / "Profiler.Trc"), "");
  platform::CloseFile(second);
}

TEST_F(Output, PrtgTextIsWellFormedUtf8ForEveryByte) {
  const struct {
    const char* Name;
    std::string Text;
    std::string Shown;  // in the <Channel> element
  } cases[] = {
      {"ASCII", "EB0: Level", "EB0: Level"},
      {"UTF-8 unchanged", "EB0: F\xC3\xBCllstand \xE2\x82\xAC", "EB0: F\xC3\xBCllstand \xE2\x82\xAC"},
      {"Windows-1252", "EB0: F\xFCllstand \x80", "EB0: F\xC3\xBCllstand \xE2\x82\xAC"},
      {"Windows-1252 undefined byte", "EB0: a\x81z", "EB0: a\xEF\xBF\xBDz"},
      {"control characters", std::string("EB0: a\x01\tb\x1F", 10) + std::string(1, '\0') + "c",
       "EB0: a\xEF\xBF\xBD\tb\xEF\xBF\xBD\xEF\xBF\xBD"
       "c"},
      {"overlong UTF-8 read as Windows-1252", "EB0: \xC0\xAF", "EB0: \xC3\x80\xC2\xAF"},
      {"surrogate read as Windows-1252", "EB0: \xED\xA0\x80", "EB0: \xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"U+FFFF", "EB0: \xEF\xBF\xBF", "EB0: \xEF\xBF\xBD"},
      {"markup in Windows-1252", "EB0: R&D \xE4<", "EB0: R&amp;D \xC3\xA4&lt;"},
      {"four-byte UTF-8", "EB0: \xF0\x9F\x94\xA5", "EB0: \xF0\x9F\x94\xA5"},
      {"cut UTF-8 sequence", "EB0: \xE2\x82", "EB0: \xC3\xA2\xE2\x80\x9A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    doc_ = Document(OutputDialect::PrtgXml);
    out.clear();
    doc_ = Document(OutputDialect::PrtgXml);
    doc_.Header();
    doc_.Channel(c.Text, "3", "/xDec");
    doc_.Error("EB-Read: " + c.Text);
    doc_.Summary("(SPS) " + c.Text + ": State-Values of Slct=All");
    doc_.Footer();
    EXPECT_NE(out.find("<Channel>" + c.Shown + "</Channel>"), std::string::npos) << out;
    TempDir dir;
    testing_support::WriteFile(dir / "out.xml", out);
    EXPECT_EQ(std::system(("xmllint --noout " + (dir / "out.xml") + " 2>&1").c_str()), 0);
    // The line dialects keep the bytes as they are.
    out.clear();
    doc_ = Document(OutputDialect::ConText);
    doc_.Channel(c.Text, "3", "/xDec");
    EXPECT_NE(out.find("<" + c.Text + " (/xDec)>"), std::string::npos);
  }
}

namespace {

// A reading with a value and nothing else, for the plugin tests.
tervalunx::Reading ValueReading(const std::string& name, const std::string& value) {
  tervalunx::Reading r;
  r.HasValue = true;
  r.Name = name;
  r.Value = value;
  if (!value.empty()) r.Number = std::stod(value);
  return r;
}

}  // namespace

TEST(PluginOutput, PerformanceDataAndRanges) {
  tervalunx::Reading both = ValueReading("MW4: Flow", "12"), below = ValueReading("MW6: Level", "-3.25"),
                     bit = ValueReading("M1.0: Fault", "0"), odd = ValueReading("It's a=b", "7"),
                     none = ValueReading("x", "");
  both.Limits.WarningBelow = 5;
  both.Limits.WarningAbove = 70;
  both.Limits.ErrorAbove = 80.5;
  both.Unit = "%";
  below.Limits.ErrorBelow = -10;
  below.Unit = "bar";
  bit.Limits.OkState = 0;
  tervalunx::Reading scaled = ValueReading("EW64: Pressure", "5"), cold = ValueReading("MW36: Freezer", "-7");
  scaled.Limits.WarningAbove = 8;
  scaled.Min = 0;
  scaled.Max = 10;
  scaled.Unit = "bar";  // no unit hosts parse: the text keeps it
  cold.Limits.ErrorAbove = -5;
  cold.Unit =
      "\xC2\xB0"
      "C";
  const struct {
    tervalunx::Reading Reading;
    std::string Datum;
  } cases[] = {
      {both, "'MW4: Flow'=12%;5:70;80.5"}, {below, "'MW6: Level'=-3.25;;-10:"},
      {bit, "'M1.0: Fault'=0;;0:0"},       {scaled, "'EW64: Pressure'=5;8;;0;10"},
      {cold, "'MW36: Freezer'=-7C;;~:-5"},  // an upper limit below 0 needs the range
      {odd, "'It\xE2\x80\x99s a_b'=7"},    {none, "'x'=U"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Datum);
    EXPECT_EQ(tervalunx::PerformanceDatum(c.Reading), c.Datum);
    EXPECT_TRUE(testing_support::IsPluginPerformanceData(c.Datum));
  }
  EXPECT_FALSE(testing_support::IsPluginPerformanceData("'a'=1;x"));  // the grammar rejects what it must
  EXPECT_FALSE(testing_support::IsPluginPerformanceData("a=b=1"));
}

// Many channels: the status line keeps a bounded part of the data, whole
// data only; the rest follow the long output after a "|", none lost.
TEST(PluginOutput, ManyChannelsKeepTheStatusLineShort) {
  tervalunx::PluginReport report;
  report.Description = "Plant";
  for (int i = 0; i < 1025; ++i) {
    tervalunx::Reading r;
    r.HasValue = true;
    r.Name = "DB5.DBW" + std::to_string(2 * i) + ": Tank level " + std::to_string(i);
    r.Value = std::to_string(i);
    r.Number = i;
    r.Limits.WarningAbove = 900;
    report.Readings.push_back(r);
  }
  const tervalunx::PluginOutput out = tervalunx::PluginOutputOf(report);
  const std::string first = out.Text.substr(0, out.Text.find('\n'));
  EXPECT_LE(first.size(), 1024u);
  EXPECT_EQ(first.rfind("S7 WARNING - Plant: DB5.DBW1802: Tank level 901 901 > 900", 0), 0u) << first;
  // Every datum once, whole: those of the status line, then those after
  // the "|" that ends the long output's lines.
  std::vector<std::string> data;
  const auto take = [&](const std::string& text) {
    ASSERT_TRUE(testing_support::IsPluginPerformanceData(text)) << text;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find(" '", at);
      data.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
  };
  take(first.substr(first.find(" | ") + 3));
  const std::size_t rest = out.Text.find(" | ", first.size());
  ASSERT_NE(rest, std::string::npos);
  const std::size_t lastLine = out.Text.rfind('\n', rest) + 1;  // the long output's last line, then the rest
  EXPECT_EQ(out.Text.substr(lastLine, rest - lastLine), "[WARNING] DB5.DBW2048: Tank level 1024 1024");
  std::size_t at = rest + 3;
  for (std::size_t end; (end = out.Text.find('\n', at)) != std::string::npos; at = end + 1) {
    take(out.Text.substr(at, end - at));
  }
  ASSERT_EQ(data.size(), 1025u);
  EXPECT_EQ(data.front(), "'DB5.DBW0: Tank level 0'=0;900");
  EXPECT_EQ(data.back(), "'DB5.DBW2048: Tank level 1024'=1024;900");
}

// The status line names the worst first: the CPU's state among the
// CRITICALs before the channels', WARNINGs last; the rest counted by state.
TEST(PluginOutput, TheSummaryNamesTheWorstFirst) {
  tervalunx::PluginReport report;
  report.Description = "Plant";
  tervalunx::Reading flow = ValueReading("MW2: Flow", "1.5"), low = ValueReading("MW4: Level", "1"),
                     oven = ValueReading("MD8: Oven", "90"), pump = ValueReading("M1.0: Pump", "1"),
                     cpu = ValueReading("CPU: PLC state", "0");
  flow.Limits.WarningBelow = 2;
  low.Limits.WarningBelow = 5;
  oven.Limits.ErrorAbove = 80;
  pump.Limits.OkState = 0;
  cpu.Limits.OkState = 1;
  cpu.CpuState = true;
  report.Readings = {flow, low, oven, pump, cpu};
  const tervalunx::PluginOutput out = tervalunx::PluginOutputOf(report);
  EXPECT_EQ(out.State, tervalunx::PluginState::Critical);
  EXPECT_EQ(out.Text.substr(0, out.Text.find(" | ")),
            "S7 CRITICAL - Plant: CPU: PLC state 0 != 1, MD8: Oven 90 > 80, M1.0: Pump 1 != 0 and 2 more WARNING");
  report.Readings.push_back(ValueReading("MB9: Spare", "3"));
  report.Readings.back().Limits.ErrorBelow = 5;
  const std::string more = tervalunx::PluginOutputOf(report).Text;
  EXPECT_EQ(more.substr(0, more.find(" | ")),
            "S7 CRITICAL - Plant: CPU: PLC state 0 != 1, MD8: Oven 90 > 80, M1.0: Pump 1 != 0 and 1 more CRITICAL, "
            "2 more WARNING");
  // A line the sensor cannot read as written is the profile's failure:
  // nothing was judged, UNKNOWN, named first.
  tervalunx::Reading slip;
  slip.Name = "MW20: Counter";
  slip.Errors = {"MW20: Counter: REAL needs a double word (4 bytes), the address is a word (2 bytes)"};
  slip.LineProblem = true;
  report.Readings.push_back(slip);
  const tervalunx::PluginOutput unknown = tervalunx::PluginOutputOf(report);
  EXPECT_EQ(unknown.State, tervalunx::PluginState::Unknown);
  EXPECT_EQ(unknown.Text.rfind("S7 UNKNOWN - Plant: MW20: Counter: REAL needs a double word", 0), 0u) << unknown.Text;
}
