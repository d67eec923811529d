#pragma once
// Runs a program as a child process (Linux test helper).

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

struct ProcessOptions {
  std::string Cwd;                  // "" keeps the test's folder
  std::vector<std::string> Env;     // "NAME=value" added to the test's environment
  bool CloseStdout = false;         // start with standard output closed
  bool StdoutToClosedPipe = false;  // standard output is a pipe nobody reads
  double TimeoutSeconds = 60;       // killed after this
  bool MeasurePeak = false;         // fill ProcessResult::peakKiB (through /usr/bin/time)
  long FileSizeLimit = -1;          // bytes a file may grow to (RLIMIT_FSIZE), SIGXFSZ ignored; -1 none
};

struct ProcessResult {
  int ExitStatus = -1;  // -1 when ended by a signal
  int Signal = 0;
  std::string Out, Err;
  double Seconds = 0;
  long PeakKiB = 0;  // maximum resident set, with measurePeak
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// A background program whose standard output is read until a line holding
// `readyText` appears (or the timeout passes); stopped by its process id.
class BackgroundProcess {
 public:
  BackgroundProcess(const std::vector<std::string>& argv, const std::string& readyText, double timeoutSeconds = 10);
  ~BackgroundProcess();
  bool ready() const { return ready_; }
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }
  int Stop(int signal);  // sends the signal and waits; the exit status, or -signal

 private:
  pid_t pid_ = -1;
  int outFd_ = -1;
  bool ready_ = false;
  std::string output_;
};

}  // namespace testing_support
