#pragma once
// tervalunx-check: judges an installation as the sensor would (home folder,
// dialect, profile, words), names near misses and the line to write instead,
// and with --plc probes the PLC with the profile's settings, read-only.

#include <string>
#include <vector>

#include "check/check_report.h"

namespace tervalunx {

struct CheckOptions {
  std::string StartDirectory;          // the folder the sensor would start in
  std::vector<std::string> Arguments;  // the profile's name and the words, as the sensor gets them
  bool ProbePlc = false;               // --plc: connect and read, never write
  std::string AgainstProfile;          // --against: an earlier profile (a path as the OS takes it); "" none
};

ProfileCheck RunCheck(const CheckOptions& options);

// The command line of tervalunx-check: the report on standard output, the
// usage on an error; gives the exit status.
int CheckMain(int argc, const char* const* argv);

// The usage text of tervalunx-check.
std::string CheckUsage();

}  // namespace tervalunx
