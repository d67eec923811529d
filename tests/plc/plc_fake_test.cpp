// PLC access against the scripted Snap7 fake: what a real server cannot show.

#include <gtest/gtest.h>

#include <memory>

#include "plc/byte_read.h"
#include "plc/plc_connection.h"
#include "profile/channel_table.h"
#include "report/document.h"
#include "report/trace_log.h"
#include "snap7.h"
#include "tests/support/fake_snap7.h"
#include "tests/support/test_support.h"

using namespace tervalunx;
using Lines = std::vector<std::string>;

namespace {

class PlcFake : public testing_support::SensorTest {
 protected:
  void SetUp() override {
    SensorTest::SetUp();
    Fake().Reset();
    Fake().ErrorTexts[0x00010000] = " ISO : Connection error  ";
    Fake().ErrorTexts[0x00A00000] = "CPU : Item not available";
    Fake().ErrorTexts[0x000A0000 | 110] = "ISO : An error occurred during recv TCP : Connection timed out";
    ASSERT_TRUE(OpenTraceLog(true, home_.path()));
    ProfileSettings settings;
    settings.IpAddress = "10.0.0.1";
    session_ = std::make_unique<PlcSession>(settings, 0, 2);
    CreateClient(*session_);
    Fake().Calls.clear();
  }
  void TearDown() override {
    session_.reset();
    SensorTest::TearDown();
  }
  Lines Trace() {
    CloseTraceLog();
    return testing_support::TraceTexts(testing_support::ReadFile(home_ / "Profiler.Trc"));
  }
  // The connection, its failure written as the run sequence writes it.
  bool Connect() {
    const Outcome connected = ConnectPlc(*session_);
    if (!connected) document_.Error(connected.Reason());
    return static_cast<bool>(connected);
  }
  void Read(const Channel& channel) { document_.Write(ReadChannel(*session_, channel)); }
  testing_support::TempDir home_;
  std::unique_ptr<PlcSession> session_;
  Document document_{OutputDialect::PrtgXml};
};

// A channel as the walk hands it over: `entry` as the walk leaves it.
Channel ChannelOf(const std::string& areaName, std::int32_t offset, std::int32_t db, const std::string& entry) {
  Channel channel;
  channel.Address = ByteAddress{areaName[0], areaName == "DB" ? db : 0, offset};
  channel.AreaName = areaName;
  channel.Entry = entry;
  channel.Name = ChannelNameOf(entry, areaName, db);
  return channel;
}

}  // namespace

TEST_F(PlcFake, PlcFailureTexts) {
  struct Case {
    int Code;
    const char* Operation;
    const char* Report;
  } cases[] = {
      {-1, "Unit Connection", "Unit Connection: SPS Library Error (-1)"},
      {-12345, "EB-Read", "EB-Read: SPS Library Error (-1)"},
      {0x00010000, "  Unit Connection ", "Unit Connection: SPS ISO : Connection error"},
      {0x00777777, "MB-Read", "MB-Read: SPS LIB : Error getting text"},
  };
  Lines trace;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    Document document(OutputDialect::PrtgXml);
    out.clear();
    const std::string failure = PlcFailure(c.Code, c.Operation);
    EXPECT_FALSE(failure.empty());
    document.Error(failure);
    EXPECT_TRUE(document.ErrorSeen());
    EXPECT_EQ(OutLines(), (Lines{"<Error>1</Error>", std::string("<Text>") + c.Report + "</Text>", ""}));
    std::string traced = c.Report;
    trace.push_back("SPS " + traced.replace(traced.find(": "), 2, " --> "));
  }
  out.clear();
  EXPECT_EQ(PlcFailure(0, "Unit Connection"), "");
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(Trace(), trace);
}

