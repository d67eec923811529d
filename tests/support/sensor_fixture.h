#pragma once
// Fixtures of the tests that run the built sensor: an installation directory,
// a drive root for the Windows paths, and a Snap7 server with the fixture
// memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/simulated_plc.h"
#include "tests/support/plc_fixture.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace testing_support {

// Addresses of this program; other test programs use others.
constexpr const char* kPlcAddress = "127.0.0.3";
constexpr const char* kSilentAddress = "127.0.0.4";  // nobody listens here
constexpr const char* kLateAddress = "127.0.0.5";    // a server comes up during the retry pause
constexpr const char* kSimAddress = "127.0.0.6";     // plc-sim
constexpr const char* kFaultyAddress = "127.0.0.8";  // a link that breaks down

inline std::string Profile(const std::string& address, const std::string& symbols,
                           const std::string& type = "S7 - 300") {
  return "IP-Addr....: " + address + "\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\nSPS-Type...: " + type +
         "\r\nSPS-Profile: Plant\r\nDescription: Boiler house\r\n" + symbols;
}

// The whole PrtgXml document of a start-up error.
inline std::string PrtgErrorDocument(const std::string& text) {
  return "<Prtg>\r\n\r\n<Error>1</Error>\r\n<Text>" + text + "</Text>\r\n\r\n</Prtg>\r\n";
}

inline const std::string kSymbols = "* MB12: Pump state\r\n* EB0: Limit switches\r\n* AB3: Lamps;comment\r\n";

// An installation directory with its dialect file, and the sensor run in it.
class Sensor : public ::testing::Test {
 protected:
  void Install(const std::string& dialect) { WriteFile(home_ / "Tervalunx.Dialect", dialect + "\r\n"); }
  ProcessResult RunSensor(const std::vector<std::string>& args, ProcessOptions options = {}) {
    std::vector<std::string> argv = {TERVALUNX_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    if (options.Cwd.empty()) options.Cwd = home_.path();
    options.Env.push_back("TERVALUNX_DRIVES=" + drives_.path());
    return RunProcess(argv, options);
  }
  std::string Trace() { return ReadFile(home_ / "Profiler.Trc"); }
  TempDir home_;
  TempDir drives_;  // C:\ is drives_/c
};

// A sensor with a Snap7 server serving the fixture memory.
class SensorWithPlc : public Sensor {
 protected:
  void SetUp() override {
    const int code = plc_.Start(kPlcAddress);
    if (code != 0)
      TERVALUNX_SKIP() << "no S7 server on " << kPlcAddress << ":102: " << plcsim::SimulatedPlc::ErrorText(code);
  }
  plcsim::PlcMemory memory_ = fixture::Memory();
  plcsim::SimulatedPlc plc_{memory_};
};

}  // namespace testing_support
