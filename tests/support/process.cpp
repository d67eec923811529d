#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testing_support {

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

pid_t Spawn(const std::vector<std::string>& argv, const ProcessOptions& options, int outFd, int errFd) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) envStrings.push_back(*e);
  for (const std::string& extra : options.Env) envStrings.push_back(extra);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Child: only async-signal-safe work from here.
  if (!options.Cwd.empty() && chdir(options.Cwd.c_str()) != 0) _exit(126);
  if (options.CloseStdout) {
    close(1);
  } else if (outFd >= 0) {
    dup2(outFd, 1);
  }
  if (errFd >= 0) dup2(errFd, 2);
  // Snap7's sockets are not close-on-exec; a child (or Wine's services that
  // outlive it) must not keep a test server's listening socket.
  close_range(3, ~0U, 0);
  signal(SIGPIPE, SIG_DFL);
  if (options.FileSizeLimit >= 0) {
    // A write past the limit then fails with EFBIG instead of killing.
    const rlimit limit{static_cast<rlim_t>(options.FileSizeLimit), static_cast<rlim_t>(options.FileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
  }
  std::vector<char*> args, env;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : envStrings) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  execve(args[0], args.data(), env.data());
  _exit(127);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (options.MeasurePeak) {
    // The peak of a child forked from this (large) test process would include
    // this process's memory; /usr/bin/time forks the program from a small one.
    char path[] = "/tmp/tervalunx-peak-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", path};
    timed.insert(timed.end(), argv.begin(), argv.end());
    ProcessOptions plain = options;
    plain.MeasurePeak = false;
    ProcessResult result = RunProcess(timed, plain);
    // The last line: a program that exits with another status than 0 gets
    // a line saying so before it.
    std::FILE* file = std::fopen(path, "r");
    if (file != nullptr) {
      char line[256];
      while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::sscanf(line, "%ld", &result.PeakKiB) != 1) result.PeakKiB = 0;
      }
      std::fclose(file);
    }
    unlink(path);
    return result;
  }
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = Spawn(argv, options, out[1], err[1]);
  close(out[1]);
  close(err[1]);
  if (options.StdoutToClosedPipe) close(out[0]), out[0] = -1;
  ProcessResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.Out, &result.Err};
  int status = 0;
  bool exited = false;
  bool killed = false;
  // Until the child has ended and its pipes are drained. Not until EOF: a
  // grandchild (Wine's services, for one) may hold the pipes open for long.
  while (true) {
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    if (!exited && !killed && Since(start) > options.TimeoutSeconds) kill(pid, SIGKILL), killed = true;
    const int ready = poll(fds, 2, exited ? 0 : 20);
    if (ready < 0) break;
    if (ready == 0) {
      if (exited) break;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    if (fds[0].fd < 0 && fds[1].fd < 0 && exited) break;
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  if (!exited) waitpid(pid, &status, 0);
  result.Seconds = Since(start);
  if (WIFEXITED(status)) result.ExitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
  return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const std::string& readyText,
                                     double timeoutSeconds) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = Spawn(argv, ProcessOptions{}, out[1], -1);
  close(out[1]);
  outFd_ = out[0];
  const auto start = std::chrono::steady_clock::now();
  while (Since(start) < timeoutSeconds && output_.find(readyText) == std::string::npos) {
    pollfd fd = {outFd_, POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(outFd_, buffer, sizeof buffer);
    if (n <= 0) break;
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  ready_ = output_.find(readyText) != std::string::npos;
}

int BackgroundProcess::Stop(int signal) {
  if (pid_ <= 0) return 0;
  kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // What it wrote on its way out.
  char buffer[4096];
  ssize_t n;
  while ((n = read(outFd_, buffer, sizeof buffer)) > 0) output_.append(buffer, static_cast<std::size_t>(n));
  close(outFd_);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGCONT);  // a stopped process cannot end otherwise
    Stop(SIGKILL);
  }
}

}  // namespace testing_support