TEST_F(PlcFake, RackAndSlotConnectionWithOneRetry) {
  struct Case {
    const char* Name;
    std::deque<int> Results;
    std::deque<int> ConnectedFlags;
    bool Connected;
    int Attempts;
    Lines Trace;
    const char* Error;
  } cases[] = {
      {"first attempt",
       {0},
       {},
       true,
       1,
       {"SPS Connection-Type: PG", "SPS Connected: 10.0.0.1 Rack=0, Slot=2", "PDU Requested = 480",
        "PDU Negotiated = 240"},
       nullptr},
      {"retry accepted",
       {-1, 0},
       {},
       true,
       2,
       {"SPS Connection-Type: PG", "SPS Connection failed - Retry", "SPS Connected: 10.0.0.1 Rack=0, Slot=2",
        "PDU Requested = 480", "PDU Negotiated = 240"},
       nullptr},
      {"both refused",
       {-1, 0x00010000},
       {},
       false,
       2,
       {"SPS Connection-Type: PG", "SPS Connection failed - Retry",
        "SPS Unit Connection --> SPS ISO : Connection error"},
       "Unit Connection: SPS ISO : Connection error"},
      {"connected despite a code",
       {0x00010000},
       {1},
       false,
       1,
       {"SPS Connection-Type: PG", "SPS Unit Connection --> SPS ISO : Connection error"},
       "Unit Connection: SPS ISO : Connection error"},
      {"code 0 but not connected",
       {0, -1},
       {0},
       false,
       2,
       {"SPS Connection-Type: PG", "SPS Connection failed - Retry", "SPS Unit Connection --> SPS Library Error (-1)"},
       "Unit Connection: SPS Library Error (-1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    Fake().ConnectResults = c.Results;
    Fake().ConnectedFlags = c.ConnectedFlags;
    EXPECT_EQ(Connect(), c.Connected);
    EXPECT_EQ(Fake().Count("ConnectTo 10.0.0.1 0 2"), c.Attempts);
    EXPECT_EQ(Fake().Count("SetConnectionType 1"), 1);
    EXPECT_EQ(sleeps, c.Attempts == 2 ? std::vector<int>{2000} : std::vector<int>{});
    EXPECT_EQ(Trace(), c.Trace);
    EXPECT_EQ(out.empty(), c.Error == nullptr);
    if (c.Error != nullptr) {
      EXPECT_NE(out.find(c.Error), std::string::npos) << out;
    }
  }
}

TEST_F(PlcFake, ConnectionTypeZeroIsSentAndTracedEmpty) {
  session_->Settings.ConnectionType = 0;
  EXPECT_TRUE(Connect());
  EXPECT_EQ(Fake().Count("SetConnectionType 0"), 1);
  EXPECT_EQ(Trace().front(), "SPS Connection-Type: ");
}

TEST_F(PlcFake, LogoModeUsesTsapsAndNeverRetries) {
  session_->Settings.PlcType = "LOGO!";
  session_->Settings.LocalTsap = "4d.57";
  session_->Settings.RemoteTsap = "4D.57";
  EXPECT_TRUE(Connect());
  EXPECT_EQ(Fake().Calls,
            (Lines{"SetConnectionParams 10.0.0.1 19799 19799", "Connect", "GetPduLength", "GetPduLength"}));
  EXPECT_EQ(Trace(), (Lines{"SPS Connected: 10.0.0.1, LTsap=4d.57, RTsap=4D.57", "PDU Requested = 480",
                            "PDU Negotiated = 240"}));
  TearDown();
  SetUp();
  session_->Settings.PlcType = "LOGO!";
  session_->Settings.LocalTsap = "01.0";
  Fake().ConnectResults = {-1};
  EXPECT_FALSE(Connect());
  EXPECT_EQ(Fake().Calls, (Lines{"SetConnectionParams 10.0.0.1 0 0", "Connect"}));
  EXPECT_TRUE(sleeps.empty());
  EXPECT_EQ(Trace(), (Lines{"SPS Unit Connection --> SPS Library Error (-1)"}));
}

TEST(HexWord, Values) {
  struct Case {
    const char* Text;
    int Value;
  } cases[] = {
      {"002A", 42}, {"FFFF", 65535}, {"ffff", 65535}, {"$12345", 0x1234}, {"$1", 0}, {"123", 0}, {"12345", 0},
      {"00G1", 1},  {"0 1F", 31},    {"", 0},         {"$00ff", 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(HexWordValue(c.Text), c.Value);
  }
  EXPECT_EQ(TsapNumber("01.02"), 0x0102);
  EXPECT_EQ(TsapNumber("10x20"), 0x1020);
  EXPECT_EQ(TsapNumber("01.0"), 0);
}

TEST_F(PlcFake, ClockRecordValidation) {
  struct Case {
    int Year, Mon, Day, Hour, Min, Sec;
    bool Valid;
  } cases[] = {
      {126, 11, 17, 14, 3, 27, true}, {124, 1, 29, 0, 0, 0, true}, {126, 1, 30, 0, 0, 0, false},
      {126, 0, 1, 0, 0, 60, false},   {100, 1, 29, 0, 0, 0, true}, {0, 1, 29, 0, 0, 0, false},
      {126, 12, 1, 0, 0, 0, false},   {126, 0, 0, 0, 0, 0, false}, {126, 0, 1, 24, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Year) + "/" + std::to_string(c.Mon) + "/" + std::to_string(c.Day));
    session_->PlcDateTime = 1234;
    Fake().Clock = std::tm{};
    Fake().Clock.tm_year = c.Year, Fake().Clock.tm_mon = c.Mon, Fake().Clock.tm_mday = c.Day;
    Fake().Clock.tm_hour = c.Hour, Fake().Clock.tm_min = c.Min, Fake().Clock.tm_sec = c.Sec;
    EXPECT_EQ(ReadPlcClock(*session_), 0);
    EXPECT_EQ(session_->PlcDateTime != 0, c.Valid);
  }
  session_->PlcDateTime = 0;
  Fake().ClockResult = 0x00A00000;
  EXPECT_EQ(ReadPlcClock(*session_), 0x00A00000);
  EXPECT_EQ(session_->PlcDateTime, 0);
  EXPECT_TRUE(out.empty());  // a failed clock read is not reported
}

TEST_F(PlcFake, ReadChannelTracesDumpsAndEmits) {
  Fake().Memory['E'] = std::vector<unsigned char>(11);
  Fake().Memory['E'][10] = 0x2A;
  Fake().Blocks[5] = std::vector<unsigned char>(13);
  Fake().Blocks[5][12] = 0xFF;
  Read(ChannelOf("EB", 10, 7, "EB10:Door open;spare"));
  Read(ChannelOf("DB", 12, 5, "DB12:Level;a;b"));
  Read(ChannelOf("MB", 0, 0, "MB0:zero"));
  EXPECT_EQ(Fake().Calls, (Lines{"EBRead 10 1", "DBRead 5 12 1", "MBRead 0 1"}));
  EXPECT_EQ(Trace(),
            (Lines{"Get EB: Start=10, Items=1, Size=1", "DMP 2A  .. .. .. .. .. .. .. .. .. .. .. .. ..",
                   "Get DBase=5,DB: Start=12, Items=1, Size=1", "DMP FF  .. .. .. .. .. .. .. .. .. .. .. .. ..",
                   "Get MB: Start=0, Items=1, Size=1", "DMP 00  .. .. .. .. .. .. .. .. .. .. .. .. .."}));
  EXPECT_NE(out.find("<Channel>EB10:Door open</Channel>"), std::string::npos);
  EXPECT_NE(out.find("<Value>42</Value>"), std::string::npos);
  EXPECT_NE(out.find("<Channel>DB5.DBB12:Level</Channel>"), std::string::npos);
  EXPECT_NE(out.find("<Value>255</Value>"), std::string::npos);
  EXPECT_NE(out.find("<Channel>MB0:zero</Channel>"), std::string::npos);
  EXPECT_EQ(document_.ChannelCount(), 3);
  const unsigned char bytes[20] = {0xAB};
  EXPECT_EQ(HexDump(bytes, 1).size(), 42u);
  EXPECT_EQ(HexDump(bytes, 20).substr(0, 3), "AB ");
  EXPECT_EQ(HexDump(bytes, 0), "");
}

TEST_F(PlcFake, FailedReadsAndTheTransportRule) {
  Fake().ReadResults['M'][1] = 0x00A00000;  // the CPU answers: the link stays
  Read(ChannelOf("MB", 1, 0, "MB1: x"));
  EXPECT_EQ(Fake().Count("Disconnect"), 0);
  Fake().ReadResults['M'][2] = 0x000A0000 | 110;  // receive timed out: drop the link
  Read(ChannelOf("MB", 2, 0, "MB1: x"));
  Read(ChannelOf("MB", 2, 0, "MB1: x"));
  EXPECT_EQ(Fake().Count("Disconnect"), 1);
  EXPECT_TRUE(session_->TransportLost);
  EXPECT_EQ(document_.ChannelCount(), 0);
  const Lines trace = Trace();
  EXPECT_EQ(trace[1], "SPS MB-Read --> SPS CPU : Item not available");
  EXPECT_EQ(trace[3], "SPS MB-Read --> SPS ISO : An error occurred during recv TCP : Connection timed out");
  // Once the link is gone, a read is not tried: the channel says why.
  EXPECT_EQ(trace[5], "SPS MB-Read --> SPS CLI : not read, the link to the PLC was lost at an earlier request");
  EXPECT_EQ(Fake().Count("MBRead 2 1"), 1);
  EXPECT_EQ(trace.size(), 6u);
  EXPECT_FALSE(IsTransportError(-1));
  EXPECT_FALSE(IsTransportError(0x00500000));
  EXPECT_TRUE(IsTransportError(0x00000068));
}
