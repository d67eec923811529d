#pragma once
// Runs a program as a child process (Linux test helper).

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

struct ProcessOptions {
  std::string cwd;                  // "" keeps the test's folder
  std::vector<std::string> env;     // "NAME=value" added to the test's environment
  bool closeStdout = false;         // start with standard output closed
  bool stdoutToClosedPipe = false;  // standard output is a pipe nobody reads
  double timeoutSeconds = 60;       // killed after this
  bool measurePeak = false;         // fill ProcessResult::peakKiB (through /usr/bin/time)
  long fileSizeLimit = -1;          // bytes a file may grow to (RLIMIT_FSIZE), SIGXFSZ ignored; -1 none
};

struct ProcessResult {
  int exitStatus = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out, err;
  double seconds = 0;
  long peakKiB = 0;  // maximum resident set, with measurePeak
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
