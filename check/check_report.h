#pragma once
// What one check collects: plain sentences, each saying what the sensor will
// do and what to write instead; the exit status follows from them.

#include <string>

namespace tervalunx {

struct ProfileCheck {
  std::string Report;  // the text for a person, lines ended by "\n"
  int Status = 0;      // 0 clean, 1 warnings only, 2 a run would fail or a channel would report an error
};

class Report {
 public:
  void Line(const std::string& text) { text_ += text + "\n"; }
  void Warning(const std::string& text) { findings_ += "  warning: " + text + "\n", ++warnings_; }
  void Error(const std::string& text) { findings_ += "  error: " + text + "\n", ++errors_; }
  // What the sensor will do that may not be meant, without changing the result.
  void Note(const std::string& text) { findings_ += "  note: " + text + "\n"; }
  int errors() const { return errors_; }
  // The PLC was probed (--plc): a clean result then covers the PLC too.
  void PlcProbed() { plcProbed_ = true; }
  ProfileCheck Finish() const;

 private:
  std::string text_, findings_;
  int warnings_ = 0, errors_ = 0;
  bool plcProbed_ = false;
};

}  // namespace tervalunx
