// tervalunx-check PROFILE [WORD]...: what a profile will read, and why a line
// is passed over. Exit status 0 clean, 1 warnings, 2 a run would fail.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "check/profile_check.h"

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h" || first == "/?") {
    std::fputs(tervalunx::CheckUsage().c_str(), stdout);
    return 0;
  }
  if (first.empty()) {
    std::fputs(tervalunx::CheckUsage().c_str(), stderr);
    return 2;
  }
  tervalunx::platform::InitProcess();
  const tervalunx::ProfileCheck check = tervalunx::CheckProfile(first, std::vector<std::string>(argv + 2, argv + argc));
  std::fputs(check.report.c_str(), stdout);
  return std::fflush(stdout) == 0 ? check.status : 2;
}
