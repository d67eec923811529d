// plc-sim: plays an S7 PLC on loopback with Snap7's server, so that profiles
// can be tried without hardware.
//
//   plc-sim [--address 127.0.0.1] [--memory FILE] [--set 'EB0 = 5']... [--seconds N] [--delay MS]
//           [--accept-tsap HH.HH] [--refuse-reads] [--stop] [--max-connections N] [--clock 'DATE TIME']
//
// Prints one "ready" line when it accepts connections, then serves until
// SIGINT or SIGTERM, or for N seconds; then one line with the requests served.
// --delay MS makes every answer wait MS milliseconds, as a PLC that serves
// communication once per scan cycle. The other switches play what real CPUs
// refuse, so that the check's diagnoses can be tried.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "common/date_time.h"
#include "profile/stamps.h"
#include "profile/typed_value.h"
#include "sim/plc_memory.h"
#include "sim/simulated_plc.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
  g_stop = 1;
}

constexpr const char* kUsage =
    "usage: plc-sim [--address A] [--memory FILE] [--set 'EB0 = 5']... [--seconds N] [--delay MS]\n"
    "               [--accept-tsap HH.HH] [--refuse-reads] [--stop] [--max-connections N]\n"
    "               [--clock 'YYYY-MM-DD hh:mm:ss']\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "plc-sim: %s\n%s", problem, kUsage);
  return 2;
}

int Help() {
  std::printf(
      "%s\n"
      "Plays an S7 PLC with Snap7's server on port 102 of a loopback address.\n"
      "  --address A     127.x.y.z to serve on (default 127.0.0.1)\n"
      "  --memory FILE   memory lines from a file (EB0 = 5, DB5.DBB20 = 42, DB5 size 64, ...)\n"
      "  --set LINE      one memory line\n"
      "  --seconds N     stop after N seconds (default: at SIGINT or SIGTERM)\n"
      "  --delay MS      every answer waits MS milliseconds, as a PLC's scan cycle\n"
      "  --accept-tsap HH.HH  accept only this remote TSAP (01.02: PG, rack 0, slot 2)\n"
      "                  and reset other connections, as a CPU does for a wrong slot\n"
      "  --refuse-reads  refuse every read (error class 0x81, code 0x04), as an\n"
      "                  S7-1200/1500 does while PUT/GET access is off\n"
      "  --stop          report CPU status STOP\n"
      "  --max-connections N  serve at most N connections at once\n"
      "  --clock 'YYYY-MM-DD hh:mm:ss'  the PLC's clock shows this, standing\n"
      "                  (default: the computer's local time, running)\n"
      "Prints a ready line once it accepts connections and, on its way out, the\n"
      "requests it served.\n",
      kUsage);
  return 0;
}

bool IsLoopback(const std::string& address) {
  unsigned a, b, c, d;
  char tail;
  return std::sscanf(address.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a == 127 && b < 256 && c < 256 &&
         d < 256;
}

}  // namespace

int main(int argc, char** argv) {
  std::string address = "127.0.0.1";
  long seconds = 0;
  plcsim::SimulatedPlc::Behaviour behaviour;
  plcsim::PlcMemory memory;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") return Help();
    if (option == "--refuse-reads" || option == "--stop") {
      (option == "--stop" ? behaviour.Stopped : behaviour.RefuseReads) = true;
      continue;
    }
    static const char* const kOptions[] = {"--address",     "--memory",          "--set",  "--seconds", "--delay",
                                           "--accept-tsap", "--max-connections", "--clock"};
    bool known = false;
    for (const char* name : kOptions) known = known || option == name;
    if (!known) {
      return Usage((option.rfind("-", 0) == 0 ? "unknown option " + option : "stray word " + option).c_str());
    }
    if (i + 1 >= argc) return Usage(("missing value after " + option).c_str());
    const std::string value = argv[++i];
    std::string error;
    if (option == "--address") {
      address = value;
      if (!IsLoopback(address)) return Usage(("not a loopback IPv4 address (127.x.y.z): " + address).c_str());
    } else if (option == "--memory") {
      if (!plcsim::LoadMemoryFile(value, memory, error)) return Usage(error.c_str());
    } else if (option == "--set") {
      if (!plcsim::ApplyMemoryLine(value, memory, error)) return Usage(error.c_str());
    } else if (option == "--seconds") {
      char* end = nullptr;
      seconds = std::strtol(value.c_str(), &end, 10);
      if (*end != '\0' || seconds <= 0) return Usage(("--seconds needs a positive whole number: " + value).c_str());
    } else if (option == "--accept-tsap") {
      unsigned high, low;
      char separator, tail;
      if (std::sscanf(value.c_str(), "%2x%c%2x%c", &high, &separator, &low, &tail) != 3)
        return Usage(("--accept-tsap needs a TSAP as HH.HH: " + value).c_str());
      behaviour.OnlyRemoteTsap = static_cast<int>(high << 8 | low);
    } else if (option == "--max-connections") {
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      if (*end != '\0' || n <= 0 || n > 1024)
        return Usage(("--max-connections needs a number from 1 to 1024: " + value).c_str());
      behaviour.MaxConnections = static_cast<int>(n);
    } else if (option == "--clock") {
      const std::optional<tervalunx::Stamp> clock = tervalunx::ParseStampText(value);
      // The clock's answer has two digits of the year: 2000 to 2089.
      const long long since1970 = clock ? clock->Seconds - *tervalunx::CivilSeconds(1970, 1, 1, 0, 0, 0) : 0;
      if (!clock || clock->TimeOfDay || clock->DateOnly || value.size() != 19 || value < "2000" || value > "2090")
        return Usage(("--clock needs a date and time from 2000 to 2089 as YYYY-MM-DD hh:mm:ss: " + value).c_str());
      behaviour.ClockSeconds = since1970;
    } else {  // --delay
      char* end = nullptr;
      const long delay = std::strtol(value.c_str(), &end, 10);
      if (*end != '\0' || value.empty() || delay < 0 || delay > 60000)
        return Usage(("--delay needs milliseconds from 0 to 60000: " + value).c_str());
      behaviour.DelayMilliseconds = static_cast<int>(delay);
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  plcsim::SimulatedPlc plc(memory, behaviour);
  const int code = plc.Start(address);
  if (code != 0) {
    std::fprintf(stderr, "plc-sim: cannot serve on %s:102: %s\n", address.c_str(),
                 plcsim::SimulatedPlc::ErrorText(code).c_str());
    return 1;
  }
  std::printf("plc-sim: ready on %s:102\n", address.c_str());
  std::fflush(stdout);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!g_stop && (seconds == 0 || std::chrono::steady_clock::now() < end)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  plc.Stop();
  std::printf("plc-sim: served %s\n", plcsim::SimulatedPlc::ServedText(plc.served()).c_str());
  return 0;
}
