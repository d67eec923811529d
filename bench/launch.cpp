// Starts N copies of a command at once and waits for all of them; prints the
// wall time from the first start to the last exit in microseconds, then the
// number that exited with status 0. posix_spawn starts a process in about
// 0.1 ms, where a shell's fork of itself takes several: what is measured is
// the runs, not the starting.
//   launch N OUTPUT_PREFIX COMMAND [ARG]...   (copy k writes OUTPUT_PREFIXk)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: launch N OUTPUT_PREFIX COMMAND [ARG]...\n");
    return 2;
  }
  const int copies = std::atoi(argv[1]);
  const std::string prefix = argv[2];
  std::vector<pid_t> pids;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < copies; ++k) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = prefix + std::to_string(k);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[3], &actions, nullptr, argv + 3, environ) == 0) pids.push_back(pid);
    posix_spawn_file_actions_destroy(&actions);
  }
  int good = 0;
  for (pid_t pid : pids) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) ++good;
  }
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::printf("%lld %d\n", static_cast<long long>(us.count()), good);
  return 0;
}
