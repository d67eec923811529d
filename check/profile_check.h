#pragma once
// tervalunx-check: what a profile will read with the words a monitoring
// server passes, and why a line is passed over, read with the sensor's own
// profile code. Touches no PLC and no trace file.

#include <string>
#include <vector>

namespace tervalunx {

struct ProfileCheck {
  std::string report;  // the text for a person, lines ended by "\n"
  int status = 0;      // 0 clean, 1 warnings only, 2 a run would fail
};

// `words` are the command-line arguments after the profile, as the sensor
// would get them; `profilePath` is a path as the OS takes it.
ProfileCheck CheckProfile(const std::string& profilePath, const std::vector<std::string>& words);

// The usage text of tervalunx-check.
std::string CheckUsage();

}  // namespace tervalunx
