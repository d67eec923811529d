#pragma once
// Helpers shared by the tests: temporary folders, files, CR LF lines, and a
// fixture that runs the sensor's procedures in-process with captured output.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/run_record.h"

namespace testing_support {

// True where every server a test needs is installed and started (CI, as
// root: TERVALUNX_NO_SKIPS=1): there a test that cannot get its name
// server, namespace, Icinga 2 or PLC fails instead of skipping.
bool SkipsAreFailures();

// GTEST_SKIP(), but a failure where SkipsAreFailures(); takes a message
// with << as GTEST_SKIP() does.
#define TERVALUNX_SKIP()                                                                  \
  return ::testing::internal::AssertHelper(::testing_support::SkipsAreFailures()          \
                                               ? ::testing::TestPartResult::kFatalFailure \
                                               : ::testing::TestPartResult::kSkip,        \
                                           __FILE__, __LINE__, "cannot run here (skipped)") = ::testing::Message()

// A fresh folder under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Splits CR LF lines; fails the test on a line end that is not CR LF or on
// bytes after the last line end.
std::vector<std::string> CrLfLines(const std::string& bytes);

// "hh:mm:ss " dropped from each trace line; fails the test when a line does
// not begin with such a time stamp.
std::vector<std::string> TraceTexts(const std::string& bytes);

// True when `text` is performance data as the monitoring-plugin guidelines
// define it, datum by datum:
//   'label'=value[UOM];[warn];[crit];[min];[max]
// a label quoted when it holds blanks ('' for a quote, never "="), a value
// of digits or U, a unit of theirs, ranges as [@]start:end with ~ for minus
// infinity; trailing empty fields may be left out.
bool IsPluginPerformanceData(const std::string& text);

// The run-wide state reset, the Snap7 fake reset (when linked), standard
// output captured into out, sleeps recorded instead of taken.
class SensorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::vector<std::string> OutLines() const { return CrLfLines(out); }
  std::string out;
  static std::vector<int> sleeps;
};

}  // namespace testing_support
