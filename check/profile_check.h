#pragma once
// tervalunx-check: judges an installation as the sensor would (home folder,
// dialect, profile, words), names near misses and the line to write instead,
// and with --plc probes the PLC with the profile's settings, read-only.

#include <string>
#include <vector>

namespace tervalunx {

struct CheckOptions {
  std::string startDirectory;          // the folder the sensor would start in
  std::vector<std::string> arguments;  // the profile's name and the words, as the sensor gets them
  bool probePlc = false;               // --plc: connect and read, never write
  std::string againstProfile;          // --against: an earlier profile (a path as the OS takes it); "" none
};

struct ProfileCheck {
  std::string report;  // the text for a person, lines ended by "\n"
  int status = 0;      // 0 clean, 1 warnings only, 2 a run would fail or a channel would report an error
};

ProfileCheck RunCheck(const CheckOptions& options);

// The command line of tervalunx-check: the report on standard output, the
// usage on an error; gives the exit status.
int CheckMain(int argc, const char* const* argv);

// The usage text of tervalunx-check.
std::string CheckUsage();

// What one check collects: plain sentences, each saying what the sensor will
// do and what to write instead.
class Report {
 public:
  void Line(const std::string& text) { text_ += text + "\n"; }
  void Warning(const std::string& text) { findings_ += "  warning: " + text + "\n", ++warnings_; }
  void Error(const std::string& text) { findings_ += "  error: " + text + "\n", ++errors_; }
  int errors() const { return errors_; }
  // The PLC was probed (--plc): a clean result then covers the PLC too.
  void PlcProbed() { plcProbed_ = true; }
  ProfileCheck Finish() const;

 private:
  std::string text_, findings_;
  int warnings_ = 0, errors_ = 0;
  bool plcProbed_ = false;
};

std::string Quoted(const std::string& text);

}  // namespace tervalunx
