#include "platform/platform.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "common/failure.h"
#include "platform/platform_system.h"

// What both systems share; the rest is in platform_posix.cpp and
// platform_win32.cpp, which the build chooses.
namespace tervalunx::platform {

namespace {

std::string* g_console_sink = nullptr;
void (*g_sleep_hook)(int) = nullptr;
long long g_steady_offset = 0;

}  // namespace

std::string ErrnoText() {
  return std::strerror(errno);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (IsOpen()) CloseHandleOf(handle_);
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = kClosed;
  }
  return *this;
}

File::~File() {
  if (IsOpen()) CloseHandleOf(handle_);
}

std::intptr_t File::Release() {
  const std::intptr_t handle = handle_;
  handle_ = kClosed;
  return handle;
}

void CloseFile(File& file) {
  if (!file.IsOpen()) return;
  const std::string path = file.Path();
  if (!CloseHandleOf(file.Release())) throw UnhandledFailure("cannot close " + path);
}

void ConsoleWrite(const std::string& bytes) {
  if (g_console_sink != nullptr) {
    *g_console_sink += bytes;
    return;
  }
  if (bytes.empty()) return;
  // Unbuffered, so that a failure is seen at the line that caused it and
  // nothing written before it is lost.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    throw UnhandledFailure(std::string("cannot write to standard output: ") + ErrnoText());
  }
}

void ErrorLine(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

std::string LocalTimeText() {
  const std::tm local = LocalTimeOf(std::time(nullptr));
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

void SleepMilliseconds(int milliseconds) {
  if (g_sleep_hook != nullptr) {
    g_sleep_hook(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

long long SteadyMilliseconds() {
  return g_steady_offset +
         std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
             .count();
}

void ProcessPendingMessages() {
  // No windows, so no message queue to serve, on either platform.
}

void CaptureConsole(std::string* sink) {
  g_console_sink = sink;
}

void SetSleepHook(void (*hook)(int)) {
  g_sleep_hook = hook;
}

void SetSteadyClockOffset(long long milliseconds) {
  g_steady_offset = milliseconds;
}

}  // namespace tervalunx::platform
