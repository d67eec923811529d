// libFuzzer target: up to five command-line arguments (split at NUL bytes)
// through the start-up words and the trace and summary texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run/run_sequence.h"
#include "run/startup.h"

using namespace tervalunx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args{"tervalunx"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  args.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  const std::string line = JoinParameterLine(static_cast<int>(argv.size()), argv.data());
  AreaFilterOf(line);
  if (SelectionWordOf(line).size() > 99) __builtin_trap();
  if (SummaryWordOf(line).size() > 99) __builtin_trap();
  ParamsTextOf(line, "Plant");
  return 0;
}
