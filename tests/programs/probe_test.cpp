// tervalunx-check --plc against plc-sim playing what real CPUs refuse: each
// diagnosis with its exit status and the line that names the fix.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/sensor_fixture.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

// A TCP connection held open to address:102, as another client of the PLC.
class HeldConnection {
 public:
  explicit HeldConnection(const char* address) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in plc{};
    plc.sin_family = AF_INET;
    plc.sin_port = htons(102);
    inet_pton(AF_INET, address, &plc.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&plc), sizeof plc) == 0;
  }
  ~HeldConnection() { close(fd_); }
  bool connected() const { return connected_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace

TEST_F(Sensor, PlcProbeNamesTheFix) {
  Install("PrtgXml");
  const std::string symbols = "* EB0: Limit switches\r\n* MB12: Pump state\r\n";
  const struct {
    const char* Name;
    std::vector<std::string> Sim;  // plc-sim switches; empty: no plc-sim at all
    std::string Profile;
    bool HoldOne;  // another client holds a connection
    int Status;
    std::vector<std::string> Says;
    std::vector<std::string> Never = {};  // texts the report must not hold
  } cases[] = {
      {"a healthy PLC",
       {"--set", "DB5 size 64"},
       Profile(kSimAddress, symbols + "* DB5.DBB20: Level\r\n"),
       false,
       0,
       {"accepted", "CPU status RUN", "read data block 5 byte 20: ok", "one poll: 3 requests"}},
      {"wrong slot",
       {"--accept-tsap", "01.01"},
       Profile(kSimAddress, symbols),
       false,
       2,
       {"Connection reset by peer", "accepts connection type PG, rack 0, slot 1: write \"SPS-Slot...: 1\""}},
      {"wrong connection type",
       {"--accept-tsap", "02.02"},
       Profile(kSimAddress, symbols),
       false,
       2,
       {"write \"SPS-ConTyp.: O\""}},
      {"LOGO! with the wrong remote TSAP",
       {"--accept-tsap", "02.00"},
       Profile(kSimAddress, "* MB12: Pump state\r\nSPS-Local..: 01.00\r\nSPS-Remote.: 03.00\r\n", "LOGO!"),
       false,
       2,
       {"accepts TSAPs 01.00 / 02.00: write \"SPS-Remote.: 02.00\""}},
      {"PUT/GET off",
       {"--refuse-reads"},
       Profile(kSimAddress, symbols),
       false,
       2,
       {"SPS CPU : Function not available", "allow \"PUT/GET communication from remote partner\""}},
      {"missing data block",
       {"--set", "DB5 size 64"},
       Profile(kSimAddress, symbols + "* DB99.DBB1: Gone\r\n"),
       false,
       2,
       {"data block 99 cannot be read (\"Item not available\")", "optimized block access"}},
      {"offset past the end",
       {"--set", "MB size 100"},
       Profile(kSimAddress, "* MB150: Far\r\n"),
       false,
       2,
       {"the flag area (MB) holds 100 bytes (0 to 99)"}},
      {"CPU in STOP",
       {"--stop"},
       Profile(kSimAddress, symbols),
       false,
       1,
       {"CPU status STOP", "switch the CPU to RUN"}},
      {"connection limit",
       {"--max-connections", "1"},
       Profile(kSimAddress, symbols),
       true,
       2,
       {"closed the connection at once", "connection resources are used up"}},
      {"nothing listening", {}, Profile(kSilentAddress, symbols), false, 2, {"TCP port 102: refused"}},
      // Read by the sensor in 5 s: healthy but slow, no alternative tried.
      {"slow PLC",
       {"--delay", "2500"},
       Profile(kSimAddress, symbols),
       false,
       1,
       {"slot 2: accepted", "CPU status RUN", "ms per answer, close to the sensor's 3 s receive timeout"},
       // The time budget covers the calls after the connection; no advice
       // about a line the profile does not hold.
       {"Time budget", "SPS-Reads..: Single"}},
      {"typed channels read once, the CPU in STOP, a DINT read as a REAL",
       {"--stop", "--set", "MW20 = -5", "--set", "MD24 = 456"},
       Profile(kSimAddress,
               "SPS-Values.: Typed\r\n* MW20: Counter\r\n* CPU: PLC state;ok=1\r\n"
               "* CPU: again\r\n* MD24: Flow;REAL unit=m3\r\n"),
       false,
       2,  // the REAL is the channel's error in every run
       {"read \"MW20: Counter\" (INT): -5", "read \"CPU: PLC state\" (CPU): 0",
        "read \"MD24: Flow\" (REAL): not a normal REAL: is the address an INT or DINT?",
        "holds no normal REAL (bytes 00 00 01 C8), as an integer read as a REAL looks: as a DINT it is 456",
        "write \"* MD24: Flow;DINT\" or \"* MW24: Flow;INT\"",
        "one poll: 4 requests (connection, PDU, 1 read, 1 CPU state)"}},
      {"PLC slower than the sensor waits",
       {"--delay", "3500"},
       Profile(kSimAddress, symbols),
       false,
       2,
       {"slot 2: no answer within 3 s", "no other rack, slot or connection type was tried"}},
      {"S7-400 with its CPU in slot 6",
       {"--accept-tsap", "01.06"},
       Profile(kSimAddress, symbols, "S7-400"),
       false,
       2,
       {"accepts connection type PG, rack 0, slot 6: write \"SPS-Slot...: 6\""}},
      {"no usual slot works: what was tried is listed",
       {"--accept-tsap", "01.1F"},
       Profile(kSimAddress, symbols, "S7-400"),
       false,
       2,
       {"tried besides: connection type PG, rack 0, slots 0 1 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18; "
        "connection type OP, rack 0, slots 2 0 1 3",
        "each of the 56 alternatives listed above"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> argv = {PLC_SIM_BINARY, "--address", kSimAddress};
    argv.insert(argv.end(), c.Sim.begin(), c.Sim.end());
    std::unique_ptr<BackgroundProcess> sim;
    if (!c.Sim.empty()) {
      sim = std::make_unique<BackgroundProcess>(argv, "ready");
      if (!sim->ready()) TERVALUNX_SKIP() << "plc-sim: " << sim->output();
    }
    std::unique_ptr<HeldConnection> other;
    if (c.HoldOne) {
      other = std::make_unique<HeldConnection>(kSimAddress);
      ASSERT_TRUE(other->connected());
    }
    WriteFile(home_ / "Plant.Prf", c.Profile);
    ProcessOptions options;
    options.Cwd = home_.path();
    options.TimeoutSeconds = 40;
    const ProcessResult r = RunProcess({TERVALUNX_CHECK_BINARY, "--plc", "Plant.Prf", "Slct=All"}, options);
    EXPECT_EQ(r.ExitStatus, c.Status) << r.Out;
    EXPECT_LT(r.Seconds, 30.0);
    for (const std::string& text : c.Says) EXPECT_NE(r.Out.find(text), std::string::npos) << text << "\n" << r.Out;
    for (const std::string& text : c.Never) EXPECT_EQ(r.Out.find(text), std::string::npos) << text << "\n" << r.Out;
    other.reset();
    if (sim) sim->Stop(SIGTERM);
  }
}

// --against reads the earlier profile too: the probe still takes the PLC of
// the profile being checked.
TEST_F(Sensor, PlcProbeWithAgainstProbesTheNewProfile) {
  Install("PrtgXml");
  BackgroundProcess sim({PLC_SIM_BINARY, "--address", kSimAddress}, "ready");
  if (!sim.ready()) TERVALUNX_SKIP() << "plc-sim: " << sim.output();
  WriteFile(home_ / "Old.Prf", Profile(kSilentAddress, "* MB12: Pump state\r\n"));
  WriteFile(home_ / "New.Prf", Profile(kSimAddress, "* MB12: Pump state\r\n* EB0: Limit switches\r\n"));
  ProcessOptions options;
  options.Cwd = home_.path();
  options.TimeoutSeconds = 40;
  const ProcessResult r =
      RunProcess({TERVALUNX_CHECK_BINARY, "--plc", "--against", "Old.Prf", "New.Prf", "Slct=All"}, options);
  EXPECT_EQ(r.ExitStatus, 0) << r.Out;
  EXPECT_NE(r.Out.find("Compared with Old.Prf"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("PLC " + std::string(kSimAddress) + " "), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("PLC " + std::string(kSilentAddress)), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("CPU status RUN"), std::string::npos) << r.Out;
  sim.Stop(SIGTERM);
}

// A PLC that answers TCP once, then stops listening (it restarts, or its
// server died): the check says so instead of calling the routes refused.
TEST_F(Sensor, PlcProbeSeesThePortClose) {
  Install("PrtgXml");
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in plc{};
  plc.sin_family = AF_INET;
  plc.sin_port = htons(102);
  inet_pton(AF_INET, kFaultyAddress, &plc.sin_addr);
  if (bind(listener, reinterpret_cast<sockaddr*>(&plc), sizeof plc) != 0 || listen(listener, 4) != 0) {
    close(listener);
    TERVALUNX_SKIP() << "cannot listen on " << kFaultyAddress << ":102";
  }
  // The first connection (the TCP probe) is taken and closed, then the port.
  std::thread once([listener] {
    const int client = accept(listener, nullptr, nullptr);
    if (client >= 0) close(client);
    close(listener);
  });
  WriteFile(home_ / "Plant.Prf", Profile(kFaultyAddress, "* MB12: Pump state\r\n"));
  ProcessOptions options;
  options.Cwd = home_.path();
  options.TimeoutSeconds = 40;
  const ProcessResult r = RunProcess({TERVALUNX_CHECK_BINARY, "--plc", "Plant.Prf", "Slct=All"}, options);
  once.join();
  EXPECT_EQ(r.ExitStatus, 2) << r.Out;
  EXPECT_LT(r.Seconds, 10.0);
  EXPECT_NE(r.Out.find("the PLC stopped listening: TCP port 102 was reachable"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("alternatives"), std::string::npos) << r.Out;
}
