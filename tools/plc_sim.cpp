// plc-sim: plays an S7 PLC on loopback with Snap7's server, so that profiles
// can be tried without hardware.
//
//   plc-sim [--address 127.0.0.1] [--memory FILE] [--set 'EB0 = 5']... [--seconds N] [--delay MS]
//
// Prints one "ready" line when it accepts connections, then serves until
// SIGINT or SIGTERM, or for N seconds; then one line with the requests served.
// --delay MS makes every answer wait MS milliseconds, as a PLC that serves
// communication once per scan cycle.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tools/plc_memory.h"
#include "tools/simulated_plc.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
  g_stop = 1;
}

constexpr const char* kUsage =
    "usage: plc-sim [--address A] [--memory FILE] [--set 'EB0 = 5']... [--seconds N] [--delay MS]\n";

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
  long delay = 0;
  plcsim::PlcMemory memory;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") return Help();
    static const char* const kOptions[] = {"--address", "--memory", "--set", "--seconds", "--delay"};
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
    } else {  // --delay
      char* end = nullptr;
      delay = std::strtol(value.c_str(), &end, 10);
      if (*end != '\0' || value.empty() || delay < 0 || delay > 60000)
        return Usage(("--delay needs milliseconds from 0 to 60000: " + value).c_str());
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  plcsim::SimulatedPlc plc(memory, static_cast<int>(delay));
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
