// The PLC layer against Snap7's own S7 server, in-process on loopback.

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "plc/byte_read.h"
#include "plc/plc_connection.h"
#include "profile/channel_table.h"
#include "report/document.h"
#include "sim/simulated_plc.h"
#include "snap7.h"
#include "tests/support/plc_fixture.h"
#include "tests/support/test_support.h"

using namespace tervalunx;
using Lines = std::vector<std::string>;

namespace {

class RealServer : public testing_support::SensorTest {
 protected:
  void SetUp() override {
    SensorTest::SetUp();
    const int code = plc_.Start(fixture::kServerTestAddress);
    if (code != 0) {
      TERVALUNX_SKIP() << "no S7 server on " << fixture::kServerTestAddress
                       << ":102 (needs root or CAP_NET_BIND_SERVICE): " << plcsim::SimulatedPlc::ErrorText(code);
    }
    ProfileSettings settings;
    settings.IpAddress = fixture::kServerTestAddress;
    session_ = std::make_unique<PlcSession>(settings, 0, 2);
    CreateClient(*session_);
  }
  void TearDown() override {
    if (session_ != nullptr && session_->Client != nullptr) DisconnectPlc(*session_);
    session_.reset();
    SensorTest::TearDown();
    plc_.Stop();
  }
  void Read(const std::string& area, int offset, int db) {
    Channel channel;
    channel.Address = ByteAddress{area[0], area == "DB" ? db : 0, offset};
    channel.AreaName = area;
    channel.Entry = area + std::to_string(offset) + ": x";
    channel.Name = ChannelNameOf(channel.Entry, area, db);
    document_.Write(ReadChannel(*session_, channel));
  }
  // The connection, its failure written as the run sequence writes it.
  bool Connect() {
    const Outcome connected = ConnectPlc(*session_);
    if (!connected) document_.Error(connected.Reason());
    return static_cast<bool>(connected);
  }
  Document document_{OutputDialect::PrtgXml};
  std::unique_ptr<PlcSession> session_;
  plcsim::PlcMemory memory_ = fixture::Memory();
  plcsim::SimulatedPlc plc_{memory_};
};

}  // namespace

TEST_F(RealServer, ConnectsByRackAndSlotAndReadsEveryArea) {
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(out.empty());
  for (const fixture::Byte& b : fixture::kBytes) {
    SCOPED_TRACE(b.Line);
    out.clear();
    Read(b.Area, b.Offset, b.Db);
    EXPECT_NE(out.find("<Value>" + std::to_string(b.Value) + "</Value>"), std::string::npos) << out;
  }
  EXPECT_FALSE(document_.ErrorSeen());
}

TEST_F(RealServer, ConnectsWithTsapsInLogoMode) {
  session_->Settings.PlcType = "LOGO!";
  session_->Settings.LocalTsap = "01.00";
  session_->Settings.RemoteTsap = "02.00";
  ASSERT_TRUE(Connect());
  Read("MB", 12, 0);
  EXPECT_NE(out.find("<Value>255</Value>"), std::string::npos) << out;
}

TEST_F(RealServer, ReadsTheClock) {
  ASSERT_TRUE(Connect());
  EXPECT_EQ(ReadPlcClock(*session_), 0);
  // The server answers with the host's clock.
  const double now = 25569.0 + static_cast<double>(std::time(nullptr)) / 86400.0;  // 25569: 1970-01-01
  EXPECT_NEAR(session_->PlcDateTime, now, 1.0);
}

TEST_F(RealServer, CpuErrorsCarryTheLibraryTextAndKeepTheLink) {
  ASSERT_TRUE(Connect());
  Read("DB", 0, fixture::kMissingDb);
  Read("DB", 64, 5);
  Read("MB", 5000, 0);
  EXPECT_EQ(OutLines(), (Lines{"<Error>1</Error>", "<Text>DB-Read: SPS CPU : Item not available</Text>", "",
                               "<Error>1</Error>", "<Text>DB-Read: SPS CPU : Address out of range</Text>", "",
                               "<Error>1</Error>", "<Text>MB-Read: SPS CPU : Address out of range</Text>", ""}));
  EXPECT_FALSE(session_->TransportLost);
  out.clear();
  Read("EB", 0, 0);
  EXPECT_NE(out.find("<Value>5</Value>"), std::string::npos) << out;
}

TEST_F(RealServer, RefusedConnectionIsRetriedOnceAndReported) {
  plc_.Stop();
  EXPECT_FALSE(Connect());
  EXPECT_EQ(sleeps, std::vector<int>{2000});
  EXPECT_NE(out.find("<Text>Unit Connection: SPS "), std::string::npos) << out;
  EXPECT_TRUE(document_.ErrorSeen());
}
